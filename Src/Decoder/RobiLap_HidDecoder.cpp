#include "RobiLap_HidDecoder.h"

#include "Core_TextIds.h"
#include "Platform_Clock.h"

#include <QElapsedTimer>

TRobiLap_HidDecoder::TRobiLap_HidDecoder(TDecoderHost& host)
    : TBase_HidDecoder(host),
      FLink(*this, kAnswerTimeoutMs, [this](const QByteArray& frame) { return WriteBytes(frame); }) {
    ResetState();
}

TRobiLap_HidDecoder::~TRobiLap_HidDecoder() {
    Stop();
    CloseDevice();
}

QString TRobiLap_HidDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameRobiLap);
}

bool TRobiLap_HidDecoder::Connect() {
    CloseDevice();
    const bool ok = OpenDevice();
    SetConnected(ok);
    // Without a bridge the start fails, but the thread keeps looking for one.
    if (!ok && !isRunning()) {
        FLink.StartTicking(TClock::Current().SteadyMs());
        start(QThread::LowPriority);
    }
    return ok;
}

bool TRobiLap_HidDecoder::Disconnect() {
    FLink.CancelAnswer();
    const bool ok = CloseDevice();
    SetConnected(false);
    FLink.LogDrops();
    return ok;
}

void TRobiLap_HidDecoder::Wait(int ms) {
    if (QThread::currentThread() != this) {
        Delay(ms);
        return;
    }
    // On the decoder thread nobody else polls: keep reading while waiting.
    const qint64 end = TClock::Current().SteadyMs() + ms;
    QElapsedTimer real;
    real.start();
    do {
        Poll();
        QThread::msleep(10);
    } while (TClock::Current().SteadyMs() < end && real.elapsed() < ms);
}

bool TRobiLap_HidDecoder::Synchronise() {
    FInitialising = true;
    const auto wait = [this](int ms) { Wait(ms); };
    const bool ok = DeviceOpen() && FLink.Synchronise(wait) && FLink.Probe(wait, kProbeMs);
    FInitialising = false;
    return ok;
}

bool TRobiLap_HidDecoder::InitDecoder() {
    FInitialising = true;
    if (!isRunning()) {
        FLink.StartTicking(TClock::Current().SteadyMs());
        start(QThread::LowPriority);
    }
    return Synchronise();
}

bool TRobiLap_HidDecoder::ResetDecoderTime() {
    // The base is dropped when the device confirms the reset (see TRobiLap_Link); a passing before
    // the confirmation may still carry an old-clock time.
    BeginClockReset();
    if (!FLink.SendResetTime())
        return false;
    SetTimeBase(0);
    return true;
}

void TRobiLap_HidDecoder::ProcessRxBuffer(const QByteArray& bytes) {
    FLink.Receive(bytes);
}

void TRobiLap_HidDecoder::OnDeviceLost() {
    SetSynchronised(false);
    FLink.ClearBuffer();
    FLink.MarkOffline();
    FLink.LogDrops();
}

void TRobiLap_HidDecoder::Turn(qint64 now) {
    Poll();
    if (FLink.Tick(now) && !FInitialising) {
        // Offline at a 6 s turn: reopen the bridge and synchronise again.
        if (Connect())
            Synchronise();
    }
}

void TRobiLap_HidDecoder::Execute() {
    while (!Terminated()) {
        Turn(TClock::Current().SteadyMs());
        QThread::msleep(50);
    }
}
