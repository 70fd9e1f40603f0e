#pragma once
// The peer blackboard: live race values and the published race grid, each group of values with
// a change stamp (the tick count in ms when it was written; 0 = never written).
// Threads: the setters run on the window thread; every getter may be called from any thread.
// One mutex guards all values: a setter writes a group and its stamp under it, a getter copies a
// group and its stamp under it, so a reader never sees a new stamp with old values or a text
// being replaced.

#include "InterfaceData.h"

#include <QString>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

class TKVX_Group;

class TData_Interface {
public:
    static constexpr int kMaxRecords = 50;

    struct TClockValues {
        quint32 RaceTime = 0;
        quint32 Elapsed = 0;
        quint32 Remaining = 0;
        quint32 Stamp = 0;
    };
    struct TWordValue {
        quint16 Value = 0;
        quint32 Stamp = 0;
    };
    struct TLapValues {
        quint32 CarNumber = 0;
        quint32 LapNumber = 0;
        quint32 LapTime = 0;
        quint32 AbsoluteTime = 0;
        QString Name;
        QString FirstName;
        quint32 Stamp = 0;
    };
    struct TEventValues {
        qint64 IdentKey = 0;
        quint32 Stamp = 0;
    };
    struct TDischargeValues {
        qint32 CarNumber = 0;
        qint32 Second = 0;
        quint32 Stamp = 0;
    };
    struct TGridValues {
        int RecordCount = 0;
        std::array<TInterfaceData, kMaxRecords> Rows;
        quint32 Stamp = 0;
    };
    struct TGroupInfo {
        bool BestN = false;
        qint32 BestLapCount = 0;
        QString GroupName;
        QString SectionName;
        quint8 RaceKind = 0;
        qint32 GroupNumber = 0;
        quint8 FinalIndex = 0;
        quint32 SubFinalNumber = 0;
        quint16 FinalNumber = 0;
        quint16 HeatNumber = 0;
        quint32 Stamp = 0;
    };
    struct TRecordInfo {
        QString Name;
        QString Time;
        qint32 Laps = 0;
        qint32 Type = 0;
        quint32 Stamp = 0;
    };
    struct TDivergence {
        quint32 Value = 0;
        quint8 Sign = 0; // 0 "-", 1 "+"
        quint32 Stamp = 0;
    };
    struct TAfterTime {
        quint32 Value = 0;
        quint32 Stamp = 0;
    };
    struct TTicker {
        QString Message;
        qint32 Type = 0;
        bool Timeout = false;
        bool Active = false;
        qint32 Delay = 10;
        qint32 Speed = 0;
        QString TextColor;
        QString Background;
        quint32 Stamp = 0;
    };
    struct TTicketing {
        QString Name;
        QString FirstName;
        qint32 CarNumber = 0;
        qint32 MessageType = 0;
        quint32 Stamp = 0;
    };
    struct TFinished {
        qint32 CarNumber = 0;
        qint32 SecondCarNumber = 0;
        quint32 Stamp = 0;
    };
    struct TNextGroup {
        QString GroupType;
        QString GroupName;
        quint32 Stamp = 0;
    };

    TData_Interface() = default;
    TData_Interface(const TData_Interface&) = delete;
    TData_Interface& operator=(const TData_Interface&) = delete;

    // Setters (window thread).
    bool UpdateGrid(const TKVX_Group* group);
    void UpdateClock(quint32 raceTime, quint32 elapsed, quint32 remaining);
    void SetRemainingMinutes(quint16 minutes);
    void SetRemainingSeconds(quint16 seconds);
    void UpdateLapData(const QString& name, const QString& firstName, quint32 carNumber, quint32 absoluteTime,
                       quint32 lapTime, quint32 lapNumber);
    void UpdateEventData(qint64 identKey);
    void SetOffTime(quint16 offTimeMs);
    void SetDischarge(qint32 carNumber);
    void SignalReset();
    // Publishes rows already filled, with the grid stamp; at most kMaxRecords are taken, rows
    // beyond the given ones keep their values.
    void PublishRows(const std::vector<TInterfaceData>& rows);

    // Grid access (any thread).
    std::optional<TInterfaceData> GetRecord(int index) const;
    int RecordCount() const;
    void SetRecordCount(int count);
    TInterfaceData SpareRecord() const;
    TGridValues Grid() const;

    // Value groups (any thread): copies taken together with their stamps.
    TClockValues Clock() const;
    TWordValue RemainingMinutes() const;
    TWordValue RemainingSeconds() const;
    TLapValues LapData() const;
    TEventValues EventData() const;
    TWordValue OffTime() const;
    TDischargeValues Discharge() const;
    quint32 ResetStamp() const;
    TGroupInfo GroupInfo() const;
    TRecordInfo RecordInfo() const;
    TWordValue Countdown() const;
    TDivergence Divergence() const;
    TAfterTime AfterTime() const;
    TTicker Ticker() const;
    TTicketing Ticketing() const;
    TFinished Finished() const;
    TNextGroup NextGroup() const;
    // Plain values compared by value (no stamp; nothing in the program writes them).
    quint8 RaceState() const { return 6; }
    quint8 RaceMode() const { return 4; }
    quint8 RatingScheme() const { return 0; }
    quint32 Passings() const { return 0; }

    // Set by UpdateEventData; the Publisher takes it (and thereby clears it) to send its logo.
    bool TakeLogoUpdateRequest() { return FLogoUpdateRequested.exchange(false); }
    bool LogoUpdateRequested() const { return FLogoUpdateRequested.load(); }

    // The tick count used as a stamp: never 0, which means "never written".
    static quint32 TickStamp();

private:
    mutable std::mutex FLock;
    TGridValues FGrid;
    TInterfaceData FSpare;
    TClockValues FClock;
    TWordValue FRemainingMinutes;
    TWordValue FRemainingSeconds;
    TLapValues FLap;
    TEventValues FEvent;
    TWordValue FOffTime;
    TDischargeValues FDischarge;
    quint32 FResetStamp = 0;
    TGroupInfo FGroupInfo;
    TRecordInfo FRecordInfo;
    TWordValue FCountdown;
    TDivergence FDivergence;
    TAfterTime FAfterTime;
    TTicker FTicker;
    TTicketing FTicketing;
    TFinished FFinished;
    TNextGroup FNextGroup;
    std::atomic<bool> FLogoUpdateRequested{false};
};
