/*
 * Keeps the lists of registered windows and controllers and translates them. Each control keeps
 * its text id as a Qt property; the text is looked up in the language and placed according to the
 * control's kind (title, text, tooltip, tab text or column header). A language change reaches
 * LanguageChanged through the observer and redoes every registered window and controller. Fonts
 * come from the configuration through FConfigSource. Window geometry is saved and restored per
 * form id in an ini file, and each restore ends by pulling the MDI frame inside its area.
 */
#include "Core_FormSetup.h"

#include "App_Config.h"
#include "Core.h"
#include "Core_Language.h"
#include "Flow_Base.h"
#include "GUI_BaseForm.h"
#include "Platform_ProgramFolder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

namespace {

const char* const kTextIdProperty = "textId";
const char* const kColumnTextIdsProperty = "columnTextIds";
// Set by every constructor and cleared only by the destructor of the instance it points to.
TCore_FormSetup* CurrentFormSetup = nullptr;

// The widget whose geometry is the window's: its MDI frame when it has one.
QWidget* PlacementWidget(QWidget* window) {
    // For a form inside an MDI area, the frame carries geometry, window state and title-bar flags.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return frame;
    return window;
}

// Equal minimum and maximum sizes mean the user cannot resize the window, so its size is neither
// saved nor restored.
bool HasFixedBorder(QWidget* window) {
    return window->minimumSize() == window->maximumSize();
}

bool HasMaximizeButton(QWidget* window) {
    if (HasFixedBorder(window))
        return false;
    const Qt::WindowFlags flags = PlacementWidget(window)->windowFlags();
    // Without CustomizeWindowHint the frame has its default buttons, which include maximize; with
    // it, only the explicit hint adds the button.
    return !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
}

} // namespace

TCore_FormSetup::TCore_FormSetup(TCore_Language* language)
    : FLanguage(language), FObserver(std::make_unique<TObserver>()),
      FPlacement(std::make_unique<TIniFile>(PlacementFileName())),
      FConfigSource([] { return Core ? Core->AppConfig() : nullptr; }) {
    FObserver->OnUpdate = [this](TObservable*) { LanguageChanged(); };
    if (FLanguage)
        FLanguage->Attach(FObserver.get());
    CurrentFormSetup = this;
}

TCore_FormSetup::~TCore_FormSetup() {
    if (FLanguage)
        FLanguage->Detach(FObserver.get());
    if (CurrentFormSetup == this)
        CurrentFormSetup = nullptr;
}

TCore_FormSetup* TCore_FormSetup::Current() {
    return CurrentFormSetup;
}

void TCore_FormSetup::SetTextId(QObject* control, int textId) {
    if (control)
        control->setProperty(kTextIdProperty, textId);
}

// A control without the property yields 0, which keeps its text.
int TCore_FormSetup::TextIdOf(const QObject* control) {
    return control ? control->property(kTextIdProperty).toInt() : 0;
}

void TCore_FormSetup::SetColumnTextIds(QObject* view, const QList<int>& textIds) {
    // Kept as a QVariantList so that it fits in a property; TranslateChildren reads it back with
    // toList.
    QVariantList ids;
    for (int id : textIds)
        ids << id;
    if (view)
        view->setProperty(kColumnTextIdsProperty, ids);
}

QString TCore_FormSetup::PlacementFileName() {
    return TProgramFolder::File(QStringLiteral("Config/FormRegistration/RegForm.ini"));
}

void TCore_FormSetup::RegisterForm(QWidget* window) {
    // No duplicate check: a window registered twice is refreshed twice and needs two unregisters,
    // because only the last entry is removed.
    FForms.append(window);
    TranslateComponent(window);
    ApplyFonts(window);
}

void TCore_FormSetup::UnregisterForm(QWidget* window) {
    const qsizetype i = FForms.lastIndexOf(window);
    if (i >= 0)
        FForms.removeAt(i);
}

void TCore_FormSetup::RegisterFlow(TFlow_Base* controller) {
    FFlows.append(controller);
}

void TCore_FormSetup::UnregisterFlow(TFlow_Base* controller) {
    const qsizetype i = FFlows.lastIndexOf(controller);
    if (i >= 0)
        FFlows.removeAt(i);
}

void TCore_FormSetup::LanguageChanged() {
    RefreshAll();
}

void TCore_FormSetup::RefreshAll() {
    // Copies: a window or controller may register or unregister while it is refreshed.
    const QList<QWidget*> forms = FForms;
    for (QWidget* window : forms) {
        TranslateComponent(window);
        ApplyFonts(window);
    }
    const QList<TFlow_Base*> flows = FFlows;
    for (TFlow_Base* controller : flows)
        controller->UpdateTexts();
}

QString TCore_FormSetup::Text(int id) const {
    // Without a language, the manager's text for a missing id is shown.
    return FLanguage ? FLanguage->GetText(id) : TCore_LanguageManager::MissingText(id);
}

void TCore_FormSetup::TranslateComponent(QObject* component) {
    if (!component)
        return;
    // The caption is set first, so a window's own text id, applied below, takes precedence over
    // it.
    if (auto* form = qobject_cast<TGUI_BaseFormDlg*>(component))
        form->UpdateCaption();
    const int own = TextIdOf(component);
    if (own > 0) {
        // A form that is not a top-level window, such as one inside an MDI frame, still takes its
        // text as its title.
        if (auto* window = qobject_cast<QWidget*>(component); window && window->isWindow())
            window->setWindowTitle(Text(own));
        else if (qobject_cast<TGUI_BaseFormDlg*>(component))
            static_cast<QWidget*>(component)->setWindowTitle(Text(own));
        else
            TranslateOne(component, Text(own));
    }
    TranslateChildren(component);
}

// Everything placed on the window, except windows registered on their own.
void TCore_FormSetup::TranslateChildren(QObject* parent) {
    for (QObject* child : parent->children()) {
        // A registered window is skipped together with everything below it, because it is
        // translated through its own registration.
        if (auto* w = qobject_cast<QWidget*>(child); w && FForms.contains(w))
            continue;
        const int id = TextIdOf(child);
        if (id > 0)
            TranslateOne(child, Text(id));
        const QVariant columns = child->property(kColumnTextIdsProperty);
        if (columns.isValid()) {
            const QVariantList ids = columns.toList();
            // Column c takes ids[c]; an id of 0 or below leaves that header as it is.
            for (int c = 0; c < ids.size(); ++c) {
                const int columnId = ids[c].toInt();
                if (columnId <= 0)
                    continue;
                const QString text = Text(columnId);
                if (auto* table = qobject_cast<QTableWidget*>(child)) {
                    // A table without a header item for the column gets a new one, owned by the
                    // table.
                    if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                        item->setText(text);
                    else
                        table->setHorizontalHeaderItem(c, new QTableWidgetItem(text));
                } else if (auto* tree = qobject_cast<QTreeWidget*>(child)) {
                    tree->headerItem()->setText(c, text);
                } else if (auto* view = qobject_cast<QAbstractItemView*>(child); view && view->model()) {
                    view->model()->setHeaderData(c, Qt::Horizontal, text);
                }
            }
        }
        // Descends into every child, including views whose headers were just set.
        TranslateChildren(child);
    }
}

void TCore_FormSetup::TranslateOne(QObject* control, const QString& text) {
    // The order matters: menus, buttons, group boxes and labels are widgets too, so they must be
    // tested before the general widget case.
    if (auto* menu = qobject_cast<QMenu*>(control)) {
        menu->setTitle(text);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A button that shows a hint shows only its picture: the text goes into the hint.
        if (!button->toolTip().isEmpty()) {
            // After the first translation the tooltip is no longer empty, so later translations
            // keep the button picture-only.
            button->setText(QString());
            button->setToolTip(text);
        } else {
            button->setText(text);
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* page = qobject_cast<QWidget*>(control)) {
        // A tab page: the page sits in the tab widget's stack.
        QWidget* stack = page->parentWidget();
        // Widget pages of a QTabWidget live in its internal stack, which is why the grandparent is
        // tested.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(page);
            if (index >= 0)
                tabs->setTabText(index, text);
        } else if (page->isWindow()) {
            // Any other widget that is neither a tab page nor a window keeps its text.
            page->setWindowTitle(text);
        }
    }
}

void TCore_FormSetup::ApplyFonts(QWidget* window) {
    const TApp_Config* config = FConfigSource ? FConfigSource() : nullptr;
    if (!window || !config)
        return;
    // Qt passes the window font on to children, and the views below then get the grid font
    // instead.
    window->setFont(config->Font);
    QPalette palette = window->palette();
    palette.setColor(QPalette::WindowText, config->FontQColor);
    window->setPalette(palette);
    // Every item view at any depth gets the grid font and text colour.
    for (QAbstractItemView* grid : window->findChildren<QAbstractItemView*>()) {
        grid->setFont(config->GridFont);
        QPalette gridPalette = grid->palette();
        gridPalette.setColor(QPalette::Text, config->GridFontQColor);
        grid->setPalette(gridPalette);
    }
}

void TCore_FormSetup::PullInsideArea(QWidget* frame) {
    if (!qobject_cast<QMdiSubWindow*>(frame) || !frame->parentWidget())
        return;
    // A hidden area has not been laid out: its size says nothing yet.
    const QSize bounds = frame->parentWidget()->size();
    if (bounds.isEmpty() || !frame->parentWidget()->isVisible())
        return;
    const QRect r = frame->geometry();
    // Grown to what its contents would like in the current fonts, but never past the area: a form
    // that needs more scrolls inside.
    const QSize wanted = frame->sizeHint().expandedTo(frame->minimumSizeHint()).expandedTo(frame->minimumSize());
    const QSize size = r.size().expandedTo(wanted).boundedTo(bounds);
    // Example: in an 800×600 area, a 300×200 frame at (700, 500) whose wanted size is smaller
    // keeps its size and moves to (500, 400). A 1000-wide frame is cut to 800 and placed at left
    // 0.
    const int left = std::clamp(r.x(), 0, std::max(0, bounds.width() - size.width()));
    const int top = std::clamp(r.y(), 0, std::max(0, bounds.height() - size.height()));
    frame->setGeometry(left, top, size.width(), size.height());
}

QString TCore_FormSetup::FormSectionName(int id) {
    static const char* const names[] = {nullptr,
                                        "RaceWizard",
                                        "GroupArrangement",
                                        "QualyRace",
                                        "TransponderAdministration",
                                        "Participants",
                                        "QualyHeatClassification",
                                        "LoadRace",
                                        "DataImport",
                                        "DataExport",
                                        "PrintPreview",
                                        "RcDecoder",
                                        "UserAdministration",
                                        "RuleAdministration",
                                        "SectionAdministration",
                                        "FinalHeatClassification",
                                        "FinalRace",
                                        "TxLogFile",
                                        "OnlineRace",
                                        "TrackAdministration",
                                        "ClubAdministration",
                                        "RemoveEvent",
                                        "TrainingHeatClassification",
                                        "TrainingRace",
                                        "Configuration",
                                        "SearchFrequency",
                                        "Database",
                                        "Language",
                                        "LoadEvent",
                                        "OnlineParticipants",
                                        "DecoderSettings",
                                        "SearchTransponder",
                                        "LanguageEditor",
                                        "FieldSelection",
                                        "EventAdministration",
                                        "Help",
                                        nullptr,
                                        "HelpStep",
                                        "SearchPerson",
                                        "TemplateEditor",
                                        "StyleSheetEditor",
                                        "ReportEditor"};
    constexpr int count = int(sizeof(names) / sizeof(names[0]));
    // The index is the form id. Id 5 gives "Participants", while 0, 36, negative ids and ids from
    // 42 up all share the section "RegKey".
    if (id < 0 || id >= count || !names[id])
        return QStringLiteral("RegKey");
    return QString::fromLatin1(names[id]);
}

void TCore_FormSetup::SaveFormPlacement(QWidget* window, int id) {
    if (!window)
        return;
    const QString section = FormSectionName(id);
    QWidget* frame = PlacementWidget(window);
    // A maximized window only writes State 1, so its earlier position and size remain for the
    // normal state.
    if (frame->isMaximized()) {
        FPlacement->WriteInteger(section, QStringLiteral("State"), 1);
    } else {
        FPlacement->WriteInteger(section, QStringLiteral("State"), 0);
        // A minimized window stores its normal geometry, with State 0, so it is never restored
        // minimized.
        const QRect r = frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
        if (!HasFixedBorder(window)) {
            FPlacement->WriteInteger(section, QStringLiteral("Height"), r.height());
            FPlacement->WriteInteger(section, QStringLiteral("Width"), r.width());
        }
        FPlacement->WriteInteger(section, QStringLiteral("Top"), r.y());
        FPlacement->WriteInteger(section, QStringLiteral("Left"), r.x());
    }
    // A refused write (folder that cannot be made, full disk) loses this placement only.
    FPlacement->UpdateFile();
}

void TCore_FormSetup::RestoreFormPlacement(QWidget* window, int id) {
    // The defaults are passed as height 600, then width 900.
    RestoreFormPlacementDefault(window, id, 600, 900);
}

void TCore_FormSetup::RestoreFormPlacementDefault(QWidget* window, int id, int defaultHeight, int defaultWidth) {
    if (!window)
        return;
    const QString section = FormSectionName(id);
    QWidget* frame = PlacementWidget(window);
    // The position is read with a default of (10, 10) and applied first, even for windows whose
    // size is not restored.
    const int top = FPlacement->ReadInteger(section, QStringLiteral("Top"), 10);
    const int left = FPlacement->ReadInteger(section, QStringLiteral("Left"), 10);
    frame->move(left, top);
    // A window that cannot be maximized keeps its own size, and only its position is restored.
    if (!HasMaximizeButton(window)) {
        PullInsideArea(frame);
        return;
    }
    const int height = FPlacement->ReadInteger(section, QStringLiteral("Height"), defaultHeight);
    const int width = FPlacement->ReadInteger(section, QStringLiteral("Width"), defaultWidth);
    frame->resize(width, height);
    // The frame is pulled inside its area before the state changes, so the normal geometry is
    // corrected even when it is maximized afterwards.
    PullInsideArea(frame);
    const int state = FPlacement->ReadInteger(section, QStringLiteral("State"), 0);
    // State 0 clears maximized and minimized, 1 maximizes, and any other value leaves the state
    // alone.
    if (state == 0)
        frame->setWindowState(frame->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    else if (state == 1)
        frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}
