/*
 * Reads and builds the 8-byte peer header and cuts whole frames out of a receive buffer. The
 * accessor functions read the command and length straight from a frame's bytes, and give 0 or null
 * when the bytes are too short for what they read.
 */
#include "NetMessage.h"

#include "MemoryBuffer.h"

#include <QtEndian>

TNetMessage::THeader TNetMessage::ReadHeader(const quint8* bytes) {
    THeader header;
    header.Magic = qFromLittleEndian<quint16>(bytes);
    header.Command = qFromLittleEndian<qint16>(bytes + 2);
    header.Length = qFromLittleEndian<qint32>(bytes + 4);
    return header;
}

TNetMessage::TTake TNetMessage::TakeFrame(TMemoryBuffer& buffer, TNetMessage& frame) {
    if (buffer.Size() < kHeaderSize)
        return kNeedMore;
    const THeader header = ReadHeader(buffer.Data());
    // Nothing is consumed, so every later call on the same front bytes returns kBadStream again.
    if (!header.Valid())
        return kBadStream;
    // Length is at most kMaxPayload here, so the total fits an int, at most 65544.
    const int total = kHeaderSize + header.Length;
    if (buffer.Size() < total)
        return kNeedMore;
    frame.Bytes = QByteArray(reinterpret_cast<const char*>(buffer.Data()), total);
    buffer.Consume(total);
    return kFrame;
}

void PutInt16(QByteArray& out, qint16 value) {
    char b[2];
    qToLittleEndian<qint16>(value, b);
    out.append(b, 2);
}

void PutInt32(QByteArray& out, qint32 value) {
    char b[4];
    qToLittleEndian<qint32>(value, b);
    out.append(b, 4);
}

qint16 GetInt16(const quint8* p) {
    return qFromLittleEndian<qint16>(p);
}
qint32 GetInt32(const quint8* p) {
    return qFromLittleEndian<qint32>(p);
}

TNetMessagePtr NewNetMessage(qint16 command, const void* data, qint32 length) {
    // A null pointer or a negative length becomes an empty payload, so the length field always
    // matches the bytes appended.
    if (!data || length < 0)
        length = 0;
    auto frame = std::make_unique<TNetMessage>();
    frame->Bytes.reserve(TNetMessage::kHeaderSize + length);
    PutInt16(frame->Bytes, qint16(TNetMessage::kMagic));
    PutInt16(frame->Bytes, command);
    PutInt32(frame->Bytes, length);
    if (length > 0)
        frame->Bytes.append(static_cast<const char*>(data), length);
    return frame;
}

void FreeNetMessage(TNetMessagePtr& frame) {
    frame.reset();
}

int NetMessageSize(const TNetMessage& frame) {
    return NetMessageDataLen(frame) + TNetMessage::kHeaderSize;
}

qint32 NetMessageDataLen(const TNetMessage& frame) {
    if (frame.Bytes.size() < TNetMessage::kHeaderSize)
        return 0;
    return GetInt32(reinterpret_cast<const quint8*>(frame.Bytes.constData()) + 4);
}

qint16 NetMessageCommand(const TNetMessage& frame) {
    if (frame.Bytes.size() < TNetMessage::kHeaderSize)
        return 0;
    return GetInt16(reinterpret_cast<const quint8*>(frame.Bytes.constData()) + 2);
}

const quint8* NetMessageData(const TNetMessage& frame) {
    // Null also when the bytes hold fewer than the header claims, so a reader never runs past the
    // array.
    if (NetMessageDataLen(frame) <= 0 || frame.Bytes.size() < TNetMessage::kHeaderSize + NetMessageDataLen(frame))
        return nullptr;
    return reinterpret_cast<const quint8*>(frame.Bytes.constData()) + TNetMessage::kHeaderSize;
}
