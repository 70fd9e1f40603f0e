/*
 * Tests the RobiLap framing: the CRC8 and command bytes, parsing of each frame kind, recovery
 * after bad bytes, and the byte buffer underneath. Frames from TRobiLapSimulator are appended to a
 * TByteBuffer and handed to Parse or Cut together with a TRecorder, which writes each callback as
 * a short string, so a test compares one list of strings. The inStep flag is passed by reference
 * and carried from call to call. It starts true for a stream read from a quiet line and false for
 * held bytes of unknown position. Cut also returns how many frames were taken and how many bytes
 * were dropped.
 */
#include "RobiLap_Protocol.h"
#include "RobiLapSimulator.h"

#include <gtest/gtest.h>

namespace {

// Events are "A<code in hex>/<flag>", "I<id>" and "P<tx>@<time>h<hits>s<strength>", so comparing
// the list checks order and every field at once.
struct TRecorder : TRobiLap_FrameHandler {
    QStringList Events;
    void OnAnswer(quint8 code, quint8 flag) override { Events << QStringLiteral("A%1/%2").arg(code, 0, 16).arg(flag); }
    void OnIdentification(quint16 id) override { Events << QStringLiteral("I%1").arg(id); }
    void OnPassing(quint32 tx, quint32 time, quint8 hits, quint8 strength) override {
        Events << QStringLiteral("P%1@%2h%3s%4").arg(tx).arg(time).arg(hits).arg(strength);
    }
};

// Each int is cut to one char, so 0xFF becomes a single byte.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The stream from a quiet line on.
QStringList ParseAll(const QByteArray& stream) {
    TByteBuffer buffer;
    TRecorder recorder;
    // True: the stream starts on a frame boundary, as after a quiet line.
    bool inStep = true;
    buffer.Append(stream);
    TRobiLap_Protocol::Parse(buffer, recorder, inStep);
    return recorder.Events;
}

} // namespace

TEST(RobiLap_ProtocolTest, Crc8MatchesCheckValues) {
    struct Case {
        QByteArray Frame;
        quint8 Crc;
    };
    // Byte 1 counts as 0x14 whatever it holds.
    const Case cases[] = {
        {Bytes({3, 0x00, 1}), 0xB9},
        {Bytes({3, 0x77, 1}), 0xB9},
        {Bytes({3, 0x00, 2}), 0xB0},
        {Bytes({4, 0x00, 0x81, 0}), 0xF2},
        {Bytes({13, 0, 0x10, 0x39, 0x30, 0, 0, 0x10, 0x27, 0, 0, 5, 99}), 0x9D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRobiLap_Protocol::Crc8(reinterpret_cast<const quint8*>(c.Frame.constData()), int(c.Frame.size())),
                  c.Crc)
            << c.Frame.toHex().constData();
    // A command is length, CRC, code: Command(1) gives 3, 0xB9, 1, the same CRC as the frame {3,
    // x, 1} in the cases above.
    EXPECT_EQ(TRobiLap_Protocol::Command(1), Bytes({3, 0xB9, 1}));
    EXPECT_EQ(TRobiLap_Protocol::Command(2), Bytes({3, 0xB0, 2}));
}

TEST(RobiLap_ProtocolTest, ParsesEveryFrameKindWithItsFields) {
    // The last passing uses the largest 32-bit values to check that they stay unsigned; the long
    // record gives no event, so six frames give five events.
    const QByteArray stream = TRobiLapSimulator::Identification(4711) +
                              TRobiLapSimulator::Passing(12345, 10000, 5, 99) + TRobiLapSimulator::Answer(0x81, 0) +
                              TRobiLapSimulator::LongRecord() + TRobiLapSimulator::Answer(0x82, 1) +
                              TRobiLapSimulator::Passing(0xFFFFFFFF, 0xFFFFFFFE, 255, 0);
    EXPECT_EQ(ParseAll(stream),
              QStringList({"I4711", "P12345@10000h5s99", "A81/0", "A82/1", "P4294967295@4294967294h255s0"}));
}

TEST(RobiLap_ProtocolTest, StreamCutAtEveryBoundaryGivesTheSameFrames) {
    const QByteArray stream = TRobiLapSimulator::Identification(7) + TRobiLapSimulator::Passing(1, 100, 1, 2) +
                              TRobiLapSimulator::LongRecord() + TRobiLapSimulator::Passing(2, 200, 3, 4) +
                              TRobiLapSimulator::Answer(0x81, 0);
    const QStringList whole = ParseAll(stream);
    ASSERT_EQ(whole.size(), 4);
    // Each cut pair splits the stream into three pieces, the middle one empty when cut2 equals
    // cut, and every split must give the same events and leave no byte held.
    for (int cut = 1; cut < stream.size(); ++cut) {
        for (int cut2 = cut; cut2 < stream.size(); cut2 += 7) {
            TByteBuffer buffer;
            TRecorder recorder;
            bool inStep = true;
            for (const QByteArray& piece : {stream.left(cut), stream.mid(cut, cut2 - cut), stream.mid(cut2)}) {
                buffer.Append(piece);
                TRobiLap_Protocol::Parse(buffer, recorder, inStep);
            }
            EXPECT_EQ(recorder.Events, whole) << "cut at " << cut << " and " << cut2;
            EXPECT_EQ(buffer.Count(), 0);
        }
    }
}

TEST(RobiLap_ProtocolTest, BadBytesAndBadCrcDropOneByteAndKeepTheGoodFramesBehind) {
    QByteArray badCrc = TRobiLapSimulator::Passing(9, 900, 1, 1);
    // Flipping one bit of the CRC byte makes an otherwise well-formed passing fail its check.
    badCrc[1] = char(badCrc[1] ^ 0x01);
    QByteArray badAnswer = TRobiLapSimulator::Answer(0x81, 1);
    // Byte 3 of an answer is its flag (see the CRC cases), so setting it from 1 to 0 leaves the
    // stored CRC wrong.
    badAnswer[3] = 0;
    QByteArray badId = TRobiLapSimulator::Identification(99);
    badId[8] = 1;
    // The device's heartbeat behind each case confirms the frame found after the dropped bytes.
    const QByteArray heartbeat = TRobiLapSimulator::Identification(8);
    struct Case {
        const char* Name;
        QByteArray Stream;
        QStringList Events;
    };
    const Case cases[] = {
        {"unknown length 12 before frames",
         Bytes({12}) + TRobiLapSimulator::Passing(1, 10, 1, 1) + TRobiLapSimulator::Identification(5),
         {"P1@10h1s1", "I5"}},
        {"garbage run", Bytes({0, 0xFF, 0x20, 7}) + TRobiLapSimulator::Answer(0x81, 0) + heartbeat, {"A81/0", "I8"}},
        {"passing with wrong CRC", badCrc + TRobiLapSimulator::Passing(2, 20, 1, 1) + heartbeat, {"P2@20h1s1", "I8"}},
        {"answer with wrong CRC", badAnswer + TRobiLapSimulator::Identification(6) + heartbeat, {"I6", "I8"}},
        {"identification with wrong CRC",
         badId + TRobiLapSimulator::Passing(3, 30, 1, 1) + heartbeat,
         {"P3@30h1s1", "I8"}},
        // A stray length byte holds the frames back only until its claimed length has arrived.
        {"length byte inside garbage announces a long frame",
         Bytes({35, 1, 2}) + TRobiLapSimulator::Passing(4, 40, 1, 1) + TRobiLapSimulator::Identification(1) +
             TRobiLapSimulator::Identification(2),
         {"P4@40h1s1", "I1", "I2"}},
        // Out of step, two good frames within reach confirm the first one as well.
        {"noise between every frame",
         Bytes({0x55}) + TRobiLapSimulator::Passing(5, 50, 1, 1) + Bytes({0x66, 0x77}) + heartbeat +
             Bytes({0x0D, 0x00, 0x10}) + TRobiLapSimulator::Passing(6, 60, 1, 1) + heartbeat,
         {"P5@50h1s1", "I8", "P6@60h1s1", "I8"}},
        // A frame found after dropped bytes that nothing confirms is no frame.
        {"lone frame after noise", Bytes({0x44}) + TRobiLapSimulator::Answer(0x82, 0), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAll(c.Stream), c.Events) << c.Name;
}

TEST(RobiLap_ProtocolTest, IncompleteFrameWaitsForTheRest) {
    const QByteArray frame = TRobiLapSimulator::Passing(1, 10, 1, 1);
    TByteBuffer buffer;
    TRecorder recorder;
    bool inStep = true;
    buffer.Append(frame.left(12));
    // 12 bytes are not yet a whole passing: no frame is taken and all 12 stay buffered until the
    // rest arrives.
    EXPECT_EQ(TRobiLap_Protocol::Parse(buffer, recorder, inStep), 0);
    EXPECT_EQ(buffer.Count(), 12);
    buffer.Append(frame.mid(12));
    EXPECT_EQ(TRobiLap_Protocol::Parse(buffer, recorder, inStep), 1);
}

// Out of step, the held bytes and then a quiet line: what is taken at once, what is dropped (and
// counted), and what stays held for the bytes still to come.
TEST(RobiLap_ProtocolTest, QuietLineSettlesTheHeldBytesWithoutLosingAGoodFrame) {
    const QByteArray answer = TRobiLapSimulator::Answer(0x82, 0);
    const QByteArray heartbeat = TRobiLapSimulator::Identification(8);
    const QByteArray passing = TRobiLapSimulator::Passing(5, 50, 1, 1);
    struct Case {
        const char* Name;
        QByteArray Held;
        QStringList Events;
        int Dropped;
        int LeftHeld;
        bool InStep;
        // Comes later and confirms what was left held.
        QByteArray Later;
        QStringList LaterEvents;
    };
    // Held bytes start out of step and Cut is told the line fell quiet (last argument true). In
    // the last case, 1 + passing + 2 bytes with 1 dropped leaves 15 held, the passing and its
    // trailing noise; inStep stays false until the later heartbeats confirm it.
    const Case cases[] = {
        {"a frame that ends where the line fell quiet", Bytes({0x44}) + answer, {"A82/0"}, 1, 0, true, {}, {}},
        {"frames after noise, the last one where the line fell quiet",
         Bytes({0x44, 0x01}) + passing + heartbeat,
         {"P5@50h1s1", "I8"},
         2,
         0,
         true,
         {},
         {}},
        {"a heartbeat after noise, confirmed by a passing that the line fell quiet behind",
         Bytes({0x44}) + heartbeat + Bytes({0x00, 0x07}) + passing,
         {"I8", "P5@50h1s1"},
         3,
         0,
         true,
         {},
         {}},
        {"noise alone", Bytes({0x00, 0xFF, 0x20, 0x07, 0x99}), {}, 5, 0, true, {}, {}},
        {"a frame cut short", passing.left(9), {}, 9, 0, true, {}, {}},
        {"a frame cut short, then a whole one", passing.left(9) + heartbeat, {"I8"}, 9, 0, true, {}, {}},
        {"a good frame with noise behind it stays for the frames that confirm it",
         Bytes({0x44}) + passing + Bytes({0x00, 0x07}),
         {},
         1,
         15,
         false,
         heartbeat + heartbeat,
         {"P5@50h1s1", "I8", "I8"}},
    };
    for (const Case& c : cases) {
        TByteBuffer buffer;
        TRecorder recorder;
        bool inStep = false;
        buffer.Append(c.Held);
        const TRobiLap_Protocol::TResult result = TRobiLap_Protocol::Cut(buffer, recorder, inStep, true);
        EXPECT_EQ(recorder.Events, c.Events) << c.Name;
        EXPECT_EQ(result.Handled, int(c.Events.size())) << c.Name;
        EXPECT_EQ(result.Dropped, c.Dropped) << c.Name;
        EXPECT_EQ(buffer.Count(), c.LeftHeld) << c.Name;
        EXPECT_EQ(inStep, c.InStep) << c.Name;
        buffer.Append(c.Later);
        // The later bytes come without a quiet line, so only frames confirmed by what follows are
        // taken.
        TRobiLap_Protocol::Cut(buffer, recorder, inStep, false);
        EXPECT_EQ(recorder.Events, c.Events + c.LaterEvents) << c.Name;
    }
}

// Every byte is either part of a frame taken or counted as dropped.
TEST(RobiLap_ProtocolTest, EveryByteIsTakenOrCountedAsDropped) {
    QByteArray badCrc = TRobiLapSimulator::Passing(9, 900, 1, 1);
    badCrc[1] = char(badCrc[1] ^ 0x01);
    const QByteArray frames[] = {TRobiLapSimulator::Identification(7), TRobiLapSimulator::Passing(1, 100, 1, 2),
                                 TRobiLapSimulator::LongRecord(), TRobiLapSimulator::Answer(0x81, 0)};
    // Before each good frame come three stray bytes and a whole passing with a bad CRC, all of
    // which must be dropped.
    const QByteArray stray = Bytes({0x00, 0x0C, 0x20}) + badCrc;
    QByteArray stream;
    int good = 0;
    for (const QByteArray& frame : frames) {
        stream += stray + frame;
        good += int(frame.size());
    }
    stream += TRobiLapSimulator::Identification(7);
    // The closing identification confirms the frame before it and counts among the good bytes.
    good += TRobiLap_Protocol::kLenIdentification;
    TByteBuffer buffer;
    TRecorder recorder;
    bool inStep = true;
    TRobiLap_Protocol::TResult total;
    // Feeding 5 bytes at a time splits frames and strays at many different points.
    for (qsizetype at = 0; at < stream.size(); at += 5) {
        buffer.Append(stream.mid(at, 5));
        const TRobiLap_Protocol::TResult r = TRobiLap_Protocol::Cut(buffer, recorder, inStep, false);
        total.Handled += r.Handled;
        total.Dropped += r.Dropped;
    }
    // Five frames are taken, the long record among them, although it gives the recorder no event.
    EXPECT_EQ(total.Handled, 5);
    EXPECT_EQ(buffer.Count(), 0);
    // Every byte outside the good frames, the bad-CRC passings included, must be counted as
    // dropped.
    EXPECT_EQ(total.Dropped, int(stream.size()) - good);
}

TEST(ByteBufferTest, OperationsAtTheirEdges) {
    TByteBuffer b;
    // FindWord reads little-endian and returns the index just past the match. With 34 12 56 34 12
    // the match at 0..1 gives 2, and searching from 1 finds 3..4 and gives 5.
    EXPECT_EQ(b.FindWord(0x1234, 0), -1);
    b.Append(Bytes({0x34}));
    EXPECT_EQ(b.FindWord(0x1234, 0), -1);
    // Reads past the end give 0, for PeekWord as for PeekByte.
    EXPECT_EQ(b.PeekWord(0), 0);
    b.Append(Bytes({0x12, 0x56, 0x34, 0x12}));
    EXPECT_EQ(b.FindWord(0x1234, 0), 2);
    EXPECT_EQ(b.FindWord(0x1234, 1), 5);
    EXPECT_EQ(b.PeekWord(1), 0x5612);
    EXPECT_EQ(b.PeekByte(5), 0);
    // Consuming more than Count leaves the buffer as it was: all 5 bytes stay.
    b.Consume(6);
    EXPECT_EQ(b.Count(), 5);
    b.Consume(2);
    EXPECT_EQ(b.PeekByte(0), 0x56);
    char out[3];
    // Peek copies only when enough bytes are buffered: 3 of 3 succeeds, 4 fails.
    EXPECT_TRUE(b.Peek(out, 3));
    EXPECT_FALSE(b.Peek(out, 4));
    b.Consume(3);
    EXPECT_EQ(b.Count(), 0);
}
