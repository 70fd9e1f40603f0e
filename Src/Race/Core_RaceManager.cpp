/*
 * Drives one heat at a time: start, race clock, after-time, idle check, finish with reports, abort
 * and reset. Per-kind work (training, qualifying, final) goes to one of three kind managers,
 * picked by the current section's race kind. Passings enter through `ProcessPassing` and are held
 * in `FHeldPassings` while a finish runs; later they are replayed in order. Clock, after-time and
 * idle checks count whole seconds on the steady clock from a recorded zero, so late ticks catch
 * up. The usual order is `StartRace`, ticks, `FinishRace`, then `ResetHeat`; `AbortRace` replaces
 * the finish. `FKeepHeatRows` and `FRunStartKey` carry over from finish to reset.
 */
#include "Core_RaceManager.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_RaceConfig.h"
#include "Core_RaceResults.h"
#include "Core_SystemMessage.h"
#include "Data_Interface.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Event.h"
#include "KVX_G_Scheme.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Lap.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_Clock.h"
#include "Race_FinalManager.h"
#include "Race_FinalRaceManager.h"
#include "Race_GroupManager.h"
#include "Race_LapStore.h"
#include "Race_QualyRaceManager.h"
#include "Race_SectionManager.h"
#include "Race_TableManager.h"
#include "Race_TrainingRaceManager.h"
#include "SystemMessage.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Race kind values. Any other kind gives no kind manager and no group manager.
constexpr int kTraining = 2;
constexpr int kQualifying = 3;
constexpr int kFinal = 4;

// Null without `Core`; the getters below then fall back to fixed defaults.
TCore_RaceConfig* Config() {
    return Core ? Core->RaceConfig() : nullptr;
}

TdmFFClient* Client() {
    return Core ? Core->Client() : nullptr;
}

// The heat clock, the after-time and the idle check tick every second, counted on the steady
// clock from their zero: a tick after the program did not run for a while shows the time really
// gone. A tick this much early (a coarse timer) counts as the second it is due for.
constexpr qint64 kTickMs = 1000;
constexpr qint64 kTickEarlyMs = 100;

// Example: zero at 0 and a tick at 1950 ms gives (1950 + 100) / 1000 = 2. A tick at 900 ms already
// counts as 1. A `now` before the zero gives 0, and the result is capped at the `qint32` maximum.
qint32 SecondsSince(qint64 zeroSteadyMs, qint64 now) {
    const qint64 seconds = std::max<qint64>(0, now - zeroSteadyMs + kTickEarlyMs) / kTickMs;
    return qint32(std::min<qint64>(seconds, std::numeric_limits<qint32>::max()));
}

// The next tick at the next whole second after zero, however late this one came.
void ArmNextSecond(TTimer& timer, qint64 zeroSteadyMs, qint32 seconds, qint64 now) {
    // Example: zero 0, `seconds` 2, `now` 2050 gives due 3000 and an interval of 950. An early
    // tick at 900 counted as second 1 gives due 2000; the interval of 1100 is kept by the upper
    // bound. A due time already passed gives the minimum of 1 ms.
    const qint64 due = zeroSteadyMs + (qint64(seconds) + 1) * kTickMs;
    timer.SetInterval(int(std::clamp<qint64>(due - now, 1, kTickMs + kTickEarlyMs)));
    timer.Start();
}

// Runs one statement with bound values; false when there is no database or it failed.
bool RunSql(const QString& sql, const QVariantList& values) {
    TdmFFClient* client = Client();
    return client && client->ExecSql(sql, values);
}

// Without the main log the text still reaches `qWarning`; `LogInfo` below drops it instead.
void LogError(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
    else
        qWarning("%s", qPrintable(text));
}

void LogInfo(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Info(text);
}

// Used both to add notices and to withdraw them, so the same title must be kept for both.
const QString kNoticeTitle = QStringLiteral("Race");

} // namespace

// Each of the four timers comes from the current clock, so the tick code below uses the same time
// source as `SteadyMs`.
TCore_RaceManager::TCore_RaceManager()
    : FSectionManager(std::make_unique<TRace_SectionManager>()),
      FTrainingRaceManager(std::make_unique<TRace_TrainingRaceManager>()),
      FQualyRaceManager(std::make_unique<TRace_QualyRaceManager>()),
      FFinalRaceManager(std::make_unique<TRace_FinalRaceManager>()),
      FTableManager(std::make_unique<TRace_TableManager>()), FEvent(std::make_unique<TKVX_Event>()),
      FLapStore(std::make_unique<TRace_LapStore>()), FClockTimer(TClock::Current().CreateTimer()),
      FAfterTimeTimer(TClock::Current().CreateTimer()), FIdleTimer(TClock::Current().CreateTimer()),
      FRefreshTimer(TClock::Current().CreateTimer()) {
    FEvent->Name = QStringLiteral("Quendra");
    // Every change in the lap store re-checks the count of waiting passings.
    FLapStore->OnChanged = [this] { TellWaitingLaps(); };
    Init();
    // A new minimum lap time also goes to the current section's track timing scheme.
    if (TCore_RaceConfig* config = Config())
        config->OnOffTimeSet = [this](int ms) {
            const TKVX_Section* section = GetCurrentSection();
            // The minimum lap time is stored as `qint16`, so the milliseconds are clamped to
            // 0..32767.
            TKVX_G_Scheme* scheme = section && section->Track() ? section->Track()->TimingScheme() : nullptr;
            if (scheme)
                scheme->MinLapTime = qint16(std::clamp(ms, 0, 32767));
        };
}

TCore_RaceManager::~TCore_RaceManager() {
    // The callback captures `this`, so it is removed before the manager goes away.
    if (TCore_RaceConfig* config = Config())
        config->OnOffTimeSet = nullptr;
    // The timers stop before the members their handlers use are destroyed.
    for (TTimer* timer : {FClockTimer.get(), FAfterTimeTimer.get(), FIdleTimer.get(), FRefreshTimer.get()})
        timer->Stop();
    FHeldPassings.clear();
    FSectionManager->Clear();
    FLapStore->OnChanged = nullptr;
}

void TCore_RaceManager::StoreRun(const TKVX_Group& group, const QDateTime& start) {
    // Reset first, so a failed or skipped insert leaves no key of an earlier run; `FinishRace`
    // only marks a nonzero key as finished.
    FRunKey = 0;
    TdmFFClient* client = Client();
    if (!client || !client->Connected())
        return;
    // `first_lap` stores the lap key before this run, the same boundary `DeleteHeatLaps` uses.
    const std::optional<qint64> key =
        client->InsertRow(QStringLiteral("heat_run"), {{QStringLiteral("group_id"), group.Key},
                                                       {QStringLiteral("g_nr"), group.Number},
                                                       {QStringLiteral("g_type"), group.RaceKind},
                                                       {QStringLiteral("first_lap"), FRunStartKey},
                                                       {QStringLiteral("starttime"), start.toString(Qt::ISODateWithMs)},
                                                       {QStringLiteral("finished"), 0}});
    if (key)
        FRunKey = *key;
    else
        LogError(QStringLiteral("The start of the heat could not be stored; a page of its laps written at a later "
                                "start may not tell it from an earlier run of its group."));
}

// Puts the heat state back to none and sets all four timers to repeat. The intervals here are only
// initial; `ArmNextSecond` later sets each clock and after-time interval to the time left to the
// next whole second.
void TCore_RaceManager::Init() {
    FTrackCondition = 0;
    FAllDry = true;
    FState.store(kNoHeat);
    FStartMode = 1;
    const struct {
        TTimer* timer;
        int interval;
        std::function<void()> handler;
    } timers[] = {
        {FClockTimer.get(), 1000, [this] { TickClock(); }},
        {FAfterTimeTimer.get(), 1000, [this] { TickAfterTime(); }},
        {FIdleTimer.get(), 1000, [this] { CheckIdle(); }},
        {FRefreshTimer.get(), 500, [this] { RefreshDisplay(true); }},
    };
    for (const auto& t : timers) {
        t.timer->Stop();
        t.timer->SetSingleShot(false);
        t.timer->SetInterval(t.interval);
        t.timer->OnTimeout = t.handler;
    }
    FEvent->Key = 1;
}

quint32 TCore_RaceManager::OffTimeMs() {
    TCore_RaceConfig* config = Config();
    // A negative configured off-time becomes 0.
    return config ? quint32(std::max(config->GetOffTime(), 0)) : 3000;
}

quint32 TCore_RaceManager::MediumTimeMs() {
    const TCore_RaceConfig* config = Config();
    return config ? config->MediumTime : 3000;
}

quint32 TCore_RaceManager::TrendOffsetMs() {
    const TCore_RaceConfig* config = Config();
    return config ? config->TrendOffset : 150;
}

quint32 TCore_RaceManager::ConfiguredRaceTimeS() {
    const TCore_RaceConfig* config = Config();
    return config ? config->RaceTime : 3000;
}

qint32 TCore_RaceManager::MaxIdleTimeS() {
    const TCore_RaceConfig* config = Config();
    return config ? config->MaxIdleTime : 300;
}

// The error goes to the log (or `qWarning`), to the system messages and to the hook. Each step is
// skipped on its own when its target is missing.
void TCore_RaceManager::ReportError(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
    else
        qWarning("%s", qPrintable(text));
    if (Core && Core->SystemMessage())
        Core->SystemMessage()->Add(TSystemMessage::kError, kNoticeTitle, text);
    if (FHooks.ReportError)
        FHooks.ReportError(text);
}

void TCore_RaceManager::TellWaitingLaps() {
    const int waiting = FLapStore->WaitingCount();
    // Acts only when the count changed, so repeated store changes with the same count add no
    // notices.
    if (waiting == FToldWaiting)
        return;
    const int before = std::exchange(FToldWaiting, waiting);
    TCore_SystemMessage* notices = Core ? Core->SystemMessage() : nullptr;
    // One notice says how many wait: it gives way to the next count.
    if (notices && !FWaitingNotice.isEmpty())
        notices->Withdraw(kNoticeTitle, FWaitingNotice);
    FWaitingNotice.clear();
    if (waiting > 0) {
        FWaitingNotice =
            waiting == 1
                ? QStringLiteral("1 passing could not be written to the database yet (is the disk full?). It is "
                                 "counted, kept and written as soon as the database takes it.")
                : QStringLiteral("%1 passings could not be written to the database yet (is the disk full?). They are "
                                 "counted, kept and written as soon as the database takes them.")
                      .arg(waiting);
        // Only the rise from zero is logged. A later change of the count only replaces the notice.
        if (before == 0)
            LogError(FWaitingNotice);
        if (notices)
            notices->Add(TSystemMessage::kError, kNoticeTitle, FWaitingNotice);
        if (FHooks.ReportError)
            FHooks.ReportError(FWaitingNotice);
        return;
    }
    // Rows that went with their heat (an abandoned heat) were never written.
    const int written = FLapStore->WrittenCount();
    // The count dropped to 0 with nothing written (for example, the rows were deleted with an
    // abandoned heat): no message.
    if (written == 0)
        return;
    const QString text = written == 1
                             ? QStringLiteral("The waiting passing was written to the database.")
                             : QStringLiteral("The %1 waiting passings were written to the database.").arg(written);
    LogInfo(text);
    if (notices)
        notices->Add(TSystemMessage::kInformation, kNoticeTitle, text);
}

void TCore_RaceManager::WriteWaitingLapsAtExit() {
    // Returns quietly when every waiting row was written; otherwise the count left over is logged.
    if (FLapStore->WriteWaiting())
        return;
    LogError(QStringLiteral("Passings not written to the database before the program ended: %1.")
                 .arg(FLapStore->WaitingCount()));
}

void TCore_RaceManager::SetRaceDialog(QObject* form) {
    FRaceForm = form;
    // All three kind managers get the same form.
    for (int kind : {kTraining, kQualifying, kFinal})
        RaceManagerOfKind(kind)->SetRaceDialog(form);
}

// The training and final managers are handled through the qualifying manager's type.
TRace_QualyRaceManager* TCore_RaceManager::RaceManagerOfKind(int raceKind) const {
    switch (raceKind) {
    case kTraining:
        return FTrainingRaceManager.get();
    case kQualifying:
        return FQualyRaceManager.get();
    case kFinal:
        return FFinalRaceManager.get();
    default:
        return nullptr;
    }
}

void TCore_RaceManager::SelectSection(int index) {
    // Each kind manager is given the newly selected section before the hook runs, so the hook sees
    // them updated.
    FSectionManager->SelectSection(index);
    for (int kind : {kTraining, kQualifying, kFinal})
        RaceManagerOfKind(kind)->SetSection(FSectionManager->CurrentSection());
    if (FHooks.SectionChanged)
        FHooks.SectionChanged();
}

TKVX_Section* TCore_RaceManager::GetCurrentSection() const {
    return FSectionManager->CurrentSection();
}

TKVX_Group* TCore_RaceManager::CurrentGroup() const {
    const TKVX_Section* section = GetCurrentSection();
    return section ? CurrentGroupOfKind(section->RaceKind) : nullptr;
}

TKVX_Group* TCore_RaceManager::CurrentGroupOfKind(int raceKind) const {
    const TKVX_Section* section = GetCurrentSection();
    if (!section)
        return nullptr;
    // Each race kind has its own group manager in the section; an unknown kind gives no group.
    const TRace_GroupManager* groups = raceKind == kTraining     ? section->TrainingGroupManager()
                                       : raceKind == kQualifying ? section->QualyGroupManager()
                                       : raceKind == kFinal      ? section->FinalGroupManager()
                                                                 : nullptr;
    return groups ? groups->CurrentGroup() : nullptr;
}

void TCore_RaceManager::SetRaceTime(quint32 seconds) {
    FElapsed = 0;
    FTimeOver = false;
    FRaceTime = seconds;
    // A race time above the `qint32` maximum is capped in the remaining seconds.
    FRemaining = qint32(std::min<quint32>(seconds, std::numeric_limits<qint32>::max()));
    MarkClockZero();
}

void TCore_RaceManager::SetElapsedSeconds(qint32 seconds) {
    FElapsed = seconds;
    MarkClockZero();
}

// Records the zero with the elapsed and remaining seconds at that moment; each tick adds the whole
// seconds since this zero to these snapshots. A running clock timer is re-armed to fire one second
// after the new zero.
void TCore_RaceManager::MarkClockZero(std::optional<qint64> zeroSteadyMs) {
    const qint64 now = zeroSteadyMs.value_or(TClock::Current().SteadyMs());
    FClockZeroSteadyMs = now;
    FElapsedAtZero = FElapsed;
    FRemainingAtZero = FRemaining;
    if (FClockTimer->IsActive())
        ArmNextSecond(*FClockTimer, now, 0, now);
}

void TCore_RaceManager::StartRace() {
    // Passings held by the last finish belong before this start.
    FFinishing = false;
    ReleaseHeldPassings();
    FAllDry = true;
    TKVX_Section* section = GetCurrentSection();
    // Without a section the held passings are still released, but nothing starts.
    if (!section)
        return;
    // Laps of this run get keys above this value; deleting a run's laps relies on it.
    FRunStartKey = LastLapKey();
    FState.store(kRunning);
    // The heat's zero: the decoder counts from here, whatever the writes below take.
    const qint64 zero = TClock::Current().SteadyMs();
    // Only start mode 1 resets the decoder time.
    if (FStartMode == 1 && FHooks.ResetDecoderTime)
        FHooks.ResetDecoderTime(zero);
    FIdleTimer->Start();
    FIdleCheckSteadyMs = TClock::Current().SteadyMs();
    StartClock();
    // Stays 0 (counting down) when the section's kind has no kind manager.
    FCountMode = 0;
    if (TRace_QualyRaceManager* kindManager = RaceManagerOfKind(section->RaceKind)) {
        FCountMode = kindManager->CountMode();
        kindManager->ClearCommonStart();
        kindManager->InitHeat(FRaceTime, FCountMode, FRunStartKey);
        const TKVX_Group* group = CurrentGroupOfKind(section->RaceKind);
        TKVX_Heat* heat = group ? group->CurrentHeat() : nullptr;
        if (heat && heat->HeatData()) {
            heat->HeatData()->StartTime = TClock::Current().Now();
            heat->HeatData()->SetModes(FStartMode, FHeatDataEndMode);
            // Stored now, so the heat's row shows when it started also before its finish.
            heat->HeatData()->Update();
        }
        if (group)
            StoreRun(*group, heat && heat->HeatData() ? heat->HeatData()->StartTime : TClock::Current().Now());
    }
    // The clock timer starts before `MarkClockZero`, which then re-arms it from the shared zero.
    FClockTimer->Start();
    MarkClockZero(zero);
    FRefreshTimer->Start();
    RefreshDisplay(true);
}

void TCore_RaceManager::TickClock() {
    const qint64 now = TClock::Current().SteadyMs();
    const qint32 seconds = SecondsSince(FClockZeroSteadyMs, now);
    FElapsed = qint32(std::min<qint64>(qint64(FElapsedAtZero) + seconds, std::numeric_limits<qint32>::max()));
    bool over = false;
    // Count modes 0 and 2 count down; any other mode only counts elapsed time.
    const bool countingDown = FCountMode == 0 || FCountMode == 2;
    if (countingDown) {
        // Example: 60 s remaining at zero, and a tick at 60 020 ms gives `seconds` 60 and
        // remaining 0. Elapsed is then set to the elapsed time at zero plus 60, and time over
        // falls at zero + 60 000 ms.
        FRemaining = qint32(std::max<qint64>(qint64(FRemainingAtZero) - seconds, std::numeric_limits<qint32>::min()));
        // Over once, when the time really is; the clock stops at the race time.
        if (FRemainingAtZero > 0 && FRemaining <= 0) {
            FElapsed =
                qint32(std::min<qint64>(qint64(FElapsedAtZero) + FRemainingAtZero, std::numeric_limits<qint32>::max()));
            FRemaining = 0;
            FTimeOver = true;
            // Taken from the zero, not from `now`, so the after-time starts when the time really
            // ran out, even after a late tick.
            FTimeOverSteadyMs = FClockZeroSteadyMs + qint64(FRemainingAtZero) * kTickMs;
            over = true;
        }
    }
    // The peers hear the time the heat really has left (0 while it counts up).
    if (Core && Core->DataInterface())
        Core->DataInterface()->UpdateClock(0, quint32(std::max(FElapsed, 0)),
                                           countingDown ? quint32(std::max(FRemaining, 0)) : 0);
    if (over) {
        FClockTimer->Stop();
        StartAfterTimeAt(FTimeOverSteadyMs);
    } else {
        ArmNextSecond(*FClockTimer, FClockZeroSteadyMs, seconds, now);
    }
    DoClockTick();
}

// Ends the race time as of now; the clock path uses `StartAfterTimeAt` with the computed end.
void TCore_RaceManager::StartAfterTime() {
    StartAfterTimeAt(TClock::Current().SteadyMs());
}

// The after-time length comes from the kind manager's extra seconds. With none, or no kind
// manager, the state goes straight to time over. During the after-time the state is left as it
// was.
void TCore_RaceManager::StartAfterTimeAt(qint64 overSteadyMs) {
    if (FHooks.OnTimeUp)
        FHooks.OnTimeUp();
    FAfterTime = 0;
    const TKVX_Section* section = GetCurrentSection();
    if (const TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr)
        FAfterTime = qint32(std::min<quint32>(kindManager->ExtraSeconds(), std::numeric_limits<qint32>::max()));
    if (FAfterTime > 0) {
        FAfterTimeZeroSteadyMs = overSteadyMs;
        FAfterTimeAtZero = FAfterTime;
        const qint64 now = TClock::Current().SteadyMs();
        // The time was over a while ago (the program did not run): the after-time gone since counts.
        if (SecondsSince(overSteadyMs, now) > 0) {
            TickAfterTime();
        } else {
            ArmNextSecond(*FAfterTimeTimer, overSteadyMs, 0, now);
            DoClockTick();
        }
    } else {
        FState.store(kTimeOver);
    }
}

// Example: 30 s of after-time from an end at 60 000 ms, and a tick at 75 050 ms gives 15 s left.
// At 0 the timer stops, the state becomes time over and the kind manager finishes all.
void TCore_RaceManager::TickAfterTime() {
    const qint64 now = TClock::Current().SteadyMs();
    const qint32 seconds = SecondsSince(FAfterTimeZeroSteadyMs, now);
    FAfterTime = qint32(std::max<qint64>(qint64(FAfterTimeAtZero) - seconds, 0));
    DoClockTick();
    if (FAfterTime > 0) {
        ArmNextSecond(*FAfterTimeTimer, FAfterTimeZeroSteadyMs, seconds, now);
    } else {
        FAfterTimeTimer->Stop();
        FState.store(kTimeOver);
        const TKVX_Section* section = GetCurrentSection();
        if (TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr)
            kindManager->FinishAll();
    }
}

// Stops the clock and starts the after-time from now, whatever the remaining race time is.
void TCore_RaceManager::EndRaceTime() {
    FClockTimer->Stop();
    StartAfterTime();
    DoClockTick();
}

void TCore_RaceManager::StopAfterTime() {
    FAfterTimeTimer->Stop();
}

// Only counting-down modes restart; in other modes this does nothing.
void TCore_RaceManager::RestartCountdown() {
    if (FCountMode == 0 || FCountMode == 2) {
        FElapsed = 0;
        FRemaining = qint32(std::min<quint32>(FRaceTime, std::numeric_limits<qint32>::max()));
        MarkClockZero();
    }
}

// With the clock marked not started, the next passing that is not stale takes the heat start
// again.
void TCore_RaceManager::ResetStartTime() {
    FClockStarted = false;
    FFirstPassingTime = 0;
    FHeatStartTime = TClock::Current().Now();
    FHeatStartSteadyMs = TClock::Current().SteadyMs();
}

void TCore_RaceManager::StartClock() {
    // Only the first call after a reset sets the heat start, so a passing that already started the
    // clock keeps its time.
    if (FClockStarted)
        return;
    FClockStarted = true;
    FHeatStartTime = TClock::Current().Now();
    FHeatStartSteadyMs = TClock::Current().SteadyMs();
    FFirstPassingTime = 0;
    if (FHooks.EnablePanel)
        FHooks.EnablePanel(true);
}

void TCore_RaceManager::TellParticipantsChanged() {
    if (FHooks.ParticipantsChanged)
        FHooks.ParticipantsChanged();
}

// The kind manager redraws its grid with the current heat state. The refresh timer calls this
// every 500 ms while a heat runs.
void TCore_RaceManager::RefreshDisplay(bool notify) {
    const TKVX_Section* section = GetCurrentSection();
    if (TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr)
        kindManager->RefreshGrid(HeatState(), notify);
}

void TCore_RaceManager::RefreshRowOf(const TCore_RaceResults* results) {
    const TKVX_Section* section = GetCurrentSection();
    if (TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr)
        kindManager->RefreshRowOf(results, HeatState());
}

// Once one passing during running or time over has track condition 1, `FAllDry` stays false until
// the next start.
void TCore_RaceManager::UpdateDryFlag() {
    const quint8 state = HeatState();
    if ((state == kRunning || state == kTimeOver) && FTrackCondition == 1)
        FAllDry = false;
}

void TCore_RaceManager::DoClockTick() {
    if (FHooks.OnClockTick)
        FHooks.OnClockTick();
}

void TCore_RaceManager::CheckIdle() {
    const TKVX_Section* section = GetCurrentSection();
    const TKVX_Group* group = section ? CurrentGroupOfKind(section->RaceKind) : nullptr;
    if (!group)
        return;
    // Example for the check below: with a maximum of 300 s, a gap of 300 999 ms truncates to 300
    // 000, which is not more than the maximum; a gap of 301 000 ms restarts the member's run.
    const qint64 maxIdleMs = qint64(MaxIdleTimeS()) * 1000;
    const qint64 now = TClock::Current().SteadyMs();
    // A check that comes far later than its period finds a program that did not run: what the
    // drivers passed meanwhile may still wait on the line. The next check judges.
    const qint64 lastCheck = std::exchange(FIdleCheckSteadyMs, now);
    // Example: checks due every 1000 ms but 2500 ms apart are skipped. A negative last check time
    // is never treated as late.
    if (lastCheck >= 0 && now - lastCheck > 2 * kTickMs)
        return;
    bool restarted = false;
    for (TKVX_UserAdds* entry : group->Members()) {
        TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr;
        // A member who has not passed since his counter was prepared has nothing to clear.
        if (!results || results->LastPassingSteadyMs() < 0)
            continue;
        // Whole seconds, as the idle time is given.
        if ((now - results->LastPassingSteadyMs()) / 1000 * 1000 > maxIdleMs) {
            results->RestartRun();
            restarted = true;
        }
    }
    // The grid is redrawn only when at least one member's run was restarted.
    if (restarted)
        RefreshDisplay(true);
}

// The transmission log is optional. Without it the log is reported as inactive, and the setters
// and the clear do nothing.
bool TCore_RaceManager::IsTxLogActive() const {
    return FTxLog && FTxLog->LoggingOn();
}

void TCore_RaceManager::SetTxLogActive(bool on) {
    if (FTxLog)
        FTxLog->SetLogging(on);
}

void TCore_RaceManager::ClearTxLog() {
    if (FTxLog)
        FTxLog->ClearLog();
}

// Only laps with keys above `FRunStartKey` are deleted, so earlier runs of the same group and heat
// keep theirs. The in-memory store drops its rows only after the SQL succeeded.
bool TCore_RaceManager::DeleteHeatLaps(quint32 groupKey, quint32 heatNumber) {
    if (!RunSql(QStringLiteral("DELETE FROM laps where group_id = ? and h_nr = ? and key > ?;"),
                {groupKey, heatNumber, FRunStartKey}))
        return false;
    FLapStore->DeleteHeat(groupKey, heatNumber, FRunStartKey);
    return true;
}

// The highest lap key, from the database and from rows still waiting in the lap store, so a
// waiting row is not taken for part of a later run. Without a database only the waiting rows
// count. The result is clamped to the `quint32` range.
quint32 TCore_RaceManager::LastLapKey() {
    TdmFFClient* client = Client();
    qint64 key = 0;
    if (client && client->Connected())
        client->SelectSql(QStringLiteral("SELECT max(key) FROM laps;"), {},
                          [&](const QSqlRecord& row) { key = row.value(0).toLongLong(); });
    if (Core && Core->RaceManager())
        key = std::max<qint64>(key, Core->RaceManager()->LapStore().LastWaitingKey());
    return quint32(std::clamp<qint64>(key, 0, std::numeric_limits<quint32>::max()));
}

// Removes every result row of the group and heat; unlike the laps, results are not limited to the
// run.
bool TCore_RaceManager::DeleteHeatResults(quint32 groupKey, quint32 heatNumber) {
    return RunSql(QStringLiteral("DELETE FROM results where group_id = ? and h_nr = ?;"), {groupKey, heatNumber});
}

void TCore_RaceManager::ProcessPassing(std::unique_ptr<TKVX_Lap> lap) {
    // A null passing is ignored and is not logged.
    if (!lap)
        return;
    // A finish lets events run (progress window, reports): what arrives meanwhile waits for the
    // heat reset, so it neither disappears nor counts into the heat being stored.
    if (FFinishing) {
        FHeldPassings.push_back(std::move(lap));
        return;
    }
    ProcessOnePassing(std::move(lap));
}

void TCore_RaceManager::ProcessOnePassing(std::unique_ptr<TKVX_Lap> lap) {
    TKVX_UserAdds* entry = nullptr;
    int clubIndex = 0;
    TKVX_Section* section = GetCurrentSection();
    if (section) {
        // A stale time is no reference for the heat's clock.
        if (!FClockStarted && !lap->StaleTime) {
            FClockStarted = true;
            FHeatStartTime = TClock::Current().Now();
            FHeatStartSteadyMs = TClock::Current().SteadyMs();
            FFirstPassingTime = lap->LTime;
            if (FHooks.EnablePanel)
                FHooks.EnablePanel(true);
        }
        lap->TrackCondition = FTrackCondition;
        const int kind = section->RaceKind;
        // The kind manager finds the entry the passing belongs to and sets `clubIndex`. A null
        // entry still reaches the transmission log below.
        if (TRace_QualyRaceManager* kindManager = RaceManagerOfKind(kind))
            entry = kindManager->ProcessPassing(*lap, HeatState(), clubIndex);
        UpdateDryFlag();
        if (entry) {
            // Car numbers are asked for kinds 0, 2, 3 and 4 only; others send 0.
            const quint32 carNumber = (kind == 0 || kind == 2 || kind == 3 || kind == 4) ? entry->CarNumber(kind) : 0;
            // The peers get only valid laps that have a nonzero pilot id.
            if (lap->PilotId != 0 && lap->ValidLap && Core && Core->DataInterface()) {
                const TKVX_User* user = entry->User();
                Core->DataInterface()->UpdateLapData(user ? user->LastName : QString(),
                                                     user ? user->FirstName : QString(), carNumber, lap->LTimeAbs,
                                                     lap->LTime, lap->LapNr);
            }
        }
    }
    // Every passing is logged, also one that arrived without a section.
    if (FTxLog)
        FTxLog->LogPassing(*lap, entry, clubIndex);
}

void TCore_RaceManager::ReleaseHeldPassings() {
    // Oldest first. The loop stops if a replayed passing leads to a new finish (`FFinishing` set
    // again); the rest stay held.
    while (!FHeldPassings.empty() && !FFinishing) {
        std::unique_ptr<TKVX_Lap> lap = std::move(FHeldPassings.front());
        FHeldPassings.erase(FHeldPassings.begin());
        ProcessOnePassing(std::move(lap));
    }
}

QString TCore_RaceManager::FinishRace(QObject* raceForm) {
    // A nested call (for example, from events a progress window lets run) does nothing and reports
    // no file.
    if (FInFinish)
        return QStringLiteral("-");
    // The guard clears `FInFinish` on every return, so `AbortRace` and `ResetHeat` work again
    // afterwards.
    struct TInFinish {
        bool& Flag;
        explicit TInFinish(bool& flag) : Flag(flag) { Flag = true; }
        ~TInFinish() { Flag = false; }
    } inFinish(FInFinish);
    // Times the decoder still holds belong to this heat: decided now, their passings count first.
    if (FHooks.DecideDecoderTimes)
        FHooks.DecideDecoderTimes();
    // Set after the decoder's times are decided, so those still count; passings arriving from here
    // on are held.
    FFinishing = true;
    // Starts cleared; each failure below sets it, and `ResetHeat` then keeps the heat's rows.
    FKeepHeatRows = false;
    // The heat's pages and the reset need its rows written.
    FLapStore->WriteWaiting();
    // From here on a page written later from the run's kept laps tells that it was finished.
    if (FRunKey != 0 &&
        !RunSql(QStringLiteral("UPDATE heat_run SET finished = 1 WHERE key = ?;"), {QVariant::fromValue(FRunKey)}))
        LogError(QStringLiteral("The end of the heat could not be stored with its run."));
    QString reportFile = QStringLiteral("-");
    // The clock is marked not started, so the next heat takes a fresh start time.
    FClockStarted = false;
    FFirstPassingTime = 0;
    FHeatStartTime = TClock::Current().Now();
    FHeatStartSteadyMs = TClock::Current().SteadyMs();
    // In count mode 1 the race time is ended here, which also starts the after-time; that
    // after-time is stopped again just below.
    if (FCountMode == 1)
        EndRaceTime();
    // The after-time belongs to the heat being finished; it must not run into the next one.
    FAfterTimeTimer->Stop();
    FAfterTime = 0;
    // Set last: ending the race time of a heat by laps would leave it "time over", and
    // passings would count again after the finish.
    FState.store(kNoHeat);

    std::unique_ptr<TProgress> progress = FHooks.CreateProgress ? FHooks.CreateProgress(raceForm) : nullptr;
    if (progress) {
        progress->Show();
        progress->ShowStep(1, 400);
    }
    const TKVX_Section* section = GetCurrentSection();
    if (TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr) {
        TKVX_Group* group = CurrentGroupOfKind(section->RaceKind);
        // When storing results fails, the rows stay in the database so the results can still be
        // rebuilt from them.
        if (!kindManager->StoreResults()) {
            FKeepHeatRows = true;
            ReportError(QStringLiteral("The results of the heat could not be stored completely; "
                                       "its laps and results stay in the database."));
        }
        // The reset clears the live results for the next run; the standings keep this run.
        if (group)
            for (TKVX_UserAdds* entry : group->Members())
                if (TKVX_Heat* run = entry ? entry->CurrentHeat() : nullptr)
                    run->KeepRunResult();
        TKVX_Heat* heat = group ? group->CurrentHeat() : nullptr;
        if (heat && heat->HeatData()) {
            heat->HeatData()->Rating = HeatRating();
            heat->HeatData()->Started = true;
            if (!heat->HeatData()->Update()) {
                FKeepHeatRows = true;
                ReportError(QStringLiteral("The heat data could not be stored."));
            }
        }
        // The report path comes back as "-" when no heat page was written.
        reportFile = BuildReports(group, progress.get(), raceForm);
        // Rows that still wait are written later: the heat's rows stay until its report exists.
        if (const int waiting = group ? FLapStore->WaitingCount(group->Key) : 0; waiting > 0) {
            FKeepHeatRows = true;
            ReportError(QStringLiteral("The heat gets no report now: %1 of its passings are not written to the "
                                       "database yet. They are written as soon as the database takes them; the "
                                       "heat's laps and results stay in the database, and the next start writes its "
                                       "report from them.")
                            .arg(waiting));
        }
        // A kind that has a heat report writer but produced no file keeps its rows, so a later
        // report can still be built.
        if (HasHeatReportWriter(section->RaceKind) &&
            (reportFile == QStringLiteral("-") || !QFileInfo::exists(reportFile)))
            FKeepHeatRows = true;
    }
    return reportFile;
}

// Without a progress window from the caller, one is made here and destroyed when this returns.
// When rows of the group still wait after the write, the heat page is skipped and "-" is returned,
// but tables and rankings are still computed.
QString TCore_RaceManager::BuildReports(TKVX_Group* group, TProgress* progress, QObject* raceForm) {
    QString reportFile = QStringLiteral("-");
    std::unique_ptr<TProgress> own;
    if (!progress && FHooks.CreateProgress) {
        own = FHooks.CreateProgress(raceForm);
        progress = own.get();
    }
    if (progress)
        progress->Show();
    TKVX_Section* section = GetCurrentSection();
    // A heat page made while rows of the heat wait would miss their laps.
    FLapStore->WriteWaiting();
    const bool rowsWait = group && FLapStore->WaitingCount(group->Key) > 0;
    const auto step = [progress](int n) {
        if (progress)
            progress->ShowStep(n, 400);
    };
    if (section && section->RaceKind == kTraining) {
        step(2);
        FTableManager->CalcTrainingTable(section);
        step(3);
        if (FHooks.CreatePracticeHeatReport && !rowsWait)
            reportFile = FHooks.CreatePracticeHeatReport(section, group, FHeatDataEndMode);
        step(4);
        if (FHooks.CreatePracticeRanking)
            FHooks.CreatePracticeRanking(section);
    } else if (section && section->RaceKind == kQualifying) {
        step(3);
        if (FHooks.CreateOnlineReport && !rowsWait)
            reportFile = FHooks.CreateOnlineReport(section, group, FHeatDataEndMode);
    } else if (section && section->RaceKind == kFinal) {
        // The heat page shows the heat as run; the standings follow it.
        step(3);
        if (FHooks.CreateFinalHeatReport && !rowsWait)
            reportFile = FHooks.CreateFinalHeatReport(section, group, FHeatDataEndMode);
        // The final table is computed after the heat page, so the page shows the heat as run.
        step(2);
        FTableManager->CalcFinalTable(section);
        step(4);
        if (FHooks.CreateFinalRanking)
            FHooks.CreateFinalRanking(section);
    }
    if (progress)
        progress->ShowStep(5, 1500);
    return reportFile;
}

bool TCore_RaceManager::HasHeatReportWriter(int raceKind) const {
    switch (raceKind) {
    case kTraining:
        return bool(FHooks.CreatePracticeHeatReport);
    case kQualifying:
        return bool(FHooks.CreateOnlineReport);
    case kFinal:
        return bool(FHooks.CreateFinalHeatReport);
    default:
        return false;
    }
}

// Stops every timer except the idle check, restarts each member's session and deletes only this
// run's laps. It then moves the run boundary on and replays held passings.
void TCore_RaceManager::AbortRace() {
    // The heat being stored keeps its laps and results.
    if (FInFinish) {
        ReportError(QStringLiteral("The heat is being finished; it was not abandoned."));
        return;
    }
    FState.store(kAborted);
    FClockStarted = false;
    FFirstPassingTime = 0;
    FHeatStartTime = TClock::Current().Now();
    FHeatStartSteadyMs = TClock::Current().SteadyMs();
    FClockTimer->Stop();
    FRefreshTimer->Stop();
    FAfterTimeTimer->Stop();
    FAfterTime = 0;
    // Cleared before the held passings are released at the end; otherwise they would stay held.
    FFinishing = false;
    const TKVX_Section* section = GetCurrentSection();
    TKVX_Group* group = nullptr;
    if (TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr) {
        kindManager->ClearCommonStart();
        group = CurrentGroupOfKind(section->RaceKind);
    }
    if (group) {
        TKVX_Heat* heat = group->CurrentHeat();
        if (heat && heat->HeatData())
            heat->HeatData()->Started = false;
        for (TKVX_UserAdds* entry : group->Members())
            if (TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr)
                results->RestartSession(group->RaceKind);
        quint32 heatNumber = heat && heat->HeatData() ? heat->HeatData()->HeatNumber : 0;
        // Ladder finals count their laps under heat number 0.
        if (const TRace_QualyRaceManager* kindManager = RaceManagerOfKind(section->RaceKind))
            kindManager->ClearedRowsHeatNumber(group, heatNumber);
        if (!DeleteHeatLaps(group->Key, heatNumber))
            ReportError(QStringLiteral("The laps of the abandoned heat could not be deleted."));
    }
    // The next run's boundary moves past whatever laps remain.
    FRunStartKey = LastLapKey();
    ReleaseHeldPassings();
}

void TCore_RaceManager::ResetHeat() {
    // The heat being stored keeps its results until the finish is done.
    if (FInFinish)
        return;
    const TKVX_Section* section = GetCurrentSection();
    const TRace_QualyRaceManager* kindManager = section ? RaceManagerOfKind(section->RaceKind) : nullptr;
    TKVX_Group* group = kindManager ? CurrentGroupOfKind(section->RaceKind) : nullptr;
    if (group) {
        for (TKVX_UserAdds* entry : group->Members())
            if (TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr)
                results->RestartSession(group->RaceKind);
        quint32 heatNumber = 0;
        // Returns whether the finished heat left rows to clear, and sets the heat number they were
        // stored under.
        const bool rows = kindManager->ClearedRowsHeatNumber(group, heatNumber);
        // Rows of a finish that could not store everything, or whose report is missing, stay.
        if (rows && !FKeepHeatRows) {
            const bool results = DeleteHeatResults(group->Key, heatNumber);
            const bool laps = DeleteHeatLaps(group->Key, heatNumber);
            if (!results || !laps)
                ReportError(QStringLiteral("The rows of the finished heat could not be deleted."));
        }
    }
    // What the finished run left (kept rows) is no longer the current run's.
    FRunStartKey = LastLapKey();
    // Must be cleared before the release; `ReleaseHeldPassings` only runs while no finish is in
    // progress.
    FFinishing = false;
    ReleaseHeldPassings();
}

// Lets callers check which timers are running without reaching the timer objects.
bool TCore_RaceManager::ClockTimerActive() const {
    return FClockTimer->IsActive();
}
bool TCore_RaceManager::AfterTimeTimerActive() const {
    return FAfterTimeTimer->IsActive();
}
bool TCore_RaceManager::RefreshTimerActive() const {
    return FRefreshTimer->IsActive();
}
bool TCore_RaceManager::IdleTimerActive() const {
    return FIdleTimer->IsActive();
}
