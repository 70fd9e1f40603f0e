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
#include <deque>
#include <functional>

class TDecoder;

class TBase_Decoder : public QThread {
public:
    static constexpr int kStatusValueCapacity = 100;
    static constexpr qint64 kSilenceMs = 20000;
    static constexpr int kWatchdogPeriodMs = 5000;
    // A device time this far below the last one means the device's clock started again.
    static constexpr qint64 kClockBackMs = 5000;
    // After the device was offline: its clock restarted when it gained this much less than the PC.
    static constexpr qint64 kClockSlackMs = 2000;
    // Notice titles as the decoder side signs them.
    static const QString kTitle;        // "Decoder Manager"
    static const QString kTitleManager; // "DecoderManager"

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
    // The passing time of a device time. A clock that went back (the device restarted) is noticed
    // here: while a heat runs a new base is taken so that the heat's times go on from the last
    // passing by the time that really passed, and the director is told.
    quint32 RelativeTime(qint64 t);
    // A device time from a status record: notices a clock that went back, makes no passing.
    void NoteDeviceTime(qint64 t);
    void SetTimeBase(qint64 t);
    // The device confirmed that its clock starts from zero again: the old base no longer fits.
    void DropTimeBase();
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
    void CheckWatchdog();
    void DoStatusChange();
    void SetDecoderId(quint32 id);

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
    qint64 LastHeardMs() const { return FLastHeard; }
    TDecoderCommLog* CommLog() const { return FCommLog; }
    TDecoderHost& Host() const { return FHost; }

    // Hands the passing to the race logic on the window thread and waits until it was taken.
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
    std::atomic<bool> FOnline{false};
    std::atomic<bool> FAborted{false};

    void ForgetDeviceTimes(); // under FTimeLock
    void ReportClockWentBack();
    // Checks t against the last device time and takes a new base when the clock went back; under
    // FTimeLock. Returns the passing time before clamping and whether the clock went back.
    qint64 Relate(qint64 t, quint8 state, bool& wentBack);
};
