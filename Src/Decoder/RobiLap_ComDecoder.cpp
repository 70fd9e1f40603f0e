#include "RobiLap_ComDecoder.h"

#include "Core_TextIds.h"
#include "Platform_Clock.h"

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

bool TRobiLap_ComDecoder::Disconnect() {
    const bool ok = ClosePort();
    SetConnected(false);
    return ok;
}

bool TRobiLap_ComDecoder::InitDecoder() {
    if (!PortOpen())
        return false;
    const auto wait = [this](int ms) { Delay(ms); };
    if (!FLink.Synchronise(wait) || !FLink.Probe(wait, kProbeMs))
        return false;
    if (!isRunning()) {
        FLink.StartTicking(TClock::Current().SteadyMs());
        start();
    }
    return true;
}

bool TRobiLap_ComDecoder::ResetDecoderTime() {
    if (!FLink.SendResetTime())
        return false;
    // The device counts from zero again; a base taken from its old clock would turn every later
    // passing into 0.
    DropTimeBase();
    return true;
}

void TRobiLap_ComDecoder::DoRxChar(const QByteArray& bytes) {
    FLink.Receive(bytes);
}

void TRobiLap_ComDecoder::OnTransportLost() {
    SetSynchronised(false);
    FLink.ClearBuffer();
    FLink.MarkOffline();
}

void TRobiLap_ComDecoder::OnTransportReopened() {
    FResync = true;
}

void TRobiLap_ComDecoder::Turn(qint64 now) {
    FLink.Tick(now);
    ReopenIfLost();
    if (FResync && PortOpen() && FLink.Synchronise([](int ms) { QThread::msleep(ulong(ms)); }))
        FResync = false;
}

void TRobiLap_ComDecoder::Execute() {
    while (!Terminated()) {
        Turn(TClock::Current().SteadyMs());
        QThread::msleep(20);
    }
}
