/*
 * Gives serial decoders that have no device clock a common life cycle. InitDecoder greets the
 * device, starts the thread and waits for it to come online. DoRxChar appends port bytes to a
 * buffer that Parse consumes. DeliverTag filters a tag through its dead time and hands it over as
 * a passing timed by the PC's steady clock. Execute runs the watchdog, greets an offline device
 * every 6 s and reopens a lost port.
 */
#include "Base_PcClockDecoder.h"

#include "Platform_Clock.h"

#include <QElapsedTimer>

TBase_PcClockDecoder::TBase_PcClockDecoder(TDecoderHost& host) : TBase_ComDecoder(host) {}

qint64 TBase_PcClockDecoder::PcTime() {
    return TClock::Current().SteadyMs();
}

bool TBase_PcClockDecoder::InitDecoder() {
    if (!PortOpen())
        return false;
    Greet();
    // The thread is started only once, and not while it is terminating.
    if (!isRunning() && !Terminated())
        start();
    // Ends after 5 s of real or of test time, whichever comes first.
    QElapsedTimer real;
    real.start();
    const qint64 end = PcTime() + kAliveWaitMs;
    while (!Online() && !Terminated() && real.elapsed() < kAliveWaitMs && PcTime() < end)
        Delay(10);
    // Success follows the port, not Online, so a quiet device still passes.
    return PortOpen();
}

bool TBase_PcClockDecoder::ResetDecoderTime() {
    SetTimeBase(PcTime());
    return true;
}

bool TBase_PcClockDecoder::Disconnect() {
    if (PortOpen())
        SayGoodbye();
    const bool ok = ClosePort();
    SetConnected(false);
    return ok;
}

void TBase_PcClockDecoder::DeliverTag(const QString& tag, quint16 source, qint64 t) {
    if (!FDeadTimes.PassesDeadTime(tag, t))
        return;
    TDecoderPassing passing;
    passing.Source = source;
    passing.TxNr = tag;
    passing.Time = RelativeTime(t);
    HandOverPassing(passing);
}

void TBase_PcClockDecoder::DoRxChar(const QByteArray& bytes) {
    // Any exception from Parse empties the buffer, so the next bytes are parsed from a clean
    // start.
    try {
        FRxBuffer.Append(bytes);
        Parse(FRxBuffer);
        // The cap follows Parse, so only unparsed bytes beyond 64 KiB are dropped, oldest first.
        FRxBuffer.Cap(kMaxBuffered);
    } catch (...) {
        FRxBuffer.Clear();
    }
}

void TBase_PcClockDecoder::OnTransportLost() {
    // A partial record from before the loss is dropped so it is not joined to bytes from the
    // reopened port.
    FRxBuffer.Clear();
    if (Online()) {
        SetOnline(false);
        DoStatusChange();
    }
}

void TBase_PcClockDecoder::OnTransportReopened() {
    Greet();
}

void TBase_PcClockDecoder::Execute() {
    qint64 lastCheck = PcTime();
    qint64 lastGreeting = lastCheck;
    while (!Terminated()) {
        const qint64 now = PcTime();
        if (now - lastCheck > kWatchdogPeriodMs) {
            CheckWatchdog();
            lastCheck = now;
        }
        // A device that was not there at the start, or went quiet, is asked again to send.
        if (!Online() && now - lastGreeting > kGreetPeriodMs) {
            Greet();
            lastGreeting = now;
        }
        // The loop runs about every 20 ms, which bounds how quickly a lost port is reopened.
        ReopenIfLost();
        Delay(20);
    }
}
