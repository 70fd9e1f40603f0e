#pragma once
// TCP client transport. The socket lives in the decoder thread, which connects it when asked,
// pumps it every 10 ms, and at once when bytes arrive (reads what is there, lets the device class
// parse, writes what the socket takes at once and keeps the rest queued), checks the watchdog
// every 5 s and reconnects a socket that the peer closed. Nothing in the pump waits on the network.
// Threads: Connect/CloseSocket on the manager's control thread or the window thread (they wait for
// the decoder thread to do it, letting a waiting passing go on the window thread); SendBytes from
// any thread; Pump, ProcessRxBuffer on the decoder thread.

#include "Base_Decoder.h"
#include "ByteBuffer.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <memory>

class QTcpSocket;

class TBase_NetDecoder : public TBase_Decoder {
public:
    static constexpr int kPumpPeriodMs = 10;
    static constexpr int kConnectTimeoutMs = 3000;
    // The device's first records after its return should not wait long for the connection: the
    // time request that follows it relates the device's clock, which may be a new one.
    static constexpr int kReconnectPeriodMs = 100;
    static constexpr int kReconnectWaitMs = 500;
    // Bytes handed to the socket but not yet on the wire; beyond it the rest waits in the queue.
    static constexpr qint64 kMaxInFlight = 64 * 1024;
    static constexpr int kMaxRxBuffer = 1024 * 1024;
    // Bytes queued for a device that takes none; beyond it new bytes are refused.
    static constexpr int kMaxTxQueue = 4 * 1024 * 1024;
    // Queued bytes that found no taker for this long: the device takes no data.
    static constexpr qint64 kNoDataMs = 10000;

    explicit TBase_NetDecoder(TDecoderHost& host);
    ~TBase_NetDecoder() override;

    bool Connect() override;
    bool SettingsChanged() const override;
    // Queues bytes for the device; they go out with the next pumps. A full queue refuses them
    // (false). A device that takes nothing for 10 s, or whose queue is full, is reported once
    // until the queue drained.
    bool SendBytes(const QByteArray& bytes);
    int QueuedBytes() const;
    QString Address() const;
    int Port() const { return FPort; }

protected:
    // Parses the received bytes; decoder thread.
    virtual void ProcessRxBuffer(TByteBuffer& buffer) = 0;
    // The peer closed or the connection broke; decoder thread.
    virtual void OnTransportLost() {}
    // A lost connection was made again; decoder thread, before its first bytes are parsed.
    virtual void OnTransportReopened() {}
    void Execute() override;
    void Pump();
    bool CloseSocket();
    // Stops the decoder thread and closes the socket; device classes call it first in their
    // destructor.
    void ShutdownSocket();

private:
    enum TRequest { rqNone, rqConnect, rqClose };
    bool Request(TRequest request);
    void ServeRequest();
    void OpenSocket(int timeoutMs);
    void SocketLost();
    void WaitForData();
    void ReportNoData();
    // Decoder thread: reports queued bytes that went nowhere for kNoDataMs.
    void CheckSendProgress(qint64 now);

    mutable QMutex FLock; // guards the requests, the address and the send queue
    QWaitCondition FServed;
    TRequest FRequest = rqNone;
    bool FRequestResult = false;
    QString FAddress = QStringLiteral("127.0.0.1");
    std::atomic<int> FPort{5403};
    QByteArray FTxQueue;
    TByteBuffer FRxBuffer;
    std::unique_ptr<QTcpSocket> FSocket; // decoder thread only
    std::atomic<bool> FLost{false};
    bool FFullReported = false; // under FLock
    qint64 FLastTakenMs = 0;    // under FLock: steady time the queue last moved or was empty
    qint64 FLastReconnectMs = 0;
};
