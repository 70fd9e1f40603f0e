/*
 * Owns the sections, sorts them by name and builds the default section.
 */
#include "KVX_SectionList.h"

#include "Race_SectionManager.h"

#include <memory>

void TKVX_SectionList::Sort() {
    SortByText([](const TKVX_Section& section) { return section.Name; });
}

TKVX_Section* TKVX_SectionList::AddDefault(TKVX_Rule* rule, TKVX_Track* track, TRace_SectionManager* sectionManager) {
    auto section = std::make_unique<TKVX_Section>();
    section->Key = 1;
    section->Name = "Gruppe 1";
    section->ShortText = "-";
    section->Flags = 0;
    section->RuleKey = 1;
    section->SetRule(rule);
    section->SetTrack(track);
    TKVX_Section* raw = section.get();
    // After Add the list owns the section, so it stays listed even when registration fails and
    // nullptr is returned.
    Add(section.release(), false);
    if (sectionManager && sectionManager->AddSection(raw) < 0)
        return nullptr;
    return raw;
}
