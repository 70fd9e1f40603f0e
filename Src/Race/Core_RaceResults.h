#pragma once
// The live counter of one participant in one heat: decides whether a passing is a lap, keeps
// total, last, best and average lap, forecast, predicted lap and trend, blocks passings within
// the minimum lap time, notices overdue laps, finishes by time or laps and stores every passing
// as a row of table "laps" (keeping a copy for the best-n sums).
//
// Times are milliseconds on the decoder's time base. They are computed in signed 64 bits and
// clamped at 0, so a passing older than the start passing or a late joiner never wraps into a
// huge lap or total time. A passing is counted only once its row is written or kept to be
// written (the race manager's lap store keeps a row that cannot be written yet, a full disk):
// when neither works, memory is left as it was before the passing and the failure is reported
// by the result.
//
// A passing whose time lies before the participant's latest one (reported late) takes its place
// among his passings as if they had come in order: the passings after it are taken again behind
// it, and the rows whose lap number, valid flag or times change are rewritten with its row, in
// one go or, while rows cannot be written, kept waiting in the lap store in that order.
//
// The counter reads the heat state, the time-over flag and the race time of the installed race
// manager (Core->RaceManager()) and its settings from the race configuration; without them it
// behaves as if no heat ran and takes the default settings.
// Threads: window thread only (timers fire there, passings arrive through the race manager).

#include "KVX_Result.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

class TKVX_Lap;
class TKVX_Track;
class TTimer;

class TCore_RaceResults : public TKVX_Result {
public:
    // Participant states.
    enum : quint8 {
        kWaiting = 0,
        kRunning = 1,
        kBlocked = 2,
        kFinished = 4,
        kOverdue = 5,
        kBeforeStart = 6,
    };
    // Trends.
    enum : quint8 { kSteady = 0, kFaster = 1, kSlower = 2 };
    // End modes.
    enum : quint8 { kEndByTime = 0, kEndByLaps = 1, kEndByTimeOrLaps = 2 };

    TCore_RaceResults();
    ~TCore_RaceResults() override;
    TCore_RaceResults(const TCore_RaceResults&) = delete;
    TCore_RaceResults& operator=(const TCore_RaceResults&) = delete;

    void SetTrack(TKVX_Track* track) { FTrack = track; }
    TKVX_Track* Track() const { return FTrack; }

    // Prepares the counter for a heat; laps and times stay (RestartSession resets them).
    void InitHeat(quint32 durationS, quint32 extraTimeS, int raceKind, quint8 endMode, quint16 targetLaps);
    // InitHeat, then the start passing, and with startNow the participant's clock is started.
    void InitHeatStarted(quint32 durationS, qint64 startPassing, bool startNow, quint16 targetLaps, quint8 endMode,
                         int raceKind, quint32 extraTimeS);
    // Clears the values and prepares a heat of the configured run length (no extra time, end by
    // time) for the race kind; the stored passings are freed.
    void RestartSession(int raceKind);
    // Clears the values and prepares the counter again exactly as the heat prepared it (same
    // length, extra time, end mode and target laps): an idle participant's next passing starts
    // a new run of the same heat.
    void RestartRun();
    // Frees every stored passing and empties both lists.
    void ClearPassings();

    void StartClock(qint64 passingTime);
    void StartClockWithRemaining(qint64 passingTime, qint64 remainingMs);

    // A decoder passing (the caller keeps the lap; a copy is stored). False only when the
    // passing had to be stored and its row could neither be written nor kept; nothing was
    // counted then.
    bool AddPassingIndividualStart(TKVX_Lap& lap, int raceKind);
    bool AddPassingCommonStart(TKVX_Lap& lap, int raceKind);
    // Stores a passing with a stale time (TKVX_Lap::StaleTime) as an uncounted row with times 0
    // while the heat counts; nothing else of the run changes. False when the row failed.
    bool AddStalePassing(TKVX_Lap& lap);
    // A lap added by hand, passing time CurrentPassingTime(); the same result rule.
    bool AddManualLapIndividualStart(TKVX_Lap& lap, int raceKind);
    bool AddManualLapCommonStart(TKVX_Lap& lap, int raceKind);

    // Completes the lap (number, valid flag, lap and total time), writes its "laps" row (or has
    // it kept until it can be written) and keeps a copy. False, with nothing kept, when the row
    // could neither be written nor kept.
    bool StoreLap(TKVX_Lap& lap, bool counted);
    // Sets the keys and inserts the "results" row; false when the insert failed.
    bool InsertRow(quint32 groupKey, quint32 pilotId, quint32 heatNumber);

    // Laps rows of the participant's current run have keys above this one; earlier runs of the
    // same heat (kept, abandoned, restarted when idle) lie below it.
    quint32 RunStartKey() const { return FRunStartKey; }
    void SetRunStartKey(quint32 key) { FRunStartKey = key; }

    // Stored passings that counted as laps.
    int ValidLapCount() const { return FValidLapCount; }
    int PassingCount() const { return int(FPassings.size()); }
    // The stored passing at the index, nullptr at or beyond the count.
    const TKVX_Lap* PassingAt(int index) const;
    // The same copies in an order that the best-n sums may change.
    std::vector<TKVX_Lap*>& SortList() { return FSortList; }
    // Puts the sort list back into passing order.
    void ResetSortList();
    // A best-n sum of the stored passings (SumBestLaps), kept until they change: the grid sorts
    // every participant on each passing, while only one of them has a new lap.
    std::optional<quint32> KeptBestN(int n, int variant) const;
    void KeepBestN(int n, int variant, quint32 sum);

    quint32 PredictLapTime(qint64 lastLap, int variant) const;
    int LapProgressPercent() const;
    qint64 CurrentPassingTime(int variant) const;
    QString InfoText() const;
    // One character of the symbol font the grid uses for the trend: 0xE8 steady, 0xE9 faster,
    // 0xEA slower.
    QString TrendText() const;
    QString ExtraText1() const { return {}; }
    QString ExtraText2() const { return {}; }
    void StopTimers();

    // Base Assign; then the state follows the laps and the forecast, and the clock counts as
    // started.
    void Assign(const TKVX_Result& other) override;

    // Marks the participant done from now on: later passings are stored uncounted.
    void MarkDone();

    quint8 State() const { return FState; }
    void SetState(quint8 state) { FState = state; }
    quint8 Trend() const { return FTrend; }
    bool ClockStarted() const { return FClockStarted; }
    bool Blocked() const { return FBlocked; }
    bool TimeOver() const { return FTimeOver; }
    bool Finished() const { return FFinished; }
    bool Done() const { return FDone || FMarkedDoneSteadyMs >= 0; }
    bool StartHandled() const { return FStartHandled; }
    bool FirstPassingSeen() const { return FFirstPassingSeen; }
    bool HasBestLap() const { return FHasBestLap; }
    qint64 StartPassing() const { return FStartPassing; }
    qint64 FirstLapOffset() const { return FFirstLapOffset; }
    qint64 LapOffset() const { return FLapOffset; }
    qint64 DurationMs() const { return FDurationMs; }
    qint64 ExtraTimeMs() const { return FExtraTimeMs; }
    quint8 EndMode() const { return FEndMode; }
    quint16 TargetLaps() const { return FTargetLaps; }
    int RaceKind() const { return FRaceKind; }
    QDateTime StartTime() const { return FStartTime; }
    // Wall time of the last passing handed in; invalid until the first.
    QDateTime LastPassingStamp() const { return Stamp(FLastPassingStamp); }
    QDateTime LastLapStamp() const { return Stamp(FLastLapStamp); }
    // Steady-clock ms of the last passing handed in; -1 until the first.
    qint64 LastPassingSteadyMs() const { return FLastPassingSteadyMs; }
    bool BlockTimerActive() const;
    bool RaceTimerActive() const;
    bool OverdueTimerActive() const;

    // Lap time of a passing (see the counting rules); never negative.
    qint64 LapTimeOf(const TKVX_Lap& lap, qint64 offset, bool counted) const;

private:
    struct TSnapshot;
    TSnapshot Snapshot() const;
    void Restore(const TSnapshot& snapshot);
    // Restore, and every timer that ran then runs again (ResumeTimers sets when it fires).
    void Rewind(const TSnapshot& snapshot);

    // The ways a passing is taken.
    enum class TPath : quint8 { kIndividual, kCommon, kStale, kManualIndividual, kManualCommon };
    // How a stored passing was taken; kept beside each stored passing.
    struct TStep;
    // The passings taken again behind one placed in its order.
    struct TReplay;
    bool Take(TKVX_Lap& lap, int raceKind, TPath path);
    bool Run(TKVX_Lap& lap, int raceKind, TPath path);
    bool PassIndividualStart(TKVX_Lap& lap, int raceKind);
    bool PassCommonStart(TKVX_Lap& lap);
    bool PassStale(TKVX_Lap& lap);
    bool ManualLapIndividualStart(TKVX_Lap& lap, int raceKind);
    bool ManualLapCommonStart(TKVX_Lap& lap);
    // The index of the first stored passing timed after the lap, when the lap belongs before it;
    // -1 when the lap is taken at the end as it comes.
    int NextPassingIndex(const TKVX_Lap& lap, TPath path) const;
    // The stored copy of the held passing a recount counts, -1 when there is none.
    int HeldIndex(const TKVX_Lap& lap) const;
    // Takes the lap before the stored passing at next and the passings from there on again
    // behind it; when their rows can be neither written nor kept, everything stays as it was.
    bool TakeInOrder(TKVX_Lap& lap, int raceKind, TPath path, int next);
    // Takes one passing again; row is the stored copy whose row it has (nullptr: a new row).
    void TakeAgain(TKVX_Lap& lap, const TStep& step, const TKVX_Lap* row, bool late);
    bool StoreTakenAgain(TKVX_Lap& lap, bool counted);
    bool WriteTakenAgain(const TReplay& replay, TKVX_Lap& late);
    void CountValidLaps();
    // The running timers fire when they are due from the moments that started them.
    void ResumeTimers();
    // Now, or the moment of the passing being taken again.
    qint64 SteadyNow() const;
    qint64 EpochNow() const;
    QDateTime WallNow() const;
    bool HeatTimeOverNow() const;
    // Done by the counting or marked done by the time the passing came.
    bool DoneNow() const;
    // The stored fields of a lap: number, valid flag, lap and total time.
    void CompleteLap(TKVX_Lap& lap, bool counted) const;

    void StoreUncounted(TKVX_Lap& lap, bool& ok);
    // The passing becomes the driver's start; manual laps are timed from it on the steady clock.
    void TakeStartPassing(qint64 passing);
    // Passing time of the driver's start, first passing or last counted lap.
    qint64 Reference() const;
    // A passing not later than the reference (an old passing after a clock reset, a decoder
    // clock that restarted) is stored uncounted and never becomes a lap time.
    bool LaterThanReference(qint64 passing) const;
    // Counts the passing as the next lap: lap time (less the lap offset on the first lap when asked), total time and
    // the time-limit check. Returns the total time since the start passing.
    qint64 CountLap(const TKVX_Lap& lap, qint64 passing, bool lessLapOffset, bool manual);
    // Average lap over lapsTime, the next predicted lap and a fresh overdue watch.
    void UpdateAverage(qint64 lapsTime, qint64 lapCount, int predictVariant);
    // Stores a counted lap and checks the lap target; the forecast only moves while the heat time runs.
    bool StoreCountedLap(TKVX_Lap& lap, bool timeOver);
    // The first passing after the common start: keeps its offset from the start and stores it uncounted.
    void StoreFirstPassing(TKVX_Lap& lap, bool& ok);
    // Running, or still blocked, while the heat time runs; finished once it is over.
    void MarkRunning(bool timeOver);
    // A passing at least the minimum lap time after the one that blocked ends the block, whether
    // or not the block timer has fired; one within it is blocked, however late it arrives.
    void CheckUnblock(qint64 passing);
    void Block(qint64 passing);
    void TimeFinishCheck(qint64 total, qint64 passing, bool manual);
    void LapTargetCheck();
    bool ExtraTimeCheck();
    void RestartOverdueTimer();
    void UpdateTrend(qint64 average, qint64 lastLap);
    void UpdateForecast();
    void SetBestLap();
    void OnBlockTimer();
    void OnRaceTimer();
    // The race time is over by the steady clock though its timer has not fired yet (the program
    // did not run): over now.
    void CatchUpRaceTimer();
    void OnOverdueTimer();

    TKVX_Track* FTrack = nullptr; // not owned
    qint64 FDurationMs = 0;
    qint64 FExtraTimeMs = 0;
    quint8 FEndMode = kEndByTime;
    quint16 FTargetLaps = 0;
    int FRaceKind = 3;
    // How the heat prepared the counter, for RestartRun.
    bool FPreparedStarted = false;
    std::unique_ptr<TTimer> FRaceTimer;
    std::unique_ptr<TTimer> FBlockTimer;
    std::unique_ptr<TTimer> FOverdueTimer;
    qint64 FRaceIntervalMs = 0;    // what a started race timer runs for
    qint64 FBlockIntervalMs = 0;   // the minimum lap time the heat was prepared with
    qint64 FRaceEndSteadyMs = -1;  // when the running race timer is due
    qint64 FBlockDueMs = -1;       // when the running block timer is due
    qint64 FOverdueDueMs = -1;     // when the running overdue timer is due
    qint64 FExtraTimeStartMs = -1; // steady ms when the race time was over, -1 while not running
    std::vector<std::unique_ptr<TKVX_Lap>> FPassings;
    std::vector<TStep> FSteps; // one per stored passing, in the same order
    // Stored passings before this index belong to an earlier heat and are never taken again.
    size_t FRunFloor = 0;
    const TStep* FTaking = nullptr;  // the passing being taken, for StoreLap
    TReplay* FReplay = nullptr;      // set while passings are taken again
    qint64 FMarkedDoneSteadyMs = -1; // when the participant was marked done, -1 while not
    std::vector<TKVX_Lap*> FSortList;
    int FValidLapCount = 0;
    struct TKeptSum {
        int N = 0;
        int Variant = 0;
        quint32 Sum = 0;
    };
    std::optional<TKeptSum> FKeptBestN; // forgotten whenever the stored passings change
    quint32 FRunStartKey = 0;
    quint8 FState = kWaiting;
    quint8 FTrend = kSteady;
    QDateTime FStartTime;
    qint64 FStartPassing = 0;
    qint64 FFirstLapOffset = 0;
    bool FHasBestLap = false;
    bool FBlocked = false; // shown blocked; the block timer ends it
    // The passing time that started the block, until a passing the minimum lap time later.
    std::optional<qint64> FBlockPassing;
    bool FClockStarted = false;
    bool FTimeOver = false;
    bool FFirstPassingSeen = false;
    bool FFinished = false;
    bool FDone = false;
    bool FStartHandled = false;
    qint64 FUncountedTime = 0;
    qint64 FUncountedSinceStart = 0;
    qint64 FLapOffset = 0;
    // Taken per passing as ms since 1970 (no time-zone read); local time when asked for.
    std::optional<qint64> FLastPassingStamp;
    std::optional<qint64> FLastLapStamp;
    static QDateTime Stamp(const std::optional<qint64>& epochMs) {
        return epochMs ? QDateTime::fromMSecsSinceEpoch(*epochMs) : QDateTime();
    }
    // The same moments on the steady clock, for durations.
    qint64 FStartSteadyMs = -1;
    qint64 FLastPassingSteadyMs = -1;
    qint64 FLastLapSteadyMs = -1;
};
