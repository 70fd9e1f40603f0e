#include "AmbRC_ComDecoder.h"
#include "AmbRCSimulator.h"
#include "AmbRC_Protocol.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using TSim = TAmbRCSimulator;

struct AmbRCComTest : ::testing::Test {
    TFakeClock clock;
    TClockScope scope{clock};
    TFakeDecoderHost host;
    TDecoder config;
    TSim sim;
    std::unique_ptr<TAmbRC_ComDecoder> decoder;

    AmbRCComTest() {
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 9600;
        config.WatchDog = true;
        decoder = std::make_unique<TAmbRC_ComDecoder>(host);
        decoder->Config = &config;
    }
    ~AmbRCComTest() override {
        decoder->Stop();
        decoder->Disconnect();
    }
    void StartOnline() {
        ASSERT_TRUE(decoder->Connect());
        ASSERT_TRUE(decoder->InitDecoder());
        ASSERT_TRUE(decoder->Online());
        // The device answers the second start command too; let that answer arrive.
        ASSERT_TRUE(WaitUntil([&] { return sim.AfterStartCommands == 1; }));
        Settle();
    }
    static void Settle() {
        WaitUntil([] { return false; }, 150);
    }
};

} // namespace

TEST_F(AmbRCComTest, StartSequenceIdentifiesTheDeviceAndGoesOnline) {
    config.DecoderID = 12;
    ASSERT_TRUE(decoder->Connect());
    ASSERT_TRUE(decoder->InitDecoder());
    EXPECT_TRUE(decoder->Online());
    EXPECT_TRUE(decoder->isRunning());
    EXPECT_EQ(decoder->DecoderID(), 4711u);
    EXPECT_EQ(config.DecoderID, 4711u);
    ASSERT_TRUE(WaitUntil([&] { return sim.AfterStartCommands == 1; }));
    EXPECT_EQ(sim.Received(), TAmbRC_Protocol::Command(12, ";0;37;0;") + TAmbRC_Protocol::Command(4711, ";0;37;0;") +
                                  TAmbRC_Protocol::Command(4711, ";0;33;"));
}

TEST_F(AmbRCComTest, StatusRecordsBeforeTheIdentificationDoNotHideIt) {
    sim.StatusBeforeIdentification = 3;
    StartOnline();
    EXPECT_EQ(decoder->DecoderID(), 4711u);
    ASSERT_TRUE(WaitUntil([&] { return decoder->StatusValues().size() == 6; })); // three per start command
}

TEST_F(AmbRCComTest, WithoutIdentificationTheStartFails) {
    sim.Identify = false;
    sim.StatusBeforeIdentification = 1; // alive, yet not identified
    ASSERT_TRUE(decoder->Connect());
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(decoder->InitDecoder());
    EXPECT_GE(took.elapsed(), 3900);
    EXPECT_EQ(decoder->DecoderID(), 0u);
    // The thread asks again every 6 s; a device that answers then brings the decoder up.
    EXPECT_TRUE(decoder->isRunning());
    sim.Identify = true;
    clock.Advance(6001);
    ASSERT_TRUE(WaitUntil([&] { return decoder->DecoderID() == 4711u && decoder->Online(); }));
    EXPECT_GE(sim.StartCommands, 2);
}

TEST_F(AmbRCComTest, EveryRecordOfAReceiveIsHandledWithDecimalTimes) {
    StartOnline();
    host.State = 5;
    // Three records in one write; "1.001" through floating point used to give 1000 ms.
    sim.Send(TSim::Passing(1, "100001", "1.001", 3, 90, 1) + TSim::Passing(2, "100002", "1.5", 4, 91) +
             TSim::Status(17));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    const auto p = host.Passings();
    EXPECT_EQ(p[0].Source, 1);
    EXPECT_EQ(p[0].SeqNr, 1u);
    EXPECT_EQ(p[0].TxNr, "100001");
    EXPECT_EQ(p[0].Time, 1001u); // the first passing without a heat takes the base
    EXPECT_EQ(p[0].Hits, 3);
    EXPECT_EQ(p[0].Strength, 90);
    EXPECT_EQ(p[0].BatteryLoop, 1);
    EXPECT_EQ(p[1].Time, 499u);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->StatusValues().empty(); }));
    EXPECT_EQ(decoder->StatusValues().back(), 17);
}

TEST_F(AmbRCComTest, WrongCrcFollowsTheSettings) {
    StartOnline();
    struct Case {
        bool Ignore;
        bool Show;
        bool Counted;
        bool Warned;
    };
    const Case cases[] = {
        {true, true, true, true}, {true, false, true, false}, {false, true, false, true}, {false, false, false, false}};
    quint32 seq = 10;
    for (const Case& c : cases) {
        config.IgnoreWrongCRC = c.Ignore;
        config.ShowSystemMessage = c.Show;
        const int passings = host.PassingCount();
        const int warnings = host.CountNotices("T11035");
        seq += 2;
        sim.Send(TSim::WithWrongCrc(TSim::Passing(seq - 1, "7", "3.0", 1, 1)) + TSim::Passing(seq, "8", "4.0", 1, 1));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == passings + (c.Counted ? 2 : 1); }));
        Settle();
        EXPECT_EQ(host.PassingCount(), passings + (c.Counted ? 2 : 1)) << c.Ignore << c.Show;
        EXPECT_EQ(host.CountNotices("T11035"), warnings + (c.Warned ? 1 : 0)) << c.Ignore << c.Show;
    }
    const TFakeNotice warning = host.Notices().last();
    EXPECT_EQ(warning.Title, "Decoder Manager");
    EXPECT_EQ(warning.DurationMs, 8000);
    config.ShowSystemMessage = true;
    sim.Send(TSim::WithWrongCrc(TSim::Status(5)));
    ASSERT_TRUE(WaitUntil([&] { return host.CountNotices("T11034") == 1; }));
    EXPECT_TRUE(decoder->StatusValues().empty()); // a status value with a wrong CRC is not kept
}

TEST_F(AmbRCComTest, ShortPassingRecordsAreOnlyCounted) {
    StartOnline();
    const QByteArray shortRecord = TSim::Record('@', {"0", "1", "2", "1.0"});
    ASSERT_LE(shortRecord.size(), 30);
    sim.Send(shortRecord + TSim::Passing(5, "55", "5.0", 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    EXPECT_EQ(decoder->Link().ShortPassings(), 1);
    EXPECT_EQ(host.Passings()[0].TxNr, "55");
}

TEST_F(AmbRCComTest, UnparsablePassingShowsItsTextOneNoticeAtATime) {
    StartOnline();
    const QByteArray bad1 = TSim::Passing(1, "4242", "12:34", 1, 1);
    const QByteArray bad2 = TSim::Passing(2, "4343", "zz", 1, 1);
    sim.Send(bad1 + bad2 + bad2);
    ASSERT_TRUE(WaitUntil([&] { return host.Notices().size() == 1; }));
    Settle();
    ASSERT_EQ(host.Notices().size(), 1);
    const TFakeNotice notice = host.Notices().first();
    EXPECT_EQ(notice.Kind, TDecoderHost::nkError);
    EXPECT_EQ(notice.DurationMs, 0);
    EXPECT_TRUE(notice.Text.startsWith("T21020 @ 20070201 1 4242 12:34 1 1 0 x")) << notice.Text.toStdString();
    host.CloseNotices();
    sim.Send(bad2);
    ASSERT_TRUE(WaitUntil([&] { return host.Notices().size() == 2; }));
    EXPECT_TRUE(host.Notices().last().Text.contains("4343"));
    EXPECT_EQ(host.PassingCount(), 0);
}

TEST_F(AmbRCComTest, TimeResetSendsItsCommandAndOldClockPassingsAreStale) {
    StartOnline();
    host.State = 5;
    sim.Send(TSim::Passing(1, "1", "100.0", 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->TimeBase() == 100000; }));
    host.State = 0;
    ASSERT_TRUE(decoder->ResetDecoderTime());
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetCommands == 1; }));
    EXPECT_TRUE(sim.Received().endsWith(TAmbRC_Protocol::Command(4711, ";0;11;")));
    // Sent before the device took the reset: a time of the old clock.
    sim.Send(TSim::Passing(2, "2", "160.5", 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    EXPECT_TRUE(host.Passings()[1].Stale);
    // The device counts from zero again: the next passings keep their times.
    clock.Advance(3300);
    sim.Send(TSim::Passing(3, "1", "3.25", 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 3; }));
    EXPECT_FALSE(host.Passings()[2].Stale);
    EXPECT_EQ(host.Passings()[2].Time, 3250u);
    EXPECT_EQ(decoder->TimeBase(), 0);
    EXPECT_EQ(host.CountNotices("T11019"), 0);
}

TEST_F(AmbRCComTest, SilenceShowsOfflineAndAPassingMarksItAlive) {
    StartOnline();
    // The device's answer to the second start command is taken before the clock moves: heard
    // later, it would count as heard after the silence. A status record sent after it marks it.
    sim.Send(TSim::Status(777));
    ASSERT_TRUE(WaitUntil([&] {
        const std::deque<quint16> values = decoder->StatusValues();
        return !values.empty() && values.back() == 777;
    }));
    clock.Advance(20001);
    clock.Advance(5001);
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online(); }));
    sim.Send(TSim::Passing(1, "1", "1.0", 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return decoder->Online(); }));
}

TEST_F(AmbRCComTest, PulledPortIsReopenedAndStartedAgain) {
    StartOnline();
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    // The device plugged back has not started yet: it must tell its id before it is started.
    sim.Identify = false;
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return sim.StartCommands == 3; })); // two at the first start
    Settle();
    EXPECT_EQ(sim.StartCommands, 3);
    EXPECT_EQ(sim.AfterStartCommands, 1);
    EXPECT_FALSE(decoder->Online());
    sim.Identify = true;
    // The start that got no answer gives up after 4 s; the next one follows 6 s later. The clock
    // moves on until that one came, however late a busy machine let the first give up.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (sim.StartCommands == 3)
                clock.Advance(6001);
            return decoder->Online();
        },
        TAmbRC_Link::kIdentificationWaitMs + 8000));
    ASSERT_TRUE(WaitUntil([&] { return sim.AfterStartCommands == 2; }));
    EXPECT_EQ(sim.StartCommands, 5);
    sim.Send(TSim::Passing(9, "99", "9.0", 1, 1));
    EXPECT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
}

TEST_F(AmbRCComTest, DisconnectSaysGoodbye) {
    StartOnline();
    EXPECT_TRUE(decoder->Disconnect());
    EXPECT_FALSE(decoder->Connected());
    ASSERT_TRUE(WaitUntil([&] { return sim.Goodbyes == 1; }));
    EXPECT_TRUE(sim.Received().endsWith(TAmbRC_Protocol::Command(4711, ";0;0;")));
}

// A device plugged back sends its passings before it answers the start: they count as they come,
// timed from the moments they came, whatever the link's state.
TEST_F(AmbRCComTest, PassingsBeforeTheIdentificationAfterAReplugCountAsTheyCome) {
    StartOnline();
    host.State = 5;
    const qint64 zero = clock.SteadyMs();
    sim.Send(TSim::Passing(1, "1", "100.0", 1, 1)); // the heat's base
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 1; }));
    clock.Advance(5000);
    sim.Send(TSim::Passing(2, "1", "105.0", 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == 2; }));
    ASSERT_EQ(host.Passings()[1].Time, 5000u);
    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder->Online() && !decoder->Connected(); }));
    clock.Advance(2000);
    // Back on a restarted clock; it tells its id only when the test sends it.
    sim.Identify = false;
    const qint64 plugged = clock.SteadyMs();
    ASSERT_TRUE(sim.Plug());
    clock.Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return sim.StartCommands == 3; })); // two at the first start
    clock.Advance(200);
    const qint64 first = clock.SteadyMs();
    sim.Send(TSim::Passing(1, "2", QByteArray::number(double(first - plugged) / 1000, 'f', 3), 1, 1));
    ASSERT_TRUE(WaitUntil([&] { return host.RowCount() == 3; }));
    clock.Advance(350);
    sim.Send(TSim::Passing(2, "3", QByteArray::number(double(first + 350 - plugged) / 1000, 'f', 3), 1, 1));
    // The first time on the new clock may wait for the second, which settles the clock; both count.
    ASSERT_TRUE(WaitUntil([&] { return AllCounted(host.Rows(), 4); }));
    const std::vector<TPassingRow> rows = host.Rows();
    EXPECT_EQ(rows[2].Tx, "2");
    EXPECT_EQ(rows[2].Time, quint32(first - zero));
    EXPECT_EQ(rows[3].Tx, "3");
    EXPECT_EQ(rows[3].Time, quint32(first + 350 - zero));
    EXPECT_FALSE(rows[2].Likeliest);
    // Heard but not yet identified; the id told later brings nothing more to count.
    EXPECT_TRUE(decoder->Online());
    EXPECT_EQ(decoder->DecoderID(), 0u);
    sim.Send(TSim::Identification(4711));
    ASSERT_TRUE(WaitUntil([&] { return decoder->DecoderID() == 4711; }));
    Settle();
    EXPECT_EQ(host.RowCount(), 4);
    EXPECT_TRUE(host.ErrorLines().isEmpty());
}
