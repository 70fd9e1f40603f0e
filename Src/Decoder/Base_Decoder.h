#pragma once
// The common base of every decoder driver: a thread (created suspended, started by the device
// class) with the decoder's identity and online state, the time base that turns device times into
// passing times, CRC-16, little-endian readers, the silence watchdog, the status event, the
// communication log and the hand-over of passings to the race logic.
// Threads: the window thread (Connect, InitDecoder, ResetDecoderTime, Reconnect, Disconnect), the
// decoder thread (Execute) and, for serial decoders, the port's receive thread. Shared state is
// atomic or guarded by FTimeLock. The manager runs Connect, InitDecoder, ResetDecoderTime, Reconnect
// and Disconnect on its control thread, one at a time; they may also be called on the window thread.

#include "Decoder_Clock.h"
#include "Decoder_HandOver.h"
#include "Decoder_Host.h"

#include <QDateTime>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class TDecoder;

class TBase_Decoder : public QThread {
public:
    static constexpr int kStatusValueCapacity = 100;
    static constexpr qint64 kSilenceMs = 20000;
    static constexpr int kWatchdogPeriodMs = 5000;
    // The caption of every notice of the decoders and their manager: "Decoder Manager".
    static const QString kTitle;

    explicit TBase_Decoder(TDecoderHost& host);
    ~TBase_Decoder() override;

    // Display name; each device class gives its language text.
    virtual QString GetDecoderName() const { return QStringLiteral("-"); }
    // The live transport settings differ from Config.
    virtual bool SettingsChanged() const { return false; }
    virtual bool Connect() = 0;
    virtual bool Disconnect() = 0;
    virtual bool InitDecoder() = 0;
    virtual bool ResetDecoderTime() = 0;

    void ResetState();
    bool Reconnect();
    // The passing time of a device time that arrived at steady time arrivalMs (now when not
    // given): the device's times are related to the PC's steady clock (TDecoder_Clock). A time that
    // only one of the device's possible clocks takes counts on it; one that two take waits, stale
    // and held, until the device's later times tell, and is then handed over again with its time
    // (Recount); a bad frame stays stale. With a heat's zero the times count from it, and a time of
    // a moment before it is stale.
    quint32 RelativeTime(qint64 t, std::optional<qint64> arrivalMs = std::nullopt);
    // A device time from a status or time record: takes part in judging the clock, makes no passing.
    void NoteDeviceTime(qint64 t, std::optional<qint64> arrivalMs = std::nullopt);
    void SetTimeBase(qint64 t);
    // The device confirmed that its clock starts from zero again, at the reset sent before (or now).
    void DropTimeBase();
    // The device refused the clock reset and keeps its clock.
    void KeepClockAtReset();
    // A heat starts at steady time zeroMs (now when not given): its passings count from there, on
    // the device's clock as it is then, or on the one a reset to follow starts. Any thread.
    void MarkHeatStart(std::optional<qint64> zeroMs = std::nullopt);
    // The device class sends a reset of the device's clock now; called before the command goes
    // out, so a time on the new clock can never come before it. Without a heat's zero yet the
    // reset is the zero too.
    void BeginClockReset();
    // Decides every time that still waits, by the reading of the device's times that asks the
    // fewest excuses, and hands the passings over (the heat ends). Window thread.
    void DecideWaitingTimes();
    // ResetDecoderTime restarts the device's own clock.
    virtual bool ResetsDeviceClock() const { return false; }
    bool ClockResetPending() const;
    // The device keeps a clock of its own; the PC-clock decoders have none to judge.
    virtual bool HasDeviceClock() const { return true; }
    qint64 TimeBase() const;
    QDateTime TimeBaseTaken() const;
    // Times that wait for the device's later times.
    int WaitingTimes() const;

    static quint16 Crc16Bytes(const quint8* bytes, int highestIndex);
    static quint16 Crc16Str(const QByteArray& text);
    static quint8 GetByte(const QByteArray& bytes, int pos);
    static quint16 GetWord(const QByteArray& bytes, int pos);
    static quint32 GetDWord(const QByteArray& bytes, int pos);

    void AddStatusValue(quint16 value);
    std::deque<quint16> StatusValues() const;
    // A good frame of the device came in at steady time arrivalMs (now when not given): online.
    void MarkAlive(std::optional<qint64> arrivalMs = std::nullopt);
    // Bytes of the device came in at steady time arrivalMs: evidence for the device's clock (the
    // line was not silent then).
    void MarkHeard(qint64 arrivalMs);
    // With the WatchDog setting, 20 s of silence make the decoder offline; only for a device
    // whose protocol keeps talking (SilenceMeansOffline). What the transport holds is read first:
    // a program that did not run for a while finds the device's traffic waiting there.
    void CheckWatchdog();
    // Reads what the transport holds and hands it to the parser now; decoder thread.
    virtual void TakeBuffered() {}
    // The device sends regular traffic (status records, heartbeats) while it is there, so silence
    // means it is gone. For the others only a lost port means Offline.
    virtual bool SilenceMeansOffline() const { return true; }
    void DoStatusChange();
    void SetDecoderId(quint32 id);
    // The device must tell its id again (a new start); the configured id stays.
    void ForgetDecoderId() { FDecoderID = 0; }

    // Asks the thread to end, then waits for it when it was started. Window thread.
    void Stop();
    // Like Stop but without waiting: every wait and loop of the decoder ends soon. Any thread.
    void Abort();
    bool Terminated() const { return FAborted || isInterruptionRequested(); }
    // Ends the decoder thread's current Rest (or the next one) early: something needs a turn now.
    // Any thread.
    void Nudge();

    quint32 DecoderID() const { return FDecoderID; }
    bool Online() const { return FOnline; }
    bool Connected() const { return FConnected; }
    bool Synchronised() const { return FSynchronised; }
    bool ReportOffline() const { return FReportOffline; }
    // A failed start was told already: the silence after it makes no offline notice of its own
    // until the device has been heard.
    void SkipOfflineNotice() { FReportOffline = false; }
    qint64 LastHeardMs() const { return FLastHeard; }
    // Where the watchdog's first period starts: when the device was last heard, however late the
    // decoder thread first runs.
    qint64 WatchdogFromMs() const;
    TDecoderCommLog* CommLog() const { return FCommLog; }
    TDecoderHost& Host() const { return FHost; }

    // Queues the passing for the race logic on the window thread and returns at once; passings
    // reach it in the order they were handed over. A passing whose time was stale, or was timed
    // before the heat started, arrives Stale. Held passings that the device's later times count
    // are handed over again before it.
    void HandOverPassing(const TDecoderPassing& passing);
    // Hands over the held passings counted since (a status time may decide them).
    void HandOverRecounts();
    void SetOnline(bool online) { FOnline = online; }
    // The device fell silent while its port stayed open: offline.
    void MarkSilent() { FOnline = false; }
    void SetSynchronised(bool synchronised) { FSynchronised = synchronised; }
    void Notify(int kind, const QString& title, const QString& text, int durationMs);
    // The notice that the device went offline (withdrawn once it is back).
    QString OfflineText() const;

    TDecoder* Config = nullptr; // not owned
    std::function<void(TBase_Decoder* sender, bool online)> OnStatusChange;

protected:
    void run() final;
    // The thread body; the base has none.
    virtual void Execute() {}
    // A wait of ms: on the window thread pending events run meanwhile, elsewhere a plain sleep.
    virtual void Delay(int ms);
    // The decoder thread's pause between turns: ms, or until Stop, Abort or Nudge.
    void Rest(int ms);
    void LogData(const QByteArray& bytes, int mode, int kind);
    void SetConnected(bool connected) { FConnected = connected; }
    QString CommLogFolder() const;
    static bool OnWindowThread();

private:
    void WakeRest();

    TDecoderHost& FHost;
    TDecoder_HandOver FHandOver;
    std::atomic<quint32> FDecoderID{0};
    mutable QMutex FStatusLock;
    std::deque<quint16> FStatusValues;
    std::atomic<bool> FReportOffline{true};
    std::atomic<qint64> FLastHeard{0};
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FSynchronised{false};
    std::atomic<TDecoderCommLog*> FCommLog{nullptr};
    mutable QMutex FTimeLock;
    // The base of the clock the device runs on (device time of the zero), and those of the clocks
    // before it, for times decided on them later.
    qint64 FTimeBase = 0;
    int FBaseClock = 0;
    std::map<int, qint64> FBases;
    // The offset of its clock each base was taken with: the base's moment on the PC's clock.
    qint64 FBaseOffset = 0;
    std::map<int, qint64> FBaseOffsets;
    QDateTime FTimeBaseTaken;
    // The base was set from the device's clock (a heat's zero or a clock change): any value is a
    // base then, 0 and negative ones too.
    bool FBaseFixed = false;
    // A heat's zero whose base is still to be taken: the device's clock was not known then.
    bool FBaseDue = false;
    TDecoder_Clock FClock;
    // What RelativeTime found for each time, in order, until its passing is handed over.
    struct TVerdict {
        quint32 Time = 0;
        bool Stale = false;
        quint32 HoldId = 0;
        quint32 Generation = 0;
    };
    std::deque<TVerdict> FVerdicts;
    static constexpr size_t kMaxVerdicts = 2 * TDecoder_Clock::kMaxHeld;
    // Doubtful passings as handed over, by hold id; and the held times counted since, with their
    // passing times, waiting to be handed over again.
    std::map<quint32, TDecoderPassing> FHeldPassings;
    struct TRecount {
        quint32 HoldId = 0;
        quint32 Time = 0;
        quint32 Generation = 0;
        bool Likeliest = false;
    };
    std::deque<TRecount> FRecounts;
    // Counts the heat starts; shared with passings still on their way to the window thread.
    std::shared_ptr<std::atomic<quint32>> FClockGeneration = std::make_shared<std::atomic<quint32>>(0);
    std::atomic<bool> FOnline{false};
    std::atomic<bool> FAborted{false};
    std::mutex FRestLock;
    std::condition_variable FRestWake; // Stop, Abort and Nudge end a Rest
    bool FNudged = false;              // under FRestLock

    // What one device time came to; filled under FTimeLock, reported outside it.
    struct TRelation {
        quint32 Result = 0;
        bool Stale = false;
        quint32 HoldId = 0;
        bool Negative = false;
        bool NotAfter = false;
        bool BeforeZero = false;
        TDecoder_Clock::TResult Clock;
    };
    // Relates t that arrived at steady time arrival; under FTimeLock.
    TRelation Relate(qint64 t, quint8 state, qint64 arrival, bool passing);
    // Takes the clock changes and the decided times of a result; under FTimeLock. Decided passing
    // times that count are queued for their hand-over again.
    void Take(TDecoder_Clock::TResult& c);
    // The passing time of t on the clock; under FTimeLock.
    qint64 PassingTime(qint64 t, int clock) const;
    void Report(qint64 t, const TRelation& relation, bool passing);
    void ReportClock(const TDecoder_Clock::TResult& c);
    void ReportClockWentBack();
    void LogLine(const QString& text);
    // A notice without a time limit, unless the same one is still open.
    void NotifyOnce(int kind, const QString& text);
    // Takes t as the base while none was taken or fixed; under FTimeLock.
    void TakeBaseIfNone(qint64 t);
    void Deliver(const TDecoderPassing& passing, quint32 generation);
    void ForgetDeviceTimes(); // under FTimeLock
};
