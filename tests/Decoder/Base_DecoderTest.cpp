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
