/*
 * Keeps the live race values and the published grid that the peer servers read, and owns those
 * servers and their watchdog timer. Every setter writes its group with a fresh stamp from
 * NextStamp under FLock, and every getter copies a group with its stamp under the same lock, so a
 * server can spot a change by comparing stamps alone. StartInterfaces creates the servers once, in
 * the order the Voice, Board, Signal and Publisher accessors rely on, and StopInterfaces destroys
 * them. Counted laps are also kept in a bounded history ordered by sequence, from which LapsSince
 * hands a server every kept lap it has not sent.
 */
#include "Data_Interface.h"

#include "Board_Interface.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_TextIds.h"
#include "FileUtils.h"
#include "KVX_Event.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_T_Scheme.h"
#include "Platform_Clock.h"
#include "Publisher_Interface.h"
#include "Signal_Interface.h"
#include "Voice_Interface.h"

#include <algorithm>

TData_Interface::TData_Interface() = default;

TData_Interface::~TData_Interface() {
    StopInterfaces();
}

quint32 TData_Interface::TickStamp() {
    // Only the low 32 bits of the steady clock are kept, so the stamp wraps after 2^32 ms (about
    // 49.7 days); a tick that lands on 0 becomes 1.
    const quint32 tick = quint32(quint64(TClock::Current().SteadyMs()) & 0xFFFFFFFFu);
    return tick == 0 ? 1 : tick;
}

quint32 TData_Interface::NextStamp(quint32 previous) {
    const quint32 tick = TickStamp();
    // The signed difference keeps the test right across the wrap: previous 0xFFFFFFFF with tick 3
    // gives qint32(4) > 0, so 3 is taken. Previous 1000 with tick 1000 gives 1001, and another
    // write in that tick gives 1002; a next of 0 becomes 1.
    if (previous == 0 || qint32(tick - previous) > 0)
        return tick;
    const quint32 next = previous + 1;
    return next == 0 ? 1 : next;
}

void TData_Interface::StartInterfaces() {
    // Servers are created and launched only on the first start; later starts reuse them. The push
    // order fixes the indexes the Voice, Board, Signal and Publisher accessors read.
    if (FServers.empty()) {
        // Each thread starts at once and idles until its server listens.
        FServers.push_back(std::make_unique<TVoice_Interface>(*this));
        FServers.push_back(std::make_unique<TBoard_Interface>(*this));
        FServers.push_back(std::make_unique<TSignal_Interface>(*this));
        FServers.push_back(std::make_unique<TPublisher_Interface>(*this));
        for (const auto& server : FServers)
            server->Launch();
    }
    // The event texts are refreshed before any server is started, so they are current when each
    // server starts.
    RefreshEventInfo();
    // A server that listens with unchanged settings stays as it is; the test runs on its thread,
    // after any stop posted before.
    for (const auto& server : FServers)
        server->StartServer();
    // The timer is created once and restarted on every start; StopInterfaces destroys it, so a
    // start after a stop creates a new one.
    if (!FWatchdog) {
        FWatchdog = TClock::Current().CreateTimer();
        FWatchdog->SetInterval(1000);
        FWatchdog->OnTimeout = [this] { Watchdog(); };
    }
    FWatchdog->Start();
}

void TData_Interface::StopInterfaces() {
    if (FWatchdog)
        FWatchdog->Stop();
    // Each thread stops its server (its peers get close) before it ends; the servers never wait
    // for this thread, so joining them cannot deadlock.
    for (const auto& server : FServers)
        server->Terminate();
    // Clearing the list destroys every server, so the accessors return null until the next
    // StartInterfaces.
    FServers.clear();
    FWatchdog.reset();
}

void TData_Interface::ApplySettings() {
    for (const auto& server : FServers)
        server->ApplySettings();
}

void TData_Interface::LanguageChanged() {
    for (const auto& server : FServers)
        if (server->IsListening())
            server->LanguageChanged();
}

void TData_Interface::Watchdog() {
    // The timer is stopped for the pass and started again after it. A listening server is resumed
    // when its loop stamp is more than 5000 ms old: stamp 10000 with now 15001 gives 5001 and
    // resumes it, now 15000 does not.
    if (FWatchdog)
        FWatchdog->Stop();
    const qint64 now = TClock::Current().SteadyMs();
    for (const auto& server : FServers)
        if (server->IsListening() && now - server->LoopStamp() > 5000)
            server->Resume();
    if (FWatchdog)
        FWatchdog->Start();
}

TBase_Interface* TData_Interface::Voice() const {
    return FServers.size() > 0 ? FServers[0].get() : nullptr;
}
TBase_Interface* TData_Interface::Board() const {
    return FServers.size() > 1 ? FServers[1].get() : nullptr;
}
TBase_Interface* TData_Interface::Signal() const {
    return FServers.size() > 2 ? FServers[2].get() : nullptr;
}
TBase_Interface* TData_Interface::Publisher() const {
    return FServers.size() > 3 ? FServers[3].get() : nullptr;
}

void TData_Interface::PostStatusText(int panel, const QString& text) {
    // The lambda runs on FWindowContext's thread through the queued connection, and OnStatusText
    // is tested there when it runs, not when the text is posted.
    QMetaObject::invokeMethod(
        &FWindowContext,
        [this, panel, text] {
            if (OnStatusText)
                OnStatusText(panel, text);
        },
        Qt::QueuedConnection);
}

void TData_Interface::RefreshEventInfo() {
    // The values are gathered outside the lock and written in one locked step; without a race
    // manager or event all three texts become empty. IdentKey and the stamp stay as they are, so a
    // refresh alone does not show as a change.
    TEventValues info;
    if (Core && Core->RaceManager() && Core->RaceManager()->Event()) {
        const TKVX_Event& event = *Core->RaceManager()->Event();
        info.Name = event.Name;
        info.DateText =
            event.DateRangeText(Core->Language() ? Core->Language()->GetText(TextId::kEventDateRange) : QString());
        // The logo must lie in the event's own image folder.
        if (event.Key != 0 && event.OwnLogo && event.OwnLogoFile && IsNameInsideFolder(event.LogoFileName) &&
            IsNameInsideFolder(event.ReportBaseName()))
            info.OwnLogoFile = "Reports/" + event.ReportBaseName() + "/Layout/Images/" + event.LogoFileName;
    }
    std::lock_guard guard(FLock);
    FEvent.Name = info.Name;
    FEvent.DateText = info.DateText;
    FEvent.OwnLogoFile = info.OwnLogoFile;
}

void TData_Interface::UpdateClock(quint32 raceTime, quint32 elapsed, quint32 remaining) {
    {
        // The clock is written in its own scope so FLock is free again before SetRemainingMinutes
        // and SetRemainingSeconds lock it; std::mutex is not recursive.
        std::lock_guard guard(FLock);
        FClock.RaceTime = raceTime;
        FClock.Elapsed = elapsed;
        FClock.Remaining = remaining;
        FClock.Stamp = NextStamp(FClock.Stamp);
    }
    // With elapsed 0 nothing more is set. Otherwise remaining 120 sets 2 minutes, 60 sets 1
    // minute, 50 sets 50 seconds, 0 sets 0 seconds, and 75 or 45 set nothing; each such call
    // renews the stamp even when the value repeats.
    if (elapsed == 0)
        return;
    if (remaining >= 60 && remaining % 60 == 0)
        SetRemainingMinutes(quint16(remaining / 60));
    if (remaining < 60 && remaining % 10 == 0)
        SetRemainingSeconds(quint16(remaining));
}

void TData_Interface::SetRemainingMinutes(quint16 minutes) {
    std::lock_guard guard(FLock);
    FRemainingMinutes = {minutes, NextStamp(FRemainingMinutes.Stamp)};
}

void TData_Interface::SetRemainingSeconds(quint16 seconds) {
    std::lock_guard guard(FLock);
    FRemainingSeconds = {seconds, NextStamp(FRemainingSeconds.Stamp)};
}

void TData_Interface::UpdateLapData(const QString& name, const QString& firstName, quint32 carNumber,
                                    quint32 absoluteTime, quint32 lapTime, quint32 lapNumber) {
    TLapValues lap;
    lap.Name = name;
    lap.FirstName = firstName;
    lap.CarNumber = carNumber;
    lap.AbsoluteTime = absoluteTime;
    lap.LapTime = lapTime;
    lap.LapNumber = lapNumber;
    // Each lap gets the sequence one above the last, so the history stays sorted by sequence as
    // LapsSince needs; past 1024 laps the oldest is dropped.
    std::lock_guard guard(FLock);
    lap.Stamp = NextStamp(FLap.Stamp);
    lap.Sequence = FLap.Sequence + 1;
    FLapHistory.push_back(lap);
    if (FLapHistory.size() > kLapHistory)
        FLapHistory.pop_front();
    FLap = std::move(lap);
}

std::vector<TData_Interface::TLapValues> TData_Interface::LapsSince(quint64 sequence) const {
    std::lock_guard guard(FLock);
    std::vector<TLapValues> laps;
    // upper_bound finds the first kept lap above the given sequence: with laps 5 to 9 kept, 7
    // yields 8 and 9, 0 yields all five, and 9 or more yields none. Laps dropped from the history
    // before being fetched are not returned.
    auto it = std::upper_bound(FLapHistory.begin(), FLapHistory.end(), sequence,
                               [](quint64 s, const TLapValues& lap) { return s < lap.Sequence; });
    laps.assign(it, FLapHistory.end());
    return laps;
}

quint64 TData_Interface::LapSequence() const {
    std::lock_guard guard(FLock);
    return FLap.Sequence;
}

void TData_Interface::UpdateEventData(qint64 identKey) {
    // The texts are refreshed before the stamp moves, so a reader that sees the new stamp also
    // sees the new texts; the logo request is raised last.
    RefreshEventInfo();
    {
        std::lock_guard guard(FLock);
        FEvent.IdentKey = identKey;
        FEvent.Stamp = NextStamp(FEvent.Stamp);
    }
    FLogoUpdateRequested.store(true);
}

void TData_Interface::SetOffTime(qint64 offTimeMs) {
    std::lock_guard guard(FLock);
    // 70000 ms becomes 65535 and a negative time 0.
    FOffTime = {quint16(std::clamp<qint64>(offTimeMs, 0, 0xFFFF)), NextStamp(FOffTime.Stamp)};
}

void TData_Interface::SetDischarge(qint32 carNumber) {
    std::lock_guard guard(FLock);
    // A negative car number becomes 0; Second is always written as 0.
    FDischarge = {std::max(carNumber, 0), 0, NextStamp(FDischarge.Stamp)};
}

void TData_Interface::SignalReset() {
    std::lock_guard guard(FLock);
    FResetStamp = NextStamp(FResetStamp);
}

void TData_Interface::PublishRows(const std::vector<TInterfaceData>& rows) {
    // With 60 rows given only the first 50 are copied and RecordCount becomes 50.
    const int count = std::min<int>(int(rows.size()), kMaxRecords);
    std::lock_guard guard(FLock);
    for (int i = 0; i < count; ++i)
        FGrid.Rows[size_t(i)] = rows[size_t(i)];
    FGrid.RecordCount = count;
    FGrid.Stamp = NextStamp(FGrid.Stamp);
}

bool TData_Interface::UpdateGrid(const TKVX_Group* group) {
    // A null group changes nothing, not even the stamp, and returns false.
    if (!group)
        return false;
    // The race configuration can hold the rows back; the stamp is renewed all the same.
    if (Core && Core->RaceConfig() && Core->RaceConfig()->PublishFlag) {
        std::lock_guard guard(FLock);
        FGrid.Stamp = NextStamp(FGrid.Stamp);
        return true;
    }
    const int count = std::min(group->OrderCount(), kMaxRecords);
    int raceKind;
    int selector;
    // Kinds 3 and 2 take the best-n column from the rule's scheme, or 0 when the group has no rule
    // or scheme; kind 4 always uses 0.
    switch (group->RaceKind) {
    case 3: {
        const TKVX_H_Scheme* scheme = group->Rule() ? group->Rule()->QualyScheme() : nullptr;
        raceKind = 3;
        selector = scheme ? scheme->BestNColumn : 0;
        break;
    }
    case 2: {
        const TKVX_T_Scheme* scheme = group->Rule() ? group->Rule()->TrainingScheme() : nullptr;
        raceKind = 2;
        selector = scheme ? scheme->BestNColumn : 0;
        break;
    }
    case 4:
        raceKind = 4;
        selector = 0;
        break;
    default:
        // Other kinds have no scheme to fill their rows from: their rows are published empty, so
        // no row of an earlier heat stays on the peers' screens.
        raceKind = -1;
        selector = 0;
        break;
    }
    // Rows are filled outside the lock from a copy of the published ones, then swapped in whole.
    TGridValues grid = Grid();
    // Rows at or beyond count keep the values they had in the copy.
    for (int i = 0; i < count; ++i) {
        if (raceKind >= 0)
            grid.Rows[size_t(i)].Fill(i + 1, group->OrderItem(i), raceKind, selector);
        else
            grid.Rows[size_t(i)].Clear();
    }
    std::lock_guard guard(FLock);
    FGrid.Rows = std::move(grid.Rows);
    FGrid.RecordCount = count;
    FGrid.Stamp = NextStamp(FGrid.Stamp);
    return true;
}

// The index is checked against kMaxRecords, not RecordCount, so a row past the count comes back
// with whatever it last held.
std::optional<TInterfaceData> TData_Interface::GetRecord(int index) const {
    if (index < 0 || index >= kMaxRecords)
        return std::nullopt;
    std::lock_guard guard(FLock);
    return FGrid.Rows[size_t(index)];
}

int TData_Interface::RecordCount() const {
    std::lock_guard guard(FLock);
    return FGrid.RecordCount;
}

void TData_Interface::SetRecordCount(int count) {
    std::lock_guard guard(FLock);
    // The count is clamped to 0..50 and the stamp is not renewed, so a server comparing stamps
    // does not see this change by itself.
    FGrid.RecordCount = std::clamp(count, 0, kMaxRecords);
}

TInterfaceData TData_Interface::SpareRecord() const {
    std::lock_guard guard(FLock);
    return FSpare;
}

TData_Interface::TGridValues TData_Interface::Grid() const {
    std::lock_guard guard(FLock);
    return FGrid;
}

#define QUENDRA_BLACKBOARD_GETTER(Type, Name, Field)                                                                   \
    TData_Interface::Type TData_Interface::Name() const {                                                              \
        std::lock_guard guard(FLock);                                                                                  \
        return Field;                                                                                                  \
    }

QUENDRA_BLACKBOARD_GETTER(TClockValues, Clock, FClock)
QUENDRA_BLACKBOARD_GETTER(TWordValue, RemainingMinutes, FRemainingMinutes)
QUENDRA_BLACKBOARD_GETTER(TWordValue, RemainingSeconds, FRemainingSeconds)
QUENDRA_BLACKBOARD_GETTER(TLapValues, LapData, FLap)
QUENDRA_BLACKBOARD_GETTER(TEventValues, EventData, FEvent)
QUENDRA_BLACKBOARD_GETTER(TWordValue, OffTime, FOffTime)
QUENDRA_BLACKBOARD_GETTER(TDischargeValues, Discharge, FDischarge)
QUENDRA_BLACKBOARD_GETTER(TGroupInfo, GroupInfo, FGroupInfo)
QUENDRA_BLACKBOARD_GETTER(TRecordInfo, RecordInfo, FRecordInfo)
QUENDRA_BLACKBOARD_GETTER(TWordValue, Countdown, FCountdown)
QUENDRA_BLACKBOARD_GETTER(TDivergence, Divergence, FDivergence)
QUENDRA_BLACKBOARD_GETTER(TAfterTime, AfterTime, FAfterTime)
QUENDRA_BLACKBOARD_GETTER(TTicker, Ticker, FTicker)
QUENDRA_BLACKBOARD_GETTER(TTicketing, Ticketing, FTicketing)
QUENDRA_BLACKBOARD_GETTER(TFinished, Finished, FFinished)
QUENDRA_BLACKBOARD_GETTER(TNextGroup, NextGroup, FNextGroup)

#undef QUENDRA_BLACKBOARD_GETTER

quint32 TData_Interface::ResetStamp() const {
    std::lock_guard guard(FLock);
    return FResetStamp;
}
