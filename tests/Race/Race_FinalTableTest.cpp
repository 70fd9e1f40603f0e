/*
 * Checks how the final standings of a section are built from its final groups. The fixture wires
 * the scheme into the rule and the rule into a fresh section, adds groups through the section's
 * final group manager, and fills them with entries found or made by one-letter name. It marks
 * group heats as started and writes each entry's own heat results. Calculate then runs the table
 * manager, and the helpers read the standings back as names, positions or points. Looping tests
 * rebuild the section and entries for each case, while the scheme and rule carry over.
 */
#include "Race_FinalTable.h"

#include "Core_RaceResults.h"
#include "DatabaseFixture.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_HeatList.h"
#include "KVX_ReportData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_FinalManager.h"
#include "Race_TableManager.h"
#include "Race_Utils.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A section with final groups built by hand. Members are named by one letter; a placeholder
// shows as "_" in the standings.
class Race_FinalTableTest : public ::testing::Test {
protected:
    // The scheme and rule are held by pointer, so a test may set scheme fields at any point before
    // Calculate and the calculation sees them.
    Race_FinalTableTest() {
        FRule.SetFinalScheme(&FScheme);
        FSection = std::make_unique<TKVX_Section>();
        FSection->SetRule(&FRule);
    }
    // This runs before any member is destroyed, so the section goes while the entries, rule,
    // scheme and database fixture it may refer to still exist.
    ~Race_FinalTableTest() override { FSection.reset(); }

    // A linear search by Transponder1, so the same letter always yields the same entry, and an
    // unknown letter makes a new one owned by FEntries. The comparison is case-sensitive, so 'x'
    // and 'X' are different entries.
    TKVX_UserAdds* Entry(QChar name) {
        for (const auto& entry : FEntries)
            if (entry->Transponder1 == QString(name))
                return entry.get();
        FEntries.push_back(std::make_unique<TKVX_UserAdds>());
        FEntries.back()->Transponder1 = QString(name);
        return FEntries.back().get();
    }
    // A final group of the level and letter with one heat per level up to its own, or the
    // given number of heats.
    TKVX_Group* AddGroup(const QString& members, quint16 level, int letter, int heats = 0) {
        TRace_FinalManager* groups = FSection->FinalGroupManager();
        EXPECT_TRUE(groups->AddGroup(4, 1, false));
        TKVX_Group* group = groups->GetGroup(groups->GroupCount() - 1);
        group->FinalLevel = level;
        group->FinalLetterIndex = quint8(letter);
        for (QChar name : members)
            group->Append(Entry(name));
        group->EnsureFinalHeats(heats > 0 ? heats : FinalSizeIndex(level));
        return group;
    }
    static void Start(TKVX_Group* group, int heatIndex, quint8 rating = 0) {
        group->FinalHeats().GetItem(heatIndex)->HeatData()->Started = true;
        group->FinalHeats().GetItem(heatIndex)->HeatData()->Rating = rating;
    }
    static void StartLevel(TKVX_Group* group, quint8 rating = 0) {
        // Marks the last of the group's default heats, the heat of its own level. For a level 2
        // group that is heat 1, the index the ladder tests pass to SetHeat.
        Start(group, FinalSizeIndex(group->FinalLevel) - 1, rating);
    }
    // Writes into the entry's own final heat, not the group's. HasRun marks the result as run,
    // apart from the group heat's Started flag.
    void SetHeat(QChar name, int heatIndex, quint32 laps, quint32 total, quint32 bestLap = 0) {
        TKVX_Heat* heat = Entry(name)->FinalHeat(heatIndex);
        heat->Results()->Laps = laps;
        heat->Results()->TotalTime.SetValue(total);
        heat->Results()->BestLap.SetValue(bestLap);
        heat->HasRun = true;
    }
    QString Order() const {
        QString order;
        for (const TKVX_UserAdds* entry : FSection->FinalStandings())
            order += entry->IsPlaceholder() ? QStringLiteral("_") : entry->Transponder1;
        return order;
    }
    QString Positions() const {
        QStringList positions;
        // Positions come from each listed entry's report data, so shared places repeat, as in 1 2
        // 3 3 5 5.
        for (const TKVX_UserAdds* entry : FSection->FinalStandings())
            positions << QString::number(entry->ReportData()->Position);
        return positions.join(' ');
    }
    // Reads in the order of the given names, not of the standings, so a test can check members
    // whatever their place.
    QString Points(const QString& names) {
        QStringList points;
        for (QChar name : names)
            points << QString::number(Entry(name)->ReportData()->Points);
        return points.join(' ');
    }
    // Builds a new table manager each time. The result goes into the section, so a second call
    // recomputes the same section with whatever the test changed in between.
    bool Calculate() {
        TRace_TableManager manager;
        return manager.CalcFinalTable(FSection.get());
    }

    TDatabaseFixture FDb;
    TKVX_F_Scheme FScheme;
    TKVX_Rule FRule;
    // Owns every entry. Groups get raw pointers into it through Entry, so it must outlive the
    // section.
    std::vector<std::unique_ptr<TKVX_UserAdds>> FEntries;
    std::unique_ptr<TKVX_Section> FSection;
};

TEST_F(Race_FinalTableTest, SingleLadderListsRunGroupsAndQualifierPlaceholdersForTheRest) {
    FScheme.QualifiersMain = 2; // two of the main final's places are still to be decided
    // The main final's three members do not appear while it has not run; its places show as two
    // placeholders, one per qualifier.
    AddGroup("XYZ", 1, 26);
    TKVX_Group* half = AddGroup("PQRS", 2, 26);
    StartLevel(half);
    SetHeat('P', 1, 10, 300000);
    SetHeat('Q', 1, 11, 310000);
    SetHeat('R', 1, 11, 305000);
    SetHeat('S', 1, 9, 280000);
    ASSERT_TRUE(Calculate());
    // R and Q both have 11 laps, and R's 305000 beats Q's 310000; P with 10 laps and S with 9
    // follow.
    EXPECT_EQ(Order(), "__RQPS");
    EXPECT_EQ(Positions(), "1 2 3 4 5 6");
    EXPECT_EQ(Entry('R')->ReportData()->Laps, 11);
    EXPECT_EQ(Entry('R')->ReportData()->FinalLevel, 2);

    // Nothing has run: the main final shows its qualifiers, the last group all its members.
    half->FinalHeats().GetItem(1)->HeatData()->Started = false;
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(Order(), "______");
}

TEST_F(Race_FinalTableTest, DoubleFinalListsPairsBetterFirstSharingOnePosition) {
    FScheme.QualifiersMain = 2;
    AddGroup("MN", 1, 26);
    TKVX_Group* a = AddGroup("PQ", 2, 0);
    TKVX_Group* b = AddGroup("RS", 2, 1);
    StartLevel(a, 1);
    StartLevel(b);
    SetHeat('P', 1, 10, 300000);
    SetHeat('Q', 1, 9, 280000);
    SetHeat('R', 1, 11, 310000);
    SetHeat('S', 1, 9, 290000);
    ASSERT_TRUE(Calculate());
    // Places are paired across the two groups. The winners R (11 laps) and P (10) share position
    // 3, the seconds Q (9, 280000) and S (9, 290000) share 5, and the better of each pair is
    // listed first.
    EXPECT_EQ(Order(), "__RPQS");
    EXPECT_EQ(Positions(), "1 2 3 3 5 5");
}

TEST_F(Race_FinalTableTest, DoubleLadderWithAMissingGroupListsTheOtherAlone) {
    struct Case {
        int letter; // of the one group of the 1/2 final that exists
    };
    for (const Case c : {Case{0}, Case{1}}) {
        SCOPED_TRACE(c.letter);
        // This assignment releases the old section before the entries it used are cleared; the
        // scheme and rule carry over between cases.
        FSection = std::make_unique<TKVX_Section>();
        FSection->SetRule(&FRule);
        FEntries.clear();
        FScheme.QualifiersMain = 2;
        AddGroup("MN", 1, 26);
        TKVX_Group* half = AddGroup("PQ", 2, c.letter);
        StartLevel(half, 1);
        SetHeat('P', 1, 9, 300000);
        SetHeat('Q', 1, 10, 300000);
        ASSERT_TRUE(Calculate());
        // Whichever letter the lone group has, its members follow the two qualifier placeholders:
        // Q with 10 laps before P with 9.
        EXPECT_EQ(Order(), "__QP");
        EXPECT_EQ(Positions(), "1 2 3 4");
    }
}

// Final heats sum no best n: each listed member's best-n time is the best lap of his heat of
// the level, in single and double ladders alike; a best-n time set by a correction stays.
TEST_F(Race_FinalTableTest, LadderStandingsShowTheBestLapAsBestNTime) {
    struct Case {
        const char* name;
        bool mainRun;   // the main final has run, as a double final
        quint8 ratingA; // of the 1/2 final A (B always 0)
        const char* order;
    };
    for (const Case c : {Case{"single", false, 0, "__RPQS"}, Case{"double, pair merged", true, 0, "MNRPQS"},
                         Case{"double, pair interleaved", false, 1, "__RPQS"}}) {
        SCOPED_TRACE(c.name);
        FSection = std::make_unique<TKVX_Section>();
        FSection->SetRule(&FRule);
        FEntries.clear();
        FScheme.QualifiersMain = 2;
        TKVX_Group* main = AddGroup("MN", 1, 26);
        TKVX_Group* a = AddGroup("PQ", 2, 0);
        TKVX_Group* b = AddGroup("RS", 2, 1);
        if (c.mainRun)
            StartLevel(main, 1);
        StartLevel(a, c.ratingA);
        StartLevel(b);
        SetHeat('M', 0, 12, 300000, 24000);
        SetHeat('N', 0, 11, 300000, 25000);
        SetHeat('P', 1, 10, 300000, 19000);
        SetHeat('Q', 1, 9, 280000, 20500);
        // This is set after SetHeat, which writes only the best lap, so this corrected best-n time
        // is expected in place of Q's 20500 best lap.
        Entry('Q')->FinalHeat(1)->Results()->BestNTime.SetValue(41000); // corrected
        SetHeat('R', 1, 11, 310000, 18500);
        SetHeat('S', 1, 9, 290000, 21000);
        ASSERT_TRUE(Calculate());
        EXPECT_EQ(Order(), c.order);
        QStringList bestN;
        for (const TKVX_UserAdds* entry : FSection->FinalStandings())
            bestN << QString::number(entry->IsPlaceholder() ? 0 : entry->ReportData()->BestNTime.Value());
        EXPECT_EQ(bestN.join(' '), c.mainRun ? "24000 25000 18500 19000 41000 21000" : "0 0 18500 19000 41000 21000");
    }
}

// Letter finals counted by laps and time: the best-n column carries the best lap of the counted
// heats that have run. x: heats 2 (6 laps, best 18.0 s), 1 (5, 19.0 s) counted, 3 (4, 17.0 s)
// not; y ran heat 1 only (20.0 s).
TEST_F(Race_FinalTableTest, LetterFinalsByLapsAndTimeShowTheBestCountedLap) {
    FScheme.FinalTypeValue = 1;
    FScheme.FirstSetLastLetter = "Z";
    FScheme.FirstSet.CountedHeats = 2;
    FScheme.FirstSet.Counting = TKVX_F_Scheme::kLapsAndTime;
    TKVX_Group* a = AddGroup("xy", 1, 0, 3);
    // Only the group's first heat is started, yet x's results in heats 1 and 2 are weighed: 11
    // laps is 5 + 6, and 18000 is the better counted best lap.
    Start(a, 0);
    SetHeat('x', 0, 5, 100000, 19000);
    SetHeat('x', 1, 6, 110000, 18000);
    SetHeat('x', 2, 4, 90000, 17000);
    SetHeat('y', 0, 5, 100000, 20000);
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(Order(), "xy");
    EXPECT_EQ(Entry('x')->ReportData()->Laps, 11);
    EXPECT_EQ(Entry('x')->ReportData()->BestNTime.Value(), 18000u);
    EXPECT_EQ(Entry('y')->ReportData()->BestNTime.Value(), 20000u);
}

TEST_F(Race_FinalTableTest, LetterSetsCountWithTheirOwnSettings) {
    FScheme.FinalTypeValue = 1;
    FScheme.FirstSetLastLetter = "B";
    FScheme.FirstSet.CountedHeats = 1;
    FScheme.FirstSet.Counting = TKVX_F_Scheme::kLapsAndTime;
    FScheme.SecondSet.CountedHeats = 1;
    FScheme.SecondSet.Counting = TKVX_F_Scheme::kMorePointsBetter;
    FScheme.WinnerPoints = 10;
    TKVX_Group* a = AddGroup("ab", 1, 0, 1);
    AddGroup("cd", 1, 1, 1); // not run yet
    TKVX_Group* c = AddGroup("efg", 1, 2, 1);
    Start(a, 0);
    Start(c, 0);
    SetHeat('a', 0, 5, 100000);
    SetHeat('b', 0, 6, 110000);
    SetHeat('e', 0, 7, 120000);
    SetHeat('f', 0, 8, 130000);
    ASSERT_TRUE(Calculate());
    // b's 6 laps beat a's 5; the unrun cd group shows as two placeholders; f with 8 laps leads e
    // with 7, then g, who has not run.
    EXPECT_EQ(Order(), "ba__feg");
    EXPECT_EQ(Positions(), "1 2 3 4 5 6 7");
    // Only group c's set counts points and awards them: winner f gets WinnerPoints 10, e one
    // fewer, g nothing, while a and b get 0.
    EXPECT_EQ(Points("abefg"), "0 0 9 10 0");
    EXPECT_EQ(Entry('b')->ReportData()->Laps, 6);
    // Where points count, the summary puts the heat's points after the bold heat number, or - when
    // the member has not run. A laps-and-time summary is the heat number alone.
    EXPECT_EQ(Entry('f')->ReportData()->RoundSummary, "<b>1</b>:10");
    EXPECT_EQ(Entry('g')->ReportData()->RoundSummary, "<b>1</b>:-");
    EXPECT_EQ(Entry('a')->ReportData()->RoundSummary, "1");
}

TEST_F(Race_FinalTableTest, CombinedLetterListKeepsEachMembersOwnGroup) {
    FScheme.FinalTypeValue = 1;
    FScheme.StandingsMode = 1;
    FScheme.FirstSet.CountedHeats = 2;
    TKVX_Group* a = AddGroup("ab", 1, 0, 2);
    TKVX_Group* b = AddGroup("c", 1, 1, 2);
    AddGroup("d", 1, 2, 2);
    Start(a, 0);
    Start(b, 0);
    SetHeat('a', 0, 5, 100000);
    SetHeat('a', 1, 4, 90000);
    SetHeat('b', 0, 6, 110000);
    SetHeat('c', 0, 7, 120000);
    ASSERT_TRUE(Calculate());
    // One list across groups, ordered by laps: a's 5 + 4 = 9 ahead of c's 7 and b's 6. d's group
    // never started, so d shows as a placeholder.
    EXPECT_EQ(Order(), "acb_");
    EXPECT_EQ(Entry('a')->ReportData()->Laps, 9);
    EXPECT_EQ(Entry('a')->ReportData()->RoundSummary, "1, 2");
    EXPECT_EQ(Entry('b')->ReportData()->RoundSummary, "1, -");
    EXPECT_EQ(Entry('a')->ReportData()->FinalLetterIndex, 0);
    EXPECT_EQ(Entry('c')->ReportData()->FinalLetterIndex, 1);
}

TEST_F(Race_FinalTableTest, HeatPointsByPlaceNeverWrapBelowZero) {
    struct Case {
        TRace_FinalTable::TDirection direction;
        int winner;
        const char* points; // members t, u, v, w; w has not run
    };
    // t wins on 9 laps; u and v have 8 each, and u is quicker; w never ran. When more is better,
    // points drop by one per place from the winner's, so a winner's 1 leaves 0 for the rest
    // instead of wrapping. When fewer is better, the points are the place, and w gets 5, one more
    // than the group's four members.
    for (const Case c :
         {Case{TRace_FinalTable::kMoreIsBetter, 10, "10 9 8 0"}, Case{TRace_FinalTable::kMoreIsBetter, 1, "1 0 0 0"},
          Case{TRace_FinalTable::kFewerIsBetter, 10, "1 2 3 5"}}) {
        SCOPED_TRACE(c.points);
        FSection = std::make_unique<TKVX_Section>();
        FSection->SetRule(&FRule);
        FEntries.clear();
        TKVX_Group* group = AddGroup("wvut", 1, 0, 1);
        SetHeat('t', 0, 9, 100000);
        SetHeat('u', 0, 8, 100000);
        SetHeat('v', 0, 8, 110000);
        TRace_FinalTable table(FSection.get());
        table.AwardFinalHeatPoints(group, c.winner, c.direction);
        QStringList points;
        for (QChar name : QStringLiteral("tuvw"))
            points << QString::number(Entry(name)->FinalHeat(0)->Points);
        EXPECT_EQ(points.join(' '), c.points);
    }
}

TEST_F(Race_FinalTableTest, LetterFinalsWithoutGroupsOrWithoutALastLetterGiveAnEmptyList) {
    FScheme.FinalTypeValue = 1;
    EXPECT_TRUE(Calculate()); // no groups
    EXPECT_EQ(Order(), "");

    TKVX_Group* a = AddGroup("ab", 1, 0, 1);
    Start(a, 0);
    SetHeat('a', 0, 5, 100000);
    FScheme.FirstSet.CountedHeats = 1;
    ASSERT_TRUE(Calculate());
    EXPECT_EQ(Order(), "ab");
    // An empty last letter, or one that is not a letter, makes the calculation fail and empties
    // the standings the previous run left.
    for (const char* last : {"", "1"}) {
        SCOPED_TRACE(last);
        FScheme.FirstSetLastLetter = last;
        EXPECT_FALSE(Calculate());
        EXPECT_EQ(Order(), "");
    }
}

TEST_F(Race_FinalTableTest, NoStandingsTypeAndUnknownTypesLeaveTheListAlone) {
    TKVX_Group* a = AddGroup("ab", 1, 0, 1);
    Start(a, 0);
    ASSERT_TRUE(Calculate());
    ASSERT_EQ(Order(), "ab");
    FScheme.FinalTypeValue = 2; // no final standings
    EXPECT_TRUE(Calculate());
    EXPECT_EQ(Order(), "ab");
    TRace_FinalTable table(FSection.get());
    // Calculate with this argument reports failure and still leaves the standings of the last run.
    EXPECT_FALSE(table.Calculate(1));
    EXPECT_EQ(Order(), "ab");
}

TEST(Race_FinalManagerTest, ClearDeletesTheGroupsRowsAndTakesBackCarNumbers) {
    TDatabaseFixture db;
    TKVX_Section section;
    TKVX_UserAdds entry;
    TRace_FinalManager* groups = section.FinalGroupManager();
    // Unlike the fixture's groups, this one is added with true as the last argument, and its
    // groups and linkup rows are checked to exist.
    ASSERT_TRUE(groups->AddGroup(4, 1, true));
    TKVX_Group* group = groups->GetGroup(0);
    group->Append(&entry);
    // Appending gives the entry a car number for 4. Clear(true) is expected to set it back to 0
    // and to delete both kinds of rows.
    ASSERT_EQ(entry.CarNumber(4), 1u);
    const qint64 key = group->Key;
    ASSERT_GT(db.Scalar("select count(*) from groups where key = ?", {key}).toLongLong(), 0);
    ASSERT_GT(db.Scalar("select count(*) from linkup where group_id = ?", {key}).toLongLong(), 0);
    groups->Clear(true);
    EXPECT_EQ(groups->GroupCount(), 0);
    EXPECT_EQ(entry.CarNumber(4), 0u);
    EXPECT_EQ(db.Scalar("select count(*) from groups where key = ?", {key}).toLongLong(), 0);
    EXPECT_EQ(db.Scalar("select count(*) from linkup where group_id = ?", {key}).toLongLong(), 0);
    EXPECT_TRUE(TRace_FinalManager::DeleteGroupRows(0));
}

} // namespace
