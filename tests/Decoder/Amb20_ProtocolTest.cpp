/*
 * Checks how TAmb20_Protocol cuts text records beginning with '@' out of a TByteBuffer and how
 * ParsePassing reads their fields by position. ParseAll feeds one whole stream and can report the
 * bytes left over. Other tests append pieces to one buffer and call Parse after each, the way
 * bytes arrive from a port.
 */
#include "Amb20_Protocol.h"
#include "Amb20Simulator.h"

#include <gtest/gtest.h>

namespace {

// Keeps every record handed to OnRecord, in order.
struct TRecorder : TAmb20_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(const QByteArray& record) override { Records << record; }
};

QList<QByteArray> ParseAll(const QByteArray& stream, int* left = nullptr) {
    TByteBuffer buffer;
    TRecorder recorder;
    buffer.Append(stream);
    TAmb20_Protocol::Parse(buffer, recorder);
    if (left)
        *left = buffer.Count();
    return recorder.Records;
}

} // namespace

TEST(Amb20_ProtocolTest, PassingFieldsByPosition) {
    struct Case {
        QByteArray Record;
        bool Ok;
        const char* Tx;
        qint64 Ms;
        int Hits;
    };
    // The fields are '@', a two-character transponder, eight time digits as hhmmss plus
    // hundredths, then two hit digits. "23595999" gives 23 h 59 min 59.99 s = 86399990 ms.
    // "00000005" gives 50 ms, and "12" is read from "1234extra" as 12 hits, with the rest ignored.
    const Case cases[] = {
        {"@011200000003", true, "01", 12 * 3600000, 3},
        {"@A7235959990x", true, "A7", 86399990, 0}, // hits that are no number read 0
        {"@99000000051234extra", true, "99", 50, 12},
        {"@0112000000", false, "", 0, 0},    // too short
        {"@0112:00000003", false, "", 0, 0}, // time code not eight digits
        {"@01 2000000 03", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        TAmb20_Passing p;
        EXPECT_EQ(TAmb20_Protocol::ParsePassing(c.Record, p), c.Ok) << c.Record.constData();
        if (!c.Ok)
            continue;
        EXPECT_EQ(p.TxNr, c.Tx);
        EXPECT_EQ(p.TimeMs, c.Ms) << c.Record.constData();
        EXPECT_EQ(p.Hits, c.Hits);
    }
    // The simulator ends each record with CRLF.
    EXPECT_EQ(TAmb20Simulator::Passing("01", 12 * 3600000, 3), QByteArray("@011200000003\r\n"));
}

TEST(Amb20_ProtocolTest, StreamCutAtEveryBoundaryGivesTheSameRecords) {
    const QByteArray stream = TAmb20Simulator::Passing("01", 1000, 1) + "noise" +
                              TAmb20Simulator::Passing("02", 45296780, 12) + TAmb20Simulator::Passing("03", 0, 0);
    const QList<QByteArray> whole = ParseAll(stream);
    // Records arrive without their CRLF, and the "noise" between them is dropped.
    ASSERT_EQ(whole, QList<QByteArray>({"@010000010001", "@021234567812", "@030000000000"}));
    for (int cut = 1; cut < stream.size(); ++cut) {
        // The second cut moves in steps of 3 to limit the number of splits. Each split feeds three
        // pieces in turn into one buffer.
        for (int cut2 = cut; cut2 < stream.size(); cut2 += 3) {
            TByteBuffer buffer;
            TRecorder recorder;
            for (const QByteArray& piece : {stream.left(cut), stream.mid(cut, cut2 - cut), stream.mid(cut2)}) {
                buffer.Append(piece);
                TAmb20_Protocol::Parse(buffer, recorder);
            }
            ASSERT_EQ(recorder.Records, whole) << "cut at " << cut << " and " << cut2;
        }
    }
}

TEST(Amb20_ProtocolTest, EveryRecordOfAChunkIsHandledAndTheParserResynchronises) {
    const QByteArray a = TAmb20Simulator::Passing("01", 1000, 1);
    const QByteArray b = TAmb20Simulator::Passing("02", 2000, 2);
    int left = -1;
    EXPECT_EQ(ParseAll(a + b, &left).size(), 2);
    // The bytes "xx\r\n" and a headless tail of a give no record, so b, 13 bytes without CRLF, is
    // the only one found.
    EXPECT_EQ(ParseAll("xx\r\n" + a.mid(4) + b, &left), QList<QByteArray>({b.left(13)}));
    // A record cut short is given up once the next '@' starts a new one.
    EXPECT_EQ(ParseAll(a.left(7) + b, &left), QList<QByteArray>({b.left(13)})); // end went missing
    EXPECT_EQ(ParseAll(a + "@0112", &left).size(), 1);
    EXPECT_EQ(left, 5); // waits for the rest
    TByteBuffer buffer;
    TRecorder recorder;
    for (int i = 0; i < 100; ++i) {
        buffer.Append("@" + QByteArray(1000, '1'));
        TAmb20_Protocol::Parse(buffer, recorder);
        // A flood of 1000 digits after each '@' never grows the buffer past kMaxRecord plus one
        // byte.
        EXPECT_LE(buffer.Count(), TAmb20_Protocol::kMaxRecord + 1);
    }
    EXPECT_TRUE(recorder.Records.isEmpty());
}

TEST(Amb20_ProtocolTest, RecordLongerThanTheCapIsDroppedWhetherItCameWholeOrInPieces) {
    // The header plus kMaxRecord digits goes past the cap. It must be dropped both when fed whole
    // and when fed byte by byte, while the record after it is still found.
    const QByteArray longRecord = "@07000000" + QByteArray(TAmb20_Protocol::kMaxRecord, '5') + "\r\n";
    const QByteArray next = TAmb20Simulator::Passing("08", 2000, 3);
    EXPECT_EQ(ParseAll(longRecord + next), QList<QByteArray>({next.left(13)}));
    TByteBuffer buffer;
    TRecorder recorder;
    for (char c : longRecord + next) {
        buffer.Append(&c, 1);
        TAmb20_Protocol::Parse(buffer, recorder);
    }
    EXPECT_EQ(recorder.Records, QList<QByteArray>({next.left(13)}));
}
