/*
 * Keeps one race kind's groups for a section and passes the rule and track on to the group list.
 * AddGroup grows the list by one and gives the new group heats sized from the rule's schemes. With
 * store, it writes the group row first, because its key is needed for the linkup row and for every
 * heat row after it. Any failed write drops the group again. FCurrentGroup must point into the
 * list, so resizing or dropping a group clears it once its group is gone.
 */
#include "Race_GroupManager.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_Arrangement.h"
#include "KVX_Event.h"
#include "KVX_Group.h"
#include "KVX_GroupList.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Rule.h"
#include "KVX_T_Scheme.h"
#include "KVX_UserAdds.h"
#include "Race_Utils.h"

TRace_GroupManager::TRace_GroupManager()
    : FArrangement(std::make_unique<TKVX_Arrangement>()), FGroups(std::make_unique<TKVX_GroupList>()) {
    Init();
}

TRace_GroupManager::~TRace_GroupManager() = default;

void TRace_GroupManager::Init() {
    FRule = nullptr;
    FTrack = nullptr;
    FGroupIndex = 0;
}

void TRace_GroupManager::ClearGroups() {
    FCurrentGroup = nullptr;
    FGroups->FreeAll();
    FGroupIndex = 0;
}

void TRace_GroupManager::SetRule(TKVX_Rule* rule) {
    FRule = rule;
    FGroups->SetRule(rule);
}

void TRace_GroupManager::SetTrack(TKVX_Track* track) {
    FTrack = track;
    FGroups->SetTrack(track);
}

TKVX_Group* TRace_GroupManager::GetGroup(int index) const {
    return FGroups->GetItem(index);
}

int TRace_GroupManager::GroupCount() const {
    return FGroups->Count();
}

void TRace_GroupManager::SetGroupCount(int n) {
    // Shrinking the list may free the current group, so it is checked again after the resize.
    const TKVX_Group* current = FCurrentGroup;
    FGroups->SetCount(n, 3);
    if (current && FGroups->IndexOf(current) < 0)
        FCurrentGroup = nullptr;
}

bool TRace_GroupManager::AddGroup(int raceKind, quint32 sectionId, bool store) {
    const int count = GroupCount();
    SetGroupCount(count + 1);
    TKVX_Group* group = GetGroup(count);
    if (!group)
        return false;
    group->RaceKind = quint8(raceKind);
    const TKVX_H_Scheme* scheme = FRule ? FRule->QualyScheme() : nullptr;
    // Race kind 3 gets qualifying heats and 2 gets training heats, sized from the rule's schemes.
    // Without a rule or scheme, the count is 0.
    if (raceKind == 3)
        group->EnsureQualyHeats(scheme ? scheme->Rounds : 0);
    const TKVX_T_Scheme* training = FRule ? FRule->TrainingScheme() : nullptr;
    if (raceKind == 2)
        group->EnsureTrainingHeats(training ? training->Rounds : 0);
    if (!store)
        return true;
    // A group whose rows could not all be written goes again: nothing may run under key 0.
    const auto fail = [&] {
        if (FCurrentGroup == group)
            FCurrentGroup = nullptr;
        FGroups->FreeAndDelete(count);
        return false;
    };
    // A returned 0 counts as a failed write.
    if (group->Insert() == 0)
        return fail();
    const TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr;
    // Without the core, race manager or event, the event key passed on is 0.
    const quint32 eventKey = manager && manager->Event() ? manager->Event()->Key : 0;
    if (!CreateLinkUp(eventKey, sectionId, group->Key, raceKind))
        return fail();
    TKVX_HeatList* heats = raceKind == 2 ? &group->TrainingHeats() : raceKind == 3 ? &group->QualyHeats() : nullptr;
    // Only training and qualifying groups have heat rows; every other kind is done here.
    if (!heats)
        return true;
    for (int i = 0; i < heats->Count(); ++i) {
        TKVX_HeatData* data = heats->GetItem(i) ? heats->GetItem(i)->HeatData() : nullptr;
        if (!data)
            continue;
        // Heat numbers are 1-based: a group with three heats writes rows (group key, 1), (group
        // key, 2) and (group key, 3).
        data->SetKeys(group->Key, quint32(i + 1));
        if (data->Insert() == 0)
            return fail();
    }
    return true;
}

bool TRace_GroupManager::RemoveParticipant(TKVX_UserAdds* entry, bool deleteRows) {
    for (int g = 0; g < GroupCount(); ++g) {
        TKVX_Group* group = GetGroup(g);
        if (!group || !group->Contains(entry))
            continue;
        bool ok = true;
        if (deleteRows)
            ok = DeletePilotRow(entry, group);
        // A provisional entry that the group owned is freed here.
        std::unique_ptr<TKVX_UserAdds> released = group->Remove(entry);
        group->Renumber();
        if (deleteRows && !group->StorePositions())
            ok = false;
        return ok;
    }
    return true;
}
