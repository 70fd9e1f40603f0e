#include "Core_RaceResults.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_G_Scheme.h"
#include "KVX_Lap.h"
#include "KVX_Track.h"
#include "Platform_Clock.h"
#include "Race_LapStore.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// The largest 32-bit millisecond value, kept as qint64 so that clamps compare without overflow.
constexpr qint64 kMaxMs = std::numeric_limits<quint32>::max();

// Every caller checks for nullptr, so the counter also works without a core or a race manager.
TCore_RaceManager* Manager() {
    return Core ? Core->RaceManager() : nullptr;
}

// Without a manager the state is kNoHeat, so Counting() is false and no passing changes the
// counter.
quint8 HeatState() {
    const TCore_RaceManager* manager = Manager();
    return manager ? manager->HeatState() : quint8(TCore_RaceManager::kNoHeat);
}

bool HeatTimeOver() {
    const TCore_RaceManager* manager = Manager();
    return manager && manager->TimeOver();
}

bool Counting() {
    const quint8 state = HeatState();
    return state == TCore_RaceManager::kRunning || state == TCore_RaceManager::kTimeOver;
}

// Redraws the race display and asks for notification (true); nothing happens without a manager.
void RefreshDisplay() {
    if (TCore_RaceManager* manager = Manager())
        manager->RefreshDisplay(true);
}

// Milliseconds as the result fields hold them: never below 0, never beyond 32 bits.
quint32 Ms(qint64 value) {
    return quint32(std::clamp<qint64>(value, 0, kMaxMs));
}

// Timer intervals take an int; a negative span becomes 0 and a span above the int range is cut to
// it.
int TimerMs(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// Whether the track's timing scheme lets the first passing count as a lap for the race kind.
bool FirstPassingCounts(const TKVX_Track* track, int raceKind) {
    const TKVX_G_Scheme* scheme = track ? track->TimingScheme() : nullptr;
    if (!scheme)
        return false;
    // Kinds 2 and 3 share the scheme's flag and kind 4 has its own; a missing track, a missing
    // scheme or any other kind gives false.
    if (raceKind == 2 || raceKind == 3)
        return scheme->FirstPassingCounts;
    if (raceKind == 4)
        return scheme->FirstPassingCountsFinal;
    return false;
}

// Writes the lap's row through the race manager's lap store, which keeps a row that cannot be
// written yet; without a race manager the row is written directly.
bool WriteLapRow(TKVX_Lap& lap, bool rewrite) {
    if (TCore_RaceManager* manager = Manager())
        return rewrite ? manager->LapStore().Rewrite(lap) : manager->LapStore().Insert(lap);
    // Without a manager a new row is inserted and then checked with Stored(), because Insert
    // reports nothing here.
    if (rewrite)
        return lap.Rewrite();
    lap.Insert();
    return lap.Stored();
}

// Durations run on the steady clock; -1 marks a moment that has not happened.
qint64 MsSince(qint64 steadyMs) {
    if (steadyMs < 0)
        return 0;
    // A moment later than now gives 0, not a negative duration.
    return std::max<qint64>(0, TClock::Current().SteadyMs() - steadyMs);
}

} // namespace

// Holds the result values and every counter field that taking a passing may change, plus which
// timers were running. The due moments are kept as their own fields because a timer's remaining
// time is not captured. It is used to undo a failed store and to rewind before passings are taken
// again.
struct TCore_RaceResults::TSnapshot {
    TKVX_Result Values;
    quint8 State = 0;
    quint8 Trend = 0;
    QDateTime StartTime;
    qint64 StartSteadyMs = -1;
    qint64 StartPassing = 0;
    qint64 FirstLapOffset = 0;
    bool HasBestLap = false;
    bool Blocked = false;
    std::optional<qint64> BlockPassing;
    bool ClockStarted = false;
    bool TimeOver = false;
    bool FirstPassingSeen = false;
    bool Finished = false;
    bool Done = false;
    bool StartHandled = false;
    qint64 UncountedTime = 0;
    qint64 UncountedSinceStart = 0;
    qint64 LapOffset = 0;
    std::optional<qint64> LastLapStamp;
    qint64 LastLapSteadyMs = -1;
    bool BlockTimerActive = false;
    bool OverdueTimerActive = false;
    bool RaceTimerActive = false;
    qint64 RaceEndSteadyMs = -1;
    qint64 BlockDueMs = -1;
    qint64 OverdueDueMs = -1;
    qint64 ExtraTimeStartMs = -1;
};

// One entry per stored passing, at the same index as its copy in FPassings.
struct TCore_RaceResults::TStep {
    // The counter before the passing; without it the passing cannot be taken again.
    std::optional<TSnapshot> Before;
    qint64 Passing = 0;  // its passing time
    qint64 SteadyMs = 0; // when it came; for one placed in its order, when it would have come
    qint64 EpochMs = 0;
    TPath Path = TPath::kIndividual;
    int RaceKind = 3;
};

// Set in FReplay while passings are taken again; StoreLap then only records which rows must be
// written, and the clock readings come from Step.
struct TCore_RaceResults::TReplay {
    const TStep* Step = nullptr;   // the passing being taken again
    const TKVX_Lap* Row = nullptr; // the stored copy whose row it has; nullptr for a new row
    bool WholeRow = false;         // a held row becomes this passing's: every column is written
    bool Stored = false;
    struct TWrite {
        size_t Index; // of the stored copy
        // A new row or a held row for the passing placed in its order (every column), what
        // counting decides for a later passing's row.
        TRace_LapStore::TWrite Kind;
    };
    std::vector<TWrite> Writes;
};

TCore_RaceResults::TCore_RaceResults()
    : FRaceTimer(TClock::Current().CreateTimer()), FBlockTimer(TClock::Current().CreateTimer()),
      FOverdueTimer(TClock::Current().CreateTimer()) {
    // The timers repeat, but each handler begins by stopping its own timer, so each one fires once
    // per start.
    for (TTimer* timer : {FRaceTimer.get(), FBlockTimer.get(), FOverdueTimer.get()})
        timer->SetSingleShot(false);
    FRaceTimer->OnTimeout = [this] { OnRaceTimer(); };
    FBlockTimer->OnTimeout = [this] { OnBlockTimer(); };
    FOverdueTimer->OnTimeout = [this] { OnOverdueTimer(); };
}

TCore_RaceResults::~TCore_RaceResults() {
    // The timers are stopped before the stored passings and their sort list are freed.
    StopTimers();
    ClearPassings();
}

// Resets the counter for a new heat but keeps the stored passings of earlier runs.
void TCore_RaceResults::InitHeat(quint32 durationS, quint32 extraTimeS, int raceKind, quint8 endMode,
                                 quint16 targetLaps) {
    FBlocked = FTimeOver = FClockStarted = FFirstPassingSeen = FFinished = FDone = false;
    FDurationMs = qint64(durationS) * 1000;
    FExtraTimeMs = qint64(extraTimeS) * 1000;
    FEndMode = endMode;
    FTargetLaps = targetLaps;
    FRaceKind = raceKind;
    FPreparedStarted = false;
    FExtraTimeStartMs = -1;
    FBlockPassing.reset();
    FMarkedDoneSteadyMs = -1;
    // FRunFloor marks the first passing of this run, so in-order taking never reaches back into
    // earlier runs.
    FRunFloor = FPassings.size();

    FRaceTimer->Stop();
    FRaceIntervalMs = FDurationMs;
    FRaceTimer->SetInterval(TimerMs(FRaceIntervalMs));
    FBlockIntervalMs = TCore_RaceManager::OffTimeMs();
    FBlockTimer->SetInterval(TimerMs(FBlockIntervalMs));
    // OnBlockTimer clears the block and refreshes this row; the state it sets is replaced by
    // kWaiting a few lines below.
    OnBlockTimer();
    FBlockTimer->Stop();
    FOverdueTimer->Stop();

    FHasBestLap = false;
    FLastLapStamp.reset();
    FLastLapSteadyMs = -1;
    FState = kWaiting;
    FStartPassing = FFirstLapOffset = FUncountedTime = FUncountedSinceStart = FLapOffset = 0;
    FLastPassingStamp.reset();
    FLastPassingSteadyMs = -1;

    // For any other race kind FStartHandled keeps the value it had before.
    if (raceKind == 2 || raceKind == 3 || raceKind == 4)
        FStartHandled = FirstPassingCounts(FTrack, raceKind);
}

// With startNow the participant's clock runs from now; otherwise the first passing on a common
// start starts it.
void TCore_RaceResults::InitHeatStarted(quint32 durationS, qint64 startPassing, bool startNow, quint16 targetLaps,
                                        quint8 endMode, int raceKind, quint32 extraTimeS) {
    InitHeat(durationS, extraTimeS, raceKind, endMode, targetLaps);
    FStartPassing = startPassing;
    if (startNow) {
        FStartTime = TClock::Current().Now();
        FStartSteadyMs = TClock::Current().SteadyMs();
        FClockStarted = true;
    }
    FPreparedStarted = startNow;
}

void TCore_RaceResults::RestartSession(int raceKind) {
    Reset();
    // A fresh session: the configured race time, end by time, no extra time and no lap target.
    // ClearPassings runs after InitHeat, so FRunFloor ends at 0.
    InitHeat(TCore_RaceManager::ConfiguredRaceTimeS(), 0, raceKind, kEndByTime, 0);
    ClearPassings();
}

// Restarts the participant's run with the same duration, extra time, end mode, lap target and
// kind; a run that had been started on preparation starts again now, from start passing 0.
void TCore_RaceResults::RestartRun() {
    // FDurationMs was set as seconds times 1000, so the division gives the seconds back exactly.
    const auto durationS = quint32(FDurationMs / 1000);
    const auto extraS = quint32(FExtraTimeMs / 1000);
    const bool started = FPreparedStarted;
    // The idle run's laps stay in the database but are no longer this participant's run.
    FRunStartKey = TCore_RaceManager::LastLapKey();
    Reset();
    if (started)
        InitHeatStarted(durationS, 0, true, FTargetLaps, FEndMode, FRaceKind, extraS);
    else
        InitHeat(durationS, extraS, FRaceKind, FEndMode, FTargetLaps);
    ClearPassings();
}

void TCore_RaceResults::ClearPassings() {
    // The sort list holds raw pointers into FPassings, so it is emptied before the copies it
    // points to are freed.
    FSortList.clear();
    while (!FPassings.empty())
        FPassings.pop_back();
    FSteps.clear();
    FRunFloor = 0;
    FValidLapCount = 0;
    FKeptBestN.reset();
}

// Starts the participant's clock; during a replay the wall and steady readings are those of the
// passing being taken again.
void TCore_RaceResults::StartClock(qint64 passingTime) {
    FStartTime = WallNow();
    FStartSteadyMs = SteadyNow();
    FStartPassing = passingTime;
    FClockStarted = true;
    // Only the modes that end by time (by time, by time or laps, and every mode above them) run a
    // race timer.
    if (FEndMode == kEndByTime || FEndMode == kEndByTimeOrLaps || FEndMode > kEndByTimeOrLaps) {
        FRaceTimer->SetInterval(TimerMs(FRaceIntervalMs));
        FRaceTimer->Start();
        // The end moment uses the timer's clamped interval; ResumeTimers and CatchUpRaceTimer
        // compare against it.
        FRaceEndSteadyMs = FStartSteadyMs + FRaceTimer->Interval();
    }
}

// FRaceIntervalMs stays at the remaining time for later StartClock calls until InitHeat resets it
// to the full duration.
void TCore_RaceResults::StartClockWithRemaining(qint64 passingTime, qint64 remainingMs) {
    FRaceIntervalMs = remainingMs;
    StartClock(passingTime);
}

// Moves the start to this passing without marking the clock as started.
void TCore_RaceResults::TakeStartPassing(qint64 passing) {
    FStartPassing = passing;
    FStartTime = WallNow();
    FStartSteadyMs = SteadyNow();
}

// The passing time a new passing must exceed to count. For example, start passing 10000 with a
// total of 95000 gives 105000; before any lap, a first-passing offset of 3000 gives 13000.
qint64 TCore_RaceResults::Reference() const {
    if (Laps > 0)
        return FStartPassing + qint64(TotalTime.Value());
    return FStartPassing + (FFirstPassingSeen ? FFirstLapOffset : 0);
}

bool TCore_RaceResults::LaterThanReference(qint64 passing) const {
    return passing > Reference();
}

// CountLap raises Laps before calling this, so Laps == 1 means the first counted lap, and
// TotalTime still holds the total before this lap. For example, start 10000, first offset 3000 and
// passing 45000 give a first lap of 32000. A later lap is the passing minus the start and the
// previous total. An uncounted passing is measured from the last lap only when one lies after the
// last uncounted moment.
qint64 TCore_RaceResults::LapTimeOf(const TKVX_Lap& lap, qint64 offset, bool counted) const {
    const qint64 passing = lap.LTime;
    const qint64 total = TotalTime.Value();
    qint64 value;
    if (counted && Laps == 1)
        value = passing - offset - FStartPassing - FFirstLapOffset;
    else if (counted || total > FUncountedSinceStart)
        value = passing - total - offset - FStartPassing;
    else
        value = passing - offset - FStartPassing;
    return std::clamp<qint64>(value, 0, kMaxMs);
}

// Records only whether each timer runs; the due moments come from the fields so they can be aimed
// at again.
TCore_RaceResults::TSnapshot TCore_RaceResults::Snapshot() const {
    TSnapshot s;
    s.Values.Assign(*this);
    s.State = FState;
    s.Trend = FTrend;
    s.StartTime = FStartTime;
    s.StartSteadyMs = FStartSteadyMs;
    s.StartPassing = FStartPassing;
    s.FirstLapOffset = FFirstLapOffset;
    s.HasBestLap = FHasBestLap;
    s.Blocked = FBlocked;
    s.BlockPassing = FBlockPassing;
    s.ClockStarted = FClockStarted;
    s.TimeOver = FTimeOver;
    s.FirstPassingSeen = FFirstPassingSeen;
    s.Finished = FFinished;
    s.Done = FDone;
    s.StartHandled = FStartHandled;
    s.UncountedTime = FUncountedTime;
    s.UncountedSinceStart = FUncountedSinceStart;
    s.LapOffset = FLapOffset;
    s.LastLapStamp = FLastLapStamp;
    s.LastLapSteadyMs = FLastLapSteadyMs;
    s.BlockTimerActive = FBlockTimer->IsActive();
    s.OverdueTimerActive = FOverdueTimer->IsActive();
    s.RaceTimerActive = FRaceTimer->IsActive();
    s.RaceEndSteadyMs = FRaceEndSteadyMs;
    s.BlockDueMs = FBlockDueMs;
    s.OverdueDueMs = FOverdueDueMs;
    s.ExtraTimeStartMs = FExtraTimeStartMs;
    return s;
}

void TCore_RaceResults::Restore(const TSnapshot& s) {
    // Puts the values back but does not restart a timer that was running at the snapshot; Rewind
    // does that.
    TKVX_Result::Assign(s.Values);
    FState = s.State;
    FTrend = s.Trend;
    FStartTime = s.StartTime;
    FStartSteadyMs = s.StartSteadyMs;
    FStartPassing = s.StartPassing;
    FFirstLapOffset = s.FirstLapOffset;
    FHasBestLap = s.HasBestLap;
    FBlocked = s.Blocked;
    FBlockPassing = s.BlockPassing;
    FClockStarted = s.ClockStarted;
    FTimeOver = s.TimeOver;
    FFirstPassingSeen = s.FirstPassingSeen;
    FFinished = s.Finished;
    FDone = s.Done;
    FStartHandled = s.StartHandled;
    FUncountedTime = s.UncountedTime;
    FUncountedSinceStart = s.UncountedSinceStart;
    FLapOffset = s.LapOffset;
    FLastLapStamp = s.LastLapStamp;
    FLastLapSteadyMs = s.LastLapSteadyMs;
    FRaceEndSteadyMs = s.RaceEndSteadyMs;
    FBlockDueMs = s.BlockDueMs;
    FOverdueDueMs = s.OverdueDueMs;
    FExtraTimeStartMs = s.ExtraTimeStartMs;
    // A timer that a failed passing started is stopped again; one that ran before keeps running.
    if (!s.BlockTimerActive)
        FBlockTimer->Stop();
    if (!s.OverdueTimerActive)
        FOverdueTimer->Stop();
    if (!s.RaceTimerActive)
        FRaceTimer->Stop();
}

// Rewind starts the timers with their present intervals; ResumeTimers later re-aims them at their
// due moments.
void TCore_RaceResults::Rewind(const TSnapshot& s) {
    Restore(s);
    for (const auto& [timer, active] :
         {std::pair{FBlockTimer.get(), s.BlockTimerActive}, std::pair{FOverdueTimer.get(), s.OverdueTimerActive},
          std::pair{FRaceTimer.get(), s.RaceTimerActive}})
        if (active && !timer->IsActive())
            timer->Start();
}

// Records the time since the last reference and since the start, which CompleteLap writes into the
// uncounted row; ok reports the store.
void TCore_RaceResults::StoreUncounted(TKVX_Lap& lap, bool& ok) {
    FUncountedTime = LapTimeOf(lap, 0, false);
    FUncountedSinceStart = std::clamp<qint64>(qint64(lap.LTime) - FStartPassing, 0, kMaxMs);
    ok = StoreLap(lap, false);
}

// LastLap is computed before TotalTime is set, because LapTimeOf needs the previous total. For
// example, start passing 10000 and passing 75000 give a total of 65000, which is returned for the
// average.
qint64 TCore_RaceResults::CountLap(const TKVX_Lap& lap, qint64 passing, bool lessLapOffset, bool manual) {
    Laps += 1;
    FLastLapStamp = EpochNow();
    FLastLapSteadyMs = SteadyNow();
    const qint64 offset = (lessLapOffset && Laps == 1) ? FLapOffset : 0;
    LastLap.SetValue(Ms(LapTimeOf(lap, offset, true)));
    const qint64 total = std::max<qint64>(0, passing - FStartPassing);
    TotalTime.SetValue(Ms(total));
    TimeFinishCheck(total, passing, manual);
    return total;
}

void TCore_RaceResults::UpdateAverage(qint64 lapsTime, qint64 lapCount, int predictVariant) {
    // Every caller passes a count of at least 1. For example, 65000 over 2 laps gives an average
    // of 32500; the overdue timer then restarts from that average.
    AverageLap.SetValue(Ms(lapsTime / lapCount));
    PredictedLapTime.SetValue(PredictLapTime(LastLap.Value(), predictVariant));
    RestartOverdueTimer();
}

bool TCore_RaceResults::StoreCountedLap(TKVX_Lap& lap, bool timeOver) {
    // The forecast is only refreshed before time over; the lap target is checked only once the row
    // was stored, so a failed store cannot end the run.
    if (!timeOver)
        UpdateForecast();
    const bool ok = StoreLap(lap, true);
    if (ok)
        LapTargetCheck();
    return ok;
}

void TCore_RaceResults::StoreFirstPassing(TKVX_Lap& lap, bool& ok) {
    // The time from the start to the first passing, which Reference and the first counted lap's
    // time use.
    FFirstLapOffset = std::clamp<qint64>(qint64(lap.LTime) - FStartPassing, 0, kMaxMs);
    FFirstPassingSeen = true;
    StoreUncounted(lap, ok);
}

// A lap counted after time over is the participant's last: the run becomes finished.
void TCore_RaceResults::MarkRunning(bool timeOver) {
    FState = FBlocked ? kBlocked : kRunning;
    if (timeOver) {
        FFinished = true;
        FState = kFinished;
    }
}

void TCore_RaceResults::CheckUnblock(qint64 passing) {
    // Works on passing times. With an off time of 3000 and a block at 50000, a passing at 52000
    // stays blocked and one at 53000 ends the block. Otherwise the block timer ends it on the
    // steady clock.
    if (FBlockPassing && passing - *FBlockPassing >= qint64(TCore_RaceManager::OffTimeMs())) {
        FBlockTimer->Stop();
        FBlocked = false;
        FBlockPassing.reset();
    }
}

void TCore_RaceResults::Block(qint64 passing) {
    FBlockTimer->SetInterval(TimerMs(FBlockIntervalMs));
    FBlockTimer->Start();
    // The due moment lets ResumeTimers fire or re-aim the timer after a replay.
    FBlockDueMs = SteadyNow() + FBlockIntervalMs;
    FBlocked = true;
    FBlockPassing = passing;
    FState = kBlocked;
}

// FBlockPassing stays set, so the next passing still goes through CheckUnblock's passing-time
// test.
void TCore_RaceResults::OnBlockTimer() {
    FBlockTimer->Stop();
    FBlocked = false;
    FState = kRunning;
    // Only this row's colour changes: the order stays.
    if (TCore_RaceManager* manager = Manager())
        manager->RefreshRowOf(this);
}

void TCore_RaceResults::OnRaceTimer() {
    FRaceTimer->Stop();
    FTimeOver = true;
    // The extra time runs from the end of the race time, however late its timer fired.
    if (FExtraTimeMs > 0)
        FExtraTimeStartMs = std::min(FRaceEndSteadyMs, SteadyNow());
}

void TCore_RaceResults::CatchUpRaceTimer() {
    // A race end that is due but whose timer event has not run yet is applied now, so the passing
    // sees the time as over.
    if (FRaceTimer->IsActive() && SteadyNow() >= FRaceEndSteadyMs)
        OnRaceTimer();
}

void TCore_RaceResults::OnOverdueTimer() {
    FOverdueTimer->Stop();
    if (!Counting())
        return;
    CatchUpRaceTimer();
    const TCore_RaceManager* manager = Manager();
    // Start mode 0 ends on the participant's own race time and start mode 1 on the heat's; without
    // a manager mode 1 is used.
    const quint8 startMode = manager ? manager->StartMode() : 1;
    if (startMode == 0 && FTimeOver && FFinished && Done())
        return;
    if (startMode == 1 && HeatTimeOver() && FFinished && Done())
        return;
    // A finished run never turns overdue.
    if (FState != kFinished) {
        FState = kOverdue;
        RefreshDisplay();
    }
}

void TCore_RaceResults::TimeFinishCheck(qint64 total, qint64 passing, bool manual) {
    // Applies only to the modes that run a race timer (see StartClock).
    if (!(FEndMode == kEndByTime || FEndMode == kEndByTimeOrLaps || FEndMode > kEndByTimeOrLaps))
        return;
    // For example, with a duration of 300000 a total of 301500 ends the run. If a finished run's
    // total falls back below the duration, it runs again, and an automatic passing blocks.
    if (!FFinished && total > FDurationMs) {
        FDone = true;
        FState = kFinished;
    } else if (FFinished && total < FDurationMs) {
        FFinished = false;
        if (!manual)
            Block(passing);
    }
}

void TCore_RaceResults::LapTargetCheck() {
    // Only the exact target count ends the run: with a target of 10, the tenth counted lap does.
    if ((FEndMode == kEndByLaps || FEndMode == kEndByTimeOrLaps) && Laps == FTargetLaps) {
        FDone = true;
        FState = kFinished;
    }
}

bool TCore_RaceResults::ExtraTimeCheck() {
    // For example, with 30000 ms of extra time from steady 600000, a passing at 630001 finds the
    // run done. The callers then return true without storing it.
    if (FTimeOver && FExtraTimeMs > 0 && FExtraTimeStartMs >= 0 && SteadyNow() - FExtraTimeStartMs > FExtraTimeMs) {
        FDone = true;
        return false;
    }
    return true;
}

void TCore_RaceResults::RestartOverdueTimer() {
    FOverdueTimer->Stop();
    // For example, an average of 32500 with a medium time of 5000 marks the participant overdue
    // after 37500 ms without a lap.
    FOverdueTimer->SetInterval(TimerMs(qint64(AverageLap.Value()) + TCore_RaceManager::MediumTimeMs()));
    FOverdueTimer->Start();
    FOverdueDueMs = SteadyNow() + FOverdueTimer->Interval();
}

void TCore_RaceResults::UpdateTrend(qint64 average, qint64 lastLap) {
    const qint64 band = TCore_RaceManager::TrendOffsetMs();
    // For example, with an average of 32000 and a band of 500, a lap of 32600 is slower, 31400 is
    // faster and 32300 is steady.
    if (lastLap > average + band)
        FTrend = kSlower;
    else if (lastLap < average - band)
        FTrend = kFaster;
    else
        FTrend = kSteady;
}

void TCore_RaceResults::UpdateForecast() {
    const qint64 average = AverageLap.Value();
    // The guard keeps the divisor average / 10 at least 1.
    if (average <= 10)
        return;
    const TCore_RaceManager* manager = Manager();
    const qint64 raceTime = manager ? manager->RaceTime() : 0;
    // The race time is in seconds and the average in milliseconds, so both are compared in
    // hundredths. For example, 300 s with an average of 32500 gives 30000 / 3250 = 9, plus 1 gives
    // 10.
    Forecast = Ms(raceTime * 100 / (average / 10) + 1);
}

void TCore_RaceResults::SetBestLap() {
    // The first counted lap always becomes the best lap.
    if (!FHasBestLap || LastLap.Value() < BestLap.Value()) {
        BestLap.SetValue(LastLap.Value());
        FHasBestLap = true;
    }
}

bool TCore_RaceResults::AddPassingIndividualStart(TKVX_Lap& lap, int raceKind) {
    return Take(lap, raceKind, TPath::kIndividual);
}

bool TCore_RaceResults::AddPassingCommonStart(TKVX_Lap& lap, int raceKind) {
    return Take(lap, raceKind, TPath::kCommon);
}

// A stale passing uses the race kind the heat was prepared with.
bool TCore_RaceResults::AddStalePassing(TKVX_Lap& lap) {
    return Take(lap, FRaceKind, TPath::kStale);
}

bool TCore_RaceResults::AddManualLapIndividualStart(TKVX_Lap& lap, int raceKind) {
    return Take(lap, raceKind, TPath::kManualIndividual);
}

bool TCore_RaceResults::AddManualLapCommonStart(TKVX_Lap& lap, int raceKind) {
    return Take(lap, raceKind, TPath::kManualCommon);
}

bool TCore_RaceResults::Run(TKVX_Lap& lap, int raceKind, TPath path) {
    switch (path) {
    case TPath::kIndividual:
        return PassIndividualStart(lap, raceKind);
    case TPath::kCommon:
        return PassCommonStart(lap);
    case TPath::kStale:
        return PassStale(lap);
    case TPath::kManualIndividual:
        return ManualLapIndividualStart(lap, raceKind);
    case TPath::kManualCommon:
        return ManualLapCommonStart(lap);
    }
    // Not reached for the declared paths; it stands for a passing that changed nothing.
    return true;
}

bool TCore_RaceResults::PassIndividualStart(TKVX_Lap& lap, int raceKind) {
    // The last passing is stamped and the trend reset even when the heat does not count.
    FLastPassingStamp = EpochNow();
    FLastPassingSteadyMs = SteadyNow();
    FTrend = kSteady;
    if (!Counting())
        return true;
    const TSnapshot before = Snapshot();
    bool ok = true;
    const bool timeOver = HeatTimeOverNow();
    const qint64 passing = lap.LTime;

    // A run that finished after time over, or is done, stores the passing as uncounted.
    if ((timeOver && FFinished) || DoneNow()) {
        StoreUncounted(lap, ok);
    } else {
        FClockStarted = true;
        CheckUnblock(passing);
        // A passing inside the block, or not after the reference once the start was handled, is
        // stored uncounted.
        if (FBlockPassing || (FStartHandled && !LaterThanReference(passing))) {
            StoreUncounted(lap, ok);
        } else {
            MarkRunning(timeOver);
            // Only an automatic passing before time over starts a block.
            if (!timeOver && !lap.ManualLap)
                Block(passing);
            // The start was not handled yet: this passing becomes the participant's start and is
            // stored uncounted. The start passing moves to it only while no lap is counted.
            if (!FStartHandled) {
                FStartHandled = true;
                FUncountedTime = LapTimeOf(lap, 0, false);
                FUncountedSinceStart = std::clamp<qint64>(passing - FStartPassing, 0, kMaxMs);
                if (Laps == 0) {
                    FLapOffset = 0;
                    TakeStartPassing(passing);
                }
                ok = StoreLap(lap, false);
            } else {
                const bool firstCounts = FirstPassingCounts(FTrack, raceKind);
                const qint64 total = CountLap(lap, passing, !firstCounts, lap.ManualLap);
                SetBestLap();
                // When the first passing counts, the average and trend wait for the second lap and
                // use Laps − 1 laps.
                if (!firstCounts) {
                    UpdateAverage(total, Laps, 0);
                    UpdateTrend(AverageLap.Value(), LastLap.Value());
                } else if (Laps >= 2) {
                    UpdateAverage(total - FLapOffset, Laps - 1, 1);
                    UpdateTrend(AverageLap.Value(), LastLap.Value());
                }
                ok = StoreCountedLap(lap, timeOver);
            }
        }
    }
    if (!ok)
        Restore(before);
    return ok;
}

bool TCore_RaceResults::PassStale(TKVX_Lap& lap) {
    if (!Counting())
        return true;
    // The stale row is written with zero times, and the uncounted times are put back so that later
    // rows still use them. No snapshot is needed because nothing else changes.
    const qint64 uncountedTime = FUncountedTime;
    const qint64 uncountedSinceStart = FUncountedSinceStart;
    FUncountedTime = 0;
    FUncountedSinceStart = 0;
    const bool ok = StoreLap(lap, false);
    FUncountedTime = uncountedTime;
    FUncountedSinceStart = uncountedSinceStart;
    return ok;
}

bool TCore_RaceResults::PassCommonStart(TKVX_Lap& lap) {
    FLastPassingStamp = EpochNow();
    FLastPassingSteadyMs = SteadyNow();
    if (!Counting())
        return true;
    // Applied before the snapshot, so a due race end stays in force even if the store fails.
    CatchUpRaceTimer();
    const TSnapshot before = Snapshot();
    if (!ExtraTimeCheck())
        return true;
    bool ok = true;
    const qint64 passing = lap.LTime;

    if ((FTimeOver && FFinished) || DoneNow()) {
        StoreUncounted(lap, ok);
    } else if (!FClockStarted) {
        if (Laps == 0) {
            StartClock(passing);
            if (!lap.ManualLap)
                Block(passing);
            FFirstPassingSeen = true;
            // A passing taken again leaves the heat's countdown as it is.
            if (TCore_RaceManager* manager = FReplay ? nullptr : Manager())
                manager->RestartCountdown();
        }
        StoreUncounted(lap, ok);
    } else {
        CheckUnblock(passing);
        if (FBlockPassing || !LaterThanReference(passing)) {
            StoreUncounted(lap, ok);
        } else {
            MarkRunning(FTimeOver);
            if (!FTimeOver && !lap.ManualLap)
                Block(passing);
            // When the clock was started without a passing (InitHeatStarted), the first passing
            // only records its offset from the start.
            if (FFirstPassingSeen) {
                const qint64 total = CountLap(lap, passing, false, lap.ManualLap);
                SetBestLap();
                UpdateAverage(total, Laps, 1);
                UpdateTrend(AverageLap.Value(), LastLap.Value());
                ok = StoreCountedLap(lap, FTimeOver);
            } else {
                StoreFirstPassing(lap, ok);
            }
        }
    }
    if (!ok)
        Restore(before);
    return ok;
}

bool TCore_RaceResults::ManualLapIndividualStart(TKVX_Lap& lap, int raceKind) {
    const bool timeOver = HeatTimeOverNow();
    // Manual laps skip the block and reference tests, and are ignored when not counting, when
    // finished after time over, or when done.
    if (!Counting() || (timeOver && FFinished) || DoneNow())
        return true;
    const TSnapshot before = Snapshot();
    bool ok = true;
    const qint64 passing = lap.LTime;
    FClockStarted = true;
    MarkRunning(timeOver);
    if (FStartHandled) {
        const bool firstCounts = FirstPassingCounts(FTrack, raceKind);
        // Only the first-counts variant leaves the first lap out of the average; without it the
        // first lap runs from the driver's own start passing like any other.
        if (Laps == 0 && firstCounts)
            FLapOffset = passing;
        const qint64 total = CountLap(lap, passing, !firstCounts, true);
        // The best lap is only taken from the second manual lap on.
        if (Laps > 1)
            SetBestLap();
        if (!firstCounts)
            UpdateAverage(total, Laps, 0);
        else if (Laps > 1)
            UpdateAverage(total - FLapOffset, Laps - 1, 1);
        ok = StoreCountedLap(lap, timeOver);
    } else {
        FStartHandled = true;
        FUncountedTime = LapTimeOf(lap, 0, false);
        FUncountedSinceStart = std::clamp<qint64>(passing - FStartPassing, 0, kMaxMs);
        if (Laps == 0)
            TakeStartPassing(passing);
        ok = StoreLap(lap, false);
    }
    if (!ok)
        Restore(before);
    return ok;
}

bool TCore_RaceResults::ManualLapCommonStart(TKVX_Lap& lap) {
    // The race end is only caught up while the heat counts.
    if (Counting())
        CatchUpRaceTimer();
    if (!Counting() || (FTimeOver && FFinished) || DoneNow())
        return true;
    const TSnapshot before = Snapshot();
    if (!ExtraTimeCheck())
        return true;
    bool ok = true;
    const qint64 passing = lap.LTime;
    if (FClockStarted) {
        MarkRunning(FTimeOver);
        if (FFirstPassingSeen) {
            const qint64 total = CountLap(lap, passing, false, true);
            SetBestLap();
            UpdateAverage(total, Laps, 1);
            ok = StoreCountedLap(lap, FTimeOver);
        } else {
            StoreFirstPassing(lap, ok);
        }
    } else if (Laps == 0) {
        StartClock(passing);
        FFirstPassingSeen = true;
        if (TCore_RaceManager* manager = FReplay ? nullptr : Manager())
            manager->RestartCountdown();
        StoreUncounted(lap, ok);
    }
    if (!ok)
        Restore(before);
    return ok;
}

// Laps already includes this lap when it counts. A counted row takes the lap and total times; an
// uncounted one takes the times StoreUncounted recorded.
void TCore_RaceResults::CompleteLap(TKVX_Lap& lap, bool counted) const {
    lap.LapNr = Laps;
    lap.ValidLap = counted;
    if (counted) {
        lap.LTime = LastLap.Value();
        lap.LTimeAbs = TotalTime.Value();
    } else {
        lap.LTime = Ms(FUncountedTime);
        lap.LTimeAbs = Ms(FUncountedSinceStart);
    }
}

// A recount carries the hold id of a stored stale copy that already has a row (RowKey above 0); -1
// when none matches.
int TCore_RaceResults::HeldIndex(const TKVX_Lap& lap) const {
    if (!lap.Recount || lap.HoldId == 0)
        return -1;
    const auto held = std::find_if(FPassings.begin(), FPassings.end(), [&](const std::unique_ptr<TKVX_Lap>& p) {
        return p->HoldId == lap.HoldId && p->StaleTime && p->RowKey > 0;
    });
    return held == FPassings.end() ? -1 : int(held - FPassings.begin());
}

bool TCore_RaceResults::StoreLap(TKVX_Lap& lap, bool counted) {
    // During a replay nothing is written here; StoreTakenAgain records the write.
    if (FReplay)
        return StoreTakenAgain(lap, counted);
    // The caller's lap fields are kept so that a failed write returns the lap unchanged.
    const quint32 lapNr = lap.LapNr, lapTime = lap.LTime, lapAbs = lap.LTimeAbs;
    const bool valid = lap.ValidLap;
    CompleteLap(lap, counted);
    // A held passing that its decoder now counts: its uncounted row becomes the counted one.
    const int held = HeldIndex(lap);
    if (held >= 0)
        lap.RowKey = FPassings[size_t(held)]->RowKey;
    if (!WriteLapRow(lap, held >= 0)) {
        lap.LapNr = lapNr;
        lap.LTime = lapTime;
        lap.LTimeAbs = lapAbs;
        lap.ValidLap = valid;
        return false;
    }
    if (held >= 0) {
        // Its copy goes where it was taken: the stored passings keep the order they were taken in.
        const TKVX_Lap* old = FPassings[size_t(held)].get();
        FSortList.erase(std::remove(FSortList.begin(), FSortList.end(), old), FSortList.end());
        FPassings.erase(FPassings.begin() + held);
        if (size_t(held) < FSteps.size())
            FSteps.erase(FSteps.begin() + held);
    }
    // A clone is stored, so the caller keeps its own lap.
    FPassings.push_back(lap.Clone());
    FSortList.push_back(FPassings.back().get());
    // Outside Take there is no step, and the empty step has no Before; NextPassingIndex then
    // refuses to take any passing before it again.
    FSteps.push_back(FTaking ? *FTaking : TStep{});
    if (counted)
        ++FValidLapCount;
    FKeptBestN.reset();
    if (!lap.ManualLap)
        SaveOriginals();
    else
        SetCorrected(1, kCorrectedLaps);
    return true;
}

bool TCore_RaceResults::Take(TKVX_Lap& lap, int raceKind, TPath path) {
    // A passing earlier than one already stored is placed in its order.
    if (const int next = NextPassingIndex(lap, path); next >= 0)
        return TakeInOrder(lap, raceKind, path, next);
    const TStep step{Snapshot(), lap.LTime, TClock::Current().SteadyMs(), TClock::Current().NowEpochMs(),
                     path,       raceKind};
    // StoreLap copies this step; the pointer is cleared before the local goes out of scope.
    FTaking = &step;
    const bool ok = Run(lap, raceKind, path);
    FTaking = nullptr;
    return ok;
}

int TCore_RaceResults::NextPassingIndex(const TKVX_Lap& lap, TPath path) const {
    // Only automatic, non-stale passings are placed in order, only while counting, and only when
    // every stored passing has its step.
    if ((path != TPath::kIndividual && path != TPath::kCommon) || lap.StaleTime || !Counting() ||
        FSteps.size() != FPassings.size())
        return -1;
    const qint64 passing = lap.LTime;
    const int held = HeldIndex(lap);
    int next = -1;
    // For example, with stored passings at 40000, 72000 and 105000, a new one at 70000 gives index
    // 1. The held copy is skipped, and stale steps have no place in the order.
    for (size_t i = FRunFloor; i < FSteps.size(); ++i) {
        const TStep& step = FSteps[i];
        if (int(i) == held)
            continue;
        if (next < 0 && step.Path != TPath::kStale && step.Passing > passing)
            next = int(i);
        // Only a passing kept with the counter before it can be taken again.
        if (next >= 0 && !step.Before)
            return -1;
    }
    return next;
}

bool TCore_RaceResults::TakeInOrder(TKVX_Lap& lap, int raceKind, TPath path, int next) {
    // The real clock readings become the last passing's stamps at the end.
    const qint64 now = TClock::Current().SteadyMs();
    const qint64 nowEpoch = TClock::Current().NowEpochMs();
    const TSnapshot before = Snapshot();
    const quint32 lapNr = lap.LapNr, lapTime = lap.LTime, lapAbs = lap.LTimeAbs;
    const bool valid = lap.ValidLap;
    const qint64 rowKey = lap.RowKey;

    // A recount's held copy leaves the list: its row becomes this passing's.
    const int heldIndex = HeldIndex(lap);
    std::unique_ptr<TKVX_Lap> held;
    TStep heldStep;
    if (heldIndex >= 0) {
        held = std::move(FPassings[size_t(heldIndex)]);
        heldStep = std::move(FSteps[size_t(heldIndex)]);
        FPassings.erase(FPassings.begin() + heldIndex);
        FSteps.erase(FSteps.begin() + heldIndex);
        // The held copy lay before the next passing, so that index moves down by one.
        if (heldIndex < next)
            --next;
    }
    // The passings from the next one on are taken again behind this one, from the counter as it
    // was before the next one.
    std::vector<std::unique_ptr<TKVX_Lap>> laterLaps(std::make_move_iterator(FPassings.begin() + next),
                                                     std::make_move_iterator(FPassings.end()));
    std::vector<TStep> laterSteps(std::make_move_iterator(FSteps.begin() + next),
                                  std::make_move_iterator(FSteps.end()));
    FPassings.erase(FPassings.begin() + next, FPassings.end());
    FSteps.erase(FSteps.begin() + next, FSteps.end());
    // The count of valid laps must match the shortened list before the counter is rewound.
    CountValidLaps();
    Rewind(*laterSteps.front().Before);

    // In order it would have come as long before the next passing as it was passed before it,
    // though not before the passing ahead of it (a held record has no time to go by).
    const TStep& following = laterSteps.front();
    qint64 ahead = following.Passing - qint64(lap.LTime);
    const auto timed = [](const TStep& step) { return step.Path != TPath::kStale; };
    // Only this run's steps, from FRunFloor on, are searched for the timed passing ahead.
    const auto previous = std::find_if(FSteps.rbegin(), FSteps.rend() - qsizetype(FRunFloor), timed);
    if (previous != FSteps.rend() - qsizetype(FRunFloor))
        ahead = std::min(ahead, following.SteadyMs - previous->SteadyMs);
    ahead = std::max<qint64>(ahead, 0);
    // For example, if the next passing at 72000 came at steady 500000, a lap at 70000 gives 2000
    // ahead; if the passing ahead came at 499000, this limits it to 1000, so the lap counts as
    // coming at steady 499000.
    const TStep late{std::nullopt, lap.LTime, following.SteadyMs - ahead, following.EpochMs - ahead, path, raceKind};

    TReplay replay;
    FReplay = &replay;
    // The late passing goes first and takes over the held row whole, if there is one.
    TakeAgain(lap, late, held.get(), true);
    for (size_t i = 0; i < laterLaps.size(); ++i) {
        const std::unique_ptr<TKVX_Lap> again = laterLaps[i]->Clone();
        // The stored copies hold lap times after CompleteLap, so the raw passing time comes back
        // from the step.
        again->LTime = quint32(laterSteps[i].Passing);
        TakeAgain(*again, laterSteps[i], laterLaps[i].get(), false);
    }
    FReplay = nullptr;
    const bool ok = WriteTakenAgain(replay, lap);
    if (!ok) {
        // Nothing changes: the stored passings, the counter and the lap stay as they were.
        FPassings.erase(FPassings.begin() + next, FPassings.end());
        FSteps.erase(FSteps.begin() + next, FSteps.end());
        std::move(laterLaps.begin(), laterLaps.end(), std::back_inserter(FPassings));
        std::move(laterSteps.begin(), laterSteps.end(), std::back_inserter(FSteps));
        if (held) {
            FPassings.insert(FPassings.begin() + heldIndex, std::move(held));
            FSteps.insert(FSteps.begin() + heldIndex, std::move(heldStep));
        }
        CountValidLaps();
        Rewind(before);
        lap.LapNr = lapNr;
        lap.LTime = lapTime;
        lap.LTimeAbs = lapAbs;
        lap.ValidLap = valid;
        lap.RowKey = rowKey;
    }
    // These stamps record when the passing really arrived, not the moment assigned to it in the
    // replay.
    FLastPassingStamp = nowEpoch;
    FLastPassingSteadyMs = now;
    // The passings were rebuilt on both outcomes, so the sort list is rebuilt from FPassings.
    ResetSortList();
    FKeptBestN.reset();
    // The timers that Rewind restarted are aimed at their due moments, and those already due fire
    // now.
    ResumeTimers();
    return ok;
}

void TCore_RaceResults::TakeAgain(TKVX_Lap& lap, const TStep& step, const TKVX_Lap* row, bool late) {
    // The counter was taken from when the next passing came: a race time that ran out after this
    // one was passed runs again until it does.
    if (FTimeOver && !FRaceTimer->IsActive() && step.SteadyMs < FRaceEndSteadyMs) {
        FTimeOver = false;
        FExtraTimeStartMs = -1;
        FRaceTimer->Start();
    }
    // A fresh Before is taken, so every passing taken again can be taken again later.
    TStep again = step;
    again.Before = Snapshot();
    FReplay->Step = &again;
    FReplay->Row = row;
    // Only the late passing can take a held row whole; later passings keep their own rows.
    FReplay->WholeRow = late && row;
    FReplay->Stored = false;
    // The result is not checked: stores in a replay only record, and a path may return without
    // storing.
    Run(lap, step.RaceKind, step.Path);
    // A passing keeps its row: one that its way no longer stores stays an uncounted row.
    if (!FReplay->Stored && row) {
        bool ok = true;
        StoreUncounted(lap, ok);
    }
}

// Records the write each row needs without writing it; the list and sort order are rebuilt by
// TakeInOrder.
bool TCore_RaceResults::StoreTakenAgain(TKVX_Lap& lap, bool counted) {
    TReplay& replay = *FReplay;
    CompleteLap(lap, counted);
    const TKVX_Lap* row = replay.Row;
    const size_t index = FPassings.size();
    if (!row) {
        replay.Writes.push_back({index, TRace_LapStore::TWrite::kInsert});
    } else {
        lap.RowKey = row->RowKey;
        if (replay.WholeRow)
            replay.Writes.push_back({index, TRace_LapStore::TWrite::kRewrite});
        else if (row->RowKey > 0 && (lap.LapNr != row->LapNr || lap.ValidLap != row->ValidLap ||
                                     lap.LTime != row->LTime || lap.LTimeAbs != row->LTimeAbs))
            replay.Writes.push_back({index, TRace_LapStore::TWrite::kRewriteCount});
    }
    FPassings.push_back(lap.Clone());
    FSteps.push_back(*replay.Step);
    if (counted)
        ++FValidLapCount;
    if (!lap.ManualLap)
        SaveOriginals();
    else
        SetCorrected(1, kCorrectedLaps);
    replay.Stored = true;
    return true;
}

bool TCore_RaceResults::WriteTakenAgain(const TReplay& replay, TKVX_Lap& late) {
    if (replay.Writes.empty())
        return true;
    // Only a counting heat takes passings again, and a race manager runs it.
    TCore_RaceManager* manager = Manager();
    if (!manager)
        return false;
    std::vector<TRace_LapStore::TChange> changes;
    changes.reserve(replay.Writes.size());
    // Insert and rewrite write the late lap, the only passing with no row or with a held one; a
    // count rewrite writes the replayed copy.
    for (const TReplay::TWrite& write : replay.Writes)
        changes.push_back(
            {write.Kind == TRace_LapStore::TWrite::kRewriteCount ? FPassings[write.Index].get() : &late, write.Kind});
    // The rows change together, now or, on a full disk, once the database takes rows again.
    if (!manager->LapStore().Write(changes))
        return false;
    for (const TReplay::TWrite& write : replay.Writes)
        if (write.Kind == TRace_LapStore::TWrite::kInsert)
            FPassings[write.Index]->RowKey = late.RowKey;
    return true;
}

void TCore_RaceResults::CountValidLaps() {
    // Counts every stored passing, earlier runs included.
    FValidLapCount = int(std::count_if(FPassings.begin(), FPassings.end(),
                                       [](const std::unique_ptr<TKVX_Lap>& lap) { return lap->ValidLap; }));
}

void TCore_RaceResults::ResumeTimers() {
    const qint64 now = TClock::Current().SteadyMs();
    // True when the running timer is due; otherwise it runs on until its due moment.
    const auto due = [now](TTimer& timer, qint64 dueMs) {
        if (!timer.IsActive())
            return false;
        if (dueMs <= now)
            return true;
        timer.SetInterval(TimerMs(dueMs - now));
        timer.Start();
        return false;
    };
    // The race timer is handled first, so the block and overdue handlers see time over.
    if (due(*FRaceTimer, FRaceEndSteadyMs))
        OnRaceTimer();
    // Both due: they fire in the order they fell due.
    const bool blockDue = due(*FBlockTimer, FBlockDueMs);
    const bool overdueDue = due(*FOverdueTimer, FOverdueDueMs);
    // For example, overdue due at 498000 and block at 499000: the overdue handler runs first.
    const bool overdueFirst = overdueDue && (!blockDue || FOverdueDueMs < FBlockDueMs);
    if (overdueFirst)
        OnOverdueTimer();
    if (blockDue)
        OnBlockTimer();
    if (overdueDue && !overdueFirst)
        OnOverdueTimer();
}

// During a replay these readings are those of the step being taken, so the counter stores the
// times the passing would have had.
qint64 TCore_RaceResults::SteadyNow() const {
    return FReplay ? FReplay->Step->SteadyMs : TClock::Current().SteadyMs();
}

qint64 TCore_RaceResults::EpochNow() const {
    return FReplay ? FReplay->Step->EpochMs : TClock::Current().NowEpochMs();
}

QDateTime TCore_RaceResults::WallNow() const {
    return FReplay ? QDateTime::fromMSecsSinceEpoch(FReplay->Step->EpochMs) : TClock::Current().Now();
}

bool TCore_RaceResults::HeatTimeOverNow() const {
    if (!FReplay)
        return HeatTimeOver();
    const TCore_RaceManager* manager = Manager();
    // In a replay the heat's time over applies only from the moment it happened.
    return manager && manager->TimeOver() && FReplay->Step->SteadyMs >= manager->TimeOverSteadyMs();
}

void TCore_RaceResults::MarkDone() {
    // Only the first mark's moment is kept.
    if (FMarkedDoneSteadyMs < 0)
        FMarkedDoneSteadyMs = TClock::Current().SteadyMs();
}

bool TCore_RaceResults::DoneNow() const {
    // A replayed passing from before the marked moment is still counted.
    return FDone || (FMarkedDoneSteadyMs >= 0 && SteadyNow() >= FMarkedDoneSteadyMs);
}

bool TCore_RaceResults::InsertRow(quint32 groupKey, quint32 pilotId, quint32 heatNumber) {
    GroupKey = groupKey;
    PilotId = pilotId;
    HeatNumber = heatNumber;
    // A nonzero result from Insert means the row exists.
    return Insert() != 0;
}

void TCore_RaceResults::ResetSortList() {
    FSortList.clear();
    for (const auto& lap : FPassings)
        FSortList.push_back(lap.get());
}

// A cached best-N sum, valid only for the same n and variant; it is cleared whenever the stored
// passings change.
std::optional<quint32> TCore_RaceResults::KeptBestN(int n, int variant) const {
    if (FKeptBestN && FKeptBestN->N == n && FKeptBestN->Variant == variant)
        return FKeptBestN->Sum;
    return std::nullopt;
}

void TCore_RaceResults::KeepBestN(int n, int variant, quint32 sum) {
    FKeptBestN = TKeptSum{n, variant, sum};
}

const TKVX_Lap* TCore_RaceResults::PassingAt(int index) const {
    return index >= 0 && index < PassingCount() ? FPassings[size_t(index)].get() : nullptr;
}

quint32 TCore_RaceResults::PredictLapTime(qint64 lastLap, int variant) const {
    // The current lap plus up to three latest valid stored laps. The current lap is not yet stored
    // when UpdateAverage runs, so it is not counted twice.
    const auto recentMean = [&] {
        qint64 sum = lastLap;
        int count = 1;
        for (auto it = FPassings.rbegin(); it != FPassings.rend() && count < 4; ++it) {
            if ((*it)->ValidLap) {
                sum += (*it)->LTime;
                ++count;
            }
        }
        return sum / count;
    };
    const qint64 total = TotalTime.Value();
    // For example, with variant 1, 3 laps and a total of 96000 the prediction is 32000; from the
    // fifth lap on it is the recent mean.
    if (variant == 1) {
        if (Laps == 0)
            return Ms(lastLap);
        return Ms(Laps <= 4 ? total / Laps : recentMean());
    }
    if (variant == 0) {
        if (Laps < 2)
            return Ms(lastLap);
        if (Laps <= 4)
            return Ms((total - FLapOffset) / Laps);
        return Ms(recentMean());
    }
    return Ms(lastLap);
}

// For example, with a predicted lap of 32000 and 16000 ms since the last lap, this gives 50; it
// stays at 100 once the prediction is passed.
int TCore_RaceResults::LapProgressPercent() const {
    if (FState == kFinished)
        return 100;
    const qint64 predicted = PredictedLapTime.Value();
    if (FLastLapSteadyMs < 0 || predicted == 0)
        return 0;
    const qint64 ms = MsSince(FLastLapSteadyMs);
    if (ms >= predicted)
        return 100;
    return int(ms * 100 / predicted);
}

// A running clock gives the start passing plus the steady time since the start. Without one,
// variant 0 before any lap uses the heat's first passing time plus the time since the heat
// started.
qint64 TCore_RaceResults::CurrentPassingTime(int variant) const {
    if (FClockStarted)
        return FStartPassing + MsSince(FStartSteadyMs);
    const TCore_RaceManager* manager = Manager();
    if (variant == 0 && Laps == 0)
        return manager ? manager->FirstPassingTime() + MsSince(manager->HeatStartSteadyMs()) : 0;
    if (variant == 1)
        return FStartPassing;
    return 0;
}

// " X " while the clock is stopped and " ! " while it runs without a lap; otherwise empty.
QString TCore_RaceResults::InfoText() const {
    if (!FClockStarted)
        return QStringLiteral(" X ");
    return Laps > 0 ? QString() : QStringLiteral(" ! ");
}

QString TCore_RaceResults::TrendText() const {
    // The trend picks one of three consecutive code points from 0xE8; a value above 2 takes the
    // third.
    return QString(QChar(0xE8 + std::min<int>(FTrend, 2)));
}

void TCore_RaceResults::StopTimers() {
    FBlockTimer->Stop();
    FRaceTimer->Stop();
    FOverdueTimer->Stop();
}

// A stored result reaching its forecast is finished and one with laps is overdue; without laps the
// state stays. The clock is marked started.
void TCore_RaceResults::Assign(const TKVX_Result& other) {
    TKVX_Result::Assign(other);
    if (Laps > 0 && Laps >= Forecast)
        FState = kFinished;
    else if (Laps > 0)
        FState = kOverdue;
    FClockStarted = true;
}

bool TCore_RaceResults::BlockTimerActive() const {
    return FBlockTimer->IsActive();
}
bool TCore_RaceResults::RaceTimerActive() const {
    return FRaceTimer->IsActive();
}
bool TCore_RaceResults::OverdueTimerActive() const {
    return FOverdueTimer->IsActive();
}
