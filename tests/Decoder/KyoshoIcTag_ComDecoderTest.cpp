#include "KyoshoIcTag_ComDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "KyoshoIcTagSimulator.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <future>
#include <gtest/gtest.h>
#include <random>

namespace {

struct KyoshoComTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TKyoshoIcTagSimulator sim;
    std::unique_ptr<TKyoshoIcTag_ComDecoder> decoder;

    KyoshoComTest() {
        clock.Advance(50000);
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 38400;
        config.DecoderType = 6;
        config.InterfaceType = 0;
        decoder = std::make_unique<TKyoshoIcTag_ComDecoder>(host);
        decoder->Config = &config;
    }
    ~KyoshoComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    // InitDecoder on another thread, as the manager runs it, while this one serves the device.
    bool Init(qint64 advanceMs = 0) {
        auto init = std::async(std::launch::async, [&] { return decoder->InitDecoder(); });
        Settle();
        clock.Advance(advanceMs);
        WaitUntil([&] { return init.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        return init.get();
    }
    static void Settle() {
        WaitUntil([] { return false; }, 120);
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
    int counted = 0;
    for (const Case& c : cases) {
        clock.Advance(c.StepMs);
        sim.Send(TKyoshoIcTagSimulator::TagRecord(c.Tag));
        if (c.Counts) {
            ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == counted + 1; })) << c.Tag << " " << c.StepMs;
        } else {
            Settle();
        }
        counted += c.Counts ? 1 : 0;
        EXPECT_EQ(host.PassingCount(), counted) << c.Tag << " " << c.StepMs;
    }
}

TEST_F(KyoshoComTest, QuietDeviceIsNoFailedStartAndSilenceLeavesItAsItWas) {
    sim.Answer = false;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_TRUE(Init(5001));
    EXPECT_FALSE(decoder->Online());
    sim.Answer = true;
    clock.Advance(6001); // greeted again: not heard since the port opened
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    const int starts = sim.StartCommands;
    EXPECT_GE(starts, 2);
    // A minute without a tag, the watchdog set: still there, and not started again mid-heat.
    config.WatchDog = true;
    sim.Answer = false;
    for (int i = 0; i < 12; ++i) {
        clock.Advance(5001);
        WaitUntil([] { return false; }, 30);
    }
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(sim.StartCommands, starts);
    EXPECT_EQ(host.CountNotices("T21028 T16534"), 0);
}

TEST_F(KyoshoComTest, LostPortIsReopenedAndTheDeviceStartedAgain) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(Init());
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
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
        for (char& c : piece)
            c = char(random() & 0xFF);
        decoder.DoRxChar(piece);
    }
    EXPECT_EQ(host.PassingCount(), 1);
    // Once the line is clean again the records count; the first one when the next units confirm it.
    decoder.DoRxChar(TKyoshoIcTagSimulator::TagRecord(0x2002));
    decoder.DoRxChar(TKyoshoIcTagSimulator::Alive() + TKyoshoIcTagSimulator::Alive());
    decoder.DoRxChar(TKyoshoIcTagSimulator::TagRecord(0x3003));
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

// A device that sends its alive byte every second: after line noise a record waits for the units
// behind it, yet it is timed, and its dead time counted, from when it came.
TEST_F(KyoshoReceiveTest, RecordHeldAfterNoiseIsTimedByItsArrival) {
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

// In step, a record cut short by lost bytes runs into the whole one behind it: the cut one is no
// tag, the whole one is, however the bytes arrive.
TEST_F(KyoshoReceiveTest, RecordCutShortByTheNextOneIsNoTag) {
    decoder.DoRxChar(TKyoshoIcTagSimulator::TagRecord(1111));
    const QByteArray stream = QByteArray::fromHex("a308010203") + TKyoshoIcTagSimulator::TagRecord(2222) +
                              TKyoshoIcTagSimulator::TagRecord(3333);
    for (int cut = 0; cut <= stream.size(); ++cut) {
        TFakeDecoderHost fresh;
        TKyoshoReceiver receiver(fresh);
        receiver.DoRxChar(TKyoshoIcTagSimulator::Alive());
        receiver.DoRxChar(stream.left(cut));
        receiver.DoRxChar(stream.mid(cut));
        QStringList tags;
        for (const TDecoderPassing& p : fresh.Passings())
            tags << p.TxNr;
        EXPECT_EQ(tags, QStringList({"000008AE", "00000D05"})) << cut;
    }
    decoder.DoRxChar(stream);
    EXPECT_EQ(Tags(), QStringList({"00000457", "000008AE", "00000D05"}));
}
