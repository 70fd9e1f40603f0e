/*
 * Checks how a group keeps its members: ordinary entries stay owned by the test's TDrivers and the
 * group holds only their pointers, while provisional entries are handed to the group, which
 * renumbers car numbers, frees them on removal or hands them back. Heats are made with
 * EnsureQualyHeats and chosen with SelectQualyHeat before MarkHeatRun or results are read.
 * TSortFixture wires a scheme into a rule and the rule into a group with one selected heat, so
 * SortLive can rank the display order. The database tests write through Insert and StorePositions
 * and read the rows back.
 */
#include "KVX_Group.h"

#include "Core_RaceResults.h"
#include "DatabaseFixture.h"
#include "FlashFiler_DataModule.h"
#include "KVX_GroupList.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Lap.h"
#include "KVX_Rule.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_FakeClock.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Named entries owned by the test; groups only refer to them.
class TDrivers {
public:
    // The returned pointer stays valid while this TDrivers lives; each test declares it before the
    // group so the group is destroyed first.
    TKVX_UserAdds* Make(const std::string& name) {
        auto entry = std::make_unique<TKVX_UserAdds>();
        entry->Transponder1 = QString::fromStdString(name);
        TKVX_UserAdds* raw = entry.get();
        FOwned.push_back(std::move(entry));
        return raw;
    }
    // Marked AutoCreated and given its own user, it is returned owned so that AppendProvisional
    // can take it over; TDrivers keeps no copy.
    static std::unique_ptr<TKVX_UserAdds> Provisional(const std::string& name) {
        auto entry = std::make_unique<TKVX_UserAdds>();
        entry->Transponder1 = QString::fromStdString(name);
        entry->AutoCreated = true;
        auto person = std::make_unique<TKVX_User>();
        person->LastName = entry->Transponder1;
        entry->AdoptUser(std::move(person));
        return entry;
    }

private:
    std::vector<std::unique_ptr<TKVX_UserAdds>> FOwned;
};

// Joins the Transponder1 names with single spaces; an empty list gives an empty string.
std::string Names(const std::vector<TKVX_UserAdds*>& entries) {
    std::string names;
    for (const TKVX_UserAdds* e : entries)
        names += (names.empty() ? "" : " ") + e->Transponder1.toStdString();
    return names;
}

std::string Members(const TKVX_Group& group) {
    return Names(group.Members().Items());
}

// Numbers are read for the group's RaceKind and in member order, not display order.
std::string CarNumbers(const TKVX_Group& group) {
    std::string numbers;
    for (const TKVX_UserAdds* e : group.Members())
        numbers += (numbers.empty() ? "" : " ") + std::to_string(e->CarNumber(group.RaceKind));
    return numbers;
}

// With ordinary a, b and provisional p1, p2, the first provisional index is 2, so c is inserted at
// index 2, ahead of p1.
TEST(KVX_GroupTest, NewParticipantGoesBeforeFirstProvisionalMemberAndAllAreRenumbered) {
    TDrivers drivers;
    TKVX_Group group;
    group.RaceKind = 3;
    group.Append(drivers.Make("a"));
    group.Append(drivers.Make("b"));
    group.AppendProvisional(TDrivers::Provisional("p1"));
    group.AppendProvisional(TDrivers::Provisional("p2"));
    EXPECT_EQ(CarNumbers(group), "1 2 3 4");
    EXPECT_EQ(group.FirstAutoCreatedIndex(), 2);

    TKVX_UserAdds* c = drivers.Make("c");
    EXPECT_TRUE(group.AddParticipant(-1, c));
    EXPECT_EQ(Members(group), "a b c p1 p2");
    // c takes p1's number; p1 moves to the next free one, p2 keeps his.
    EXPECT_EQ(CarNumbers(group), "1 2 3 5 4");
    // The display order takes the newcomer at its end, unlike the member order.
    EXPECT_EQ(Names(group.DisplayOrder()), "a b p1 p2 c");
    EXPECT_EQ(group.FirstAutoCreatedIndex(), 3);

    // A second add of the same entry is refused at either index, and the count stays at 5.
    EXPECT_FALSE(group.AddParticipant(-1, c));
    EXPECT_FALSE(group.AddParticipant(0, c));
    EXPECT_EQ(group.ParticipantCount(), 5);

    // d at the front gives a, b and c numbers 2 to 4; p1 keeps 5, and p2's 4 now belongs to c, so
    // p2 moves to 6.
    EXPECT_TRUE(group.AddParticipant(0, drivers.Make("d")));
    EXPECT_EQ(Members(group), "d a b c p1 p2");
    EXPECT_EQ(CarNumbers(group), "1 2 3 4 5 6");
    EXPECT_EQ(Names(group.DisplayOrder()), "a b p1 p2 c d");
}

// Car numbers in a group are unique: renumbering keeps a provisional driver's own number and
// moves him only when an ordinary member now holds it.
TEST(KVX_GroupTest, RenumberingKeepsProvisionalNumbersUnlessTaken) {
    // Each case sets p's number before c joins and names the numbers of a, b, c and p afterwards.
    struct Case {
        const char* Name;
        quint32 Provisional; // the provisional driver's number before c joins
        const char* After;   // numbers of a b c p after c joins
    };
    // a, b and c take 1 to 3; p keeps 7, but its 3 is taken by c and its 1 by a, so in both those
    // cases it moves to 4, the first free number.
    const Case cases[] = {
        {"own number above the others", 7, "1 2 3 7"},
        {"own number taken by the newcomer", 3, "1 2 3 4"},
        {"own number taken by an ordinary member", 1, "1 2 3 4"},
    };
    for (const Case& c : cases) {
        TDrivers drivers;
        TKVX_Group group;
        group.RaceKind = 3;
        group.Append(drivers.Make("a"));
        group.Append(drivers.Make("b"));
        std::unique_ptr<TKVX_UserAdds> made = TDrivers::Provisional("p");
        TKVX_UserAdds* p = made.get();
        group.AppendProvisional(std::move(made));
        // The second argument is the race kind the number belongs to, matching the group's
        // RaceKind.
        ASSERT_TRUE(p->SetCarNumber(c.Provisional, 3));
        EXPECT_TRUE(group.AddParticipant(-1, drivers.Make("c"))) << c.Name;
        EXPECT_EQ(CarNumbers(group), c.After) << c.Name;
    }
}

// A group has car numbers 1 to 255: a 256th member is refused and reported, and nobody's number
// changes.
TEST(KVX_GroupTest, MemberBeyondTheLastCarNumberIsRefused) {
    struct Case {
        const char* Name;
        int Index;
    };
    // Index 100 lies inside the 255 members, so refusal holds for a middle insert as well as for
    // the ends.
    const Case cases[] = {{"appended", -1}, {"inserted at the front", 0}, {"inserted in the middle", 100}};
    for (const Case& c : cases) {
        TDrivers drivers;
        TKVX_Group group;
        group.RaceKind = 3;
        // 255 members take every number from 1 to 255.
        for (int i = 0; i < 255; ++i)
            group.Append(drivers.Make("m" + std::to_string(i)));
        TKVX_UserAdds* extra = drivers.Make("extra");
        EXPECT_FALSE(group.AddParticipant(c.Index, extra)) << c.Name;
        EXPECT_EQ(group.ParticipantCount(), 255) << c.Name;
        EXPECT_EQ(group.OrderCount(), 255) << c.Name;
        EXPECT_FALSE(group.Contains(extra)) << c.Name;
        // The first and last numbers still read 1 and 255, so the refused add renumbered nobody.
        EXPECT_EQ(group.GetParticipant(0)->CarNumber(3), 1u) << c.Name;
        EXPECT_EQ(group.GetParticipant(254)->CarNumber(3), 255u) << c.Name;
    }
}

TEST(KVX_GroupTest, WithoutProvisionalMembersNewParticipantIsAppended) {
    TDrivers drivers;
    TKVX_Group group;
    group.RaceKind = 2;
    group.Append(drivers.Make("a"));
    EXPECT_EQ(group.FirstAutoCreatedIndex(), -1);
    EXPECT_TRUE(group.AddParticipant(-1, drivers.Make("b")));
    EXPECT_EQ(Members(group), "a b");
    EXPECT_EQ(CarNumbers(group), "1 2");
    // The group's kind is 2, so b has no number for kind 3.
    EXPECT_EQ(group.GetParticipant(1)->CarNumber(3), 0u); // only the group's kind is numbered
}

TEST(KVX_GroupTest, RemovedMemberLosesCarNumberAndPlaceInOrder) {
    TDrivers drivers;
    TKVX_Group group;
    group.RaceKind = 3;
    TKVX_UserAdds* a = drivers.Make("a");
    TKVX_UserAdds* b = drivers.Make("b");
    group.Append(a);
    group.Append(b);
    group.Append(drivers.Make("c"));
    // RemoveAt gives an entry back only when it is provisional; an ordinary one stays with
    // TDrivers, and b's number for kind 3 is cleared to 0.
    EXPECT_EQ(group.RemoveAt(1), nullptr); // an ordinary entry stays with its owner
    EXPECT_EQ(b->CarNumber(3), 0u);
    EXPECT_EQ(Members(group), "a c");
    EXPECT_EQ(Names(group.DisplayOrder()), "a c");
    // Index 2 lies past the two remaining members; the count checked below stays at 2.
    EXPECT_EQ(group.RemoveAt(2), nullptr);
    // b is no longer a member, so Remove gives nothing back.
    EXPECT_EQ(group.Remove(b), nullptr);
    EXPECT_EQ(group.ParticipantCount(), 2);
    EXPECT_FALSE(group.Contains(b));
    EXPECT_TRUE(group.Contains(a));
}

TEST(KVX_GroupTest, MarkHeatRunMarksTheCurrentRoundOfEveryMember) {
    TFakeClock clock;
    TClockScope scope(clock);
    TDrivers drivers;
    TKVX_Group group;
    group.RaceKind = 3;
    TKVX_UserAdds* a = drivers.Make("a");
    TKVX_UserAdds* b = drivers.Make("b");
    group.Append(a);
    group.Append(b);
    // Heats go to the members present at this call; late, appended afterwards, has none.
    group.EnsureQualyHeats(2);
    TKVX_UserAdds* late = drivers.Make("late"); // joined without heats
    group.Append(late);
    // The heat number counts from 1: heat 2 is QualyHeats().Get(1).
    group.SelectQualyHeat(2);
    ASSERT_EQ(group.CurrentHeat(), group.QualyHeats().Get(1));
    // The clock moves on so that EndTime can be checked against a Now that differs from the start.
    clock.Advance(60000);

    // Only the selected heat is marked: its data is started with the current end time, and each
    // member's heat of the same index has HasRun set; heat 1 stays unmarked.
    group.MarkHeatRun();
    TKVX_HeatData* data = group.CurrentHeat()->HeatData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->Started);
    EXPECT_EQ(data->EndTime, clock.Now());
    EXPECT_FALSE(group.QualyHeats().Get(0)->HeatData()->Started);
    for (TKVX_UserAdds* member : {a, b}) {
        EXPECT_FALSE(member->QualyHeat(0)->HasRun);
        EXPECT_TRUE(member->QualyHeat(1)->HasRun);
    }
    EXPECT_EQ(late->QualyHeatCount(), 0);
}

TEST(KVX_GroupTest, GroupHeatsCarryDataAndMemberHeatsCarryResults) {
    TDrivers drivers;
    TKVX_Track track;
    TKVX_Group group;
    group.SetTrack(&track);
    group.RaceKind = 3;
    TKVX_UserAdds* a = drivers.Make("a");
    group.Append(a);
    // Heats are numbered 1 to 3; the group's heats carry HeatData and no Results, while each
    // member's heat carries Results on the group's track.
    group.EnsureQualyHeats(3);
    ASSERT_EQ(group.QualyHeatCount(), 3);
    for (int i = 0; i < 3; ++i) {
        TKVX_Heat* heat = group.QualyHeats().Get(i);
        EXPECT_EQ(heat->Number, i + 1);
        EXPECT_NE(heat->HeatData(), nullptr);
        EXPECT_EQ(heat->Results(), nullptr);
        EXPECT_EQ(heat->Track(), &track);
        EXPECT_EQ(a->QualyHeat(i)->Results()->Track(), &track);
    }
    // Heat 4 lies past the three heats, so neither the group nor its member has a current heat.
    group.SelectQualyHeat(4);
    EXPECT_EQ(group.CurrentHeat(), nullptr);
    EXPECT_EQ(a->CurrentHeat(), nullptr);
    group.SelectQualyHeat(1);
    EXPECT_EQ(a->CurrentResults(), a->QualyHeat(0)->Results());
}

// A driver of the live sorts: laps and times of the current round; no heat at all when
// hasHeat is false.
struct Driver {
    // Name used by Names; laps and time go into the current round's results.
    const char* name;
    quint32 laps;
    quint32 time; // best lap, or best-n time
    bool hasHeat = true;
};

class TSortFixture {
public:
    // The scheme's BestN is n, the rule uses the scheme and the group uses the rule; drivers with
    // a heat get one selected heat whose time is stored both as best lap and as best-n time.
    TSortFixture(const std::vector<Driver>& drivers, quint8 n) {
        FScheme.BestN = n;
        FRule.SetQualyScheme(&FScheme);
        FGroup.SetRule(&FRule);
        FGroup.RaceKind = 3;
        FGroup.EnsureQualyHeats(1);
        FGroup.SelectQualyHeat(1);
        for (const Driver& d : drivers) {
            auto entry = std::make_unique<TKVX_UserAdds>();
            entry->Transponder1 = d.name;
            if (d.hasHeat) {
                entry->EnsureQualyHeats(1);
                entry->SelectQualyHeat(1);
                TCore_RaceResults* results = entry->CurrentResults();
                results->Laps = d.laps;
                results->BestLap.SetValue(d.time);
                results->BestNTime.SetValue(d.time);
            }
            // The group gets the raw pointer before the unique_ptr moves into FOwned; the move
            // leaves the pointed-to entry in place.
            FGroup.Append(entry.get());
            FOwned.push_back(std::move(entry));
        }
    }
    TKVX_Group& Group() { return FGroup; }
    TKVX_H_Scheme& Scheme() { return FScheme; }

private:
    TKVX_H_Scheme FScheme;
    TKVX_Rule FRule;
    std::vector<std::unique_ptr<TKVX_UserAdds>> FOwned;
    // Declared last, FGroup is destroyed first, so it never outlives the entries, rule or scheme
    // it points to.
    TKVX_Group FGroup;
};

TEST(KVX_GroupTest, SortByBestLapPutsFastestFirstAndDriversWithoutBestLapLast) {
    struct Case {
        std::vector<Driver> drivers;
        const char* order;
    };
    // Traced: b 19500, c 20000, a 21000 gives "b c a" whatever the laps; drivers with time 0 go
    // last, keeping their order.
    const Case cases[] = {
        {{{"a", 3, 21000}, {"b", 3, 19500}, {"c", 2, 20000}}, "b c a"},
        {{{"a", 0, 0}, {"b", 1, 20000}, {"c", 0, 0}, {"d", 2, 19000}}, "d b a c"},
        {{{"a", 2, 20000}, {"b", 2, 20000}, {"c", 1, 19999}, {"d", 2, 20000}}, "c a b d"}, // ties keep order
        {{{"a", 0, 0}, {"b", 0, 0}}, "a b"},
        {{{"a", 0, 0, false}, {"b", 2, 20000}, {"c", 0, 0, false}}, "b a c"}, // no results: no best lap
        {{{"a", 1, 20000}}, "a"},
    };
    for (const Case& c : cases) {
        TSortFixture fixture(c.drivers, 1);
        // false sorts on the stored times; the recompute test below passes true.
        fixture.Group().SortLive(TKVX_Group::kSortByBestLap, false);
        EXPECT_EQ(Names(fixture.Group().DisplayOrder()), c.order);
    }
}

TEST(KVX_GroupTest, SortByBestNRanksFullRunsThenFewerLapsThenNone) {
    struct Case {
        quint8 n;
        std::vector<Driver> drivers;
        const char* order;
    };
    // First case traced with n = 3: b 59000 and f 59000 (b came first) then a 60000 reached n;
    // then e and c with two laps, e faster; then g with one; then d with none.
    const Case cases[] = {
        // n reached, by best-n time (ties keep order); then fewer laps, more laps first and
        // equal laps by time; drivers without a lap last.
        {3,
         {{"d", 0, 0},
          {"a", 3, 60000},
          {"c", 2, 40000},
          {"b", 5, 59000},
          {"e", 2, 39000},
          {"f", 4, 59000},
          {"g", 1, 19000}},
         "b f a e c g d"},
        {1, {{"a", 0, 0}, {"b", 1, 20000}, {"c", 1, 19000}, {"d", 0, 0}}, "c b a d"},
        {2, {{"a", 0, 0}, {"b", 0, 0}}, "a b"},
        // A driver without a heat of the round is never swapped: neighbours do not pass him.
        {1, {{"x", 0, 0, false}, {"y", 1, 20000}, {"z", 1, 19000}}, "x z y"},
        {1, {{"y", 1, 20000}, {"x", 0, 0, false}, {"z", 1, 19000}}, "y x z"},
        // A scheme with n = 0 ranks as n = 1: a driver with a lap leads one without.
        {0, {{"a", 0, 0}, {"b", 1, 20000}, {"c", 2, 39000}}, "b c a"},
    };
    for (const Case& c : cases) {
        TSortFixture fixture(c.drivers, c.n);
        fixture.Group().SortLive(TKVX_Group::kSortByBestN, false);
        EXPECT_EQ(Names(fixture.Group().DisplayOrder()), c.order) << "n = " << int(c.n);
    }
}

// Counted laps stored as the live counter stores them (each row written).
void AddCountedLaps(TCore_RaceResults* results, const std::vector<quint32>& lapTimes) {
    // Each lap raises Laps, sets LastLap and stores a row; the ASSERT inside this void helper
    // returns only from the helper.
    for (quint32 time : lapTimes) {
        results->Laps += 1;
        results->LastLap.SetValue(time);
        TKVX_Lap lap;
        ASSERT_TRUE(results->StoreLap(lap, true));
    }
}

TEST(KVX_GroupTest, SortByBestNRecomputesTimesAndAveragesWithNAtLeastOne) {
    TDatabaseFixture db;
    struct Case {
        quint8 n;
        quint8 variant;
        std::vector<quint32> laps;
        quint32 bestN, average;
    };
    // Traced: best three of 20100, 19800, 21000, 19900 are 19800 + 19900 + 20100 = 59800, and
    // 59800 / 3 = 19933 in whole numbers; with n = 2, 19800 + 20100 = 39900 and 39900 / 2 = 19950.
    const Case cases[] = {
        {3, 0, {20100, 19800, 21000, 19900}, 59800, 19933}, // 4 laps > n: divided by n
        {2, 1, {20100, 19800, 21000}, 39900, 19950},
        {3, 0, {20100, 19800}, 39900, 19950},        // fewer laps than n: divided by the counted laps
        {0, 0, {20100, 19800, 21000}, 19800, 19800}, // n = 0 counts as 1
    };
    for (const Case& c : cases) {
        // slow gets four 30000 laps; none gets no laps and must keep an average of 0.
        TSortFixture fixture({{"slow", 0, 0}, {"fast", 0, 0}, {"none", 0, 0}}, c.n);
        fixture.Scheme().BestNVariant = c.variant;
        TKVX_Group& group = fixture.Group();
        AddCountedLaps(group.GetParticipant(0)->CurrentResults(), {30000, 30000, 30000, 30000});
        TCore_RaceResults* fast = group.GetParticipant(1)->CurrentResults();
        AddCountedLaps(fast, c.laps);
        group.SortLive(TKVX_Group::kSortByBestN, true);
        EXPECT_EQ(fast->BestNTime.Value(), c.bestN) << "n = " << int(c.n);
        EXPECT_EQ(fast->BestNAverage.Value(), c.average) << "n = " << int(c.n);
        EXPECT_EQ(group.GetParticipant(2)->CurrentResults()->BestNAverage.Value(), 0u);
        // Full runs rank before shorter ones: fast with two laps against n = 3 falls behind slow's
        // four.
        const bool fastReachedN = c.laps.size() >= std::max<size_t>(c.n, 1);
        EXPECT_EQ(Names(group.DisplayOrder()), fastReachedN ? "fast slow none" : "slow fast none");
    }
}

TEST(KVX_GroupTest, SortByCarNumberRestoresNumberOrder) {
    TSortFixture fixture({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}, 1);
    TKVX_Group& group = fixture.Group();
    // a gets 3 and c gets 1, so number order puts c first and a last.
    group.GetParticipant(0)->SetCarNumber(3, 3);
    group.GetParticipant(2)->SetCarNumber(1, 3);
    group.SortLive(TKVX_Group::kSortByCarNumber, false);
    EXPECT_EQ(Names(group.DisplayOrder()), "c b a");
    // Mode 7 matches no sort, and the display order stays as it was.
    group.SortLive(7, false); // unknown mode: nothing
    EXPECT_EQ(Names(group.DisplayOrder()), "c b a");
}

TEST(KVX_GroupTest, RemovingProvisionalEntryFreesItWithItsResultsAndLaps) {
    TFakeClock clock;
    TClockScope scope(clock);
    TDatabaseFixture db;
    TDrivers drivers;
    TKVX_Group group;
    group.RaceKind = 3;
    // The key from Insert is the group_id of the laps rows below.
    ASSERT_GT(group.Insert(), 0u);
    TKVX_UserAdds* ordinary = drivers.Make("1");
    ordinary->SetPilotId(5, 3);
    group.Append(ordinary);
    std::unique_ptr<TKVX_UserAdds> made = TDrivers::Provisional("99");
    made->SetPilotId(70001, 3);
    TKVX_UserAdds* provisional = made.get();
    group.AppendProvisional(std::move(made));
    group.EnsureQualyHeats(1);
    group.SelectQualyHeat(1);

    // One laps row for the ordinary pilot 5 and two for the provisional pilot 70001.
    for (quint32 pilot : {5u, 70001u, 70001u})
        db.Client().ExecSql("INSERT INTO laps (group_id, pilot_id, h_nr) VALUES (?, ?, 1)",
                            {qint64(group.Key), qint64(pilot)});
    // The provisional driver's clock runs.
    TCore_RaceResults* results = provisional->CurrentResults();
    results->InitHeat(300, 0, 3, 0, 0);
    results->StartClock(1000);
    ASSERT_TRUE(results->RaceTimerActive());
    // StartClock started at least one timer on the fake clock, which the removal must stop.
    const int timersBefore = clock.ActiveTimerCount();
    ASSERT_GT(timersBefore, 0);

    // Only provisional entries are removed this way; the ordinary one stays.
    EXPECT_FALSE(group.RemoveAutoCreated(ordinary)); // a registered entry stays
    EXPECT_TRUE(group.RemoveAutoCreated(provisional));
    EXPECT_EQ(Members(group), "1");
    EXPECT_EQ(Names(group.DisplayOrder()), "1");
    // Removal stopped the provisional's timers and deleted its laps rows, while pilot 5's row
    // remains.
    EXPECT_EQ(clock.ActiveTimerCount(), 0);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM laps WHERE pilot_id = 70001").toInt(), 0);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM laps WHERE pilot_id = 5").toInt(), 1);
    // Moving well past the heat time would fire any timer the freed entry left behind.
    clock.Advance(600000); // nothing of the freed entry may fire
}

TEST(KVX_GroupTest, ProvisionalEntriesHandedBackOrFreedWithTheGroup) {
    TDrivers drivers;
    auto group = std::make_unique<TKVX_Group>();
    group->RaceKind = 3;
    group->Append(drivers.Make("a"));
    group->AppendProvisional(TDrivers::Provisional("p1"));
    group->AppendProvisional(TDrivers::Provisional("p2"));
    group->EnsureQualyHeats(2);

    // The provisional entry at index 1 comes back owned, with its car number cleared.
    std::unique_ptr<TKVX_UserAdds> back = group->RemoveAt(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Transponder1, "p1");
    EXPECT_EQ(back->CarNumber(3), 0u);
    back.reset();
    EXPECT_EQ(Members(*group), "a p2");
    // Destroying the group frees the provisional p2 it still owns.
    group.reset(); // p2 goes with the group
}

TEST(KVX_GroupTest, InsertWritesRaceKindMappingAndLetter) {
    TDatabaseFixture db;
    struct Case {
        quint8 kind;
        QVariant type; // invalid: not written
    };
    // Kinds 2, 3 and 4 are stored as g_type 0, 1 and 2; kind 6 leaves g_type null.
    const Case cases[] = {{2, 0}, {3, 1}, {4, 2}, {6, QVariant()}};
    for (const Case& c : cases) {
        TKVX_Group group;
        group.RaceKind = c.kind;
        group.Number = 2;
        group.FinalLetterIndex = 1;
        group.FinalLevel = 4;
        group.FinalNumber = 3;
        const quint32 key = group.Insert();
        ASSERT_GT(key, 0u);
        QSqlRecord row;
        db.Client().SelectSql("SELECT * FROM groups WHERE key = ?", {qint64(key)},
                              [&](const QSqlRecord& r) { row = r; });
        EXPECT_EQ(row.value("g_type").isNull(), !c.type.isValid()) << int(c.kind);
        if (c.type.isValid()) {
            EXPECT_EQ(row.value("g_type").toInt(), c.type.toInt());
        }
        EXPECT_EQ(row.value("g_nr").toInt(), 2);
        // Letter index 1 is stored as "B".
        EXPECT_EQ(row.value("g_f_char").toString(), "B");
        EXPECT_EQ(row.value("g_sf_nr").toInt(), 4);
        EXPECT_EQ(row.value("g_f_nr").toInt(), 3);
        EXPECT_EQ(row.value("f_key").toLongLong(), group.FKey);
    }
}

TEST(KVX_GroupTest, StorePositionsWritesCarNumbersIntoPilotRows) {
    TDatabaseFixture db;
    TDrivers drivers;
    TKVX_Group group;
    group.RaceKind = 3;
    std::vector<qint64> pilotKeys;
    for (const char* name : {"a", "b", "c"}) {
        // Each pilot row starts with p_pos 0, and its key becomes the entry's pilot id for kind 3.
        const std::optional<qint64> key = db.Client().InsertRow("pilot", {{"p_pos", 0}});
        ASSERT_TRUE(key);
        pilotKeys.push_back(*key);
        TKVX_UserAdds* entry = drivers.Make(name);
        entry->SetPilotId(quint32(*key), 3);
        group.Append(entry);
    }
    // new takes number 1 at the front and has no pilot row, so a, b and c move to 2 to 4, which
    // StorePositions writes into p_pos.
    EXPECT_TRUE(group.AddParticipant(0, drivers.Make("new"))); // no pilot row: nothing to update
    EXPECT_TRUE(group.StorePositions());
    for (size_t i = 0; i < pilotKeys.size(); ++i)
        EXPECT_EQ(db.Scalar("SELECT p_pos FROM pilot WHERE key = ?", {pilotKeys[i]}).toInt(), int(i + 2));
}

TEST(KVX_GroupTest, FileTagsOfFinals) {
    struct Case {
        quint16 level;
        quint8 letter;
        int mode;
        const char* tag;
    };
    // Traced: level 1 gives "Main"; level 4 with letter 1 gives "hB_s4"; letter 26 gives "-"; mode
    // 2 drops the level part; modes 1 and 3 give an empty tag.
    const Case cases[] = {
        {1, 0, 0, "Main"}, {4, 1, 0, "hB_s4"}, {2, 26, 0, "h-_s2"}, {4, 1, 2, "hB"}, {4, 1, 3, ""}, {4, 1, 1, ""},
    };
    for (const Case& c : cases) {
        TKVX_Group group;
        group.FinalLevel = c.level;
        group.FinalLetterIndex = c.letter;
        EXPECT_EQ(group.FileTag(c.mode), QString(c.tag)) << c.level << "/" << c.mode;
    }
}

TEST(KVX_GroupListTest, SetCountFreesSurplusAndResetsTheRest) {
    TKVX_Track track;
    TKVX_GroupList list;
    list.SetTrack(&track);
    // The list makes groups numbered from 1, of the given kind, on the list's track.
    list.SetCount(3, 3);
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetItem(i)->Number, quint32(i + 1));
        EXPECT_EQ(list.GetItem(i)->RaceKind, 3);
        EXPECT_EQ(list.GetItem(i)->Track(), &track);
    }
    TDrivers drivers;
    TKVX_Group* first = list.GetItem(0);
    first->Append(drivers.Make("a"));
    first->AppendProvisional(TDrivers::Provisional("p"));
    first->EnsureQualyHeats(2);
    first->SelectQualyHeat(1);

    // Shrinking to one keeps the first group object but empties its members, order and heats and
    // clears its current heat.
    list.SetCount(1, 3);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), first);
    EXPECT_EQ(first->ParticipantCount(), 0);
    EXPECT_EQ(first->OrderCount(), 0);
    EXPECT_EQ(first->QualyHeatCount(), 0);
    EXPECT_EQ(first->CurrentHeat(), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
