/*
 * Checks how a TKVX_SectionList builds a default section from a rule and a track, how a section's
 * Reset empties its lists and groups, and that sorted adding orders sections by name. The default
 * section passes its rule and track on to its qualifying group manager, which shares the section's
 * participant manager. PrepareQualyEntry sizes an entry's heats from the rule's qualifying scheme.
 */
#include "KVX_Section.h"

#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_Rule.h"
#include "KVX_SectionList.h"
#include "KVX_Track.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"

#include <gtest/gtest.h>

namespace {

TEST(KVX_SectionTest, DefaultSectionTakesRuleAndTrack) {
    TKVX_H_Scheme scheme;
    scheme.Rounds = 2;
    TKVX_Rule rule;
    rule.Key = 1;
    // The scheme's two rounds are what later give the prepared entry two qualifying heats.
    rule.SetQualyScheme(&scheme);
    TKVX_Track track;
    track.Key = 1;

    TKVX_SectionList sections;
    TKVX_Section* section = sections.AddDefault(&rule, &track, nullptr);
    ASSERT_EQ(sections.Count(), 1);
    EXPECT_EQ(sections.GetItem(0), section);
    EXPECT_EQ(section->Key, 1u);
    EXPECT_EQ(section->DisplayName(), "Gruppe 1  [-]");
    EXPECT_EQ(section->RuleKey, 1u);
    EXPECT_EQ(section->TrackKey, 1u);
    EXPECT_EQ(section->Flags, 0);
    EXPECT_EQ(section->RaceKind, 5);
    EXPECT_EQ(section->Rule(), &rule);
    EXPECT_EQ(section->Track(), &track);
    EXPECT_EQ(section->QualyGroupManager()->Rule(), &rule);
    EXPECT_EQ(section->QualyGroupManager()->Track(), &track);
    EXPECT_EQ(section->QualyGroupManager()->ParticipantManager(), section->ParticipantManager());

    TKVX_UserAdds entry;
    // PrepareQualyEntry gives the entry one qualifying heat per scheme round and makes the first
    // one current.
    section->PrepareQualyEntry(&entry);
    EXPECT_EQ(entry.QualyHeatCount(), 2);
    EXPECT_EQ(entry.CurrentHeat(), entry.QualyHeat(0));
}

TEST(KVX_SectionTest, ResetFreesTheGroupsAndEmptiesTheLists) {
    TKVX_Section section;
    TKVX_UserAdds entry;
    section.ParticipantManager()->Add(&entry);
    section.QualyStandings().Add(&entry);
    section.QualyGroupManager()->SetGroupCount(2);
    ASSERT_EQ(section.QualyGroupManager()->GroupCount(), 2);
    section.QualyGroupManager()->GetGroup(0)->Append(&entry);
    section.QualyGroupManager()->GetGroup(0)->EnsureQualyHeats(1);

    // Reset frees the groups it created but not the entries, which here belong to the test.
    section.Reset();
    EXPECT_EQ(section.QualyGroupManager()->GroupCount(), 0);
    EXPECT_EQ(section.ParticipantManager()->Count(), 0);
    EXPECT_EQ(section.QualyStandings().Count(), 0);
    EXPECT_EQ(entry.QualyHeatCount(), 1); // the entry is not freed, its heats stay
}

TEST(KVX_SectionListTest, SortedAddOrdersByName) {
    TKVX_SectionList sections;
    for (const char* name : {"b", "Z", "a"}) {
        auto section = std::make_unique<TKVX_Section>();
        section->Name = name;
        // Adding with true keeps the list sorted, ignoring case: "Z" lands after "b", though by
        // character code it would come first.
        sections.Add(section.release(), true);
    }
    QStringList names;
    for (const TKVX_Section* s : sections)
        names << s->Name;
    EXPECT_EQ(names, QStringList({"a", "b", "Z"}));
}

} // namespace
