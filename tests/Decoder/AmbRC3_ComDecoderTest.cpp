#include "AmbBinaryHeatTimes.h"
#include "AmbBinarySimulator.h"
#include "AmbBinary_Protocol.h"
#include "AmbRC4_ComDecoder.h"
#include "DataRecord.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"
#include "SerialTaken.h"

#include <gtest/gtest.h>
#include <termios.h>

namespace {

using TSim = TAmbBinarySimulator;

struct AmbRC3ComTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TSim sim;
    std::unique_ptr<TAmbRC3_ComDecoder> decoder;

    AmbRC3ComTest() {
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 19200;
        config.WatchDog = true;
        config.LogCommunication = true;
        decoder = std::make_unique<TAmbRC3_ComDecoder>(host);
        decoder->Config = &config;
    }
    ~AmbRC3ComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
};

} // namespace

TEST_F(AmbRC3ComTest, TimeRequestPassingsAndTheReceivedBytesInTheLog) {
    sim.ClockUs = 2000000000LL;
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->isRunning());
    // Online comes with the answer's first record, its time a moment later.
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online() && decoder->TimeBase() != 0; }));
    EXPECT_EQ(sim.Received(), TAmbBinary_Protocol::TimeRequest());
    EXPECT_EQ(decoder->TimeBase(), 2000000);
    ASSERT_TRUE(WaitTaken(sim, *decoder));
    host.State = 0;
    clock.Advance(2000); // the passings come as the device's clock reads them
    sim.ClockUs = 2002000000LL; // a time request repeated on a slow machine is answered with the clock gone on
    const QByteArray two = TSim::Passing(1, 123, 2001500000LL, 80, 4) + TSim::Passing(2, 124, 2002000000LL, 81, 5);
    sim.Send(two);
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_EQ(host.Passings()[0].Time, 1500u);
    EXPECT_EQ(host.Passings()[1].TxNr, "124");
    EXPECT_EQ(host.Passings()[1].Hits, 5);
    EXPECT_EQ(host.Passings()[1].Strength, 81);
    // The serial receive path writes what came as text.
    auto* log = dynamic_cast<TFakeCommLog*>(decoder->CommLog());
    ASSERT_NE(log, nullptr);
    QString received;
    QMutexLocker lock(&log->Lock);
    for (const QString& line : log->Lines)
        if (line.startsWith("2:"))
            received += line.mid(2);
    EXPECT_TRUE(received.endsWith(QString::fromLatin1(two)));
}

// The device keeps its clock through a heat start, which only asks for its time: a heat started
// seconds or minutes after the decoder counts each passing from the heat's start.
TEST_F(AmbRC3ComTest, HeatStartedLongAfterTheDecoderIsTimedFromItsStart) {
    const qint64 s0 = clock.SteadyMs();
    const auto deviceUs = [&] { return (clock.SteadyMs() - s0 + 3600123) * 1000; };
    int requests = 0;
    const auto answered = [&](int handled) {
        ++requests;
        return WaitUntil([&] { return sim.TimeRequests == requests && decoder->Link().Handled() > handled; });
    };
    sim.ClockUs = deviceUs();
    ASSERT_TRUE(decoder->Connect());
    int handled = decoder->Link().Handled();
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(answered(handled));
    handled = decoder->Link().Handled();
    ASSERT_TRUE(decoder->ResetDecoderTime()); // the decoder's start asks twice
    ASSERT_TRUE(answered(handled));
    quint32 seq = 1;
    for (const qint64 startAfter : {2000, 600000}) {
        clock.Advance(s0 + startAfter - clock.SteadyMs());
        const qint64 start = clock.SteadyMs();
        sim.ClockUs = deviceUs();
        host.State = 0;
        decoder->MarkHeatStart(); // as the manager does before the request
        handled = decoder->Link().Handled();
        ASSERT_TRUE(decoder->ResetDecoderTime());
        ASSERT_TRUE(answered(handled));
        ExpectHeatTimesFromItsStart(clock, sim, host, *decoder, start, deviceUs, seq, startAfter);
        if (HasFatalFailure())
            return;
        host.State = 4;
    }
}

TEST_F(AmbRC3ComTest, PulledPortShowsOfflineAndIsReopenedByItself) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    // Reopened, it asks for the time again and is online with the answer.
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    EXPECT_EQ(sim.TimeRequests, 2);
    sim.Send(TSim::Passing(3, 333, 9000000000LL, 1, 1));
    EXPECT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
}

TEST_F(AmbRC3ComTest, AmbRC4IsTheSameUnderItsOwnName) {
    decoder->Stop();
    decoder = std::make_unique<TAmbRC4_ComDecoder>(host);
    decoder->Config = &config;
    EXPECT_EQ(decoder->GetDecoderName(), "T16533");
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(WaitUntil([&] { return decoder->Online(); }));
}

// A line that garbles the device's records: each dropped record is counted and logged, and the
// director hears once that most records fail, instead of a decoder that stays silent.
TEST_F(AmbRC3ComTest, DroppedRecordsAreLoggedAndMostDroppedIsToldOnce) {
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    const auto badCrc = [](const QByteArray& unescaped) {
        QByteArray u = unescaped;
        u[4] = char(u[4] ^ 0x5A);
        return TDataRecord::Escape(u);
    };
    const QByteArray bad = badCrc(TSim::Unescaped(0x0002, {TSim::IntField(1, 7, 2)}));
    // A few bad records among good ones: logged, nothing told.
    const auto told = [&] {
        QStringList texts;
        for (const TFakeNotice& n : host.Notices())
            if (n.Text.startsWith("T32020"))
                texts << n.Text;
        return texts;
    };
    // Each receive is counted, logged and judged before the next one is taken: a status record sent
    // after the bad ones marks that they were dealt with.
    const auto dealtWith = [&](int dropped) {
        const int handled = decoder->Link().Handled();
        sim.Send(TSim::Status(9));
        return WaitUntil([&] { return decoder->Link().Handled() == handled + 1; }) &&
               decoder->Link().Dropped() == dropped;
    };
    sim.Send(bad + TSim::Status(1) + TSim::Status(2));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 1; }));
    ASSERT_TRUE(dealtWith(1));
    ASSERT_FALSE(host.LogLines().isEmpty());
    EXPECT_TRUE(host.LogLines().first().startsWith("T16531: 1 of ")) << host.LogLines().first().toStdString();
    EXPECT_TRUE(told().isEmpty());
    // Then most of them fail.
    QByteArray many;
    for (int i = 0; i < 24; ++i)
        many += bad;
    sim.Send(many);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 25; }));
    sim.Send(many);
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 49; }));
    ASSERT_TRUE(dealtWith(49));
    ASSERT_EQ(told().size(), 1) << told().join('|').toStdString();
    EXPECT_TRUE(told().first().startsWith("T32020 T16531 ")) << told().first().toStdString();
}

// Drops that go on for minutes: the log gets the running totals at most once a minute, and the
// final totals when the device stops, instead of the first drop alone.
TEST_F(AmbRC3ComTest, DroppedRecordTotalsAreLoggedOnceAMinuteAndWhenTheDeviceStops) {
    config.WatchDog = false;
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    QByteArray bad = TSim::Unescaped(0x0002, {TSim::IntField(1, 7, 2)});
    bad[4] = char(bad[4] ^ 0x5A);
    bad = TDataRecord::Escape(bad);
    const auto dropLines = [&] {
        QStringList lines;
        for (const QString& line : host.LogLines())
            if (line.contains("records dropped"))
                lines << line;
        return lines;
    };
    struct Step {
        qint64 AdvanceMs;
        int Bad;
        int Dropped, Handled; // totals once the step's records are in
        int Lines;
        const char* Last;
    };
    const Step steps[] = {
        {0, 1, 1, 2, 1, "T16531: 1 of "},       {30000, 10, 11, 3, 1, "T16531: 1 of "},
        {29999, 2, 13, 4, 1, "T16531: 1 of "},  {1, 1, 14, 5, 2, "T16531: 14 of "},
        {20000, 5, 19, 6, 2, "T16531: 14 of "},
    };
    for (const Step& s : steps) {
        clock.Advance(s.AdvanceMs);
        QByteArray records;
        for (int i = 0; i < s.Bad; ++i)
            records += bad;
        sim.Send(records + TSim::Status(1));
        // The totals count before the line that tells them is written.
        ASSERT_TRUE(WaitUntil([&] {
            return decoder->Link().Dropped() == s.Dropped && decoder->Link().Handled() == s.Handled &&
                   dropLines().size() == s.Lines;
        })) << s.Dropped
            << " " << decoder->Link().Dropped() << " " << decoder->Link().Handled();
        ASSERT_EQ(dropLines().size(), s.Lines) << s.Dropped << " " << dropLines().join('|').toStdString();
        EXPECT_TRUE(dropLines().last().startsWith(s.Last)) << dropLines().last().toStdString();
    }
    ASSERT_TRUE(decoder->Disconnect());
    ASSERT_EQ(dropLines().size(), 3);
    EXPECT_EQ(dropLines().last(), "T16531: 19 of 25 records dropped (length or checksum wrong)");
    // Stopped again with nothing new: no second line of the same totals.
    decoder->Disconnect();
    EXPECT_EQ(dropLines().size(), 3);
}

// The device is lost while drops go on: the totals are logged then, not only when the program
// stops the decoder.
TEST_F(AmbRC3ComTest, DroppedRecordTotalsAreLoggedWhenThePortIsLost) {
    config.WatchDog = false;
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
    QByteArray bad = TSim::Unescaped(0x0002, {TSim::IntField(1, 7, 2)});
    bad[4] = char(bad[4] ^ 0x5A);
    bad = TDataRecord::Escape(bad);
    sim.Send(bad + TSim::Status(1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 1; }));
    sim.Send(bad + bad + TSim::Status(1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Link().Dropped() == 3 && decoder->Link().Handled() == 3; }));
    ASSERT_EQ(host.ErrorLines().size(), 1);
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    ASSERT_EQ(host.ErrorLines().size(), 2) << host.ErrorLines().join('|').toStdString();
    EXPECT_EQ(host.ErrorLines().last(), "T16531: 3 of 6 records dropped (length or checksum wrong)");
}

// The flow-control settings are kept in the file, never applied to the port.
TEST_F(AmbRC3ComTest, FlowControlSettingsAreNotApplied) {
    struct Case {
        bool SWFlow, WFlow;
    };
    const Case cases[] = {{false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        config.SWFlow = c.SWFlow;
        config.WFlow = c.WFlow;
        ASSERT_TRUE(decoder->Connect());
        EXPECT_EQ(sim.LineControlFlags() & CRTSCTS, 0u) << c.SWFlow << c.WFlow;
        EXPECT_EQ(sim.LineInputFlags() & (IXON | IXOFF), 0u) << c.SWFlow << c.WFlow;
        // Nor does a change of them alone reopen the port.
        config.WFlow = !c.WFlow;
        EXPECT_FALSE(decoder->SettingsChanged());
        ASSERT_TRUE(decoder->Disconnect());
    }
}
