#pragma once
// The groups of one race kind of a section, with the rule and track they inherit, the current
// group, and the creation of a group with its heats and rows.
// Threads: window thread only.

#include <QtGlobal>
#include <memory>

class TKVX_Arrangement;
class TKVX_Group;
class TKVX_GroupList;
class TKVX_Rule;
class TKVX_Track;
class TKVX_UserAdds;
class TRace_ParticipantManager;

class TRace_GroupManager {
public:
    TRace_GroupManager();
    ~TRace_GroupManager();
    TRace_GroupManager(const TRace_GroupManager&) = delete;
    TRace_GroupManager& operator=(const TRace_GroupManager&) = delete;

    void Init();
    // Frees every group (last to first) and empties the list.
    void ClearGroups();
    void SetParticipantManager(TRace_ParticipantManager* manager) { FParticipantManager = manager; }
    TRace_ParticipantManager* ParticipantManager() const { return FParticipantManager; }
    void SetRule(TKVX_Rule* rule);
    void SetTrack(TKVX_Track* track);
    TKVX_Rule* Rule() const { return FRule; }
    TKVX_Track* Track() const { return FTrack; }

    TKVX_Group* GetGroup(int index) const;
    int GroupCount() const;
    void SetGroupCount(int n);
    // Appends a group of the race kind with its heats; with store, its "groups" row, its
    // "linkup" row and one "heat_data" row per heat. False on any error; the group is then dropped.
    bool AddGroup(int raceKind, quint32 sectionId, bool store);
    // Removes the entry from the first group that holds it; with deleteRows also its "pilot"
    // row, and the group's positions are rewritten. True also when no group holds it.
    bool RemoveParticipant(TKVX_UserAdds* entry, bool deleteRows);

    TKVX_Group* CurrentGroup() const { return FCurrentGroup; }
    void SetCurrentGroup(TKVX_Group* group) { FCurrentGroup = group; }
    TKVX_GroupList* Groups() const { return FGroups.get(); }

private:
    TKVX_Rule* FRule = nullptr;   // not owned
    TKVX_Track* FTrack = nullptr; // not owned
    std::unique_ptr<TKVX_Arrangement> FArrangement;
    TRace_ParticipantManager* FParticipantManager = nullptr; // not owned
    std::unique_ptr<TKVX_GroupList> FGroups;
    quint8 FGroupIndex = 0;
    TKVX_Group* FCurrentGroup = nullptr; // one of FGroups
};
