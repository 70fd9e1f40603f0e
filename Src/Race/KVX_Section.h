#pragma once
// A section: a race class of the event with its rule, track, race kind, participant list,
// the qualifying group manager (which owns the qualifying groups) and the qualifying
// standings (a list that only refers to entries).
// Threads: window thread only.

#include "BaseObject.h"
#include "KVX_UserAddsList.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class TKVX_Rule;
class TKVX_Track;
class TKVX_UserAdds;
class TRace_FinalManager;
class TRace_GroupManager;
class TRace_ParticipantManager;

class TKVX_Section : public TBaseObject {
public:
    TKVX_Section();
    ~TKVX_Section() override;
    TKVX_Section(const TKVX_Section&) = delete;
    TKVX_Section& operator=(const TKVX_Section&) = delete;

    // Race kind 5 (none); hands the participant manager to the qualifying group manager.
    void Clear() override;
    // Empties the standings and the participant list and frees the groups of every kind.
    void Reset() override;
    // A section has no row.
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    TKVX_Rule* Rule() const { return FRule; }
    // Stores the rule; a rule given also sets the rule key and goes to the group manager.
    void SetRule(TKVX_Rule* rule);
    TKVX_Track* Track() const { return FTrack; }
    // Stores the track; a track given also sets the track key and goes to the group manager.
    void SetTrack(TKVX_Track* track);

    // The entry gets the qualifying heats of the rule's rounds and selects round 1.
    void PrepareQualyEntry(TKVX_UserAdds* entry);
    // "name  [short text]"
    QString DisplayName() const;

    TRace_ParticipantManager* ParticipantManager() const { return FParticipantManager.get(); }
    TRace_GroupManager* QualyGroupManager() const { return FQualyGroupManager.get(); }
    TKVX_UserAddsList& QualyStandings() { return FQualyStandings; }
    TRace_GroupManager* TrainingGroupManager() const { return FTrainingGroupManager.get(); }
    TKVX_UserAddsList& TrainingStandings() { return FTrainingStandings; }
    TRace_FinalManager* FinalGroupManager() const { return FFinalGroupManager.get(); }
    // The final standings list; its placeholder entries belong to the section.
    TKVX_UserAddsList& FinalStandings() { return FFinalStandings; }
    // A new placeholder entry, kept until the final list is cleared (not yet listed).
    TKVX_UserAdds* NewPlaceholder();
    // Empties the final list and frees its placeholders.
    void ClearFinalList();

    quint8 RaceKind = 5; // 2, 3 or 4 while a race window runs; 5 none
    QString Name;
    QString ShortText;
    quint8 Flags = 0;
    quint32 RuleKey = 0;
    quint32 TrackKey = 0;

private:
    TKVX_Rule* FRule = nullptr;
    TKVX_Track* FTrack = nullptr;
    std::unique_ptr<TRace_ParticipantManager> FParticipantManager;
    std::unique_ptr<TRace_GroupManager> FQualyGroupManager;
    TKVX_UserAddsList FQualyStandings;
    std::unique_ptr<TRace_GroupManager> FTrainingGroupManager;
    TKVX_UserAddsList FTrainingStandings;
    std::unique_ptr<TRace_FinalManager> FFinalGroupManager;
    TKVX_UserAddsList FFinalStandings;
    std::vector<std::unique_ptr<TKVX_UserAdds>> FPlaceholders;
};
