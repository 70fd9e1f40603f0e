/*
 * Checks how TAmbBinary_Protocol frames binary records between the start byte 0x8E and the end
 * byte 0x8F, with a CRC, against streams built by TAmbBinarySimulator. The tests cover the exact
 * time request bytes, identical records whatever the cuts, every record of one chunk handled at
 * once, recovery from stray and broken bytes, and a bounded buffer. TRecorder turns each decoded
 * record into a short text so that whole event lists can be compared.
 */
#include "AmbBinary_Protocol.h"
#include "AmbBinarySimulator.h"

#include <gtest/gtest.h>

namespace {

using TSim = TAmbBinarySimulator;

struct TRecorder : TAmbBinary_RecordHandler {
    QStringList Events;
    // Passings read P<field 1>:<field 3>@<field 4>. For example, Passing(1, 0x8F8E, 10000000, ...)
    // gives "P1:36750@10000000". Status and time records show field 1, and any other type shows
    // its type in hex, as "Rffff" for the error record.
    void OnRecord(TDataRecord& r) override {
        switch (r.RecordType()) {
        case TDataRecord::kPassing:
            Events << QStringLiteral("P%1:%2@%3")
                          .arg(r.FieldByType(1).AsInt64())
                          .arg(r.FieldByType(3).AsString())
                          .arg(r.FieldByType(4).AsInt64());
            break;
        case TDataRecord::kStatus:
            Events << QStringLiteral("S%1").arg(r.FieldByType(1).AsInteger());
            break;
        case TDataRecord::kTime:
            Events << QStringLiteral("T%1").arg(r.FieldByType(1).AsInt64());
            break;
        default:
            Events << QStringLiteral("R%1").arg(r.RecordType(), 0, 16);
        }
    }
};

QStringList ParseAll(const QByteArray& stream, int* left = nullptr) {
    TByteBuffer buffer;
    TRecorder recorder;
    buffer.Append(stream);
    TAmbBinary_Protocol::Parse(buffer, recorder);
    if (left)
        *left = buffer.Count();
    return recorder.Events;
}

// A stream where escapes fall into values, CRCs and lengths.
QByteArray RecordedStream() {
    // Values such as 0x8E8D8F00, 0x8F8E, 0x8D8D and 0x8D contain bytes equal to the framing bytes,
    // so a parser that does not undo the escapes would misread them.
    return TSim::Time(0x8E8D8F00) + TSim::Passing(1, 0x8F8E, 10000000, 90, 5) + TSim::Status(0x8D8D) +
           TSim::Passing(2, 77, 12345678, 60, 3, 1) + TSim::Error("boom") + TSim::Passing(3, 0x8D, 0x8F000000, 1, 1);
}

} // namespace

TEST(AmbBinary_ProtocolTest, TimeRequestHasItsExactBytes) {
    EXPECT_EQ(TAmbBinary_Protocol::TimeRequest().toHex(' '), QByteArray("8e 00 00 00 74 b8 00 00 24 00 01 00 8f"));
}

TEST(AmbBinary_ProtocolTest, StreamCutAtEveryBoundaryGivesTheSameRecords) {
    const QByteArray stream = RecordedStream();
    int left = -1;
    const QStringList whole = ParseAll(stream, &left);
    // Decimal forms of the values above: 0x8E8D8F00 = 2391641856, 0x8D8D = 36237, 0x8D = 141 and
    // 0x8F000000 = 2399141888.
    ASSERT_EQ(whole, QStringList({"T2391641856", "P1:36750@10000000", "S36237", "P2:77@12345678", "Rffff",
                                  "P3:141@2399141888"}));
    EXPECT_EQ(left, 0);
    for (int cut = 1; cut < stream.size(); ++cut) {
        // The second cut moves in steps of 5. Every split must give the same events and leave no
        // bytes behind.
        for (int cut2 = cut; cut2 < stream.size(); cut2 += 5) {
            TByteBuffer buffer;
            TRecorder recorder;
            for (const QByteArray& piece : {stream.left(cut), stream.mid(cut, cut2 - cut), stream.mid(cut2)}) {
                buffer.Append(piece);
                TAmbBinary_Protocol::Parse(buffer, recorder);
            }
            ASSERT_EQ(recorder.Events, whole) << "cut at " << cut << " and " << cut2;
            EXPECT_EQ(buffer.Count(), 0);
        }
    }
}

TEST(AmbBinary_ProtocolTest, EveryRecordOfAChunkIsHandledAtOnce) {
    TByteBuffer buffer;
    TRecorder recorder;
    buffer.Append(TSim::Passing(1, 10, 1000, 1, 1) + TSim::Passing(2, 20, 2000, 1, 1));
    const TAmbBinary_Protocol::TResult result = TAmbBinary_Protocol::Parse(buffer, recorder);
    // Handled counts the records decoded in this one Parse call.
    EXPECT_EQ(result.Handled, 2);
    EXPECT_EQ(recorder.Events, QStringList({"P1:10@1000", "P2:20@2000"}));
    EXPECT_EQ(buffer.Count(), 0);
}

TEST(AmbBinary_ProtocolTest, StrayAndBrokenBytesNeverBecomePassingsAndTheNextRecordIsFound) {
    const QByteArray good = TSim::Passing(9, 99, 9000, 1, 1);
    QByteArray badCrc = TSim::Passing(5, 55, 5000, 1, 1);
    // Flipping one bit of byte 20 makes the CRC fail, so the record is dropped.
    badCrc[20] = char(badCrc[20] ^ 0x04);
    struct Case {
        const char* Name;
        QByteArray Stream;
        QStringList Events;
        int Dropped;
    };
    // Dropped counts only framed candidates that fail, such as a record with no end, a bad CRC, or
    // a bare 8E 8F. Bytes discarded before any start byte count 0. In every case the good record
    // still comes out and the buffer ends empty.
    const Case cases[] = {
        {"noise before a record", QByteArray::fromHex("00018f0102") + good, {"P9:99@9000"}, 0},
        // The original cutter parsed such a "record" from offset 1 and could make a passing of it.
        {"bytes up to an end byte without a start",
         QByteArray::fromHex("0200010001000104050000008f") + good,
         {"P9:99@9000"},
         0},
        {"record whose end went missing", good.left(good.size() - 1) + good, {"P9:99@9000"}, 1},
        {"record cut at its start", good.mid(7) + good, {"P9:99@9000"}, 0},
        {"wrong CRC", badCrc + good, {"P9:99@9000"}, 1},
        {"start and end alone", QByteArray::fromHex("8e8f") + good, {"P9:99@9000"}, 1},
        {"end byte at the front", QByteArray::fromHex("8f") + good, {"P9:99@9000"}, 0},
    };
    for (const Case& c : cases) {
        TByteBuffer buffer;
        TRecorder recorder;
        buffer.Append(c.Stream);
        const TAmbBinary_Protocol::TResult result = TAmbBinary_Protocol::Parse(buffer, recorder);
        EXPECT_EQ(recorder.Events, c.Events) << c.Name;
        EXPECT_EQ(result.Dropped, c.Dropped) << c.Name;
        EXPECT_EQ(buffer.Count(), 0) << c.Name;
    }
}

TEST(AmbBinary_ProtocolTest, BufferStaysUnderItsCap) {
    TByteBuffer buffer;
    TRecorder recorder;
    // A start byte that no end byte follows, then a flood without start or end.
    buffer.Append(QByteArray(1, char(0x8E)) + QByteArray(TAmbBinary_Protocol::kMaxRecord + 10, 'a'));
    TAmbBinary_Protocol::Parse(buffer, recorder);
    EXPECT_EQ(buffer.Count(), 0);
    for (int i = 0; i < 100; ++i) {
        buffer.Append(QByteArray(1, char(0x8E)) + QByteArray(1000, 'b'));
        TAmbBinary_Protocol::Parse(buffer, recorder);
        // Each round adds a start byte and 1000 bytes, yet the buffer never holds more than
        // kMaxRecord.
        EXPECT_LE(buffer.Count(), TAmbBinary_Protocol::kMaxRecord);
    }
    buffer.Append(QByteArray(1, char(0x8E)) + TSim::Status(3));
    TAmbBinary_Protocol::Parse(buffer, recorder);
    // After the floods, a status record behind one more lone start byte still decodes, and the
    // floods produced no events at all.
    EXPECT_EQ(recorder.Events, QStringList({"S3"}));
}
