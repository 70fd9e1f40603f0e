/*
 * Reads GiroZ serial records through TGiroZ_Protocol, which calls back into this class; each
 * record's voted tags go to DeliverTag with source 6.
 */
#include "GiroZ_ComDecoder.h"

#include "Core_TextIds.h"

TGiroZ_ComDecoder::TGiroZ_ComDecoder(TDecoderHost& host) : TBase_PcClockDecoder(host) {
    ResetState();
}

TGiroZ_ComDecoder::~TGiroZ_ComDecoder() {
    ShutdownPort();
}

QString TGiroZ_ComDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameGiroZ);
}

void TGiroZ_ComDecoder::Parse(TByteBuffer& buffer) {
    TGiroZ_Protocol::Parse(buffer, *this);
}

void TGiroZ_ComDecoder::OnPulseRecord(const quint8* record, int d) {
    // Every tag of one record shares the moment it arrived.
    const qint64 t = PcTime();
    // For example, tag 7 is delivered as "7".
    for (int tag : TGiroZ_Protocol::Tags(record, d))
        DeliverTag(QString::number(tag), kSource, t);
}
