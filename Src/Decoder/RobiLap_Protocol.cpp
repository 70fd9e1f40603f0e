#include "RobiLap_Protocol.h"

namespace {
struct TCrc8Table {
    quint8 T[256];
    constexpr TCrc8Table() : T{} {
        for (int i = 0; i < 256; ++i) {
            quint8 crc = quint8(i);
            for (int b = 0; b < 8; ++b)
                crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
            T[i] = crc;
        }
    }
};
constexpr TCrc8Table kCrc8;
constexpr quint8 kCrcPlaceholder = 0x14;

quint32 DWordAt(const quint8* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
} // namespace

quint8 TRobiLap_Protocol::Crc8(const quint8* frame, int n) {
    quint8 crc = 0;
    for (int i = 0; i < n; ++i)
        crc = kCrc8.T[crc ^ (i == 1 ? kCrcPlaceholder : frame[i])];
    return crc;
}

void TRobiLap_Protocol::SealFrame(QByteArray& frame) {
    if (frame.size() < 2)
        return;
    frame[1] = char(Crc8(reinterpret_cast<const quint8*>(frame.constData()), int(frame.size())));
}

QByteArray TRobiLap_Protocol::Command(quint8 command) {
    QByteArray frame(3, '\0');
    frame[0] = 3;
    frame[2] = char(command);
    SealFrame(frame);
    return frame;
}

int TRobiLap_Protocol::Parse(TByteBuffer& buffer, TRobiLap_FrameHandler& handler) {
    int handled = 0;
    while (buffer.Count() > 0) {
        const quint8* f = buffer.Data();
        const quint8 n = f[0];
        if (!IsFrameLength(n)) {
            buffer.Consume(1);
            continue;
        }
        if (buffer.Count() < n)
            break;
        if (!CheckCrc(f, n)) {
            buffer.Consume(1);
            continue;
        }
        switch (n) {
        case kLenAnswer:
            handler.OnAnswer(f[2], f[3]);
            break;
        case kLenIdentification:
            handler.OnIdentification(quint16(f[7] | (f[8] << 8)));
            break;
        case kLenPassing:
            handler.OnPassing(DWordAt(f + 3), DWordAt(f + 7), f[11], f[12]);
            break;
        default:
            break;
        }
        ++handled;
        // The handler may not touch the buffer; f stays valid until here.
        buffer.Consume(n);
    }
    return handled;
}
