#include "KyoshoIcTag_Protocol.h"
#include "KyoshoIcTagSimulator.h"

#include <gtest/gtest.h>

namespace {

struct TRecorder : TKyoshoIcTag_RecordHandler {
    bool Online = false;
    int Alive = 0;
    QList<quint32> Tags;
    bool IsOnline() const override { return Online; }
    void OnAlive() override {
        Online = true;
        ++Alive;
    }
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
    const QList<quint32> expected = {123456, 0xA35FA35F, 7}; // the record before the first alive byte is dropped
    for (int cut = 0; cut <= stream.size(); ++cut) {
        for (int cut2 = cut; cut2 <= stream.size(); cut2 += 3) {
            TRecorder recorder;
            TByteBuffer buffer;
            bool inStep = false;
            for (const QByteArray& part : {stream.left(cut), stream.mid(cut, cut2 - cut), stream.mid(cut2)}) {
                buffer.Append(part);
                TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep);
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
        recorder.Online = true;
        TByteBuffer buffer;
        bool inStep = true;
        QByteArray record = Tag(0x11223344, 8);
        record[1] = char(c.Length);
        if (c.Length > 8)
            record.append(QByteArray(c.Length - 8, '\0').left(qMax(0, qMin(c.Length, 11) - 8)));
        // The alive bytes behind confirm the record found after the dropped bytes.
        buffer.Append(record + Tag(42) + Alive() + Alive());
        TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep);
        const QList<quint32> expected = c.Taken ? QList<quint32>{0x11223344, 42} : QList<quint32>{42};
        EXPECT_EQ(recorder.Tags, expected) << c.Length;
        EXPECT_EQ(buffer.Count(), 0) << c.Length;
    }
}

TEST(KyoshoIcTag_ProtocolTest, RecordsAfterDroppedBytesCountOnlyWhenTheStreamConfirmsThem) {
    struct Case {
        const char* Name;
        QByteArray Stream;
        QList<quint32> Tags;
    };
    const Case cases[] = {
        {"two records behind", QByteArray("\x01", 1) + Tag(1) + Tag(2) + Tag(3), {1, 2, 3}},
        {"alive bytes behind", QByteArray("\x01", 1) + Tag(1) + Alive() + Alive() + Tag(2), {1, 2}},
        {"one alive byte behind", QByteArray("\x01", 1) + Tag(1) + Alive(), {}},
        {"noise behind", QByteArray("\x01", 1) + Tag(1) + QByteArray("\x02\x5f\x5f", 3) + Tag(2), {2}},
        {"two alive bytes bring the stream in step", QByteArray("\x01\x5f\x5f", 3) + Tag(4), {4}},
        {"a lone alive byte does not", QByteArray("\x01\x5f", 2) + Tag(5), {}},
    };
    for (const Case& c : cases) {
        TRecorder recorder;
        recorder.Online = true;
        TByteBuffer buffer;
        bool inStep = true;
        buffer.Append(c.Stream);
        TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep);
        EXPECT_EQ(recorder.Tags, c.Tags) << c.Name;
    }
}

TEST(KyoshoIcTag_ProtocolTest, IncompleteRecordWaitsForTheRest) {
    TRecorder recorder;
    recorder.Online = true;
    TByteBuffer buffer;
    bool inStep = true;
    const QByteArray record = Tag(5, 10);
    buffer.Append(record.left(9));
    EXPECT_EQ(TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep), 0);
    EXPECT_EQ(buffer.Count(), 9);
    buffer.Append(record.mid(9));
    EXPECT_EQ(TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep), 1);
    EXPECT_EQ(recorder.Tags, QList<quint32>({5}));
}

// A record start inside a record that reaches past its end: the unit right behind the record says
// whether the record stands (a tag number may hold such bytes) or was cut short by the one
// overrunning it. Each stream is fed in every split.
TEST(KyoshoIcTag_ProtocolTest, RecordOverrunByARecordStartStandsOnlyWithAUnitBehindIt) {
    // Tag bytes 12 A3 06 00: a record start of length 6 from offset 3 of an 8-byte record.
    const quint32 inner = 0x0006A312;
    struct Case {
        const char* Name;
        QByteArray Stream;
        QList<quint32> Tags;
        int Left; // bytes still waiting at the end
    };
    const Case cases[] = {
        {"cut short, whole record behind", QByteArray::fromHex("a308010203") + Tag(2222) + Alive(), {2222}, 0},
        {"cut short, the next start its last byte", QByteArray::fromHex("a306010203") + Tag(2222) + Alive(), {2222}, 0},
        {"cut short, overrunning record not whole yet", QByteArray::fromHex("a308010203") + Tag(2222).left(7), {}, 12},
        {"alive byte behind", Tag(inner) + Alive(), {inner}, 0},
        {"record behind", Tag(inner) + Tag(5) + Alive(), {inner, 5}, 0},
        {"nothing behind yet", Tag(inner), {}, 8},
        {"a start whose record would end inside: taken at once", Tag(0x06A3, 11), {0x06A3}, 0},
    };
    for (const Case& c : cases) {
        for (int cut = 0; cut <= c.Stream.size(); ++cut) {
            TRecorder recorder;
            recorder.Online = true;
            TByteBuffer buffer;
            bool inStep = true;
            buffer.Append(c.Stream.left(cut));
            TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep);
            buffer.Append(c.Stream.mid(cut));
            TKyoshoIcTag_Protocol::Parse(buffer, recorder, inStep);
            EXPECT_EQ(recorder.Tags, c.Tags) << c.Name << " " << cut;
            EXPECT_EQ(buffer.Count(), c.Left) << c.Name << " " << cut;
        }
    }
}
