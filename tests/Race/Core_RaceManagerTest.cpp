#include "Core_RaceManager.h"

#include "Base_Decoder.h"
#include "Core.h"
#include "Core_CarNumberManager.h"
#include "Core_MasterData.h"
#include "Core_RaceConfig.h"
#include "Core_RaceResults.h"
#include "Data_Interface.h"
#include "Decoder_CoreHost.h"
#include "InterruptedHeatTexts.h"
#include "KVX_G_Scheme.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Lap.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "RaceFixture.h"
#include "Race_QualyRaceManager.h"
#include "Report_Heat.h"
#include "Report_InterruptedHeats.h"
#include "Report_RaceData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

// A passing whose time is not on the heat's clock (the decoder marks it stale): its own
// uncounted row with times 0; it starts nobody and times no lap. A new transponder's participant
// joins with that row.
TEST(Core_RaceManagerTest, StalePassingIsAnUncountedRowAndNobodysReference) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    const auto passStale = [&](const QString& tx, quint32 time) {
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = tx;
        lap->LTime = time;
        lap->StaleTime = true;
        race.Manager().ProcessPassing(std::move(lap));
    };
    passStale("1001", 60000);
    passStale("9999", 60000);
    race.PassAt("1001", 2000);
    passStale("1001", 500);
    race.PassAt("1001", 11070);
    race.PassAt("1001", 20140);

    TCore_RaceResults* results = race.Results("1001");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Laps, 2u);
    EXPECT_EQ(results->BestLap.Value(), 9070u);
    EXPECT_EQ(results->TotalTime.Value(), 18140u);
    ASSERT_NE(race.Member("9999"), nullptr);
    EXPECT_EQ(race.Results("9999")->Laps, 0u);
    EXPECT_FALSE(race.Results("9999")->ClockStarted());
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '9999' AND valid_lap = 0 AND l_time = 0"), 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001' AND valid_lap = 0 AND l_time = 0 "
                         "AND l_time_abs = 0"),
              2);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001'"), 5);
}

// A doubtful passing is stored uncounted at once; when its decoder counts it later, that row
// becomes the counted lap (no second row), and the laps after it go on from it.
TEST(Core_RaceManagerTest, HeldPassingCountedLaterRewritesItsRow) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    const auto pass = [&](const QString& tx, quint32 time, bool stale, quint32 holdId, bool recount) {
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = tx;
        lap->LTime = time;
        lap->StaleTime = stale;
        lap->HoldId = holdId;
        lap->Recount = recount;
        race.Manager().ProcessPassing(std::move(lap));
    };
    race.PassAt("1001", 2000);
    race.PassAt("1001", 20000);
    pass("1001", 0, true, 7, false); // held: its time is not known yet
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001' AND valid_lap = 0 AND l_time = 0"), 1);
    pass("1001", 38500, false, 7, true); // the decoder counts it
    race.PassAt("1001", 56000);
    pass("1001", 70000, false, 99, true); // nothing held under that id: a row of its own

    TCore_RaceResults* results = race.Results("1001");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Laps, 4u);
    EXPECT_EQ(results->LastLap.Value(), 14000u);
    EXPECT_EQ(results->TotalTime.Value(), 68000u);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001'"), 5);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001' AND valid_lap = 0 AND l_time = 0"), 0);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE lap_nr = 2 AND valid_lap = 1 AND l_time = 18500 AND "
                         "l_time_abs = 36500"),
              1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE lap_nr = 3 AND valid_lap = 1 AND l_time = 17500"), 1);
}

// A transponder new to the heat whose first time is doubtful: every passing is a row, the doubtful
// one uncounted until its decoder counts it, and then that row becomes the counted one.
TEST(Core_RaceManagerTest, NewTransponderWhoseFirstTimeIsDoubtfulGetsItsRow) {
    struct Case {
        const char* Name;
        bool CountedLater; // the decoder counts the held time later
        qint64 Rows, Counted;
    };
    const Case cases[] = {{"stays doubtful", false, 3, 1}, {"counted later", true, 3, 2}};
    for (const Case& c : cases) {
        TRaceFixture race({"1001"});
        race.Prepare();
        race.Start();
        const auto pass = [&](quint32 time, bool stale, quint32 holdId, bool recount) {
            auto lap = std::make_unique<TKVX_Lap>();
            lap->TxNr = "7777";
            lap->LTime = time;
            lap->StaleTime = stale;
            lap->HoldId = holdId;
            lap->Recount = recount;
            race.Manager().ProcessPassing(std::move(lap));
        };
        race.AdvanceTo(3000);
        pass(0, true, 4, false);
        ASSERT_NE(race.Member("7777"), nullptr) << c.Name;
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '7777' AND valid_lap = 0"), 1) << c.Name;
        if (c.CountedLater)
            pass(3000, false, 4, true);
        race.AdvanceTo(12000);
        pass(12000, false, 0, false);
        race.AdvanceTo(21000);
        pass(21000, false, 0, false);
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '7777'"), c.Rows) << c.Name;
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '7777' AND valid_lap = 1"), c.Counted) << c.Name;
        EXPECT_EQ(race.Results("7777")->Laps, quint32(c.Counted)) << c.Name;
    }
}

// Individual start, default track scheme (first passing only starts the clock), OffTime 3000.
TEST(Core_RaceManagerTest, IndividualStartCountsLapsWithTheMinimumLapTime) {
    struct Case {
        qint64 at;       // passing time
        quint32 laps;    // counted laps afterwards
        bool counted;    // the row's valid flag
        quint32 lapTime; // the row's lap time (l_time)
        quint32 total;   // the row's total (l_time_abs)
    };
    const Case cases[] = {
        {5000, 0, false, 5000, 5000},   // start passing: stored uncounted, sets the start
        {7000, 0, false, 2000, 2000},   // within the block of the start
        {25000, 1, true, 20000, 20000}, // lap 1: passing - start passing
        {27999, 1, false, 2999, 22999}, // 2999 ms after a lap: not counted
        {28000, 2, true, 3000, 23000},  // exactly the minimum lap time: counts
        {47000, 3, true, 19000, 42000},
    };
    TRaceFixture race;
    race.Prepare();
    race.Start();
    for (const Case& c : cases)
        race.PassAt("1001", c.at);

    TCore_RaceResults* results = race.Results("1001");
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Laps, 3u);
    EXPECT_EQ(results->BestLap.Value(), 3000u);
    EXPECT_EQ(results->TotalTime.Value(), 42000u);
    EXPECT_EQ(results->AverageLap.Value(), 14000u);
    EXPECT_EQ(results->ValidLapCount(), 3);

    int row = 0;
    race.Db().Client().SelectSql("SELECT lap_nr, valid_lap, l_time, l_time_abs, pilot_id, group_id, h_nr FROM laps "
                                 "ORDER BY key",
                                 {}, [&](const QSqlRecord& r) {
                                     ASSERT_LT(row, int(std::size(cases)));
                                     const Case& c = cases[row++];
                                     SCOPED_TRACE(c.at);
                                     EXPECT_EQ(r.value(0).toUInt(), c.laps);
                                     EXPECT_EQ(r.value(1).toBool(), c.counted);
                                     EXPECT_EQ(r.value(2).toUInt(), c.lapTime);
                                     EXPECT_EQ(r.value(3).toUInt(), c.total);
                                     EXPECT_EQ(r.value(4).toUInt(), race.Member("1001")->PilotId(3));
                                     EXPECT_EQ(r.value(5).toUInt(), race.Group()->Key);
                                     EXPECT_EQ(r.value(6).toUInt(), 1u);
                                 });
    EXPECT_EQ(row, int(std::size(cases)));
}

TEST(Core_RaceManagerTest, FirstPassingCountsWhenTheTrackSchemeSaysSo) {
    TRaceFixture race;
    race.GScheme().FirstPassingCounts = true;
    race.Prepare();
    race.Start();
    race.PassAt("1001", 4000);
    race.PassAt("1001", 24000);
    TCore_RaceResults* results = race.Results("1001");
    EXPECT_EQ(results->Laps, 2u);
    EXPECT_EQ(results->LastLap.Value(), 20000u);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE valid_lap = 1"), 2);
}

TEST(Core_RaceManagerTest, CommonStartFixesEveryClockAtTheFirstCompletedLap) {
    TRaceFixture race;
    race.HScheme().StartModeValue = 0;
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);  // starts 1001's clock (and the countdown)
    race.PassAt("1001", 21000); // first completed lap: fixes the common start for all
    TCore_RaceResults* first = race.Results("1001");
    TCore_RaceResults* second = race.Results("1002");
    EXPECT_EQ(first->Laps, 1u);
    EXPECT_TRUE(race.Manager().QualyRaceManager()->CommonStartFixed());
    EXPECT_EQ(race.Manager().QualyRaceManager()->CommonStartPassing(), 21000);
    ASSERT_TRUE(second->ClockStarted());
    EXPECT_EQ(second->StartPassing(), 21000);

    race.PassAt("1002", 23000); // first passing after the common start: sets the offset only
    EXPECT_EQ(second->Laps, 0u);
    EXPECT_EQ(second->FirstLapOffset(), 2000);
    race.PassAt("1002", 43000);
    EXPECT_EQ(second->Laps, 1u);
    EXPECT_EQ(second->LastLap.Value(), 20000u); // passing - start - first-lap offset
    EXPECT_EQ(second->TotalTime.Value(), 22000u);
}

TEST(Core_RaceManagerTest, TimeOverLetsEachDriverFinishWithHisCrossingLap) {
    TRaceFixture race;
    race.Prepare(60);
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.PassAt("1001", 41000);
    race.AdvanceTo(60000);
    EXPECT_TRUE(race.Manager().TimeOver());
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kTimeOver);
    EXPECT_FALSE(race.Manager().ClockTimerActive());

    race.PassAt("1001", 61000); // the crossing lap counts and finishes him
    TCore_RaceResults* results = race.Results("1001");
    EXPECT_EQ(results->Laps, 3u);
    EXPECT_EQ(results->State(), TCore_RaceResults::kFinished);
    EXPECT_TRUE(results->Finished());
    race.PassAt("1001", 81000); // later passings are stored uncounted
    EXPECT_EQ(results->Laps, 3u);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE valid_lap = 0"), 2);
}

TEST(Core_RaceManagerTest, AfterTimeRunsOutThenMarksEveryMemberDone) {
    TRaceFixture race;
    race.HScheme().ExtraTime = QTime(0, 0, 10);
    race.Prepare(30);
    race.Start();
    race.PassAt("1001", 1000);
    race.AdvanceTo(30000);
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kRunning);
    EXPECT_TRUE(race.Manager().AfterTimeTimerActive());
    EXPECT_EQ(race.Manager().AfterTimeSeconds(), 10);
    race.AdvanceTo(39000);
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kRunning);
    race.AdvanceTo(40000);
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kTimeOver);
    EXPECT_FALSE(race.Manager().AfterTimeTimerActive());
    EXPECT_TRUE(race.Results("1001")->Done());
    EXPECT_TRUE(race.Results("1002")->Done());
}

// The after-time must not outlive the heat it belongs to.
TEST(Core_RaceManagerTest, AbortAndFinishStopAndZeroTheAfterTime) {
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "abort" : "finish");
        TRaceFixture race;
        race.HScheme().ExtraTime = QTime(0, 0, 20);
        race.Prepare(10);
        race.Start();
        race.AdvanceTo(12000);
        ASSERT_TRUE(race.Manager().AfterTimeTimerActive());
        if (abort)
            race.Manager().AbortRace();
        else
            race.Manager().FinishRace(nullptr);
        EXPECT_FALSE(race.Manager().AfterTimeTimerActive());
        EXPECT_EQ(race.Manager().AfterTimeSeconds(), 0);

        race.Prepare(100);
        race.Start();
        race.AdvanceTo(40000);
        EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kRunning);
        EXPECT_FALSE(race.Results("1001")->Done());
    }
}

TEST(Core_RaceManagerTest, RaceTimeZeroNeverRunsOut) {
    TRaceFixture race;
    race.Prepare(0);
    race.Start();
    race.AdvanceTo(10000);
    EXPECT_FALSE(race.Manager().TimeOver());
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kRunning);
    EXPECT_EQ(race.Board().Clock().Elapsed, 10u);
}

// An idle driver's run is cleared, and his next passing starts a new run of the same heat; a
// driver without a passing is left alone.
TEST(Core_RaceManagerTest, IdleCheckRestartsOnlyIdleDriversAndKeepsTheHeatParameters) {
    TRaceFixture race;
    race.Config().MaxIdleTime = 30;
    race.HScheme().EndModeValue = 2;
    race.HScheme().TargetLaps = 7;
    race.HScheme().ExtraTime = QTime(0, 0, 5);
    race.Prepare(600);
    race.Start();
    const QDateTime quietStart = race.Results("1002")->StartTime();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    ASSERT_EQ(race.Results("1001")->Laps, 1u);

    race.AdvanceTo(51000); // 30 s after his last passing: not yet beyond the idle time
    EXPECT_EQ(race.Results("1001")->Laps, 1u);
    race.AdvanceTo(52500);
    TCore_RaceResults* idle = race.Results("1001");
    EXPECT_EQ(idle->Laps, 0u);
    EXPECT_EQ(idle->PassingCount(), 0);
    EXPECT_EQ(idle->DurationMs(), 600000);
    EXPECT_EQ(idle->EndMode(), 2);
    EXPECT_EQ(idle->TargetLaps(), 7);
    EXPECT_EQ(idle->ExtraTimeMs(), 5000);

    TCore_RaceResults* quiet = race.Results("1002");
    EXPECT_EQ(quiet->StartTime(), quietStart);
    EXPECT_EQ(quiet->EndMode(), 2);

    race.PassAt("1001", 60000); // new start
    race.PassAt("1001", 80000);
    EXPECT_EQ(idle->Laps, 1u);
    EXPECT_EQ(idle->LastLap.Value(), 20000u);
}

TEST(Core_RaceManagerTest, PassingWhilePreparedOnlyShowsBeforeStart) {
    TRaceFixture race;
    race.Prepare();
    race.Pass("1001", 500);
    EXPECT_EQ(race.Results("1001")->State(), TCore_RaceResults::kBeforeStart);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 0);
    // The first passing after a clock reset starts the race manager's clock.
    EXPECT_TRUE(race.Manager().ClockStarted());
    EXPECT_EQ(race.Manager().FirstPassingTime(), 500);
}

TEST(Core_RaceManagerTest, ProvisionalDriversAreNamedNumberedAndKeepTheirCarNumber) {
    TRaceFixture race;
    race.Prepare();
    race.Pass("7777", 100); // prepared: created, shown as passing before the start
    TKVX_UserAdds* first = race.Member("7777");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->AutoCreated);
    EXPECT_EQ(first->CurrentResults()->State(), TCore_RaceResults::kBeforeStart);
    EXPECT_GE(first->PilotId(3), TRace_QualyRaceManager::kProvisionalPilotIdBase);
    // The transponder's number of the program run (1) is held by a member: the next free one.
    const quint32 carNumber = first->CarNumber(3);
    EXPECT_EQ(carNumber, 4u);

    race.Start();
    race.PassAt("5555", 1000);
    TKVX_UserAdds* second = race.Member("5555");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CarNumber(3), 5u);
    EXPECT_NE(second->PilotId(3), first->PilotId(3));

    // The next heat: the window removes provisional members; the transponder comes back.
    race.FinishHeat();
    ASSERT_TRUE(race.Group()->RemoveAutoCreated(race.Member("7777")));
    race.Prepare();
    race.Start();
    race.PassAt("7777", 2000);
    ASSERT_NE(race.Member("7777"), nullptr);
    EXPECT_EQ(race.Member("7777")->CarNumber(3), carNumber);
}

TEST(Core_RaceManagerTest, NoProvisionalDriverAfterTheTimeIsOverOrWithoutAHeat) {
    for (const quint8 state : {TCore_RaceManager::kTimeOver, TCore_RaceManager::kNoHeat}) {
        TRaceFixture race;
        race.Prepare();
        race.Manager().SetHeatState(state);
        race.Pass("9999", 100);
        EXPECT_EQ(race.Member("9999"), nullptr);
        EXPECT_EQ(race.Group()->ParticipantCount(), 3);
    }
}

TEST(Core_RaceManagerTest, ProvisionalDriverTakesTheNameOfTheEntryWithThatTransponder) {
    TRaceFixture race;
    TCore_MasterData& master = race.Db().MasterData();
    auto* person = new TKVX_User;
    person->LastName = "Rossi";
    person->FirstName = "Vale";
    master.Users()->Add(person);
    auto* known = new TKVX_UserAdds(false);
    known->Transponder1 = "4646";
    known->SetUser(person);
    master.UserAdds()->Add(known);

    race.Prepare();
    race.Start();
    race.PassAt("4646", 1000);
    race.PassAt(" 77 ", 1200);
    const TKVX_UserAdds* named = race.Member("4646");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->Named);
    EXPECT_EQ(named->User()->LastName, "Rossi");
    EXPECT_EQ(named->User()->FirstName, "Vale");
    const TKVX_UserAdds* unnamed = race.Member(" 77 ");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_FALSE(unnamed->Named);
    EXPECT_EQ(unnamed->User()->LastName, "77");
}

// A Kyosho IC-Tag sends its tag as eight upper-case hexadecimal digits; the director may have
// typed it in lower case or without its leading zeros, and Persons keeps it without them. The
// passing finds the race-day participant who carries it, or names the provisional driver after
// the person who does.
TEST(Core_RaceManagerTest, TagFindsItsPersonHoweverItWasTyped) {
    struct Case {
        const char* Stored;
        const char* Sent;
    };
    const Case cases[] = {
        {"A1B2C3", "00A1B2C3"}, {"a1b2c3", "00A1B2C3"}, {"00a1b2c3", "00A1B2C3"}, {"12345", "00012345"}};
    for (const Case& c : cases) {
        for (const bool raceDay : {true, false}) {
            SCOPED_TRACE(std::string(c.Stored) + (raceDay ? " on the race day" : " in the master data only"));
            TRaceFixture race({"1001"});
            if (raceDay) {
                race.AddMember(c.Stored, "Kaiser");
            } else {
                auto* person = new TKVX_User;
                person->LastName = "Kaiser";
                person->FirstName = "First";
                race.Db().MasterData().Users()->Add(person);
                auto* entry = new TKVX_UserAdds(false);
                entry->Transponder1 = c.Stored;
                entry->SetUser(person);
                race.Db().MasterData().UserAdds()->Add(entry);
            }
            race.Prepare();
            race.Start();
            race.PassAt(c.Sent, 1000);
            race.PassAt(c.Sent, 21000);
            ASSERT_EQ(race.Group()->ParticipantCount(), 2);
            const TKVX_UserAdds* driver = race.Group()->GetParticipant(1);
            EXPECT_EQ(driver->AutoCreated, !raceDay);
            EXPECT_EQ(driver->User()->FullName(), "Kaiser First");
            EXPECT_EQ(driver->CurrentResults()->Laps, 1u);
            EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = ?", {driver->PilotId(3)}), 2);
        }
    }
}

// Car numbers are bytes: a transponder beyond the 255th gets no participant at all.
TEST(Core_RaceManagerTest, ProvisionalDriverIsCreatedWholeOrNotAtAll) {
    TRaceFixture race;
    QStringList errors;
    race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
    TCore_CarNumberManager* numbers = race.Db().CoreObject().CarNumberManager();
    for (int i = 0; i < 255; ++i)
        numbers->GetNumber(QString("seen-%1").arg(i));
    race.Prepare();
    race.Start();
    race.PassAt("8888", 1000);
    EXPECT_EQ(race.Member("8888"), nullptr);
    EXPECT_EQ(race.Group()->ParticipantCount(), 3);
    EXPECT_EQ(race.Group()->OrderCount(), 3);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 0);
    race.PassAt("seen-4", 2000); // a transponder that already has its number still joins
    ASSERT_NE(race.Member("seen-4"), nullptr);
    EXPECT_EQ(race.Member("seen-4")->CarNumber(3), 5u);
}

TEST(Core_RaceManagerTest, ForecastTrendAndOverdue) {
    TRaceFixture race({"1001"});
    race.HScheme().RankingModeValue = 0;
    race.Prepare(3000);
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    TCore_RaceResults* results = race.Results("1001");
    EXPECT_EQ(results->Forecast, 151u); // 3000 s at 20 s a lap
    EXPECT_EQ(results->Trend(), TCore_RaceResults::kSteady);
    race.PassAt("1001", 40000); // 19.0 s against an average of 19.5 s
    EXPECT_EQ(results->Trend(), TCore_RaceResults::kFaster);
    race.PassAt("1001", 61000); // 21.0 s against 20.0 s
    EXPECT_EQ(results->Trend(), TCore_RaceResults::kSlower);
    EXPECT_EQ(results->TrendText(), QString(QChar(0xEA)));
    // No lap for average + MediumTime: overdue.
    race.AdvanceTo(61000 + 20000 + 2999);
    EXPECT_NE(results->State(), TCore_RaceResults::kOverdue);
    race.AdvanceTo(61000 + 20000 + 3000);
    EXPECT_EQ(results->State(), TCore_RaceResults::kOverdue);
    EXPECT_EQ(results->LapProgressPercent(), 100);
}

TEST(Core_RaceManagerTest, ManualLapsCountWithoutBlocking) {
    TRaceFixture race({"1001"});
    race.Prepare();
    race.Start();
    TCore_RaceResults* results = race.Results("1001");
    const auto manual = [&](qint64 at) {
        race.AdvanceTo(at);
        TKVX_Lap lap;
        lap.TxNr = "1001";
        lap.LTime = quint32(results->CurrentPassingTime(0));
        lap.ManualLap = true;
        return results->AddManualLapIndividualStart(lap, 3);
    };
    ASSERT_TRUE(manual(5000)); // the first manual lap only sets the start
    EXPECT_EQ(results->Laps, 0u);
    ASSERT_TRUE(manual(6000)); // a manual lap is never blocked
    EXPECT_EQ(results->Laps, 1u);
    EXPECT_FALSE(results->BlockTimerActive());
    EXPECT_TRUE(results->IsCorrected(TKVX_Result::kCorrectedLaps));
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE manual_lap = 1"), 2);
}

TEST(Core_RaceManagerTest, BlackboardGridTakesAtMostFiftyRows) {
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QString::number(2000 + i);
    TRaceFixture race(many);
    race.Prepare();
    EXPECT_EQ(race.Board().RecordCount(), 50);
    const auto row = race.Board().GetRecord(49);
    EXPECT_EQ(row->Position, 50);
    EXPECT_EQ(row->CarNumber, 50);
    EXPECT_EQ(row->Driver, "Driver 2049 First");
    EXPECT_EQ(row->Info, "X");
    EXPECT_FALSE(race.Board().GetRecord(50).has_value());
}

// Deleting one driver's laps must never delete another's: the ids cannot meet.
TEST(Core_RaceManagerTest, ProvisionalPilotIdsNeverMeetOrdinaryPilotKeys) {
    TRaceFixture race(QStringList{});
    // The ordinary driver's pilot row gets key 2, the first number a provisional driver could get.
    race.Db().Client().ExecSql("INSERT INTO pilot (group_id) VALUES (0)");
    race.AddMember("1001", "Ordinary");
    race.Group()->SelectQualyHeat(1);
    ASSERT_EQ(race.Member("1001")->PilotId(3), 2u);
    race.Prepare();
    race.Start();
    race.PassAt("4242", 1000);
    race.PassAt("1001", 1500);
    TKVX_UserAdds* provisional = race.Member("4242");
    ASSERT_NE(provisional, nullptr);
    EXPECT_GE(provisional->PilotId(3), TRace_QualyRaceManager::kProvisionalPilotIdBase);
    ASSERT_TRUE(race.Group()->RemoveAutoCreated(provisional));
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001'"), 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '4242'"), 0);
}

TEST(Core_RaceManagerTest, GridOrderFollowsTheHeatState) {
    TRaceFixture race({"1001", "1002", "1003"});
    race.HScheme().RankingModeValue = 0; // by best lap
    race.Prepare();
    const auto carOrder = [&] {
        std::vector<quint32> numbers;
        for (const auto& row : race.Manager().QualyRaceManager()->GridModel().Rows())
            numbers.push_back(row.Number);
        return numbers;
    };
    EXPECT_EQ(carOrder(), (std::vector<quint32>{1, 2, 3}));

    race.Start();
    race.PassAt("1003", 1000);
    race.PassAt("1002", 1100);
    race.PassAt("1003", 20000); // 19.0
    race.PassAt("1002", 22100); // 21.0
    EXPECT_EQ(carOrder(), (std::vector<quint32>{3, 2, 1}));

    // Finished: the final order stays even if a later lap would change it.
    race.Manager().EndRaceTime();
    race.Group()->MarkHeatRun();
    race.Manager().FinishRace(nullptr);
    race.Manager().RefreshDisplay(true);
    EXPECT_EQ(carOrder(), (std::vector<quint32>{3, 2, 1}));
    EXPECT_FALSE(race.Manager().QualyRaceManager()->GridModel().UpdateOpen());
    EXPECT_EQ(race.Board().RecordCount(), 3);
    EXPECT_EQ(race.Board().GetRecord(0)->CarNumber, 3);
}

TEST(Core_RaceManagerTest, GridRanksByBestNWhileRunning) {
    TRaceFixture race({"1001", "1002"});
    race.HScheme().RankingModeValue = 1;
    race.HScheme().BestN = 2;
    race.Prepare(600);
    race.Start();
    const struct {
        const char* tx;
        qint64 at;
    } passings[] = {{"1001", 100},   {"1002", 200},   {"1002", 19200}, {"1001", 20100},
                    {"1002", 38200}, {"1001", 40100}, {"1001", 60100}};
    for (const auto& p : passings)
        race.PassAt(p.tx, p.at); // 1001: 3 laps of 20 s, 1002: 2 laps of 19 s
    const auto& rows = race.Manager().QualyRaceManager()->GridModel().Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Number, 2u);
    EXPECT_EQ(rows[0].BestN, "00:38.000");
    EXPECT_EQ(rows[1].BestN, "00:40.000");
}

// The end of a car's block renews its row alone: its row then shows what a whole refresh would,
// in the grid and to the peers.
TEST(Core_RaceManagerTest, EndOfABlockShowsInTheGridAsAWholeRefreshWould) {
    TRaceFixture race({"1001", "1002", "1003"});
    race.HScheme().RankingModeValue = 1;
    race.HScheme().BestN = 2;
    race.Prepare(600);
    race.Start();
    const struct {
        const char* tx;
        qint64 at;
    } passings[] = {{"1001", 100}, {"1002", 200}, {"1003", 300}, {"1002", 19200}, {"1001", 20100}, {"1003", 21300}};
    for (const auto& p : passings)
        race.PassAt(p.tx, p.at);
    const TRace_GridModel& grid = race.Manager().QualyRaceManager()->GridModel();
    const auto stateOf = [&](const char* tx) {
        for (const auto& row : grid.Rows())
            if (row.Entry == race.Member(tx))
                return row.State;
        return quint8(255);
    };
    ASSERT_EQ(stateOf("1003"), TCore_RaceResults::kBlocked);
    // Each block ends 3 s after its passing, between two periodic refreshes (every 500 ms from the
    // start).
    race.AdvanceTo(22250);
    EXPECT_EQ(stateOf("1002"), TCore_RaceResults::kRunning);
    EXPECT_EQ(stateOf("1001"), TCore_RaceResults::kBlocked);
    race.AdvanceTo(23150);
    EXPECT_EQ(stateOf("1001"), TCore_RaceResults::kRunning);
    EXPECT_EQ(stateOf("1003"), TCore_RaceResults::kBlocked);

    const std::vector<TRace_GridModel::TRow> shown = grid.Rows();
    std::vector<TInterfaceData> published;
    for (int i = 0; i < race.Board().RecordCount(); ++i)
        published.push_back(*race.Board().GetRecord(i));
    race.Manager().RefreshDisplay(true);
    const std::vector<TRace_GridModel::TRow>& whole = grid.Rows();
    ASSERT_EQ(shown.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].Entry, whole[i].Entry);
        EXPECT_EQ(shown[i].Number, whole[i].Number);
        EXPECT_EQ(shown[i].State, whole[i].State);
        // The other rows' bars move on at the next refresh.
        if (shown[i].Entry == race.Member("1001")) {
            EXPECT_EQ(shown[i].Progress, whole[i].Progress);
        }
        EXPECT_EQ(shown[i].Info, whole[i].Info);
        EXPECT_EQ(shown[i].Rounds, whole[i].Rounds);
        EXPECT_EQ(shown[i].BestN, whole[i].BestN);
        EXPECT_EQ(shown[i].RoundTime, whole[i].RoundTime);
        EXPECT_EQ(shown[i].AbsolutTime, whole[i].AbsolutTime);
    }
    ASSERT_EQ(int(published.size()), race.Board().RecordCount());
    for (size_t i = 0; i < published.size(); ++i) {
        SCOPED_TRACE(i);
        const TInterfaceData now = *race.Board().GetRecord(int(i));
        EXPECT_EQ(published[i].CarNumber, now.CarNumber);
        EXPECT_EQ(published[i].State, now.State);
        EXPECT_EQ(published[i].Laps, now.Laps);
        EXPECT_EQ(published[i].Progress, now.Progress);
    }
}

TEST(Core_RaceManagerTest, FinishWritesResultsAndHeatDataThenResetDeletesTheHeatRows) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.PassAt("1002", 1500);

    if (race.Manager().HeatState() == TCore_RaceManager::kRunning)
        race.Manager().EndRaceTime();
    race.Manager().StopAfterTime();
    race.Group()->MarkHeatRun();
    EXPECT_EQ(race.Manager().FinishRace(nullptr), "-");
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kNoHeat);
    EXPECT_EQ(race.Count("SELECT count(*) FROM results"), 3);
    EXPECT_EQ(race.Count("SELECT r_laps FROM results WHERE pilot_id = ?", {race.Member("1001")->PilotId(3)}), 1);
    EXPECT_EQ(race.Count("SELECT started FROM heat_data WHERE group_id = ? AND h_nr = 1", {race.Group()->Key}), 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 3);

    race.Manager().ResetHeat();
    EXPECT_EQ(race.Count("SELECT count(*) FROM results"), 0);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 0);
    EXPECT_EQ(race.Results("1001")->Laps, 0u);
}

TEST(Core_RaceManagerTest, AbortDeletesOnlyTheHeatsLaps) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.Db().Client().ExecSql("INSERT INTO results (group_id, h_nr) VALUES (?, 1)", {race.Group()->Key});
    race.Db().Client().ExecSql("INSERT INTO laps (group_id, h_nr) VALUES (?, 2)", {race.Group()->Key});
    race.Manager().AbortRace();
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kAborted);
    EXPECT_FALSE(race.Manager().ClockTimerActive());
    EXPECT_FALSE(race.Manager().RefreshTimerActive());
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE h_nr = 1"), 0);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE h_nr = 2"), 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM results"), 1);
    EXPECT_EQ(race.Results("1001")->Laps, 0u);
}

void RenameTable(TRaceFixture& race, const QString& from, const QString& to) {
    ASSERT_TRUE(race.Db().Client().ExecSql(QString("ALTER TABLE %1 RENAME TO %2").arg(from, to)));
}

// A lap whose row cannot be written counts and is reported; its row waits and is written, in
// its place, with the next passing that can be.
TEST(Core_RaceManagerTest, LapWhoseRowCannotBeWrittenCountsAndItsRowIsWrittenLater) {
    TRaceFixture race;
    QStringList errors;
    race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    ASSERT_EQ(race.Results("1001")->Laps, 1u);

    RenameTable(race, "laps", "laps_away");
    race.PassAt("1001", 41000);
    TCore_RaceResults* results = race.Results("1001");
    EXPECT_EQ(results->Laps, 2u);
    EXPECT_EQ(results->TotalTime.Value(), 40000u);
    EXPECT_EQ(results->PassingCount(), 3);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(race.Board().LapData().LapNumber, 2u);

    RenameTable(race, "laps_away", "laps");
    race.PassAt("1001", 61000);
    EXPECT_EQ(results->Laps, 3u);
    EXPECT_EQ(results->LastLap.Value(), 20000u);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 4);
    EXPECT_EQ(race.Count("SELECT lap_nr FROM laps WHERE l_time_abs = 40000 AND key = 3"), 2);
    EXPECT_EQ(race.Count("SELECT max(lap_nr) FROM laps"), 3);
    EXPECT_EQ(errors.size(), 1);
}

TEST(Core_RaceManagerTest, FailedResultsAreReportedAndTheHeatRowsStay) {
    TRaceFixture race;
    QStringList errors;
    race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    RenameTable(race, "results", "results_away");
    race.FinishHeat();
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_TRUE(race.Manager().KeepHeatRows());
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 2);
}

TEST(Core_RaceManagerTest, RowsStayUntilTheReportFileExists) {
    TRaceFixture race;
    QString reportFile;
    race.Manager().Hooks().CreateOnlineReport = [&](TKVX_Section*, TKVX_Group*, quint8) { return reportFile; };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    reportFile = "-";
    race.FinishHeat();
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 1);

    reportFile = race.Db().Folder().File("Reports/heat.html");
    QDir().mkpath(race.Db().Folder().File("Reports"));
    QFile file(reportFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    EXPECT_EQ(race.FinishHeat(), reportFile);
    // This run's rows go with its report; the first run's lap has no report and stays.
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM results"), 0);
}

// The progress window of a finish lets events run: driver 1001 passes at its first step.
class TPassingProgress : public TCore_RaceManager::TProgress {
public:
    TPassingProgress(TRaceFixture& race, qint64 passingTime) : FRace(race), FPassingTime(passingTime) {}
    void Show() override {}
    void ShowStep(int step, int) override {
        if (step == 1)
            FRace.Pass("1001", FPassingTime);
    }

private:
    TRaceFixture& FRace;
    qint64 FPassingTime;
};

// The progress window lets events run: passings arriving then are held and processed after
// the reset, never counted into the heat being stored.
TEST(Core_RaceManagerTest, PassingsDuringTheFinishAreHeldAndProcessedAfterTheReset) {
    class TLog : public TCore_RaceManager::TTxLog {
    public:
        bool LoggingOn() const override { return true; }
        void SetLogging(bool) override {}
        void ClearLog() override {}
        void LogPassing(const TKVX_Lap& lap, const TKVX_UserAdds*, int) override { Times.push_back(lap.LTime); }
        std::vector<quint32> Times;
    };
    TRaceFixture race;
    TLog log;
    race.Manager().SetTxLog(&log);
    race.Manager().Hooks().CreateProgress = [&](QObject*) { return std::make_unique<TPassingProgress>(race, 99000); };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.Manager().EndRaceTime();
    race.Group()->MarkHeatRun();
    race.Manager().FinishRace(nullptr);
    EXPECT_EQ(race.Manager().HeldPassingCount(), 1);
    EXPECT_EQ(race.Count("SELECT r_laps FROM results WHERE pilot_id = ?", {race.Member("1001")->PilotId(3)}), 1);
    EXPECT_EQ(log.Times.size(), 2u);

    race.Manager().ResetHeat();
    EXPECT_EQ(race.Manager().HeldPassingCount(), 0);
    ASSERT_EQ(log.Times.size(), 3u);
    EXPECT_EQ(log.Times.back(), 99000u);
    EXPECT_EQ(race.Results("1001")->Laps, 0u);
    race.Manager().SetTxLog(nullptr);
}

// An old passing (one still on the line after a clock reset, a decoder clock that restarted: its
// decoder marks it as not on the heat's clock) and one as old as the driver's start or last lap
// are stored uncounted: no 0 ms lap, no best lap, no place at the top of the grid; the next real
// passing counts from the last real one.
TEST(Core_RaceManagerTest, PassingOlderThanTheStartGivesNoHugeTimes) {
    struct Case {
        const char* Name;
        std::vector<qint64> Before; // passings of 1001 before the old one, at their own times
        qint64 Old;                 // passing time of the old passing, handed in at 60 s
        bool Stale;                 // its decoder marks it as not on the heat's clock
        quint32 Laps;               // counted laps after it
    };
    const Case cases[] = {
        {"older than the start", {50000}, 10000, true, 0},
        {"as old as the start", {50000}, 50000, false, 0},
        {"older than the last lap", {1000, 21000}, 5000, true, 1},
        {"as old as the last lap", {1000, 21000}, 21000, false, 1},
    };
    for (const Case& c : cases) {
        TRaceFixture race;
        race.Prepare();
        race.Start();
        race.PassAt("1002", 500);
        race.PassAt("1002", 10500); // 1002's best lap: 10 s, faster than any real lap of 1001
        for (qint64 at : c.Before)
            race.PassAt("1001", at);
        TCore_RaceResults* results = race.Results("1001");
        const quint32 bestBefore = results->BestLap.Value();
        race.AdvanceTo(60000);
        auto old = std::make_unique<TKVX_Lap>();
        old->TxNr = "1001";
        old->LTime = quint32(c.Old);
        old->StaleTime = c.Stale;
        race.Manager().ProcessPassing(std::move(old));
        EXPECT_EQ(results->Laps, c.Laps) << c.Name;
        EXPECT_EQ(results->BestLap.Value(), bestBefore) << c.Name;
        EXPECT_EQ(results->HasBestLap(), c.Laps > 0) << c.Name;
        EXPECT_EQ(race.Count("SELECT valid_lap FROM laps WHERE key = (SELECT max(key) FROM laps)"), 0) << c.Name;
        EXPECT_EQ(race.Manager().QualyRaceManager()->GridModel().Rows().front().Entry, race.Member("1002")) << c.Name;

        race.PassAt("1001", 80000);
        const qint64 last = c.Before.back();
        EXPECT_EQ(results->Laps, c.Laps + 1) << c.Name;
        EXPECT_EQ(results->LastLap.Value(), quint32(80000 - last)) << c.Name;
    }
}

// A heat that ends by laps is finished like any other: what arrives during the finish, or
// later while the print wizard shows, counts into no heat.
TEST(Core_RaceManagerTest, FinishedHeatEndingByLapsCountsNothingAfterTheFinish) {
    TRaceFixture race;
    race.HScheme().EndModeValue = 1;
    race.HScheme().TargetLaps = 5;
    race.Manager().Hooks().CreateProgress = [&](QObject*) { return std::make_unique<TPassingProgress>(race, 41000); };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    ASSERT_EQ(race.Manager().CountMode(), 1);
    race.FinishHeat();
    EXPECT_EQ(race.Manager().HeatState(), TCore_RaceManager::kNoHeat);
    EXPECT_EQ(race.Manager().HeldPassingCount(), 0);
    race.PassAt("1001", 61000); // the print wizard is still open
    race.PassAt("1002", 62000);
    EXPECT_EQ(race.Results("1001")->PassingCount(), 0);
    EXPECT_EQ(race.Results("1001")->Laps, 0u);
    EXPECT_EQ(race.Results("1002")->PassingCount(), 0);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 0);
}

// Manual laps of a driver who started late run from his own start passing, as decoder laps do.
TEST(Core_RaceManagerTest, ManualLapsOfALateStarterRunFromHisOwnStart) {
    TRaceFixture race({"1001"});
    race.Prepare();
    race.Start();
    race.PassAt("1001", 10000); // 10 s after the heat start
    TCore_RaceResults* results = race.Results("1001");
    race.AdvanceTo(40000);
    EXPECT_EQ(results->CurrentPassingTime(1), 40000);
    TKVX_Lap lap;
    lap.TxNr = "1001";
    lap.LTime = quint32(results->CurrentPassingTime(1));
    lap.ManualLap = true;
    ASSERT_TRUE(results->AddManualLapIndividualStart(lap, 3));
    EXPECT_EQ(results->Laps, 1u);
    EXPECT_EQ(results->LastLap.Value(), 30000u);
    EXPECT_EQ(results->TotalTime.Value(), 30000u);

    race.PassAt("1001", 60000);
    EXPECT_EQ(results->Laps, 2u);
    EXPECT_EQ(results->LastLap.Value(), 20000u);
    EXPECT_EQ(results->TotalTime.Value(), 50000u);
}

// A heat whose report could not be written keeps its rows. Neither abandoning a later run of
// the same heat (closing the window, the midnight restart) nor finishing it deletes them, and
// the later run's results replace the earlier ones instead of adding a second set.
TEST(Core_RaceManagerTest, KeptRowsOutliveLaterRunsOfTheHeatWhoseResultsReplaceTheirs) {
    TRaceFixture race;
    race.Manager().Hooks().CreateOnlineReport = [](TKVX_Section*, TKVX_Group*, quint8) { return QString("-"); };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.FinishHeat();
    ASSERT_TRUE(race.Manager().KeepHeatRows());
    ASSERT_EQ(race.Count("SELECT count(*) FROM laps"), 2);
    ASSERT_EQ(race.Count("SELECT count(*) FROM results"), 3);

    race.Manager().AbortRace(); // the window closes on the finished heat
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 2);

    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1002", 2000);
    race.Manager().AbortRace(); // the midnight restart abandons the running run
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 2);

    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.PassAt("1001", 41000);
    race.FinishHeat();
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 5);
    EXPECT_EQ(race.Count("SELECT count(*) FROM results WHERE group_id = ? AND h_nr = 1", {race.Group()->Key}), 3);
    EXPECT_EQ(race.Count("SELECT r_laps FROM results WHERE pilot_id = ?", {race.Member("1001")->PilotId(3)}), 2);
}

// The report of a heat shows every lap of its run once: not the laps an interrupted earlier run
// of the heat left in the database, nor those of a driver's run that the idle check restarted.
TEST(Core_RaceManagerTest, ReportShowsOnlyTheLapsOfTheHeatsOwnRun) {
    TRaceFixture race;
    race.Config().MaxIdleTime = 30;
    std::map<QString, int> lapsInReport;
    race.Manager().Hooks().CreateOnlineReport = [&](TKVX_Section* section, TKVX_Group* group, quint8) {
        const TReport_HeatInput in = TReport_RaceData::HeatInput(section, *group, TReport_PageInfo{},
                                                                 [](int id) { return QString::number(id); });
        for (const TReport_HeatDriver& driver : in.Members)
            lapsInReport[driver.FullName] = int(driver.LapList.size());
        return QString("-");
    };
    // Rows of an earlier run of the same heat that was interrupted (the program went down).
    for (quint32 ms : {20000u, 21000u})
        ASSERT_TRUE(race.Db().Client().ExecSql(
            "INSERT INTO laps (group_id, h_nr, pilot_id, valid_lap, l_time, tx_nr) VALUES (?, 1, ?, 1, ?, '1001')",
            {race.Group()->Key, race.Member("1001")->PilotId(3), ms}));
    race.Prepare(600);
    race.Start();
    // 1002 is idle for more than 30 s after 11.5 s: his run starts again with his next passing.
    const std::pair<QString, qint64> passings[] = {{"1001", 1000},  {"1002", 1500},  {"1002", 11500},
                                                   {"1001", 21000}, {"1001", 41000}, {"1001", 61000},
                                                   {"1002", 70000}, {"1001", 81000}, {"1002", 85000}};
    for (const auto& [transponder, at] : passings)
        race.PassAt(transponder, at);
    ASSERT_EQ(race.Results("1002")->Laps, 1u);
    race.FinishHeat();
    EXPECT_EQ(lapsInReport["Driver 1001 First"], 4);
    EXPECT_EQ(lapsInReport["Driver 1002 First"], 1);
}

// Two runs of heat 1 of one group that reached no page: the first finished but its report
// failed; the second did the same, was cut off, or was reported. At the next start every run
// without a page is a page of its own: its start, its three members with the laps that run
// counted, its time from its counted laps (not from the passing that came long after the first
// run's time was over), and the notice tells a finished run from one cut off.
TEST(Core_RaceManagerTest, EveryRunOfAHeatWithoutAPageIsItsOwnPageAtTheNextStart) {
    enum TEnd { kReportFails, kCutOff, kReported };
    struct Case {
        const char* Name;
        TEnd SecondRun;
        QStringList Notices; // without the file name
    };
    const Case cases[] = {
        {"two failed reports", kReportFails, {"unreported 4", "unreported 3"}},
        {"a failed report, then cut off", kCutOff, {"unreported 4", "reported 3"}},
        {"a failed report, then reported", kReported, {"unreported 4"}},
    };
    const QStringList drivers = {"1001", "1002", "1003"};
    using TPassings = std::vector<std::pair<QString, qint64>>;
    const TPassings runs[] = {
        {{"1001", 1000},
         {"1002", 1500},
         {"1001", 21000},
         {"1002", 22500},
         {"1001", 41000},
         {"1001", 66000},
         {"1001", 250000}},
        {{"1001", 1000}, {"1003", 2000}, {"1003", 25000}, {"1001", 30000}, {"1003", 48000}},
    };
    const QDateTime starts[] = {QDateTime(QDate(2026, 5, 2), QTime(10, 0)),
                                QDateTime(QDate(2026, 5, 2), QTime(10, 20))};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaceFixture race(drivers);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(race.Db().Client().ExecSql(
                "INSERT INTO users (key, last_name, first_name) VALUES (?, ?, 'First')", {i, drivers[i - 1]}));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(race.Db().Client().ExecSql(
                "INSERT INTO user_adds (key, user_id, transponder_id1) VALUES (?, ?, ?)", {i, i, drivers[i - 1]}));
        QString reportFile = "-";
        race.Manager().Hooks().CreateOnlineReport = [&](TKVX_Section*, TKVX_Group*, quint8) { return reportFile; };
        std::vector<std::map<QString, quint32>> counted(2);
        std::vector<qint64> heatSeconds(2);
        for (size_t run = 0; run < 2; ++run) {
            race.Clock().SetNow(starts[run]);
            race.Prepare(60);
            race.Start();
            for (const auto& [transponder, at] : runs[run])
                race.PassAt(transponder, at);
            for (const QString& tx : drivers) {
                counted[run][tx] = race.Results(tx)->Laps;
                heatSeconds[run] = std::max<qint64>(heatSeconds[run], race.Results(tx)->TotalTime.Value() / 1000);
            }
            if (run == 1 && c.SecondRun == kCutOff)
                break;
            if (run == 1 && c.SecondRun == kReported) {
                reportFile = race.Db().Folder().File("Reports/heat.html");
                QDir().mkpath(race.Db().Folder().File("Reports"));
                QFile file(reportFile);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
            race.FinishHeat();
        }
        ASSERT_EQ(counted[0]["1001"], 3u);
        ASSERT_GT(race.Count("SELECT max(l_time_abs) FROM laps WHERE valid_lap = 0") / 1000, heatSeconds[0] + 60);

        std::vector<TReport_HeatInput> pages;
        QStringList notices;
        const int written = TReport_InterruptedHeats::ReportAll(
            InterruptedHeatTexts, {},
            [&](const TReport_HeatInput& page) {
                pages.push_back(page);
                const QString name = race.Db().Folder().File(QString("Reports/page%1.html").arg(pages.size()));
                QDir().mkpath(race.Db().Folder().File("Reports"));
                QFile file(name);
                return file.open(QIODevice::WriteOnly) ? name : QString("-");
            },
            [&](quint8, const QString& text) { notices << text.section(" in ", 0, 0); });
        EXPECT_EQ(notices, c.Notices);
        ASSERT_EQ(written, int(c.Notices.size()));
        for (size_t run = 0; run < pages.size(); ++run) {
            const TReport_HeatInput& page = pages[run];
            EXPECT_EQ(page.GroupTitleText, "Group 1 - Interrupted heat") << run;
            EXPECT_EQ(page.Page.HeatStart, starts[run]) << run;
            EXPECT_EQ(page.Page.HeatElapsedSeconds, heatSeconds[run]) << run;
            ASSERT_EQ(page.Members.size(), 3) << run;
            for (int i = 0; i < 3; ++i) {
                const TReport_HeatDriver& driver = page.Members[i];
                EXPECT_EQ(driver.FullName, drivers[i] + " First") << run;
                EXPECT_EQ(driver.CarNumber, i + 1) << run;
                EXPECT_EQ(driver.Laps, counted[run][drivers[i]]) << run << " " << drivers[i].toStdString();
            }
        }
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 0);
        EXPECT_EQ(race.Count("SELECT count(*) FROM heat_run"), 0);
    }
}

TEST(Core_RaceManagerTest, LateJoinerOfACommonStartGetsNoNegativeRemainingTime) {
    TRaceFixture race;
    race.HScheme().StartModeValue = 0;
    race.Prepare(30);
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.AdvanceTo(80000); // well beyond the race time of the common start
    race.Manager().SetHeatState(TCore_RaceManager::kRunning);
    race.Pass("6060", 80000);
    TKVX_UserAdds* joiner = race.Member("6060");
    ASSERT_NE(joiner, nullptr);
    ASSERT_TRUE(joiner->CurrentResults()->ClockStarted());
    race.AdvanceTo(80001);
    EXPECT_TRUE(joiner->CurrentResults()->TimeOver());
    EXPECT_EQ(joiner->CurrentResults()->StartPassing(), 21000);
}

TEST(Core_RaceManagerTest, CountedLapsAndTheClockReachTheBlackboard) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    EXPECT_EQ(race.Board().LapData().Stamp, 0u); // an uncounted passing never does
    race.PassAt("1001", 21000);
    const auto lap = race.Board().LapData();
    EXPECT_EQ(lap.Name, "Driver 1001");
    EXPECT_EQ(lap.FirstName, "First");
    EXPECT_EQ(lap.CarNumber, 1u);
    EXPECT_EQ(lap.LapNumber, 1u);
    EXPECT_EQ(lap.LapTime, 20000u);
    EXPECT_EQ(lap.AbsoluteTime, 20000u);
    EXPECT_EQ(race.Board().Clock().Elapsed, 21u);
    // The peers hear the time really left of the 60 s heat, and the last ten-second call.
    EXPECT_EQ(race.Board().Clock().Remaining, 39u);
    EXPECT_EQ(race.Board().RemainingSeconds().Value, 40);
    EXPECT_GT(race.Board().Grid().Stamp, 0u);
    EXPECT_EQ(race.Board().RecordCount(), 3);
}

// A decoder without a device whose own thread hands over its passings, then rests until stopped.
class THandingDecoder : public TBase_Decoder {
public:
    using TBase_Decoder::TBase_Decoder;
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }

    std::vector<TDecoderPassing> ToHand; // set before start
    std::atomic<int> Handed{0};

protected:
    void Execute() override {
        for (const TDecoderPassing& p : ToHand) {
            HandOverPassing(p);
            ++Handed;
        }
        while (!Terminated())
            Rest(1000);
    }
};

// The core's host, noting the order in which passings reach the race logic.
struct TOrderHost : TDecoder_CoreHost {
    std::vector<std::pair<QString, quint32>> Taken;
    void ProcessPassing(const TDecoderPassing& passing) override {
        Taken.emplace_back(passing.TxNr, passing.Time);
        TDecoder_CoreHost::ProcessPassing(passing);
    }
};

TDecoderPassing PassingOf(const QString& transponder, quint32 time) {
    TDecoderPassing passing;
    passing.TxNr = transponder;
    passing.Time = time;
    return passing;
}

// Passings reach the heat only through the decoders' hand-over, which never waits for the window
// thread: decoder threads hand over while the window thread is busy, a stop never blocks, and
// every passing handed over reaches the heat once, in the order its decoder handed it over, even
// after the decoder is gone.
TEST(Core_RaceManagerTest, HandOverNeverBlocksAStopAndLosesOrReordersNoPassing) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    race.AdvanceTo(40000);
    TOrderHost host;
    auto stopped = std::make_unique<THandingDecoder>(host);
    THandingDecoder running(host);
    const quint32 times[] = {1000, 11000, 21000, 31000};
    for (const quint32 t : times) {
        stopped->ToHand.push_back(PassingOf("1001", t));
        running.ToHand.push_back(PassingOf("1002", t + 500));
    }
    const int count = int(std::size(times));
    stopped->start();
    running.start();
    // The window thread runs no event loop meanwhile: both threads are done all the same.
    QElapsedTimer waited;
    waited.start();
    while ((stopped->Handed < count || running.Handed < count) && waited.elapsed() < 5000)
        QThread::msleep(5);
    ASSERT_EQ(stopped->Handed.load(), count);
    ASSERT_EQ(running.Handed.load(), count);
    EXPECT_TRUE(host.Taken.empty());

    // A stop with its passings still queued returns at once; the decoder may even be gone.
    QElapsedTimer stopping;
    stopping.start();
    stopped->Stop();
    EXPECT_LT(stopping.elapsed(), 500);
    stopped.reset();
    // What the window thread hands over itself comes after what its decoder queued before.
    running.HandOverPassing(PassingOf("1002", 39500));

    waited.restart();
    while (host.Taken.size() < size_t(2 * count + 1) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.Taken.size(), size_t(2 * count + 1));
    std::map<QString, std::vector<quint32>> taken;
    for (const auto& [transponder, time] : host.Taken)
        taken[transponder].push_back(time);
    EXPECT_EQ(taken["1001"], std::vector<quint32>({1000, 11000, 21000, 31000}));
    EXPECT_EQ(taken["1002"], std::vector<quint32>({1500, 11500, 21500, 31500, 39500}));
    EXPECT_EQ(race.Results("1001")->PassingCount(), count);
    EXPECT_EQ(race.Results("1002")->PassingCount(), count + 1);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr IN ('1001', '1002')"), 2 * count + 1);
    running.Stop();
}

} // namespace

namespace {

TEST(Core_RaceManagerTest, NewMinimumLapTimeReachesTheTrackScheme) {
    TRaceFixture race;
    race.Config().SetOffTime(2500);
    EXPECT_EQ(race.GScheme().MinLapTime, 2500);
    EXPECT_EQ(TCore_RaceManager::OffTimeMs(), 2500u);
}

TEST(Core_RaceManagerTest, HeldBackRowsStillRenewTheGridStamp) {
    TRaceFixture race;
    race.Config().PublishFlag = true;
    race.Prepare();
    EXPECT_EQ(race.Board().RecordCount(), 0);
    EXPECT_NE(race.Board().Grid().Stamp, 0u);
    race.Config().PublishFlag = false;
    race.Manager().RefreshDisplay(true);
    EXPECT_EQ(race.Board().RecordCount(), 3);
}

} // namespace
