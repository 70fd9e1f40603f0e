#pragma once
// Serial-port transport. The port lives in a thread of its own with an event loop: received bytes
// reach DoRxChar there, as they arrive; writes from any thread are queued to it, so sending and
// receiving run at the same time. A port that fails under the decoder (adapter pulled, device
// gone) is closed, reported offline and tried again by the decoder thread five times a second;
// what the device sent from its return on is read, none of it thrown away. A port that cannot be
// opened at Connect (the device not plugged yet) is tried again the same way, until it opens or the
// decoder is stopped or closed.
// Threads: Connect/ClosePort on the window thread; SendBytes/SendText from any thread; DoRxChar
// and OnTransportLost on the port thread; ReopenIfLost and Execute on the decoder thread.

#include "Base_Decoder.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

class QSerialPort;

class TBase_ComDecoder : public TBase_Decoder {
public:
    static constexpr int kReopenPeriodMs = 200;

    explicit TBase_ComDecoder(TDecoderHost& host);
    ~TBase_ComDecoder() override;

    // Opens the configured port; when it cannot be opened, starts the decoder thread, which keeps
    // trying it like a lost port and takes the device up by OnTransportReopened once it opens.
    bool Connect() override;
    bool SettingsChanged() const override;
    // Reads what the port holds now, on the port thread, after what it already took.
    void TakeBuffered() override;

    // Queues bytes for the port; false when it is not open.
    bool SendBytes(const QByteArray& bytes);
    // Logs the text as sent, then queues it.
    bool SendText(const QString& text);
    void RaiseLines();
    void LowerLines();
    bool PortOpen() const { return FOpen; }
    bool TransportLost() const { return FLost; }
    QString PortName() const;

protected:
    // Received bytes, on the port thread.
    virtual void DoRxChar(const QByteArray& bytes) = 0;
    // The port failed and was closed; on the port thread.
    virtual void OnTransportLost() {}
    // A lost port was opened again; on the decoder thread.
    virtual void OnTransportReopened() {}
    // The thread loop: the watchdog every 5 s, a lost port reopened, the device class's OnTurn.
    void Execute() override;
    // The device class's part of each turn of the base loop, at steady time now; decoder thread.
    virtual void OnTurn(qint64 now) { (void)now; }
    void Delay(int ms) override;
    // Opens a lost port again, at most once per kReopenPeriodMs, unless it was opened or closed on
    // request meanwhile; decoder thread.
    bool ReopenIfLost();
    // Opens the configured port, a new start. With keepTrying a port that does not open counts as
    // lost (ReopenIfLost tries it again); without, it is left closed. Manager's control thread or
    // decoder thread.
    bool OpenConfiguredPort(bool keepTrying);
    // Closes the open port and opens it again by its name, keeping what the device sent (a name
    // that led to another, silent device may lead to the right one now). A port that does not open
    // is lost (OnTransportLost) and tried again by ReopenIfLost; one that does calls
    // OnTransportReopened. Decoder thread.
    bool ReopenPort();
    // Reads what the port holds, then closes it.
    bool ClosePort();
    // Stops the port thread; device classes call it first in their destructor, so that no
    // receive reaches a half-destroyed object.
    void ShutdownPort();

private:
    struct TLineSettings {
        QString Name;
        qint32 BaudRate = 0;
        quint8 DataBits = 0;
        quint8 StopBits = 0;
        quint8 Parity = 0;
        bool operator==(const TLineSettings&) const = default;
    };
    TLineSettings WantedSettings() const;
    // Port thread. clearInput empties the port's buffers first (a new start; a reopened port keeps
    // what the device sent).
    bool OpenPort(const TLineSettings& settings, bool clearInput);
    void PortFailed(); // port thread
    void ReadPort();   // port thread
    bool RunOnPort(const std::function<bool()>& work);
    void SetLines(bool on);
    // The device is gone: the line hung up or its descriptor failed; port thread.
    bool LineGone() const;
    // The line settings the port was last opened with.
    TLineSettings LiveSettings() const;

    QThread FPortThread;
    QObject* FPortContext = nullptr; // lives in FPortThread
    QSerialPort* FPort = nullptr;    // lives in FPortThread
    mutable QMutex FSettingsLock;
    TLineSettings FLive;
    std::atomic<bool> FOpen{false};
    std::atomic<bool> FLost{false};
    std::atomic<qint64> FLastReopenMs{0};
};
