#include "RobiLap_ComDecoder.h"

#include "Core_TextIds.h"
#include "Platform_Clock.h"

#include <algorithm>

TRobiLap_ComDecoder::TRobiLap_ComDecoder(TDecoderHost& host)
    : TBase_ComDecoder(host),
      FLink(*this, kAnswerTimeoutMs, [this](const QByteArray& frame) { return SendBytes(frame); }) {
    ResetState();
}

TRobiLap_ComDecoder::~TRobiLap_ComDecoder() {
    ShutdownPort();
}

QString TRobiLap_ComDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameRobiLap);
}

bool TRobiLap_ComDecoder::Connect() {
    // A failed start, a port that did not open included, is the retry's to try again.
    const bool ok = OpenConfiguredPort(false);
    FOpenedMs = TClock::Current().SteadyMs();
    if (!ok)
        StartRetrying();
    return ok;
}

bool TRobiLap_ComDecoder::Disconnect() {
    FLink.CancelAnswer();
    const bool ok = ClosePort();
    SetConnected(false);
    // Nothing more comes on the closed port: frames it left whole count (a stop mid-heat).
    FLink.ClearBuffer();
    FLink.LogDrops();
    return ok;
}

bool TRobiLap_ComDecoder::InitDecoder() {
    QMutexLocker lock(&FInitLock);
    if (!TakeUp([this](int ms) { Delay(ms); })) {
        StartRetrying();
        return false;
    }
    FRetry = false;
    if (!isRunning() && !Terminated()) {
        FLink.StartTicking(TClock::Current().SteadyMs());
        start();
    }
    return true;
}

bool TRobiLap_ComDecoder::TakeUp(const TRobiLap_Link::TWait& wait) {
    if (PortOpen() && FLink.Synchronise(wait) && FLink.Probe(wait, kProbeMs))
        return true;
    // The port stays open and what comes on it counts: a device that answers late is taken up by
    // the thread's next try.
    SetSynchronised(false);
    return false;
}

void TRobiLap_ComDecoder::StartRetrying() {
    FRetry = true;
    if (!isRunning() && !Terminated()) {
        FLink.StartTicking(TClock::Current().SteadyMs());
        start();
    } else {
        Nudge();
    }
}

void TRobiLap_ComDecoder::Retry() {
    if (!FInitLock.tryLock())
        return;
    // A port that never opened is opened again; a lost one is the thread's to reopen.
    bool open = PortOpen();
    if (FRetry && !open && !TransportLost()) {
        FOpenedMs = TClock::Current().SteadyMs();
        open = OpenConfiguredPort(false);
    }
    if (FRetry && open && TakeUp([](int ms) { QThread::msleep(ulong(ms)); })) {
        FRetry = false;
        // The start that failed sent no clock reset: it goes out now, as a start would have sent
        // it (a heat's zero stays).
        ResetDecoderTime();
    }
    ++FTries;
    FInitLock.unlock();
}

bool TRobiLap_ComDecoder::ResetDecoderTime() {
    // The base is dropped when the device confirms the reset (see TRobiLap_Link); a passing before
    // the confirmation may still carry an old-clock time.
    BeginClockReset();
    if (!FLink.SendResetTime())
        return false;
    SetTimeBase(0);
    return true;
}

void TRobiLap_ComDecoder::DoRxChar(const QByteArray& bytes) {
    FLink.Receive(bytes);
}

void TRobiLap_ComDecoder::OnTransportLost() {
    SetSynchronised(false);
    FLink.ClearBuffer();
    FLink.MarkOffline();
    FLink.LogDrops();
    Nudge(); // the lost port is tried again at the short turn
}

void TRobiLap_ComDecoder::OnTransportReopened() {
    FOpenedMs = TClock::Current().SteadyMs();
    FResync = true;
}

bool TRobiLap_ComDecoder::SilentSinceOpened(qint64 now) const {
    const qint64 opened = FOpenedMs;
    return FLink.LastReceived() < opened && now - opened > kSilentReopenMs;
}

void TRobiLap_ComDecoder::ReopenIfSilent(qint64 now) {
    if (!PortOpen() || !SilentSinceOpened(now))
        return;
    // What came meanwhile may still wait in the port (the program itself may not have run).
    TakeBuffered();
    if (!SilentSinceOpened(now))
        return;
    FLink.ClearBuffer();
    ReopenPort();
}

void TRobiLap_ComDecoder::Turn(qint64 now) {
    FLink.Tick(now);
    ReopenIfLost();
    if (FResync && PortOpen() && FLink.Synchronise([](int ms) { QThread::msleep(ulong(ms)); }))
        FResync = false;
    if (FRetry && now - FLastRetryMs >= kRetryMs) {
        FLastRetryMs = now;
        Retry();
    } else if (!FRetry && !Online()) {
        ReopenIfSilent(now);
    }
}

int TRobiLap_ComDecoder::RestMs(qint64 now) const {
    // Offline, a port to reopen, a start to retry or a synchronisation to repeat: the short turn.
    if (!Online() || FRetry || FResync || TransportLost() || !PortOpen())
        return kTurnMs;
    return int(std::clamp<qint64>(FLink.NextTickDue() - now, 1, kIdleTurnMs));
}

void TRobiLap_ComDecoder::Execute() {
    while (!Terminated()) {
        Turn(TClock::Current().SteadyMs());
        Rest(RestMs(TClock::Current().SteadyMs()));
    }
}
