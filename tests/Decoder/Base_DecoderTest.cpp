#include "Base_Decoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <thread>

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
    using TBase_Decoder::SetConnected;
    // What the transport holds: the watchdog reads it before it calls the device away.
    void TakeBuffered() override {
        if (std::exchange(Buffered, false))
            MarkAlive();
    }
    QString Name = "Robi/Lap: 1.0";
    bool Buffered = false;
};

// A decoder whose time reset restarts the device's clock.
class TResettingDecoder : public TTestDecoder {
public:
    using TTestDecoder::TTestDecoder;
    bool ResetsDeviceClock() const override { return true; }
};

// A decoder of the PC-clock families: the PC's steady time is its device time.
class TPcClockDecoder : public TTestDecoder {
public:
    using TTestDecoder::TTestDecoder;
    bool HasDeviceClock() const override { return false; }
};

// The rows the host stored, in the order they were written, and the heat time each one was
// counted with at last (none for a row still uncounted); a recount rewrites its held row.
void StoredRows(const std::vector<TDecoderPassing>& passings, const char* name, std::vector<TDecoderPassing>& rows,
                std::vector<std::optional<qint64>>& counted) {
    for (const TDecoderPassing& p : passings) {
        if (!p.Recount) {
            rows.push_back(p);
            counted.push_back(p.Stale ? std::nullopt : std::optional<qint64>(p.Time));
            continue;
        }
        auto held =
            std::find_if(rows.begin(), rows.end(), [&](const TDecoderPassing& row) { return row.HoldId == p.HoldId; });
        ASSERT_NE(held, rows.end()) << name << ": a count of a passing never stored";
        ASSERT_FALSE(counted[size_t(held - rows.begin())]) << name << ": counted twice";
        counted[size_t(held - rows.begin())] = p.Time;
    }
}

// The time each row the host stored was counted with at last, in the order they were written; none
// for a row still uncounted.
std::vector<std::optional<qint64>> Counted(const TFakeDecoderHost& host) {
    std::vector<TDecoderPassing> rows;
    std::vector<std::optional<qint64>> counted;
    StoredRows(host.Passings(), "", rows, counted);
    return counted;
}

// A passing of device time t that arrives now, handed over as a device class does; returns the
// time the decoder gave it at once (0 while it waits or is stale).
quint32 Pass(TTestDecoder& d, qint64 t, const QString& txNr = QStringLiteral("1")) {
    TDecoderPassing p;
    p.TxNr = txNr;
    p.Time = d.RelativeTime(t);
    d.Deliver(p);
    return p.Time;
}

struct BaseDecoderTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TTestDecoder decoder{host};
    BaseDecoderTest() { decoder.Config = &config; }
    // The device was heard at deviceMs while no heat ran, so its clock is known; then the heat runs.
    void HeardBeforeTheHeat(qint64 deviceMs) {
        host.State = 5;
        decoder.RelativeTime(deviceMs);
        host.State = 0;
    }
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
        decoder.ResetState();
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
    clock.Advance(2500);
    EXPECT_EQ(decoder.RelativeTime(12500), 2500u);
}

TEST_F(BaseDecoderTest, DeviceClockResetDropsTheOldBase) {
    host.State = 5;
    decoder.RelativeTime(900000); // base taken while no heat runs
    host.State = 0;
    decoder.DropTimeBase(); // the heat start reset the device clock to 0
    clock.Advance(1500);
    EXPECT_EQ(decoder.RelativeTime(1500), 1500u);
    clock.Advance(30000);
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

// The program did not run for a while (its steady clock jumped): the device's traffic of that time
// waits in the transport, and the watchdog reads it before it calls the device away.
TEST_F(BaseDecoderTest, WatchdogReadsWhatIsBufferedBeforeItCallsTheDeviceAway) {
    config.WatchDog = true;
    decoder.MarkAlive();
    clock.Advance(30000);
    decoder.Buffered = true;
    decoder.CheckWatchdog();
    EXPECT_TRUE(decoder.Online());
    EXPECT_EQ(host.CountNotices("T21028 Robi/Lap: 1.0"), 0);
    clock.Advance(20001); // nothing came meanwhile
    decoder.CheckWatchdog();
    EXPECT_FALSE(decoder.Online());
    EXPECT_EQ(host.CountNotices("T21028 Robi/Lap: 1.0"), 1);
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

// The reading thread hands its passings over and goes on at once; the window thread takes them, in
// the order they were handed over.
TEST_F(BaseDecoderTest, PassingFromAnotherThreadIsTakenOnTheWindowThread) {
    QThread* windowThread = QThread::currentThread();
    std::vector<QThread*> seenOn;
    host.OnPassing = [&](const TDecoderPassing&) { seenOn.push_back(QThread::currentThread()); };
    std::atomic<bool> returned{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (const char* txNr : {"77", "78", "79"}) {
            TDecoderPassing p;
            p.TxNr = txNr;
            decoder.Deliver(p);
        }
        returned = true;
    }));
    worker->start();
    worker->wait(); // the window thread ran no event meanwhile
    EXPECT_TRUE(returned);
    EXPECT_EQ(host.PassingCount(), 0);
    for (int i = 0; i < 200 && host.PassingCount() < 3; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(seenOn, std::vector<QThread*>(3, windowThread));
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 3u);
    EXPECT_EQ(passings[0].TxNr, "77");
    EXPECT_EQ(passings[1].TxNr, "78");
    EXPECT_EQ(passings[2].TxNr, "79");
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

// Whether or not the device was away, a clock it started again is followed from its next time on:
// the time that showed it counts once that next time tells, and the heat's times go on through the
// PC's clock.
TEST_F(BaseDecoderTest, DeviceThatWasOfflineMayRestartItsClock) {
    struct Case {
        const char* Name;
        quint8 State;
        qint64 Last; // the last device time seen
        bool Offline;
        qint64 GapMs;  // real time until the next device time
        qint64 T;      // the next device time
        qint64 Next;   // the device time of the passing 10 s later; another follows 10 s after it
        qint64 Result; // what T counts with at last; 0: uncounted
        qint64 After;  // what Next counts with
        int Notices;
    };
    const Case cases[] = {
        {"offline, clock restarted", 0, 3000, true, 20000, 2000, 12000, 23000, 33000, 1},
        {"offline, clock ran on", 0, 3000, true, 20000, 23000, 33000, 23000, 33000, 0},
        {"offline, restarted far below while time is over", 4, 30000, true, 45000, 1000, 11000, 75000, 85000, 1},
        {"online all along, clock restarted", 0, 3000, false, 20000, 2000, 12000, 23000, 33000, 1},
        // Further back than a passing reported late explains: a bad frame, told by the next time
        // that goes on on the old clock.
        {"eight seconds back", 0, 30000, false, 100, 22000, 40100, 0, 40100, 0},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        TTestDecoder d(h);
        d.Config = &config;
        d.SetOnline(true);
        h.State = c.State;
        EXPECT_EQ(Pass(d, c.Last), quint32(c.Last)) << c.Name;
        if (c.Offline)
            d.SetOnline(false);
        clock.Advance(c.GapMs);
        d.SetOnline(true); // it announced itself again
        Pass(d, c.T);
        clock.Advance(10000);
        Pass(d, c.Next);
        clock.Advance(10000);
        Pass(d, c.Next + 10000);
        // A clock restarted within a second of its old value also reads as the old one with a
        // held line: the heat's end decides what the times did not.
        d.DecideWaitingTimes();
        const auto counted = Counted(h);
        ASSERT_EQ(counted.size(), 4u) << c.Name;
        EXPECT_EQ(counted[1].value_or(0), c.Result) << c.Name;
        EXPECT_EQ(counted[2].value_or(0), c.After) << c.Name;
        EXPECT_EQ(counted[3].value_or(0), c.After + 10000) << c.Name;
        EXPECT_EQ(h.CountNotices("T30200 Robi/Lap: 1.0"), c.Notices) << c.Name;
    }
    // Still offline (not announced again): a lone time far behind is a bad frame, as from any
    // device, once the clock's next times go on from the old one.
    TFakeDecoderHost h;
    TTestDecoder d(h);
    d.Config = &config;
    d.SetOnline(true);
    h.State = 0;
    Pass(d, 30000);
    d.SetOnline(false);
    clock.Advance(45000);
    EXPECT_EQ(Pass(d, 1000), 0u);
    clock.Advance(500);
    Pass(d, 75520);
    clock.Advance(10000);
    Pass(d, 85520);
    const auto counted = Counted(h);
    ASSERT_EQ(counted.size(), 4u);
    EXPECT_EQ(counted[1], std::nullopt);
    EXPECT_EQ(counted[2], 75520);
    EXPECT_EQ(counted[3], 85520);
}

// One time far off the device's clock, from a device that stayed online: a bad frame, not a
// restart. It is stale, every later time keeps its value, and the director is told once.
TEST_F(BaseDecoderTest, LoneTimeOffTheClockIsStaleAndChangesNothing) {
    struct Case {
        const char* Name;
        quint8 State;
        qint64 Odd;
        bool Status; // the odd time came in a status record
    };
    const Case cases[] = {
        {"behind mid-heat", 0, 5000, false},
        {"behind, time over", 4, 5000, false},
        {"behind, no heat", 5, 5000, false},
        {"behind, status time", 0, 5000, true},
        {"30 s ahead", 0, 191000, false},
        {"1 h ahead", 0, 3761000, false},
        {"2 s ahead, status time", 0, 163000, true},
    };
    for (const Case& c : cases) {
        decoder.ResetState();
        decoder.SetOnline(true);
        const int before = host.CountNotices("T33000 Robi/Lap: 1.0");
        host.CloseNotices();
        host.State = 5;
        decoder.RelativeTime(100000); // the base
        host.State = c.State;
        clock.Advance(60000);
        EXPECT_EQ(decoder.RelativeTime(160000), 60000u) << c.Name;
        clock.Advance(1000);
        if (c.Status) {
            decoder.NoteDeviceTime(c.Odd);
        } else {
            EXPECT_EQ(decoder.RelativeTime(c.Odd), 0u) << c.Name;
        }
        clock.Advance(8000);
        EXPECT_EQ(decoder.RelativeTime(169070), 69070u) << c.Name;
        clock.Advance(9000);
        EXPECT_EQ(decoder.RelativeTime(178000), 78000u) << c.Name;
        EXPECT_EQ(decoder.TimeBase(), 100000) << c.Name;
        EXPECT_EQ(host.CountNotices("T33000 Robi/Lap: 1.0") - before, 1) << c.Name;
    }
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(BaseDecoderTest, LoneStaleTimeReachesTheWindowThreadMarked) {
    HeardBeforeTheHeat(100000);
    TDecoderPassing p;
    p.TxNr = "1";
    clock.Advance(59000);
    for (qint64 t : {160000, 5000, 161000}) {
        clock.Advance(500);
        p.Time = decoder.RelativeTime(t);
        decoder.Deliver(p);
    }
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 3u);
    EXPECT_FALSE(passings[0].Stale);
    EXPECT_TRUE(passings[1].Stale);
    EXPECT_NE(passings[1].HoldId, 0u);
    EXPECT_FALSE(passings[2].Stale);
    EXPECT_FALSE(passings[2].Recount);
}

// A device that restarted without going offline: the first time on the new clock is doubtful and
// stored uncounted; the second, going on from it, shows the restart. The first is then handed over
// again, counted, before the second; the heat's times go on through the PC's clock.
TEST_F(BaseDecoderTest, RestartWhileOnlineCountsTheFirstTimeOnTheNewClock) {
    decoder.SetOnline(true);
    HeardBeforeTheHeat(100000);
    clock.Advance(30000);
    TDecoderPassing p;
    p.TxNr = "7";
    p.Time = decoder.RelativeTime(130000);
    decoder.Deliver(p);
    clock.Advance(45000);
    p.TxNr = "8";
    p.Time = decoder.RelativeTime(2000); // restart or bad frame: not yet known
    decoder.Deliver(p);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
    clock.Advance(3000);
    p.TxNr = "9";
    // 30 s, then 45 s of real time to the restart, then 3 s on the new clock.
    p.Time = decoder.RelativeTime(5000);
    EXPECT_EQ(p.Time, 30000u + 45000u + 3000u);
    decoder.Deliver(p);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 1);
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 4u);
    EXPECT_TRUE(passings[1].Stale);
    EXPECT_EQ(passings[2].TxNr, "8");
    EXPECT_TRUE(passings[2].Recount);
    EXPECT_FALSE(passings[2].Stale);
    EXPECT_EQ(passings[2].HoldId, passings[1].HoldId);
    EXPECT_EQ(passings[2].Time, 75000u);
    EXPECT_EQ(passings[3].TxNr, "9");
    EXPECT_FALSE(passings[3].Recount);
    clock.Advance(10000);
    EXPECT_EQ(decoder.RelativeTime(15000), 88000u);
}

// Odd times that are not on one clock make no restart; each stays uncounted.
TEST_F(BaseDecoderTest, OddTimesOnNoCommonClockAreNoRestart) {
    decoder.SetOnline(true);
    HeardBeforeTheHeat(100000);
    clock.Advance(30000);
    EXPECT_EQ(decoder.RelativeTime(130000), 30000u);
    for (qint64 t : {2000, 90000, 7000, 55555}) {
        clock.Advance(500);
        EXPECT_EQ(decoder.RelativeTime(t), 0u) << t;
    }
    clock.Advance(500);
    EXPECT_EQ(decoder.RelativeTime(133000), 33000u);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
}

// A passing that arrives late (a busy thread, a held line) on the device's clock is no fault: it
// counts at once.
TEST_F(BaseDecoderTest, LatePassingBetweenTheClocksTimesCounts) {
    decoder.SetOnline(true);
    HeardBeforeTheHeat(100000);
    clock.Advance(20000);
    EXPECT_EQ(decoder.RelativeTime(120000), 20000u);
    clock.Advance(12000);
    TDecoderPassing p;
    p.TxNr = "3";
    p.Time = decoder.RelativeTime(121000); // timed 11 s before it arrived
    decoder.Deliver(p);
    p.TxNr = "4";
    p.Time = decoder.RelativeTime(131900);
    decoder.Deliver(p);
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 2u);
    EXPECT_FALSE(passings[0].Stale);
    EXPECT_EQ(passings[0].Time, 21000u);
    EXPECT_EQ(passings[1].Time, 31900u);
    EXPECT_EQ(host.CountNotices("T33000 Robi/Lap: 1.0") + host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
}

// A clock reset was sent (heat start). A time of the old clock whose moment lies before the reset
// is stale; one after it counts from the reset; the new clock's times count from its zero. A
// device that keeps its old clock has its times counted from the reset and the director told.
TEST_F(BaseDecoderTest, ClockResetJudgesTimesByTheirMoment) {
    struct Case {
        const char* Name;
        qint64 Moment;  // of the old-clock time, after the reset
        qint64 Arrival; // after the reset
        bool Stale;     // uncounted at last
        quint32 Result; // else counted with this at last
        qint64 NewTime; // the next time, at 2 s after the reset
        quint32 NewResult;
        bool Kept; // the device kept its clock
    };
    const Case cases[] = {
        {"before the start, in flight", -300, 200, true, 0, 1960, 1960, false},
        {"after the start, not reset yet", 20, 200, false, 20, 1960, 1960, false},
        {"the device kept its clock", 1000, 1000, false, 1000, 60000 + 3500, 3500, true},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        h.State = 5;
        clock.Advance(50000);
        d.RelativeTime(950000); // two warm-up laps: the device's clock is known
        clock.Advance(5000);
        d.RelativeTime(955000);
        clock.Advance(5000);
        h.State = 0;
        d.BeginClockReset();
        EXPECT_TRUE(d.ClockResetPending()) << c.Name;
        clock.Advance(c.Arrival);
        Pass(d, 960000 + c.Moment);
        clock.Advance(c.Kept ? 3500 - c.Arrival : 2000 - c.Arrival);
        EXPECT_EQ(Pass(d, c.Kept ? 960000 + 3500 : c.NewTime), c.NewResult) << c.Name;
        // Counted at once, or once the next time told where the start lies on the clock before.
        const auto counted = Counted(h);
        ASSERT_EQ(counted.size(), 2u) << c.Name;
        EXPECT_EQ(counted[0], c.Stale ? std::nullopt : std::optional<qint64>(c.Result)) << c.Name;
        EXPECT_FALSE(d.ClockResetPending()) << c.Name;
        EXPECT_EQ(h.CountNotices("T33001 Robi/Lap: 1.0"), c.Kept ? 1 : 0) << c.Name;
    }
}

// A passing of the clock before the reset that was in flight as the heat started (timed before the
// zero, taken half a second later) tells nothing of that clock's drift: the reset's clock counts
// from the heat's zero.
TEST_F(BaseDecoderTest, PassingInFlightAtTheResetShiftsNoTimeOfTheResetClock) {
    TResettingDecoder d(host);
    d.Config = &config;
    host.State = 5;
    d.RelativeTime(900000); // warm-up laps a minute before the start
    clock.Advance(5000);
    d.RelativeTime(905000);
    clock.Advance(55000);
    host.State = 0;
    d.BeginClockReset();
    clock.Advance(200);
    Pass(d, 959700); // 300 ms before the start
    clock.Advance(1800);
    Pass(d, 1960);
    const auto counted = Counted(host);
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0], std::nullopt);
    EXPECT_EQ(counted[1], 1960);
}

// The device answered the reset with a refusal: its clock stays, the heat counts from the reset.
TEST_F(BaseDecoderTest, RefusedResetCountsFromTheResetOnTheKeptClock) {
    struct Case {
        const char* Name;
        bool KnownBefore; // a time was seen before the heat start
    };
    for (const Case& c : {Case{"clock known", true}, Case{"no time seen before", false}}) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        h.State = 5;
        if (c.KnownBefore)
            d.RelativeTime(500000);
        clock.Advance(10000);
        h.State = 0;
        d.BeginClockReset();
        clock.Advance(50);
        d.KeepClockAtReset();
        EXPECT_FALSE(d.ClockResetPending()) << c.Name;
        clock.Advance(1150);
        Pass(d, 511200);
        clock.Advance(17000);
        Pass(d, 528200);
        // Without a time before, the clock's offset is known from the second time on.
        const auto counted = Counted(h);
        ASSERT_EQ(counted.size(), 2u) << c.Name;
        EXPECT_EQ(counted[0], 1200) << c.Name;
        EXPECT_EQ(counted[1], 18200) << c.Name;
    }
}

// The heat start marks the reset and the device class sends it: one reset, one zero, and no passing
// made stale by the sending.
TEST_F(BaseDecoderTest, OneHeatStartMarksOneReset) {
    TResettingDecoder d(host);
    d.Config = &config;
    host.State = 5;
    d.RelativeTime(500000); // two warm-up laps: the device's clock is known
    clock.Advance(5000);
    d.RelativeTime(505000);
    clock.Advance(5000);
    host.State = 0;
    d.MarkHeatStart();
    clock.Advance(3);
    TDecoderPassing early; // on the old clock, 1 ms into the heat, taken as the reset goes out
    early.Time = d.RelativeTime(510001);
    clock.Advance(2);
    d.BeginClockReset(); // the class, as it sends the reset
    d.Deliver(early);
    clock.Advance(2000);
    Pass(d, 1950);
    const auto passings = host.Passings();
    ASSERT_EQ(passings.size(), 2u);
    EXPECT_FALSE(passings[0].Stale);
    EXPECT_EQ(passings[0].Time, 1u);
    EXPECT_FALSE(passings[1].Stale);
    EXPECT_EQ(passings[1].Time, 1955u); // from the heat's start, 5 ms before the reset
}

// A clock that started again after the heat's start has its base: a second reset sent later (the
// queued one of the heat start after the decoder's own) moves no lap, whether the device follows it
// or not, and tells of no kept clock.
TEST_F(BaseDecoderTest, SecondResetAfterTheClockStartedAgainShiftsNoLap) {
    for (const bool follows : {true, false}) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        h.State = 5;
        d.RelativeTime(500000);
        clock.Advance(10000);
        const qint64 r = clock.SteadyMs();
        h.State = 0;
        d.MarkHeatStart();
        clock.Advance(1000);
        d.BeginClockReset(); // the device's clock starts again here
        clock.Advance(500);
        EXPECT_EQ(Pass(d, 500, "A"), 1500u) << follows;
        clock.Advance(1500);
        d.BeginClockReset();
        const qint64 second = clock.SteadyMs();
        const auto deviceTime = [&] { return clock.SteadyMs() - (follows ? second : r + 1000); };
        clock.Advance(500);
        // Car B: on time on the new clock, or held 2 s on the line on the clock before (nothing
        // came meanwhile); no later time of another car tells, the heat's end does.
        Pass(d, deviceTime(), "B");
        clock.Advance(15000);
        Pass(d, deviceTime(), "A"); // a lap of 17 s
        clock.Advance(2000);
        Pass(d, deviceTime(), "B"); // a lap of 17 s
        d.DecideWaitingTimes();
        const auto counted = Counted(h);
        ASSERT_EQ(counted.size(), 4u) << follows;
        EXPECT_EQ(counted[0], 1500) << follows;
        EXPECT_EQ(counted[1], 3500) << follows;
        EXPECT_EQ(counted[2], 18500) << follows;
        EXPECT_EQ(counted[3], 20500) << follows;
        EXPECT_FALSE(d.ClockResetPending()) << follows;
        EXPECT_EQ(h.CountNotices("T33001 Robi/Lap: 1.0"), 0) << follows;
        EXPECT_EQ(h.CountNotices("T33000 Robi/Lap: 1.0"), 0) << follows;
    }
}

// The heat starts while the device is away (no reset can reach it) or before it was ever heard:
// once it is back, its passings count from the heat's start, on the clock it kept or on one it
// started while away; also those that come on the reopened port before it announced itself.
TEST_F(BaseDecoderTest, HeatStartedWhileTheDeviceIsAwayIsTimedFromItsStart) {
    struct Case {
        const char* Name;
        bool HeardBefore;
        qint64 RestartAt; // heat time the device started its clock again; < 0: kept
        qint64 BackAt;    // heat time the device is back
        const char* Notice;
        bool Reopened = false; // its port was lost and is opened again; it announces itself later
    };
    const Case cases[] = {
        {"clock kept", true, -1, 20000, nullptr},
        {"clock restarted 15 s after the start", true, 15000, 20000, "T30200 Robi/Lap: 1.0"},
        {"clock restarted 2 s after the start", true, 2000, 5000, "T30200 Robi/Lap: 1.0"},
        {"first heard 10 s after the start", false, -1, 10000, nullptr},
        {"port reopened, clock kept", true, -1, 20000, nullptr, true},
        {"port reopened, clock restarted 8 s after the start", true, 8000, 10000, "T30200 Robi/Lap: 1.0", true},
        {"port reopened, clock restarted 1 s after the start", true, 1000, 2000, "T30200 Robi/Lap: 1.0", true},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        const qint64 s0 = clock.SteadyMs();
        const qint64 r = s0 + 20000;
        const auto deviceTime = [&](qint64 m) {
            return c.RestartAt >= 0 && m >= r + c.RestartAt ? m - r - c.RestartAt : m - s0 + 700000;
        };
        h.State = 5;
        if (c.HeardBefore) {
            d.SetOnline(true);
            clock.Advance(1000);
            d.RelativeTime(deviceTime(clock.SteadyMs()));
            clock.Advance(4000);
            d.SetOnline(false); // the port was lost
            if (c.Reopened)
                d.SetConnected(false);
        }
        clock.Advance(r - clock.SteadyMs());
        h.State = 0;
        d.MarkHeatStart(); // no reset can be sent
        clock.Advance(c.BackAt);
        if (c.Reopened)
            d.SetConnected(true);
        else
            d.SetOnline(true);
        std::vector<std::pair<int, qint64>> sent; // car, moment
        for (qint64 m = r + c.BackAt + 500; m < r + c.BackAt + 40000; m += 4250) {
            const int car = int((m - r) / 4250) % 3;
            clock.Advance(m + 20 - clock.SteadyMs());
            if (c.Reopened && m > r + c.BackAt + 10000)
                d.SetOnline(true); // its first identification
            Pass(d, deviceTime(m), QString::number(car));
            sent.emplace_back(car, m);
        }
        // A clock first seen is known from its second time on: the first counts then.
        const auto counted = Counted(h);
        ASSERT_EQ(counted.size(), sent.size()) << c.Name;
        std::map<int, qint64> last;
        for (size_t i = 0; i < sent.size(); ++i) {
            const auto [car, m] = sent[i];
            EXPECT_TRUE(counted[i].has_value()) << c.Name << ": car " << car << " at " << m - r;
            if (!counted[i])
                continue;
            const qint64 time = *counted[i];
            EXPECT_NEAR(double(time), double(m - r), 100.0) << c.Name << ": car " << car << " at " << m - r;
            if (last.count(car)) {
                EXPECT_EQ(time - last[car], 12750) << c.Name << ": car " << car << " at " << m - r;
            }
            last[car] = time;
        }
        for (const char* notice : {"T30200 Robi/Lap: 1.0", "T33000 Robi/Lap: 1.0", "T33001 Robi/Lap: 1.0"})
            EXPECT_EQ(h.CountNotices(notice), c.Notice && QByteArray(notice) == c.Notice ? 1 : 0)
                << c.Name << ": " << notice;
    }
}

// The decoder starts (it reads the device's clock, or resets it), a heat starts long after and a
// second heat later still: each passing counts from the start of its heat, whether the device
// keeps its clock (the heat start only asks for its time), restarts it on the heat start's reset or
// is the PC's clock.
TEST_F(BaseDecoderTest, HeatStartedLongAfterTheDecoderIsTimedFromItsStart) {
    enum class TKind { KeptClock, ResetClock, PcClock };
    struct Case {
        const char* Name;
        TKind Kind;
        qint64 StartAfterMs; // the first heat starts this long after the decoder
        bool HeardBefore;    // the device answered at the decoder's start
    };
    const Case cases[] = {
        {"kept clock, heat 2 s after the decoder", TKind::KeptClock, 2000, true},
        {"kept clock, heat 10 min after the decoder", TKind::KeptClock, 600000, true},
        {"kept clock first heard after the heat start", TKind::KeptClock, 60000, false},
        {"reset clock, heat 2 s after the decoder", TKind::ResetClock, 2000, true},
        {"reset clock, heat 10 min after the decoder", TKind::ResetClock, 600000, true},
        {"PC clock, heat 2 s after the decoder", TKind::PcClock, 2000, true},
        {"PC clock, heat 10 min after the decoder", TKind::PcClock, 600000, true},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        std::unique_ptr<TTestDecoder> d;
        if (c.Kind == TKind::ResetClock)
            d = std::make_unique<TResettingDecoder>(h);
        else if (c.Kind == TKind::PcClock)
            d = std::make_unique<TPcClockDecoder>(h);
        else
            d = std::make_unique<TTestDecoder>(h);
        d->Config = &config;
        d->SetOnline(true);
        const qint64 s0 = clock.SteadyMs();
        qint64 restart = s0; // where a reset clock last read 0
        bool heard = c.HeardBefore;
        const auto deviceTime = [&](qint64 steady) {
            if (c.Kind == TKind::KeptClock)
                return steady - s0 + 3600123; // running for an hour before the program started
            return c.Kind == TKind::ResetClock ? steady - restart : steady;
        };
        // What the device class does at the decoder's start and at a heat's start: ask for the
        // device's time (answered 20 ms later), reset its clock (confirmed 60 ms later) or take
        // the PC's time.
        const auto resetTime = [&] {
            if (c.Kind == TKind::ResetClock) {
                d->BeginClockReset();
                d->SetTimeBase(0);
                restart = clock.SteadyMs();
                clock.Advance(60);
                d->DropTimeBase();
            } else if (c.Kind == TKind::PcClock) {
                d->SetTimeBase(clock.SteadyMs());
            } else if (heard) {
                const qint64 sent = deviceTime(clock.SteadyMs());
                clock.Advance(20);
                d->SetTimeBase(sent);
                d->NoteDeviceTime(sent);
            }
        };
        h.State = 5;
        resetTime();
        clock.Advance(1000);
        d->RelativeTime(deviceTime(clock.SteadyMs())); // a warm-up lap
        for (const qint64 startMs : {s0 + c.StartAfterMs, s0 + c.StartAfterMs + 300000}) {
            clock.Advance(startMs - clock.SteadyMs());
            h.State = 0;
            d->MarkHeatStart();
            resetTime();
            for (const qint64 heatMs : {1500, 10000, 31500, 61500}) {
                clock.Advance(startMs + heatMs - clock.SteadyMs());
                heard = true;
                EXPECT_EQ(d->RelativeTime(deviceTime(clock.SteadyMs())), quint32(heatMs))
                    << c.Name << ": heat at " << startMs - s0 << " ms, passing at " << heatMs;
            }
            h.State = 4;
        }
    }
}

// A clock the device keeps, of unknown drift, last seen seconds before the heat's start (or known
// only from the reset that started it then): the start's moment on it is placed from its times
// after the start as well. Its passings wait until then, unless the first of them puts the start
// where the times (or the reset) before it did.
TEST_F(BaseDecoderTest, HeatStartOnAClockOfUnknownDriftIsPlacedByItsTimesAfterIt) {
    // What showed the clock before the start: a time of it, or only the reset that started it,
    // confirmed (the start's own reset then refused) or unanswered (the start's own ignored).
    enum class TShown { Time, ResetConfirmed, ResetUnanswered };
    struct Case {
        const char* Name;
        qint64 PerMille;                // the device's clock runs this fast
        qint64 SilentMs;                // its last time (or its reset) came this long before the start
        std::optional<qint64> AnswerMs; // its time answered this long after the start
        bool FirstWaits;
        TShown Shown = TShown::Time;
    };
    const Case cases[] = {
        {"clock 1 % fast", 1010, 2100, std::nullopt, true},
        {"clock 1 % slow", 990, 2100, std::nullopt, true},
        {"clock without drift", 1000, 2100, std::nullopt, false},
        {"clock 1 % slow, its time answered 30 ms after the start", 990, 2100, 30, true},
        {"clock 1 % slow, silent 60 s", 990, 60000, std::nullopt, true},
        {"clock 1 % slow, its last time 0.4 s before the start", 990, 400, std::nullopt, false},
        {"confirmed reset's clock 1 % slow", 990, 1850, std::nullopt, true, TShown::ResetConfirmed},
        {"confirmed reset's clock 1 % fast", 1010, 1850, std::nullopt, true, TShown::ResetConfirmed},
        {"confirmed reset's clock without drift", 1000, 1850, std::nullopt, false, TShown::ResetConfirmed},
        {"unanswered reset's clock 1 % fast", 1010, 1850, std::nullopt, true, TShown::ResetUnanswered},
        {"unanswered reset's clock 1 % slow", 990, 1850, std::nullopt, true, TShown::ResetUnanswered},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        d.SetOnline(true);
        const qint64 s0 = clock.SteadyMs();
        const qint64 from = c.Shown == TShown::Time ? 5000000 : 0;
        const auto device = [&](qint64 steady) { return from + (steady - s0) * c.PerMille / 1000; };
        h.State = 5;
        if (c.Shown == TShown::Time) {
            d.NoteDeviceTime(device(clock.SteadyMs()));
        } else {
            // The device class at its start: the reset goes out (and is answered).
            d.BeginClockReset();
            if (c.Shown == TShown::ResetConfirmed) {
                d.SetTimeBase(0);
                clock.Advance(1);
                d.DropTimeBase();
            }
        }
        clock.Advance(s0 + c.SilentMs - clock.SteadyMs());
        const qint64 zero = clock.SteadyMs();
        h.State = 0;
        d.MarkHeatStart();
        if (c.Shown != TShown::Time) {
            d.BeginClockReset();
            if (c.Shown == TShown::ResetConfirmed) {
                d.SetTimeBase(0);
                d.KeepClockAtReset();
            }
        }
        if (c.AnswerMs) {
            clock.Advance(*c.AnswerMs);
            d.NoteDeviceTime(device(clock.SteadyMs()));
        }
        const qint64 heat[] = {1000, 3500, 6000};
        for (const qint64 ms : heat) {
            clock.Advance(zero + ms - clock.SteadyMs());
            const quint32 given = Pass(d, device(clock.SteadyMs()));
            if (ms == heat[0]) {
                EXPECT_EQ(given == 0, c.FirstWaits) << c.Name;
            }
        }
        const std::vector<std::optional<qint64>> counted = Counted(h);
        ASSERT_EQ(counted.size(), std::size(heat)) << c.Name;
        for (size_t k = 0; k < counted.size(); ++k) {
            ASSERT_TRUE(counted[k]) << c.Name << ": passing " << k;
            EXPECT_NEAR(double(*counted[k]), double(device(zero + heat[k]) - device(zero)), 5)
                << c.Name << ": passing " << k;
        }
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
    // 200 ms late on the reset's clock, or on time on one the device started after it: the next
    // time tells.
    Pass(d, 1800);
    clock.Advance(5000);
    Pass(d, 6950);
    const auto passings = host.Passings();
    ASSERT_FALSE(passings.empty());
    EXPECT_TRUE(passings[0].Stale);
    const auto counted = Counted(host);
    ASSERT_EQ(counted.size(), 3u);
    EXPECT_EQ(counted[0], std::nullopt);
    EXPECT_EQ(counted[1], 1800);
    EXPECT_EQ(counted[2], 6950);
    // Decoders that do not reset their device's clock have nothing to wait for.
    decoder.BeginClockReset();
    EXPECT_FALSE(decoder.ClockResetPending());
}

TEST_F(BaseDecoderTest, ConfirmedClockResetForgetsTheLastDeviceTime) {
    HeardBeforeTheHeat(900000);
    clock.Advance(60000);
    EXPECT_EQ(decoder.RelativeTime(960000), 60000u);
    decoder.DropTimeBase(); // the device confirmed that it counts from zero
    clock.Advance(1500);
    EXPECT_EQ(decoder.RelativeTime(1500), 1500u);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 0);
}

// The heat's zero is the device time 0 when the reset goes out in the same millisecond as the
// heat starts (a fast machine): that base holds like any other, whether the device confirms the
// reset or its first time tells, and whatever the heat state; a passing while no heat runs and
// the class's own base of 0 take no other.
TEST_F(BaseDecoderTest, BaseOfZeroAtTheHeatStartHolds) {
    struct Case {
        const char* Name;
        qint64 ResetAfterMs; // the reset goes out this long after the heat start
        bool Confirmed;      // the device answers the reset; else its first time tells
        quint8 State;        // the heat state while the passings come
    };
    const Case cases[] = {
        {"same ms, confirmed, running", 0, true, 0},
        {"same ms, confirmed, no heat", 0, true, 5},
        {"same ms, confirmed, prepared", 0, true, 3},
        {"same ms, first time tells, no heat", 0, false, 5},
        {"same ms, first time tells, prepared", 0, false, 3},
        {"1 ms later, confirmed, no heat", 1, true, 5},
        {"1 ms later, first time tells, no heat", 1, false, 5},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        h.State = 5;
        d.RelativeTime(500000); // the device's clock before the heat
        clock.Advance(10000);
        const qint64 zero = clock.SteadyMs();
        h.State = 0;
        d.MarkHeatStart();
        clock.Advance(c.ResetAfterMs);
        d.BeginClockReset();
        d.SetTimeBase(0); // as the device class does after sending the reset
        const qint64 restart = clock.SteadyMs();
        if (c.Confirmed) {
            clock.Advance(60);
            d.DropTimeBase();
        }
        h.State = c.State;
        for (const qint64 heatMs : {5000, 11000, 17500}) {
            clock.Advance(zero + heatMs - clock.SteadyMs());
            EXPECT_EQ(d.RelativeTime(clock.SteadyMs() - restart), quint32(heatMs)) << c.Name << " at " << heatMs;
        }
        EXPECT_EQ(d.TimeBase(), -c.ResetAfterMs) << c.Name;
    }
}

namespace {

// LateReset: the device class sends the reset AtMs after the heat start (an AMB 20 still in the
// wait of its own start), and the device's clock starts again there; LateResetKept: it does not.
// Stall: the program does not run for Amount ms from AtMs on (its steady clock jumps); what the
// device sent meanwhile waits on the line and comes at once. HeldLine: the line holds the device's
// data for Amount ms while the program runs (its watchdog calls the device away). OutOfOrder: from
// AtMs on, each passing of car 4 is reported after a passing Amount ms later. Drift: the device's
// clock runs Amount per mille fast (or slow, negative). PowerCut: the device is without power for
// Amount ms from AtMs with its port open (it sends nothing) and the cars stand still for StopMs
// from AtMs; it comes back on a clock at ClockAfter. Unplug: its port is lost at AtMs, and it comes
// back Amount ms later on a clock at ClockAfter that it started at the plug; the port is read again
// only ReadableMs after the plug, and what the device sent meanwhile comes at once then.
enum class TFault {
    None,
    Ahead,
    Behind,
    ResetRefused,
    ResetIgnored,
    Restart,
    Outage,
    LateReset,
    LateResetKept,
    Stall,
    HeldLine,
    OutOfOrder,
    Drift,
    PowerCut,
    Unplug
};

struct THeatCase {
    const char* Name = nullptr;
    TFault Fault = TFault::None;
    qint64 AtMs = 0;       // heat time of the fault
    qint64 Amount = 0;     // ahead or behind: ms; outage, stall, held line: ms; out of order: ms; drift: per mille
    qint64 ClockAfter = 0; // restart or outage: the device's clock when it goes on
    const char* Notice = nullptr; // the clock notice expected, nullptr for none
    qint64 HeatMs = 120000;
    qint64 StopMs = 0;     // power cut: the cars stand still this long from AtMs
    qint64 ReadableMs = 0; // unplug: the port is read again this long after the plug
    // Unplug: the port's opening is told this long after that first read (0: before it).
    qint64 OpenToldMs = 0;
    // The device restarted its clock while online this long into the heat (0: never), before the
    // fault.
    qint64 FirstChangeMs = 0;
    qint64 ResolutionMs = 1; // the device's times are whole multiples of it (AMB 20: 10 ms)
    bool Watchdog = false;
    bool HeardBefore = true; // the device was heard before the heat (warm-up laps)
};

struct TSent {
    int Car = 0;
    qint64 Moment = 0; // steady time the car passed
    bool Bad = false;  // sent with a time off the device's clock
    qint64 Device = 0; // the device time sent
    qint64 HeatMs = 0; // the heat time as the device's clock tells it
};

// A heat of 12 cars on a device with its own clock (reset at the start like a RobiLap), whose
// clock or line misbehaves once as the case says. The decoder's watchdog runs every 5 s while the
// program runs. Returns what was sent, in the order it was sent.
std::vector<TSent> RunHeat(TFakeClock& clock, TFakeDecoderHost& host, TTestDecoder& d,
                           const std::function<void(const TDecoderPassing&)>& deliver, const THeatCase& c,
                           qint64& heatStart) {
    const qint64 s0 = clock.SteadyMs();
    const qint64 r = s0 + 10000; // "Start heat"
    heatStart = r;
    const qint64 end = r + c.HeatMs;
    const bool resetTakes =
        c.Fault != TFault::ResetRefused && c.Fault != TFault::ResetIgnored && c.Fault != TFault::LateResetKept;
    const bool late = c.Fault == TFault::LateReset || c.Fault == TFault::LateResetKept;
    const qint64 resetSent = late ? r + c.AtMs : r;
    const qint64 deviceZero = resetSent + 40; // the device restarts its clock 40 ms after the command
    const qint64 fault = r + c.AtMs;
    const qint64 perMille = 1000 + (c.Fault == TFault::Drift ? c.Amount : 0);
    const bool away = c.Fault == TFault::PowerCut || c.Fault == TFault::Unplug || c.Fault == TFault::Outage;
    const qint64 back = fault + c.Amount; // a device away is back here
    const qint64 readable = back + c.ReadableMs;
    // Unplugged as the heat starts: its reset reaches no device, and none answers it.
    const bool lostAtReset = c.Fault == TFault::Unplug && fault <= resetSent && resetSent < readable + c.OpenToldMs;
    const auto deviceTime = [&](qint64 m) -> qint64 {
        if (away && m >= back)
            return m - back + c.ClockAfter;
        if ((c.Fault == TFault::Restart || c.Fault == TFault::Outage) && m >= fault)
            return m - (c.Fault == TFault::Outage ? fault + c.Amount : fault) + c.ClockAfter;
        if (c.FirstChangeMs > 0 && m >= r + c.FirstChangeMs)
            return m - (r + c.FirstChangeMs);
        if (resetTakes && !lostAtReset && m >= deviceZero)
            return (m - deviceZero) * perMille / 1000;
        return m - s0 + 700000;
    };
    // Line events of the stalled program or the held line come when it goes on.
    const bool holds = c.Fault == TFault::Stall || c.Fault == TFault::HeldLine;
    const auto onLine = [&](qint64 arrival) {
        return holds && arrival >= fault && arrival < fault + c.Amount ? fault + c.Amount : arrival;
    };
    std::vector<TSent> passes;
    for (int car = 0; car < 12; ++car) {
        if (c.HeardBefore)
            passes.push_back({car, s0 + 1000 + 300 * car}); // warm-up lap before the heat
        for (qint64 m = r + 3000 + 400 * car; m < end; m += 17000 + 300 * car) {
            // Away or standing still, the car passes unseen.
            if (away && m >= fault && m < std::max(back + 200, fault + c.StopMs))
                continue;
            passes.push_back({car, m});
            if (c.Fault == TFault::OutOfOrder && car == 4 && m >= fault)
                passes.push_back({12, m + c.Amount}); // passes after car 4 and is reported first
        }
    }
    if (c.HeardBefore && !(away && r - 30 >= fault && r - 30 < back + 200))
        passes.push_back({0, r - 30}); // just before the start, arriving after it
    std::stable_sort(passes.begin(), passes.end(), [](const TSent& a, const TSent& b) { return a.Moment < b.Moment; });
    // What comes over the line in its order: the passings, and the answer to the reset (Car -1).
    const bool answers = !late && c.Fault != TFault::ResetIgnored && !lostAtReset;
    // Cars -2 to -4: the port lost, opened again, the device's identification.
    std::vector<std::pair<qint64, TSent>> line; // arrival, passing
    if (answers)
        line.emplace_back(r + 60, TSent{-1, r + 60});
    if (c.Fault == TFault::Unplug) {
        line.emplace_back(fault, TSent{-2, fault});
        line.emplace_back(readable + c.OpenToldMs, TSent{-3, readable + c.OpenToldMs});
        line.emplace_back(readable + 600, TSent{-4, readable + 600});
    }
    for (size_t k = 0; k < passes.size(); ++k) {
        const TSent& p = passes[k];
        qint64 arrival = p.Moment + 10 + qint64(k * 37) % 50;
        if (c.Fault == TFault::OutOfOrder && p.Car == 4 && p.Moment >= fault)
            arrival = p.Moment + c.Amount + 60;
        if (c.Fault == TFault::Unplug && p.Moment >= back)
            arrival = std::max(arrival, readable);
        if (!c.HeardBefore && k == 0)
            arrival += 15; // the first read of a quiet port comes late
        line.emplace_back(arrival, p);
    }
    std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& event : line)
        event.first = onLine(event.first);
    const bool stalled = c.Fault == TFault::Stall;
    qint64 nextWatchdog = s0 + TBase_Decoder::kWatchdogPeriodMs;
    // The program's turns up to steady time until: the heat start, the reset, its answer and the
    // watchdog, in their order; none while the program is stalled.
    bool started = false;
    bool resetDone = false;
    const auto runUntil = [&](qint64 until) {
        for (;;) {
            qint64 next = nextWatchdog;
            if (!started)
                next = std::min(next, r);
            else if (!resetDone)
                next = std::min(next, resetSent);
            if (next > until)
                return;
            clock.Advance(next - clock.SteadyMs());
            if (!started && next == r) {
                host.State = 0;
                d.MarkHeatStart();
                started = true;
            } else if (started && !resetDone && next == resetSent) {
                if (!lostAtReset)
                    d.BeginClockReset(); // the device class as it sends the reset
                resetDone = true;
            } else if (stalled && next >= fault && next < fault + c.Amount) {
                nextWatchdog = fault + c.Amount; // the first turn after the stall
            } else {
                d.CheckWatchdog();
                nextWatchdog = next + TBase_Decoder::kWatchdogPeriodMs;
            }
        }
    };
    bool faultSent = false;
    std::vector<TSent> sent;
    for (auto& [arrival, p] : line) {
        runUntil(arrival);
        clock.Advance(arrival - clock.SteadyMs());
        if (p.Car == -2) {
            d.SetOnline(false);
            d.SetConnected(false);
            continue;
        }
        if (p.Car == -3) {
            d.SetConnected(true);
            continue;
        }
        if (p.Car == -4) {
            d.SetOnline(true);
            continue;
        }
        if (p.Car < 0) {
            if (c.Fault == TFault::ResetRefused)
                d.KeepClockAtReset();
            else
                d.DropTimeBase();
            continue;
        }
        qint64 t = deviceTime(p.Moment);
        t -= t % c.ResolutionMs;
        if (!faultSent && p.Car == 4 && p.Moment >= fault && (c.Fault == TFault::Ahead || c.Fault == TFault::Behind)) {
            t += c.Fault == TFault::Ahead ? c.Amount : -c.Amount;
            p.Bad = true;
            faultSent = true;
        }
        p.Device = t;
        p.HeatMs = (p.Moment - r) * perMille / 1000;
        d.MarkAlive();
        TDecoderPassing passing;
        passing.Source = 2;
        passing.TxNr = QString::number(100 + p.Car);
        passing.SeqNr = quint32(sent.size() + 1);
        passing.Time = d.RelativeTime(t);
        deliver(passing);
        sent.push_back(p);
    }
    // The heat ends: what still waits is decided.
    d.DecideWaitingTimes();
    return sent;
}

} // namespace

// Each case sends a heat of 12 cars; afterwards every passing sent has one row, every counted
// time is the heat time of its moment, every lap is the real gap between two passings of the car,
// and only a bad frame or a passing before the start stays uncounted.
TEST_F(BaseDecoderTest, DeviceClockFaultsLoseAndShiftNoLap) {
    const char* const kWentBack = "T30200 Robi/Lap: 1.0";
    const THeatCase cases[] = {
        {"a clean heat", TFault::None, 0, 0, 0, nullptr},
        {"one time 30 s ahead", TFault::Ahead, 50000, 30000, 0, "T33000 Robi/Lap: 1.0"},
        {"one time 1 h ahead", TFault::Ahead, 50000, 3600000, 0, "T33000 Robi/Lap: 1.0"},
        {"one time 20 s behind", TFault::Behind, 50000, 20000, 0, "T33000 Robi/Lap: 1.0"},
        {"reset refused", TFault::ResetRefused, 0, 0, 0, nullptr},
        {"reset ignored", TFault::ResetIgnored, 0, 0, 0, "T33001 Robi/Lap: 1.0"},
        {"restart while online", TFault::Restart, 50000, 0, 0, "T30200 Robi/Lap: 1.0"},
        {"gone 10 s, back at 0", TFault::Outage, 50000, 10000, 0, "T30200 Robi/Lap: 1.0"},
        {"gone 30 s, back at 20 s", TFault::Outage, 50000, 30000, 20000, "T30200 Robi/Lap: 1.0"},
        {"gone 60 s, back at 45 s", TFault::Outage, 50000, 60000, 45000, "T30200 Robi/Lap: 1.0"},
        {"reset sent 4.8 s after the start", TFault::LateReset, 4800, 0, 0, nullptr},
        {"reset sent 4.8 s after the start, clock kept", TFault::LateResetKept, 4800, 0, 0, "T33001 Robi/Lap: 1.0"},
        // Data that comes late is no new clock: the program stopped, the line held back.
        {"program stopped 5 s", TFault::Stall, 50000, 5000, 0, nullptr},
        {"program stopped 10 s", TFault::Stall, 50000, 10000, 0, nullptr},
        {"program stopped 30 s", TFault::Stall, 50000, 30000, 0, nullptr},
        {"program stopped 60 s", TFault::Stall, 50000, 60000, 0, nullptr},
        {"program stopped 10 s right after the start", TFault::Stall, 20, 10000, 0, nullptr},
        {"line held 25 s, delivered at once", TFault::HeldLine, 50000, 25000, 0, nullptr},
        {"line held 10 s as the heat starts", TFault::HeldLine, -2000, 10000, 0, nullptr},
        // Passings of several cars reported out of order.
        {"out of order by 0.5 s", TFault::OutOfOrder, 20000, 500, 0, nullptr},
        {"out of order by 1.5 s", TFault::OutOfOrder, 20000, 1500, 0, nullptr},
        {"out of order by 2 s", TFault::OutOfOrder, 20000, 2000, 0, nullptr},
        {"out of order by 3 s", TFault::OutOfOrder, 20000, 3000, 0, nullptr},
        // A device clock off the PC's over a long heat.
        {"clock 1 % fast", TFault::Drift, 0, 10, 0, nullptr, 1200000},
        {"clock 1 % slow", TFault::Drift, 0, -10, 0, nullptr, 1200000},
        // A device without power while its port stays open, back on a restarted clock whose times
        // lie above the last one seen: it sends them one by one, each as late as the one before.
        {.Name = "power cut 10 s at 13 s, cars stopped 40 s, back at 0",
         .Fault = TFault::PowerCut,
         .AtMs = 13000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .StopMs = 40000},
        {.Name = "power cut 10 s at 13 s, cars stopped 40 s, back at 0, watchdog on",
         .Fault = TFault::PowerCut,
         .AtMs = 13000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .StopMs = 40000,
         .Watchdog = true},
        {.Name = "power cut 10 s after a first clock change, cars stopped 40 s",
         .Fault = TFault::PowerCut,
         .AtMs = 45000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .StopMs = 40000,
         .FirstChangeMs = 20000},
        {.Name = "power cut 30 s at 5 s, back at 20 s",
         .Fault = TFault::PowerCut,
         .AtMs = 5000,
         .Amount = 30000,
         .ClockAfter = 20000,
         .Notice = kWentBack},
        {.Name = "power cut 60 s at 5 s, back at 45 s",
         .Fault = TFault::PowerCut,
         .AtMs = 5000,
         .Amount = 60000,
         .ClockAfter = 45000,
         .Notice = kWentBack},
        {.Name = "power cut 30 s after a first clock change, back at 20 s",
         .Fault = TFault::PowerCut,
         .AtMs = 25000,
         .Amount = 30000,
         .ClockAfter = 20000,
         .Notice = kWentBack,
         .FirstChangeMs = 10000},
        // Unplugged and back on a restarted clock; the port is read only seconds after the plug and
        // brings at once what the device sent meanwhile.
        {.Name = "unplugged at 30 s, back 10 s later at 0, port read 12 s after the plug",
         .Fault = TFault::Unplug,
         .AtMs = 30000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .ReadableMs = 12000},
        {.Name = "unplugged at 5 s, back 10 s later at 0, port read 12 s after the plug",
         .Fault = TFault::Unplug,
         .AtMs = 5000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .ReadableMs = 12000},
        {.Name = "unplugged at 30 s, back 10 s later at 0, 10 ms clock, port read 12 s after the plug before its "
                 "opening is told",
         .Fault = TFault::Unplug,
         .AtMs = 30000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .ReadableMs = 12000,
         .OpenToldMs = 30,
         .ResolutionMs = 10},
        {.Name = "unplugged after a first clock change, port read 12 s after the plug",
         .Fault = TFault::Unplug,
         .AtMs = 40000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack,
         .ReadableMs = 12000,
         .FirstChangeMs = 20000},
        // The heat starts while the port is lost: the device is back on a clock of its own that no
        // reset reached.
        {.Name = "unplugged 2 s before the start, back 8 s into the heat at 0, first heard then",
         .Fault = TFault::Unplug,
         .AtMs = -2000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = nullptr,
         .HeardBefore = false},
        {.Name = "unplugged 2 s before the start, back 8 s into the heat at 0",
         .Fault = TFault::Unplug,
         .AtMs = -2000,
         .Amount = 10000,
         .ClockAfter = 0,
         .Notice = kWentBack},
        {.Name = "unplugged 30 s at 5 s, back at 20 s",
         .Fault = TFault::Unplug,
         .AtMs = 5000,
         .Amount = 30000,
         .ClockAfter = 20000,
         .Notice = kWentBack},
        {.Name = "unplugged 60 s at 5 s, back at 45 s",
         .Fault = TFault::Unplug,
         .AtMs = 5000,
         .Amount = 60000,
         .ClockAfter = 45000,
         .Notice = kWentBack},
        // The faults above early in a heat and after a first clock change.
        {.Name = "program stopped 30 s at 5 s", .Fault = TFault::Stall, .AtMs = 5000, .Amount = 30000},
        {.Name = "program stopped 30 s after a first clock change",
         .Fault = TFault::Stall,
         .AtMs = 50000,
         .Amount = 30000,
         .Notice = kWentBack,
         .FirstChangeMs = 20000},
        {.Name = "line held 25 s after a first clock change",
         .Fault = TFault::HeldLine,
         .AtMs = 50000,
         .Amount = 25000,
         .Notice = kWentBack,
         .FirstChangeMs = 20000},
        {.Name = "out of order by 2 s after a first clock change",
         .Fault = TFault::OutOfOrder,
         .AtMs = 40000,
         .Amount = 2000,
         .Notice = kWentBack,
         .FirstChangeMs = 20000},
        {.Name = "one time 30 s ahead at 10 s",
         .Fault = TFault::Ahead,
         .AtMs = 10000,
         .Amount = 30000,
         .Notice = "T33000 Robi/Lap: 1.0"},
        // An AMB 20 keeps its clock through the heat start's pulse; its times are whole 10 ms.
        {.Name = "10 ms clock kept through the reset",
         .Fault = TFault::ResetIgnored,
         .Notice = "T33001 Robi/Lap: 1.0",
         .ResolutionMs = 10},
        {.Name = "10 ms clock first heard in the heat, kept through the reset",
         .Fault = TFault::ResetIgnored,
         .Notice = "T33001 Robi/Lap: 1.0",
         .ResolutionMs = 10,
         .HeardBefore = false},
        {.Name = "10 ms clock first heard in the heat, kept through a reset sent 4.8 s after the start",
         .Fault = TFault::LateResetKept,
         .AtMs = 4800,
         .Notice = "T33001 Robi/Lap: 1.0",
         .ResolutionMs = 10,
         .HeardBefore = false},
        {.Name = "10 ms clock kept through a reset sent 4.8 s after the start",
         .Fault = TFault::LateResetKept,
         .AtMs = 4800,
         .Notice = "T33001 Robi/Lap: 1.0",
         .ResolutionMs = 10},
    };
    const QStringList clockNotices = {"T33000 Robi/Lap: 1.0", "T33001 Robi/Lap: 1.0", "T30200 Robi/Lap: 1.0"};
    for (const THeatCase& c : cases) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        config.WatchDog = c.Watchdog;
        d.Config = &config;
        d.SetConnected(true);
        d.SetOnline(true);
        h.State = 5;
        qint64 r = 0;
        const std::vector<TSent> sent = RunHeat(
            clock, h, d, [&](const TDecoderPassing& p) { d.Deliver(p); }, c, r);
        std::vector<TDecoderPassing> rows;
        std::vector<std::optional<qint64>> counted;
        StoredRows(h.Passings(), c.Name, rows, counted);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(rows.size(), sent.size()) << c.Name;
        std::map<int, std::pair<TSent, qint64>> last; // car: its last counted passing and its heat time
        for (size_t i = 0; i < sent.size(); ++i) {
            const TSent& s = sent[i];
            const bool inHeat = s.Moment >= r;
            if (s.Moment < r - 1000)
                continue; // a warm-up lap while no heat runs: the race counts none
            EXPECT_EQ(counted[i].has_value(), inHeat && !s.Bad)
                << c.Name << ": car " << s.Car << " at " << s.Moment - r << " ms";
            if (!inHeat || !counted[i])
                continue;
            EXPECT_NEAR(double(*counted[i]), double(s.HeatMs), 100.0)
                << c.Name << ": car " << s.Car << " at " << s.Moment - r << " ms";
            const auto before = last.find(s.Car);
            if (before != last.end()) {
                const TSent& b = before->second.first;
                const qint64 lap = *counted[i] - before->second.second;
                // Exact on one clock (the difference of the device's times); through the PC's
                // clock across a change of it.
                const auto across = [&](qint64 at) { return b.Moment < r + at && s.Moment >= r + at; };
                const bool spans =
                    ((c.Fault == TFault::Restart || c.Fault == TFault::Outage || c.Fault == TFault::LateReset ||
                      c.Fault == TFault::PowerCut || c.Fault == TFault::Unplug) &&
                     across(c.AtMs)) ||
                    (c.FirstChangeMs > 0 && across(c.FirstChangeMs));
                if (spans) {
                    EXPECT_NEAR(double(lap), double(s.Moment - b.Moment), 100.0)
                        << c.Name << ": car " << s.Car << " at " << s.Moment - r << " ms";
                } else {
                    EXPECT_EQ(lap, s.Device - b.Device)
                        << c.Name << ": car " << s.Car << " at " << s.Moment - r << " ms";
                }
            }
            last[s.Car] = {s, *counted[i]};
        }
        for (const QString& notice : clockNotices)
            EXPECT_EQ(h.CountNotices(notice) > 0, c.Notice && notice == c.Notice)
                << c.Name << ": " << notice.toStdString();
    }
}

// The heat starts right after the device's own start (the automatic start): its reset follows the
// first one by 2 s, while the device's times since the first one are known. A time 1-2 s into the
// heat then fits the new clock and, as a moment before the heat's zero, the old one; the device's
// next times tell which clock it runs. Every passing is one row, a passing of the heat counts at
// its heat time, every lap is the difference of device times, and a passing timed before the zero
// stays uncounted.
TEST_F(BaseDecoderTest, HeatStartRightAfterTheDeviceStartLosesNoLap) {
    struct Case {
        const char* Name;
        bool Follows;             // the device restarts its clock at the heat start's reset
        std::vector<qint64> Warm; // cars passing this long after the device's start, before the heat
        qint64 HeldFrom;          // ms after the device's start: the line holds what was sent
        qint64 HeldUntil;         // from then until this heat ms (0: nothing held)
        const char* Notice;
    };
    const Case cases[] = {
        {"reset followed, cars 1.0, 1.4 and 1.8 s after each reset", true, {1000, 1400, 1800}, 0, 0, nullptr},
        {"reset followed, one car 0.6 s after the device's start", true, {600}, 0, 0, nullptr},
        {"reset followed, its first times held to 2.5 s into the heat", true, {1000, 1400, 1800}, 2000, 2500, nullptr},
        {"reset ignored, the cars before it held to 1 s into the heat",
         false,
         {600, 1000, 1400, 1800},
         900,
         1000,
         "T33001 Robi/Lap: 1.0"},
        {"reset ignored, nothing held", false, {600, 1000, 1400, 1800}, 0, 0, "T33001 Robi/Lap: 1.0"},
    };
    for (const Case& c : cases) {
        TFakeDecoderHost h;
        TResettingDecoder d(h);
        d.Config = &config;
        d.SetOnline(true);
        h.State = 5;
        const qint64 start = clock.SteadyMs() + 1000; // the device's start sends the first reset
        const qint64 zero1 = start + 20;              // where the device's clock starts
        const qint64 heat = start + 2000;             // the heat starts; its reset goes out 5 ms later
        const qint64 zero2 = heat + 25;
        const auto deviceTime = [&](qint64 m) { return c.Follows && m >= zero2 ? m - zero2 : m - zero1; };
        std::vector<TSent> passes;
        for (size_t k = 0; k < c.Warm.size(); ++k)
            passes.push_back({int(k), zero1 + c.Warm[k]});
        const qint64 firstLap[] = {1001, 1400, 1803, 2200};
        for (int car = 0; car < 4; ++car) {
            for (qint64 m = zero2 + firstLap[car]; m < heat + 30000; m += 6000 + 370 * car)
                passes.push_back({car, m});
        }
        // The line: arrival, what comes (-1 the device's start, -2 the heat start, -3 its reset).
        std::vector<std::pair<qint64, TSent>> line = {{start, TSent{-1}}, {heat, TSent{-2}}, {heat + 5, TSent{-3}}};
        for (const TSent& p : passes) {
            qint64 arrival = p.Moment + 15;
            if (c.HeldUntil > 0 && p.Moment >= start + c.HeldFrom && arrival < heat + c.HeldUntil)
                arrival = heat + c.HeldUntil;
            line.emplace_back(arrival, p);
        }
        std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<TSent, qint64>> sent; // the passing and its arrival
        for (auto& [arrival, p] : line) {
            clock.Advance(arrival - clock.SteadyMs());
            if (p.Car == -2) {
                h.State = 0;
                d.MarkHeatStart();
            } else if (p.Car < 0) {
                d.BeginClockReset();
            } else {
                p.Device = deviceTime(p.Moment);
                d.MarkAlive();
                TDecoderPassing passing;
                passing.Source = 2;
                passing.TxNr = QString::number(100 + p.Car);
                passing.SeqNr = quint32(sent.size() + 1);
                passing.Time = d.RelativeTime(p.Device);
                d.Deliver(passing);
                sent.emplace_back(p, arrival);
            }
        }
        std::vector<TDecoderPassing> rows;
        std::vector<std::optional<qint64>> counted;
        StoredRows(h.Passings(), c.Name, rows, counted);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(rows.size(), sent.size()) << c.Name;
        std::map<int, std::pair<qint64, qint64>> last; // car: its last counted device time and heat time
        for (size_t i = 0; i < sent.size(); ++i) {
            const auto& [s, arrival] = sent[i];
            if (s.Moment < heat && arrival < heat)
                continue; // before the heat, while no heat ran: the race counts none
            const std::string what = std::string(c.Name) + ": car " + std::to_string(s.Car) + " at " +
                                     std::to_string(s.Moment - heat) + " ms";
            EXPECT_EQ(counted[i].has_value(), s.Moment >= heat) << what;
            if (!counted[i])
                continue;
            EXPECT_NEAR(double(*counted[i]), double(s.Moment - heat), 100.0) << what;
            if (last.count(s.Car)) {
                EXPECT_EQ(*counted[i] - last[s.Car].second, s.Device - last[s.Car].first) << what;
            }
            last[s.Car] = {s.Device, *counted[i]};
        }
        EXPECT_EQ(last.size(), 4u) << c.Name;
        for (const char* notice : {"T30200 Robi/Lap: 1.0", "T33000 Robi/Lap: 1.0", "T33001 Robi/Lap: 1.0"})
            EXPECT_EQ(h.CountNotices(notice), c.Notice && QByteArray(notice) == c.Notice ? 1 : 0)
                << c.Name << ": " << notice;
    }
}

namespace {
// A fake clock that runs a hook at each read (another thread moving the clock meanwhile).
class THookedClock : public TFakeClock {
public:
    std::function<void()> OnRead;
    qint64 SteadyMs() const override {
        if (OnRead)
            OnRead();
        return TFakeClock::SteadyMs();
    }
};
} // namespace

// The port opens again and whoever sees it open goes on at once: the device's first time, 0.2 s
// later on its restarted clock, counts at its moment once the clock's next time tells, however late
// the opening's thread read the clock.
TEST(BaseDecoderReopenTest, FirstTimeAfterAReopenSeenByAnotherThreadDecidesAtOnce) {
    THookedClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TTestDecoder decoder(host);
    host.State = 5;
    decoder.SetConnected(true);
    decoder.SetOnline(true);
    const qint64 base = clock.SteadyMs();
    decoder.RelativeTime(700000); // the base, while no heat runs
    clock.Advance(5000);
    EXPECT_EQ(decoder.RelativeTime(705000), 5000u);
    decoder.SetOnline(false);
    decoder.SetConnected(false); // the port was lost
    clock.Advance(20000);
    // The test thread moves the clock as soon as the port shows open, while the thread that opened
    // it may still be on its way.
    bool moved = false;
    clock.OnRead = [&] {
        if (!moved && decoder.Connected()) {
            moved = true;
            clock.Advance(200);
        }
    };
    decoder.SetConnected(true);
    clock.OnRead = nullptr;
    if (!moved)
        clock.Advance(200);
    const qint64 first = clock.SteadyMs() - base;
    Pass(decoder, 200); // the device restarted its clock at the opening
    // A clock started again is known from its second time: the first counts then.
    clock.Advance(1000);
    Pass(decoder, 1200);
    const auto counted = Counted(host);
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0], first);
    EXPECT_EQ(counted[1], first + 1000);
    EXPECT_EQ(host.CountNotices("T30200 Robi/Lap: 1.0"), 1);
}

// A test that ends while its stopped decoder's passing still waits for the window thread: the fake
// host takes it before it goes, so it never reaches a freed host in the next test's event loop.
TEST(FakeDecoderHostTest, PassingPostedByAStoppedDecoderIsTakenBeforeTheHostGoes) {
    auto host = std::make_unique<TFakeDecoderHost>();
    {
        TTestDecoder decoder(*host);
        decoder.Abort(); // a passing handed over now is posted without waiting
        TDecoderPassing p;
        p.TxNr = "7";
        std::thread([&] { decoder.Deliver(p); }).join();
    }
    host.reset();
    QCoreApplication::processEvents();
}
