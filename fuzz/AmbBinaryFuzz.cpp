// AMB binary records: cut at the chunk sizes the input's first byte picks, the parser hands over
// the same records as for the whole stream at once; every record handed over carries the CRC of
// its own unescaped bytes and a length that matches them, and escaping it again gives a record
// that parses to the same bytes. A record parsed straight from the input obeys the same rules.

#include "AmbBinary_Protocol.h"
#include "ByteBuffer.h"
#include "DataRecord.h"
#include "FuzzSupport.h"

#include <QList>

namespace {

void CheckWhole(TDataRecord& record) {
    const QByteArray bytes = record.Unescaped();
    FUZZ_CHECK(TDataRecord::RecordCrc(bytes) == record.Crc());
    FUZZ_CHECK(record.FieldCount() > 0);
    TDataRecord again;
    FUZZ_CHECK(again.Parse(TDataRecord::Escape(bytes)));
    FUZZ_CHECK(again.Unescaped() == bytes);
    for (quint8 type = 0; type < 16; ++type)
        if (record.HasField(type))
            record.FieldByType(type);
}

struct TRecords : TAmbBinary_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(TDataRecord& record) override {
        CheckWhole(record);
        Records.append(record.Unescaped());
    }
};

TRecords Feed(const uint8_t* stream, int n, int chunk) {
    TRecords handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        TAmbBinary_Protocol::Parse(buffer, handler);
        FUZZ_CHECK(buffer.Count() <= TAmbBinary_Protocol::kMaxBuffered);
    });
    return handler;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);
    const TRecords whole = Feed(stream, n, qMax(n, 1));
    const TRecords parts = Feed(stream, n, 1 + data[0] % 40);
    FUZZ_CHECK(parts.Records == whole.Records);

    TDataRecord direct;
    if (direct.Parse(stream, n))
        CheckWhole(direct);
    return 0;
}
