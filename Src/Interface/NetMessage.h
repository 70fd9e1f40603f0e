#pragma once
// The peer frame: little-endian magic 0xA2A0, signed 16-bit command, signed 32-bit payload length,
// then the payload. A frame is one contiguous block of length + 8 bytes.
// Threads: any; a frame belongs to the thread that made it.

#include <QByteArray>
#include <QtGlobal>
#include <memory>

class TMemoryBuffer;

class TNetMessage {
public:
    static constexpr quint16 kMagic = 0xA2A0;
    static constexpr int kHeaderSize = 8;
    // Received payloads above this are refused; no peer message comes near it (the largest frame
    // the servers send, the logo, is below 15000 bytes).
    static constexpr qint32 kMaxPayload = 65536;

    enum TCommand : qint16 {
        kLogin = 1,
        kAccepted = 2,
        kRefused = 3,
        kGoodbye = 4,
        kClose = 5,
        kText = 49,
        kLogo = 50,
        kKeepAlive = 65,
    };

    // What a received header says; Valid is false for a wrong magic or a length outside
    // 0..kMaxPayload.
    struct THeader {
        quint16 Magic = 0;
        qint16 Command = 0;
        qint32 Length = 0;
        bool Valid() const { return Magic == kMagic && Length >= 0 && Length <= kMaxPayload; }
    };
    // Reads the header from 8 bytes.
    static THeader ReadHeader(const quint8* bytes);

    // Frames cut from a receive stream: the most a stream holds before its frame is whole.
    static constexpr int kMaxFrameBytes = kHeaderSize + kMaxPayload;
    enum TTake { kNeedMore, kFrame, kBadStream };
    // Takes the frame at the front of the buffer into frame when it is whole; kBadStream when the
    // header there is not valid (nothing is consumed then: the stream cannot be resynchronised).
    static TTake TakeFrame(TMemoryBuffer& buffer, TNetMessage& frame);

    QByteArray Bytes; // header and payload
};

using TNetMessagePtr = std::unique_ptr<TNetMessage>;

// A new frame with the magic, the command, the length and a copy of length bytes of data
// (nothing copied when data is null or length <= 0; the length field is then 0).
TNetMessagePtr NewNetMessage(qint16 command, const void* data, qint32 length);
inline TNetMessagePtr NewNetMessage(qint16 command, const QByteArray& data = {}) {
    return NewNetMessage(command, data.constData(), qint32(data.size()));
}
void FreeNetMessage(TNetMessagePtr& frame);
// Payload length + 8.
int NetMessageSize(const TNetMessage& frame);
qint32 NetMessageDataLen(const TNetMessage& frame);
qint16 NetMessageCommand(const TNetMessage& frame);
// The payload, or null when the length is 0 or less.
const quint8* NetMessageData(const TNetMessage& frame);
// Little-endian helpers for payload fields.
void PutInt16(QByteArray& out, qint16 value);
void PutInt32(QByteArray& out, qint32 value);
qint16 GetInt16(const quint8* p);
qint32 GetInt32(const quint8* p);
