// RobiLap receive path: the decoder's link takes the stream in the pieces the input's first byte
// picks. Every passing it hands over is a passing frame of the input whose CRC checks, the pieces
// hand over the same passings as the whole stream at once, a link that is not synchronised hands
// over nothing, and what waits in the buffer stays within what the parser may hold back. The
// parser alone obeys the same rules. Then a clean stream drawn from the input (frames the device
// could send, its clock running with the PC's, cut anywhere): the link hands over every passing in
// order, each with its device time on the heat's base (up to an answer to a clock reset), and the
// parser gives each one with its device time.

#include "ByteBuffer.h"
#include "FuzzDecoder.h"
#include "FuzzSupport.h"
#include "Platform_FakeClock.h"
#include "RobiLap_Link.h"
#include "RobiLap_Protocol.h"

#include <QList>
#include <set>
#include <tuple>

namespace {

using TPassing = std::tuple<QString, qint32, qint32>;

struct TRecorder : TRobiLap_FrameHandler {
    QList<std::tuple<quint32, quint32, quint8, quint8>> Passings;
    void OnAnswer(quint8, quint8) override {}
    void OnIdentification(quint16) override {}
    void OnPassing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength) override {
        Passings.append({transponder, timeMs, hits, strength});
    }
};

// The most the parser holds back out of step: a frame and the two that confirm it, each within
// reach of the one before.
constexpr int kMaxWaiting =
    TRobiLap_Protocol::kMaxFrame + 2 * (TRobiLap_Protocol::kConfirmReach + TRobiLap_Protocol::kMaxFrame);

// Feeds the stream to a fresh link in pieces of chunk bytes; synchronised or not.
QList<TPassing> Receive(const QByteArray& stream, int chunk, bool synchronised) {
    TFuzzDecoder decoder;
    TRobiLap_Link link(decoder, 400, [](const QByteArray&) { return true; });
    if (synchronised)
        FUZZ_CHECK(link.Synchronise([](int) {}));
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        link.Receive(stream.mid(at, chunk));
        FUZZ_CHECK(link.Buffered() < (synchronised ? kMaxWaiting : TRobiLap_Link::kMaxBuffered + 1));
    }
    QList<TPassing> passings;
    for (const TDecoderPassing& p : decoder.Passings)
        passings.append({p.TxNr, p.Hits, p.Strength});
    return passings;
}

using TRawPassing = std::tuple<quint32, quint32, quint8, quint8>;

QByteArray Sealed(QByteArray frame) {
    TRobiLap_Protocol::SealFrame(frame);
    return frame;
}

void PutDWord(QByteArray& frame, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        frame[at + i] = char(value >> (8 * i));
}

void CheckCleanStream(FuzzSupport::TDraw& draw) {
    QByteArray stream;
    QList<TRawPassing> sent;
    // The device's clock runs with the PC's from the first passing on; the heat's base lies before
    // it. The passings before the first answer to a clock reset are timed on that base.
    const quint32 first = 200000 + (draw.DWord() >> 2);
    const quint32 base = first - 1 - quint32(draw.Below(60000));
    quint32 deviceMs = first;
    TDeviceSteps steps;
    QList<qsizetype> ends;
    QList<qint64> moments;
    qsizetype timedOnBase = -1;
    const int frames = 1 + draw.Below(32);
    for (int i = 0; i < frames; ++i) {
        switch (draw.Below(4)) {
        case 0: {
            QByteArray f(TRobiLap_Protocol::kLenAnswer, '\0');
            f[0] = char(TRobiLap_Protocol::kLenAnswer);
            f[2] = char(draw.Byte() & 1 ? TRobiLap_Protocol::kAnswerStatus : TRobiLap_Protocol::kAnswerResetTime);
            f[3] = char(draw.Below(8) == 0 ? 1 : 0);
            if (f[2] == char(TRobiLap_Protocol::kAnswerResetTime) && timedOnBase < 0)
                timedOnBase = sent.size();
            stream += Sealed(f);
            break;
        }
        case 1: {
            QByteArray f(TRobiLap_Protocol::kLenIdentification, '\0');
            f[0] = char(TRobiLap_Protocol::kLenIdentification);
            f[2] = 0x03;
            f[7] = char(draw.Byte());
            f[8] = char(draw.Byte());
            stream += Sealed(f);
            break;
        }
        case 2: {
            QByteArray f(TRobiLap_Protocol::kLenRecord, '\0');
            f[0] = char(TRobiLap_Protocol::kLenRecord);
            for (int k = 2; k < f.size(); ++k)
                f[k] = char(draw.Byte());
            stream += Sealed(f);
            break;
        }
        default: {
            deviceMs += quint32(steps.Next(draw, stream.size()));
            const TRawPassing p{draw.DWord(), deviceMs, draw.Byte(), draw.Byte()};
            QByteArray f(TRobiLap_Protocol::kLenPassing, '\0');
            f[0] = char(TRobiLap_Protocol::kLenPassing);
            f[2] = 0x10;
            PutDWord(f, 3, std::get<0>(p));
            PutDWord(f, 7, std::get<1>(p));
            f[11] = char(std::get<2>(p));
            f[12] = char(std::get<3>(p));
            stream += Sealed(f);
            sent.append(p);
            ends.append(stream.size());
            moments.append(deviceMs - first);
            break;
        }
        }
    }
    if (timedOnBase < 0)
        timedOnBase = sent.size();
    const QList<QByteArray> pieces = FuzzSupport::Pieces(stream, draw, steps.Breaks);

    TFuzzDecoder decoder;
    TRobiLap_Link link(decoder, 400, [](const QByteArray&) { return true; });
    FUZZ_CHECK(link.Synchronise([](int) {}));
    decoder.SetTimeBase(base);
    FeedOnDeviceClock(pieces, ends, moments, [&](const QByteArray& piece) {
        link.Receive(piece);
        FUZZ_CHECK(link.Buffered() < TRobiLap_Protocol::kMaxFrame);
    });
    QList<TPassing> expected;
    for (const TRawPassing& p : sent)
        expected.append({QString::number(std::get<0>(p)), std::get<2>(p), std::get<3>(p)});
    QList<TPassing> handedOver;
    for (const TDecoderPassing& p : decoder.Passings)
        handedOver.append({p.TxNr, p.Hits, p.Strength});
    FUZZ_CHECK(handedOver == expected);
    for (qsizetype i = 0; i < timedOnBase; ++i)
        FUZZ_CHECK(decoder.Passings[size_t(i)].Time == std::get<1>(sent[i]) - base);

    TRecorder parsed;
    bool inStep = true;
    TByteBuffer buffer;
    for (const QByteArray& piece : pieces) {
        buffer.Append(piece);
        TRobiLap_Protocol::Parse(buffer, parsed, inStep);
        FUZZ_CHECK(buffer.Count() < TRobiLap_Protocol::kMaxFrame);
    }
    FUZZ_CHECK(parsed.Passings == sent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The decoder's clock is judged against steady time: frozen, every run sees the same.
    TFakeClock clock;
    TClockScope scope{clock};
    const int chunk = 1 + data[0] % 40;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);

    // The passing frames present in the input whose CRC checks, as the link hands them over.
    std::set<TPassing> sealed;
    std::set<std::tuple<quint32, quint32, quint8, quint8>> sealedRaw;
    for (int i = 0; i + TRobiLap_Protocol::kLenPassing <= n; ++i) {
        const uint8_t* f = stream + i;
        if (f[0] != TRobiLap_Protocol::kLenPassing || !TRobiLap_Protocol::CheckCrc(f, TRobiLap_Protocol::kLenPassing))
            continue;
        const quint32 tx = quint32(f[3]) | quint32(f[4]) << 8 | quint32(f[5]) << 16 | quint32(f[6]) << 24;
        const quint32 time = quint32(f[7]) | quint32(f[8]) << 8 | quint32(f[9]) << 16 | quint32(f[10]) << 24;
        sealed.insert({QString::number(tx), f[11], f[12]});
        sealedRaw.insert({tx, time, f[11], f[12]});
    }

    const QByteArray bytes = FuzzSupport::Bytes(stream, size_t(n));
    const QList<TPassing> whole = Receive(bytes, qMax(n, 1), true);
    const QList<TPassing> parts = Receive(bytes, chunk, true);
    FUZZ_CHECK(parts == whole);
    for (const TPassing& p : whole)
        FUZZ_CHECK(sealed.count(p) == 1);

    // Before synchronisation, however much noise comes, the buffer keeps its cap (for one input in
    // sixteen: the flood is dear; an input with a whole passing in it would flood the clock instead).
    if (n > 0 && data[0] >= 0xF0 && sealed.empty()) {
        QByteArray flood;
        while (flood.size() <= TRobiLap_Link::kMaxBuffered)
            flood += bytes;
        Receive(flood, chunk * 997, false);
    }

    // The parser on its own, out of step from the start: only sealed frames, the same in pieces.
    TRecorder alone;
    bool inStep = false;
    TByteBuffer all;
    all.Append(stream, n);
    TRobiLap_Protocol::Parse(all, alone, inStep);
    TRecorder pieces;
    bool piecesInStep = false;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TRobiLap_Protocol::Parse(buffer, pieces, piecesInStep);
        FUZZ_CHECK(buffer.Count() < kMaxWaiting);
    });
    FUZZ_CHECK(pieces.Passings == alone.Passings);
    for (const auto& p : alone.Passings)
        FUZZ_CHECK(sealedRaw.count(p) == 1);

    FuzzSupport::TDraw draw(data, size);
    CheckCleanStream(draw);
    return 0;
}
