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

TEST_F(BaseDecoderTest, ClockThatWentBackTakesANewBaseAndTheHeatGoesOn) {
    struct Case {
        const char* Name;
        bool TakeBase; // a base of 100000 taken while no heat ran, else none (the clock was reset)
        quint8 State;
        qint64 Last; // the last device time seen, relative to the base
        bool Offline;
        qint64 GapMs; // real time until the next device time
        qint64 T;     // the next device time, relative to the base
        bool Status;  // T came in a status record, not a passing
        quint32 Result;
        quint32 After; // the passing 10 s of device time later
        int Notices;
    };
    const Case cases[] = {
        {"restarted mid-heat", true, 0, 30000, false, 45000, -95000, false, 75000, 85000, 1},
        {"restarted while time is over", true, 4, 30000, false, 45000, -95000, false, 75000, 85000, 1},
        {"status time far below", true, 0, 30000, false, 45000, -95000, true, 75000, 85000, 1},
        {"a few seconds back is no restart", true, 0, 30000, false, 100, 26000, false, 26000, 36000, 0},
        {"offline, clock restarted", false, 0, 3000, true, 20000, 2000, false, 23000, 33000, 1},
        {"offline, clock ran on", false, 0, 3000, true, 20000, 23000, false, 23000, 33000, 0},
        {"online all along", false, 0, 3000, false, 20000, 2000, false, 2000, 12000, 0},
        // Between heats the next time takes a fresh base, as after any start.
        {"restarted while no heat runs", true, 5, 30000, false, 1000, -95000, false, 5000, 10000, 1},
    };
    for (const Case& c : cases) {
        decoder.DropTimeBase();
        decoder.SetOnline(true);
        const qint64 base = c.TakeBase ? 100000 : 0;
        if (c.TakeBase) {
            host.State = 5;
            decoder.RelativeTime(base);
        }
        host.State = c.State;
        const int before = host.CountNotices("T30200 Robi/Lap: 1.0");
        EXPECT_EQ(decoder.RelativeTime(base + c.Last), quint32(c.Last)) << c.Name;
        if (c.Offline)
            decoder.SetOnline(false);
        clock.Advance(c.GapMs);
        if (c.Status) {
            decoder.NoteDeviceTime(base + c.T);
        } else {
            EXPECT_EQ(decoder.RelativeTime(base + c.T), c.Result) << c.Name;
        }
        // The times after it go on from the new base.
        EXPECT_EQ(decoder.RelativeTime(base + c.T + 10000), c.After) << c.Name;
        EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0") - before, c.Notices) << c.Name;
    }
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
