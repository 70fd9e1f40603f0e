#pragma once
// The result correction: changes a driver's live result (laps, total, best lap, best-n time,
// jury text), applies a disqualification, a time penalty or a stop-and-go penalty, or restores
// the uncorrected values. Save rewrites the result's row; Cancel, and closing the window, put
// the kept values back (the jury text keeps its edit).
// Threads: window thread only.

#include "KVX_LapTime.h"
#include "Race_EntryRef.h"

#include "GUI_RaceResultDlg.h"

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TCore_RaceResults;

class TFlow_ResultCorrection {
public:
    explicit TFlow_ResultCorrection(QWidget* owner);
    ~TFlow_ResultCorrection();
    TFlow_ResultCorrection(const TFlow_ResultCorrection&) = delete;
    TFlow_ResultCorrection& operator=(const TFlow_ResultCorrection&) = delete;

    // True when anything was changed and saved. A save that fails puts the kept values back,
    // tells the director (OnError) and counts as no change.
    bool Execute(const TRace_EntryRef& entry, quint32 raceTimeS);
    // Shows an error to the race director (the default: the program's message box).
    std::function<void(const QString&)> OnError;

    // Binds the entry's live result; false when the driver or his result is gone.
    bool Prepare(const TRace_EntryRef& entry, quint32 raceTimeS);
    void SaveState();
    void ShowValues();

    void DisqualifyHeatClick();
    void PenaltyClick();
    void StopAndGoClick();
    void RestoreClick();
    void LapCountChange();
    void EndTimeValidate();
    void BestTimeValidate();
    void BestNTimeValidate();
    void StopAndGoTimeValidate();
    void JuryTextChange();
    void SaveClick();
    void CancelClick();

    // The total after a stop and go: past the race time by more than an average lap (or not
    // reaching it), the penalty is added; otherwise it is taken away with one lap. Signed, and
    // neither the total nor the laps go below 0.
    struct TStopAndGo {
        qint64 Total;
        qint64 Laps;
    };
    static TStopAndGo StopAndGo(qint64 total, qint64 laps, qint64 raceTimeS, qint64 averageLap, qint64 penalty);

    bool Done() const { return FDone; }
    bool Changed() const { return FChanged; }
    TGUI_RaceResultDlg* Form() const { return FForm; }
    TCore_RaceResults* Results() const;

    // The result is not the uncorrected one: Restore has something to undo.
    bool DiffersFromOriginal() const;

private:
    void MarkChanged();

    QPointer<TGUI_RaceResultDlg> FForm;
    TRace_EntryRef FEntry;
    quint32 FRaceTimeS = 0;
    bool FReady = false;
    // The kept state for Cancel.
    bool FKeptCorrected = false;
    quint8 FKeptFlags = 0;
    quint32 FKeptLaps = 0;
    TKVX_LapTime FKeptTotal;
    TKVX_LapTime FKeptBest;
    TKVX_LapTime FKeptBestN;
    TKVX_LapTime FKeptPenalty;
    bool FDone = false;
    bool FChanged = false;
};
