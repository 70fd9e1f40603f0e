#pragma once
// The race window's controller: owns the race form and the lap-correction strip, binds the
// form's buttons, actions and grid events, and drives the race manager through preparing,
// starting, finishing and abandoning a heat. It keeps the bound section, group and heat, the
// driver of the focused grid row, the day timer that restarts a heat at midnight and the grid
// timer that clears the selection 1.5 s after the last focus change.
// Threads: window thread only.

#include "Flow_Base.h"
#include "Race_EntryRef.h"

#include <QDateTime>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QMdiSubWindow;
class TGUI_RaceDlg;
class TKVX_Group;
class TKVX_Heat;
class TKVX_HeatData;
class TKVX_Section;
class TKVX_UserAdds;
class TRace_PanelManager;
class TTimer;

class TFlow_BaseRace : public TFlow_Base {
public:
    static constexpr int kWindowId = 3;
    static constexpr int kGridTimerMs = 1500;
    static constexpr int kDayTimerMs = 60000;

    // What the controller shows outside its window; tests replace it.
    struct TUi {
        // A message box with an error (the default: the program's message box).
        std::function<void(const QString&)> ShowError;
        // Offers the print wizard on a report file (nothing while no wizard is installed).
        std::function<void(const QString&)> PrintWizard;
        // A question with Yes and No whose Yes abandons data; true for Yes (the default: the
        // program's message box, where Enter answers No).
        std::function<bool(const QString&)> Confirm;
        // A person's entry was stored from this window, by its key: his transponder
        // (TransponderStored) or his channels (ChannelsStored). The windows that show it show
        // what is stored now of that part alone (the default: nothing).
        std::function<void(quint32)> TransponderStored;
        std::function<void(quint32)> ChannelsStored;
    };

    TFlow_BaseRace();
    ~TFlow_BaseRace() override;

    // Initialize, then the form is shown (as a maximized child window of the main window).
    void Show();
    TGUI_RaceDlg* Form() const { return FForm; }
    TUi& Ui() { return FUi; }

    void UpdateTexts() override;
    virtual void Initialize();
    virtual void BindEvents();
    virtual void PrepareRaceTime(bool full) { Q_UNUSED(full) }
    virtual void AfterShowHook() {}
    virtual void CorrectResults();
    virtual void ConfirmHeat();
    virtual void AfterHeatChange();

    void StartRace();
    void FinishRace();
    void AbortRace();
    void DayCheck();
    void SetStartedFlag();
    void SetDryHeat();
    void SetWetHeat();
    void CancelHeat();
    void CountHeat();
    void EditTransponder();
    void EditFrequency();
    void ShowLaps();
    void SelectColumns();
    void FocusedRecordChanged(int row);
    // Moves the grid's focus to the row of the selected entry after the rows changed.
    void FollowSelectedRow();
    void GridTimer();
    void ClearGridSelection();
    // A mouse press on the grid; the right button opens the driver menu at the position.
    void GridMouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void GridDblClick();
    void OnClockTick();
    void OnTimeUp();
    void ShowClock(qint32 seconds);
    // Removes the provisional drivers; keepLaps leaves their laps for the heat's rows that stay.
    void RemovePendingParticipants(bool keepLaps = false);
    void FillCorrectionPanel(int raceKind);
    void ResetClock();
    void SetRaceDuration(quint32 seconds);
    void ShowStartButton();
    void HideStartButton();
    void EnableFinishButton();
    void DisableFinishButton();
    // The four optional columns from the race configuration.
    void ApplyColumnFlags();
    // Stops the grid and the day timer (the window is closing).
    void StopTimers();

    TKVX_Section* Section() const { return FSection; }
    TKVX_Group* Group() const { return FGroup; }
    TKVX_Heat* Heat() const { return FHeat; }
    TKVX_HeatData* HeatData() const;
    // The driver of the focused row, while he is a member of the group.
    TKVX_UserAdds* SelectedEntry() const { return FSelected.Resolve(); }
    const TRace_EntryRef& SelectedRef() const { return FSelected; }
    TRace_PanelManager* PanelManager() const { return FPanelManager.get(); }
    QString ReportFile() const { return FReportFile; }
    QDateTime DayStamp() const { return FDayStamp; }
    bool FocusEvents() const { return FFocusEvents; }
    bool DayTimerActive() const;
    bool GridTimerActive() const;
    // A dialog of the window runs its own event loop: the window must not close under it.
    bool DialogOpen() const { return FDialogs > 0; }
    // A finish runs (FinishRace has not returned); it lets events run through its progress
    // window, its message and its print wizard.
    bool Finishing() const { return FFinishing; }
    // A close that arrived during the finish: the window closes once the finish is done, and the
    // program too when asked (File > Exit). No print wizard is offered then. A program close that
    // arrives while a dialog of the window runs goes ahead once the dialog has returned.
    void CloseAfterFinish(bool program);
    bool ClosePending() const { return FPendingClose != kNoClose; }
    // A close of a heat whose time is over: the heat is finished first, as "Finish heat" does
    // (results, report and, unless the program ends on a signal, the print wizard as configured),
    // from the event loop once the close query has returned; then the window closes, and the
    // program too when asked.
    void FinishBeforeClose();
    // A finish asked for by a close waits for the event loop.
    bool FinishQueued() const { return FFinishQueued; }

protected:
    // Runs a dialog with the race form disabled.
    void RunDisabled(const std::function<void()>& dialog);
    void ClearCaption();
    void BindSection(TKVX_Section* section, TKVX_Group* group, TKVX_Heat* heat);
    void SetReady(bool ready) { FReady = ready; }
    bool Ready() const { return FReady; }
    void ClearSelected() { FSelected.Clear(); }
    void ShowGridRows();
    // Changes one flag of the heat data and stores it; the heat keeps its rows.
    void StoreHeatData(bool buildReports);

    QPointer<TGUI_RaceDlg> FForm;
    QPointer<QMdiSubWindow> FFrame;

private:
    enum TPendingClose { kNoClose, kCloseWindow, kCloseProgram };

    bool InstallReportGuard();
    // Closes the window (or the program) as a close during the finish asked.
    void IssuePendingClose();

    std::unique_ptr<TTimer> FGridTimer;
    std::unique_ptr<TTimer> FDayTimer;
    QDateTime FDayStamp;
    QString FReportFile;
    TKVX_Heat* FHeat = nullptr;   // not owned
    TKVX_Group* FGroup = nullptr; // not owned
    TRace_EntryRef FSelected;
    TKVX_Section* FSection = nullptr; // not owned
    std::unique_ptr<TRace_PanelManager> FPanelManager;
    bool FFocusEvents = true;
    bool FReady = true;
    bool FReportGuard = false;
    int FDialogs = 0;
    bool FFinishing = false;
    bool FFinishQueued = false;
    bool FFinishForClose = false; // the running finish was asked for by a close
    TPendingClose FPendingClose = kNoClose;
    TUi FUi;
};
