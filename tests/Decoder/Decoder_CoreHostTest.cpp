#include "Decoder_CoreHost.h"
#include "Core.h"
#include "Core_RaceManager.h"
#include "Decoder.h"
#include "RaceFixture.h"
#include "RobiLapSimulator.h"
#include "RobiLap_ComDecoder.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {
// The core's host, noting what it hands on.
struct TNotingHost : TDecoder_CoreHost {
    std::vector<TDecoderPassing> Passed;
    void ProcessPassing(const TDecoderPassing& passing) override {
        Passed.push_back(passing);
        TDecoder_CoreHost::ProcessPassing(passing);
    }
};
} // namespace

// The whole road of a passing: bytes on the line, the RobiLap decoder, the core's host, the race
// manager and the row in "laps".
TEST(Decoder_CoreHostTest, PassingsOnTheLineBecomeLapRowsOfTheRunningHeat) {
    TTempProgramFolder folder;
    TRaceFixture race({"1001", "1002"});
    TNotingHost host;
    TRobiLapSimulator sim;
    TDecoder config;
    config.SetComDevice(sim.PortPath());
    config.BaudRate = 38400;
    TRobiLap_ComDecoder decoder(host);
    decoder.Config = &config;
    race.Manager().Hooks().ResetDecoderTime = [&] { decoder.ResetDecoderTime(); };
    ASSERT_TRUE(decoder.Connect());
    ASSERT_TRUE(decoder.InitDecoder());
    sim.Send(TRobiLapSimulator::Identification(12));
    ASSERT_TRUE(WaitUntil([&] { return decoder.Online(); }));

    race.Prepare(60);
    sim.Send(TRobiLapSimulator::Passing(1001, 700000, 5, 90)); // before the start: takes the base
    ASSERT_TRUE(WaitUntil([&] { return decoder.TimeBase() == 700000; }));
    race.Start(); // resets the device clock through the hook
    ASSERT_TRUE(WaitUntil([&] { return sim.ResetRequests == 1; }));
    sim.Send(TRobiLapSimulator::Passing(1001, 2000, 5, 90) + TRobiLapSimulator::Passing(1002, 2500, 4, 80) +
             TRobiLapSimulator::Passing(1001, 32000, 5, 90));
    ASSERT_TRUE(WaitUntil([&] { return host.Passed.size() == 4; }));
    // Counted from the clock reset, not read as 0 against the base of the old clock.
    const quint32 times[] = {700000, 2000, 2500, 32000};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.Passed[size_t(i)].Time, times[i]) << i;
    EXPECT_EQ(race.Count("SELECT COUNT(*) FROM laps WHERE AMBID_Source = 2 AND tx_nr = '1002' AND seq_nr = 3"), 1);
    EXPECT_GE(race.Count("SELECT COUNT(*) FROM laps WHERE AMBID_Source = 2 AND tx_nr = '1001'"), 2);
    decoder.Stop();
    decoder.Disconnect();
}
