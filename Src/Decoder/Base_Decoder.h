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
    // The passing time of a device time. Device times are related to the PC's steady clock
    // (TDecoder_Clock): a time that fits the device's clock counts at once. One that does not is
    // doubtful: 0, stale and held, changing no base; the device's next times tell whether it was
    // a bad frame (it stays uncounted) or the first time on a new clock, and then every held
    // passing is handed over again with its time (Recount) and the heat's times go on through the
    // steady clock. A time of a moment before a clock reset began is stale for good. arrivalMs: the
    // steady time its bytes came in, when a link held them before it could hand the time over.
    quint32 RelativeTime(qint64 t, std::optional<qint64> arrivalMs = std::nullopt);
    // A device time from a status record: takes part in judging the clock, makes no passing.
    void NoteDeviceTime(qint64 t, std::optional<qint64> arrivalMs = std::nullopt);
    void SetTimeBase(qint64 t);
    // The device confirmed that its clock starts from zero again: the old base no longer fits; the
    // heat's times go on from its zero through the PC's clock.
    void DropTimeBase();
    // The device refused the clock reset and keeps its clock: the heat takes its base from that
    // clock at the moment of the reset.
    void KeepClockAtReset();
    // A heat starts now: its zero, and a reset of the device's clock to follow. A device whose clock
    // is not reset counts from its time now, or from the PC's for the PC-clock ones. Any thread.
    void MarkHeatStart();
    // The device class sends a reset of the device's clock now. After a heat start it only tells
    // where the device's clock may start again: the heat's zero stays (the decoder's own start may
    // send one seconds after the heat started). Without a heat start it is the zero too.
    void BeginClockReset();
    // ResetDecoderTime restarts the device's own clock.
    virtual bool ResetsDeviceClock() const { return false; }
    bool ClockResetPending() const;
    // The device keeps a clock of its own; the PC-clock decoders have none to judge.
    virtual bool HasDeviceClock() const { return true; }
    qint64 TimeBase() const;
    QDateTime TimeBaseTaken() const;

    static quint16 Crc16Bytes(const quint8* bytes, int highestIndex);
    static quint16 Crc16Str(const QByteArray& text);
    static quint8 GetByte(const QByteArray& bytes, int pos);
    static quint16 GetWord(const QByteArray& bytes, int pos);
    static quint32 GetDWord(const QByteArray& bytes, int pos);

    void AddStatusValue(quint16 value);
    std::deque<quint16> StatusValues() const;
    void MarkAlive();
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

    // Asks the thread to end and releases a passing that waits for the window thread; then waits
    // for the thread when it was started. Window thread.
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

    // Hands the passing to the race logic on the window thread and waits until it was taken. A
    // passing whose time was stale, or was timed before a clock reset began, arrives Stale. Held
    // passings that the device's later times count are handed over again before it.
    void HandOverPassing(const TDecoderPassing& passing);
    // Hands over the held passings counted since (a status time may decide them). Not under a
    // lock the window thread takes.
    void HandOverRecounts();
    // Going offline (the port was lost) makes the device's clock suspect until its next time was
    // checked after it announced itself.
    void SetOnline(bool online);
    // The device fell silent while its port stayed open: offline, and its clock kept (what it sends
    // later may only have been held on its way).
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
    // The program runs: a turn of the decoder's thread, evidence for the device's clock that the
    // program did not stall.
    void MarkRan();
    void LogData(const QByteArray& bytes, int mode, int kind);
    // A transport that opens again may bring the device back on a new clock: its first time
    // decides, also before the device announced itself.
    void SetConnected(bool connected);
    QString CommLogFolder() const;
    TDecoder_HandOver& HandOver() { return FHandOver; }
    // Runs work that waits for another thread of this decoder. On the window thread a passing that
    // waits for the window thread meanwhile is let go, so the two never wait for each other.
    template <class F> auto WithHandOverReleased(F&& work) {
        const bool windowThread = OnWindowThread();
        const bool wasCancelled = FHandOver.Cancelled();
        if (windowThread)
            FHandOver.Cancel();
        struct TResume {
            TDecoder_HandOver& HandOver;
            bool Resume;
            ~TResume() {
                if (Resume)
                    HandOver.Resume();
            }
        } resume{FHandOver, windowThread && !wasCancelled && !FAborted};
        return work();
    }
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
    qint64 FTimeBase = 0;
    QDateTime FTimeBaseTaken;
    // The device went offline while online: its clock may have changed when it is back.
    bool FClockSuspect = false;
    // The port was lost and its opening again is not told yet; bytes were read on it meanwhile.
    bool FPortLost = false;
    bool FOpeningRead = false;
    // The base was set from the device's clock (a clock change or a judged reset): any value is
    // a base then, 0 and negative ones too.
    bool FBaseFixed = false;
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
    };
    std::deque<TRecount> FRecounts;
    // Counts the clock resets begun; shared with passings still on their way to the window thread.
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
        TDecoder_Clock::TResult Clock;
    };
    // Relates t that arrived at steady time now and queues the held passings it counted; under
    // FTimeLock.
    TRelation Relate(qint64 t, quint8 state, qint64 now);
    qint64 PassingTime(qint64 t) const; // under FTimeLock
    void Report(qint64 t, const TRelation& relation);
    void ReportClockWentBack();
    void ReportBadTime();
    void LogLine(const QString& text);
    // A notice without a time limit, unless the same one is still open.
    void NotifyOnce(int kind, const QString& text);
    // Takes t as the base while none was taken or fixed; under FTimeLock.
    void TakeBaseIfNone(qint64 t);
    void Deliver(const TDecoderPassing& passing, quint32 generation);
    void ForgetDeviceTimes(); // under FTimeLock
};
