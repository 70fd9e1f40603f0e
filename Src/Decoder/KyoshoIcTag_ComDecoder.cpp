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

void TKyoshoIcTag_ComDecoder::DoRxChar(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    FReceived += bytes.size();
    FArrivals.push_back({FReceived, PcTime()});
    TBase_PcClockDecoder::DoRxChar(bytes);
}

void TKyoshoIcTag_ComDecoder::Parse(TByteBuffer& buffer) {
    FParsing = &buffer;
    TKyoshoIcTag_Protocol::Parse(buffer, *this, FInStep);
    FParsing = nullptr;
    // Bytes dropped from the buffer (consumed, capped or cleared) are behind this position.
    const qint64 taken = FReceived - buffer.Count();
    while (!FArrivals.empty() && FArrivals.front().End <= taken)
        FArrivals.pop_front();
}

qint64 TKyoshoIcTag_ComDecoder::ArrivalOfLastTaken() const {
    // The record just taken ends where the buffer now begins; it came complete with the piece
    // that held its last byte.
    const qint64 end = FReceived - (FParsing ? FParsing->Count() : 0);
    for (const TArrival& a : FArrivals)
        if (a.End >= end)
            return a.Time;
    return PcTime();
}

void TKyoshoIcTag_ComDecoder::Greet() {
    SendBytes(TKyoshoIcTag_Protocol::StartCommand());
}

void TKyoshoIcTag_ComDecoder::SayGoodbye() {
    SendBytes(TKyoshoIcTag_Protocol::StopCommand());
}

void TKyoshoIcTag_ComDecoder::OnTag(quint32 tag) {
    MarkAlive();
    DeliverTag(TKyoshoIcTag_Protocol::TagText(tag), kSource, ArrivalOfLastTaken());
}
