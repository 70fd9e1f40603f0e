/*
 * Tests how training results become a ranking. The fixture builds one section with a two-round
 * scheme, one counted heat and best 3 laps. SetHeat writes a member's result into one heat and
 * marks the heat as run, and Order reads the standings back as a string of names. Each test clears
 * the standings and then computes the table, either through TRace_TableManager or directly through
 * TRace_TrainingTable. It then checks the order, each member's report data, and the input that
 * TReport_RaceData::TrainingInput builds for the report.
 */
#include "Race_TrainingTable.h"

#include "Core_RaceResults.h"
#include "DatabaseFixture.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_ReportData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"
#include "Race_TableManager.h"
#include "Report_RaceData.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One training group of two heats with members A, B and C (C never counts a lap).
class Race_TrainingTableTest : public ::testing::Test {
protected:
    Race_TrainingTableTest() {
        FScheme.Rounds = 2;
        FScheme.CountedHeats = 1;
        FScheme.BestN = 3;
        // The rule keeps a pointer to FScheme and the section one to FRule, so a test can change
        // FScheme afterwards and the next table computation sees the change.
        FRule.SetTrainingScheme(&FScheme);
        FSection = std::make_unique<TKVX_Section>();
        FSection->SetRule(&FRule);
        EXPECT_TRUE(FSection->TrainingGroupManager()->AddGroup(2, 1, false));
        TKVX_Group* group = FSection->TrainingGroupManager()->GetGroup(0);
        EXPECT_EQ(group->TrainingHeatCount(), 2);
        // Transponder1 carries the member's name so that Order can spell the standings; each entry
        // joins both the group and the section's participants.
        for (const char* name : {"A", "B", "C"}) {
            FEntries.push_back(std::make_unique<TKVX_UserAdds>());
            FEntries.back()->Transponder1 = name;
            group->Append(FEntries.back().get());
            FSection->ParticipantManager()->Add(FEntries.back().get());
        }
        // Runs after all three members are appended, so each of them has the two training heats
        // that SetHeat reaches by index.
        group->EnsureTrainingHeats(2);
    }
    // Frees the section while the scheme, rule, entries and database fixture it was given still
    // exist.
    ~Race_TrainingTableTest() override { FSection.reset(); }

    // Entry and heat are zero-based indices into FEntries and the member's heats; times are in
    // milliseconds, e.g. 300000 for 300 s.
    void SetHeat(int entry, int heat, quint32 laps, quint32 total, quint32 bestN) {
        TCore_RaceResults* results = FEntries[size_t(entry)]->TrainingHeat(heat)->Results();
        results->Laps = laps;
        results->TotalTime.SetValue(total);
        results->BestNTime.SetValue(bestN);
        FEntries[size_t(entry)]->TrainingHeat(heat)->HasRun = true;
    }
    // Example: B ranked ahead of A gives "BA".
    QString Order() const {
        QString order;
        for (const TKVX_UserAdds* entry : FSection->TrainingStandings())
            order += entry->Transponder1;
        return order;
    }

    // Kept alive for the whole test, as the first member constructed and the last destroyed.
    TDatabaseFixture FDb;
    TKVX_T_Scheme FScheme;
    TKVX_Rule FRule;
    std::vector<std::unique_ptr<TKVX_UserAdds>> FEntries;
    std::unique_ptr<TKVX_Section> FSection;
};

TEST_F(Race_TrainingTableTest, RankingModeOfTheTrainingSchemePicksTheRanking) {
    SetHeat(0, 0, 10, 300000, 60000);
    SetHeat(0, 1, 12, 310000, 58000);
    SetHeat(1, 0, 12, 300000, 59000);
    SetHeat(1, 1, 3, 50000, 59500);
    struct Case {
        quint8 mode;
        const char* order;
        qint32 lapsOfA; // counted laps of A: its best heat, or at most n in best n
    };
    // Laps and time: both best heats have 12 laps, B's is quicker. Best 3 laps: A's 58.000 beats B's 59.000.
    for (const Case c : {Case{0, "BA", 12}, Case{2, "BA", 12}, Case{1, "AB", 3}}) {
        SCOPED_TRACE(int(c.mode));
        // Each pass starts from empty standings so that one mode's ranking cannot carry into the
        // next.
        FSection->TrainingStandings().Clear();
        FScheme.RankingModeValue = c.mode;
        TRace_TableManager manager;
        EXPECT_TRUE(manager.CalcTrainingTable(FSection.get()));
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(FEntries[0]->ReportData()->Laps, c.lapsOfA);
    }
    // Mode 1 ran last, so A's report keeps the 58000 ms best-3 time of its second heat.
    EXPECT_EQ(FEntries[0]->ReportData()->BestNTime.Value(), 58000u);
}

TEST_F(Race_TrainingTableTest, OnlyMembersWithATrainingCarNumberAreRanked) {
    SetHeat(0, 0, 10, 300000, 0);
    SetHeat(1, 0, 11, 300000, 0);
    FEntries[1]->SetCarNumber(0, 2);
    TRace_TrainingTable table(FSection.get());
    ASSERT_TRUE(table.SingleRanking(1));
    EXPECT_EQ(Order(), "A");
}

TEST_F(Race_TrainingTableTest, StandingsKeepTheHeatsRunInCountedOrderForTheRanking) {
    // A's second heat is its better one by laps and by its best 3 laps; B ran only the first;
    // C ran nothing.
    SetHeat(0, 0, 10, 300000, 60000);
    SetHeat(0, 1, 12, 310000, 58000);
    SetHeat(1, 0, 11, 290000, 59000);
    FEntries[1]->LicenceCode = "L-17";
    for (const quint8 mode : {quint8(0), quint8(1)}) {
        SCOPED_TRACE(int(mode));
        FScheme.RankingModeValue = mode;
        FSection->TrainingStandings().Clear();
        TRace_TableManager().CalcTrainingTable(FSection.get());
        // Heat numbers here are one-based: A's better second heat comes first, and B lists only
        // the heat it ran.
        EXPECT_EQ(FEntries[0]->ReportData()->RunHeatNumbers, (QList<quint32>{2, 1}));
        EXPECT_EQ(FEntries[1]->ReportData()->RunHeatNumbers, (QList<quint32>{1}));
    }
    FScheme.RankingModeValue = 0;
    // A count larger than the number of heats makes both of A's heats count, so its laps add up to
    // 10 + 12 = 22.
    FScheme.CountedHeats = 300;
    FSection->TrainingStandings().Clear();
    TRace_TableManager().CalcTrainingTable(FSection.get());
    const std::optional<TReport_TrainingInput> in =
        TReport_RaceData::TrainingInput(FSection.get(), TReport_PageInfo{}, [](int id) { return QString::number(id); });
    ASSERT_TRUE(in);
    // The report sees the scheme's own values (it refuses a count beyond 255 itself).
    EXPECT_EQ(in->CountedHeats, 300);
    EXPECT_EQ(in->BestNCount, 3);
    ASSERT_EQ(in->Rows.size(), 2);
    EXPECT_EQ(in->Rows[0].LicCode, "");
    EXPECT_EQ(in->Rows[0].Laps, 22); // A: both heats count
    EXPECT_EQ(in->Rows[0].RunHeatNumbers, (QList<quint32>{2, 1}));
    EXPECT_EQ(in->Rows[1].LicCode, "L-17");
    EXPECT_EQ(in->Rows[1].TotalMs, 290000u);
    // Without a section there is no input at all.
    EXPECT_FALSE(TReport_RaceData::TrainingInput(nullptr, TReport_PageInfo{}, {}));
}

} // namespace
