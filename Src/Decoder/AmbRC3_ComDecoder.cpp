/*
 * Runs the AMBrc3 serial decoder: every received chunk goes to the binary link, which sends
 * through the port. The device time is requested at start, at a heat start and after a reopen.
 */
#include "AmbRC3_ComDecoder.h"

#include "Core_TextIds.h"

TAmbRC3_ComDecoder::TAmbRC3_ComDecoder(TDecoderHost& host)
    : TBase_ComDecoder(host), FLink(*this, [this](const QByteArray& bytes) { return SendBytes(bytes); }) {
    ResetState();
}

TAmbRC3_ComDecoder::~TAmbRC3_ComDecoder() {
    ShutdownPort();
}

QString TAmbRC3_ComDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmbRc3);
}

bool TAmbRC3_ComDecoder::Disconnect() {
    const bool ok = ClosePort();
    SetConnected(false);
    // Logs any drops not yet written once the port is closed.
    FLink.LogDrops();
    return ok;
}

bool TAmbRC3_ComDecoder::InitDecoder() {
    if (!PortOpen())
        return false;
    if (!isRunning())
        start(QThread::HighPriority);
    return FLink.RequestTime();
}

bool TAmbRC3_ComDecoder::ResetDecoderTime() {
    return FLink.RequestTime();
}

void TAmbRC3_ComDecoder::DoRxChar(const QByteArray& bytes) {
    LogData(bytes, 0, TDecoderHost::lkReceived);
    FLink.Receive(bytes);
}

void TAmbRC3_ComDecoder::OnTransportLost() {
    // Clearing discards a half record from before the loss, which would otherwise join the bytes
    // of the reopened port.
    FLink.ClearBuffer();
    FLink.LogDrops();
    if (Online()) {
        SetOnline(false);
        DoStatusChange();
    }
}

void TAmbRC3_ComDecoder::OnTransportReopened() {
    // The device answers with its time and is online again.
    FLink.RequestTime();
}
