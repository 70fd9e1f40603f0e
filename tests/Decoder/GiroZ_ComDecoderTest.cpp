#include "GiroZ_ComDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "GiroZSimulator.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"
#include "SerialTaken.h"

#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

// The decoder with a count of the waits begun: InitDecoder's on the caller's thread, and the pause
// between the turns of its own thread.
class TWaitWatchedGiroZ : public TGiroZ_ComDecoder {
public:
    using TGiroZ_ComDecoder::TGiroZ_ComDecoder;
    std::atomic<int> StartWaits{0};
    std::atomic<int> ThreadWaits{0};

protected:
    void Delay(int ms) override {
        ++(QThread::currentThread() == this ? ThreadWaits : StartWaits);
        TGiroZ_ComDecoder::Delay(ms);
    }
};

struct GiroZComTest : ::testing::Test {
    TFakeClock clock{QDateTime(QDate(2026, 6, 6), QTime(23, 58, 10))};
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TGiroZSimulator sim;
    std::unique_ptr<TWaitWatchedGiroZ> decoder;

    GiroZComTest() {
        clock.Advance(100000);
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 38400;
        config.DecoderType = 7;
        config.InterfaceType = 0;
        decoder = std::make_unique<TWaitWatchedGiroZ>(host);
        decoder->Config = &config;
    }
    ~GiroZComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    // Connects and starts while the device sends heartbeats, as the manager does.
    void Start() {
        ASSERT_TRUE(decoder->Connect());
        auto init = std::async(std::launch::async, [&] { return decoder->InitDecoder(); });
        ASSERT_TRUE(WaitUntil([&] {
            sim.Send(TGiroZSimulator::Heartbeat());
            return init.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        }));
        ASSERT_TRUE(init.get());
        // The heartbeats are read before the clock moves on.
        ASSERT_TRUE(WaitTaken(sim, *decoder));
        ASSERT_TRUE(decoder->ResetDecoderTime());
    }
    // Waits until the decoder's thread made a whole turn at the clock's present time.
    void ThreadTurn() {
        const int waits = decoder->ThreadWaits;
        ASSERT_TRUE(WaitUntil([&] { return decoder->ThreadWaits >= waits + 2; }));
    }
};

} // namespace

TEST_F(GiroZComTest, CountsTaggedPassingsOnThePcClockFromTheStart) {
    Start();
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(decoder->TimeBase(), 100000);
    clock.Advance(1500);
    // Too few votes for tag 9: no passing. The tag sent behind it shows both records were judged.
    sim.Send(TGiroZSimulator::TagRecord(5) + TGiroZSimulator::TagRecord(9, 6) + TGiroZSimulator::TagRecord(13));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() > 0 && host.Passings().back().TxNr == "13"; }));
    const auto p = host.Passings();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].Source, 6);
    EXPECT_EQ(p[0].TxNr, "5");
    EXPECT_EQ(p[0].Time, 1500u);
    EXPECT_EQ(p[0].Hits, 0);
    EXPECT_EQ(p[0].Strength, 0);
}

TEST_F(GiroZComTest, DeadTimeAt1999And2000MsAcrossMidnightAndAClockSetBack) {
    Start();
    host.State = 0;
    // The decoder started at 23:59:50; each step is the time since the previous detection.
    struct Case {
        const char* Name;
        qint64 StepMs;
        bool Counts;
        quint32 Time;
    };
    const Case cases[] = {
        {"first", 500, true, 500},
        {"1999 ms later: ignored", 1999, false, 0},
        {"2000 ms after the first: ignoring did not extend it", 1, true, 2500},
        {"at 23:59:59.500", 7000, true, 9500},
        {"at 00:00:01.499", 1999, false, 0},
        {"at 00:00:01.500", 1, true, 11500},
    };
    // Each record goes with a tag of its own behind it: once that one is handed over, the record
    // before it was judged, at the same time.
    int marker = 12; // 13 to 18
    for (const Case& c : cases) {
        clock.Advance(c.StepMs);
        const int before = host.PassingCount();
        const QString markerText = QString::number(++marker);
        sim.Send(TGiroZSimulator::TagRecord(12) + TGiroZSimulator::TagRecord(marker));
        ASSERT_TRUE(WaitUntil([&] {
            return host.PassingCount() > before && host.Passings().back().TxNr == markerText;
        })) << c.Name;
        const auto p = host.Passings();
        ASSERT_EQ(int(p.size()), before + (c.Counts ? 2 : 1)) << c.Name;
        if (c.Counts) {
            EXPECT_EQ(p[p.size() - 2].TxNr, "12") << c.Name;
            EXPECT_EQ(p[p.size() - 2].Time, c.Time) << c.Name;
        }
    }
    EXPECT_EQ(clock.Now(), QDateTime(QDate(2026, 6, 7), QTime(0, 0, 1, 500)));
    // The wall clock set back an hour (or daylight saving ends) moves neither times nor dead times.
    clock.SetNow(clock.Now().addSecs(-3600));
    clock.Advance(2000);
    sim.Send(TGiroZSimulator::TagRecord(12));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 11; }));
    EXPECT_EQ(host.Passings().back().TxNr, "12");
    EXPECT_EQ(host.Passings().back().Time, 13500u);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(GiroZComTest, QuietLineIsNoFailedStartAndSilenceLeavesItOnline) {
    sim.Unplug();
    EXPECT_FALSE(decoder->Connect());
    ASSERT_TRUE(sim.Plug());
    ASSERT_TRUE(decoder->Connect());
    // A line with nothing on it: the device is there but quiet, which is no failed start. The clock
    // moves once the start has taken its time and waits.
    auto init = std::async(std::launch::async, [&] { return decoder->InitDecoder(); });
    const auto done = [&] { return init.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(WaitUntil([&] { return decoder->StartWaits > 0 || done(); }));
    clock.Advance(5001);
    ASSERT_TRUE(WaitUntil(done));
    EXPECT_TRUE(init.get());
    EXPECT_FALSE(decoder->Online());
    // It keeps listening: the device shows itself later.
    sim.Send(TGiroZSimulator::Heartbeat());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    ASSERT_TRUE(WaitTaken(sim, *decoder));
    // A minute of silence with the watchdog set: still Online, nothing reported.
    config.WatchDog = true;
    for (int i = 0; i < 12; ++i) {
        clock.Advance(5001);
        ThreadTurn();
    }
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(host.CountNotices("T21028 T1202"), 0);
    // Only a pulled port is Offline.
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
}

TEST_F(GiroZComTest, PortMissingAtTheStartIsOpenedWhenTheDeviceIsPlugged) {
    sim.Unplug();
    EXPECT_FALSE(decoder->Connect());
    clock.Advance(1001);
    ThreadTurn(); // still missing: tried and failed
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); }));
    sim.Send(TGiroZSimulator::Heartbeat() + TGiroZSimulator::TagRecord(6));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_TRUE(decoder->Online());
}

TEST_F(GiroZComTest, LostPortIsReopenedByItself) {
    Start();
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); }));
    sim.Send(TGiroZSimulator::Heartbeat() + TGiroZSimulator::TagRecord(4));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(host.Passings()[0].TxNr, "4");
}
