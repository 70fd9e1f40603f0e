#include "KyoshoIcTag_ComDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "KyoshoIcTagSimulator.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"
#include "SerialTaken.h"

#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <random>

namespace {

// The decoder with a count of the waits begun: InitDecoder's on the caller's thread, and the pause
// between the turns of its own thread.
class TWaitWatchedKyosho : public TKyoshoIcTag_ComDecoder {
public:
    using TKyoshoIcTag_ComDecoder::TKyoshoIcTag_ComDecoder;
    std::atomic<int> StartWaits{0};
    std::atomic<int> ThreadWaits{0};

protected:
    void Delay(int ms) override {
        ++(QThread::currentThread() == this ? ThreadWaits : StartWaits);
        TKyoshoIcTag_ComDecoder::Delay(ms);
    }
};

struct KyoshoComTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TKyoshoIcTagSimulator sim;
    std::unique_ptr<TWaitWatchedKyosho> decoder;

    KyoshoComTest() {
        clock.Advance(50000);
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 38400;
        config.DecoderType = 6;
        config.InterfaceType = 0;
        decoder = std::make_unique<TWaitWatchedKyosho>(host);
        decoder->Config = &config;
    }
    ~KyoshoComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    // InitDecoder on another thread, as the manager runs it, while this one serves the device; the
    // clock moves once the start has taken its time and waits. The device's answer is read before
    // the test moves the clock again.
    bool Init(qint64 advanceMs = 0) {
        auto init = std::async(std::launch::async, [&] { return decoder->InitDecoder(); });
        const auto done = [&] { return init.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; };
        WaitUntil([&] { return decoder->StartWaits > 0 || done(); });
        clock.Advance(advanceMs);
        WaitUntil(done);
        const bool started = init.get();
        EXPECT_TRUE(WaitTaken(sim, *decoder));
        return started;
    }
    // Waits until the decoder's thread made a whole turn at the clock's present time.
    void ThreadTurn() {
        const int waits = decoder->ThreadWaits;
        ASSERT_TRUE(WaitUntil([&] { return decoder->ThreadWaits >= waits + 2; }));
    }
    // Sends a tag's record with a record of a tag of its own behind it, and waits until that one is
    // handed over: the first record was judged by then, at the same time.
    void SendBeforeAMarker(quint32 tag) {
        static quint32 marker = 0x7000;
        const QString markerText = QStringLiteral("%1").arg(++marker, 8, 16, QChar('0')).toUpper();
        sim.Send(TKyoshoIcTagSimulator::TagRecord(tag) + TKyoshoIcTagSimulator::TagRecord(marker));
        ASSERT_TRUE(WaitUntil([&] {
            const auto p = host.Passings();
            return !p.empty() && p.back().TxNr == markerText;
        })) << tag;
    }
    // The passings of the tag.
    int CountOf(quint32 tag) const {
        const QString text = QStringLiteral("%1").arg(tag, 8, 16, QChar('0')).toUpper();
        int n = 0;
        for (const TDecoderPassing& p : host.Passings())
            n += p.TxNr == text ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(KyoshoComTest, StartCommandAliveByteAndTagPassings) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(Init());
    EXPECT_EQ(sim.StartCommands, 1);
    EXPECT_TRUE(decoder->Online());
    ASSERT_TRUE(decoder->ResetDecoderTime());
    clock.Advance(2500);
    sim.Send(TKyoshoIcTagSimulator::TagRecord(123456) + TKyoshoIcTagSimulator::Alive() +
             TKyoshoIcTagSimulator::TagRecord(7, 11));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    const auto p = host.Passings();
    EXPECT_EQ(p[0].Source, 5);
    EXPECT_EQ(p[0].TxNr, "0001E240");
    EXPECT_EQ(p[0].Time, 2500u);
    EXPECT_EQ(p[0].Hits, 0);
    EXPECT_EQ(p[1].TxNr, "00000007");
    ASSERT_TRUE(decoder->Disconnect());
    ASSERT_TRUE(WaitUntil([&] { return sim.StopCommands == 1; }));
    EXPECT_TRUE(sim.Received().endsWith(QByteArray::fromHex("320331")));
}

TEST_F(KyoshoComTest, DeadTimePerTag) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(Init());
    ASSERT_TRUE(decoder->ResetDecoderTime());
    struct Case {
        quint32 Tag;
        qint64 StepMs;
        bool Counts;
    };
    const Case cases[] = {
        {1, 100, true},   {2, 100, true}, // at 100 and 200
        {1, 1899, false},                 // 1999 ms after tag 1
        {1, 1, true},     {2, 99, false}, // 1999 ms after tag 2
        {2, 1, true},
    };
    int counted[3] = {0, 0, 0};
    for (const Case& c : cases) {
        clock.Advance(c.StepMs);
        SendBeforeAMarker(c.Tag);
        if (HasFatalFailure())
            return;
        counted[c.Tag] += c.Counts ? 1 : 0;
        EXPECT_EQ(CountOf(c.Tag), counted[c.Tag]) << c.Tag << " " << c.StepMs;
    }
}

TEST_F(KyoshoComTest, QuietDeviceIsNoFailedStartAndSilenceLeavesItAsItWas) {
    sim.Answer = false;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_TRUE(Init(5001));
    EXPECT_FALSE(decoder->Online());
    // The start's greeting went unanswered, and the thread has its time of it.
    ASSERT_TRUE(WaitUntil([&] { return sim.StartCommands == 1; }));
    ThreadTurn();
    sim.Answer = true;
    clock.Advance(6001); // greeted again: not heard since the port opened
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    ASSERT_TRUE(WaitTaken(sim, *decoder));
    const int starts = sim.StartCommands;
    EXPECT_EQ(starts, 2);
    // A minute without a tag, the watchdog set: still there, and not started again mid-heat.
    config.WatchDog = true;
    sim.Answer = false;
    for (int i = 0; i < 12; ++i) {
        clock.Advance(5001);
        ThreadTurn();
    }
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(sim.StartCommands, starts);
    EXPECT_EQ(host.CountNotices("T21028 T16534"), 0);
}

// Without power when its port opened, the device comes back and sends its records before any
// alive byte: they count, and the device is online from them.
TEST_F(KyoshoComTest, RecordsOfADeviceNotYetHeardCount) {
    sim.Answer = false;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_TRUE(Init(5001));
    EXPECT_FALSE(decoder->Online());
    ASSERT_TRUE(decoder->ResetDecoderTime());
    clock.Advance(1200);
    sim.Send(TKyoshoIcTagSimulator::TagRecord(31) + TKyoshoIcTagSimulator::TagRecord(32));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    const auto p = host.Passings();
    EXPECT_EQ(p[0].TxNr, "0000001F");
    EXPECT_EQ(p[0].Time, 1200u);
    EXPECT_EQ(p[1].TxNr, "00000020");
    EXPECT_TRUE(decoder->Online());
}

TEST_F(KyoshoComTest, LostPortIsReopenedAndTheDeviceStartedAgain) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(Init());
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    ASSERT_TRUE(sim.Plug());
    const int before = sim.StartCommands;
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(sim.StartCommands, before + 1);
    sim.Send(TKyoshoIcTagSimulator::TagRecord(99));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
}

namespace {
// The decoder's receive path, fed straight from the test.
struct TKyoshoReceiver : TKyoshoIcTag_ComDecoder {
    using TKyoshoIcTag_ComDecoder::DoRxChar;
    using TKyoshoIcTag_ComDecoder::TKyoshoIcTag_ComDecoder;
};
} // namespace

// Line noise without a record start makes no tag, however long, and the records right behind it
// count at once, with no unit behind them. (A record start with a length a record can have begins
// a record wherever it stands: the records carry no check.)
TEST(KyoshoIcTag_ComDecoderNoiseTest, LineNoiseMakesNoTagAndTheRecordsAroundItCount) {
    TFakeClock clock;
    TClockScope scope{clock};
    clock.Advance(50000);
    TFakeDecoderHost host;
    TKyoshoReceiver decoder(host);
    decoder.DoRxChar(TKyoshoIcTagSimulator::Alive() + TKyoshoIcTagSimulator::TagRecord(0x1001));
    ASSERT_EQ(host.PassingCount(), 1);
    std::mt19937 random(20261213);
    QByteArray piece(4096, '\0');
    for (int i = 0; i < 10 * 256; ++i) {
        for (char& c : piece) {
            c = char(random() & 0xFF);
            if (c == char(TKyoshoIcTag_Protocol::kRecordStart))
                c = char(TKyoshoIcTag_Protocol::kAlive);
        }
        decoder.DoRxChar(piece);
    }
    EXPECT_EQ(host.PassingCount(), 1);
    decoder.DoRxChar(TKyoshoIcTagSimulator::TagRecord(0x2002));
    EXPECT_EQ(host.PassingCount(), 2);
    decoder.DoRxChar(QByteArray("\x17\x5f", 2) + TKyoshoIcTagSimulator::TagRecord(0x3003));
    QStringList tags;
    for (const TDecoderPassing& p : host.Passings())
        tags << p.TxNr;
    EXPECT_EQ(tags, QStringList({"00001001", "00002002", "00003003"}));
}

namespace {
struct KyoshoReceiveTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TKyoshoReceiver decoder{host};

    KyoshoReceiveTest() {
        clock.Advance(50000);
        decoder.DoRxChar(TKyoshoIcTagSimulator::Alive());
        decoder.ResetDecoderTime();
    }
    // Advances the clock to ms after the time base, then the bytes arrive.
    void At(qint64 ms, const QByteArray& bytes) {
        clock.Advance(50000 + ms - clock.SteadyMs());
        decoder.DoRxChar(bytes);
    }
    QStringList Tags() const {
        QStringList tags;
        for (const TDecoderPassing& p : host.Passings())
            tags << p.TxNr;
        return tags;
    }
};
} // namespace

// A device that sends its alive byte every second: a record after line noise is timed, and its
// dead time counted, from when it came.
TEST_F(KyoshoReceiveTest, RecordAfterNoiseIsTimedByItsArrival) {
    const QByteArray alive = TKyoshoIcTagSimulator::Alive();
    At(0, TKyoshoIcTagSimulator::TagRecord(0x51));
    At(1000, alive);
    At(2000, alive);
    At(2500, QByteArray("\x01\x02", 2));
    At(3000, TKyoshoIcTagSimulator::TagRecord(0x51));
    At(3406, alive);
    At(4406, alive);
    At(5406, alive);
    At(6000, TKyoshoIcTagSimulator::TagRecord(0x51));
    // Its bytes in two pieces: the record came with its last byte.
    const QByteArray split = TKyoshoIcTagSimulator::TagRecord(0x51);
    At(8500, split.left(3));
    At(8520, split.mid(3));
    const auto p = host.Passings();
    ASSERT_EQ(p.size(), 4u) << Tags().join(' ').toStdString();
    const quint32 times[] = {0, 3000, 6000, 8520};
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].TxNr, "00000051");
        EXPECT_EQ(p[i].Time, times[i]) << i;
    }
}

// A car whose tag holds a record start (12 A3 06 00), a device that sends no alive bytes, stray
// bytes around its records: every passing counts the moment its record came, none is read from
// inside a record, however the bytes arrive.
TEST_F(KyoshoReceiveTest, RecordWhoseTagHoldsARecordStartCountsAtOnceWithStrayBytesAround) {
    const QByteArray inner = TKyoshoIcTagSimulator::TagRecord(0x0006A312);
    const QByteArray other = TKyoshoIcTagSimulator::TagRecord(0x22, 11);
    struct Case {
        qint64 At;
        QByteArray Bytes;
        QStringList Tags; // all handed over once these bytes came
    };
    const Case cases[] = {
        {0, inner + QByteArray(1, '\0'), {"0006A312"}},
        {3100, QByteArray::fromHex("00a3") + other, {"0006A312", "00000022"}},
        {8600, QByteArray::fromHex("0b") + inner, {"0006A312", "00000022", "0006A312"}},
        {11200, other.left(4), {"0006A312", "00000022", "0006A312"}},
        {11230, other.mid(4) + QByteArray::fromHex("a300"), {"0006A312", "00000022", "0006A312", "00000022"}},
        {17000, inner.left(7), {"0006A312", "00000022", "0006A312", "00000022"}},
        {17010, inner.mid(7), {"0006A312", "00000022", "0006A312", "00000022", "0006A312"}},
    };
    for (const Case& c : cases) {
        At(c.At, c.Bytes);
        EXPECT_EQ(Tags(), c.Tags) << c.At;
    }
    const auto p = host.Passings();
    ASSERT_EQ(p.size(), 5u);
    const quint32 times[] = {0, 3100, 8600, 11230, 17010};
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(p[i].Time, times[i]) << i;
}
