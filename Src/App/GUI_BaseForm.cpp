#include "GUI_BaseForm.h"

#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_Language.h"
#include "Platform_Format.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

// The language is looked up in this order: the current form setup's language, then Core's
// language, and finally MissingText when neither exists.
QString TGUI_BaseFormDlg::LanguageText(int id) {
    TCore_Language* language = TCore_FormSetup::Current() ? TCore_FormSetup::Current()->Language() : nullptr;
    if (!language && Core)
        language = Core->Language();
    return language ? language->GetText(id) : TCore_LanguageManager::MissingText(id);
}

TGUI_BaseFormDlg::TGUI_BaseFormDlg(QWidget* parent) : QWidget(parent) {}

TGUI_BaseFormDlg::~TGUI_BaseFormDlg() {
    // The form is unregistered first, and its placement is saved only if closeEvent did not
    // already save it while closing.
    FormDestroy();
    if (FOpen && FPlacementId >= 0 && TCore_FormSetup::Current())
        TCore_FormSetup::Current()->SaveFormPlacement(this, FPlacementId);
}

void TGUI_BaseFormDlg::FormCreate() {
    FInternal = false;
    FOpen = true;
    // Texts are assigned before the form registers with the setup and before its placement is
    // restored.
    AssignTextIds();
    if (TCore_FormSetup* setup = TCore_FormSetup::Current()) {
        setup->RegisterForm(this);
        FRegistered = true;
    }
    RestorePlacement();
}

bool TGUI_BaseFormDlg::RestorePlacement() {
    TCore_FormSetup* setup = TCore_FormSetup::Current();
    // A negative placement id means the form keeps no stored size or position.
    if (FPlacementId < 0 || !setup)
        return false;
    setup->RestoreFormPlacementDefault(this, FPlacementId, FDefaultHeight, FDefaultWidth);
    return true;
}

void TGUI_BaseFormDlg::FormDestroy() {
    if (FRegistered && TCore_FormSetup::Current())
        TCore_FormSetup::Current()->UnregisterForm(this);
    FRegistered = false;
}

void TGUI_BaseFormDlg::SetPlacement(int windowId, int defaultHeight, int defaultWidth) {
    FPlacementId = windowId;
    FDefaultHeight = defaultHeight;
    FDefaultWidth = defaultWidth;
}

void TGUI_BaseFormDlg::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A close that was ignored leaves the form open, so nothing is saved; FOpen = false keeps the
    // destructor from saving a second time.
    if (!event->isAccepted())
        return;
    FOpen = false;
    if (FPlacementId >= 0 && TCore_FormSetup::Current())
        TCore_FormSetup::Current()->SaveFormPlacement(this, FPlacementId);
}

void TGUI_BaseFormDlg::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so keypad Enter counts as plain, while Ctrl+Enter does not
    // trigger a button.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QAbstractButton* button = nullptr;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        button = EnterButton();
    else if (plain && event->key() == Qt::Key_Escape && FEscapeButton && FEscapeButton->isVisible() &&
             FEscapeButton->isEnabled())
        button = FEscapeButton;
    if (!button) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The event is accepted so it does not travel on to the parent widget after the button has
    // been clicked.
    event->accept();
    button->click();
}

QPushButton* TGUI_BaseFormDlg::EnterButton() const {
    auto usable = [](const QPushButton* button) { return button->isVisible() && button->isEnabled(); };
    // A focused push button inside this form takes precedence over the default button, provided it
    // is visible and enabled.
    if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        focused && isAncestorOf(focused) && usable(focused))
        return focused;
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault() && usable(button))
            return button;
    return nullptr;
}

void TGUI_BaseFormDlg::UpdateCaption() {
    // The mode tells how many arguments the caption text takes (0 to 3). Mode -1, set by
    // SetCaptionText, leaves the title unchanged here, so a fixed text survives a language change.
    switch (FCaptionMode) {
    case 0:
        setWindowTitle(LanguageText(FCaptionTextId));
        break;
    case 1:
        setWindowTitle(SafeFormat(LanguageText(FCaptionTextId), {FCaptionArg1}));
        break;
    case 2:
        setWindowTitle(SafeFormat(LanguageText(FCaptionTextId), {FCaptionArg1, FCaptionArg2}));
        break;
    case 3:
        setWindowTitle(SafeFormat(LanguageText(FCaptionTextId), {FCaptionArg1, FCaptionArg2, FCaptionArg3}));
        break;
    default:
        break;
    }
}

void TGUI_BaseFormDlg::SetCaptionArgs(int mode, int textId, const QString& a1, const QString& a2, const QString& a3,
                                      int number) {
    FCaptionNumber = number;
    FCaptionMode = mode;
    FCaptionTextId = textId;
    FCaptionArg1 = a1;
    FCaptionArg2 = a2;
    FCaptionArg3 = a3;
    UpdateCaption();
}

void TGUI_BaseFormDlg::SetCaptionText(const QString& text, int number) {
    FCaptionNumber = number;
    // Mode -1 and text id -1 stop UpdateCaption from overwriting this literal title.
    FCaptionMode = -1;
    FCaptionTextId = -1;
    setWindowTitle(text);
}

void TGUI_BaseFormDlg::SetCaptionId(int textId, int number) {
    SetCaptionArgs(0, textId, {}, {}, {}, number);
}

void TGUI_BaseFormDlg::SetCaptionFmt1(int textId, const QString& arg1, int number) {
    SetCaptionArgs(1, textId, arg1, {}, {}, number);
}

void TGUI_BaseFormDlg::SetCaptionFmt2(int textId, const QString& arg1, const QString& arg2, int number) {
    SetCaptionArgs(2, textId, arg1, arg2, {}, number);
}

void TGUI_BaseFormDlg::SetCaptionFmt3(int textId, const QString& arg1, const QString& arg2, const QString& arg3,
                                      int number) {
    SetCaptionArgs(3, textId, arg1, arg2, arg3, number);
}
