#include "KyoshoIcTag_ComDecoder.h"

#include "Core_TextIds.h"

TKyoshoIcTag_ComDecoder::TKyoshoIcTag_ComDecoder(TDecoderHost& host) : TBase_PcClockDecoder(host) {
    ResetState();
}

TKyoshoIcTag_ComDecoder::~TKyoshoIcTag_ComDecoder() {
    ShutdownPort();
}

QString TKyoshoIcTag_ComDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameKyoshoIcTag);
}

void TKyoshoIcTag_ComDecoder::Parse(TByteBuffer& buffer) {
    TKyoshoIcTag_Protocol::Parse(buffer, *this);
}

void TKyoshoIcTag_ComDecoder::Greet() {
    SendBytes(TKyoshoIcTag_Protocol::StartCommand());
}

void TKyoshoIcTag_ComDecoder::SayGoodbye() {
    SendBytes(TKyoshoIcTag_Protocol::StopCommand());
}

void TKyoshoIcTag_ComDecoder::OnTag(quint32 tag) {
    MarkAlive();
    // A record is taken in the parse of the bytes that completed it: now is its arrival.
    DeliverTag(TKyoshoIcTag_Protocol::TagText(tag), kSource, PcTime());
}
