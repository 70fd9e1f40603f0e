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

namespace {
enum class TVerdict { Yes, No, Wait };

// Whether a frame whose length byte and CRC check starts at pos of the held bytes; Wait while its
// bytes have not all come.
TVerdict FrameAt(const quint8* f, int held, int pos) {
    if (pos >= held)
        return TVerdict::Wait;
    const quint8 n = f[pos];
    if (!TRobiLap_Protocol::IsFrameLength(n))
        return TVerdict::No;
    if (pos + n > held)
        return TVerdict::Wait;
    return TRobiLap_Protocol::CheckCrc(f + pos, n) ? TVerdict::Yes : TVerdict::No;
}

// Whether count good frames follow from `from` on, each starting within the reach of the end of
// the one before. On a quiet line nothing more comes: a good frame that the line ends behind
// (stray bytes at most) is the last of the chain.
TVerdict ChainFrom(const quint8* f, int held, int from, int count, bool lineQuiet) {
    if (count == 0)
        return TVerdict::Yes;
    bool wait = false;
    for (int pos = from; pos <= from + TRobiLap_Protocol::kConfirmReach; ++pos) {
        const TVerdict v = FrameAt(f, held, pos);
        if (v == TVerdict::Wait && pos >= held)
            return lineQuiet && count == 1 ? TVerdict::Yes : TVerdict::Wait;
        if (v == TVerdict::Wait)
            wait = true;
        if (v != TVerdict::Yes)
            continue;
        const TVerdict rest = ChainFrom(f, held, pos + f[pos], count - 1, lineQuiet);
        if (rest == TVerdict::Yes)
            return TVerdict::Yes;
        if (rest == TVerdict::Wait)
            wait = true;
    }
    return wait ? TVerdict::Wait : TVerdict::No;
}

using TClockFit = TRobiLap_FrameHandler::TClockFit;

TClockFit PassingFit(const quint8* f, const TRobiLap_FrameHandler& handler) {
    return handler.FitClock(DWordAt(f + 7));
}

// A good frame of n bytes at the front, found after dropped bytes: the stream behind it confirms it
// when a good frame starts right where it ends (or, on a quiet line, the held bytes end there), or
// two follow within reach; a passing by its time when the clock is known.
TVerdict Confirmed(const quint8* f, int held, int n, const TRobiLap_FrameHandler& handler, bool lineQuiet) {
    const TVerdict next = lineQuiet && n == held ? TVerdict::Yes : FrameAt(f, held, n);
    if (n == TRobiLap_Protocol::kLenPassing) {
        const TClockFit fit = PassingFit(f, handler);
        if (fit == TClockFit::Fits)
            return TVerdict::Yes;
        if (fit == TClockFit::Off)
            return next;
    }
    // A frame that would swallow a passing whose time fits is not taken for it.
    for (int pos = 1; pos < n; ++pos) {
        if (f[pos] != TRobiLap_Protocol::kLenPassing)
            continue;
        const TVerdict inner = FrameAt(f, held, pos);
        if (inner == TVerdict::Wait && !lineQuiet)
            return TVerdict::Wait;
        if (inner == TVerdict::Yes && PassingFit(f + pos, handler) == TClockFit::Fits)
            return TVerdict::No;
    }
    if (next == TVerdict::Yes)
        return TVerdict::Yes;
    return ChainFrom(f, held, n, 2, lineQuiet);
}

// Whether a complete frame whose CRC checks starts anywhere among the held bytes.
bool HoldsGoodFrame(const quint8* f, int held) {
    for (int pos = 0; pos < held; ++pos)
        if (FrameAt(f, held, pos) == TVerdict::Yes)
            return true;
    return false;
}
} // namespace

bool TRobiLap_Protocol::HoldsAnswer(const TByteBuffer& buffer, quint8 code) {
    const quint8* f = buffer.Data();
    const int held = buffer.Count();
    for (int pos = 0; pos + kLenAnswer <= held; ++pos)
        if (f[pos] == kLenAnswer && f[pos + 2] == code && FrameAt(f, held, pos) == TVerdict::Yes)
            return true;
    return false;
}

int TRobiLap_Protocol::Parse(TByteBuffer& buffer, TRobiLap_FrameHandler& handler, bool& inStep) {
    return Cut(buffer, handler, inStep, false).Handled;
}

TRobiLap_Protocol::TResult TRobiLap_Protocol::Cut(TByteBuffer& buffer, TRobiLap_FrameHandler& handler, bool& inStep,
                                                  bool lineQuiet) {
    TResult result;
    const auto drop = [&](int n) {
        inStep = false;
        buffer.Consume(n);
        result.Dropped += n;
    };
    while (buffer.Count() > 0) {
        const quint8* f = buffer.Data();
        const int held = buffer.Count();
        TVerdict front = FrameAt(f, held, 0);
        if (front == TVerdict::Wait && lineQuiet)
            front = TVerdict::No;
        if (front == TVerdict::Wait)
            break;
        if (front == TVerdict::No) {
            drop(1);
            continue;
        }
        const quint8 n = f[0];
        if (!inStep) {
            const TVerdict confirmed = Confirmed(f, held, n, handler, lineQuiet);
            if (confirmed == TVerdict::Wait)
                break;
            if (confirmed == TVerdict::No) {
                drop(1);
                continue;
            }
            inStep = true;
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
        ++result.Handled;
        // The handler may not touch the buffer; f stays valid until here.
        buffer.Consume(n);
    }
    if (lineQuiet && buffer.Count() > 0 && !HoldsGoodFrame(buffer.Data(), buffer.Count())) {
        drop(buffer.Count());
        inStep = true;
    } else if (lineQuiet && buffer.Count() == 0) {
        inStep = true;
    }
    return result;
}
