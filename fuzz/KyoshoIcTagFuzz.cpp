// Kyosho IC-Tag stream: cut at the chunk sizes the input's first byte picks, the parser reads the
// same tags and alive bytes as for the whole stream at once, every tag comes from a record start
// with a length a record can have, at most a record and what confirms it wait in the buffer, and
// the tag text is eight hexadecimal digits.

#include "ByteBuffer.h"
#include "FuzzSupport.h"
#include "KyoshoIcTag_Protocol.h"

#include <QList>

namespace {

struct TTags : TKyoshoIcTag_RecordHandler {
    bool Online = false;
    int Alive = 0;
    QList<quint32> Tags;
    bool IsOnline() const override { return Online; }
    void OnAlive() override {
        Online = true;
        ++Alive;
    }
    void OnTag(quint32 tag) override { Tags.append(tag); }
};

TTags Feed(const uint8_t* stream, int n, int chunk) {
    TTags handler;
    bool inStep = false;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TKyoshoIcTag_Protocol::Parse(buffer, handler, inStep);
        // At most a record and the two units that confirm it wait.
        FUZZ_CHECK(buffer.Count() < 3 * TKyoshoIcTag_Protocol::kMaxRecord);
    });
    return handler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);
    const TTags whole = Feed(stream, n, qMax(n, 1));
    const TTags parts = Feed(stream, n, 1 + data[0] % 40);
    FUZZ_CHECK(parts.Tags == whole.Tags);
    FUZZ_CHECK(parts.Alive == whole.Alive);
    int starts = 0;
    for (int i = 0; i + 1 < n; ++i)
        if (stream[i] == TKyoshoIcTag_Protocol::kRecordStart && stream[i + 1] >= TKyoshoIcTag_Protocol::kMinRecord &&
            stream[i + 1] <= TKyoshoIcTag_Protocol::kMaxRecord)
            ++starts;
    FUZZ_CHECK(whole.Tags.size() <= starts);
    for (quint32 tag : whole.Tags) {
        const QString text = TKyoshoIcTag_Protocol::TagText(tag);
        FUZZ_CHECK(text.size() == 8 && text.toUInt(nullptr, 16) == tag);
    }
    return 0;
}
