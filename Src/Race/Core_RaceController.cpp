/*
 * Builds a flat running order of qualifying heats from the sections that the race manager of
 * `Core` holds. The order is round by round, then section by section, then group by group. Each
 * heat found becomes one owned control item that points back to its section, group and heat.
 * `Build` always clears the list first, so a rebuild replaces the whole order. `Item` gives
 * bounded access by position.
 */
#include "Core_RaceController.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_ControlItem.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_Section.h"
#include "Race_GroupManager.h"
#include "Race_SectionManager.h"

#include <algorithm>

TCore_RaceController::TCore_RaceController() = default;

TCore_RaceController::~TCore_RaceController() {
    Clear();
}

const TRace_SectionManager* TCore_RaceController::Sections() {
    // Null when there is no `Core` or no race manager, so `Build()` then leaves the list empty.
    return Core && Core->RaceManager() ? Core->RaceManager()->SectionManager() : nullptr;
}

void TCore_RaceController::Clear() {
    // Popping from the back destroys the items last to first.
    while (!FItems.empty())
        FItems.pop_back();
    FLast = nullptr;
}

void TCore_RaceController::Build() {
    Build(Sections());
}

void TCore_RaceController::Build(const TRace_SectionManager* sections) {
    Clear();
    // The index goes back to 0 even when the list stays empty.
    FIndex = 0;
    if (!sections || sections->Count() == 0)
        return;
    // The loop bounds are maxima over all sections. A group or heat that comes back null for a
    // section with fewer is skipped below.
    const int groups = MaxGroupCount(sections);
    const int rounds = MaxRoundCount(sections);
    for (int round = 0; round < rounds; ++round) {
        for (TKVX_Section* section : sections->Sections()) {
            const TRace_GroupManager* manager = section ? section->QualyGroupManager() : nullptr;
            if (!manager)
                continue;
            for (int k = 0; k < groups; ++k) {
                TKVX_Group* group = manager->GetGroup(k);
                TKVX_Heat* heat = group ? group->QualyHeats().GetItem(round) : nullptr;
                if (!heat)
                    continue;
                auto item = std::make_unique<TKVX_ControlItem>();
                item->SetRefs(section, group, heat);
                FLast = item.get();
                FItems.push_back(std::move(item));
            }
        }
    }
}

int TCore_RaceController::MaxGroupCount(const TRace_SectionManager* sections) {
    int result = 0;
    if (sections)
        for (const TKVX_Section* section : sections->Sections())
            if (section && section->QualyGroupManager())
                result = std::max(result, section->QualyGroupManager()->GroupCount());
    return result;
}

// The round count of a section is read from its first group only.
int TCore_RaceController::MaxRoundCount(const TRace_SectionManager* sections) {
    int result = 0;
    if (sections)
        for (const TKVX_Section* section : sections->Sections()) {
            const TKVX_Group* first =
                section && section->QualyGroupManager() ? section->QualyGroupManager()->GetGroup(0) : nullptr;
            if (first)
                result = std::max(result, first->QualyHeatCount());
        }
    return result;
}

TKVX_ControlItem* TCore_RaceController::Item(int index) const {
    // Any index below 0 or at `Count()` or above yields nullptr instead of reading past the
    // vector.
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}
