#include "RobiLap_Link.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"
#include "RobiLap_ComDecoder.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The framing is under test here, with times as the frames carry them; how device times are judged
// against the device's clock is the decoder base's (its own tests).
class TFramingRobiLap : public TRobiLap_ComDecoder {
public:
    using TRobiLap_ComDecoder::TRobiLap_ComDecoder;
    bool HasDeviceClock() const override { return false; }
};

// The receive path of a synchronised RobiLap decoder, fed straight from the test. It is identified
// and has seen a passing at device time 1000, which becomes the time base: a passing at device time
// t is handed over with the time t - 1000.
struct RobiLapLinkTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TFramingRobiLap decoder{host};
    std::mt19937 random{20261213};

    RobiLapLinkTest() {
        // A quiet line: the next byte starts a frame.
        EXPECT_TRUE(decoder.Link().Synchronise([](int) {}));
        decoder.Link().Receive(TRobiLapSimulator::Identification(77) + TRobiLapSimulator::Passing(1, 1000, 1, 1));
        EXPECT_TRUE(decoder.Online());
        EXPECT_EQ(host.PassingCount(), 1);
    }
    QByteArray Noise(int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = char(random() & 0xFF);
        return b;
    }
    // Hands the stream to the link in pieces of 1 to 64 bytes, as a serial port delivers it.
    void Feed(const QByteArray& stream) {
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype n = qMin<qsizetype>(1 + random() % 64, stream.size() - at);
            decoder.Link().Receive(stream.mid(at, n));
            at += n;
        }
    }
    static QString Expected(quint32 tx, quint32 deviceTime, int hits, int strength) {
        return QStringLiteral("%1@%2h%3s%4").arg(tx).arg(deviceTime - 1000).arg(hits).arg(strength);
    }
    // "transponder@time h hits s strength" of each passing after the first one.
    std::string Passings() const {
        QStringList list;
        const std::vector<TDecoderPassing> passings = host.Passings();
        for (size_t i = 1; i < passings.size(); ++i) {
            const TDecoderPassing& p = passings[i];
            list << QStringLiteral("%1@%2h%3s%4").arg(p.TxNr).arg(p.Time).arg(p.Hits).arg(p.Strength);
        }
        return list.join(' ').toStdString();
    }
};

} // namespace

TEST_F(RobiLapLinkTest, TenMegabytesOfLineNoiseGiveNoFrame) {
    for (int i = 0; i < 10 * 1024; ++i) {
        clock.Advance(10);
        Feed(Noise(1024));
    }
    EXPECT_EQ(Passings(), "");
    EXPECT_EQ(decoder.DecoderID(), 77u);
    EXPECT_LE(decoder.Link().Buffered(), TRobiLap_Link::kMaxBuffered);
}

TEST_F(RobiLapLinkTest, RandomBytesBetweenRealFramesLoseNoPassing) {
    QByteArray stream;
    QStringList expected;
    for (int i = 0; i < 600; ++i) {
        stream += Noise(int(random() % 41));
        if (i % 8 == 5) {
            stream += TRobiLapSimulator::Identification(77);
            continue;
        }
        const quint32 tx = 1000000 + random() % 9000000;
        const quint32 time = 2000 + quint32(i) * 997;
        const quint8 hits = quint8(random());
        const quint8 strength = quint8(random());
        stream += TRobiLapSimulator::Passing(tx, time, hits, strength);
        expected << Expected(tx, time, hits, strength);
    }
    // The device's heartbeat after the last passing.
    stream += TRobiLapSimulator::Identification(77);
    Feed(stream);
    EXPECT_EQ(Passings(), expected.join(' ').toStdString());
}

TEST_F(RobiLapLinkTest, FramesInStepAreHandedOverAtTheirLastByte) {
    const QByteArray first = TRobiLapSimulator::Passing(11, 2000, 1, 2);
    decoder.Link().Receive(first.left(12));
    EXPECT_EQ(host.PassingCount(), 1);
    decoder.Link().Receive(first.mid(12));
    EXPECT_EQ(Passings(), Expected(11, 2000, 1, 2).toStdString());
    for (quint32 i = 0; i < 20; ++i) {
        // Times far off the clock: nothing but the stream being in step lets them through.
        decoder.Link().Receive(TRobiLapSimulator::Passing(20 + i, 900000 + i, 3, 4));
        ASSERT_EQ(host.PassingCount(), int(i) + 3) << "passing " << i << " waits";
    }
}

TEST_F(RobiLapLinkTest, FrameFoundAfterDroppedBytesWaitsForTheNextFrameThenStreamIsInStepAgain) {
    // A time off the decoder's clock: only the stream can confirm it.
    decoder.Link().Receive(Noise(3) + QByteArray(1, '\x07') + TRobiLapSimulator::Passing(5, 500000, 1, 1));
    EXPECT_EQ(host.PassingCount(), 1);
    decoder.Link().Receive(TRobiLapSimulator::Identification(77));
    EXPECT_EQ(Passings(), Expected(5, 500000, 1, 1).toStdString());
    decoder.Link().Receive(TRobiLapSimulator::Passing(6, 600000, 1, 1));
    EXPECT_EQ(Passings(), (Expected(5, 500000, 1, 1) + ' ' + Expected(6, 600000, 1, 1)).toStdString());
}

TEST_F(RobiLapLinkTest, PassingAmidLongNoiseCountsWhenItsTimeFitsTheDecoderClock) {
    QStringList expected;
    for (quint32 i = 1; i <= 20; ++i) {
        clock.Advance(3000);
        const quint32 time = 1000 + 3000 * i + (i % 3) * 400;
        Feed(Noise(4096) + TRobiLapSimulator::Passing(100 + i, time, 2, 3) + Noise(4096));
        expected << Expected(100 + i, time, 2, 3);
    }
    EXPECT_EQ(Passings(), expected.join(' ').toStdString());
    // A passing whose time is far off the clock, amid noise, is no passing.
    clock.Advance(1000);
    Feed(Noise(512) + TRobiLapSimulator::Passing(999, 500000, 1, 1) + Noise(512));
    EXPECT_EQ(host.PassingCount(), 21);
}

// Before its first synchronisation the link parses what comes as it arrives; a frame that nothing
// behind it confirms yet is held, and the start takes it: nothing that came before is thrown away.
TEST(RobiLapLinkStartTest, BytesBeforeTheFirstSynchronisationAreParsedAsTheyArrive) {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TFramingRobiLap decoder{host};
    decoder.Link().Receive(QByteArray("\x20\x00", 2) + TRobiLapSimulator::Passing(3, 300, 1, 1) +
                           TRobiLapSimulator::Identification(5));
    ASSERT_EQ(host.PassingCount(), 1);
    EXPECT_EQ(host.Passings()[0].TxNr, "3");
    EXPECT_EQ(decoder.DecoderID(), 5u);
    EXPECT_EQ(decoder.Link().DroppedBytes(), 2);
    EXPECT_EQ(decoder.Link().Buffered(), 0);
    // Its time far off the clock the first passing showed: only what follows can confirm it.
    decoder.Link().Receive(QByteArray("\x20", 1) + TRobiLapSimulator::Passing(4, 900000, 1, 1));
    EXPECT_EQ(host.PassingCount(), 1);
    EXPECT_EQ(decoder.Link().Buffered(), TRobiLap_Protocol::kLenPassing);
    EXPECT_TRUE(decoder.Link().Synchronise([](int) {}));
    ASSERT_EQ(host.PassingCount(), 2);
    EXPECT_EQ(host.Passings()[1].TxNr, "4");
    EXPECT_EQ(decoder.Link().DroppedBytes(), 3);
    EXPECT_EQ(decoder.Link().Buffered(), 0);
}

// A lost transport puts the stream out of step; what the device sends when it is back is parsed as
// it arrives, before any new synchronisation.
TEST_F(RobiLapLinkTest, AfterALostTransportFramesAreParsedAsTheyArrive) {
    decoder.Link().Receive(TRobiLapSimulator::Passing(2, 2000, 1, 1).left(6));
    decoder.SetSynchronised(false);
    decoder.Link().ClearBuffer();
    EXPECT_EQ(decoder.Link().DroppedBytes(), 6);
    decoder.Link().Receive(TRobiLapSimulator::Passing(4, 4000, 1, 1) + TRobiLapSimulator::Identification(77));
    EXPECT_EQ(Passings(), Expected(4, 4000, 1, 1).toStdString());
    decoder.Link().Receive(TRobiLapSimulator::Passing(5, 5000, 1, 1));
    EXPECT_EQ(Passings(), (Expected(4, 4000, 1, 1) + ' ' + Expected(5, 5000, 1, 1)).toStdString());
}

// Dropped bytes are logged as errors: the first at once, then the totals at most once a minute
// while drops go on, and the rest when the device is lost or stopped.
TEST_F(RobiLapLinkTest, DroppedBytesAreCountedAndLogged) {
    const QByteArray stray("\x00\x20\x55", 3);
    const auto dropLine = [](int bytes) {
        return QStringLiteral("T16532: %1 received bytes dropped that belong to no frame with a good CRC").arg(bytes);
    };
    struct Case {
        qint64 AdvanceMs;
        int Strays;
        bool LostAfter; // the device is lost or stopped afterwards
        QStringList NewLines;
    };
    const Case cases[] = {
        {0, 1, false, {dropLine(3)}},  // the first drop at once
        {1000, 2, false, {}},          // more within the minute: counted only
        {58999, 1, false, {}},         // still within it
        {1, 1, false, {dropLine(15)}}, // a minute after the last line: the totals
        {10, 2, true, {dropLine(21)}}, // the device is lost: the rest
        {10, 0, true, {}},             // nothing new
    };
    int lines = 0;
    for (const Case& c : cases) {
        clock.Advance(c.AdvanceMs);
        for (int i = 0; i < c.Strays; ++i)
            decoder.Link().Receive(stray + TRobiLapSimulator::Identification(77) +
                                   TRobiLapSimulator::Identification(77));
        if (c.LostAfter)
            decoder.Link().LogDrops();
        const QStringList all = host.ErrorLines();
        ASSERT_EQ(all.size(), lines + c.NewLines.size()) << all.join('|').toStdString();
        for (int i = 0; i < c.NewLines.size(); ++i)
            EXPECT_TRUE(all[lines + i].startsWith(c.NewLines[i])) << all[lines + i].toStdString();
        lines = int(all.size());
    }
    EXPECT_EQ(decoder.Link().DroppedBytes(), 21);
    EXPECT_TRUE(host.LogLines() == host.ErrorLines());
}

// Up to 40 random bytes before and after every frame, from a lost transport on (the decoder's
// clock unknown until a passing is taken): every frame is taken, each passing once, in order.
TEST_F(RobiLapLinkTest, RandomBytesAroundEveryFrameLoseNoFrame) {
    decoder.SetSynchronised(false);
    decoder.Link().ClearBuffer();
    const quint32 framesBefore = decoder.Link().FramesSeen();
    QByteArray stream;
    QStringList expected;
    int frames = 0;
    for (int i = 0; i < 400; ++i) {
        QByteArray frame;
        switch (i % 4) {
        case 0:
            frame = TRobiLapSimulator::Identification(77);
            break;
        case 1:
            frame = TRobiLapSimulator::Answer(0x81, 0);
            break;
        case 2:
            frame = TRobiLapSimulator::LongRecord();
            break;
        default: {
            const quint32 tx = 1000000 + random() % 9000000;
            const quint32 time = 2000 + quint32(i) * 100;
            frame = TRobiLapSimulator::Passing(tx, time, 1, 2);
            expected << Expected(tx, time, 1, 2);
        }
        }
        stream += Noise(int(random() % 41)) + frame + Noise(int(random() % 41));
        ++frames;
    }
    // The device's heartbeats after the last frame confirm it.
    stream += TRobiLapSimulator::Identification(77) + TRobiLapSimulator::Identification(77);
    frames += 2;
    clock.Advance(2000 + 400 * 100);
    Feed(stream);
    EXPECT_EQ(Passings(), expected.join(' ').toStdString());
    EXPECT_EQ(decoder.Link().FramesSeen() - framesBefore, quint32(frames));
}

// The program did not run for 30 s while the device sent a passing a second, each amid noise: they
// arrive at once, all older than the time passed since the last passing suggests. Late is no new
// clock: each counts, while a time far below the last one amid the same noise does not.
TEST_F(RobiLapLinkTest, PassingsAmidNoiseThatArriveLateAfterAStallCount) {
    QByteArray stream;
    QStringList expected;
    for (quint32 i = 1; i <= 30; ++i) {
        const quint32 time = 1000 + 1000 * i;
        stream += Noise(200) + TRobiLapSimulator::Passing(100 + i, time, 2, 3);
        expected << Expected(100 + i, time, 2, 3);
    }
    stream += Noise(200) + TRobiLapSimulator::Passing(999, 5, 1, 1) + Noise(200);
    clock.Advance(30000);
    Feed(stream);
    EXPECT_EQ(Passings(), expected.join(' ').toStdString());
}

// The device restarted its clock while the stream stayed in step: the frames in step carry the new
// clock, and a passing on it amid noise counts.
TEST_F(RobiLapLinkTest, PassingAmidNoiseCountsOnTheClockThatFramesInStepShowed) {
    clock.Advance(60000);
    decoder.Link().Receive(TRobiLapSimulator::Passing(2, 61000, 1, 1));
    clock.Advance(1000);
    decoder.Link().Receive(TRobiLapSimulator::Passing(3, 1100, 1, 1));
    clock.Advance(3000);
    Feed(Noise(300) + TRobiLapSimulator::Passing(4, 4100, 1, 1) + Noise(300));
    EXPECT_EQ(Passings(),
              (Expected(2, 61000, 1, 1) + ' ' + Expected(3, 1100, 1, 1) + ' ' + Expected(4, 4100, 1, 1)).toStdString());
}

// The device lost its power with the port open and came back on a clock started again from 0, its
// line silent meanwhile: its passings amid noise count on the new clock, the first one too.
TEST_F(RobiLapLinkTest, PassingsAmidNoiseAfterAPowerCutCountOnTheClockStartedAgain) {
    clock.Advance(60000);
    decoder.Link().Receive(TRobiLapSimulator::Passing(2, 61000, 1, 1));
    clock.Advance(8000 + 1500); // 8 s without power, then 1.5 s on the new clock
    Feed(Noise(300) + TRobiLapSimulator::Passing(3, 1500, 1, 1) + Noise(300));
    clock.Advance(2500);
    Feed(Noise(300) + TRobiLapSimulator::Passing(4, 4000, 1, 1) + Noise(300));
    EXPECT_EQ(Passings(),
              (Expected(2, 61000, 1, 1) + ' ' + Expected(3, 1500, 1, 1) + ' ' + Expected(4, 4000, 1, 1)).toStdString());
}
