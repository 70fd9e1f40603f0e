#include "Base_Decoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class TTestDecoder : public TBase_Decoder {
public:
    explicit TTestDecoder(TDecoderHost& host) : TBase_Decoder(host) { ResetState(); }
    QString GetDecoderName() const override { return Name; }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
    void Deliver(const TDecoderPassing& p) { HandOverPassing(p); }
    QString Name = "Robi/Lap: 1.0";
};

// A decoder whose time reset restarts the device's clock.
class TResettingDecoder : public TTestDecoder {
public:
    using TTestDecoder::TTestDecoder;
    bool ResetsDeviceClock() const override { return true; }
};

struct BaseDecoderTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TTestDecoder decoder{host};
    BaseDecoderTest() { decoder.Config = &config; }
};

} // namespace

TEST_F(BaseDecoderTest, Crc16OfTheStatedAlgorithm) {
    struct Case {
        QByteArray Bytes;
        quint16 Crc;
    };
    const Case cases[] = {
        {QByteArray(), 0xFFFF}, {"A", 0xE1B1}, {"123456789", 0xA69D}, {QByteArray(2, '\0'), 0x1D0F}, {"#;1234", 0x8457},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBase_Decoder::Crc16Str(c.Bytes), c.Crc) << c.Bytes.constData();
    const quint8 raw[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(TBase_Decoder::Crc16Bytes(raw, 8), 0xA69D);
    EXPECT_EQ(TBase_Decoder::Crc16Bytes(raw, -1), 0xFFFF);
}

TEST_F(BaseDecoderTest, LittleEndianReadersStopAtTheEnd) {
    const QByteArray b = QByteArray::fromHex("0102030405");
    struct Case {
        int Pos;
        quint32 Byte, Word, DWord;
    };
    const Case cases[] = {
        {0, 0x01, 0x0201, 0x04030201},
        {1, 0x02, 0x0302, 0x05040302},
        {2, 0x03, 0x0403, 0},
        {4, 0x05, 0, 0},
        {5, 0, 0, 0},
        {-1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TBase_Decoder::GetByte(b, c.Pos), c.Byte) << c.Pos;
        EXPECT_EQ(TBase_Decoder::GetWord(b, c.Pos), c.Word) << c.Pos;
        EXPECT_EQ(TBase_Decoder::GetDWord(b, c.Pos), c.DWord) << c.Pos;
    }
}

TEST_F(BaseDecoderTest, RelativeTimeFollowsTheBaseAndTheHeatState) {
    struct Case {
        const char* Name;
        qint64 Base; // -1 stands for a negative base
        quint8 State;
        qint64 T;
        quint32 Result;
        qint64 BaseAfter;
        const char* Notice;
    };
    const Case cases[] = {
        {"after the base", 1000, 0, 1500, 500, 1000, nullptr},
        {"equal to the base while running", 1000, 0, 1000, 0, 1000, "T11019"},
        {"equal to the base, no heat", 1000, 5, 1000, 0, 1000, nullptr},
        {"before the base while time over", 1000, 4, 10, 0, 1000, nullptr},
        {"no base, no heat: takes it", 0, 5, 7000, 7000, 7000, nullptr},
        {"no base, prepared: takes it", 0, 3, 42, 42, 42, nullptr},
        {"no base while running: keeps none", 0, 0, 42, 42, 0, nullptr},
        {"no base, beyond 32 bits", 0, 0, 0x100000000LL, 0, 0, nullptr},
        {"no base, beyond 32 bits, no heat", 0, 5, 0x100000005LL, 0, 0x100000005LL, nullptr},
        {"difference at the 32-bit edge", 5, 0, 0x100000004LL, 0xFFFFFFFFu, 5, nullptr},
        {"negative base", -1, 0, 10, 0, -1, "T11020"},
    };
    for (const Case& c : cases) {
        host.CloseNotices();
        const int before = host.Notices().size();
        decoder.DropTimeBase();
        decoder.SetTimeBase(c.Base);
        host.State = c.State;
        EXPECT_EQ(decoder.RelativeTime(c.T), c.Result) << c.Name;
        EXPECT_EQ(decoder.TimeBase(), c.BaseAfter) << c.Name;
        const auto notices = host.Notices();
        if (c.Notice) {
            ASSERT_EQ(notices.size(), before + 1) << c.Name;
            EXPECT_EQ(notices.last().Text, c.Notice);
            EXPECT_EQ(notices.last().Title, "Decoder Manager");
        } else {
            EXPECT_EQ(notices.size(), before) << c.Name;
        }
    }
}

TEST_F(BaseDecoderTest, TwoPassingsWithoutHeatTheFirstSetsTheBase) {
    host.State = 5;
    EXPECT_EQ(decoder.RelativeTime(10000), 10000u);
    EXPECT_EQ(decoder.RelativeTime(12500), 2500u);
}

TEST_F(BaseDecoderTest, DeviceClockResetDropsTheOldBase) {
    host.State = 5;
    decoder.RelativeTime(900000); // base taken while no heat runs
    host.State = 0;
    decoder.DropTimeBase(); // the heat start reset the device clock to 0
    EXPECT_EQ(decoder.RelativeTime(1500), 1500u);
    EXPECT_EQ(decoder.RelativeTime(31500), 31500u);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(BaseDecoderTest, NoticeForTimesNotAfterTheBaseIsNotRepostedWhileOpen) {
    decoder.SetTimeBase(5000);
    host.State = 0;
    for (int i = 0; i < 5; ++i)
        decoder.RelativeTime(100 + i);
    EXPECT_EQ(host.CountNotices("T11019"), 1);
    host.CloseNotices();
    decoder.RelativeTime(200);
    EXPECT_EQ(host.CountNotices("T11019"), 2);
}

TEST_F(BaseDecoderTest, WatchdogGoesOfflineAfterSilenceAndReportsOnce) {
    config.WatchDog = true;
    std::vector<bool> events;
    decoder.OnStatusChange = [&](TBase_Decoder*, bool online) { events.push_back(online); };
    decoder.MarkAlive();
    EXPECT_TRUE(decoder.Online());
    clock.Advance(20000);
    decoder.CheckWatchdog();
    EXPECT_TRUE(decoder.Online());
    clock.Advance(1);
    decoder.CheckWatchdog();
    EXPECT_FALSE(decoder.Online());
    clock.Advance(5000);
    decoder.CheckWatchdog();
    EXPECT_EQ(events, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(host.CountNotices("T21028 Robi/Lap: 1.0"), 1);
    decoder.MarkAlive();
    clock.Advance(20001);
    decoder.CheckWatchdog();
    EXPECT_EQ(host.CountNotices("T21028 Robi/Lap: 1.0"), 2);
}

TEST_F(BaseDecoderTest, WatchdogOffNeverChangesTheState) {
    config.WatchDog = false;
    decoder.MarkAlive();
    clock.Advance(60000);
    decoder.CheckWatchdog();
    EXPECT_TRUE(decoder.Online());
}

TEST_F(BaseDecoderTest, IdentityStatusValuesAndLogFolder) {
    decoder.SetDecoderId(0x12345678);
    EXPECT_EQ(decoder.DecoderID(), 0x12345678u);
    EXPECT_EQ(config.DecoderID, 0x12345678u);
    for (int i = 0; i < 150; ++i)
        decoder.AddStatusValue(quint16(i));
    const auto values = decoder.StatusValues();
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values.front(), 50);
    EXPECT_EQ(values.back(), 149);
    // The name is a language text users may edit: it never reaches the path as it stands.
    EXPECT_EQ(host.LogFolders().last(), "Logfile\\Robi-Lap-_1_0\\");
    decoder.Name = "..\\..\\x";
    decoder.ResetState();
    EXPECT_EQ(host.LogFolders().last(), "Logfile\\__-__-x\\");
    EXPECT_EQ(decoder.DecoderID(), 0u);
    EXPECT_FALSE(decoder.Online());
}

TEST_F(BaseDecoderTest, PassingFromAnotherThreadIsTakenOnTheWindowThread) {
    QThread* windowThread = QThread::currentThread();
    QThread* seenOn = nullptr;
    host.OnPassing = [&](const TDecoderPassing&) { seenOn = QThread::currentThread(); };
    std::atomic<bool> returned{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        TDecoderPassing p;
        p.TxNr = "77";
        decoder.Deliver(p);
        returned = true;
    }));
    worker->start();
    QThread::msleep(50);
    EXPECT_FALSE(returned); // blocked until the window thread took it
    for (int i = 0; i < 200 && !returned; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    worker->wait();
    EXPECT_TRUE(returned);
    EXPECT_EQ(seenOn, windowThread);
    ASSERT_EQ(host.PassingCount(), 1);
    EXPECT_EQ(host.Passings()[0].TxNr, "77");
}

TEST_F(BaseDecoderTest, StopReleasesAPassingThatWaitsForTheWindowThread) {
    std::atomic<bool> returned{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        decoder.Deliver(TDecoderPassing{});
        returned = true;
    }));
    worker->start();
    QThread::msleep(30);
    decoder.Stop(); // window thread: must not wait for the passing
    worker->wait();
    EXPECT_TRUE(returned);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.PassingCount(), 1); // posted work still runs: nothing lost
}

TEST_F(BaseDecoderTest, DeviceThatWasOfflineMayRestartItsClock) {
    struct Case {
        const char* Name;
        quint8 State;
        qint64 Last; // the last device time seen (no base: the clock was reset)
        bool Offline;
        qint64 GapMs; // real time until the next device time
        qint64 T;     // the next device time
        quint32 Result;
        quint32 After; // the passing 10 s of device time later
        int Notices;
    };
    const Case cases[] = {
        {"offline, clock restarted", 0, 3000, true, 20000, 2000, 23000, 33000, 1},
        {"offline, clock ran on", 0, 3000, true, 20000, 23000, 23000, 33000, 0},
        {"offline, restarted far below while time is over", 4, 30000, true, 45000, 1000, 75000, 85000, 1},
        {"online all along", 0, 3000, false, 20000, 2000, 2000, 12000, 0},
        {"a few seconds back is no restart", 0, 30000, false, 100, 26000, 26000, 36000, 0},
    };
    // Still offline (not announced again): a lone time far behind is stale, as from any device.
    decoder.DropTimeBase();
    decoder.SetOnline(true);
    host.State = 0;
    decoder.RelativeTime(30000);
    decoder.SetOnline(false);
    clock.Advance(45000);
    EXPECT_EQ(decoder.RelativeTime(1000), 0u);
    EXPECT_EQ(decoder.RelativeTime(76000), 76000u);
    for (const Case& c : cases) {
        decoder.DropTimeBase();
        decoder.SetOnline(true);
        host.State = c.State;
        const int before = host.CountNotices("T30200 Robi/Lap: 1.0");
        EXPECT_EQ(decoder.RelativeTime(c.Last), quint32(c.Last)) << c.Name;
        if (c.Offline)
            decoder.SetOnline(false);
        clock.Advance(c.GapMs);
        decoder.SetOnline(true); // it announced itself again
        EXPECT_EQ(decoder.RelativeTime(c.T), c.Result) << c.Name;
        // The times after it go on from the new base.
        EXPECT_EQ(decoder.RelativeTime(c.T + 10000), c.After) << c.Name;
        EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0") - before, c.Notices) << c.Name;
    }
}

// One time far behind the device's clock, from a device that stayed online: a bad frame, not a
// restart. It is stale and every later time keeps its value.
TEST_F(BaseDecoderTest, LoneTimeFarBehindIsStaleAndChangesNothing) {
    struct Case {
        const char* Name;
        quint8 State;
        bool Status; // the odd time came in a status record
    };
    const Case cases[] = {
        {"mid-heat", 0, false},
        {"time over", 4, false},
        {"no heat", 5, false},
        {"status time", 0, true},
    };
    for (const Case& c : cases) {
        decoder.DropTimeBase();
        decoder.SetOnline(true);
        host.State = 5;
        decoder.RelativeTime(100000); // the base
        host.State = c.State;
        EXPECT_EQ(decoder.RelativeTime(160000), 60000u) << c.Name;
        clock.Advance(1000);
        if (c.Status) {
            decoder.NoteDeviceTime(5000);
        } else {
            EXPECT_EQ(decoder.RelativeTime(5000), 0u) << c.Name;
        }
        clock.Advance(8000);
        EXPECT_EQ(decoder.RelativeTime(169070), 69070u) << c.Name;
        clock.Advance(9000);
        EXPECT_EQ(decoder.RelativeTime(178000), 78000u) << c.Name;
        EXPECT_EQ(decoder.TimeBase(), 100000) << c.Name;
    }
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(BaseDecoderTest, LoneStaleTimeReachesTheWindowThreadMarked) {
    host.State = 5;
    decoder.RelativeTime(100000);
    host.State = 0;
    TDecoderPassing p;
    p.TxNr = "1";
    for (qint64 t : {160000, 5000, 169070}) {
        clock.Advance(1000);
        p.Time = decoder.RelativeTime(t);
        decoder.Deliver(p);
    }
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 3u);
    EXPECT_FALSE(passings[0].Stale);
    EXPECT_TRUE(passings[1].Stale);
    EXPECT_FALSE(passings[2].Stale);
}

// A device that restarted without going offline: its times go on from one new clock. Believed at
// the third such time; the ones before are stale, the heat's times go on from the first of them.
TEST_F(BaseDecoderTest, RunOfTimesOnANewClockIsARestart) {
    decoder.SetOnline(true);
    host.State = 5;
    decoder.RelativeTime(100000);
    host.State = 0;
    EXPECT_EQ(decoder.RelativeTime(130000), 30000u);
    clock.Advance(45000);
    EXPECT_EQ(decoder.RelativeTime(2000), 0u); // restart or bad frame: not yet known
    clock.Advance(3000);
    EXPECT_EQ(decoder.RelativeTime(5000), 0u);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
    clock.Advance(4000);
    // 30 s, then 45 s of real time to the restart, then 7 s on the new clock.
    EXPECT_EQ(decoder.RelativeTime(9000), 30000u + 45000u + 7000u);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 1);
    clock.Advance(10000);
    EXPECT_EQ(decoder.RelativeTime(19000), 92000u);
}

// Two odd times that are not on one clock make no run.
TEST_F(BaseDecoderTest, OddTimesOnNoCommonClockAreNoRestart) {
    decoder.SetOnline(true);
    host.State = 5;
    decoder.RelativeTime(100000);
    host.State = 0;
    EXPECT_EQ(decoder.RelativeTime(130000), 30000u);
    for (qint64 t : {2000, 90000, 7000, 55555}) {
        clock.Advance(500);
        EXPECT_EQ(decoder.RelativeTime(t), 0u) << t;
    }
    clock.Advance(500);
    EXPECT_EQ(decoder.RelativeTime(133000), 33000u);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
}

// A clock reset was sent (heat start): what the device sends before the new clock shows carries
// old-clock times. Those are stale; the first time the new clock can have reached ends it.
TEST_F(BaseDecoderTest, ClockResetMakesOldClockTimesStaleUntilTheNewClockShows) {
    struct Case {
        const char* Name;
        qint64 OldAfterMs; // real time after the reset when an old-clock time arrives
        bool OldStale;     // that time is stale
        quint32 OldResult; // its passing time
        qint64 NewAfterMs; // real time after the reset when the new-clock time 1500 arrives
        quint32 NewResult;
    };
    const Case cases[] = {
        {"old time in flight", 200, true, 0, 2000, 1500},
        {"old time at the edge of the wait", 3000, true, 0, 3500, 1500},
        // The device kept its clock: its times go on from the old base.
        {"old times long after the reset", 3001, false, 60000 + 3001, 3500, 0},
    };
    for (const Case& c : cases) {
        TResettingDecoder d(host);
        d.Config = &config;
        host.State = 5;
        d.RelativeTime(900000);
        host.State = 0;
        d.BeginClockReset();
        EXPECT_TRUE(d.ClockResetPending()) << c.Name;
        clock.Advance(c.OldAfterMs);
        TDecoderPassing p;
        p.Time = d.RelativeTime(900000 + 60000 + c.OldAfterMs);
        const int before = host.PassingCount();
        d.Deliver(p);
        EXPECT_EQ(host.Passings()[size_t(before)].Stale, c.OldStale) << c.Name;
        EXPECT_EQ(p.Time, c.OldResult) << c.Name;
        clock.Advance(c.NewAfterMs - c.OldAfterMs);
        const quint32 next = d.RelativeTime(1500);
        EXPECT_EQ(next, c.NewResult) << c.Name;
        EXPECT_FALSE(d.ClockResetPending()) << c.Name;
    }
}

// The heat start begins the reset on the window thread; a passing timed on the old clock before
// that and taken by the window thread after it is stale as well.
TEST_F(BaseDecoderTest, PassingTimedBeforeTheResetBeganArrivesStale) {
    TResettingDecoder d(host);
    d.Config = &config;
    host.State = 3;
    TDecoderPassing early;
    early.Time = d.RelativeTime(900000);
    d.BeginClockReset();
    d.Deliver(early);
    clock.Advance(2000);
    TDecoderPassing fresh;
    fresh.Time = d.RelativeTime(1800);
    d.Deliver(fresh);
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 2u);
    EXPECT_TRUE(passings[0].Stale);
    EXPECT_FALSE(passings[1].Stale);
    // Decoders that do not reset their device's clock have nothing to wait for.
    decoder.BeginClockReset();
    EXPECT_FALSE(decoder.ClockResetPending());
}

TEST_F(BaseDecoderTest, ConfirmedClockResetForgetsTheLastDeviceTime) {
    host.State = 5;
    decoder.RelativeTime(900000);
    host.State = 0;
    EXPECT_EQ(decoder.RelativeTime(960000), 60000u);
    decoder.DropTimeBase(); // the device confirmed that it counts from zero
    EXPECT_EQ(decoder.RelativeTime(1500), 1500u);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
}
