/*
 * Runs the race window for one heat, tying the grid and buttons to the race manager. The
 * constructor builds the window, a single-shot grid timer, a repeating day timer and the UI
 * callbacks in FUi, and installs hooks on the manager. Show calls Initialize, which binds the
 * window's events. StartRace, FinishRace and AbortRace drive the manager, and the heat-flag
 * actions store through StoreHeatData. Driver dialogs run through RunDisabled, which counts open
 * dialogs. FFinishing, FFinishQueued, FFinishForClose and FPendingClose let a window or program
 * close wait for a running finish and then go ahead. The destructor clears every hook that
 * captures this before the window is freed.
 */
#include "Flow_BaseRace.h"

#include "GUI_RaceGridDelegate.h"

#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_RaceConfig.h"
#include "Core_RaceController.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "Flow_AssignUser.h"
#include "Flow_FieldSelection.h"
#include "Flow_FrequencySettings.h"
#include "Flow_LapList.h"
#include "Flow_PrintWizard.h"
#include "Flow_ResultCorrection.h"
#include "Flow_TXSettings.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_RaceDlg.h"
#include "GUI_RaceGridModel.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "MAIN.h"
#include "Platform_Clock.h"
#include "Race_PanelManager.h"

#include "Race_QualyRaceManager.h"
#include <QHeaderView>
#include <QTableView>

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace {

// Null when there is no Core; every caller checks the result.
TCore_RaceManager* Manager() {
    return Core ? Core->RaceManager() : nullptr;
}

// Hands the grid's mouse presses and double clicks to the controller.
class TGridMouse : public QObject {
public:
    // The filter's parent is the form, so the filter is deleted together with the window.
    TGridMouse(QObject* parent, std::function<void(QMouseEvent*)> press, std::function<void()> doubleClick)
        : QObject(parent), FPress(std::move(press)), FDoubleClick(std::move(doubleClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            FPress(static_cast<QMouseEvent*>(event));
        else if (event->type() == QEvent::MouseButtonDblClick)
            FDoubleClick();
        // The event is passed on, not consumed, so the view still moves its focus on the press.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QMouseEvent*)> FPress;
    std::function<void()> FDoubleClick;
};

} // namespace

// Three columns are always hidden, then ApplyColumnFlags sets the four configurable ones. The grid
// timer is single-shot: each focus change restarts it, and when it fires GridTimer clears the
// selection. The day timer repeats so that DayCheck can notice a change of date.
TFlow_BaseRace::TFlow_BaseRace()
    : FForm(new TGUI_RaceDlg()), FGridTimer(TClock::Current().CreateTimer()),
      FDayTimer(TClock::Current().CreateTimer()) {
    FForm->SetColumnVisible(TGUI_RaceGridModel::kVehicleNr, false);
    FForm->SetColumnVisible(TGUI_RaceGridModel::kMediumTime, false);
    FForm->SetColumnVisible(TGUI_RaceGridModel::kForecast, false);
    ApplyColumnFlags();
    FPanelManager = std::make_unique<TRace_PanelManager>(FForm->pnlCorrenction);
    if (TCore_RaceManager* manager = Manager())
        manager->Hooks().EnablePanel = [this](bool on) { FPanelManager->SetEnabled(on); };
    FGridTimer->SetInterval(kGridTimerMs);
    FGridTimer->SetSingleShot(true);
    FGridTimer->OnTimeout = [this] { GridTimer(); };
    FDayTimer->SetInterval(kDayTimerMs);
    FDayTimer->SetSingleShot(false);
    FDayTimer->OnTimeout = [this] { DayCheck(); };
    FUi.ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
    // True only when the message box returns kYesResult; any other button counts as no.
    FUi.Confirm = [](const QString& text) {
        constexpr quint8 kYesResult = 2;
        return ShowMessageDlg(text, MessageKind::kDestructive, MessageButton::kYes | MessageButton::kNo, 0) ==
               kYesResult;
    };
    FUi.PrintWizard = [this](const QString& file) {
        TFlow_PrintWizard wizard(FForm);
        wizard.Execute(file, true);
    };
    // Records whether this flow installed the report hook, so that the destructor clears only its
    // own.
    FReportGuard = InstallReportGuard();
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
}

// Hooks that capture this are cleared before the panel manager and the form are freed. The
// manager's race dialog is reset when it is this form, or when FForm is already null.
TFlow_BaseRace::~TFlow_BaseRace() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    FGridTimer->Stop();
    FDayTimer->Stop();
    if (TCore_RaceManager* manager = Manager()) {
        if (TKVX_Section* section = manager->GetCurrentSection())
            section->RaceKind = 5;
        TCore_RaceManager::THooks& hooks = manager->Hooks();
        hooks.EnablePanel = nullptr;
        hooks.OnClockTick = nullptr;
        hooks.OnTimeUp = nullptr;
        if (FReportGuard)
            hooks.CreateOnlineReport = nullptr;
        manager->QualyRaceManager()->GridModel().OnChanged = nullptr;
        if (manager->RaceDialog() == FForm.data() || !FForm)
            manager->SetRaceDialog(nullptr);
    }
    FPanelManager.reset();
    TGUI_ChildWindow::Free(FForm);
}

// Returns false and leaves the hook alone when a report writer is already installed.
bool TFlow_BaseRace::InstallReportGuard() {
    TCore_RaceManager* manager = Manager();
    if (!manager || manager->Hooks().CreateOnlineReport)
        return false;
    // Without a report writer no report file can exist: the finish is then told so, and keeps
    // the heat's rows instead of deleting them unreported.
    manager->Hooks().CreateOnlineReport = [](TKVX_Section*, TKVX_Group*, quint8) { return QStringLiteral("-"); };
    return true;
}

TKVX_HeatData* TFlow_BaseRace::HeatData() const {
    return FHeat ? FHeat->HeatData() : nullptr;
}

bool TFlow_BaseRace::DayTimerActive() const {
    return FDayTimer->IsActive();
}

bool TFlow_BaseRace::GridTimerActive() const {
    return FGridTimer->IsActive();
}

// Initialize runs before the window is shown, so hooks and events are bound when it appears;
// FFrame keeps the window that Show returns.
void TFlow_BaseRace::Show() {
    Initialize();
    FFrame = TGUI_ChildWindow::Show(FForm, true);
}

void TFlow_BaseRace::UpdateTexts() {
    PrepareRaceTime(false);
    AfterShowHook();
    if (FForm) {
        // Signals a change for every column, 0 to kColumnCount - 1, so the view re-reads all
        // header texts.
        emit FForm->Model->headerDataChanged(Qt::Horizontal, 0, TGUI_RaceGridModel::kColumnCount - 1);
        // The configured grid font and colours may have changed with the texts.
        FForm->ApplyGridColors(TGUI_RaceGridDelegate::TColors::FromConfig(Core ? Core->AppConfig() : nullptr));
    }
}

// Clears any bound section and selection and makes this form the manager's race dialog. FDayStamp
// becomes the baseline that DayCheck compares against.
void TFlow_BaseRace::Initialize() {
    FReady = true;
    BindSection(nullptr, nullptr, nullptr);
    FSelected.Clear();
    FFocusEvents = true;
    if (TCore_RaceManager* manager = Manager())
        manager->SetRaceDialog(FForm);
    FDayStamp = TClock::Current().Now();
    if (Core && Core->RaceController())
        Core->RaceController()->Build();
    BindEvents();
}

void TFlow_BaseRace::BindSection(TKVX_Section* section, TKVX_Group* group, TKVX_Heat* heat) {
    FSection = section;
    FGroup = group;
    FHeat = heat;
}

void TFlow_BaseRace::BindEvents() {
    TGUI_RaceDlg* f = FForm;
    QObject::connect(f->btnFieldSelection, &QPushButton::clicked, f, [this] { SelectColumns(); });
    QObject::connect(f->btnStartRace, &QPushButton::clicked, f, [this] { StartRace(); });
    QObject::connect(f->actAutoStart, &QAction::triggered, f, [this] { StartRace(); });
    QObject::connect(f->btnRaceDone, &QPushButton::clicked, f, [this] { FinishRace(); });
    QObject::connect(f->actEditTransponder, &QAction::triggered, f, [this] { EditTransponder(); });
    QObject::connect(f->actEditFrequency, &QAction::triggered, f, [this] { EditFrequency(); });
    QObject::connect(f->actResultCorrection, &QAction::triggered, f, [this] { CorrectResults(); });
    QObject::connect(f->actShowLaps, &QAction::triggered, f, [this] { ShowLaps(); });
    QObject::connect(f->actConfirmHeat, &QAction::triggered, f, [this] { ConfirmHeat(); });
    QObject::connect(f->actSetStartedFlag, &QAction::triggered, f, [this] { SetStartedFlag(); });
    QObject::connect(f->actSetDryHeat, &QAction::triggered, f, [this] { SetDryHeat(); });
    QObject::connect(f->actSetWetHeat, &QAction::triggered, f, [this] { SetWetHeat(); });
    QObject::connect(f->actCancelHeat, &QAction::triggered, f, [this] { CancelHeat(); });
    QObject::connect(f->actCountHeat, &QAction::triggered, f, [this] { CountHeat(); });
    QObject::connect(f->cxRaceTable->selectionModel(), &QItemSelectionModel::currentRowChanged, f,
                     [this](const QModelIndex& current) { FocusedRecordChanged(current.row()); });
    // The filter sits on the viewport because mouse events over the cells go to the viewport, not
    // to the table.
    f->cxRaceTable->viewport()->installEventFilter(new TGridMouse(
        f, [this](QMouseEvent* e) { GridMouseDown(e->button(), e->globalPosition().toPoint()); },
        [this] { GridDblClick(); }));
    if (TCore_RaceManager* manager = Manager()) {
        manager->Hooks().OnClockTick = [this] { OnClockTick(); };
        manager->Hooks().OnTimeUp = [this] { OnTimeUp(); };
        // Every change of the qualifying grid model pushes its rows into the form through
        // ShowGridRows.
        manager->QualyRaceManager()->GridModel().OnChanged = [this] { ShowGridRows(); };
    }
}

void TFlow_BaseRace::ShowGridRows() {
    TCore_RaceManager* manager = Manager();
    if (!FForm || !manager)
        return;
    FForm->Model->SetRows(manager->QualyRaceManager()->GridModel().Rows());
    FollowSelectedRow();
}

void TFlow_BaseRace::FollowSelectedRow() {
    // The highlight stays on the selected driver when the rows re-sort, so that what the grid
    // shows and what its menu acts on are the same driver.
    QTableView* table = FForm->cxRaceTable;
    const QModelIndex current = table->currentIndex();
    const TKVX_UserAdds* selected = SelectedEntry();
    if (!current.isValid() || !selected)
        return;
    const TRace_GridModel::TRow* shown = FForm->Model->Row(current.row());
    if (shown && shown->Entry == selected)
        return;
    int row = -1;
    // Stops at the first row that shows the selected driver.
    for (int i = 0; i < FForm->Model->rowCount() && row < 0; ++i)
        if (FForm->Model->Row(i)->Entry == selected)
            row = i;
    // With FFocusEvents off, the move below does not reach FocusedRecordChanged, which would
    // otherwise overwrite FSelected and restart the grid timer. For example, if a re-sort moves
    // the driver from row 2 to row 5, focus goes to row 5 in the same column. If he is no longer
    // shown, focus and selection are cleared.
    FFocusEvents = false;
    if (row < 0) {
        table->clearSelection();
        table->selectionModel()->clearCurrentIndex();
    } else {
        table->selectionModel()->setCurrentIndex(FForm->Model->index(row, current.column()),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    FFocusEvents = true;
}

// Without a race config, all four configurable columns are hidden.
void TFlow_BaseRace::ApplyColumnFlags() {
    const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    if (!FForm)
        return;
    FForm->SetColumnVisible(TGUI_RaceGridModel::kTransponder, config && config->FieldTransponder);
    FForm->SetColumnVisible(TGUI_RaceGridModel::kClub, config && config->FieldClub);
    FForm->SetColumnVisible(TGUI_RaceGridModel::kCountry, config && config->FieldCountry);
    FForm->SetColumnVisible(TGUI_RaceGridModel::kPilotNumber, config && config->FieldPNumber);
}

void TFlow_BaseRace::ClearCaption() {
    if (FForm)
        FForm->SetCaptionText(QString(), 0);
}

// TOpen raises FDialogs for the length of the call and lowers it on any exit. The test below runs
// before TOpen is undone, so a count of 1 means the outermost dialog is closing. A dialog opened
// from inside another sees 2 and leaves the close to the outer one.
void TFlow_BaseRace::RunDisabled(const std::function<void()>& dialog) {
    struct TOpen {
        int& Count;
        explicit TOpen(int& count) : Count(count) { ++Count; }
        ~TOpen() { --Count; }
    } open(FDialogs);
    if (FForm)
        FForm->setEnabled(false);
    dialog();
    if (FForm)
        FForm->setEnabled(true);
    // An exit that came while the dialog ran goes ahead now; a finish issues its own close.
    if (FDialogs == 1 && !FFinishing && ClosePending())
        IssuePendingClose();
}

void TFlow_BaseRace::ShowStartButton() {
    if (!FForm)
        return;
    FForm->btnStartRace->setVisible(true);
    FForm->btnStartRace->setEnabled(true);
}

void TFlow_BaseRace::HideStartButton() {
    if (FForm)
        FForm->btnStartRace->setVisible(false);
}

void TFlow_BaseRace::EnableFinishButton() {
    if (FForm)
        FForm->btnRaceDone->setEnabled(true);
}

void TFlow_BaseRace::DisableFinishButton() {
    if (FForm)
        FForm->btnRaceDone->setEnabled(false);
}

void TFlow_BaseRace::FillCorrectionPanel(int raceKind) {
    FPanelManager->Clear();
    if (!FGroup)
        return;
    for (TKVX_UserAdds* member : FGroup->Members())
        if (member)
            FPanelManager->AddCar(member->CarNumber(raceKind), member->Transponder1, TRace_EntryRef(FGroup, member));
}

// Negative values show as zero, and hours are capped at 99. For example, 3725 s gives h=1, m=2,
// s=5, shown as digits 0 1 0 2 0 5. 360000 s gives h=99, m=0, s=0.
void TFlow_BaseRace::ShowClock(qint32 seconds) {
    if (!FForm)
        return;
    seconds = std::max(seconds, 0);
    const int h = std::min(seconds / 3600, 99);
    const int m = (seconds / 60) % 60;
    const int s = seconds % 60;
    const int digits[6] = {h / 10, h % 10, m / 10, m % 10, s / 10, s % 10};
    for (int i = 0; i < 6; ++i)
        FForm->ShowDigit(i, digits[i]);
}

// Only with a bound heat is the heat state set: kNoHeat when the heat data says it started,
// otherwise kPrepared.
void TFlow_BaseRace::ResetClock() {
    TCore_RaceManager* manager = Manager();
    if (manager)
        manager->SetElapsedSeconds(0);
    ShowClock(0);
    PrepareRaceTime(true);
    if (manager && FHeat) {
        const TKVX_HeatData* data = HeatData();
        manager->SetHeatState(data && data->Started ? TCore_RaceManager::kNoHeat : TCore_RaceManager::kPrepared);
    }
    if (manager)
        manager->RefreshDisplay(true);
}

// The race time is passed on only with a section and a group whose race kind is 2 to 4; otherwise
// the call does nothing.
void TFlow_BaseRace::SetRaceDuration(quint32 seconds) {
    TCore_RaceManager* manager = Manager();
    if (manager && FSection && FGroup && FGroup->RaceKind >= 2 && FGroup->RaceKind <= 4)
        manager->SetRaceTime(seconds);
}

// Ignored during a finish. Provisional drivers are removed before the manager starts, so the heat
// begins without them.
void TFlow_BaseRace::StartRace() {
    TCore_RaceManager* manager = Manager();
    if (FFinishing)
        return;
    FDayTimer->Start();
    RemovePendingParticipants();
    if (FForm)
        FForm->btnStartRace->setEnabled(false);
    if (manager)
        manager->StartRace();
    EnableFinishButton();
}

// The race time is ended only while the heat runs. FReportFile is whatever path the manager's
// finish returns, and KeepHeatRows decides whether the provisional drivers' laps survive their
// removal. The finish button is disabled again after the manager's finish.
void TFlow_BaseRace::FinishRace() {
    TCore_RaceManager* manager = Manager();
    // One finish per heat: a click that arrives through the finish's own event loops is dropped.
    if (!manager || FFinishing)
        return;
    struct TFinishing {
        bool& Flag;
        explicit TFinishing(bool& flag) : Flag(flag) { Flag = true; }
        ~TFinishing() { Flag = false; }
    } finishing(FFinishing);
    DisableFinishButton();
    FDayTimer->Stop();
    if (manager->HeatState() == TCore_RaceManager::kRunning)
        manager->EndRaceTime();
    manager->StopAfterTime();
    if (FGroup)
        FGroup->MarkHeatRun();
    FReportFile = manager->FinishRace(FForm);
    // Without a report the heat's rows stay, the provisional drivers' laps with them.
    RemovePendingParticipants(manager->KeepHeatRows());
    DisableFinishButton();
    AfterHeatChange();
    if (Core && Core->DataInterface())
        Core->DataInterface()->SignalReset();
    // The maximized state is read before the wizard or the error box runs, and is put back after
    // them.
    const bool wasMaximized = FFrame ? FFrame->isMaximized() : (FForm && FForm->isMaximized());
    if (QFileInfo::exists(FReportFile)) {
        const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
        // A director who closed during the finish is leaving; one whose close finished the heat
        // is offered the wizard as "Finish heat" offers it. A program ending on a signal shows none.
        const bool leaving = (ClosePending() && !FFinishForClose) || (Core && Core->QuietShutdown());
        if (!(config && config->HidePrintDialog) && FUi.PrintWizard && !leaving)
            RunDisabled([this] { FUi.PrintWizard(FReportFile); });
    } else if (FUi.ShowError) {
        // The heat's laps and results stay in the database (the race manager keeps them when
        // no report exists).
        FUi.ShowError(TGUI_RaceDlg::LanguageText(TextId::kReportNotWritten));
    }
    if (wasMaximized) {
        if (FFrame)
            FFrame->showMaximized();
        else if (FForm)
            FForm->setWindowState(FForm->windowState() | Qt::WindowMaximized);
    }
    PrepareRaceTime(true);
    ResetClock();
    manager->TellParticipantsChanged();
    // A close requested during the finish is issued last, after the clock and the participant list
    // are reset.
    if (ClosePending())
        IssuePendingClose();
}

// A program close always wins. A window close is recorded only when nothing is pending, so it
// never replaces a pending program close.
void TFlow_BaseRace::CloseAfterFinish(bool program) {
    if (program)
        FPendingClose = kCloseProgram;
    else if (FPendingClose == kNoClose)
        FPendingClose = kCloseWindow;
}

// FFinishQueued stops a second close query from queueing another finish before the first has run.
void TFlow_BaseRace::FinishBeforeClose() {
    CloseAfterFinish(false);
    if (FFinishQueued || FFinishing || !FForm)
        return;
    FFinishQueued = true;
    // Queued: the close query returns first, so that a program close marks itself pending
    // before the finish lets events run.
    QMetaObject::invokeMethod(
        FForm.data(),
        [this] {
            FFinishQueued = false;
            // A finish that runs ("Finish heat" clicked meanwhile) issues the close itself.
            if (FFinishing)
                return;
            TCore_RaceManager* manager = Manager();
            const quint8 state = manager ? manager->HeatState() : quint8(TCore_RaceManager::kNoHeat);
            // With no running or timed-out heat there is nothing to finish, so a pending close
            // goes ahead directly.
            if (state != TCore_RaceManager::kRunning && state != TCore_RaceManager::kTimeOver) {
                if (ClosePending())
                    IssuePendingClose();
                return;
            }
            // FFinishForClose marks this finish as caused by the close, so FinishRace still offers
            // the print wizard.
            struct TForClose {
                bool& Flag;
                explicit TForClose(bool& flag) : Flag(flag) { Flag = true; }
                ~TForClose() { Flag = false; }
            } forClose(FFinishForClose);
            FinishRace();
        },
        Qt::QueuedConnection);
}

// FPendingClose is reset before acting, so a close that re-enters this flow finds nothing pending.
// The window to close is FFrame, else the nearest QMdiSubWindow above the form, else the form
// itself.
void TFlow_BaseRace::IssuePendingClose() {
    const TPendingClose pending = FPendingClose;
    FPendingClose = kNoClose;
    // Queued: the close runs once the finish's callers have returned to the event loop.
    if (pending == kCloseProgram && MainDlg) {
        TApp_WindowMessage::Post(MainDlg, WM_CLOSE_APPLICATION);
        return;
    }
    QWidget* window = FFrame.data();
    for (QWidget* up = FForm; up && !window; up = up->parentWidget())
        window = qobject_cast<QMdiSubWindow*>(up);
    if (!window)
        window = FForm.data();
    if (window)
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

// Ignored during a finish. Otherwise the heat is abandoned: provisional drivers are removed, the
// clock is reset and the start button is offered again.
void TFlow_BaseRace::AbortRace() {
    TCore_RaceManager* manager = Manager();
    if (FFinishing)
        return;
    FDayTimer->Stop();
    if (manager)
        manager->AbortRace();
    if (FGroup)
        RemovePendingParticipants();
    ResetClock();
    DisableFinishButton();
    if (FForm)
        FForm->btnStartRace->setEnabled(true);
    AfterHeatChange();
}

// The heat data's Started flag is cleared and stored; a failed store is reported through the
// manager.
void TFlow_BaseRace::AfterHeatChange() {
    TCore_RaceManager* manager = Manager();
    if (manager) {
        manager->ResetStartTime();
        manager->ResetHeat();
    }
    if (TKVX_HeatData* data = HeatData()) {
        data->Started = false;
        if (!data->Update() && manager)
            manager->ReportError(QStringLiteral("The heat data could not be stored."));
    }
    if (manager)
        manager->RefreshDisplay(true);
}

// Does nothing until the date changes. The stamp is updated first, so the restart happens once per
// new day. Only with ResetAtMidnight is the heat aborted and started again.
void TFlow_BaseRace::DayCheck() {
    const QDateTime now = TClock::Current().Now();
    if (now.date() == FDayStamp.date())
        return;
    FDayStamp = now;
    const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    if (config && config->ResetAtMidnight) {
        AbortRace();
        StartRace();
    }
}

// Reports are rebuilt only when buildReports is set, which the rating and counting actions pass.
void TFlow_BaseRace::StoreHeatData(bool buildReports) {
    TCore_RaceManager* manager = Manager();
    TKVX_HeatData* data = HeatData();
    if (data && !data->Update() && manager)
        manager->ReportError(QStringLiteral("The heat data could not be stored."));
    if (manager && buildReports)
        manager->BuildReports(FGroup, nullptr, FForm);
    if (manager)
        manager->RefreshDisplay(true);
}

// Each heat-flag action returns without storing when there is no heat data or the flag is already
// in its target state, so a repeated click writes nothing.
void TFlow_BaseRace::ConfirmHeat() {
    TKVX_HeatData* data = HeatData();
    if (!data || !data->Started)
        return;
    data->Confirmed = true;
    StoreHeatData(false);
}

void TFlow_BaseRace::SetStartedFlag() {
    TKVX_HeatData* data = HeatData();
    if (!data || data->Started)
        return;
    data->Started = true;
    StoreHeatData(false);
}

// The rating is only changed for a started heat of a bound group; reports are rebuilt because the
// rating changes them.
void TFlow_BaseRace::SetDryHeat() {
    TKVX_HeatData* data = HeatData();
    if (!FGroup || !data || !data->Started)
        return;
    data->Rating = 0;
    StoreHeatData(true);
}

void TFlow_BaseRace::SetWetHeat() {
    TKVX_HeatData* data = HeatData();
    if (!FGroup || !data || !data->Started)
        return;
    data->Rating = 1;
    StoreHeatData(true);
}

// CancelHeat and CountHeat toggle Counted and rebuild the reports.
void TFlow_BaseRace::CancelHeat() {
    TKVX_HeatData* data = HeatData();
    if (!FGroup || !data || !data->Counted)
        return;
    data->Counted = false;
    StoreHeatData(true);
}

void TFlow_BaseRace::CountHeat() {
    TKVX_HeatData* data = HeatData();
    if (!FGroup || !data || data->Counted)
        return;
    data->Counted = true;
    StoreHeatData(true);
}

// Nothing happens unless a group, a heat and a selected driver exist. Pending events are processed
// between the display refresh and the report build.
void TFlow_BaseRace::CorrectResults() {
    TCore_RaceManager* manager = Manager();
    if (!manager || !FGroup || !FHeat || !SelectedEntry())
        return;
    bool changed = false;
    RunDisabled([&] {
        TFlow_ResultCorrection dialog(FForm);
        dialog.OnError = FUi.ShowError;
        changed = dialog.Execute(FSelected, manager->RaceTime());
    });
    if (!changed)
        return;
    manager->RefreshDisplay(true);
    QCoreApplication::processEvents();
    manager->BuildReports(FGroup, nullptr, FForm);
    // A corrected heat needs confirming again; its rows stay.
    if (TKVX_HeatData* data = HeatData(); data && data->Confirmed) {
        data->Confirmed = false;
        StoreHeatData(false);
    }
}

// TransponderStored is called only when the dialog reports a nonzero stored entry key.
void TFlow_BaseRace::EditTransponder() {
    if (!SelectedEntry())
        return;
    quint32 stored = 0;
    RunDisabled([&] {
        TFlow_TXSettings dialog(FForm);
        dialog.OnError = FUi.ShowError;
        dialog.Execute(FSelected);
        stored = dialog.StoredEntryKey();
    });
    if (stored != 0 && FUi.TransponderStored)
        FUi.TransponderStored(stored);
}

void TFlow_BaseRace::EditFrequency() {
    if (!SelectedEntry())
        return;
    bool accepted = false;
    RunDisabled([&] {
        TFlow_FrequencySettings dialog(FForm);
        accepted = dialog.Execute(FSelected);
    });
    // The channels of a driver with an entry of his own are stored with it.
    const TKVX_UserAdds* entry = FSelected.Resolve();
    if (accepted && entry && entry->Key != 0 && FUi.ChannelsStored)
        FUi.ChannelsStored(entry->Key);
}

void TFlow_BaseRace::ShowLaps() {
    if (!FGroup || !SelectedEntry())
        return;
    RunDisabled([this] {
        TFlow_LapList dialog(FForm);
        dialog.Execute(FSelected, 0);
    });
}

void TFlow_BaseRace::SelectColumns() {
    bool accepted = false;
    RunDisabled([&] {
        TFlow_FieldSelection dialog(FForm);
        accepted = dialog.Execute();
    });
    if (accepted)
        ApplyColumnFlags();
}

// FSelected is the group's OrderItem at the focused row, with a null member when no group is
// bound. Restarting the grid timer gives each new focus the full delay before the selection
// lapses.
void TFlow_BaseRace::FocusedRecordChanged(int row) {
    // While the grid's menu is open it acts on the driver it was opened for.
    if (!FFocusEvents || (FForm && FForm->pmRaceTools->isVisible()))
        return;
    FSelected = TRace_EntryRef(FGroup, FGroup ? FGroup->OrderItem(row) : nullptr);
    FGridTimer->Stop();
    FGridTimer->Start();
}

void TFlow_BaseRace::StopTimers() {
    FGridTimer->Stop();
    FDayTimer->Stop();
}

// Clears the selection once the driver has stayed focused for the grid timer's interval.
void TFlow_BaseRace::GridTimer() {
    FGridTimer->Stop();
    ClearGridSelection();
}

// FFocusEvents is off while clearing, so the cleared focus does not reach FocusedRecordChanged as
// a new selection.
void TFlow_BaseRace::ClearGridSelection() {
    FFocusEvents = false;
    if (FForm) {
        FForm->cxRaceTable->clearSelection();
        FForm->cxRaceTable->selectionModel()->clearCurrentIndex();
    }
    FFocusEvents = true;
}

void TFlow_BaseRace::GridMouseDown(Qt::MouseButton button, const QPoint& globalPos) {
    // The driver dialogs would run inside the finish and hold it up.
    if (button != Qt::RightButton || !FForm || FFinishing)
        return;
    QTableView* table = FForm->cxRaceTable;
    // The right button focuses the row under the mouse first.
    const QModelIndex under = table->indexAt(table->viewport()->mapFromGlobal(globalPos));
    if (under.isValid())
        table->setCurrentIndex(under);
    if (!table->currentIndex().isValid())
        return;
    // The menu acts on the driver shown in the clicked row, also when the click did not move the
    // focus (the rows re-sorted under a focused row).
    if (const TRace_GridModel::TRow* shown = FForm->Model->Row(table->currentIndex().row()))
        FSelected = TRace_EntryRef(FGroup, shown->Entry);
    TCore_RaceManager* manager = Manager();
    // Result correction is offered in the menu only while the heat is not running.
    FForm->actResultCorrection->setEnabled(manager && manager->HeatState() != TCore_RaceManager::kRunning);
    FForm->pmRaceTools->popup(globalPos);
}

// Only a provisional driver who has not been named yet opens the assign dialog. On success the
// selection is cleared and the display and participant list are refreshed.
void TFlow_BaseRace::GridDblClick() {
    if (!FForm || FFinishing || !FForm->cxRaceTable->currentIndex().isValid())
        return;
    const TKVX_UserAdds* entry = SelectedEntry();
    if (!entry || !entry->AutoCreated || entry->Named)
        return;
    bool created = false;
    RunDisabled([&] {
        TFlow_AssignUser dialog(FForm);
        dialog.OnError = FUi.ShowError;
        created = dialog.Execute(FSelected);
    });
    if (!created)
        return;
    ClearGridSelection();
    TCore_RaceManager* manager = Manager();
    if (!manager)
        return;
    manager->RefreshDisplay(true);
    // The main window's participant list names the driver as the grid now does.
    manager->TellParticipantsChanged();
}

void TFlow_BaseRace::OnClockTick() {
    if (TCore_RaceManager* manager = Manager())
        ShowClock(manager->ElapsedSeconds());
}

// While a finish runs, the button stays disabled even when the time runs out.
void TFlow_BaseRace::OnTimeUp() {
    // The finish itself ends the heat's time: its button stays off until the next heat.
    if (!FFinishing)
        EnableFinishButton();
}

// Members are visited from last to first, so removing one does not shift the indices still to be
// visited. A failed removal is reported and that driver stays in the group.
void TFlow_BaseRace::RemovePendingParticipants(bool keepLaps) {
    TCore_RaceManager* manager = Manager();
    if (!FGroup)
        return;
    for (int i = FGroup->ParticipantCount() - 1; i >= 0; --i) {
        TKVX_UserAdds* member = FGroup->GetParticipant(i);
        if (!member || !member->AutoCreated)
            continue;
        if (!FGroup->RemoveAutoCreated(member, keepLaps) && manager)
            manager->ReportError(QStringLiteral("A provisional driver's laps could not be deleted; he stays."));
    }
    if (manager)
        manager->TellParticipantsChanged();
}
