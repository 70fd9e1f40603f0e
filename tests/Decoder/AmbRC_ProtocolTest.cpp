/*
 * Tests the AmbRC record layer on its own: command bytes, the CRC and the value a record states
 * for it, the seconds parser, the field readers and the stream parser. Parse takes a TByteBuffer,
 * reports each complete record to a TAmbRC_RecordHandler and keeps only bytes that may still
 * become a record. The stream tests therefore feed bytes in pieces and check both the records
 * reported and what is left.
 */
#include "AmbRC_Protocol.h"
#include "AmbRCSimulator.h"

#include <gtest/gtest.h>

namespace {

using TSim = TAmbRCSimulator;

// Collects reported records in order; the kind passed must equal the record's second byte, the one
// after its start byte.
struct TRecorder : TAmbRC_RecordHandler {
    QList<QByteArray> Records;
    void OnRecord(char kind, const QByteArray& record) override {
        EXPECT_EQ(kind, record[1]);
        Records << record;
    }
};

// Parses a whole stream in one call; left, when given, receives the bytes still buffered, 0 once
// everything was reported or discarded.
QList<QByteArray> ParseAll(const QByteArray& stream, int* left = nullptr) {
    TByteBuffer buffer;
    TRecorder recorder;
    buffer.Append(stream);
    TAmbRC_Protocol::Parse(buffer, recorder);
    if (left)
        *left = buffer.Count();
    return recorder.Records;
}

} // namespace

TEST(AmbRC_ProtocolTest, CommandsHaveTheirExactBytes) {
    EXPECT_EQ(TAmbRC_Protocol::Command(4711, TAmbRC_Protocol::kStart), QByteArray("\x01?;4711;0;37;0;\r\n"));
    EXPECT_EQ(TAmbRC_Protocol::Command(0, TAmbRC_Protocol::kStartAmb20), QByteArray("\x01?;0;0;37;2;\r\n"));
    EXPECT_EQ(TAmbRC_Protocol::Command(12, TAmbRC_Protocol::kAfterStart), QByteArray("\x01?;12;0;33;\r\n"));
    EXPECT_EQ(TAmbRC_Protocol::Command(12, TAmbRC_Protocol::kResetTime), QByteArray("\x01?;12;0;11;\r\n"));
    EXPECT_EQ(TAmbRC_Protocol::Command(12, TAmbRC_Protocol::kGoodbye), QByteArray("\x01?;12;0;0;\r\n"));
}

TEST(AmbRC_ProtocolTest, CrcCoversKindLetterUpToTheX) {
    // "#\t0\t0\t1234\t" through the stated algorithm, checked bit by bit apart from the table.
    const QByteArray status("\x01#\t0\t0\t1234\tx8457\r\n");
    EXPECT_EQ(TAmbRC_Protocol::Crc("\x01#;1234x"), 0x8457); // the bytes "#;1234" of the base check values
    // The stated value read after the x equals the computed CRC. CheckCrc accepts a simulator
    // record and rejects one whose stated value was altered.
    EXPECT_EQ(TAmbRC_Protocol::StatedCrc(status), 0x8457);
    EXPECT_EQ(TAmbRC_Protocol::StatedCrc("\x01#\tx 0a-0B\r\n"), 0x0A0B); // other characters are skipped
    EXPECT_TRUE(TAmbRC_Protocol::CheckCrc(TSim::Status(1234)));
    EXPECT_FALSE(TAmbRC_Protocol::CheckCrc(TSim::WithWrongCrc(TSim::Status(1234))));
}

TEST(AmbRC_ProtocolTest, PassingTimeIsReadFromItsDigits) {
    struct Case {
        const char* Text;
        bool Ok;
        qint64 Ms;
    };
    // Whole seconds times 1000 plus the first three fraction digits, with later digits dropped:
    // "12.3456" gives 12000 + 345 = 12345. Surrounding spaces pass; a sign, comma, exponent,
    // second point, empty text or lone point fail.
    const Case cases[] = {
        {"1.001", true, 1001}, // through floating point this became 1000
        {"12.3456", true, 12345}, {"0.3", true, 300}, {"4.1", true, 4100}, {"16777.217", true, 16777217},
        {"7", true, 7000},        {".5", true, 500},  {"3.", true, 3000},  {" 2.25 ", true, 2250},
        {"-1.5", false, 0},       {"", false, 0},     {"1,5", false, 0},   {"abc", false, 0},
        {"1.2.3", false, 0},      {".", false, 0},    {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        // -99 is never a result, so a success that leaves ms unwritten fails the check.
        qint64 ms = -99;
        EXPECT_EQ(TAmbRC_Protocol::ParseSeconds(c.Text, ms), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_EQ(ms, c.Ms) << c.Text;
        }
    }
}

TEST(AmbRC_ProtocolTest, PassingStatusAndIdentificationFields) {
    TAmbRC_Passing p;
    ASSERT_TRUE(TAmbRC_Protocol::ParsePassing(TSim::Passing(17, "123456", "12.3456", 8, 120, 2), p));
    EXPECT_EQ(p.SeqNr, 17u);
    EXPECT_EQ(p.TxNr, "123456");
    EXPECT_EQ(p.TimeMs, 12345);
    EXPECT_EQ(p.Hits, 8);
    EXPECT_EQ(p.Strength, 120);
    EXPECT_EQ(p.BatteryLoop, 2);
    // Two count fields become letters: the record still parses, with those counts read as 0.
    ASSERT_TRUE(TAmbRC_Protocol::ParsePassing(TSim::Passing(1, "9", "1.5", 0, 0).replace("\t0\t0\t", "\tq\tz\t"), p));
    EXPECT_EQ(p.Hits, 0); // integers that do not parse read 0
    // Unlike unreadable counts, a negative second field or a time ParseSeconds rejects fails the
    // whole passing.
    EXPECT_FALSE(TAmbRC_Protocol::ParsePassing(TSim::Record('@', {"0", "-3", "9", "1.5", "1", "1", "0"}), p));
    EXPECT_FALSE(TAmbRC_Protocol::ParsePassing(TSim::Record('@', {"0", "3", "9", "1:5", "1", "1", "0"}), p));
    EXPECT_EQ(TAmbRC_Protocol::StatusValue(TSim::Status(65000)), 65000);
    EXPECT_EQ(TAmbRC_Protocol::IdentificationId(TSim::Identification(4711)), 4711u);
    EXPECT_EQ(TAmbRC_Protocol::IdentificationId(TSim::Record('$', {"zz"})), 0u);
}

TEST(AmbRC_ProtocolTest, StreamCutAtEveryBoundaryGivesTheSameRecords) {
    const QByteArray stream = TSim::Identification(4711) + TSim::Passing(1, "1001", "1.001", 3, 90) + TSim::Status(7) +
                              TSim::Passing(2, "1002", "2.5", 4, 91) + TSim::Status(8);
    int left = -1;
    const QList<QByteArray> whole = ParseAll(stream, &left);
    ASSERT_EQ(whole.size(), 5);
    EXPECT_EQ(left, 0);
    // Every first cut, with every seventh byte after it as a second cut, splits the stream into
    // three parsed pieces. The result must match the single pass, so a record split anywhere, even
    // inside CR LF, waits in the buffer for its rest.
    for (int cut = 1; cut < stream.size(); ++cut) {
        for (int cut2 = cut; cut2 < stream.size(); cut2 += 7) {
            TByteBuffer buffer;
            TRecorder recorder;
            for (const QByteArray& piece : {stream.left(cut), stream.mid(cut, cut2 - cut), stream.mid(cut2)}) {
                buffer.Append(piece);
                TAmbRC_Protocol::Parse(buffer, recorder);
            }
            ASSERT_EQ(recorder.Records, whole) << "cut at " << cut << " and " << cut2;
        }
    }
}

TEST(AmbRC_ProtocolTest, EveryRecordOfAChunkIsHandledAndTheParserResynchronises) {
    const QByteArray a = TSim::Passing(1, "11", "1.0", 1, 1);
    const QByteArray b = TSim::Status(5);
    struct Case {
        const char* Name;
        QByteArray Stream;
        QList<QByteArray> Records;
    };
    // A truncated record is dropped when the next start byte arrives, bytes before a start byte
    // are discarded, and a lone CR does not end a record; nothing stays buffered.
    const Case cases[] = {
        {"two records in one chunk", a + b, {a, b}},
        {"noise before the first", "garbage\r\n\t12" + a + b, {a, b}},
        {"a record whose end went missing", a.left(20) + b + a, {b, a}},
        {"a record missing its start", a.mid(1) + b, {b}},
        {"CR without LF inside", QByteArray(a).insert(5, '\r') + b, {QByteArray(a).insert(5, '\r'), b}},
    };
    for (const Case& c : cases) {
        int left = -1;
        EXPECT_EQ(ParseAll(c.Stream, &left), c.Records) << c.Name;
        EXPECT_EQ(left, 0) << c.Name;
    }
}

TEST(AmbRC_ProtocolTest, BufferStaysUnderItsCap) {
    TByteBuffer buffer;
    TRecorder recorder;
    // Each chunk is a start byte and 900 bytes with no record end. The buffer must stay within
    // kMaxRecord + 1 bytes after each parse, and a valid record appended afterwards is still
    // reported alone.
    for (int i = 0; i < 200; ++i) {
        buffer.Append(QByteArray(1, '\x01') + QByteArray(900, '7'));
        TAmbRC_Protocol::Parse(buffer, recorder);
        EXPECT_LE(buffer.Count(), TAmbRC_Protocol::kMaxRecord + 1);
    }
    buffer.Append(TSim::Status(9));
    TAmbRC_Protocol::Parse(buffer, recorder);
    EXPECT_EQ(recorder.Records, QList<QByteArray>({TSim::Status(9)}));
}
