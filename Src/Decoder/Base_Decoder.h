#pragma once
// The common base of every decoder driver: a thread (created suspended, started by the device
// class) with the decoder's identity and online state, the time base that turns device times into
// passing times, CRC-16, little-endian readers, the silence watchdog, the status event, the
// communication log and the hand-over of passings to the race logic.
// Threads: the window thread (Connect, InitDecoder, ResetDecoderTime, Reconnect, Disconnect), the
// decoder thread (Execute) and, for serial decoders, the port's receive thread. Shared state is
// atomic or guarded by FTimeLock. The manager runs Connect, InitDecoder, ResetDecoderTime, Reconnect
// and Disconnect on its control thread, one at a time; they may also be called on the window thread.

#include "Decoder_HandOver.h"
#include "Decoder_Host.h"

#include <QDateTime>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TDecoder;

class TBase_Decoder : public QThread {
public:
    static constexpr int kStatusValueCapacity = 100;
    static constexpr qint64 kSilenceMs = 20000;
    static constexpr int kWatchdogPeriodMs = 5000;
    // A device time this far below the last one: the device's clock may have started again.
    static constexpr qint64 kClockBackMs = 5000;
    // After the device was offline: its clock restarted when it gained this much less than the PC.
    // Also how far device times may stray from the PC's elapsed time and still run on one clock.
    static constexpr qint64 kClockSlackMs = 2000;
    // Times far behind the device's clock that must follow each other on one new clock before a
    // restart of a device that stayed online is believed; the ones before are stale.
    static constexpr int kRestartRun = 3;
    // After a clock reset was sent: a time the new clock cannot have reached yet (more than the
    // time since the reset plus this) is from the old clock.
    static constexpr qint64 kResetSlackMs = 1000;
    // Old-clock times still arriving this long after the reset: the device kept its clock.
    static constexpr qint64 kResetWaitMs = 3000;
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
    // The passing time of a device time. A time that is not on the clock the heat's times are on
    // is stale: from before a clock reset that was sent, or far behind the device's clock without
    // the device's own evidence of a restart. A stale time gives 0, moves no reference, and the
    // passing it is handed over with is marked Stale. A restart the device gives evidence of (it
    // was offline, or a run of times goes on from the new clock) takes a new base: while a heat
    // runs the heat's times go on from the last passing by the time that really passed, and the
    // director is told.
    quint32 RelativeTime(qint64 t);
    // A device time from a status record: takes part in noticing a restart, makes no passing.
    void NoteDeviceTime(qint64 t);
    void SetTimeBase(qint64 t);
    // The device confirmed that its clock starts from zero again: the old base no longer fits.
    void DropTimeBase();
    // A reset of the device's clock is about to be sent (the heat start calls it before the heat
    // runs): passings timed before it, or on the old clock until the new clock shows, are stale.
    // Nothing for a device whose clock is not reset. Any thread.
    void BeginClockReset();
    // ResetDecoderTime restarts the device's own clock.
    virtual bool ResetsDeviceClock() const { return false; }
    bool ClockResetPending() const;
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
    // whose protocol keeps talking (SilenceMeansOffline).
    void CheckWatchdog();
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

    quint32 DecoderID() const { return FDecoderID; }
    bool Online() const { return FOnline; }
    bool Connected() const { return FConnected; }
    bool Synchronised() const { return FSynchronised; }
    bool ReportOffline() const { return FReportOffline; }
    // A failed start was told already: the silence after it makes no offline notice of its own
    // until the device has been heard.
    void SkipOfflineNotice() { FReportOffline = false; }
    qint64 LastHeardMs() const { return FLastHeard; }
    TDecoderCommLog* CommLog() const { return FCommLog; }
    TDecoderHost& Host() const { return FHost; }

    // Hands the passing to the race logic on the window thread and waits until it was taken. A
    // passing whose time was stale, or was timed before a clock reset began, arrives Stale.
    void HandOverPassing(const TDecoderPassing& passing);
    // Going offline makes the device's clock suspect until its next time was checked.
    void SetOnline(bool online);
    void SetSynchronised(bool synchronised) { FSynchronised = synchronised; }
    void Notify(int kind, const QString& title, const QString& text, int durationMs);

    TDecoder* Config = nullptr; // not owned
    std::function<void(TBase_Decoder* sender, bool online)> OnStatusChange;

protected:
    void run() final;
    // The thread body; the base has none.
    virtual void Execute() {}
    // A wait of ms: on the window thread pending events run meanwhile, elsewhere a plain sleep.
    virtual void Delay(int ms);
    // The decoder thread's pause between turns: ms, or until Stop or Abort.
    void Rest(int ms);
    void LogData(const QByteArray& bytes, int mode, int kind);
    void SetConnected(bool connected) { FConnected = connected; }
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
    // A base taken after the clock went back carries on from the heat's last time: added to t - base.
    bool FShifted = false;
    qint64 FTimeShift = 0;
    // The last device time seen, its passing time and the steady time it arrived at.
    bool FHaveLast = false;
    qint64 FLastDeviceTime = 0;
    qint64 FLastRelative = 0;
    qint64 FLastSteady = 0;
    bool FClockSuspect = false;
    // A clock reset was sent and no time on the new clock was seen yet.
    bool FResetPending = false;
    qint64 FResetSteady = 0;
    // The first of a run of times far behind the device's clock, and the length of the run.
    bool FHaveCandidate = false;
    qint64 FCandidateTime = 0;
    qint64 FCandidateSteady = 0;
    int FCandidateRun = 0;
    // What RelativeTime found for each time, in order, until its passing is handed over.
    struct TVerdict {
        quint32 Time = 0;
        bool Stale = false;
        quint32 Generation = 0;
    };
    std::deque<TVerdict> FVerdicts;
    static constexpr size_t kMaxVerdicts = 64;
    // Counts the clock resets begun; shared with passings still on their way to the window thread.
    std::shared_ptr<std::atomic<quint32>> FClockGeneration = std::make_shared<std::atomic<quint32>>(0);
    std::atomic<bool> FOnline{false};
    std::atomic<bool> FAborted{false};
    std::mutex FRestLock;
    std::condition_variable FRestWake; // Stop and Abort end a Rest

    void ForgetDeviceTimes(); // under FTimeLock
    void ReportClockWentBack();
    // Checks t against a pending reset and the last device time, and takes a new base when the
    // device restarted; under FTimeLock. Returns the passing time before clamping, whether a
    // restart was believed and whether t is stale.
    qint64 Relate(qint64 t, quint8 state, bool& wentBack, bool& stale);
};
