#include "KyoshoIcTag_Protocol.h"
#include "KyoshoIcTagSimulator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

struct TRecorder : TKyoshoIcTag_RecordHandler {
    int Alive = 0;
    QList<quint32> Tags;
    void OnAlive() override { ++Alive; }
    void OnTag(quint32 tag) override { Tags << tag; }
};

QByteArray Alive() {
    return TKyoshoIcTagSimulator::Alive();
}
QByteArray Tag(quint32 tag, int length = 8) {
    return TKyoshoIcTagSimulator::TagRecord(tag, length);
}

} // namespace

TEST(KyoshoIcTag_ProtocolTest, TagTextIsEightUpperCaseHexDigits) {
    EXPECT_EQ(TKyoshoIcTag_Protocol::TagText(123456), "0001E240");
    EXPECT_EQ(TKyoshoIcTag_Protocol::TagText(0xDEADBEEF), "DEADBEEF");
    EXPECT_EQ(TKyoshoIcTag_Protocol::TagText(0), "00000000");
}

TEST(KyoshoIcTag_ProtocolTest, StreamFedInEverySplitGivesTheSameTags) {
    const QByteArray stream = Tag(9) + QByteArray("\x01\x02", 2) + Alive() + Tag(123456) + Alive() + Alive() +
                              Tag(0xA35FA35F, 11) + Tag(7, 6) + Alive();
    const QList<quint32> expected = {9, 123456, 0xA35FA35F, 7}; // the first before any alive byte too
    for (int cut = 0; cut <= stream.size(); ++cut) {
        for (int cut2 = cut; cut2 <= stream.size(); cut2 += 3) {
            TRecorder recorder;
            TByteBuffer buffer;
            for (const QByteArray& part : {stream.left(cut), stream.mid(cut, cut2 - cut), stream.mid(cut2)}) {
                buffer.Append(part);
                TKyoshoIcTag_Protocol::Parse(buffer, recorder);
            }
            EXPECT_EQ(recorder.Tags, expected) << cut << " " << cut2;
            EXPECT_EQ(recorder.Alive, 4) << cut << " " << cut2;
            EXPECT_EQ(buffer.Count(), 0) << cut << " " << cut2;
        }
    }
}

TEST(KyoshoIcTag_ProtocolTest, LengthsNoRecordCanHaveDropTheStartByteOnly) {
    struct Case {
        int Length;
        bool Taken;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false},  {5, false},  {6, true},
                          {8, true},  {11, true}, {12, false}, {255, false}};
    for (const Case& c : cases) {
        TRecorder recorder;
        TByteBuffer buffer;
        QByteArray record = Tag(0x11223344, 8);
        record[1] = char(c.Length);
        if (c.Length > 8)
            record.append(QByteArray(c.Length - 8, '\0').left(qMax(0, qMin(c.Length, 11) - 8)));
        buffer.Append(record + Tag(42) + Alive() + Alive());
        TKyoshoIcTag_Protocol::Parse(buffer, recorder);
        const QList<quint32> expected = c.Taken ? QList<quint32>{0x11223344, 42} : QList<quint32>{42};
        EXPECT_EQ(recorder.Tags, expected) << c.Length;
        EXPECT_EQ(buffer.Count(), 0) << c.Length;
    }
}

// A record counts whatever comes before or behind it: dropped bytes, a lone alive byte, noise or
// nothing yet.
TEST(KyoshoIcTag_ProtocolTest, RecordsAfterDroppedBytesCountWhateverFollowsThem) {
    struct Case {
        const char* Name;
        QByteArray Stream;
        QList<quint32> Tags;
    };
    const Case cases[] = {
        {"two records behind", QByteArray("\x01", 1) + Tag(1) + Tag(2) + Tag(3), {1, 2, 3}},
        {"alive bytes behind", QByteArray("\x01", 1) + Tag(1) + Alive() + Alive() + Tag(2), {1, 2}},
        {"one alive byte behind", QByteArray("\x01", 1) + Tag(1) + Alive(), {1}},
        {"nothing behind", QByteArray("\x01", 1) + Tag(1), {1}},
        {"noise behind", QByteArray("\x01", 1) + Tag(1) + QByteArray("\x02\x5f\x5f", 3) + Tag(2), {1, 2}},
        {"noise on both sides",
         QByteArray("\x07\xa3\x5f", 3) + Tag(3, 11) + QByteArray("\x00\xa3", 2) + Tag(4),
         {3, 4}},
        {"behind two alive bytes", QByteArray("\x01\x5f\x5f", 3) + Tag(4), {4}},
        {"behind a lone alive byte", QByteArray("\x01\x5f", 2) + Tag(5), {5}},
    };
    for (const Case& c : cases) {
        TRecorder recorder;
        TByteBuffer buffer;
        buffer.Append(c.Stream);
        TKyoshoIcTag_Protocol::Parse(buffer, recorder);
        EXPECT_EQ(recorder.Tags, c.Tags) << c.Name;
        EXPECT_EQ(buffer.Count(), 0) << c.Name;
    }
}

TEST(KyoshoIcTag_ProtocolTest, IncompleteRecordWaitsForTheRest) {
    TRecorder recorder;
    TByteBuffer buffer;
    const QByteArray record = Tag(5, 10);
    buffer.Append(record.left(9));
    EXPECT_EQ(TKyoshoIcTag_Protocol::Parse(buffer, recorder), 0);
    EXPECT_EQ(buffer.Count(), 9);
    buffer.Append(record.mid(9));
    EXPECT_EQ(TKyoshoIcTag_Protocol::Parse(buffer, recorder), 1);
    EXPECT_EQ(recorder.Tags, QList<quint32>({5}));
}

// A record start inside a record's tag starts nothing: the record counts as soon as it is whole,
// whatever comes behind it, and no tag is read from its bytes. A record cut short by lost bytes
// reads the same as a whole one whose tag holds the next record's start: the whole reading counts
// and the record it runs into is lost with its start. Each stream is fed in every split.
TEST(KyoshoIcTag_ProtocolTest, RecordStartInsideARecordStartsNothing) {
    // Tag bytes 12 A3 06 00: a record start of length 6 from offset 3 of an 8-byte record.
    const quint32 inner = 0x0006A312;
    struct Case {
        const char* Name;
        QByteArray Stream;
        QList<quint32> Tags;
    };
    const Case cases[] = {
        {"nothing behind", Tag(inner), {inner}},
        {"a stray zero behind", Tag(inner) + QByteArray(1, '\0'), {inner}},
        {"a stray zero, then a record", Tag(inner) + QByteArray(1, '\0') + Tag(5), {inner, 5}},
        {"a stray zero, then an alive byte", Tag(inner) + QByteArray(1, '\0') + Alive(), {inner}},
        {"stray bytes, then a record", Tag(inner) + QByteArray::fromHex("00220b") + Tag(5), {inner, 5}},
        {"alive byte behind", Tag(inner) + Alive(), {inner}},
        {"record behind", Tag(inner) + Tag(5) + Alive(), {inner, 5}},
        {"a start of the longest length", Tag(0x0BA30000) + QByteArray(5, '\0') + Tag(6), {0x0BA30000, 6}},
        {"a start whose record would end inside", Tag(0x06A3, 11), {0x06A3}},
        {"cut short, whole record behind", QByteArray::fromHex("a308010203") + Tag(2222) + Alive(), {0xA3030201}},
    };
    for (const Case& c : cases) {
        for (int cut = 0; cut <= c.Stream.size(); ++cut) {
            TRecorder recorder;
            TByteBuffer buffer;
            buffer.Append(c.Stream.left(cut));
            TKyoshoIcTag_Protocol::Parse(buffer, recorder);
            buffer.Append(c.Stream.mid(cut));
            TKyoshoIcTag_Protocol::Parse(buffer, recorder);
            EXPECT_EQ(recorder.Tags, c.Tags) << c.Name << " " << cut;
            EXPECT_EQ(buffer.Count(), 0) << c.Name << " " << cut;
        }
    }
}

// Random stray bytes around every unit of a device's stream: each record counts the moment its
// last byte is there, in order, and no other. Tags, fill bytes and stray bytes hold the alive byte
// and the record start; stray bytes only never hold a record start followed by a length a record
// can have, since that is a record on the wire.
TEST(KyoshoIcTag_ProtocolTest, StrayBytesAroundEveryUnitLoseNoRecordAndMakeNone) {
    std::mt19937 random(4117);
    const auto below = [&random](int n) { return int(random() % quint32(n)); };
    const quint32 tags[] = {0x0006A312, 0x5FA35FA3, 0x00000022, 0x0BA30000, 0x000000A3, 0x12345678, 0xA3A3A3A3};
    for (int round = 0; round < 20; ++round) {
        QByteArray stream = Alive();
        QList<quint32> sent;
        QList<int> ends; // where each record's last byte lies
        for (int unit = 0; unit < 60; ++unit) {
            const int stray = below(round < 10 ? 3 : 41);
            for (int i = 0; i < stray; ++i) {
                const int pick = below(8);
                char b = pick == 0 ? char(0xA3) : pick == 1 ? char(0x5F) : pick == 2 ? '\0' : char(below(256));
                if (stream.endsWith(char(0xA3)) && quint8(b) >= TKyoshoIcTag_Protocol::kMinRecord &&
                    quint8(b) <= TKyoshoIcTag_Protocol::kMaxRecord)
                    b = '\x01';
                stream += b;
            }
            if (below(4) == 0) {
                stream += Alive();
                continue;
            }
            const quint32 tag = tags[below(int(std::size(tags)))];
            QByteArray record = Tag(tag, TKyoshoIcTag_Protocol::kMinRecord + below(6));
            for (int i = TKyoshoIcTag_Protocol::kMinRecord; i < record.size(); ++i)
                record[i] = char(below(256));
            stream += record;
            sent << tag;
            ends << int(stream.size()) - 1;
        }
        // Byte by byte: a record counts with its last byte.
        TRecorder recorder;
        TByteBuffer buffer;
        for (int i = 0; i < stream.size(); ++i) {
            buffer.Append(stream.mid(i, 1));
            TKyoshoIcTag_Protocol::Parse(buffer, recorder);
            ASSERT_EQ(recorder.Tags.size(), qsizetype(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin()))
                << "round " << round << " byte " << i;
        }
        EXPECT_EQ(recorder.Tags, sent) << "round " << round;
    }
}
