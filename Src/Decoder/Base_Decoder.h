#pragma once
// The common base of every decoder driver: a thread (created suspended, started by the device
// class) with the decoder's identity and online state, the time base that turns device times into
// passing times, CRC-16, little-endian readers, the silence watchdog, the status event, the
// communication log and the hand-over of passings to the race logic.
// Threads: the window thread (Connect, InitDecoder, ResetDecoderTime, Reconnect, Disconnect), the
// decoder thread (Execute) and, for serial decoders, the port's receive thread. Shared state is
// atomic or guarded by FTimeLock.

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
    quint32 RelativeTime(qint64 t);
    void SetTimeBase(qint64 t);
    // The device's clock was set back to zero: the old base no longer fits its times.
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
    bool Terminated() const { return isInterruptionRequested(); }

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
    void SetOnline(bool online) { FOnline = online; }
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
    std::atomic<bool> FOnline{false};
};
