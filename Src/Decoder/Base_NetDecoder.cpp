/*
 * Runs a TCP client whose socket is created and dropped on the decoder thread. Connect and
 * CloseSocket post a request in FRequest and wait on FServed until ServeRequest, on that thread,
 * clears it. Each pass of Execute serves a pending request and retries a lost link every 100 ms.
 * It then pumps received bytes into ProcessRxBuffer and queued bytes out, checks that queued bytes
 * move, runs the watchdog and waits up to 10 ms for data. SendBytes only appends to a locked
 * queue, so any thread may call it.
 */
#include "Base_NetDecoder.h"

#include "Core_TextIds.h"
#include "Decoder.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

#include <QElapsedTimer>
#include <QTcpSocket>

TBase_NetDecoder::TBase_NetDecoder(TDecoderHost& host) : TBase_Decoder(host) {}

TBase_NetDecoder::~TBase_NetDecoder() {
    ShutdownSocket();
}

void TBase_NetDecoder::ShutdownSocket() {
    // The thread is stopped first so that it no longer uses the socket when the socket is
    // destroyed.
    Stop();
    FSocket.reset();
}

QString TBase_NetDecoder::Address() const {
    QMutexLocker lock(&FLock);
    return FAddress;
}

bool TBase_NetDecoder::SettingsChanged() const {
    if (!Config)
        return false;
    return Config->Address() != Address() || Config->Port != FPort;
}

bool TBase_NetDecoder::Connect() {
    SetConnected(false);
    {
        // The address and port are copied under the lock because OpenSocket reads them on the
        // decoder thread.
        QMutexLocker lock(&FLock);
        if (Config) {
            FAddress = Config->Address();
            FPort = Config->Port.load();
        }
    }
    // The socket belongs to the decoder thread: it runs from the first connect on.
    if (!isRunning())
        start(QThread::HighPriority);
    // This waits until the decoder thread has served the connect, which takes up to the 3 s
    // connect timeout.
    const bool ok = Request(rqConnect);
    SetConnected(ok);
    return ok;
}

bool TBase_NetDecoder::CloseSocket() {
    // With no thread running there is no socket to close, and that counts as success.
    const bool ok = !isRunning() || Request(rqClose);
    SetConnected(false);
    return ok;
}

bool TBase_NetDecoder::Request(TRequest request) {
    // On the decoder thread a wait for itself would never end, so the request is served in place.
    if (QThread::currentThread() == this) {
        QMutexLocker lock(&FLock);
        FRequest = request;
        lock.unlock();
        ServeRequest();
        lock.relock();
        return FRequestResult;
    }
    // From another thread the request is posted and checked every 50 ms. If the thread stops or
    // terminates first, FRequest is still set and the result is false.
    QMutexLocker lock(&FLock);
    FRequest = request;
    while (FRequest != rqNone && isRunning() && !Terminated())
        FServed.wait(&FLock, 50);
    return FRequest == rqNone && FRequestResult;
}

void TBase_NetDecoder::ServeRequest() {
    QMutexLocker lock(&FLock);
    const TRequest request = FRequest;
    if (request == rqNone)
        return;
    // The socket work runs outside the lock, so SendBytes and Address are not held up for the
    // length of a connect.
    lock.unlock();
    bool result = true;
    if (request == rqConnect) {
        OpenSocket(kConnectTimeoutMs);
        result = FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
        // A failed connect leaves FLost set, so Execute keeps retrying every 100 ms.
        FLost = !result;
    } else {
        // A close drops the socket and clears FLost, so no reconnect follows.
        FSocket.reset();
        FLost = false;
    }
    lock.relock();
    // The result and the cleared request are set under the lock before the wake, so a waiter sees
    // both together.
    FRequestResult = result;
    FRequest = rqNone;
    FServed.wakeAll();
}

void TBase_NetDecoder::OpenSocket(int timeoutMs) {
    QString address;
    {
        QMutexLocker lock(&FLock);
        address = FAddress;
    }
    FSocket = std::make_unique<QTcpSocket>();
    // Bytes of an earlier connection are dropped so they are not parsed together with the new
    // stream.
    FRxBuffer.Clear();
    FSocket->connectToHost(address, quint16(FPort.load()));
    FSocket->waitForConnected(timeoutMs);
}

bool TBase_NetDecoder::SendBytes(const QByteArray& bytes) {
    {
        QMutexLocker lock(&FLock);
        // Bytes are taken whole or refused. For example, with 4,194,300 bytes queued, a 10-byte
        // send makes 4,194,310, which is more than 4,194,304, so it is refused.
        if (FTxQueue.size() + bytes.size() <= kMaxTxQueue) {
            // A queue that was empty starts its no-progress clock now, so time before these bytes
            // existed does not count against the device.
            if (FTxQueue.isEmpty())
                FLastTakenMs = TClock::Current().SteadyMs();
            FTxQueue += bytes;
            return true;
        }
    }
    ReportNoData();
    return false;
}

void TBase_NetDecoder::ReportNoData() {
    {
        QMutexLocker lock(&FLock);
        // The flag keeps this to one report until CheckSendProgress sees an empty queue; Notify
        // itself runs outside the lock.
        if (FFullReported)
            return;
        FFullReported = true;
    }
    Notify(TDecoderHost::nkError, kTitle, SafeFormat(Host().Text(TextId::kDecoderTakesNoData), {GetDecoderName()}), 0);
}

void TBase_NetDecoder::CheckSendProgress(qint64 now) {
    {
        QMutexLocker lock(&FLock);
        // An empty queue resets the clock and re-arms the report.
        if (FTxQueue.isEmpty()) {
            FLastTakenMs = now;
            FFullReported = false;
            return;
        }
        // For example, with the last movement at 1,000 ms, a call at 11,000 ms gives exactly
        // 10,000 and no report; a call at 11,001 ms reports.
        if (now - FLastTakenMs <= kNoDataMs)
            return;
    }
    ReportNoData();
}

int TBase_NetDecoder::QueuedBytes() const {
    QMutexLocker lock(&FLock);
    return int(FTxQueue.size());
}

void TBase_NetDecoder::SocketLost() {
    FSocket.reset();
    // Setting FLost makes Execute reconnect; Offline is reported only when the device was Online.
    FLost = true;
    SetConnected(false);
    OnTransportLost();
    if (Online()) {
        SetOnline(false);
        DoStatusChange();
    }
}

void TBase_NetDecoder::Pump() {
    if (!FSocket || FSocket->state() != QAbstractSocket::ConnectedState)
        return;
    // (1) What the socket holds, without waiting.
    FSocket->waitForReadyRead(0);
    // readAll returns only what the socket has taken in; the zero wait above lets it take in what
    // has arrived.
    const QByteArray received = FSocket->readAll();
    if (!received.isEmpty()) {
        FRxBuffer.Append(received);
        LogData(received, 1, TDecoderHost::lkReceived);
    }
    // (2) The device class parses.
    if (FRxBuffer.Count() > 0)
        ProcessRxBuffer(FRxBuffer);
    // The cap is applied after parsing, so only bytes the device class left unparsed are trimmed,
    // oldest first, down to 1 MiB.
    FRxBuffer.Cap(kMaxRxBuffer);
    // (3) As much as the socket takes now; the rest stays queued for the next pump.
    QByteArray chunk;
    {
        QMutexLocker lock(&FLock);
        // For example, with 61,440 bytes still in the socket, room is 65,536 - 61,440 = 4,096
        // bytes taken from the queue.
        const qint64 room = kMaxInFlight - FSocket->bytesToWrite();
        if (room > 0 && !FTxQueue.isEmpty()) {
            chunk = FTxQueue.left(room);
            FTxQueue.remove(0, chunk.size());
        }
    }
    if (!chunk.isEmpty()) {
        const qint64 taken = FSocket->write(chunk);
        QMutexLocker lock(&FLock);
        // Bytes the socket did not take go back to the front so their order is kept. A write error
        // (-1) requeues the whole chunk through qMax.
        if (taken < chunk.size())
            FTxQueue.prepend(chunk.mid(qMax<qint64>(0, taken)));
        if (taken > 0)
            FLastTakenMs = TClock::Current().SteadyMs();
        lock.unlock();
        if (taken > 0)
            LogData(chunk.left(taken), 1, TDecoderHost::lkSent);
    }
    // flush pushes what it can without waiting.
    if (FSocket->bytesToWrite() > 0)
        FSocket->flush();
    // Unconnected after this I/O means the peer closed or the link broke.
    if (FSocket->state() == QAbstractSocket::UnconnectedState)
        SocketLost();
}

void TBase_NetDecoder::Execute() {
    qint64 lastWatchdog = WatchdogFromMs();
    while (!Terminated()) {
        ServeRequest();
        const qint64 now = TClock::Current().SteadyMs();
        if (FLost && now - FLastReconnectMs >= kReconnectPeriodMs) {
            FLastReconnectMs = now;
            // Only while the link is down: a short wait here holds up no traffic.
            OpenSocket(kReconnectWaitMs);
            // OnTransportReopened runs before the Pump below parses the first bytes of the new
            // connection.
            if (FSocket->state() == QAbstractSocket::ConnectedState) {
                FLost = false;
                SetConnected(true);
                OnTransportReopened();
            } else {
                // FLost stays set, so the next attempt comes 100 ms later.
                FSocket.reset();
            }
        }
        Pump();
        CheckSendProgress(now);
        if (now - lastWatchdog > kWatchdogPeriodMs) {
            CheckWatchdog();
            lastWatchdog = now;
        }
        WaitForData();
    }
    // The socket is destroyed on the thread that used it.
    FSocket.reset();
}

void TBase_NetDecoder::WaitForData() {
    // Sleeps the pump period, but wakes when the device sends: a record is parsed as it arrives.
    QElapsedTimer waited;
    waited.start();
    // The wait is on the socket only when it is connected and nothing is buffered yet; otherwise
    // the loop sleeps.
    if (FSocket && FSocket->state() == QAbstractSocket::ConnectedState && FSocket->bytesAvailable() == 0) {
        if (FSocket->waitForReadyRead(kPumpPeriodMs))
            return;
        if (FSocket->state() == QAbstractSocket::UnconnectedState) {
            SocketLost(); // the peer closed while we waited
            return;
        }
    }
    // For example, if waitForReadyRead timed out after the full 10 ms, rest is 0 and there is no
    // sleep; with no socket the thread sleeps the full 10 ms.
    const qint64 rest = kPumpPeriodMs - waited.elapsed();
    if (rest > 0)
        QThread::msleep(ulong(rest));
}
