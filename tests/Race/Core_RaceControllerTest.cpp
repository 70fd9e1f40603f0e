/*
 * Tests how TRace_SectionManager adds and selects sections, and the running order that
 * TCore_RaceController builds from them, against the database of a TDatabaseFixture. TSectionSetup
 * links a scheme, rule and section, so the scheme's round count sets how many heats each group
 * has. The first test checks the rows that adding a section stores, and the second traces the
 * order of the built items.
 */
#include "Core_RaceController.h"

#include "DatabaseFixture.h"
#include "KVX_ControlItem.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_SectionManager.h"

#include <gtest/gtest.h>

namespace {

// The section is given pointers to Rule and Scheme, so the setup must stay alive and in place
// while the section is used.
struct TSectionSetup {
    TKVX_H_Scheme Scheme;
    TKVX_Rule Rule;
    TKVX_Section Section;

    TSectionSetup(const QString& name, int rounds) {
        Scheme.Rounds = quint8(rounds);
        Rule.SetQualyScheme(&Scheme);
        Section.Name = name;
        Section.SetRule(&Rule);
    }
};

// Adding a section gives it one stored group with one heat-data row per round.
TEST(Core_RaceControllerTest, AddingASectionStoresItsFirstGroupWithHeats) {
    TDatabaseFixture db;
    TRace_SectionManager sections;
    TSectionSetup a("A", 3);
    EXPECT_EQ(sections.AddSection(&a.Section), 0);
    EXPECT_EQ(sections.CurrentSection(), &a.Section);
    ASSERT_EQ(a.Section.QualyGroupManager()->GroupCount(), 1);
    const TKVX_Group* group = a.Section.QualyGroupManager()->GetGroup(0);
    EXPECT_EQ(group->RaceKind, 3);
    EXPECT_EQ(group->QualyHeatCount(), 3);
    EXPECT_EQ(db.RowCount("groups"), 1);
    EXPECT_EQ(db.RowCount("linkup"), 1);
    EXPECT_EQ(db.RowCount("heat_data"), 3);
    EXPECT_EQ(db.Scalar("SELECT max(h_nr) FROM heat_data WHERE group_id = ?", {group->Key}).toInt(), 3);

    // An index outside the one added section selects nothing rather than keeping the current one.
    sections.SelectSection(-1);
    EXPECT_EQ(sections.CurrentSection(), nullptr);
    sections.SelectSection(1);
    EXPECT_EQ(sections.CurrentSection(), nullptr);
    sections.Clear();
}

TEST(Core_RaceControllerTest, RunningOrderGoesRoundBySectionByGroup) {
    TDatabaseFixture db;
    TRace_SectionManager sections;
    TSectionSetup first("1", 3);
    TSectionSetup second("2", 2);
    sections.AddSection(&first.Section);
    sections.AddSection(&second.Section);
    // The first section now has 2 groups of 3 rounds and the second has 1 group of 2 rounds, so
    // the controller holds 2 * 3 + 1 * 2 = 8 items.
    ASSERT_TRUE(first.Section.QualyGroupManager()->AddGroup(3, 1, false));

    TCore_RaceController controller;
    controller.Build(&sections);
    EXPECT_EQ(TCore_RaceController::MaxGroupCount(&sections), 2);
    EXPECT_EQ(TCore_RaceController::MaxRoundCount(&sections), 3);
    ASSERT_EQ(controller.Count(), 8);
    struct Expected {
        const TKVX_Section* section;
        int group;
        int round;
    };
    // Round 3 holds only the first section's two groups, since the second section has just 2
    // rounds.
    const Expected expected[] = {
        {&first.Section, 0, 1}, {&first.Section, 1, 1},  {&second.Section, 0, 1}, {&first.Section, 0, 2},
        {&first.Section, 1, 2}, {&second.Section, 0, 2}, {&first.Section, 0, 3},  {&first.Section, 1, 3},
    };
    for (int i = 0; i < controller.Count(); ++i) {
        SCOPED_TRACE(i);
        const TKVX_ControlItem* item = controller.Item(i);
        EXPECT_EQ(item->Section(), expected[i].section);
        EXPECT_EQ(item->Group(), expected[i].section->QualyGroupManager()->GetGroup(expected[i].group));
        EXPECT_EQ(item->Heat()->Number, expected[i].round);
    }
    // An index past the last item gives nullptr.
    EXPECT_EQ(controller.Item(8), nullptr);
    sections.Clear();
}

TEST(Core_RaceControllerTest, RemovingSomeoneInNoGroupSucceedsAndDeletesNothing) {
    TDatabaseFixture db;
    TRace_SectionManager sections;
    TSectionSetup a("A", 1);
    sections.AddSection(&a.Section);
    TKVX_UserAdds stranger(false);
    // Removing a participant who is in no group succeeds, and the stored group row stays.
    EXPECT_TRUE(a.Section.QualyGroupManager()->RemoveParticipant(&stranger, true));
    EXPECT_EQ(db.RowCount("groups"), 1);
    sections.Clear();
}

} // namespace
