// GiroZ stream: cut at the chunk sizes the input's first byte picks, the parser hands over the same
// pulse records as for the whole stream at once, each within the record buffer and framed by its
// markers; the vote over each record gives tags 1 to 24 only, in rising order, each with enough
// votes.

#include "ByteBuffer.h"
#include "FuzzSupport.h"
#include "GiroZ_Protocol.h"

#include <QList>

namespace {

struct TRecords : TGiroZ_RecordHandler {
    bool Online = false;
    int Alive = 0;
    QList<QByteArray> Records;
    bool IsOnline() const override { return Online; }
    void OnAlive() override {
        Online = true;
        ++Alive;
    }
    void OnPulseRecord(const quint8* record, int d) override {
        FUZZ_CHECK(d >= 4 && d <= TGiroZ_Protocol::kMaxRecord);
        Records.append(QByteArray(reinterpret_cast<const char*>(record), d));
    }
};

TRecords Feed(const uint8_t* stream, int n, int chunk) {
    TRecords handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TGiroZ_Protocol::Parse(buffer, handler);
        buffer.Cap(64 * 1024);
    });
    return handler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int n = int(size - 1);
    const TRecords whole = Feed(data + 1, n, qMax(n, 1));
    const TRecords parts = Feed(data + 1, n, 1 + data[0] % 40);
    FUZZ_CHECK(parts.Records == whole.Records);
    for (const QByteArray& r : whole.Records) {
        const auto* record = reinterpret_cast<const quint8*>(r.constData());
        const int d = int(r.size());
        FUZZ_CHECK(record[0] == 0x33 && record[1] == 0x33 && record[d - 2] == 0x44 && record[d - 1] == 0x44);
        const auto votes = TGiroZ_Protocol::Votes(record, d);
        int previous = 0;
        for (int tag : TGiroZ_Protocol::Tags(record, d)) {
            FUZZ_CHECK(tag > previous && tag <= TGiroZ_Protocol::kMaxTag);
            FUZZ_CHECK(votes[size_t(tag)] >= TGiroZ_Protocol::kVotesForPassing);
            previous = tag;
        }
    }
    return 0;
}
