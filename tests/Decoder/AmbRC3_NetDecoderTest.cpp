#include "AmbBinaryHeatTimes.h"
#include "AmbBinarySimulator.h"
#include "AmbBinary_Protocol.h"
#include "AmbRC4_NetDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <gtest/gtest.h>

namespace {

using TSim = TAmbBinarySimulator;

struct AmbRC3NetTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TSim sim;
    std::unique_ptr<TAmbRC3_NetDecoder> decoder;
    std::vector<bool> statusEvents;
    QMutex statusLock;

    AmbRC3NetTest() {
        config.SetAddress("127.0.0.1");
        config.Port = sim.ListenTcp();
        config.WatchDog = true;
        Make<TAmbRC3_NetDecoder>();
    }
    template <class T> void Make() {
        if (decoder) {
            decoder->Stop();
            decoder->Disconnect();
        }
        decoder = std::make_unique<T>(host);
        decoder->Config = &config;
        decoder->OnStatusChange = [this](TBase_Decoder*, bool online) {
            QMutexLocker lock(&statusLock);
            statusEvents.push_back(online);
        };
    }
    ~AmbRC3NetTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    // Online with the answer to the start's time request handled: the clock moves only after the
    // decoder took the device's time.
    void StartOnline() {
        ASSERT_TRUE(decoder->Connect());
        ASSERT_TRUE(WaitUntil([&] { return sim.ClientConnected(); }));
        ASSERT_TRUE(decoder->InitDecoder());
        ASSERT_TRUE(WaitUntil([&] { return decoder->Online() && decoder->Link().Handled() >= 1; }));
    }
    static void Settle() {
        WaitUntil([] { return false; }, 150);
    }
};

} // namespace

TEST_F(AmbRC3NetTest, StartAsksForTheTimeAndTheAnswerBringsItOnlineWithItsBase) {
    sim.ClockUs = 7654321000LL;
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(WaitUntil([&] { return sim.ClientConnected(); }));
    EXPECT_FALSE(decoder->Online());
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online() && decoder->Link().Handled() == 1; }));
    EXPECT_EQ(sim.Received(), TAmbBinary_Protocol::TimeRequest());
    EXPECT_EQ(sim.Received().toHex(' '), QByteArray("8e 00 00 00 74 b8 00 00 24 00 01 00 8f"));
    EXPECT_EQ(decoder->TimeBase(), 7654321);
    // A later time record changes nothing but the online state.
    sim.Send(TSim::Time(9999999000LL));
    Settle();
    EXPECT_EQ(decoder->TimeBase(), 7654321);
    EXPECT_EQ(decoder->GetDecoderName(), "T16531");
}

// The device keeps its clock through a heat start, which only asks for its time: a heat started
// seconds or minutes after the decoder counts each passing from the heat's start.
TEST_F(AmbRC3NetTest, HeatStartedLongAfterTheDecoderIsTimedFromItsStart) {
    const qint64 s0 = clock.SteadyMs();
    const auto deviceUs = [&] { return (clock.SteadyMs() - s0 + 3600123) * 1000; };
    int requests = 1;
    // What the device class sends at a clock reset, and its answer.
    const auto askTime = [&] {
        sim.ClockUs = deviceUs();
        const int handled = decoder->Link().Handled();
        ++requests;
        return decoder->ResetDecoderTime() &&
               WaitUntil([&] { return sim.TimeRequests == requests && decoder->Link().Handled() > handled; });
    };
    sim.ClockUs = deviceUs();
    StartOnline();
    ASSERT_TRUE(askTime()); // the decoder's start asks twice
    quint32 seq = 1;
    for (const qint64 startAfter : {2000, 600000}) {
        clock.Advance(s0 + startAfter - clock.SteadyMs());
        const qint64 start = clock.SteadyMs();
        host.State = 0;
        decoder->MarkHeatStart(); // as the manager does before the request
        ASSERT_TRUE(askTime());
        ExpectHeatTimesFromItsStart(clock, sim, host, *decoder, start, deviceUs, seq, startAfter);
        if (HasFatalFailure())
            return;
        host.State = 4;
    }
}

TEST_F(AmbRC3NetTest, PassingsCountLiveWithTheirFields) {
    sim.ClockUs = 1000000000LL;
    StartOnline();
    host.State = 0;
    clock.Advance(12500); // the passings come as the device's clock reads them
    // Two records in one chunk, escapes inside; the first has bit 0 of its flags field set.
    sim.Send(TSim::Passing(1, 0x8E8F, 1012345678LL, 142, 17, 1) + TSim::Passing(2, 4711, 1012975999LL, 60, 3, 0));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    const auto p = host.Passings();
    EXPECT_EQ(p[0].Source, 3);
    EXPECT_EQ(p[0].SeqNr, 1u);
    EXPECT_EQ(p[0].TxNr, "36495");
    EXPECT_EQ(p[0].Time, 12345u); // microseconds to whole ms, less the base
    EXPECT_EQ(p[0].Hits, 17);
    EXPECT_EQ(p[0].Strength, 142);
    EXPECT_EQ(p[0].BatteryLoop, 0);
    EXPECT_EQ(p[1].TxNr, "4711");
    EXPECT_EQ(p[1].Time, 12975u);
    EXPECT_EQ(p[1].BatteryLoop, 2);
    // Absent hits and transponder read 0.
    sim.Send(TSim::Record(0x0001, {TSim::IntField(0x01, 3, 4), TSim::IntField(0x04, 1080000000, 8)}));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    EXPECT_EQ(host.Passings()[2].TxNr, "0");
    EXPECT_EQ(host.Passings()[2].Hits, 0);
}

TEST_F(AmbRC3NetTest, CorruptedOrMisalignedBytesMakeNoPassing) {
    StartOnline();
    host.State = 0;
    QByteArray flipped = TSim::Passing(5, 55, 9000000000LL, 1, 1);
    flipped[15] = char(flipped[15] ^ 0x02);
    const QByteArray good = TSim::Passing(6, 66, 9000000000LL, 1, 1);
    sim.Send(flipped);
    sim.Send(good.mid(3));                                 // misaligned: its start went missing
    sim.Send(QByteArray::fromHex("0001020304058f0a0b0c")); // stray bytes with an end byte
    sim.Send(good.left(good.size() - 1));                  // its end went missing ...
    sim.Send(good);                                        // ... this one is whole
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    Settle();
    EXPECT_EQ(host.PassingCount(), 1);
    EXPECT_EQ(host.Passings()[0].TxNr, "66");
    EXPECT_GE(decoder->Link().Dropped(), 2);
}

// The device's connection breaks while drops go on: the totals are logged then, not only when
// the program stops the decoder.
TEST_F(AmbRC3NetTest, DroppedRecordTotalsAreLoggedWhenTheConnectionIsLost) {
    StartOnline();
    QByteArray bad = TSim::Passing(5, 55, 9000000000LL, 1, 1);
    bad[15] = char(bad[15] ^ 0x02);
    sim.Send(bad + TSim::Status(1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 1; }));
    sim.Send(bad + bad + TSim::Status(1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 3 && decoder->Link().Handled() == 3; }));
    ASSERT_EQ(host.ErrorLines().size(), 1);
    sim.DropClient();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    ASSERT_EQ(host.ErrorLines().size(), 2) << host.ErrorLines().join('|').toStdString();
    EXPECT_EQ(host.ErrorLines().last(), "T16531: 3 of 6 records dropped (length or checksum wrong)");
}

TEST_F(AmbRC3NetTest, SilenceShowsOfflineAndAnyRecordBringsItBack) {
    StartOnline();
    host.State = 5;
    int silences = 0;
    for (const QByteArray& record : {TSim::Passing(1, 1, 6000000000LL, 1, 1), TSim::Status(3)}) {
        clock.Advance(20001);
        clock.Advance(5001); // the next watchdog turn
        ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
        ++silences;
        clock.Advance(5001);
        Settle();
        EXPECT_EQ(host.CountNotices("T21028 T16531"), silences); // once per silence
        sim.Send(record);
        ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    }
    EXPECT_EQ(decoder->StatusValues().back(), 3);
}

TEST_F(AmbRC3NetTest, DeviceErrorRecordIsShownUntilClosed) {
    StartOnline();
    sim.Send(TSim::Error("E7"));
    ASSERT_TRUE(WaitUntil([&] { return host.CountNotices("T21033") == 1; }));
    EXPECT_EQ(host.Notices().last().DurationMs, 0);
    EXPECT_EQ(host.Notices().last().Title, "Decoder Manager");
}

TEST_F(AmbRC3NetTest, DisconnectClosesTheSocket) {
    StartOnline();
    EXPECT_TRUE(decoder->Disconnect());
    EXPECT_FALSE(decoder->Connected());
    EXPECT_TRUE(WaitUntil([&] { return !sim.ClientConnected(); }));
    // A reconnect opens a new connection.
    ASSERT_TRUE(decoder->Connect());
    EXPECT_TRUE(WaitUntil([&] { return sim.Connections == 2 && sim.ClientConnected(); }));
}

TEST_F(AmbRC3NetTest, TimeRequestAtEveryHeatStart) {
    StartOnline();
    const int before = sim.TimeRequests;
    EXPECT_TRUE(decoder->ResetDecoderTime());
    EXPECT_TRUE(WaitUntil([&] { return sim.TimeRequests == before + 1; }));
}

TEST_F(AmbRC3NetTest, AmbRC4IsTheSameUnderItsOwnName) {
    Make<TAmbRC4_NetDecoder>();
    StartOnline();
    EXPECT_EQ(decoder->GetDecoderName(), "T16533");
    sim.Send(TSim::Passing(1, 9, 6000000000LL, 1, 1));
    EXPECT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
}

// The device comes back on a clock of its own after the connection broke: the time request that
// follows the reconnect relates that clock, so a passing that waited on its way counts with the
// moment the car passed.
TEST_F(AmbRC3NetTest, ReconnectAsksForTheTimeAndTheNewClockKeepsTheHeatsTimes) {
    const qint64 s0 = clock.SteadyMs();
    qint64 zero = s0 - 3600123; // steady time at which the device's clock read 0
    const auto deviceUs = [&] { return (clock.SteadyMs() - zero) * 1000; };
    int requests = 0;
    const auto answered = [&] {
        ++requests;
        return WaitUntil([&] { return sim.TimeRequests == requests; }) && WaitUntil([&] { return decoder->Online(); });
    };
    sim.ClockUs = deviceUs();
    StartOnline();
    ++requests;
    clock.Advance(2000);
    const qint64 start = clock.SteadyMs();
    host.State = 0;
    decoder->MarkHeatStart();
    sim.ClockUs = deviceUs();
    const int handled = decoder->Link().Handled();
    ASSERT_TRUE(decoder->ResetDecoderTime());
    ASSERT_TRUE(answered());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Handled() > handled; }));
    host.State = 5;
    quint32 seq = 1;
    // A passing the decoder read; a time it holds is counted once later ones tell the clock.
    std::vector<quint32> expected;
    const auto passes = [&](qint64 passedAt, quint32 heatMs) {
        const size_t rows = host.Rows().size();
        sim.Send(TSim::Passing(seq++, 4711, (passedAt - zero) * 1000, 90, 4));
        expected.push_back(heatMs);
        return WaitUntil([&] { return host.Rows().size() == rows + 1; });
    };
    const size_t before = host.Rows().size();
    clock.Advance(1500);
    ASSERT_TRUE(passes(clock.SteadyMs(), 1500));
    // The device restarts: the connection breaks and is made again at once, and the device answers
    // the time request 2 s later, its clock then reading 700 ms. The clock moves once the decoder
    // connected again: what arrives at the moment of a reconnect came with it.
    sim.AnswerTime = false;
    sim.DropClient();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    ASSERT_TRUE(WaitUntil([&] { return sim.Connections == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return sim.TimeRequests == requests + 1; })) << "no time request after the reconnect";
    clock.Advance(2000);
    zero = clock.SteadyMs() - 700;
    const int answers = decoder->Link().Handled();
    sim.Send(TSim::Time(deviceUs()));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online() && decoder->Link().Handled() > answers; }));
    // A car passed 400 ms ago; its record comes only now.
    ASSERT_TRUE(passes(clock.SteadyMs() - 400, quint32(clock.SteadyMs() - 400 - start)));
    clock.Advance(5000);
    ASSERT_TRUE(passes(clock.SteadyMs(), quint32(clock.SteadyMs() - start)));
    ASSERT_TRUE(WaitUntil([&] { return AllCounted(host.Rows(), before + expected.size()); }));
    const std::vector<TPassingRow> rows = host.Rows();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[before + i].Time, expected[i]) << i;
        EXPECT_FALSE(rows[before + i].Likeliest) << i;
    }
}
