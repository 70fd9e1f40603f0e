#include "Amb20_Decoder.h"
#include "Amb20Simulator.h"
#include "AmbRC_Protocol.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <QElapsedTimer>
#include <future>
#include <gtest/gtest.h>

namespace {

using TSim = TAmb20Simulator;

// Records the modem-line changes with the real time they were asked for (a pseudo-terminal has
// no modem lines to look at).
class TLineRecordingAmb20 : public TAmb20_Decoder {
public:
    using TAmb20_Decoder::TAmb20_Decoder;
    struct TChange {
        bool On;
        qint64 AtMs;
    };
    QList<TChange> Changes() {
        QMutexLocker lock(&FLock);
        return FChanges;
    }

protected:
    void SetModemLines(bool on) override {
        {
            QMutexLocker lock(&FLock);
            FChanges.append({on, FTimer.elapsed()});
        }
        TAmb20_Decoder::SetModemLines(on);
    }

private:
    QMutex FLock;
    QList<TChange> FChanges;
    QElapsedTimer FTimer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

struct Amb20Test : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TSim sim;
    std::unique_ptr<TLineRecordingAmb20> decoder;

    Amb20Test() {
        config.SetComDevice(sim.PortPath());
        config.WatchDog = true;
        decoder = std::make_unique<TLineRecordingAmb20>(host);
        decoder->Config = &config;
    }
    ~Amb20Test() override {
        decoder->Stop();
        decoder->Disconnect();
    }
};

} // namespace

TEST_F(Amb20Test, CountsPassingsLiveStaysOnlineWhileQuietAndRestartsAReplugged) {
    ASSERT_TRUE(decoder->Connect());
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_GE(took.elapsed(), 4900);
    EXPECT_TRUE(decoder->isRunning());
    EXPECT_EQ(sim.Received(), QByteArray("\x01?;0;0;37;2;\r\n"));
    ASSERT_FALSE(decoder->Changes().isEmpty());
    EXPECT_TRUE(decoder->Changes().last().On);
    EXPECT_FALSE(decoder->Online());

    host.State = 5;
    sim.Send("noise" + TSim::Passing("01", 12 * 3600000, 3) + TSim::Passing("02", 12 * 3600000 + 930, 12));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_TRUE(decoder->Online());
    const auto p = host.Passings();
    EXPECT_EQ(p[0].Source, 0);
    EXPECT_EQ(p[0].TxNr, "01");
    EXPECT_EQ(p[0].Time, 43200000u); // twelve hours, the base taken from it
    EXPECT_EQ(p[0].Hits, 3);
    EXPECT_EQ(p[1].TxNr, "02");
    EXPECT_EQ(p[1].Time, 930u);
    EXPECT_EQ(p[1].Hits, 12);

    // A broken record makes no passing.
    sim.Send("@0312:0000004\r\n" + TSim::Passing("04", 12 * 3600000 + 5000, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    EXPECT_EQ(host.Passings()[2].TxNr, "04");
    EXPECT_EQ(decoder->DroppedRecords(), 1);

    // The device sends nothing while no car passes: a minute of it, with the watchdog set, leaves
    // the decoder as it was.
    for (int i = 0; i < 12; ++i) {
        clock.Advance(5001);
        WaitUntil([] { return false; }, 30);
    }
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(host.CountNotices("T21028 T16529"), 0);

    // A pulled port is Offline; the device plugged back is started again.
    sim.Unplug();
    // The port reads closed a moment before the loss is handled: wait for both.
    EXPECT_TRUE(WaitUntil([&] { return !decoder->Connected() && !decoder->Online(); }));
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); }));
    ASSERT_TRUE(WaitUntil([&] { return sim.StartCommands == 2; }));
    EXPECT_TRUE(decoder->Changes().last().On);
    sim.Send(TSim::Passing("05", 12 * 3600000 + 9000, 2));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 4; }));
    EXPECT_TRUE(decoder->Online());
}

// Unplugged while the device takes its time to start: the port is opened again once it is back,
// the device started again, and its passings count.
TEST_F(Amb20Test, PortLostWhileTheDeviceStartsIsTakenUpOnceItIsBack) {
    ASSERT_TRUE(decoder->Connect());
    auto init = std::async(std::launch::async, [&] { return decoder->InitDecoder(); });
    ASSERT_TRUE(WaitUntil([&] { return sim.StartCommands == 1; }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Connected(); }));
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); }));
    ASSERT_TRUE(WaitUntil([&] { return sim.StartCommands == 2; }));
    init.wait();
    host.State = 5;
    sim.Send(TSim::Passing("01", 3600000, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_TRUE(decoder->Online());
}

TEST_F(Amb20Test, HeatStartPulsesTheLinesAndOldClockRecordsAreStale) {
    ASSERT_TRUE(decoder->Connect());
    host.State = 5;
    sim.Send(TSim::Passing("01", 3600000, 1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->TimeBase() == 3600000; }));
    host.State = 0;
    ASSERT_TRUE(decoder->ResetDecoderTime());
    const auto changes = decoder->Changes();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_FALSE(changes[0].On);
    EXPECT_TRUE(changes[1].On);
    EXPECT_GE(changes[1].AtMs - changes[0].AtMs, 50);
    // A record timed on the old clock was still on its way.
    sim.Send(TSim::Passing("02", 3600000 + 60000, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_TRUE(host.Passings()[1].Stale);
    // The clock counts from zero again.
    clock.Advance(2600);
    sim.Send(TSim::Passing("01", 2500, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    EXPECT_FALSE(host.Passings()[2].Stale);
    EXPECT_EQ(host.Passings()[2].Time, 2500u);
    EXPECT_EQ(decoder->TimeBase(), 0);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(Amb20Test, DisconnectSaysGoodbyeAndLowersTheLines) {
    ASSERT_TRUE(decoder->Connect());
    EXPECT_TRUE(decoder->Disconnect());
    EXPECT_FALSE(decoder->Connected());
    ASSERT_TRUE(WaitUntil([&] { return sim.Goodbyes == 1; }));
    EXPECT_EQ(sim.Received(), QByteArray("\x01?;0;0;0;\r\n"));
    ASSERT_FALSE(decoder->Changes().isEmpty());
    EXPECT_FALSE(decoder->Changes().last().On);
    EXPECT_EQ(decoder->GetDecoderName(), "T16529");
}
