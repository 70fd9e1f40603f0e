/*
 * Bundles a race class with its rule, its track, a participant manager, and the group managers and
 * standings lists for training, qualifying and finals. The section owns the managers and the final
 * list's placeholder entries. The standings lists only refer to entries, so they are emptied
 * before what they point to is freed.
 */
#include "KVX_Section.h"

#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Track.h"
#include "KVX_UserAdds.h"
#include "Platform_Format.h"
#include "Race_FinalManager.h"
#include "Race_ParticipantManager.h"

TKVX_Section::TKVX_Section()
    : FParticipantManager(std::make_unique<TRace_ParticipantManager>()),
      FQualyGroupManager(std::make_unique<TRace_GroupManager>()),
      FTrainingGroupManager(std::make_unique<TRace_GroupManager>()),
      FFinalGroupManager(std::make_unique<TRace_FinalManager>()) {
    // Clear must run after the managers exist, because it hands the participant manager to each of
    // the three group managers.
    Clear();
}

TKVX_Section::~TKVX_Section() {
    // The standings refer to the placeholders: empty them first.
    ClearFinalList();
}

void TKVX_Section::Clear() {
    RaceKind = 5;
    for (TRace_GroupManager* groups : {FQualyGroupManager.get(), FTrainingGroupManager.get(),
                                       static_cast<TRace_GroupManager*>(FFinalGroupManager.get())})
        groups->SetParticipantManager(FParticipantManager.get());
}

void TKVX_Section::Reset() {
    FQualyStandings.Clear();
    FTrainingStandings.Clear();
    ClearFinalList();
    FParticipantManager->List()->Clear();
    FQualyGroupManager->ClearGroups();
    FTrainingGroupManager->ClearGroups();
    FFinalGroupManager->Clear(false);
}

TKVX_UserAdds* TKVX_Section::NewPlaceholder() {
    FPlaceholders.push_back(std::make_unique<TKVX_UserAdds>(true));
    return FPlaceholders.back().get();
}

void TKVX_Section::ClearFinalList() {
    FFinalStandings.Clear();
    FPlaceholders.clear();
}

void TKVX_Section::SetRule(TKVX_Rule* rule) {
    FRule = rule;
    // A nullptr rule is stored, but RuleKey and the group managers keep the previous rule.
    if (rule) {
        RuleKey = rule->Key;
        FQualyGroupManager->SetRule(rule);
        FTrainingGroupManager->SetRule(rule);
        FFinalGroupManager->SetRule(rule);
    }
}

void TKVX_Section::SetTrack(TKVX_Track* track) {
    FTrack = track;
    if (track) {
        TrackKey = track->Key;
        FQualyGroupManager->SetTrack(track);
        FTrainingGroupManager->SetTrack(track);
        FFinalGroupManager->SetTrack(track);
    }
}

void TKVX_Section::PrepareQualyEntry(TKVX_UserAdds* entry) {
    const TKVX_H_Scheme* scheme = FRule ? FRule->QualyScheme() : nullptr;
    // Without a rule or a qualifying scheme no heats are added, so round 1 is selected only if the
    // entry already has heats.
    entry->EnsureQualyHeats(scheme ? int(scheme->Rounds) : 0);
    entry->SelectQualyHeat(1);
}

QString TKVX_Section::DisplayName() const {
    return SafeFormat("%s  [%s]", {Name, ShortText});
}
