/*
 * Builds and runs the program's modal message box. Prepare picks the icon and title by kind,
 * places the text, creates the buttons from the mask through AddButton and sizes the box around
 * them. Each button carries its result code as a property. ButtonClick reads that code back,
 * stores it in FResult, sets FClosed and ends exec(); the help code only calls the help handler
 * and leaves the box open. closeEvent refuses to close the box until FClosed is set. A shared
 * shutdown flag set by BeginShutdown makes open boxes, and any later Execute, answer with
 * ShutdownCode without waiting for the user.
 */
#include "GUI_Dialog.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_System.h"
#include "Core_TextIds.h"
#include "GUI_BaseForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// Room left between a message box and the screen's edges.
constexpr int kScreenMargin = 16;

// A function-local static, so the handler exists on first use. An empty function makes ButtonClick
// fall back to the core's help system.
std::function<void(int)>& HelpHandler() {
    static std::function<void(int)> handler;
    return handler;
}

// Shared by every box: BeginShutdown sets it, EndShutdown clears it, and Execute and ShuttingDown
// read it.
bool gShuttingDown = false;

void LogUnanswered(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Info(QStringLiteral("Message closed by the shutdown: ") + text);
}

struct TButtonDef {
    quint16 bit;
    int textId;
    int code;
};
// The order of this table is the left-to-right order of the buttons. Each code is the result the
// button returns, matching the result comments on MessageButton.
const TButtonDef kButtons[] = {
    {MessageButton::kOk, TextId::kButtonOk, 0},         {MessageButton::kCancel, TextId::kButtonCancel, 1},
    {MessageButton::kYes, TextId::kButtonYes, 2},       {MessageButton::kNo, TextId::kButtonNo, 3},
    {MessageButton::kAbort, TextId::kButtonAbort, 4},   {MessageButton::kRetry, TextId::kButtonRetry, 5},
    {MessageButton::kIgnore, TextId::kButtonIgnore, 6}, {MessageButton::kAll, TextId::kButtonAll, 7},
};
// These are the bits of the eight answer buttons. A mask of only kHelp (0x0400) gives 0x0400 &
// 0x00FF = 0, so Prepare adds OK.
constexpr quint16 kClosingButtons = 0x00FF;
constexpr int kCancelCode = 1;
constexpr int kNoCode = 3;
constexpr int kAbortCode = 4;
const char* const kCodeProperty = "code";

} // namespace

TGUI_MessageDlg::TGUI_MessageDlg(QWidget* parent) : QDialog(parent), FPanel(new QWidget(this)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

void TGUI_MessageDlg::SetHelpHandler(std::function<void(int)> handler) {
    HelpHandler() = std::move(handler);
}

void TGUI_MessageDlg::Prepare(const QString& text, quint8 kind, int helpId, quint16 buttonMask) {
    FHelpId = helpId;
    FKind = kind;
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    int title = TextId::kMessageTitleWarning;
    // kWarning and any unknown kind keep the warning icon and title. kDestructive keeps the
    // warning icon but takes the confirmation title.
    switch (kind) {
    case MessageKind::kInformation:
        icon = QStyle::SP_MessageBoxInformation;
        title = TextId::kMessageTitleInformation;
        break;
    case MessageKind::kError:
        icon = QStyle::SP_MessageBoxCritical;
        title = TextId::kMessageTitleError;
        break;
    case MessageKind::kConfirmation:
        icon = QStyle::SP_MessageBoxQuestion;
        title = TextId::kMessageTitleConfirmation;
        break;
    case MessageKind::kDestructive:
        title = TextId::kMessageTitleConfirmation;
        break;
    default:
        break;
    }
    setWindowTitle(TGUI_BaseFormDlg::LanguageText(title));

    const QPixmap picture = style()->standardIcon(icon).pixmap(32, 32);
    FIcon = new QLabel(FPanel);
    FIcon->setPixmap(picture);
    FIcon->setGeometry(8, 8, picture.width(), picture.height());

    FText = new QLabel(text, FPanel);
    FText->setTextFormat(Qt::PlainText);
    FText->adjustSize();
    // A text wider than the screen breaks at its spaces, so that the whole box stays on the screen.
    if (QScreen* screen = QApplication::primaryScreen()) {
        // The text sits at icon width + 18 and keeps an 8-pixel right margin, hence the 26.
        // Example: a 1920-pixel screen with a 32-pixel icon gives 1920 - 32 - 32 - 26 = 1830.
        const int widest = screen->availableGeometry().width() - 2 * kScreenMargin - FIcon->width() - 26;
        if (widest > 0 && FText->width() > widest) {
            FText->setWordWrap(true);
            FText->resize(widest, FText->heightForWidth(widest));
        }
    }
    FText->move(FIcon->width() + 18, 8);

    if (!(buttonMask & kClosingButtons))
        buttonMask |= MessageButton::kOk;
    for (const TButtonDef& def : kButtons)
        if (buttonMask & def.bit)
            AddButton(TGUI_BaseFormDlg::LanguageText(def.textId), def.code);
    if (buttonMask & MessageButton::kHelp)
        AddButton(TGUI_BaseFormDlg::LanguageText(TextId::kButtonHelp), kHelpCode);
    // A question without OK confirms with Yes; one that deletes keeps the data on Enter, and
    // starts with the focus on its cancelling answer (so Tab, not Enter, reaches Yes).
    if (kind == MessageKind::kDestructive) {
        // ButtonOf(-1) finds nothing, so a destructive box with no cancelling answer keeps the
        // defaults AddButton set.
        if (QPushButton* keep = ButtonOf(EscapeCode())) {
            for (QPushButton* button : FButtons)
                button->setDefault(button == keep);
            keep->setFocus();
        }
    } else if (!ButtonOf(0)) {
        // AddButton makes only code 0 the default, so a box without OK has no default until Yes
        // takes it here.
        if (QPushButton* yes = ButtonOf(2))
            yes->setDefault(true);
    }

    // Each button takes 90 pixels (80 wide plus a 10-pixel gap), plus 6. Example: three buttons
    // need 276; with a 32-pixel icon and 300-pixel text, textWidth is 358, so the box is 358 wide
    // and the row shifts (358 - 276) / 2 = 41 to centre it.
    const int buttonsWidth = int(FButtons.size()) * 90 + 6;
    const int textWidth = FIcon->width() + FText->width() + 26;
    int shift = 0;
    int clientWidth = buttonsWidth;
    if (buttonsWidth < textWidth) {
        clientWidth = textWidth;
        shift = (textWidth - buttonsWidth) / 2;
    }
    // The minimum of 60 keeps the buttons below the 32-pixel icon at y 8. The extra 33 holds a
    // 25-pixel button and an 8-pixel margin.
    const int top = std::max(FText->height() + 18, 60);
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons[i]->move(shift + 8 + 90 * i, top);
    setFixedSize(clientWidth, top + 33);
    FPanel->setGeometry(0, 0, clientWidth, top + 33);
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QPushButton* TGUI_MessageDlg::AddButton(const QString& caption, int code) {
    auto* button = new QPushButton(caption, FPanel);
    // The code is kept as a dynamic property, which ButtonClick, ButtonOf, EscapeCode and
    // ShutdownCode all read back. Object names follow the position: bButton0, bButton1 and so on.
    button->setObjectName(QStringLiteral("bButton%1").arg(FButtons.size()));
    button->setProperty(kCodeProperty, code);
    button->resize(80, 25);
    // Enter presses the button that has the focus, as in any dialog.
    button->setAutoDefault(true);
    button->setDefault(code == 0);
    connect(button, &QPushButton::clicked, this, [this, button] { ButtonClick(button); });
    FButtons.append(button);
    return button;
}

void TGUI_MessageDlg::ButtonClick(QPushButton* button) {
    const int code = button->property(kCodeProperty).toInt();
    if (code == kHelpCode) {
        if (HelpHandler())
            HelpHandler()(FHelpId);
        else if (Core && Core->System())
            Core->System()->ShowHelpContext(FHelpId);
        return;
    }
    // Codes outside 0 to 9 are ignored and the box stays open. Valid codes fit FResult's quint8.
    if (code < 0 || code > 9)
        return;
    FResult = quint8(code);
    // FClosed is set before done() so that closeEvent accepts and BeginShutdown skips this box.
    FClosed = true;
    done(code);
}

void TGUI_MessageDlg::closeEvent(QCloseEvent* event) {
    // The title bar's close is refused until an answer is set. Escape goes through reject instead.
    if (FClosed)
        event->accept();
    else
        event->ignore();
}

QPushButton* TGUI_MessageDlg::ButtonOf(int code) const {
    for (QPushButton* button : FButtons)
        if (button->property(kCodeProperty).toInt() == code)
            return button;
    return nullptr;
}

QPushButton* TGUI_MessageDlg::DefaultButton() const {
    for (QPushButton* button : FButtons)
        if (button->isDefault())
            return button;
    return nullptr;
}

int TGUI_MessageDlg::EscapeCode() const {
    // Examples: Yes|No gives 3; OK|Help gives 0, because Help is skipped; Yes|All gives -1; no
    // buttons at all gives -1.
    for (const int code : {kCancelCode, kNoCode, kAbortCode})
        if (ButtonOf(code))
            return code;
    int closing = -1;
    for (const QPushButton* button : FButtons) {
        const int code = button->property(kCodeProperty).toInt();
        if (code == kHelpCode)
            continue;
        if (closing >= 0)
            return -1; // more than one answer, none of them cancels
        closing = code;
    }
    return closing;
}

int TGUI_MessageDlg::ShutdownCode() const {
    // No comes before Cancel here: for Yes|No|Cancel this returns 3 where EscapeCode returns 1.
    // For Yes|All it falls through to the first button, Yes (2).
    if (ButtonOf(kNoCode))
        return kNoCode;
    const int escape = EscapeCode();
    if (escape >= 0)
        return escape;
    for (const QPushButton* button : FButtons)
        if (const int code = button->property(kCodeProperty).toInt(); code != kHelpCode)
            return code;
    return 0;
}

void TGUI_MessageDlg::reject() {
    // With EscapeCode -1, ButtonOf finds no button, so Escape does nothing and the box stays open.
    if (QPushButton* button = ButtonOf(EscapeCode()))
        ButtonClick(button);
}

int TGUI_MessageDlg::BeginShutdown() {
    gShuttingDown = true;
    int closed = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<TGUI_MessageDlg*>(window);
        // Hidden boxes and boxes that already have an answer are skipped. The count covers only
        // the boxes closed here.
        if (!box || box->FClosed || !box->isVisible())
            continue;
        // As a click on the answer: the code after the box's exec() runs once this call has
        // returned to the box's event loop.
        box->AnswerForShutdown();
        box->done(box->FResult);
        ++closed;
    }
    return closed;
}

void TGUI_MessageDlg::AnswerForShutdown() {
    LogUnanswered(FText ? FText->text() : QString());
    FResult = quint8(ShutdownCode());
    FClosed = true;
}

void TGUI_MessageDlg::EndShutdown() {
    gShuttingDown = false;
}

bool TGUI_MessageDlg::ShuttingDown() {
    return gShuttingDown;
}

quint8 TGUI_MessageDlg::Execute() {
    // Nobody is left to answer it.
    if (gShuttingDown) {
        AnswerForShutdown();
        return FResult;
    }
    exec();
    return FResult;
}

quint8 ShowMessageDlg(const QString& text, quint8 kind, quint16 buttonMask, int helpId) {
    // The box is parented to the active window and lives on the stack, so it is destroyed once the
    // result is returned.
    TGUI_MessageDlg box(QApplication::activeWindow());
    box.Prepare(text, kind, helpId, buttonMask);
    return box.Execute();
}
