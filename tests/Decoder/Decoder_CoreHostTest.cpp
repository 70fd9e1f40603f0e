#include "Decoder_CoreHost.h"
#include "Core.h"
#include "Core_LogManager.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Decoder.h"
#include "FakeDecoderHost.h"
#include "KVX_Group.h"
#include "Platform_ProgramFolder.h"
#include "RaceFixture.h"
#include "RobiLapSimulator.h"
#include "RobiLap_ComDecoder.h"
#include "TempProgramFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// The core's host, noting what it hands on.
struct TNotingHost : TDecoder_CoreHost {
    std::vector<TDecoderPassing> Passed;
    std::vector<TPassingRow> Rows() const { return PassingRows(Passed); }
    bool AllCounted(size_t rows) const { return ::AllCounted(Rows(), rows); }
    void ProcessPassing(const TDecoderPassing& passing) override {
        Passed.push_back(passing);
        TDecoder_CoreHost::ProcessPassing(passing);
    }
};
// A RobiLap decoder on the simulator's line, handing over to the core's host, whose device clock
// the race manager resets at a start.
struct TDecoderOnLine {
    explicit TDecoderOnLine(TRaceFixture& race) : decoder(host) {
        config.SetComDevice(sim.PortPath());
        config.BaudRate = 38400;
        decoder.Config = &config;
        race.Manager().Hooks().ResetDecoderTime = [this](qint64 zero) {
            decoder.MarkHeatStart(zero);
            decoder.ResetDecoderTime();
        };
    }
    ~TDecoderOnLine() {
        decoder.Stop();
        decoder.Disconnect();
    }
    // Connects, synchronises and brings the decoder online with one identification frame.
    bool StartOnline() {
        if (!decoder.Connect() || !decoder.InitDecoder())
            return false;
        sim.Send(TRobiLapSimulator::Identification(12));
        return WaitUntil([&] { return decoder.Online(); });
    }

    // Starts the heat and waits until the device got the clock reset and the decoder read its
    // answer, when it gives one.
    bool StartHeat(TRaceFixture& race) {
        const quint32 frames = decoder.Link().FramesSeen();
        race.Start();
        return WaitUntil(
            [&] { return sim.ResetRequests == 1 && (!sim.AnswerReset || decoder.Link().FramesSeen() > frames); });
    }

    // Sends the device's heartbeat and waits until the decoder took it.
    bool Heartbeat() {
        const quint32 frames = decoder.Link().FramesSeen();
        sim.Send(TRobiLapSimulator::Identification(12));
        return WaitUntil([&] { return decoder.Link().FramesSeen() == frames + 1; });
    }

    TNotingHost host;
    TRobiLapSimulator sim;
    TDecoder config;
    TRobiLap_ComDecoder decoder;
    qint64 heardAtMs = 0; // heat time of the last heartbeat
};
} // namespace

// The whole road of a passing: bytes on the line, the RobiLap decoder, the core's host, the race
// manager and the row in "laps".
TEST(Decoder_CoreHostTest, PassingsOnTheLineBecomeLapRowsOfTheRunningHeat) {
    TTempProgramFolder folder;
    TRaceFixture race({"1001", "1002"});
    TDecoderOnLine line(race);
    ASSERT_TRUE(line.StartOnline());
    TNotingHost& host = line.host;
    TRobiLapSimulator& sim = line.sim;
    TRobiLap_ComDecoder& decoder = line.decoder;

    race.Prepare(60);
    sim.Send(TRobiLapSimulator::Passing(1001, 700000, 5, 90)); // before the start: takes the base
    ASSERT_TRUE(WaitUntil([&] { return decoder.TimeBase() == 700000 && host.Passed.size() == 1; }));
    ASSERT_TRUE(line.StartHeat(race)); // resets the device clock through the hook
    // The passings come as the device's clock reads them.
    race.Clock().Advance(2500);
    sim.Send(TRobiLapSimulator::Passing(1001, 2000, 5, 90) + TRobiLapSimulator::Passing(1002, 2500, 4, 80));
    ASSERT_TRUE(WaitUntil([&] { return host.AllCounted(3); }));
    race.Clock().Advance(29500);
    sim.Send(TRobiLapSimulator::Passing(1001, 32000, 5, 90));
    ASSERT_TRUE(WaitUntil([&] { return host.AllCounted(4); }));
    // Counted from the clock reset, not read as 0 against the base of the old clock.
    const quint32 times[] = {700000, 2000, 2500, 32000};
    const std::vector<TPassingRow> rows = host.Rows();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[size_t(i)].Time, times[i]) << i;
    EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE AMBID_Source = 2 AND tx_nr = '1002' AND seq_nr = 3"), 1);
    EXPECT_GE(race.Count("SELECT COUNT(*) FROM laps WHERE AMBID_Source = 2 AND tx_nr = '1001'"), 2);
}

// The device's plug is pulled mid-heat and put back (its link re-pointed to a new terminal): the
// decoder shows Offline, comes back Online by itself, and every passing sent while it was online
// reaches "laps".
TEST(Decoder_CoreHostTest, ReplugMidHeatCountsEveryPassingSentWhileOnline) {
    TRaceFixture race({"1001", "1002", "1003"});
    TDecoderOnLine line(race);
    ASSERT_TRUE(line.StartOnline());
    TNotingHost& host = line.host;
    TRobiLapSimulator& sim = line.sim;
    TRobiLap_ComDecoder& decoder = line.decoder;
    race.Prepare(600);
    ASSERT_TRUE(line.StartHeat(race));

    // The device keeps its clock through the replug: its time is the heat's time.
    qint64 heatMs = 0;
    size_t sent = 0;
    std::vector<quint32> deviceTimes;
    const auto sendRound = [&] {
        // Sent as the device's clock reads the last of them; taken before the clock moves on.
        heatMs += 1200;
        race.AdvanceTo(heatMs);
        QByteArray bytes;
        quint32 deviceMs = quint32(heatMs) - 800;
        for (quint32 tx : {1001u, 1002u, 1003u}) {
            bytes += TRobiLapSimulator::Passing(tx, deviceMs, 5, 90);
            deviceTimes.push_back(deviceMs);
            deviceMs += 400;
            ++sent;
        }
        sim.Send(bytes);
        return WaitUntil([&] { return host.Rows().size() == sent; });
    };
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(sendRound());

    sim.Unplug();
    ASSERT_TRUE(WaitUntil([&] { return !decoder.Online() && !decoder.Connected(); }));
    race.Clock().Advance(1001);
    ASSERT_TRUE(sim.Plug());
    race.Clock().Advance(1001);
    ASSERT_TRUE(WaitUntil([&] { return decoder.Connected() && decoder.Synchronised(); }));
    sim.Send(TRobiLapSimulator::Identification(12));
    ASSERT_TRUE(WaitUntil([&] { return decoder.Online(); }));
    heatMs += 2002; // the replug's time on the device's clock
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(sendRound());
    ASSERT_TRUE(WaitUntil([&] { return host.AllCounted(sent); }));
    // Each at its time on the device's clock, which ran on through the replug.
    const std::vector<TPassingRow> rows = host.Rows();
    for (size_t i = 0; i < sent; ++i)
        EXPECT_EQ(rows[i].Time, deviceTimes[i]) << i;
    EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE group_id = ?", {race.Group()->Key}), qint64(sent));
    for (const char* tx : {"1001", "1002", "1003"})
        EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE tx_nr = ?", {tx}), 6) << tx;
}

namespace {
// Sends a passing at its device time, with the heat's virtual time moved along, and waits until
// the race logic took it.
void PassOnLine(TRaceFixture& race, TDecoderOnLine& line, quint32 tx, quint32 deviceMs, qint64 heatMs) {
    // The device announces itself every few seconds, as it does on the track; each heartbeat is
    // taken before the clock moves on, so the decoder never finds it silent.
    for (qint64 at = line.heardAtMs + 5000; at < heatMs; at += 5000) {
        race.AdvanceTo(at);
        ASSERT_TRUE(line.Heartbeat());
    }
    race.AdvanceTo(heatMs);
    line.heardAtMs = heatMs;
    const size_t before = line.host.Rows().size();
    line.sim.Send(TRobiLapSimulator::Identification(12) + TRobiLapSimulator::Passing(tx, deviceMs, 5, 90));
    ASSERT_TRUE(WaitUntil([&] { return line.host.Rows().size() == before + 1; }));
}
} // namespace

// The heat starts, the device is told to reset its clock, and a passing timed on the old clock is
// still on its way before the device confirms: it is stored uncounted and becomes nobody's start.
TEST(Decoder_CoreHostTest, OldClockPassingBeforeTheResetAnswerChangesNoLap) {
    TRaceFixture race({"1001", "1002"});
    TDecoderOnLine line(race);
    ASSERT_TRUE(line.StartOnline());
    race.Prepare(300);
    line.sim.Send(TRobiLapSimulator::Passing(1001, 700000, 5, 90));
    ASSERT_TRUE(WaitUntil([&] { return line.decoder.TimeBase() == 700000 && line.host.Passed.size() == 1; }));
    line.sim.AnswerReset = false;
    ASSERT_TRUE(line.StartHeat(race));
    // Timed on the old clock 50 ms before the start, read 100 ms after it.
    PassOnLine(race, line, 1001, 699950, 100);
    const quint32 frames = line.decoder.Link().FramesSeen();
    line.sim.Send(TRobiLapSimulator::Answer(0x82, 0));
    ASSERT_TRUE(WaitUntil([&] { return line.decoder.Link().FramesSeen() == frames + 1; }));
    PassOnLine(race, line, 1001, 2000, 2000);
    PassOnLine(race, line, 1001, 11070, 11070);
    PassOnLine(race, line, 1001, 20140, 20140);

    EXPECT_FALSE(line.host.Rows()[1].Counted);
    const TCore_RaceResults* results = race.Results("1001");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Laps, 2u);
    EXPECT_EQ(results->BestLap.Value(), 9070u);
    EXPECT_EQ(results->TotalTime.Value(), 18140u);
    EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE tx_nr = '1001' AND valid_lap = 1"), 2);
    EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE tx_nr = '1001' AND valid_lap = 0"), 2);
}

// Mid-heat one frame carries a time far behind the device's clock (a bad frame that passed the
// check): its own uncounted row, and no other time, lap or total moves.
TEST(Decoder_CoreHostTest, LoneStalePassingMidHeatChangesNothingButItsRow) {
    TRaceFixture race({"1001", "1002"});
    TDecoderOnLine line(race);
    ASSERT_TRUE(line.StartOnline());
    race.Prepare(300);
    ASSERT_TRUE(line.StartHeat(race));
    struct TPass {
        quint32 Tx;
        quint32 DeviceMs;
        qint64 HeatMs;
    };
    const TPass passes[] = {
        {1001, 2000, 2000},   {1002, 2500, 2500},   {1001, 11070, 11070}, {1002, 12000, 12000},
        {1002, 300, 15000}, // the odd frame
        {1001, 20140, 20140}, {1002, 21500, 21500}, {1001, 29210, 29210}, {1002, 31000, 31000},
    };
    for (const TPass& p : passes)
        PassOnLine(race, line, p.Tx, p.DeviceMs, p.HeatMs);

    EXPECT_FALSE(line.host.Rows()[4].Counted);
    const struct {
        const char* Tx;
        quint32 Best, Total;
    } expected[] = {{"1001", 9070, 27210}, {"1002", 9500, 28500}};
    for (const auto& e : expected) {
        const TCore_RaceResults* results = race.Results(e.Tx);
        ASSERT_NE(results, nullptr) << e.Tx;
        EXPECT_EQ(results->Laps, 3u) << e.Tx;
        EXPECT_EQ(results->BestLap.Value(), e.Best) << e.Tx;
        EXPECT_EQ(results->TotalTime.Value(), e.Total) << e.Tx;
    }
    EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE tx_nr = '1002' AND valid_lap = 0"), 2);
    EXPECT_EQ(line.host.Rows().size(), 9u);
}

// What the decoders write to the main log: the clock model's findings as information, what went
// wrong on the line (bytes dropped) as errors.
TEST(Decoder_CoreHostTest, DecoderLinesReachTheMainLogAsInformationOrError) {
    TRaceFixture race({"1001", "1002"});
    Core->SetLogManager(std::make_unique<TCore_LogManager>());
    TDecoderOnLine line(race);
    ASSERT_TRUE(line.StartOnline());
    race.Prepare(300);
    ASSERT_TRUE(line.StartHeat(race));
    PassOnLine(race, line, 1001, 2000, 2000);
    PassOnLine(race, line, 1001, 12000, 12000);
    race.AdvanceTo(14000);
    const size_t before = line.host.Passed.size();
    // Two stray bytes, and a time far behind the device's clock.
    line.sim.Send(QByteArray("\x00\x20", 2) + TRobiLapSimulator::Identification(12) +
                  TRobiLapSimulator::Passing(1002, 300, 5, 90));
    ASSERT_TRUE(WaitUntil([&] { return line.host.Passed.size() == before + 1; }));
    line.decoder.Link().LogDrops();
    const auto lineOf = [](const QString& text) {
        QFile file(TProgramFolder::File("Logfile/LogFile.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        for (const QString& l : QString::fromLatin1(file.readAll()).split("\r\n"))
            if (l.contains(text))
                return l;
        return QString();
    };
    const QString clockLine = lineOf("device time 300 ");
    EXPECT_TRUE(clockLine.contains(" [I] ")) << clockLine.toStdString();
    const QString dropLine = lineOf("2 received bytes dropped");
    EXPECT_TRUE(dropLine.contains(" [E] ")) << dropLine.toStdString();
}
