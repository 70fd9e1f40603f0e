// AMB 20 and AMBrc text streams: cut at the chunk sizes the input's first byte picks, each parser
// hands over the same records as for the whole stream at once; every record is whole (start
// character, no line end inside, under the length cap); every field reader takes any record. The
// AMBrc decoder's link, fed the same pieces, hands over exactly the passings of the records that
// are long enough, parse, and whose CRC checks (or, with wrong CRCs ignored, all of them), and
// takes status values only from status records whose CRC checks.

#include "Amb20_Protocol.h"
#include "AmbRC_Link.h"
#include "AmbRC_Protocol.h"
#include "ByteBuffer.h"
#include "FuzzDecoder.h"
#include "FuzzSupport.h"

#include <QList>

namespace {

struct TAmb20Records : TAmb20_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(const QByteArray& record) override { Records.append(record); }
};

struct TAmbRCRecords : TAmbRC_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(char kind, const QByteArray& record) override {
        FUZZ_CHECK(record.size() >= 2 && record[0] == TAmbRC_Protocol::kSoh && record[1] == kind);
        FUZZ_CHECK(record.endsWith("\r\n"));
        Records.append(record);
    }
};

template <typename Handler, typename Parse> Handler Feed(const uint8_t* stream, int n, int chunk, Parse parse) {
    Handler handler;
    FuzzSupport::FeedInPieces(stream, n, chunk, [&](TByteBuffer& buffer) {
        parse(buffer, handler);
        FUZZ_CHECK(buffer.Count() <= 64 * 1024);
    });
    return handler;
}

struct TRCPassing {
    quint32 SeqNr;
    QString TxNr;
    qint32 Hits, Strength, BatteryLoop;
    bool operator==(const TRCPassing&) const = default;
};

void CheckLink(const uint8_t* stream, int n, int chunk, const QList<QByteArray>& records, bool ignoreWrongCrc) {
    TFuzzDecoder decoder;
    decoder.Settings.IgnoreWrongCRC = ignoreWrongCrc;
    decoder.SetDecoderId(1);
    TAmbRC_Link link(decoder, true, [](const QByteArray&) { return true; });
    for (int at = 0; at < n; at += chunk)
        link.Receive(FuzzSupport::Bytes(stream + at, size_t(qMin(chunk, n - at))));

    QList<TRCPassing> expected;
    std::deque<quint16> statusValues;
    for (const QByteArray& record : records) {
        const bool crcOk = TAmbRC_Protocol::CheckCrc(record);
        TAmbRC_Passing p;
        if (record[1] == TAmbRC_Protocol::kStatus && crcOk) {
            statusValues.push_back(TAmbRC_Protocol::StatusValue(record));
            if (statusValues.size() > size_t(TBase_Decoder::kStatusValueCapacity))
                statusValues.pop_front();
        } else if (record[1] == TAmbRC_Protocol::kPassing && record.size() >= TAmbRC_Protocol::kMinPassingLength &&
                   TAmbRC_Protocol::ParsePassing(record, p) && (crcOk || ignoreWrongCrc)) {
            expected.append({p.SeqNr, p.TxNr, p.Hits, p.Strength, p.BatteryLoop});
        }
    }
    QList<TRCPassing> handedOver;
    for (const TDecoderPassing& p : decoder.Passings)
        handedOver.append({p.SeqNr, p.TxNr, p.Hits, p.Strength, p.BatteryLoop});
    FUZZ_CHECK(handedOver == expected);
    FUZZ_CHECK(decoder.StatusValues() == statusValues);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int chunk = 1 + data[0] % 40;
    const uint8_t* stream = data + 1;
    const int n = int(size - 1);

    const auto amb20 = [](TByteBuffer& b, TAmb20Records& h) { TAmb20_Protocol::Parse(b, h); };
    const TAmb20Records whole20 = Feed<TAmb20Records>(stream, n, qMax(n, 1), amb20);
    const TAmb20Records parts20 = Feed<TAmb20Records>(stream, n, chunk, amb20);
    FUZZ_CHECK(parts20.Records == whole20.Records);
    for (const QByteArray& record : whole20.Records) {
        FUZZ_CHECK(record.startsWith(TAmb20_Protocol::kStart));
        FUZZ_CHECK(!record.contains("\r\n"));
        FUZZ_CHECK(record.size() <= TAmb20_Protocol::kMaxRecord);
        TAmb20_Passing passing;
        if (TAmb20_Protocol::ParsePassing(record, passing))
            FUZZ_CHECK(passing.TimeMs >= 0);
    }

    const auto rc = [](TByteBuffer& b, TAmbRCRecords& h) { TAmbRC_Protocol::Parse(b, h); };
    const TAmbRCRecords wholeRC = Feed<TAmbRCRecords>(stream, n, qMax(n, 1), rc);
    const TAmbRCRecords partsRC = Feed<TAmbRCRecords>(stream, n, chunk, rc);
    FUZZ_CHECK(partsRC.Records == wholeRC.Records);
    for (const QByteArray& record : wholeRC.Records) {
        FUZZ_CHECK(record.size() <= TAmbRC_Protocol::kMaxRecord);
        QByteArrayView fields[TAmbRC_Protocol::kMaxFields];
        FUZZ_CHECK(TAmbRC_Protocol::FieldViews(record, fields) <= TAmbRC_Protocol::kMaxFields);
        TAmbRC_Protocol::StatusValue(record);
        TAmbRC_Protocol::IdentificationId(record);
        TAmbRC_Passing passing;
        if (TAmbRC_Protocol::ParsePassing(record, passing))
            FUZZ_CHECK(passing.TimeMs >= 0);
    }
    CheckLink(stream, n, chunk, wholeRC.Records, false);
    CheckLink(stream, n, chunk, wholeRC.Records, true);

    qint64 ms = 0;
    if (TAmbRC_Protocol::ParseSeconds(FuzzSupport::Bytes(stream, size_t(n)), ms))
        FUZZ_CHECK(ms >= 0 || FuzzSupport::Bytes(stream, size_t(n)).startsWith('-'));
    return 0;
}
