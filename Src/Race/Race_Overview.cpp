/*
 * Lists the members of the current qualifying group, sorted by name, in a QListWidget and acts on
 * the selected one through the TServices callbacks; CoreServices fills every callback the caller
 * left empty with a core default. Fill rebuilds FEntries and the list items together, so a list
 * row index is also an FEntries index, and Selected maps the first selected row back to its entry.
 * Print and preview write the member's lap list through LapList and use the file only when Written
 * finds it. Mouse and key input reaches the object through the event filters the constructor
 * installs on the list and its viewport.
 */
#include "Race_Overview.h"

#include "App_Config.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_NameOrder.h"
#include "Core_RaceManager.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "Flow_PrintPreview.h"
#include "Flow_PrintWizard.h"
#include "GUI_BaseForm.h"
#include "GUI_Dialog.h"
#include "GUI_ReportViewer.h"
#include "KVX_Event.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "MAIN.h"
#include "Platform_Format.h"
#include "Race_GroupManager.h"
#include "Race_ReportManager.h"
#include "Race_SectionManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>

namespace {

// The race kind whose car number RemoveSelected passes to Discharge.
constexpr int kQualyKind = 3;

// Gives an empty name for a null entry or user, so sorting and list text also work for entries
// without a user.
QString FullNameOf(const TKVX_UserAdds* entry) {
    return entry && entry->User() ? entry->User()->FullName() : QString();
}

// Only empty callbacks are replaced, so a caller may supply any subset and keep the core defaults
// for the rest.
TRace_Overview::TServices CoreServices(TRace_Overview::TServices s) {
    if (!s.CreateLapList)
        s.CreateLapList = [](const TKVX_Group& group, const TKVX_UserAdds& entry) {
            // A fresh report manager is made for each lap list.
            auto reports = TRace_ReportManager::CreateFromCore();
            return reports->CreateLapListReport(group, entry, TRace_ReportManager::CorePageInfo());
        };
    if (!s.PrintWithWizard)
        s.PrintWithWizard = [](const QString& file) {
            TFlow_PrintWizard wizard(MainDlg);
            wizard.Execute(file, true);
        };
    if (!s.Preview)
        s.Preview = [](const QString& file) {
            TFlow_PrintPreview preview;
            preview.Execute(file, true);
        };
    if (!s.PrintToAllPrinters)
        s.PrintToAllPrinters = &TRace_Overview::PrintFileOnAllPrinters;
    if (!s.ShowError)
        s.ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
    if (!s.Discharge)
        s.Discharge = [](qint32 carNumber) {
            // Each default checks that the core and the needed manager exist and does nothing
            // otherwise.
            if (Core && Core->DataInterface())
                Core->DataInterface()->SetDischarge(carNumber);
        };
    if (!s.RefreshDisplay)
        s.RefreshDisplay = [] {
            if (Core && Core->RaceManager())
                Core->RaceManager()->RefreshDisplay(false);
        };
    if (!s.EventName)
        s.EventName = [] {
            const TKVX_Event* event = Core && Core->RaceManager() ? Core->RaceManager()->Event() : nullptr;
            return event ? event->Name : QString();
        };
    if (!s.FirstSection)
        s.FirstSection = []() -> TKVX_Section* {
            TCore_RaceManager* races = Core ? Core->RaceManager() : nullptr;
            return races && races->SectionManager() ? races->SectionManager()->GetSection(0) : nullptr;
        };
    return s;
}

} // namespace

// The menu is parented to the list, so Qt deletes it together with the list.
TRace_Overview::TRace_Overview(QListWidget* list, QWidget* panel, TServices services)
    : lbPilots(list), pnlPrintMenu(panel), pmPrintTools(new QMenu(list)), FServices(CoreServices(std::move(services))) {
    pmPrintTools->setObjectName("pmPrintTools");
    // Registers only when a form setup exists; FRegistered lets the destructor unregister only
    // what was registered.
    if (TCore_FormSetup* setup = TCore_FormSetup::Current()) {
        setup->RegisterFlow(this);
        FRegistered = true;
    }
    // Key presses arrive at the list itself and mouse presses at its viewport, so both need the
    // filter.
    lbPilots->installEventFilter(this);
    lbPilots->viewport()->installEventFilter(this);
}

TRace_Overview::~TRace_Overview() {
    if (FRegistered && TCore_FormSetup::Current())
        TCore_FormSetup::Current()->UnregisterFlow(this);
}

// Any argument may be null; each non-null action is connected and added to the popup in the order
// print, preview, remove.
void TRace_Overview::BindEvents(QAction* print, QAction* preview, QAction* remove, QAbstractButton* hideButton) {
    if (hideButton)
        connect(hideButton, &QAbstractButton::clicked, this, [this] { HidePanel(); });
    if (print) {
        connect(print, &QAction::triggered, this, [this] { PrintSelected(); });
        pmPrintTools->addAction(print);
    }
    if (preview) {
        connect(preview, &QAction::triggered, this, [this] { PreviewSelected(); });
        pmPrintTools->addAction(preview);
    }
    if (remove) {
        connect(remove, &QAction::triggered, this, [this] { RemoveSelected(); });
        pmPrintTools->addAction(remove);
    }
}

// Takes the section at index 0, replacing any set through SetSection; showing the panel then
// refills the list.
void TRace_Overview::SectionChanged() {
    FEventName = FServices.EventName();
    FSection = FServices.FirstSection();
    SetPanelVisible(true);
}

void TRace_Overview::Refresh() {
    FEventName = FServices.EventName();
    Fill(FSection);
}

bool TRace_Overview::IsPanelVisible() const {
    return pnlPrintMenu && !pnlPrintMenu->isHidden();
}

// Hiding does not refill, so the list keeps its last contents until it is shown again.
void TRace_Overview::SetPanelVisible(bool visible) {
    if (pnlPrintMenu)
        pnlPrintMenu->setVisible(visible);
    if (visible)
        Refresh();
}

TKVX_Group* TRace_Overview::CurrentGroup() const {
    if (!FSection || !FSection->QualyGroupManager())
        return nullptr;
    return FSection->QualyGroupManager()->CurrentGroup();
}

// Both containers are cleared first; with a null section, no group manager or no current group,
// both stay empty.
void TRace_Overview::Fill(TKVX_Section* section) {
    FEntries.clear();
    lbPilots->clear();
    if (!section)
        return;
    if (section->QualyGroupManager())
        if (const TKVX_Group* group = section->QualyGroupManager()->CurrentGroup())
            for (int i = 0; i < group->ParticipantCount(); ++i)
                FEntries.push_back(group->GetParticipant(i));
    // Sorted before the items are added, so row i always shows FEntries[i].
    SortByName();
    for (const TKVX_UserAdds* entry : FEntries)
        lbPilots->addItem(FullNameOf(entry));
}

void TRace_Overview::SortByName() {
    // Stable: equal names keep their order.
    const TCore_NameOrder order = TCore_NameOrder::Current();
    std::stable_sort(FEntries.begin(), FEntries.end(), [&](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        return order.Less(FullNameOf(a), FullNameOf(b));
    });
}

// The first selected row, or -1 when none is selected.
int TRace_Overview::SelectedIndex() const {
    int first = -1;
    for (int i = 0; i < lbPilots->count(); ++i)
        if (lbPilots->item(i)->isSelected()) {
            first = i;
            break;
        }
    return first;
}

// Any index out of range, including -1, gives null.
TKVX_UserAdds* TRace_Overview::Entry(int index) const {
    return index >= 0 && index < int(FEntries.size()) ? FEntries[size_t(index)] : nullptr;
}

TKVX_UserAdds* TRace_Overview::Selected() const {
    return Entry(SelectedIndex());
}

// Without a current group the result is "-", which Written rejects just as it rejects an empty
// name.
QString TRace_Overview::LapList(const TKVX_UserAdds& entry) const {
    const TKVX_Group* group = CurrentGroup();
    return group ? FServices.CreateLapList(*group, entry) : QStringLiteral("-");
}

// Also requires the file to exist on disk, so a name returned for a report that was not saved
// still fails.
bool TRace_Overview::Written(const QString& file) {
    return !file.isEmpty() && file != QLatin1String("-") && QFileInfo::exists(file);
}

void TRace_Overview::Error(const QString& text) const {
    FServices.ShowError(text);
}

// Does nothing without a section or a selection; when no file results, the user is told instead.
void TRace_Overview::PrintSelected() {
    const TKVX_UserAdds* entry = Selected();
    if (!FSection || !entry)
        return;
    const QString file = LapList(*entry);
    if (Written(file))
        FServices.PrintWithWizard(file);
    else
        Error(TGUI_BaseFormDlg::LanguageText(TextId::kReportNotWritten));
}

void TRace_Overview::PreviewSelected() {
    const TKVX_UserAdds* entry = Selected();
    if (!entry)
        return;
    const QString file = LapList(*entry);
    if (Written(file))
        FServices.Preview(file);
    else
        Error(TGUI_BaseFormDlg::LanguageText(TextId::kReportNotWritten));
}

// The car number is read before RemoveAutoCreated, so it does not depend on the entry afterwards.
bool TRace_Overview::RemoveSelected() {
    TKVX_Group* group = CurrentGroup();
    TKVX_UserAdds* entry = Selected();
    if (!group || !entry)
        return false;
    const qint32 carNumber = qint32(entry->CarNumber(kQualyKind));
    // The lap list is written before the member goes; its file name is not used here.
    LapList(*entry);
    const bool removed = group->RemoveAutoCreated(entry);
    // Refresh rebuilds FEntries, so the list no longer holds pointers taken before the removal.
    Refresh();
    FServices.RefreshDisplay();
    // Discharge is sent only when the member was actually removed.
    if (removed)
        FServices.Discharge(carNumber);
    return removed;
}

// Writes, checks, prints and then removes, in that order; any failing step shows an error, returns
// false and keeps the member.
bool TRace_Overview::PrintAndRemoveSelected() {
    TKVX_Group* group = CurrentGroup();
    TKVX_UserAdds* entry = Selected();
    if (!group || !entry)
        return false;
    const QString file = LapList(*entry);
    if (!Written(file)) {
        Error(TGUI_BaseFormDlg::LanguageText(TextId::kReportNotWritten));
        return false;
    }
    if (!FServices.PrintToAllPrinters(file)) {
        // The message is formatted with the member's name.
        Error(SafeFormat(TGUI_BaseFormDlg::LanguageText(TextId::kLapListNotPrinted), {FullNameOf(entry)}));
        return false;
    }
    const bool removed = group->RemoveAutoCreated(entry);
    Refresh();
    FServices.RefreshDisplay();
    return removed;
}

// Acts only on the right button over an item; selecting it first makes the menu actions apply to
// that item.
bool TRace_Overview::ListMouseDown(const QPoint& pos, Qt::MouseButton button) {
    if (button != Qt::RightButton)
        return false;
    QListWidgetItem* item = lbPilots->itemAt(pos);
    if (!item)
        return false;
    lbPilots->setCurrentItem(item);
    item->setSelected(true);
    pmPrintTools->popup(QCursor::pos());
    return true;
}

// Returning true swallows the event. A mouse press is consumed only when the menu popped up, so
// left clicks still select normally, while Return or Enter on the list is always consumed, even
// with nothing selected.
bool TRace_Overview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbPilots->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (ListMouseDown(mouse->position().toPoint(), mouse->button()))
            return true;
    }
    if (watched == lbPilots && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PrintAndRemoveSelected();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Needs the application config and an existing file that the viewer can load; the result is the
// printing result's Complete().
bool TRace_Overview::PrintFileOnAllPrinters(const QString& fileName) {
    TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    if (!config || !QFileInfo::exists(fileName))
        return false;
    TGUI_ReportViewer viewer;
    if (!viewer.LoadFile(fileName))
        return false;
    return TFlow_PrintWizard::PrintOnPrinters(viewer, *config, MainDlg).Complete();
}
