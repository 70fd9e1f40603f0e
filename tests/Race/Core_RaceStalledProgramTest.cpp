// A program that did not run for a while (stopped, suspended, swapped out): its timers fire once
// when it goes on, and what the drivers passed meanwhile arrives then. The heat clock, the
// after-time, the live results and the idle check go by the time really gone.

#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Data_Interface.h"
#include "KVX_H_Scheme.h"
#include "RaceFixture.h"

#include <QTime>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Core_RaceStalledProgramTest, HeatClockShowsTheTimeReallyGoneAndRunsOutOnce) {
    TRaceFixture race;
    race.Prepare(60);
    int ticks = 0;
    int timeUps = 0;
    race.Manager().Hooks().OnClockTick = [&] { ++ticks; };
    race.Manager().Hooks().OnTimeUp = [&] { ++timeUps; };
    race.Start();
    race.AdvanceTo(10000);
    EXPECT_EQ(race.Manager().ElapsedSeconds(), 10);

    ticks = 0;
    race.Clock().Stall(30500); // on at 40.5 s
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(race.Manager().ElapsedSeconds(), 40);
    EXPECT_EQ(race.Manager().RemainingSeconds(), 20);
    EXPECT_EQ(race.Board().Clock().Elapsed, 40u);
    EXPECT_EQ(race.Board().Clock().Remaining, 20u);
    // The next tick comes at the next whole second of the heat, one update per tick.
    race.AdvanceTo(40999);
    EXPECT_EQ(ticks, 1);
    race.AdvanceTo(41000);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(race.Manager().ElapsedSeconds(), 41);
    EXPECT_EQ(race.Board().Clock().Remaining, 19u);
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kRunning);

    race.Clock().Stall(30000); // across the end of the 60 s
    EXPECT_TRUE(race.Manager().TimeOver());
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kTimeOver);
    EXPECT_EQ(timeUps, 1);
    EXPECT_EQ(race.Manager().ElapsedSeconds(), 60); // the clock stops at the race time
    EXPECT_EQ(race.Board().Clock().Elapsed, 60u);
    EXPECT_EQ(race.Board().Clock().Remaining, 0u);
    EXPECT_FALSE(race.Manager().ClockTimerActive());
    race.AdvanceTo(120000);
    EXPECT_EQ(timeUps, 1);
    EXPECT_EQ(race.Manager().ElapsedSeconds(), 60);
}

// The after-time counts from the moment the race time was really over: a stall across the end
// finishes the heat on time.
TEST(Core_RaceStalledProgramTest, AfterTimeCountsFromTheRealEndOfTheRaceTime) {
    struct Case {
        const char* Name;
        qint64 StallFrom, StallMs;
        bool OverAfterStall; // the heat is finished right after the stall
        qint32 AfterTimeLeft;
    };
    const Case cases[] = {
        {"across the end", 25000, 10000, false, 5},
        {"across the end and the after-time", 25000, 25000, true, 0},
        {"within the after-time", 32000, 6000, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaceFixture race;
        race.HScheme().ExtraTime = QTime(0, 0, 10);
        race.Prepare(30);
        race.Start();
        race.PassAt("1001", 1000);
        race.AdvanceTo(c.StallFrom);
        race.Clock().Stall(c.StallMs);
        EXPECT_TRUE(race.Manager().TimeOver());
        EXPECT_EQ(race.Manager().AfterTimeSeconds(), c.AfterTimeLeft);
        EXPECT_EQ(race.Manager().HeatState(),
                  c.OverAfterStall ? TCore_RaceManager::kTimeOver : TCore_RaceManager::kRunning);
        EXPECT_EQ(race.Results("1001")->Done(), c.OverAfterStall);
        race.AdvanceTo(39999);
        EXPECT_EQ(race.Manager().HeatState() == TCore_RaceManager::kTimeOver, c.OverAfterStall);
        race.AdvanceTo(40000);
        EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kTimeOver);
        EXPECT_FALSE(race.Manager().AfterTimeTimerActive());
        EXPECT_TRUE(race.Results("1001")->Done());
        EXPECT_TRUE(race.Results("1002")->Done());
    }
}

// A driver passes while the program does not run; his passings arrive when it goes on, after the
// timers that came due meanwhile have fired. The minimum lap time goes by the passing times.
TEST(Core_RaceStalledProgramTest, MinimumLapTimeGoesByThePassingTimes) {
    struct Case {
        const char* Name;
        int StartMode;              // 1 individual, 0 common start
        std::vector<qint64> Before; // passings handed in as they happen
        qint64 StallFrom, StallMs;  // the program does not run
        std::vector<qint64> After;  // passings of the stall, handed in when it goes on
        quint32 Laps, LastLap, Total;
    };
    const Case cases[] = {
        {"individual, start and lap in the stall", 1, {}, 2000, 30000, {5000, 25000}, 1, 20000, 20000},
        {"individual, in the block of a lap", 1, {1000, 21000}, 21500, 20000, {22000, 39000}, 2, 18000, 38000},
        {"common, start and lap in the stall", 0, {}, 2000, 30000, {5000, 25000}, 1, 20000, 20000},
        {"common, in the block of a lap", 0, {1000, 21000}, 21500, 20000, {22000, 39000}, 2, 18000, 38000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaceFixture race;
        race.HScheme().StartModeValue = c.StartMode;
        race.Prepare(600);
        race.Start();
        for (const qint64 at : c.Before)
            race.PassAt("1001", at);
        race.AdvanceTo(c.StallFrom);
        race.Clock().Stall(c.StallMs);
        for (const qint64 at : c.After)
            race.Pass("1001", at);
        const TCore_RaceResults* results = race.Results("1001");
        EXPECT_EQ(results->Laps, c.Laps);
        EXPECT_EQ(results->LastLap.Value(), c.LastLap);
        EXPECT_EQ(results->TotalTime.Value(), c.Total);
        // Every passing is a row.
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001'"),
                  qint64(c.Before.size() + c.After.size()));
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE valid_lap = 1"), qint64(c.Laps));
    }
}

// Common start: a driver's own race time ends in the stall; his extra time runs from that end,
// not from when the program went on.
TEST(Core_RaceStalledProgramTest, ExtraTimeOfACommonStartRunsFromTheRealEnd) {
    struct Case {
        qint64 PassAt;
        quint32 Laps; // his laps afterwards
        bool Done;
    };
    const Case cases[] = {
        {40000, 2, false}, // within his 10 s of extra time: the finishing lap
        {41500, 1, true},  // beyond it: he is done
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PassAt);
        TRaceFixture race;
        race.HScheme().StartModeValue = 0;
        race.HScheme().ExtraTime = QTime(0, 0, 10);
        race.Prepare(30);
        race.Start();
        race.PassAt("1001", 1000); // his race time runs out at 31 s
        race.PassAt("1002", 3000); // the heat's countdown starts again: out at 33 s, after-time to 43 s
        race.PassAt("1001", 21000);
        race.AdvanceTo(29000);
        race.Clock().Stall(6000);
        EXPECT_TRUE(race.Results("1001")->TimeOver());
        race.PassAt("1001", c.PassAt);
        EXPECT_EQ(race.Results("1001")->Laps, c.Laps);
        EXPECT_EQ(race.Results("1001")->Done(), c.Done);
        EXPECT_FALSE(race.Results("1002")->Done());
    }
}

// The idle check that comes when the program goes on does not clear the run of a driver whose
// passings of that time have not been handed in yet; the next check judges.
TEST(Core_RaceStalledProgramTest, IdleCheckWaitsForWhatCameDuringAStall) {
    TRaceFixture race;
    race.Config().MaxIdleTime = 30;
    race.Prepare(600);
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.AdvanceTo(22000);
    race.Clock().Stall(40000); // on at 62 s
    race.Pass("1001", 40000);
    race.Pass("1001", 60000);
    race.AdvanceTo(64000);
    TCore_RaceResults* results = race.Results("1001");
    EXPECT_EQ(results->Laps, 3u);
    EXPECT_EQ(results->TotalTime.Value(), 59000u);
    // Really idle: cleared by the checks after the stall.
    race.AdvanceTo(62000 + 32000);
    EXPECT_EQ(results->Laps, 0u);
}

} // namespace
