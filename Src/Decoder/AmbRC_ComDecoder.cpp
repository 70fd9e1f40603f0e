#include "AmbRC_ComDecoder.h"

#include "Core_TextIds.h"
#include "Platform_Clock.h"

TAmbRC_ComDecoder::TAmbRC_ComDecoder(TDecoderHost& host)
    : TBase_ComDecoder(host),
      FLink(*this, true, [this](const QByteArray& command) { return SendText(QString::fromLatin1(command)); }) {
    ResetState();
}

TAmbRC_ComDecoder::~TAmbRC_ComDecoder() {
    ShutdownPort();
}

QString TAmbRC_ComDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmbRc);
}

bool TAmbRC_ComDecoder::Disconnect() {
    if (PortOpen()) {
        FLink.SendGoodbye();
        LowerLines();
        Delay(1000);
    }
    const bool ok = ClosePort();
    SetConnected(false);
    return ok;
}

bool TAmbRC_ComDecoder::InitDecoder() {
    if (!PortOpen())
        return false;
    const bool started = FLink.Start([this](int ms) { Delay(ms); });
    // A device that did not answer is asked again every 6 s by the thread, until it does.
    if (!started)
        ScheduleStart(TClock::Current().SteadyMs() + kRestartPeriodMs);
    if (!isRunning() && !Terminated())
        start();
    return started;
}

bool TAmbRC_ComDecoder::ResetDecoderTime() {
    // The device counts from zero again: a base taken from its old clock no longer fits, and
    // records still on their way carry old-clock times.
    BeginClockReset();
    return FLink.SendResetTime();
}

void TAmbRC_ComDecoder::DoRxChar(const QByteArray& bytes) {
    LogData(bytes, 0, TDecoderHost::lkReceived);
    FLink.Receive(bytes);
}

void TAmbRC_ComDecoder::OnTransportLost() {
    FLink.ClearBuffer();
    if (Online()) {
        SetOnline(false);
        DoStatusChange();
    }
}

void TAmbRC_ComDecoder::OnTransportReopened() {
    ScheduleStart(TClock::Current().SteadyMs());
}

void TAmbRC_ComDecoder::ScheduleStart(qint64 dueMs) {
    FRestartDueMs = dueMs;
    FRestart = true;
}

void TAmbRC_ComDecoder::OnTurn(qint64 now) {
    // A device that was away may have been switched off: it needs the start sequence again.
    if (!FRestart || !PortOpen() || now < FRestartDueMs)
        return;
    if (FLink.Start([](int ms) { QThread::msleep(ulong(ms)); }))
        FRestart = false;
    else
        FRestartDueMs = TClock::Current().SteadyMs() + kRestartPeriodMs;
}
