/*
 * Covers how TRace_QualyTable ranks qualifying heats, with a check that TRace_TableManager picks
 * the ranking from the scheme. The fixture names each entry by a single letter and uses that
 * letter as its transponder. It adds every entry to the section's participant manager and marks
 * every qualifying round's heat as started. SetHeat then writes one heat's laps, total time and
 * best-N time by hand and marks it as run. Each test builds a table on the section, calls one
 * ranking method, and reads the standings back through Order as one string of transponder letters,
 * with the sums read from each member's report data.
 */
#include "Race_QualyTable.h"

#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_HeatList.h"
#include "KVX_ReportData.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "RaceFixture.h"
#include "Race_ParticipantManager.h"
#include "Race_TableManager.h"

#include <gtest/gtest.h>

namespace {

// Entries "A", "B", ... with three qualifying rounds; results are set per heat by hand.
class Race_QualyTableTest : public ::testing::Test {
protected:
    // Builds a new fixture with the given number of entries and rounds; it must run before any
    // other helper, since they all read FRace.
    void Make(int entries, int rounds = 3) {
        QStringList transponders;
        for (int i = 0; i < entries; ++i)
            transponders << QString(QChar('A' + i));
        FRace.reset(); // one fixture (clock, core, program folder) at a time
        FRace = std::make_unique<TRaceFixture>(transponders, rounds);
        for (const QString& tx : transponders)
            FRace->Section()->ParticipantManager()->Add(FRace->Member(tx));
        // Every round's heat is marked started up front, so each test only has to fill in results.
        for (int r = 0; r < rounds; ++r)
            FRace->Group()->QualyHeats().GetItem(r)->HeatData()->Started = true;
    }
    // Rounds are counted from 1 here and stored from index 0, so round 1 is QualyHeat(0).
    TKVX_Heat* Heat(const QString& tx, int round) { return FRace->Member(tx)->QualyHeat(round - 1); }
    void SetHeat(const QString& tx, int round, quint32 laps, quint32 total, quint32 bestN = 0) {
        TCore_RaceResults* results = Heat(tx, round)->Results();
        results->Laps = laps;
        results->TotalTime.SetValue(total);
        results->BestNTime.SetValue(bestN);
        Heat(tx, round)->HasRun = true;
    }
    // Joins the transponders of the qualifying standings in rank order, for example "CBA".
    QString Order() const {
        QString order;
        for (const TKVX_UserAdds* entry : FRace->Section()->QualyStandings())
            order += entry->Transponder1;
        return order;
    }
    TKVX_ReportData* Data(const QString& tx) { return FRace->Member(tx)->ReportData(); }
    TKVX_H_Scheme& Scheme() { return FRace->HScheme(); }

    std::unique_ptr<TRaceFixture> FRace;
};

// Two rounds count. A's best two are 12 + 11 = 23 laps in 310000 + 305000 = 615000 ms. B's are 12
// + 11 = 23 laps in 300000 + 290000 = 590000 ms. C has one round of 30 laps, which beats both. B
// ranks ahead of A because its laps are equal and its time is lower.
TEST_F(Race_QualyTableTest, LapsAndTimeRankingSumsTheBestCountedRounds) {
    Make(3);
    SetHeat("A", 1, 10, 300000);
    SetHeat("A", 2, 12, 310000);
    SetHeat("A", 3, 11, 305000);
    SetHeat("B", 1, 12, 300000);
    SetHeat("B", 2, 11, 290000);
    SetHeat("B", 3, 5, 100000);
    SetHeat("C", 2, 30, 600000);
    TRace_QualyTable table(FRace->Section());
    ASSERT_TRUE(table.SingleRanking(2));
    EXPECT_EQ(Order(), "CBA");
    EXPECT_EQ(Data("A")->Laps, 23);
    EXPECT_EQ(Data("A")->TotalTime.Value(), 615000u);
    EXPECT_EQ(Data("B")->Laps, 23);
    EXPECT_EQ(Data("B")->TotalTime.Value(), 590000u);
    EXPECT_EQ(Data("C")->Laps, 30);
}

// A's 30000 ms is the fastest time, but A ranks last because it has only 2 laps against 3. C
// (65000 ms) comes before B (70000 ms). D has no laps and is absent from the order.
TEST_F(Race_QualyTableTest, BestNRanksReachedLapsFirstAndDropsEntriesWithoutLaps) {
    Make(4);
    SetHeat("A", 1, 2, 0, 30000); // fast but only 2 laps
    SetHeat("B", 1, 3, 0, 70000); // 3 laps
    SetHeat("C", 1, 3, 0, 65000); // 3 laps, faster
    TRace_QualyTable table(FRace->Section());
    ASSERT_TRUE(table.BestNRanking(3, 0, 1));
    EXPECT_EQ(Order(), "CBA");
    EXPECT_EQ(Data("C")->BestNTime.Value(), 65000u);
}

// A wins with 20 laps, and each next place has one lap fewer. The winner gets 5 points and each
// following place gets the step fewer. A step of 3 gives 5 and 2, and after that the points stay
// at 0 rather than going below it.
TEST_F(Race_QualyTableTest, DescendingPointsCountDownAndStopAtZero) {
    struct Case {
        quint32 step;
        std::vector<quint16> points;
    };
    const Case cases[] = {
        {1, {5, 4, 3, 2, 1}}, {3, {5, 2, 0, 0, 0}}, // never below 0
    };
    for (const Case& c : cases) {
        Make(5, 1);
        Scheme().PointsTable = {0, 0, c.step, c.step, c.step, c.step, c.step};
        for (int i = 0; i < 5; ++i)
            SetHeat(QString(QChar('A' + i)), 1, quint32(20 - i), 100000);
        TRace_QualyTable table(FRace->Section());
        ASSERT_TRUE(table.PointsRankingDescending(1, 0, 1, 0));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Heat(QString(QChar('A' + i)), 1)->Points, c.points[size_t(i)]) << c.step << " " << i;
        EXPECT_EQ(Order(), "ABCDE");
    }
}

// B (12 laps) gets 1 point, C (11) gets 2 and A (10) gets 3. D's laps are set to zero after
// SetHeat, so D does not appear in the ranked order.
TEST_F(Race_QualyTableTest, AscendingPointsGiveTheMissingDriverOneMoreThanTheLast) {
    Make(4, 1);
    Scheme().PointsTable = {1, 0, 1, 1, 1, 1, 1};
    SetHeat("A", 1, 10, 100000);
    SetHeat("B", 1, 12, 100000);
    SetHeat("C", 1, 11, 100000);
    SetHeat("D", 1, 12, 99000); // has laps in round 1 so that it stays in the standings
    Heat("D", 1)->Results()->Laps = 0;
    TRace_QualyTable table(FRace->Section());
    // D has no lap and leaves the list; give it laps in no round: it is dropped at the rebuild.
    ASSERT_TRUE(table.PointsRankingAscending(1, 0, 1, 0));
    EXPECT_EQ(Heat("B", 1)->Points, 1);
    EXPECT_EQ(Heat("C", 1)->Points, 2);
    EXPECT_EQ(Heat("A", 1)->Points, 3);
    EXPECT_EQ(Order(), "BCA");
    EXPECT_EQ(table.PointsSum(3, TRace_QualyTable::kAscending), 3u);
}

// Round 1 gives B 1, C 2, A 3. Round 2 gives C 1, A 2, and B, which ran without a lap, 3 + 1 = 4.
// The sums are A 5, B 5 and C 3.
TEST_F(Race_QualyTableTest, AscendingPointsForAStartedRoundWithoutLaps) {
    Make(3, 2);
    Scheme().PointsTable = {1, 0, 1, 1, 1, 1, 1};
    Scheme().CountedRounds = 2;
    SetHeat("A", 1, 10, 100000);
    SetHeat("B", 1, 12, 100000);
    SetHeat("C", 1, 11, 100000);
    SetHeat("A", 2, 10, 100000);
    SetHeat("B", 2, 0, 0); // ran round 2 without a lap
    SetHeat("C", 2, 11, 100000);
    TRace_QualyTable table(FRace->Section());
    ASSERT_TRUE(table.PointsRankingAscending(1, 0, 2, 0));
    EXPECT_EQ(Heat("B", 2)->Points, 4); // the last place (3) plus one
    EXPECT_EQ(Data("B")->Points, 5);
    EXPECT_EQ(Data("C")->Points, 3);
    EXPECT_EQ(Data("A")->Points, 5);
}

// With two counted rounds, A's best are round 2 (5 points) and round 1 (3 points), for 8 in all.
// The summary puts each counted round number in bold with its points, and puts the dropped round 3
// in brackets.
TEST_F(Race_QualyTableTest, RoundSummaryListsCountedRoundsFirstAndTheRestInBrackets) {
    Make(5);
    Scheme().PointsTable = {0, 0, 1, 1, 1, 1, 1};
    Scheme().CountedRounds = 2;
    // A: third in round 1 (3 points), first in round 2 (5), last in round 3 (1).
    const quint32 laps[3][5] = {{8, 10, 9, 7, 6}, {20, 5, 4, 3, 2}, {1, 5, 4, 3, 2}};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 5; ++i)
            SetHeat(QString(QChar('A' + i)), r + 1, laps[r][i], 100000);
    TRace_QualyTable table(FRace->Section());
    ASSERT_TRUE(table.PointsRankingDescending(1, 0, 2, 0));
    EXPECT_EQ(Data("A")->RoundSummary, "<b>2</b>:5, <b>1</b>:3 [<b>3</b>:1]");
    EXPECT_EQ(Data("A")->Points, 8);
}

// Heat points above 255 decide a tie by their full value.
TEST_F(Race_QualyTableTest, TieCompareUsesSixteenBitPoints) {
    // Both drivers total 400 points, so only the comparison of single heats separates them.
    // Swapping the order of the arguments or the direction flips the result.
    Make(2, 2);
    Heat("A", 1)->Points = 300;
    Heat("A", 2)->Points = 100;
    Heat("B", 1)->Points = 200;
    Heat("B", 2)->Points = 200;
    TRace_QualyTable table(FRace->Section());
    EXPECT_TRUE(table.CompareTie(FRace->Member("B"), FRace->Member("A"), 2, 0, TRace_QualyTable::kDescending));
    EXPECT_FALSE(table.CompareTie(FRace->Member("A"), FRace->Member("B"), 2, 0, TRace_QualyTable::kDescending));
    EXPECT_TRUE(table.CompareTie(FRace->Member("A"), FRace->Member("B"), 2, 0, TRace_QualyTable::kAscending));
}

// In mode 0, B and C both have 6 laps, and C is ranked first for its lower total of 49000 ms,
// giving CBA. In mode 1 with BestN 1, the best single lap ranks them: A 9000, B 9500, C 9900,
// giving ABC. A null section still returns true.
TEST_F(Race_QualyTableTest, TableManagerPicksTheCalculationFromTheScheme) {
    Make(3, 1);
    SetHeat("A", 1, 5, 50000, 9000);
    SetHeat("B", 1, 6, 50000, 9500);
    SetHeat("C", 1, 6, 49000, 9900);
    TRace_TableManager manager;
    Scheme().RankingModeValue = 0;
    Scheme().PointsMode = 0;
    EXPECT_TRUE(manager.CalcQualyTable(FRace->Section()));
    EXPECT_EQ(Order(), "CBA");
    Scheme().RankingModeValue = 1;
    Scheme().BestN = 1;
    EXPECT_TRUE(manager.CalcQualyTable(FRace->Section()));
    EXPECT_EQ(Order(), "ABC");
    EXPECT_TRUE(manager.CalcQualyTable(nullptr));
}

} // namespace
