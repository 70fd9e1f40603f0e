#pragma once
// The small window that shows the steps of finishing a heat: store the results, write the heat
// report, finish. It marks the step in progress, ticks the steps done and holds each step for
// its time while the window thread keeps serving events. The race manager creates it for each
// finish (AttachTo installs that). Threads: window thread.

#include "Core_RaceManager.h"
#include "GUI_BaseForm.h"

class QLabel;
class QProgressBar;

class TGUI_ReportProgressDlg : public TGUI_BaseFormDlg, public TCore_RaceManager::TProgress {
    Q_OBJECT
public:
    explicit TGUI_ReportProgressDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    // TProgress
    void Show() override;
    // Steps 1, 3 and 5 have a row; 2 and 4 only tick the row before them. Steps of 128 or more
    // are refused. The step is held for durationMs in 20 slices, serving events in each.
    void ShowStep(int step, int durationMs) override;

    int CurrentStep() const { return FCurrentStep; }
    // Row 0..2: its "current" marker and its tick.
    bool CurrentShown(int row) const;
    bool DoneShown(int row) const;

    QLabel* lSaveResult;
    QLabel* lBuildHeatReport;
    QLabel* lFinalize;
    QLabel* iStep[3];
    QLabel* iStepDone[3];
    QProgressBar* Progress;

    // The race manager's finish shows this window.
    static void AttachTo(TCore_RaceManager& raceManager);

private:
    static int RowOf(int step);
    int FCurrentStep = -1;
};
