#include "KVX_Section.h"

#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Track.h"
#include "Platform_Format.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"

TKVX_Section::TKVX_Section()
    : FParticipantManager(std::make_unique<TRace_ParticipantManager>()),
      FQualyGroupManager(std::make_unique<TRace_GroupManager>()) {
    Clear();
}

TKVX_Section::~TKVX_Section() = default;

void TKVX_Section::Clear() {
    RaceKind = 5;
    FQualyGroupManager->SetParticipantManager(FParticipantManager.get());
}

void TKVX_Section::Reset() {
    FQualyStandings.Clear();
    FParticipantManager->List()->Clear();
    FQualyGroupManager->ClearGroups();
}

void TKVX_Section::SetRule(TKVX_Rule* rule) {
    FRule = rule;
    if (rule) {
        RuleKey = rule->Key;
        FQualyGroupManager->SetRule(rule);
    }
}

void TKVX_Section::SetTrack(TKVX_Track* track) {
    FTrack = track;
    if (track) {
        TrackKey = track->Key;
        FQualyGroupManager->SetTrack(track);
    }
}

void TKVX_Section::PrepareQualyEntry(TKVX_UserAdds* entry) {
    const TKVX_H_Scheme* scheme = FRule ? FRule->QualyScheme() : nullptr;
    entry->EnsureQualyHeats(scheme ? int(scheme->Rounds) : 0);
    entry->SelectQualyHeat(1);
}

QString TKVX_Section::DisplayName() const { return SafeFormat("%s  [%s]", {Name, ShortText}); }
