/*
 * Builds a qualifying heat on top of a database fixture. The constructor gives the fixture's core
 * a race configuration, car number manager, blackboard and race manager. It then wires the
 * schemes, rule and track into a section, registers the section, makes its first qualifying group
 * current and adds one member per transponder. The fake clock and its scope are declared before
 * the database fixture, so the scope is active while the core is built and torn down. Tests call
 * Prepare, Start, PassAt or Pass, and FinishHeat in that order. The fixture owns all users,
 * entries and structure objects and hands raw pointers to them to the section and the group.
 */
#include "RaceFixture.h"

#include "Core.h"
#include "Core_CarNumberManager.h"
#include "Core_RaceConfig.h"
#include "Core_MasterData.h"
#include "Core_RaceManager.h"
#include "Data_Interface.h"
#include "KVX_G_Scheme.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Lap.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "Race_GroupManager.h"
#include "Race_SectionManager.h"
#include "Race_Utils.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

TRaceFixture::TRaceFixture(const QStringList& transponders, int rounds, const QString& existingFolder)
    : FDb(existingFolder) {
    TCore& core = FDb.CoreObject();
    auto config = std::make_unique<TCore_RaceConfig>();
    config->OffTime = 3000;
    config->RaceTime = 60;
    config->MediumTime = 3000;
    config->TrendOffset = 150;
    config->MaxIdleTime = 300;
    // These services are set without checking, replacing whatever the database fixture's core
    // already had.
    core.SetRaceConfig(std::move(config));
    core.SetCarNumberManager(std::make_unique<TCore_CarNumberManager>());
    core.SetDataInterface(std::make_unique<TData_Interface>());
    core.SetRaceManager(std::make_unique<TCore_RaceManager>());

    // Schemes, rule, track and section all use key 1, which matches the SectionKey 1 that
    // StorePerson writes.
    FGScheme = std::make_unique<TKVX_G_Scheme>();
    FGScheme->SchemeId = 1;
    FHScheme = std::make_unique<TKVX_H_Scheme>();
    FHScheme->SchemeId = 1;
    FHScheme->StartModeValue = 1;
    FHScheme->RankingModeValue = 1;
    FHScheme->Rounds = quint8(rounds);
    FHScheme->CountedRounds = 1;
    FHScheme->BestN = 1;
    FRule = std::make_unique<TKVX_Rule>();
    FRule->Key = 1;
    FRule->SetQualyScheme(FHScheme.get());
    FTrack = std::make_unique<TKVX_Track>();
    FTrack->Key = 1;
    FTrack->SetTimingScheme(FGScheme.get());

    FSection = std::make_unique<TKVX_Section>();
    FSection->Key = 1;
    FSection->Name = "Gruppe 1";
    FSection->SetRule(FRule.get());
    FSection->SetTrack(FTrack.get());
    Manager().SectionManager()->AddSection(FSection.get());
    // Index 0 is the section just added, since the race manager created above holds no other.
    Manager().SelectSection(0);
    FSection->RaceKind = 3;
    // Group 0 is made current before members are added, because AddMember and Group() both work
    // through the current group.
    FSection->QualyGroupManager()->SetCurrentGroup(FSection->QualyGroupManager()->GetGroup(0));
    for (const QString& tx : transponders)
        AddMember(tx, "Driver " + tx);
    // Round 1's heat is selected only after all members were added.
    Group()->SelectQualyHeat(1);
}

// Entries are destroyed before the users they point at. The remaining structure objects and the
// database fixture follow in reverse member order, with the clock scope and clock last.
TRaceFixture::~TRaceFixture() {
    // The structure goes before the services that its live counters talk to.
    if (FDb.CoreObject().RaceManager())
        FDb.CoreObject().RaceManager()->SectionManager()->Clear();
    FSection.reset();
    FEntries.clear();
    FUsers.clear();
}

TCore_RaceManager& TRaceFixture::Manager() const {
    return *FDb.CoreObject().RaceManager();
}
TCore_RaceConfig& TRaceFixture::Config() const {
    return *FDb.CoreObject().RaceConfig();
}
TData_Interface& TRaceFixture::Board() const {
    return *FDb.CoreObject().DataInterface();
}
TKVX_Group* TRaceFixture::Group() const {
    return FSection->QualyGroupManager()->CurrentGroup();
}

TKVX_UserAdds* TRaceFixture::Member(const QString& transponder) const {
    for (TKVX_UserAdds* entry : Group()->Members())
        if (entry->Transponder1 == transponder)
            return entry;
    return nullptr;
}

TCore_RaceResults* TRaceFixture::Results(const QString& transponder) const {
    TKVX_UserAdds* entry = Member(transponder);
    return entry ? entry->CurrentResults() : nullptr;
}

TKVX_UserAdds* TRaceFixture::AddMember(const QString& transponder, const QString& lastName) {
    auto user = std::make_unique<TKVX_User>();
    user->LastName = lastName;
    user->FirstName = "First";
    auto entry = std::make_unique<TKVX_UserAdds>(false);
    // Keys count up from 1 by the number of entries so far, so the three default transponders get
    // keys 1, 2 and 3.
    entry->Key = quint32(FEntries.size() + 1);
    entry->Transponder1 = transponder;
    entry->SetUser(user.get());
    // The entry is prepared for the section before it joins the group, and gets its pilot rows
    // only after joining.
    FSection->PrepareQualyEntry(entry.get());
    Group()->AddParticipant(-1, entry.get());
    AddPilotToGroup(Group(), entry.get(), 3);
    // Ownership moves into the vectors after all calls. The returned pointer stays valid as the
    // vectors grow, because only the unique_ptrs move, not their targets.
    FUsers.push_back(std::move(user));
    FEntries.push_back(std::move(entry));
    return FEntries.back().get();
}

// Selects the round's heat before resetting the start time and race time, and only then sets the
// heat's state to prepared.
void TRaceFixture::Prepare(quint32 raceTimeS, int round) {
    Group()->SelectQualyHeat(round);
    Manager().ResetStartTime();
    Manager().SetRaceTime(raceTimeS);
    Manager().SetHeatState(TCore_RaceManager::kPrepared);
    Manager().RefreshDisplay(true);
}

void TRaceFixture::Start() {
    Manager().StartRace();
    // The start mark is read from the fake clock after StartRace returns, and AdvanceTo counts
    // from this mark.
    FStartMs = FClock.SteadyMs();
}

// Never moves back. With the start at 1000 and the clock at 2000, AdvanceTo(500) targets 1500 and
// leaves the clock alone, while AdvanceTo(1500) targets 2500 and advances by 500.
void TRaceFixture::AdvanceTo(qint64 ms) {
    const qint64 target = FStartMs + ms;
    if (target > FClock.SteadyMs())
        FClock.Advance(target - FClock.SteadyMs());
}

// The passing time handed on is milliseconds since the start, not the clock's absolute reading.
void TRaceFixture::PassAt(const QString& transponder, qint64 ms) {
    AdvanceTo(ms);
    Pass(transponder, ms);
}

void TRaceFixture::Pass(const QString& transponder, qint64 passingTime) {
    auto lap = std::make_unique<TKVX_Lap>();
    lap->TxNr = transponder;
    // The cast to quint32 makes a negative time wrap.
    lap->LTime = quint32(passingTime);
    Manager().ProcessPassing(std::move(lap));
}

// EndRaceTime runs only while the heat is running, so finishing a heat whose race time already
// ended does not end it again.
QString TRaceFixture::FinishHeat() {
    if (Manager().HeatState() == TCore_RaceManager::kRunning)
        Manager().EndRaceTime();
    Manager().StopAfterTime();
    Group()->MarkHeatRun();
    // FinishRace gets nullptr as its argument. Its report name is kept before the start time and
    // heat are reset.
    const QString report = Manager().FinishRace(nullptr);
    Manager().ResetStartTime();
    Manager().ResetHeat();
    return report;
}

qint64 TRaceFixture::Count(const QString& sql, const QVariantList& values) const {
    return FDb.Scalar(sql, values).toLongLong();
}

// EXPECT_NE marks the test failed but does not stop it, so after a failed insert the objects are
// still added to the master data.
TKVX_UserAdds* TRaceFixture::StorePerson(const QString& lastName, const QString& firstName,
                                         const QString& transponder) {
    auto user = std::make_unique<TKVX_User>();
    user->LastName = lastName;
    user->FirstName = firstName;
    EXPECT_NE(user->Insert(), 0u);
    auto entry = std::make_unique<TKVX_UserAdds>(false);
    entry->UserKey = user->Key;
    entry->SectionKey = 1;
    entry->Transponder1 = transponder;
    entry->SetUser(user.get());
    EXPECT_NE(entry->Insert(), 0u);
    TCore_MasterData& master = FDb.MasterData();
    // The user is released into the master data at once. The entry is released only on return, so
    // the returned pointer is the same object the entry list now holds.
    master.Users()->Add(user.release(), true);
    master.UserAdds()->Add(entry.get());
    return entry.release();
}
