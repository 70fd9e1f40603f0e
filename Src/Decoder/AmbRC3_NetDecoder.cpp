#include "AmbRC3_NetDecoder.h"

#include "Core_TextIds.h"

TAmbRC3_NetDecoder::TAmbRC3_NetDecoder(TDecoderHost& host)
    : TBase_NetDecoder(host), FLink(*this, [this](const QByteArray& bytes) { return SendBytes(bytes); }) {
    ResetState();
}

TAmbRC3_NetDecoder::~TAmbRC3_NetDecoder() {
    ShutdownSocket();
}

QString TAmbRC3_NetDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmbRc3);
}

bool TAmbRC3_NetDecoder::Disconnect() {
    // Closed here, so that a reconnect to a changed address starts from a closed socket.
    const bool ok = CloseSocket();
    FLink.LogDrops();
    return ok;
}

bool TAmbRC3_NetDecoder::InitDecoder() {
    if (!isRunning())
        return false;
    FLink.RequestTime();
    return true;
}

bool TAmbRC3_NetDecoder::ResetDecoderTime() {
    FLink.RequestTime();
    return true;
}

void TAmbRC3_NetDecoder::ProcessRxBuffer(TByteBuffer& buffer) {
    FLink.Process(buffer);
}

void TAmbRC3_NetDecoder::OnTransportLost() {
    FLink.LogDrops();
}

void TAmbRC3_NetDecoder::OnTransportReopened() {
    // The device answers with its time and is online again.
    FLink.RequestTime();
}
