#include "RobiLap_ComDecoder.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"
#include "RobiLap_Protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <termios.h>

#include <set>

#include <QFile>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// The decoder with a hook that runs at the start of each wait of its start on this thread.
class TWaitWatchedRobiLap : public TRobiLap_ComDecoder {
public:
    using TRobiLap_ComDecoder::TRobiLap_ComDecoder;
    std::function<void()> AtWait;

protected:
    void Delay(int ms) override {
        if (AtWait)
            AtWait();
        TRobiLap_ComDecoder::Delay(ms);
    }
};

struct RobiLapComTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TRobiLapSimulator sim;
    std::unique_ptr<TRobiLap_ComDecoder> decoder;
    std::vector<bool> statusEvents;
    QMutex statusLock;

    RobiLapComTest() {
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 38400;
        config.DecoderType = 4;
        config.InterfaceType = 0;
        decoder = std::make_unique<TWaitWatchedRobiLap>(host);
        decoder->Config = &config;
        decoder->OnStatusChange = [this](TBase_Decoder*, bool online) {
            QMutexLocker lock(&statusLock);
            statusEvents.push_back(online);
        };
    }
    ~RobiLapComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    // Connects, synchronises and brings the decoder online with one identification frame.
    void StartOnline(quint16 id = 4711) {
        ASSERT_TRUE(decoder->Connect());
        ASSERT_TRUE(decoder->InitDecoder());
        Sent(TRobiLapSimulator::Identification(id));
        ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    }
    std::vector<bool> Events() {
        QMutexLocker lock(&statusLock);
        return statusEvents;
    }
    // What a failed wait was waiting on.
    std::string Trace() const {
        return "port open " + std::to_string(decoder->PortOpen()) + ", synchronised " +
               std::to_string(decoder->Synchronised()) + ", retrying " + std::to_string(decoder->Retrying()) +
               ", online " + std::to_string(decoder->Online()) + ", status requests " +
               std::to_string(sim.StatusRequests);
    }
    // The rows handed over: "transponder@time", stale ones with s, counts of held ones with r.
    std::string Rows() const {
        QStringList rows;
        for (const TDecoderPassing& p : host.Passings())
            rows << QStringLiteral("%1@%2%3%4")
                        .arg(p.TxNr)
                        .arg(p.Time)
                        .arg(p.Stale ? "s" : "")
                        .arg(p.Recount ? "r" : "");
        return rows.join(' ').toStdString();
    }
    // The times of the rows that count: a held passing's row is stale until the device's later
    // times decide it and its count follows.
    std::vector<quint32> Counted() const {
        std::vector<quint32> times;
        for (const TDecoderPassing& p : host.Passings())
            if (!p.Stale)
                times.push_back(p.Time);
        return times;
    }
    // Moves virtual time on; the decoder thread, which may rest a second of real time while the
    // device is online, takes its turn at once.
    void Advance(qint64 ms) {
        clock.Advance(ms);
        decoder->Nudge();
    }
    // Lets the decoder thread run a few turns at the current virtual time.
    static void Settle() {
        WaitUntil([] { return false; }, 120);
    }
    // Waits until the decoder thread finished a turn at the current virtual time, and everything it
    // sent meanwhile reached the device.
    void Turned() {
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().LastTick() >= clock.SteadyMs(); })) << Trace();
        const QByteArray marker(1, '\xA5'); // no command: the device ignores it
        ASSERT_TRUE(decoder->SendBytes(marker));
        ASSERT_TRUE(WaitUntil([&] { return sim.Received().endsWith(marker); })) << Trace();
        sim.ClearReceived();
    }
    // Sends the device's bytes and waits until the decoder read and stamped them: only then may the
    // fake clock move on.
    void Sent(const QByteArray& bytes) {
        const qint64 target = decoder->Link().ReceivedBytes() + bytes.size();
        sim.Send(bytes);
        ASSERT_TRUE(sim.WaitTaken(8000, [&] { return decoder->Link().ReceivedBytes() >= target; })) << Trace();
    }
    // Sends the device's heartbeat and waits until the decoder took it. An answer still on its way
    // may be parsed with it.
    void Heartbeat(quint16 id = 4711) {
        const quint32 frames = decoder->Link().FramesSeen();
        Sent(TRobiLapSimulator::Identification(id));
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().FramesSeen() >= frames + 1; })) << Trace();
    }
};

} // namespace

TEST_F(RobiLapComTest, ConnectsSynchronisesIdentifiesAndHandsOverPassings) {
    ASSERT_TRUE(decoder->Connect());
    // Before the start: parsed as it comes. The two stray bytes in front are dropped and logged at
    // once; the passing behind them waits for what confirms it, here the quiet line the start finds.
    Sent(QByteArray("\x07\x55") + TRobiLapSimulator::Passing(1, 99000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().DroppedBytes() == 2; }));
    EXPECT_EQ(decoder->Link().Buffered(), TRobiLap_Protocol::kLenPassing);
    // The log line reaches the host through the window thread's queue.
    ASSERT_TRUE(WaitUntil([&] { return !host.ErrorLines().empty(); }));
    ASSERT_EQ(host.ErrorLines().size(), 1);
    EXPECT_TRUE(host.ErrorLines()[0].startsWith("T16532: 2 received bytes dropped"))
        << host.ErrorLines()[0].toStdString();
    EXPECT_EQ(host.PassingCount(), 0);
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->Synchronised());
    EXPECT_TRUE(decoder->isRunning());
    EXPECT_FALSE(decoder->Online());
    EXPECT_EQ(decoder->Link().DroppedBytes(), 2);
    EXPECT_EQ(decoder->Link().Buffered(), 0);
    Sent(TRobiLapSimulator::Identification(4711));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(decoder->DecoderID(), 4711u);
    EXPECT_EQ(config.DecoderID, 4711u);
    EXPECT_EQ(Events().back(), true);

    // The device's clock runs on: 1 s and 1.75 s after the first passing.
    host.State = 5;
    Advance(1000);
    Sent(TRobiLapSimulator::Passing(12345, 100000, 7, 88));
    Advance(750);
    Sent(TRobiLapSimulator::Passing(222, 100750, 2, 3));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    const auto p = host.Passings();
    EXPECT_EQ(p[0].TxNr, "1");
    EXPECT_EQ(p[0].SeqNr, 1u);
    EXPECT_EQ(p[0].Time, 99000u); // the first passing without a heat takes the base
    EXPECT_EQ(p[1].Source, 2);
    EXPECT_EQ(p[1].SeqNr, 2u);
    EXPECT_EQ(p[1].TxNr, "12345");
    EXPECT_EQ(p[1].Time, 1000u);
    EXPECT_EQ(p[1].Hits, 7);
    EXPECT_EQ(p[1].Strength, 88);
    EXPECT_EQ(p[2].SeqNr, 3u);
    EXPECT_EQ(p[2].Time, 1750u);
}

TEST_F(RobiLapComTest, PassingWithWrongCrcIsDroppedWithoutCounting) {
    StartOnline();
    QByteArray bad = TRobiLapSimulator::Passing(5, 500, 1, 1);
    bad[12] = char(bad[12] ^ 0x40);
    // The frame found after the dropped bytes counts once the heartbeat behind it confirms it.
    sim.Send(bad + TRobiLapSimulator::Passing(6, 600, 1, 1) + TRobiLapSimulator::Identification(4711));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_EQ(host.Passings()[0].TxNr, "6");
    EXPECT_EQ(host.Passings()[0].SeqNr, 1u);
}

TEST_F(RobiLapComTest, SilentDeviceFailsToInitialise) {
    sim.AnswerStatus = false;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_FALSE(decoder->InitDecoder());
    EXPECT_FALSE(decoder->Synchronised());
    EXPECT_TRUE(decoder->Retrying()); // the thread takes it from here
}

// Stray bytes around the status answer: the frames that confirm it come only with the next
// heartbeat, seconds later; the start takes the answer as the device's all the same.
TEST_F(RobiLapComTest, StatusAnswerAmidStrayBytesStartsTheDecoder) {
    sim.StrayAroundAnswers = 3;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_TRUE(decoder->InitDecoder()) << Trace();
    EXPECT_TRUE(decoder->Synchronised());
    sim.Send(TRobiLapSimulator::Identification(4711));
    sim.Send(TRobiLapSimulator::Identification(4711));
    EXPECT_TRUE(WaitUntil([&] { return decoder->Online(); })) << Trace();
}

TEST_F(RobiLapComTest, LineThatNeverFallsQuietFailsToSynchronise) {
    ASSERT_TRUE(decoder->Connect());
    // A byte reaches the decoder within every wait for a quiet line, however slowly the machine runs.
    // The byte starts no frame and is dropped at once: its reading, not what is held, shows it came.
    static_cast<TWaitWatchedRobiLap&>(*decoder).AtWait = [&] { Sent(QByteArray(1, '\x07')); };
    EXPECT_FALSE(decoder->InitDecoder());
    EXPECT_FALSE(decoder->Synchronised());
    EXPECT_EQ(sim.StatusRequests, 0); // no probe of a line that never fell quiet
}

TEST_F(RobiLapComTest, StatusRequestsEverySixSecondsOnlyWhileNoHeatRuns) {
    StartOnline();
    struct Case {
        quint8 State;
        bool Sends;
    };
    const Case cases[] = {{5, true}, {0, false}, {3, true}, {4, false}, {2, false}};
    for (const Case& c : cases) {
        host.State = c.State;
        Heartbeat();
        const int before = sim.StatusRequests;
        Advance(5990);
        Turned();
        EXPECT_EQ(sim.StatusRequests, before) << int(c.State);
        Advance(20);
        if (c.Sends) {
            EXPECT_TRUE(WaitUntil([&] { return sim.StatusRequests == before + 1; })) << int(c.State);
            // Answered before the clock moves on.
            EXPECT_TRUE(WaitUntil([&] { return decoder->Link().StatusAnswered(); })) << int(c.State);
        } else {
            Turned();
        }
        EXPECT_EQ(sim.StatusRequests, before + (c.Sends ? 1 : 0)) << int(c.State);
    }
    EXPECT_EQ(host.CountNotices("T21022"), 0); // every request was answered in time
}

TEST_F(RobiLapComTest, UnansweredStatusRequestIsReportedAfter400Ms) {
    StartOnline();
    sim.AnswerStatus = false;
    host.State = 5;
    Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return sim.StatusRequests == 2; })); // the probe of the start was the first
    Advance(399);
    Turned();
    EXPECT_EQ(host.CountNotices("T21022"), 0);
    Advance(2);
    ASSERT_TRUE(WaitUntil([&] { return host.CountNotices("T21022") == 1; }));
    const TFakeNotice notice = host.Notices().last();
    EXPECT_EQ(notice.Title, "Decoder Manager");
    EXPECT_EQ(notice.DurationMs, 5000);
    EXPECT_EQ(notice.Kind, TDecoderHost::nkError);
}

// While the device is online the thread sleeps until its next deadline, at most a second; offline
// it keeps the short turn that reopens and retries.
TEST_F(RobiLapComTest, ThreadRestsUntilItsNextDeadlineOnlyWhileTheDeviceIsOnline) {
    const qint64 start = clock.SteadyMs();
    StartOnline();
    EXPECT_EQ(decoder->RestMs(start), TRobiLap_ComDecoder::kIdleTurnMs);
    EXPECT_EQ(decoder->RestMs(start + 5500), 501); // the 6 s turn
    EXPECT_EQ(decoder->RestMs(start + 7000), 1);
    sim.AnswerStatus = false;
    host.State = 5;
    Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return sim.StatusRequests == 2; })) << Trace();
    const qint64 asked = clock.SteadyMs();
    EXPECT_EQ(decoder->RestMs(asked), TRobiLap_ComDecoder::kAnswerTimeoutMs);
    EXPECT_EQ(decoder->RestMs(asked + 150), TRobiLap_ComDecoder::kAnswerTimeoutMs - 150);
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && decoder->TransportLost(); })) << Trace();
    EXPECT_EQ(decoder->RestMs(asked), TRobiLap_ComDecoder::kTurnMs);
}

TEST_F(RobiLapComTest, AnswerFlagsAreReportedByTheirTexts) {
    StartOnline();
    sim.Send(TRobiLapSimulator::Answer(0x81, 1) + TRobiLapSimulator::Answer(0x82, 2) +
             TRobiLapSimulator::Answer(0x82, 0));
    ASSERT_TRUE(WaitUntil([&] { return host.Notices().size() == 2; }));
    EXPECT_EQ(host.Notices()[0].Text, "Status Flag <> 0 !");
    EXPECT_EQ(host.Notices()[1].Text, "Could not Reset Time of Decoder for Groupstart !");
    EXPECT_EQ(host.Notices()[1].Kind, TDecoderHost::nkWarning);
}

TEST_F(RobiLapComTest, SilentDecoderGoesOfflineAndComesBackWithItsNextIdentification) {
    StartOnline(17);
    host.State = 5;
    Advance(6001); // heartbeat 6 s old: still online
    Settle();
    EXPECT_TRUE(decoder->Online());
    Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    EXPECT_EQ(Events().back(), false);
    sim.Send(TRobiLapSimulator::Identification(18));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(decoder->DecoderID(), 18u);
}

TEST_F(RobiLapComTest, HeatStartResetsTheDeviceClockAndLaterPassingsCountFromIt) {
    StartOnline();
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(1, 900000, 1, 1)); // takes the base while no heat runs
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    host.State = 0;
    ASSERT_TRUE(decoder->ResetDecoderTime());
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    Advance(1500);
    sim.Send(TRobiLapSimulator::Passing(1, 1500, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    Advance(30000);
    sim.Send(TRobiLapSimulator::Passing(1, 31500, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    EXPECT_EQ(host.Passings()[1].Time, 1500u);
    EXPECT_EQ(host.Passings()[2].Time, 31500u);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(RobiLapComTest, PulledDeviceGoesOfflineAndIsReopenedWhenItComesBack) {
    StartOnline();
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    EXPECT_FALSE(decoder->Connected());
    EXPECT_TRUE(decoder->TransportLost());
    Advance(1001);
    Settle(); // the port is still gone: the attempt fails and is repeated later
    ASSERT_TRUE(sim.Plug());
    Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected() && decoder->Synchronised(); }));
    sim.Send(TRobiLapSimulator::Identification(4711));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(42, 1000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_EQ(host.Passings()[0].TxNr, "42");
}

TEST_F(RobiLapComTest, EveryPortSettingIsComparedAndApplied) {
    ASSERT_TRUE(decoder->Connect());
    EXPECT_FALSE(decoder->SettingsChanged());
    struct Case {
        const char* Name;
        std::function<void(TDecoder&)> Change;
        bool Compared; // the change reopens the port
        std::function<bool(unsigned cflag, unsigned iflag)> Applied;
    };
    // The flow-control settings are kept in the file only: no transport applies them.
    const auto noFlow = [](unsigned c, unsigned i) { return !(c & CRTSCTS) && !(i & (IXON | IXOFF)); };
    const Case cases[] = {
        {"hardware flow", [](TDecoder& d) { d.WFlow = true; }, false, noFlow},
        {"software flow", [](TDecoder& d) { d.SWFlow = true; }, false, noFlow},
        {"two stop bits", [](TDecoder& d) { d.StopBits = TDecoder::sbTwo; }, true,
         [](unsigned c, unsigned) { return (c & CSTOPB) != 0; }},
        {"baud rate", [](TDecoder& d) { d.BaudRate = 19200; }, true,
         [](unsigned c, unsigned) { return (c & CBAUD) == B19200; }},
    };
    for (const Case& c : cases) {
        c.Change(config);
        EXPECT_EQ(decoder->SettingsChanged(), c.Compared) << c.Name;
        EXPECT_TRUE(decoder->Reconnect()) << c.Name;
        EXPECT_FALSE(decoder->SettingsChanged()) << c.Name;
        EXPECT_TRUE(decoder->PortOpen()) << c.Name;
        EXPECT_TRUE(c.Applied(sim.LineControlFlags(), sim.LineInputFlags())) << c.Name;
        config.WFlow = false;
        config.SWFlow = false;
        config.StopBits = TDecoder::sbOne;
        config.BaudRate = 38400;
        decoder->Reconnect();
    }
    // A pseudo-terminal refuses parity: that the reconnect fails shows the change reached the port.
    config.Parity = TDecoder::prEven;
    EXPECT_TRUE(decoder->SettingsChanged());
    decoder->Reconnect();
    EXPECT_FALSE(decoder->PortOpen());
    EXPECT_EQ(host.CountNotices("T11017"), 1);
}

TEST_F(RobiLapComTest, ReconnectBringsTheDecoderOnlineWithItsNextIdentification) {
    StartOnline(17);
    config.BaudRate = 19200;
    ASSERT_TRUE(decoder->Reconnect());
    EXPECT_FALSE(decoder->Online());
    EXPECT_EQ(decoder->DecoderID(), 0u);
    sim.Send(TRobiLapSimulator::Identification(17));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(decoder->DecoderID(), 17u);
    EXPECT_EQ(Events().back(), true);
}

// The start failed (the device did not answer the probe) while a heat runs: the port stays open,
// so what the device sends meanwhile is read and each passing counts at its time; the thread tries
// again every second and takes the device up once it answers, resetting its clock then.
TEST_F(RobiLapComTest, DeviceThatAnswersLateIsTakenUpAndThePassingsItSentMeanwhileCount) {
    sim.AnswerStatus = false;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_FALSE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->PortOpen());
    EXPECT_TRUE(decoder->Retrying());
    EXPECT_TRUE(decoder->isRunning());
    // The thread's try a second later fails too; the next comes a second after it. Any frame during
    // a try would answer it: the device sends only between them.
    Advance(TRobiLap_ComDecoder::kRetryMs);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Tries() >= 1; })) << Trace();
    EXPECT_TRUE(decoder->Retrying());
    const qint64 start = clock.SteadyMs();
    decoder->MarkHeatStart(start);
    host.State = 0;
    // The device's clock has run for 40 s.
    std::multiset<std::pair<QString, quint32>> expected;
    for (const qint64 ms : {300, 600, 900}) {
        Advance(start + ms - clock.SteadyMs());
        const int count = host.PassingCount();
        const quint32 tx = quint32(30 + ms / 300);
        Sent(TRobiLapSimulator::Passing(tx, quint32(40000 + ms), 1, 1) + TRobiLapSimulator::Identification(3));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() > count; })) << Rows();
        expected.insert({QString::number(tx), quint32(ms)});
    }
    EXPECT_TRUE(decoder->Online());
    EXPECT_TRUE(decoder->Retrying());
    EXPECT_EQ(sim.ResetRequests, 0);
    sim.AnswerStatus = true; // the device comes alive
    // A try that a busy machine made too slow for the answer is followed by the next.
    int tries = decoder->Tries();
    Advance(start + 1000 - clock.SteadyMs());
    ASSERT_TRUE(WaitUntil([&] {
        if (decoder->Retrying() && decoder->Tries() > tries) {
            tries = decoder->Tries();
            Advance(TRobiLap_ComDecoder::kRetryMs);
        }
        return !decoder->Retrying();
    })) << Trace();
    EXPECT_TRUE(decoder->Synchronised());
    // Taken up as a start would have: the clock reset goes out, and the device's clock reads 0 from
    // then.
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1 && !decoder->ClockResetPending(); })) << Trace();
    const qint64 reset = clock.SteadyMs();
    for (const qint64 after : {2000, 3500}) {
        Advance(reset + after - clock.SteadyMs());
        const int count = host.PassingCount();
        Sent(TRobiLapSimulator::Passing(40, quint32(after), 1, 1));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() > count; })) << Rows();
        expected.insert({QStringLiteral("40"), quint32(reset + after - start)});
    }
    decoder->DecideWaitingTimes(); // the heat ends
    const auto counted = [&] {
        std::multiset<std::pair<QString, quint32>> rows;
        for (const TDecoderPassing& p : host.Passings())
            if (!p.Stale)
                rows.insert({p.TxNr, p.Time});
        return rows;
    };
    ASSERT_TRUE(WaitUntil([&] { return counted().size() >= expected.size(); })) << Rows();
    EXPECT_TRUE(counted() == expected) << Rows();
}

TEST_F(RobiLapComTest, PortMissingAtTheStartIsOpenedWhenItAppears) {
    sim.Unplug();
    EXPECT_FALSE(decoder->Connect());
    EXPECT_TRUE(decoder->Retrying());
    ASSERT_TRUE(sim.Plug());
    Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Retrying(); }));
    sim.Send(TRobiLapSimulator::Identification(8));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(decoder->DecoderID(), 8u);
}

TEST_F(RobiLapComTest, TimeBaseIsDroppedWhenTheDeviceConfirmsTheReset) {
    StartOnline();
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(1, 900000, 1, 1)); // takes the base while no heat runs
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    host.State = 0;
    Advance(60000);
    sim.AnswerReset = false;
    ASSERT_TRUE(decoder->ResetDecoderTime());
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    // Still on the line from the old clock, timed before the start: stale, it counts into no heat.
    Sent(TRobiLapSimulator::Passing(1, 959900, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_TRUE(host.Passings()[1].Stale);
    EXPECT_EQ(host.Passings()[1].Time, 0u);
    // The device confirms 0.7 s later; its clock read 0 at the reset.
    Advance(700);
    Sent(TRobiLapSimulator::Answer(0x82, 0));
    ASSERT_TRUE(WaitUntil([&] { return !decoder->ClockResetPending(); })) << Trace();
    Advance(800);
    Sent(TRobiLapSimulator::Passing(1, 1500, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    EXPECT_FALSE(host.Passings()[2].Stale) << host.LogLines().join('\n').toStdString();
    EXPECT_EQ(host.Passings()[2].Time, 1500u);
}

// The device refuses the reset and keeps its clock: the notice, then every passing counts, timed
// from the heat start on that clock.
TEST_F(RobiLapComTest, RefusedResetCountsFromTheStartOnTheKeptClock) {
    StartOnline();
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(1, 900000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    Advance(10000);
    host.State = 0;
    sim.ResetFlag = 1;
    const qint64 start = clock.SteadyMs();
    ASSERT_TRUE(decoder->ResetDecoderTime());
    ASSERT_TRUE(WaitUntil([&] { return host.CountNotices("Could not Reset Time of Decoder for Groupstart !") == 1; }));
    for (qint64 ms : {300, 2900, 9070}) {
        Advance(start + ms - clock.SteadyMs());
        const int before = host.PassingCount();
        sim.Send(TRobiLapSimulator::Passing(1, quint32(910000 + ms), 1, 1));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == before + 1; }));
        EXPECT_FALSE(host.Passings().back().Stale) << ms;
        EXPECT_EQ(host.Passings().back().Time, quint32(ms)) << ms;
    }
}

TEST_F(RobiLapComTest, DisconnectForgetsAnOpenStatusRequest) {
    StartOnline();
    sim.AnswerStatus = false;
    host.State = 5;
    Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return sim.StatusRequests == 2; }));
    ASSERT_TRUE(decoder->Disconnect());
    Advance(500);
    Settle();
    EXPECT_EQ(host.CountNotices("T21022"), 0);
}

TEST_F(RobiLapComTest, ReplugMidHeatWithARestartedClockContinuesTheHeatsTimes) {
    StartOnline();
    host.State = 5;
    Sent(TRobiLapSimulator::Passing(7, 100000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    host.State = 0;
    Advance(30000);
    Sent(TRobiLapSimulator::Passing(7, 130000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_EQ(host.Passings()[1].Time, 30000u);
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); })) << Trace();
    Advance(20000);
    ASSERT_TRUE(sim.Plug());
    Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected() && decoder->Synchronised(); }));
    // The device sends its identification now and then: one that the reopened port took before
    // the decoder was ready is followed by the next.
    QElapsedTimer sent;
    ASSERT_TRUE(WaitUntil([&] {
        if (!sent.isValid() || sent.elapsed() > 500) {
            sim.Send(TRobiLapSimulator::Identification(4711));
            sent.start();
        }
        return decoder->Online();
    }));
    ASSERT_TRUE(sim.WaitTaken()) << Trace();
    // The device counts from zero again: 3 s after its restart, 0.2 s after the port was opened
    // again (what comes with the opening may be a backlog), the car passes. One time does not tell
    // the new clock; the next one, 30 s on, does.
    Advance(200);
    Sent(TRobiLapSimulator::Passing(7, 3000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; })) << Rows();
    Advance(30000);
    Sent(TRobiLapSimulator::Passing(7, 33000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return Counted().size() == 4; })) << Rows();
    const std::vector<quint32> counted = Counted();
    EXPECT_EQ(counted[2], 30000u + 21201u) << Rows(); // the real time between the two passings
    EXPECT_EQ(counted[3], 30000u + 21201u + 30000u) << Rows();
    EXPECT_EQ(host.CountNotices("T30200 T16532"), 1);
}

// A passing that comes on its own right after a replug waits for the next frame to confirm it; its
// time on the device's new clock is related to when its bytes came, not to when that frame came.
TEST_F(RobiLapComTest, ReplugPassingWaitingForItsConfirmationIsTimedFromItsArrival) {
    StartOnline();
    host.State = 5;
    Sent(TRobiLapSimulator::Passing(7, 100000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    Advance(30000);
    Sent(TRobiLapSimulator::Passing(7, 130000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    // The heartbeat's silence may call the decoder offline before the pull was seen: wait for both.
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); })) << Trace();
    // Plugged while the clock stands: the port opens again at the latest 20 s on.
    ASSERT_TRUE(sim.Plug());
    Advance(20000);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); })) << Trace();
    // The device counts from zero again; its first passing comes 0.2 s after the port was opened
    // again, before its identification, while the link waits for a quiet line or the next frame to
    // confirm it.
    Advance(200);
    Sent(TRobiLapSimulator::Passing(7, 3000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] {
        return decoder->Link().Buffered() == TRobiLap_Protocol::kLenPassing || host.PassingCount() == 3;
    })) << Trace();
    Advance(350);
    Sent(TRobiLapSimulator::Identification(4711));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; })) << Trace();
    // One time of the new clock does not tell it: the next one, 5 s on, does.
    Advance(5000);
    Sent(TRobiLapSimulator::Passing(7, 8350, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return Counted().size() == 4; })) << Rows();
    const std::vector<quint32> counted = Counted();
    EXPECT_EQ(counted[2], 30000u + 20200u) // the real time since the last passing
        << Rows() << "\n"
        << host.LogLines().join('\n').toStdString();
    EXPECT_EQ(counted[3] - counted[2], 5350u) << Rows();
}

// Every passing the device sends is one row with its device's time, however the line brings it:
// held back and then delivered at once (the program meanwhile calls the silent device away), or
// reported out of order behind a later passing.
TEST_F(RobiLapComTest, PassingsCountWithTheDevicesTimesHoweverTheLineBringsThem) {
    struct Case {
        const char* Name;
        qint64 HoldFromMs; // heat time the line starts holding
        qint64 HoldMs;
        qint64 BehindMs; // car 2 reported after a passing this much later
    };
    const Case cases[] = {
        {"line held 10 s", 9000, 10000, 0},
        {"line held 30 s", 9000, 30000, 0},
        {"reported 2 s out of order", 0, 0, 2000},
    };
    StartOnline();
    int resets = 0;
    for (const Case& c : cases) {
        // As the race manager starts a heat: its zero, then the device's clock reset.
        host.State = 0;
        const qint64 zero = clock.SteadyMs();
        decoder->MarkHeatStart(zero);
        ASSERT_TRUE(decoder->ResetDecoderTime()) << c.Name;
        ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == resets + 1 && !decoder->ClockResetPending(); }))
            << c.Name;
        ++resets;
        struct TEvent {
            qint64 Arrival;
            int Car; // 0: an identification frame
            qint64 HeatMs;
        };
        std::vector<TEvent> events;
        const auto arrival = [&](qint64 heatMs) {
            return heatMs >= c.HoldFromMs && heatMs < c.HoldFromMs + c.HoldMs ? c.HoldFromMs + c.HoldMs : heatMs;
        };
        for (qint64 ms = 0; ms < 50000; ms += 3000)
            events.push_back({arrival(ms), 0, ms});
        for (qint64 ms = 1000, k = 0; ms < 50000; ms += 1700, ++k) {
            const int car = int(k % 3) + 1;
            if (car == 2 && c.BehindMs > 0) {
                events.push_back({ms + c.BehindMs + 20, 2, ms});
                events.push_back({ms + c.BehindMs + 10, 4, ms + c.BehindMs});
            } else {
                events.push_back({arrival(ms + 20), car, ms});
            }
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const TEvent& a, const TEvent& b) { return a.Arrival < b.Arrival; });
        const int before = host.PassingCount();
        std::vector<TEvent> sent;
        for (const TEvent& e : events) {
            if (zero + e.Arrival > clock.SteadyMs()) {
                Advance(zero + e.Arrival - clock.SteadyMs());
                // The decoder's thread sees the time pass before the line brings what came meanwhile.
                ASSERT_TRUE(WaitUntil([&] { return decoder->Link().LastTick() >= clock.SteadyMs(); }))
                    << c.Name << " at " << e.HeatMs << ": " << Trace();
            }
            if (e.Car == 0) {
                ASSERT_NO_FATAL_FAILURE(Sent(TRobiLapSimulator::Identification(4711)));
                continue;
            }
            const int count = host.PassingCount();
            ASSERT_NO_FATAL_FAILURE(Sent(TRobiLapSimulator::Passing(quint32(e.Car), quint32(e.HeatMs), 1, 1)));
            ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() > count; })) << c.Name << " at " << e.HeatMs;
            sent.push_back(e);
        }
        // The heat ends: what still waits is decided.
        decoder->DecideWaitingTimes();
        // One counted row per passing sent, with the device's time; held ones count by a row of
        // their own after their stale one.
        std::multiset<std::pair<QString, quint32>> expected;
        for (const TEvent& e : sent)
            expected.insert({QString::number(e.Car), quint32(e.HeatMs)});
        const auto counted = [&] {
            std::multiset<std::pair<QString, quint32>> rows;
            const std::vector<TDecoderPassing> passings = host.Passings();
            for (size_t i = size_t(before); i < passings.size(); ++i)
                if (!passings[i].Stale)
                    rows.insert({passings[i].TxNr, passings[i].Time});
            return rows;
        };
        ASSERT_TRUE(WaitUntil([&] { return counted().size() >= expected.size(); })) << c.Name << ": " << Rows();
        EXPECT_TRUE(counted() == expected) << c.Name << ": " << Rows();
        for (const char* notice : {"T30200 T16532", "T33000 T16532"})
            EXPECT_EQ(host.CountNotices(notice), 0) << c.Name << ": " << notice;
        Advance(1000);
    }
}

// The device is plugged back and sends at once: the port is open again within half a second, and
// every passing it sent from the plug on is handed over: those the line kept until the port was
// open, and those that came while the link found its step again.
TEST_F(RobiLapComTest, ReplugHandsOverEveryPassingSentFromThePlugOn) {
    StartOnline();
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(1, 1000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    sim.Send(TRobiLapSimulator::Passing(9, 1100, 1, 1).left(5)); // cut off by the pull
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Buffered() == 5; }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    // The bytes the pull cut off are logged when the device is lost.
    EXPECT_EQ(decoder->Link().DroppedBytes(), 5);
    ASSERT_TRUE(WaitUntil([&] { return !host.ErrorLines().empty(); }));
    ASSERT_EQ(host.ErrorLines().size(), 1);
    EXPECT_TRUE(host.ErrorLines()[0].startsWith("T16532: 5 received bytes dropped"));

    ASSERT_TRUE(sim.Plug());
    sim.Send(TRobiLapSimulator::Passing(2, 1200, 1, 1) + TRobiLapSimulator::Passing(3, 1250, 1, 1));
    Advance(500);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Connected(); })) << Trace();
    sim.Send(TRobiLapSimulator::Identification(4711) + TRobiLapSimulator::Passing(4, 1600, 1, 1));
    sim.Send(TRobiLapSimulator::Passing(5, 1700, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 5 && decoder->Online(); })) << Trace();
    QStringList transponders;
    for (const TDecoderPassing& p : host.Passings())
        transponders << p.TxNr;
    EXPECT_EQ(transponders.join(' '), "1 2 3 4 5");
    EXPECT_EQ(decoder->Link().DroppedBytes(), 5);
}

// The start failed (the device answered the probe too late) and a heat started while the thread
// kept trying: the device it takes up has its clock reset then, and its times count from the
// heat's start.
TEST_F(RobiLapComTest, DeviceTakenUpAfterAFailedStartHasItsClockResetWithinTheRunningHeat) {
    sim.AnswerStatus = false;
    ASSERT_TRUE(decoder->Connect());
    EXPECT_FALSE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->PortOpen()); // kept open for the thread's tries
    Advance(1500);
    const qint64 start = clock.SteadyMs();
    decoder->MarkHeatStart(); // the heat starts while the thread still tries
    host.State = 5;
    sim.AnswerStatus = true;
    Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Retrying(); })) << Trace();
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; })) << Trace();
    const qint64 reset = clock.SteadyMs(); // the device's clock reads 0 from here
    // Its heartbeat also confirms the reset's answer, held for it.
    Sent(TRobiLapSimulator::Identification(3));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online() && !decoder->ClockResetPending(); })) << Trace();
    for (const qint64 after : {2500, 7400}) {
        Advance(reset + after - clock.SteadyMs());
        const int count = host.PassingCount();
        Sent(TRobiLapSimulator::Passing(21, quint32(after), 1, 1));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == count + 1; })) << Trace();
        EXPECT_FALSE(host.Passings().back().Stale);
        EXPECT_EQ(host.Passings().back().Time, quint32(clock.SteadyMs() - start));
    }
}

namespace {
// A terminal that never sends a byte nor answers one.
struct TSilentTerminal {
    int Master = -1;
    int Slave = -1;
    QString Path;
    TSilentTerminal() {
        Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
            return;
        Path = QString::fromLocal8Bit(::ptsname(Master));
        Slave = ::open(Path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    }
    ~TSilentTerminal() {
        if (Slave >= 0)
            ::close(Slave);
        if (Master >= 0)
            ::close(Master);
    }
};

// Pulls the device; its port's name leads to the silent terminal for a moment, which the program
// opens; then the device is plugged back on a new terminal under the name.
void ReplugBehindASilentTerminal(RobiLapComTest& t, TSilentTerminal& silent) {
    t.sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !t.decoder->Online() && t.decoder->TransportLost(); })) << t.Trace();
    ASSERT_GE(silent.Slave, 0);
    ASSERT_TRUE(QFile::link(silent.Path, t.sim.PortPath()));
    t.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return t.decoder->PortOpen() && t.decoder->Synchronised(); })) << t.Trace();
    QFile::remove(t.sim.PortPath());
    ASSERT_TRUE(t.sim.Plug());
}
} // namespace

// The port's name led for a moment to another, silent terminal while the device was unplugged,
// then to the device back on a new terminal: the silent port is opened again by its name until
// the device speaks.
// The port opened on a silent terminal under the device's name; the device comes back on a restarted
// clock on another terminal, and what it sends waits there until the silent port is opened again by
// its name. That backlog came with the new opening: its newest time sets the clock, and every
// passing of it keeps the heat's times.
TEST_F(RobiLapComTest, BacklogFoundByReopeningASilentPortByItsNameKeepsTheHeatsTimes) {
    StartOnline();
    host.State = 5;
    Sent(TRobiLapSimulator::Passing(7, 100000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    Advance(30000);
    const qint64 second = clock.SteadyMs();
    Sent(TRobiLapSimulator::Passing(7, 130000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    ASSERT_EQ(host.Passings()[1].Time, 30000u);
    TSilentTerminal silent;
    ASSERT_NO_FATAL_FAILURE(ReplugBehindASilentTerminal(*this, silent));
    const qint64 plugged = clock.SteadyMs(); // the device's clock reads 0
    // What the device sends from here on waits in its terminal until the program reads it there.
    const qint64 taken = decoder->Link().ReceivedBytes();
    qint64 backlog = 0;
    // Each turn a car passes on time with the heartbeat; until the reopening they wait.
    std::vector<std::pair<QString, qint64>> passed; // transponder, steady moment
    for (int turn = 0; turn < 6 && !decoder->Online(); ++turn) {
        Advance(TRobiLap_Link::kStatusPeriodMs + 1);
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().LastTick() >= clock.SteadyMs(); })) << Trace();
        const quint32 tx = quint32(20 + turn);
        passed.emplace_back(QString::number(tx), clock.SteadyMs());
        const QByteArray bytes = TRobiLapSimulator::Passing(tx, quint32(clock.SteadyMs() - plugged), 1, 1) +
                                 TRobiLapSimulator::Identification(4711);
        sim.Send(bytes);
        backlog += bytes.size();
        WaitUntil([&] { return decoder->Online(); }, 300);
    }
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); })) << Trace();
    ASSERT_GE(passed.size(), 2u) << "nothing waited for the reopening";
    // The whole backlog is read and stamped before the clock moves on.
    ASSERT_TRUE(sim.WaitTaken(8000, [&] { return decoder->Link().ReceivedBytes() >= taken + backlog; })) << Trace();
    // One more passing after the backlog tells the clock of what was held.
    Advance(1000);
    passed.emplace_back(QStringLiteral("30"), clock.SteadyMs());
    Sent(TRobiLapSimulator::Passing(30, quint32(clock.SteadyMs() - plugged), 1, 1));
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(passed.begin(), passed.end(), [&](const auto& p) {
            const auto all = host.Passings();
            return std::any_of(all.begin(), all.end(),
                               [&](const TDecoderPassing& q) { return q.TxNr == p.first && !q.Stale; });
        });
    })) << Trace();
    for (const auto& [tx, moment] : passed) {
        const auto all = host.Passings();
        const auto counted =
            std::find_if(all.rbegin(), all.rend(), [&](const TDecoderPassing& q) { return q.TxNr == tx && !q.Stale; });
        EXPECT_NEAR(double(counted->Time), double(30000 + moment - second), 100.0)
            << "transponder " << tx.toStdString();
    }
}

TEST_F(RobiLapComTest, SilentPortIsOpenedAgainByItsNameUntilTheDeviceSpeaks) {
    StartOnline();
    TSilentTerminal silent;
    ASSERT_NO_FATAL_FAILURE(
        ReplugBehindASilentTerminal(*this, silent)); // the device on a new terminal under the same name
    sim.Send(TRobiLapSimulator::Identification(4711));
    // The device's heartbeat comes every few seconds; none reaches the silent port.
    for (int turn = 0; turn < 4 && !decoder->Online(); ++turn) {
        Advance(TRobiLap_Link::kStatusPeriodMs + 1);
        ASSERT_TRUE(WaitUntil([&] { return decoder->Link().LastTick() >= clock.SteadyMs(); })) << Trace();
        sim.Send(TRobiLapSimulator::Identification(4711));
        WaitUntil([&] { return decoder->Online(); }, 300);
    }
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); })) << Trace();
    host.State = 5;
    sim.Send(TRobiLapSimulator::Passing(42, 1000, 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; })) << Trace();
    EXPECT_EQ(host.Passings()[0].TxNr, "42");
}
