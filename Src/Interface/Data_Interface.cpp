#include "Data_Interface.h"

#include "Core.h"
#include "Core_RaceConfig.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "Platform_Clock.h"

#include <algorithm>

quint32 TData_Interface::TickStamp() {
    const quint32 tick = quint32(quint64(TClock::Current().SteadyMs()) & 0xFFFFFFFFu);
    return tick == 0 ? 1 : tick;
}

void TData_Interface::UpdateClock(quint32 raceTime, quint32 elapsed, quint32 remaining) {
    {
        std::lock_guard guard(FLock);
        FClock.RaceTime = raceTime;
        FClock.Elapsed = elapsed;
        FClock.Remaining = remaining;
        FClock.Stamp = TickStamp();
    }
    if (elapsed == 0)
        return;
    if (remaining >= 60 && remaining % 60 == 0)
        SetRemainingMinutes(quint16(remaining / 60));
    if (remaining < 60 && remaining % 10 == 0)
        SetRemainingSeconds(quint16(remaining));
}

void TData_Interface::SetRemainingMinutes(quint16 minutes) {
    std::lock_guard guard(FLock);
    FRemainingMinutes = {minutes, TickStamp()};
}

void TData_Interface::SetRemainingSeconds(quint16 seconds) {
    std::lock_guard guard(FLock);
    FRemainingSeconds = {seconds, TickStamp()};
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
    lap.Stamp = TickStamp();
    std::lock_guard guard(FLock);
    FLap = std::move(lap);
}

void TData_Interface::UpdateEventData(qint64 identKey) {
    {
        std::lock_guard guard(FLock);
        FEvent = {identKey, TickStamp()};
    }
    FLogoUpdateRequested.store(true);
}

void TData_Interface::SetOffTime(quint16 offTimeMs) {
    std::lock_guard guard(FLock);
    FOffTime = {offTimeMs, TickStamp()};
}

void TData_Interface::SetDischarge(qint32 carNumber) {
    std::lock_guard guard(FLock);
    FDischarge = {std::max(carNumber, 0), 0, TickStamp()};
}

void TData_Interface::SignalReset() {
    std::lock_guard guard(FLock);
    FResetStamp = TickStamp();
}

void TData_Interface::PublishRows(const std::vector<TInterfaceData>& rows) {
    const int count = std::min<int>(int(rows.size()), kMaxRecords);
    std::lock_guard guard(FLock);
    for (int i = 0; i < count; ++i)
        FGrid.Rows[size_t(i)] = rows[size_t(i)];
    FGrid.RecordCount = count;
    FGrid.Stamp = TickStamp();
}

bool TData_Interface::UpdateGrid(const TKVX_Group* group) {
    if (!group)
        return false;
    // The race configuration can hold the rows back; the stamp is renewed all the same.
    if (Core && Core->RaceConfig() && Core->RaceConfig()->PublishFlag) {
        std::lock_guard guard(FLock);
        FGrid.Stamp = TickStamp();
        return true;
    }
    const int count = std::min(group->OrderCount(), kMaxRecords);
    int raceKind;
    int selector;
    switch (group->RaceKind) {
    case 3: {
        const TKVX_H_Scheme* scheme = group->Rule() ? group->Rule()->QualyScheme() : nullptr;
        raceKind = 3;
        selector = scheme ? scheme->BestNColumn : 0;
        break;
    }
    case 2:
        raceKind = 2; // no training scheme exists, so its best-n column is the default
        selector = 0;
        break;
    case 4:
        raceKind = 4;
        selector = 0;
        break;
    default:
        // Other kinds have no scheme to fill their rows from: the rows stay as they were.
        raceKind = -1;
        selector = 0;
        break;
    }
    // Rows are filled outside the lock from a copy of the published ones, then swapped in whole.
    TGridValues grid = Grid();
    if (raceKind >= 0)
        for (int i = 0; i < count; ++i)
            grid.Rows[size_t(i)].Fill(i + 1, group->OrderItem(i), raceKind, selector);
    std::lock_guard guard(FLock);
    FGrid.Rows = grid.Rows;
    FGrid.RecordCount = count;
    FGrid.Stamp = TickStamp();
    return true;
}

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
