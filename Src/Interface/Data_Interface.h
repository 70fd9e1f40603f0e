#pragma once
// The peer blackboard: live race values and the published race grid, each group of values with
// a change stamp (the tick count in ms when it was written, moved on by at least one on every
// write so no write within one tick goes unseen; 0 = never written), and the owner of the four
// peer server threads.
// Threads: the setters and the server management run on the window thread; every getter may be
// called from any thread. One mutex guards all values: a setter writes a group and its stamp
// under it, a getter copies a group and its stamp under it, so a reader never sees a new stamp
// with old values or a text being replaced.

#include "InterfaceData.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TBase_Interface;
class TKVX_Group;
class TTimer;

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
        quint64 Sequence = 0; // 1, 2, 3 ... per counted lap; 0 = none yet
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
        // The current event as the Publisher names it, and its own logo file relative to the
        // program folder (empty: the configured logo); refreshed on the window thread.
        QString Name;
        QString DateText;
        QString OwnLogoFile;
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

    // Counted laps kept for servers that have not sent them yet; far more than arrive between
    // two passes of the slowest server.
    static constexpr size_t kLapHistory = 1024;

    TData_Interface();
    // Stops the servers when they still run.
    ~TData_Interface();
    TData_Interface(const TData_Interface&) = delete;
    TData_Interface& operator=(const TData_Interface&) = delete;

    // Server management (window thread). StartInterfaces creates the Voice, Board, Signal and
    // Publisher threads, starts each server and the watchdog; ApplySettings makes every server
    // take up the parameter settings again (the configuration dialog calls it after OK);
    // LanguageChanged tells the listening servers; StopInterfaces stops every server, sends its
    // peers close and joins its thread. Requests are posted to the server threads and run there in
    // the order given; none of these waits for a server except StopInterfaces.
    void StartInterfaces();
    void StopInterfaces();
    void ApplySettings();
    void LanguageChanged();
    // Every 1000 ms while the servers run: a listening server whose loop has not run for 5 s is
    // woken for a pass at once.
    void Watchdog();
    // The servers in list order (Voice, Board, Signal, Publisher); empty before StartInterfaces.
    const std::vector<std::unique_ptr<TBase_Interface>>& Servers() const { return FServers; }
    TBase_Interface* Voice() const;
    TBase_Interface* Board() const;
    TBase_Interface* Signal() const;
    TBase_Interface* Publisher() const;
    // Called on the window thread with a status panel (1 to 4) and its text when a server's client
    // count changes.
    std::function<void(int panel, const QString& text)> OnStatusText;
    // Posts a status text from a server thread to the window thread.
    void PostStatusText(int panel, const QString& text);

    // Setters (window thread).
    bool UpdateGrid(const TKVX_Group* group);
    void UpdateClock(quint32 raceTime, quint32 elapsed, quint32 remaining);
    void SetRemainingMinutes(quint16 minutes);
    void SetRemainingSeconds(quint16 seconds);
    void UpdateLapData(const QString& name, const QString& firstName, quint32 carNumber, quint32 absoluteTime,
                       quint32 lapTime, quint32 lapNumber);
    void UpdateEventData(qint64 identKey);
    // Takes the race manager's current event again (name, dates, own logo); the servers' start
    // and UpdateEventData call it.
    void RefreshEventInfo();
    // Minimum lap time in ms, clamped to 0..65535.
    void SetOffTime(qint64 offTimeMs);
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
    // The last counted lap.
    TLapValues LapData() const;
    // Every kept lap with a sequence above the given one, oldest first.
    std::vector<TLapValues> LapsSince(quint64 sequence) const;
    quint64 LapSequence() const;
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
    // The stamp of a group's next write: the tick count, or one above the previous stamp when the
    // tick has not moved past it.
    static quint32 NextStamp(quint32 previous);

private:
    std::vector<std::unique_ptr<TBase_Interface>> FServers;
    std::unique_ptr<TTimer> FWatchdog;
    QObject FWindowContext; // lives on the window thread: receives the servers' status texts
    std::deque<TLapValues> FLapHistory;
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
