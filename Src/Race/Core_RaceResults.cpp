#include "Core_RaceResults.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_G_Scheme.h"
#include "KVX_Lap.h"
#include "KVX_Track.h"
#include "Platform_Clock.h"
#include "Race_LapStore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kMaxMs = std::numeric_limits<quint32>::max();

TCore_RaceManager* Manager() {
    return Core ? Core->RaceManager() : nullptr;
}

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

void RefreshDisplay() {
    if (TCore_RaceManager* manager = Manager())
        manager->RefreshDisplay(true);
}

// Milliseconds as the result fields hold them: never below 0, never beyond 32 bits.
quint32 Ms(qint64 value) {
    return quint32(std::clamp<qint64>(value, 0, kMaxMs));
}

int TimerMs(qint64 value) {
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// Whether the track's timing scheme lets the first passing count as a lap for the race kind.
bool FirstPassingCounts(const TKVX_Track* track, int raceKind) {
    const TKVX_G_Scheme* scheme = track ? track->TimingScheme() : nullptr;
    if (!scheme)
        return false;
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
    if (rewrite)
        return lap.Rewrite();
    lap.Insert();
    return lap.Stored();
}

// Durations run on the steady clock; -1 marks a moment that has not happened.
qint64 MsSince(qint64 steadyMs) {
    if (steadyMs < 0)
        return 0;
    return std::max<qint64>(0, TClock::Current().SteadyMs() - steadyMs);
}

} // namespace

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
};

TCore_RaceResults::TCore_RaceResults()
    : FRaceTimer(TClock::Current().CreateTimer()), FBlockTimer(TClock::Current().CreateTimer()),
      FOverdueTimer(TClock::Current().CreateTimer()) {
    for (TTimer* timer : {FRaceTimer.get(), FBlockTimer.get(), FOverdueTimer.get()})
        timer->SetSingleShot(false);
    FRaceTimer->OnTimeout = [this] { OnRaceTimer(); };
    FBlockTimer->OnTimeout = [this] { OnBlockTimer(); };
    FOverdueTimer->OnTimeout = [this] { OnOverdueTimer(); };
}

TCore_RaceResults::~TCore_RaceResults() {
    StopTimers();
    ClearPassings();
}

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

    FRaceTimer->Stop();
    FRaceTimer->SetInterval(TimerMs(FDurationMs));
    FBlockTimer->SetInterval(TimerMs(TCore_RaceManager::OffTimeMs()));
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

    if (raceKind == 2 || raceKind == 3 || raceKind == 4)
        FStartHandled = FirstPassingCounts(FTrack, raceKind);
}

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
    InitHeat(TCore_RaceManager::ConfiguredRaceTimeS(), 0, raceKind, kEndByTime, 0);
    ClearPassings();
}

void TCore_RaceResults::RestartRun() {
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
    FSortList.clear();
    while (!FPassings.empty())
        FPassings.pop_back();
    FValidLapCount = 0;
    FKeptBestN.reset();
}

void TCore_RaceResults::StartClock(qint64 passingTime) {
    FStartTime = TClock::Current().Now();
    FStartSteadyMs = TClock::Current().SteadyMs();
    FStartPassing = passingTime;
    FClockStarted = true;
    if (FEndMode == kEndByTime || FEndMode == kEndByTimeOrLaps || FEndMode > kEndByTimeOrLaps) {
        FRaceTimer->Start();
        FRaceEndSteadyMs = FStartSteadyMs + FRaceTimer->Interval();
    }
}

void TCore_RaceResults::StartClockWithRemaining(qint64 passingTime, qint64 remainingMs) {
    FRaceTimer->SetInterval(TimerMs(remainingMs));
    StartClock(passingTime);
}

void TCore_RaceResults::TakeStartPassing(qint64 passing) {
    FStartPassing = passing;
    FStartTime = TClock::Current().Now();
    FStartSteadyMs = TClock::Current().SteadyMs();
}

qint64 TCore_RaceResults::Reference() const {
    if (Laps > 0)
        return FStartPassing + qint64(TotalTime.Value());
    return FStartPassing + (FFirstPassingSeen ? FFirstLapOffset : 0);
}

bool TCore_RaceResults::LaterThanReference(qint64 passing) const {
    return passing > Reference();
}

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
    return s;
}

void TCore_RaceResults::Restore(const TSnapshot& s) {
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
    // A timer that a failed passing started is stopped again; one that ran before keeps running.
    if (!s.BlockTimerActive)
        FBlockTimer->Stop();
    if (!s.OverdueTimerActive)
        FOverdueTimer->Stop();
    if (!s.RaceTimerActive)
        FRaceTimer->Stop();
}

void TCore_RaceResults::StoreUncounted(TKVX_Lap& lap, bool& ok) {
    FUncountedTime = LapTimeOf(lap, 0, false);
    FUncountedSinceStart = std::clamp<qint64>(qint64(lap.LTime) - FStartPassing, 0, kMaxMs);
    ok = StoreLap(lap, false);
}

qint64 TCore_RaceResults::CountLap(const TKVX_Lap& lap, qint64 passing, bool lessLapOffset, bool manual) {
    Laps += 1;
    FLastLapStamp = TClock::Current().NowEpochMs();
    FLastLapSteadyMs = TClock::Current().SteadyMs();
    const qint64 offset = (lessLapOffset && Laps == 1) ? FLapOffset : 0;
    LastLap.SetValue(Ms(LapTimeOf(lap, offset, true)));
    const qint64 total = std::max<qint64>(0, passing - FStartPassing);
    TotalTime.SetValue(Ms(total));
    TimeFinishCheck(total, passing, manual);
    return total;
}

void TCore_RaceResults::UpdateAverage(qint64 lapsTime, qint64 lapCount, int predictVariant) {
    AverageLap.SetValue(Ms(lapsTime / lapCount));
    PredictedLapTime.SetValue(PredictLapTime(LastLap.Value(), predictVariant));
    RestartOverdueTimer();
}

bool TCore_RaceResults::StoreCountedLap(TKVX_Lap& lap, bool timeOver) {
    if (!timeOver)
        UpdateForecast();
    const bool ok = StoreLap(lap, true);
    if (ok)
        LapTargetCheck();
    return ok;
}

void TCore_RaceResults::StoreFirstPassing(TKVX_Lap& lap, bool& ok) {
    FFirstLapOffset = std::clamp<qint64>(qint64(lap.LTime) - FStartPassing, 0, kMaxMs);
    FFirstPassingSeen = true;
    StoreUncounted(lap, ok);
}

void TCore_RaceResults::MarkRunning(bool timeOver) {
    FState = FBlocked ? kBlocked : kRunning;
    if (timeOver) {
        FFinished = true;
        FState = kFinished;
    }
}

void TCore_RaceResults::CheckUnblock(qint64 passing) {
    if (FBlockPassing && passing - *FBlockPassing >= qint64(TCore_RaceManager::OffTimeMs())) {
        FBlockTimer->Stop();
        FBlocked = false;
        FBlockPassing.reset();
    }
}

void TCore_RaceResults::Block(qint64 passing) {
    FBlockTimer->Start();
    FBlocked = true;
    FBlockPassing = passing;
    FState = kBlocked;
}

void TCore_RaceResults::OnBlockTimer() {
    FBlockTimer->Stop();
    FBlocked = false;
    FState = kRunning;
    RefreshDisplay();
}

void TCore_RaceResults::OnRaceTimer() {
    FRaceTimer->Stop();
    FTimeOver = true;
    // The extra time runs from the end of the race time, however late its timer fired.
    if (FExtraTimeMs > 0)
        FExtraTimeStartMs = std::min(FRaceEndSteadyMs, TClock::Current().SteadyMs());
}

void TCore_RaceResults::CatchUpRaceTimer() {
    if (FRaceTimer->IsActive() && TClock::Current().SteadyMs() >= FRaceEndSteadyMs)
        OnRaceTimer();
}

void TCore_RaceResults::OnOverdueTimer() {
    FOverdueTimer->Stop();
    if (!Counting())
        return;
    CatchUpRaceTimer();
    const TCore_RaceManager* manager = Manager();
    const quint8 startMode = manager ? manager->StartMode() : 1;
    if (startMode == 0 && FTimeOver && FFinished && FDone)
        return;
    if (startMode == 1 && HeatTimeOver() && FFinished && FDone)
        return;
    if (FState != kFinished) {
        FState = kOverdue;
        RefreshDisplay();
    }
}

void TCore_RaceResults::TimeFinishCheck(qint64 total, qint64 passing, bool manual) {
    if (!(FEndMode == kEndByTime || FEndMode == kEndByTimeOrLaps || FEndMode > kEndByTimeOrLaps))
        return;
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
    if ((FEndMode == kEndByLaps || FEndMode == kEndByTimeOrLaps) && Laps == FTargetLaps) {
        FDone = true;
        FState = kFinished;
    }
}

bool TCore_RaceResults::ExtraTimeCheck() {
    if (FTimeOver && FExtraTimeMs > 0 && FExtraTimeStartMs >= 0 &&
        TClock::Current().SteadyMs() - FExtraTimeStartMs > FExtraTimeMs) {
        FDone = true;
        return false;
    }
    return true;
}

void TCore_RaceResults::RestartOverdueTimer() {
    FOverdueTimer->Stop();
    FOverdueTimer->SetInterval(TimerMs(qint64(AverageLap.Value()) + TCore_RaceManager::MediumTimeMs()));
    FOverdueTimer->Start();
}

void TCore_RaceResults::UpdateTrend(qint64 average, qint64 lastLap) {
    const qint64 band = TCore_RaceManager::TrendOffsetMs();
    if (lastLap > average + band)
        FTrend = kSlower;
    else if (lastLap < average - band)
        FTrend = kFaster;
    else
        FTrend = kSteady;
}

void TCore_RaceResults::UpdateForecast() {
    const qint64 average = AverageLap.Value();
    if (average <= 10)
        return;
    const TCore_RaceManager* manager = Manager();
    const qint64 raceTime = manager ? manager->RaceTime() : 0;
    Forecast = Ms(raceTime * 100 / (average / 10) + 1);
}

void TCore_RaceResults::SetBestLap() {
    if (!FHasBestLap || LastLap.Value() < BestLap.Value()) {
        BestLap.SetValue(LastLap.Value());
        FHasBestLap = true;
    }
}

bool TCore_RaceResults::AddPassingIndividualStart(TKVX_Lap& lap, int raceKind) {
    FLastPassingStamp = TClock::Current().NowEpochMs();
    FLastPassingSteadyMs = TClock::Current().SteadyMs();
    FTrend = kSteady;
    if (!Counting())
        return true;
    const TSnapshot before = Snapshot();
    bool ok = true;
    const bool timeOver = HeatTimeOver();
    const qint64 passing = lap.LTime;

    if ((timeOver && FFinished) || FDone) {
        StoreUncounted(lap, ok);
    } else {
        FClockStarted = true;
        CheckUnblock(passing);
        if (FBlockPassing || (FStartHandled && !LaterThanReference(passing))) {
            StoreUncounted(lap, ok);
        } else {
            MarkRunning(timeOver);
            if (!timeOver && !lap.ManualLap)
                Block(passing);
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

bool TCore_RaceResults::AddStalePassing(TKVX_Lap& lap) {
    if (!Counting())
        return true;
    const qint64 uncountedTime = FUncountedTime;
    const qint64 uncountedSinceStart = FUncountedSinceStart;
    FUncountedTime = 0;
    FUncountedSinceStart = 0;
    const bool ok = StoreLap(lap, false);
    FUncountedTime = uncountedTime;
    FUncountedSinceStart = uncountedSinceStart;
    return ok;
}

bool TCore_RaceResults::AddPassingCommonStart(TKVX_Lap& lap, int raceKind) {
    FLastPassingStamp = TClock::Current().NowEpochMs();
    FLastPassingSteadyMs = TClock::Current().SteadyMs();
    if (!Counting())
        return true;
    CatchUpRaceTimer();
    const TSnapshot before = Snapshot();
    if (!ExtraTimeCheck())
        return true;
    bool ok = true;
    const qint64 passing = lap.LTime;

    if ((FTimeOver && FFinished) || FDone) {
        StoreUncounted(lap, ok);
    } else if (!FClockStarted) {
        if (Laps == 0) {
            StartClock(passing);
            if (!lap.ManualLap)
                Block(passing);
            FFirstPassingSeen = true;
            if (TCore_RaceManager* manager = Manager())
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

bool TCore_RaceResults::AddManualLapIndividualStart(TKVX_Lap& lap, int raceKind) {
    const bool timeOver = HeatTimeOver();
    if (!Counting() || (timeOver && FFinished) || FDone)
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

bool TCore_RaceResults::AddManualLapCommonStart(TKVX_Lap& lap, int raceKind) {
    if (Counting())
        CatchUpRaceTimer();
    if (!Counting() || (FTimeOver && FFinished) || FDone)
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
        if (TCore_RaceManager* manager = Manager())
            manager->RestartCountdown();
        StoreUncounted(lap, ok);
    }
    if (!ok)
        Restore(before);
    return ok;
}

bool TCore_RaceResults::StoreLap(TKVX_Lap& lap, bool counted) {
    const quint32 lapNr = lap.LapNr, lapTime = lap.LTime, lapAbs = lap.LTimeAbs;
    const bool valid = lap.ValidLap;
    lap.LapNr = Laps;
    lap.ValidLap = counted;
    if (counted) {
        lap.LTime = LastLap.Value();
        lap.LTimeAbs = TotalTime.Value();
    } else {
        lap.LTime = Ms(FUncountedTime);
        lap.LTimeAbs = Ms(FUncountedSinceStart);
    }
    // A held passing that its decoder now counts: its uncounted row becomes the counted one.
    auto held = FPassings.end();
    if (lap.Recount && lap.HoldId != 0)
        held = std::find_if(FPassings.begin(), FPassings.end(), [&](const std::unique_ptr<TKVX_Lap>& p) {
            return p->HoldId == lap.HoldId && p->StaleTime && p->RowKey > 0;
        });
    if (held != FPassings.end())
        lap.RowKey = (*held)->RowKey;
    if (!WriteLapRow(lap, held != FPassings.end())) {
        lap.LapNr = lapNr;
        lap.LTime = lapTime;
        lap.LTimeAbs = lapAbs;
        lap.ValidLap = valid;
        return false;
    }
    if (held != FPassings.end()) {
        TKVX_Lap* old = held->get();
        *held = lap.Clone();
        std::replace(FSortList.begin(), FSortList.end(), old, held->get());
    } else {
        FPassings.push_back(lap.Clone());
        FSortList.push_back(FPassings.back().get());
    }
    if (counted)
        ++FValidLapCount;
    FKeptBestN.reset();
    if (!lap.ManualLap)
        SaveOriginals();
    else
        SetCorrected(1, kCorrectedLaps);
    return true;
}

bool TCore_RaceResults::InsertRow(quint32 groupKey, quint32 pilotId, quint32 heatNumber) {
    GroupKey = groupKey;
    PilotId = pilotId;
    HeatNumber = heatNumber;
    return Insert() != 0;
}

void TCore_RaceResults::ResetSortList() {
    FSortList.clear();
    for (const auto& lap : FPassings)
        FSortList.push_back(lap.get());
}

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

QString TCore_RaceResults::InfoText() const {
    if (!FClockStarted)
        return QStringLiteral(" X ");
    return Laps > 0 ? QString() : QStringLiteral(" ! ");
}

QString TCore_RaceResults::TrendText() const {
    return QString(QChar(0xE8 + std::min<int>(FTrend, 2)));
}

void TCore_RaceResults::StopTimers() {
    FBlockTimer->Stop();
    FRaceTimer->Stop();
    FOverdueTimer->Stop();
}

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
