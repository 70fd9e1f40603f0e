#include "GiroZ_Protocol.h"
#include "GiroZSimulator.h"

#include <gtest/gtest.h>
#include <random>

namespace {

struct TRecorder : TGiroZ_RecordHandler {
    bool Online = false;
    int Alive = 0;
    QList<QList<int>> Records; // the tags of each pulse record
    QList<int> Lengths;
    bool IsOnline() const override { return Online; }
    void OnAlive() override {
        Online = true;
        ++Alive;
    }
    void OnPulseRecord(const quint8* record, int d) override {
        Records << TGiroZ_Protocol::Tags(record, d);
        Lengths << d;
    }
};

QByteArray Words(std::initializer_list<quint16> words) {
    QByteArray bytes;
    for (quint16 w : words) {
        bytes.append(char(w & 0xFF));
        bytes.append(char(w >> 8));
    }
    return bytes;
}

QList<int> TagsOf(const QByteArray& record) {
    return TGiroZ_Protocol::Tags(reinterpret_cast<const quint8*>(record.constData()), int(record.size()));
}

} // namespace

TEST(GiroZ_ProtocolTest, WindowSumsVoteByTheLogarithmRule) {
    struct Case {
        int Sum;
        int Tag;
    };
    const Case cases[] = {
        {2337, 0},  // below the window
        {2338, 24}, // w = 24.08
        {3129, 12}, // w = 11.99
        {3092, 0},  // w = 12.48: too far from any whole number
        {4087, 1},  // w = 0.90
        {4088, 0},  // ends the window
        {9999, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGiroZ_Protocol::TagOfWindow(c.Sum), c.Tag) << c.Sum;
}

TEST(GiroZ_ProtocolTest, SixVotesMakeAPassingFiveDoNot) {
    struct Case {
        const char* Name;
        QByteArray Record;
        QList<int> Tags;
    };
    const Case cases[] = {
        {"7 stamps at tag 5's interval", TGiroZSimulator::TagRecord(5, 7), {5}},
        {"6 stamps: five votes", TGiroZSimulator::TagRecord(5, 6), {}},
        {"12 stamps still one passing", TGiroZSimulator::TagRecord(17, 12), {17}},
        {"intervals of 2338", TGiroZSimulator::PulseRecord({0, 2338, 4676, 7014, 9352, 11690, 14028}), {24}},
        {"intervals of 4087", TGiroZSimulator::PulseRecord({0, 4087, 8174, 12261, 16348, 20435, 24522}), {1}},
        {"intervals of 4088 end every window",
         TGiroZSimulator::PulseRecord({0, 4088, 8176, 12264, 16352, 20440, 24528}),
         {}},
        // Two intervals of 1169 make a window of 2338; each start position up to the fifth votes once.
        {"windows of two intervals", TGiroZSimulator::PulseRecord({0, 1169, 2338, 3507, 4676, 5845, 7014, 8183}), {24}},
        // The last stamp's high byte 0x44 and the end marker read as 44 44 44: the record ends at its
        // marker, not a byte early.
        {"stamp 0x448A before the end",
         TGiroZSimulator::PulseRecord({500, 3341, 6182, 9023, 11864, 14705, 17546}),
         {16}},
        {"d = 8: no stamps", TGiroZSimulator::PulseRecord({}), {}},
        {"d = 10: one stamp", TGiroZSimulator::PulseRecord({100}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagsOf(c.Record), c.Tags) << c.Name;
    const QByteArray shortRecords[] = {Words({0x3333, 0x4444}), Words({0x3333, 0, 0x4444})};
    for (const QByteArray& r : shortRecords)
        EXPECT_TRUE(TagsOf(r).isEmpty());
}

TEST(GiroZ_ProtocolTest, StreamCutAtEveryBoundaryGivesTheSameRecords) {
    const QByteArray stream = QByteArray("\x01\x02\x03", 3) + TGiroZSimulator::Heartbeat() +
                              TGiroZSimulator::TagRecord(3) + Words({0x5555}) + TGiroZSimulator::Heartbeat() +
                              TGiroZSimulator::TagRecord(21) + TGiroZSimulator::TagRecord(9, 6);
    const QList<QList<int>> expected = {{3}, {21}, {}};
    for (int cut = 0; cut <= stream.size(); ++cut) {
        TRecorder recorder;
        TByteBuffer buffer;
        buffer.Append(stream.left(cut));
        TGiroZ_Protocol::Parse(buffer, recorder);
        buffer.Append(stream.mid(cut));
        TGiroZ_Protocol::Parse(buffer, recorder);
        EXPECT_EQ(recorder.Records, expected) << cut;
        EXPECT_EQ(buffer.Count(), 0) << cut;
    }
}

TEST(GiroZ_ProtocolTest, EndMarkerIsFoundOnAWordBoundary) {
    TRecorder recorder;
    recorder.Online = true;
    TByteBuffer buffer;
    const QByteArray record = TGiroZSimulator::PulseRecord({500, 3341, 6182, 9023, 11864, 14705, 17546});
    buffer.Append(record + TGiroZSimulator::Heartbeat());
    TGiroZ_Protocol::Parse(buffer, recorder);
    EXPECT_EQ(recorder.Lengths, QList<int>({int(record.size())}));
    EXPECT_EQ(recorder.Records, QList<QList<int>>({{16}}));
}

TEST(GiroZ_ProtocolTest, OfflineDropsUntilTheFirstMarkerAndAnOddByteIsFoundAgain) {
    TRecorder recorder;
    TByteBuffer buffer;
    // An odd number of bytes before the first marker: words would never line up again.
    buffer.Append(QByteArray("\x44\x44\x07", 3) + TGiroZSimulator::TagRecord(2));
    TGiroZ_Protocol::Parse(buffer, recorder);
    EXPECT_TRUE(recorder.Online);
    EXPECT_EQ(recorder.Records, QList<QList<int>>({{2}}));
}

TEST(GiroZ_ProtocolTest, RecordsLongerThanTheBufferAreDroppedAndTheNextOneCounts) {
    struct Case {
        const char* Name;
        QByteArray Bad;
    };
    QList<quint16> many;
    for (int i = 0; i < 22; ++i) // d = 52
        many << quint16(i * 3000);
    const Case cases[] = {
        {"end marker past 50 bytes", TGiroZSimulator::PulseRecord(many)},
        {"no end marker at all", Words({0x3333}) + QByteArray(60, '\x01')},
    };
    for (const Case& c : cases) {
        TRecorder recorder;
        recorder.Online = true;
        TByteBuffer buffer;
        buffer.Append(c.Bad + TGiroZSimulator::TagRecord(11));
        TGiroZ_Protocol::Parse(buffer, recorder);
        EXPECT_EQ(recorder.Records.value(recorder.Records.size() - 1), QList<int>({11})) << c.Name;
        for (int d : recorder.Lengths)
            EXPECT_LE(d, TGiroZ_Protocol::kMaxRecord) << c.Name;
    }
}

TEST(GiroZ_ProtocolTest, LineNoiseMakesNoTag) {
    // A pulse record needs both markers on word boundaries and six windows voting for one tag: ten
    // megabytes of random bytes come nowhere near.
    std::mt19937 random(20261213);
    TRecorder recorder;
    recorder.Online = true;
    TByteBuffer buffer;
    QByteArray piece(4096, '\0');
    for (int i = 0; i < 10 * 256; ++i) {
        for (char& c : piece)
            c = char(random() & 0xFF);
        buffer.Append(piece);
        TGiroZ_Protocol::Parse(buffer, recorder);
    }
    int tags = 0;
    for (const QList<int>& record : recorder.Records)
        tags += int(record.size());
    EXPECT_EQ(tags, 0) << recorder.Records.size() << " records";
}

// Stray bytes in front of and behind a pulse record: the record counts as soon as its last byte is
// there, and the one behind it too. A stray 0x33 and the record's own start marker read as a start
// a byte early; so do a 0x33 and a record whose last stamp has the high byte 0x44 (tag 17: its last
// stamp is 0x44E6), read as 33 33 33 ... 44 44 44: the early reading votes for no tag and gives
// way to the later one. Each stream is fed in every split.
TEST(GiroZ_ProtocolTest, StrayBytesAroundARecordLoseNoneOfIt) {
    const QByteArray five = TGiroZSimulator::TagRecord(5);
    const QByteArray seven = TGiroZSimulator::TagRecord(7);
    const QByteArray seventeen = TGiroZSimulator::TagRecord(17);
    ASSERT_EQ(seventeen.mid(seventeen.size() - 3), QByteArray("\x44\x44\x44"));
    struct Case {
        const char* Name;
        QByteArray Stream;
        QList<QList<int>> Records;
    };
    const Case cases[] = {
        {"a stray 0x33 in front", QByteArray("\x33", 1) + five + seven, {{5}, {7}}},
        {"two stray 0x33 in front", QByteArray("\x33\x33", 2) + five + seven, {{5}, {7}}},
        {"three stray 0x33 in front", QByteArray("\x33\x33\x33", 3) + five + seven, {{5}, {7}}},
        {"a stray 0x33 between", five + QByteArray("\x33", 1) + seven, {{5}, {7}}},
        {"a stray 0x33 in front of a stamp 0x44E6 at the end", QByteArray("\x33", 1) + seventeen + five, {{17}, {5}}},
        {"the same, nothing behind it", QByteArray("\x33", 1) + seventeen, {{17}}},
        {"a start marker and a byte in front of it", QByteArray("\x33\x33\x01", 3) + seventeen, {{17}}},
        {"stray end markers in front", QByteArray("\x44\x44\x44", 3) + five, {{5}}},
        {"a heartbeat marker right in front", QByteArray("\x11\x11", 2) + five + seven, {{5}, {7}}},
        {"a heartbeat marker three bytes in front", QByteArray("\x11\x11\x00", 3) + five + seven, {{5}, {7}}},
        {"a record cut short in front", five.left(12) + seven, {{7}}},
        {"a record cut short and a stray byte", five.left(11) + seven + five, {{7}, {5}}},
        {"stray bytes behind", five + QByteArray("\x44\x33\x11", 3), {{5}}},
    };
    for (const Case& c : cases) {
        for (int cut = 0; cut <= c.Stream.size(); ++cut) {
            TRecorder recorder;
            recorder.Online = true;
            TByteBuffer buffer;
            buffer.Append(c.Stream.left(cut));
            TGiroZ_Protocol::Parse(buffer, recorder);
            buffer.Append(c.Stream.mid(cut));
            TGiroZ_Protocol::Parse(buffer, recorder);
            EXPECT_EQ(recorder.Records, c.Records) << c.Name << " " << cut;
        }
    }
}

// Random stray bytes around every unit of a device's stream, rich in the marker bytes, each unit
// written with the stray bytes in front of it: each record counts as soon as it came, in order,
// with its tag, and no other tag is read.
TEST(GiroZ_ProtocolTest, StrayBytesAroundEveryUnitLoseNoRecord) {
    std::mt19937 random(4118);
    const auto below = [&random](int n) { return int(random() % quint32(n)); };
    for (int round = 0; round < 40; ++round) {
        TRecorder recorder;
        TByteBuffer buffer;
        QList<int> sent;
        for (int unit = 0; unit < 60; ++unit) {
            QByteArray write;
            const int stray = below(round < 20 ? 3 : 41);
            for (int i = 0; i < stray; ++i) {
                static const char kBytes[] = {0x33, 0x44, 0x11, 0x00};
                write += below(2) == 0 ? kBytes[below(4)] : char(below(256));
            }
            if (below(4) == 0) {
                write += TGiroZSimulator::Heartbeat();
            } else {
                const int tag = 1 + below(TGiroZ_Protocol::kMaxTag);
                write += TGiroZSimulator::TagRecord(tag, 7 + below(4));
                sent << tag;
            }
            buffer.Append(write);
            TGiroZ_Protocol::Parse(buffer, recorder);
            // Stray bytes may frame a record of their own; it votes for no tag.
            QList<int> tags;
            for (const QList<int>& record : recorder.Records)
                tags += record;
            ASSERT_EQ(tags, sent) << "round " << round << " unit " << unit;
        }
    }
}
