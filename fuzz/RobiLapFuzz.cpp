// RobiLap receive stream: the parser cut at the chunk sizes the input's first byte picks must hand
// over the same frames as the whole stream at once, every passing must come from a frame whose
// CRC checks, and the buffer stays under its cap.

#include "ByteBuffer.h"
#include "FuzzSupport.h"
#include "RobiLap_Protocol.h"

#include <QList>
#include <tuple>

namespace {

using TPassing = std::tuple<quint32, quint32, quint8, quint8>;

struct TRecorder : TRobiLap_FrameHandler {
    QList<TPassing> Passings;
    int Answers = 0;
    int Identifications = 0;
    void OnAnswer(quint8, quint8) override { ++Answers; }
    void OnIdentification(quint16) override { ++Identifications; }
    void OnPassing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength) override {
        Passings.append({transponder, timeMs, hits, strength});
    }
};

constexpr int kCap = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int chunk = 1 + data[0] % 40;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);

    TRecorder whole;
    TByteBuffer all;
    all.Append(stream, n);
    TRobiLap_Protocol::Parse(all, whole);

    TRecorder parts;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TRobiLap_Protocol::Parse(buffer, parts);
        buffer.Cap(kCap);
        FUZZ_CHECK(buffer.Count() <= kCap);
    });
    FUZZ_CHECK(parts.Passings == whole.Passings);
    FUZZ_CHECK(parts.Answers == whole.Answers);
    FUZZ_CHECK(parts.Identifications == whole.Identifications);

    // No passing without a passing-length frame whose CRC checks somewhere in the stream.
    int sealed = 0;
    for (int i = 0; i + TRobiLap_Protocol::kLenPassing <= n; ++i)
        if (stream[i] == TRobiLap_Protocol::kLenPassing && TRobiLap_Protocol::CheckCrc(stream + i, 13))
            ++sealed;
    FUZZ_CHECK(whole.Passings.size() <= sealed);
    return 0;
}
