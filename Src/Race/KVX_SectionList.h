#pragma once
// A list of sections that owns them (frees them when destroyed), sorted by name when asked.
// Threads: window thread only.

#include "BaseList.h"
#include "KVX_Section.h"

class TKVX_Rule;
class TKVX_Track;
class TRace_SectionManager;

class TKVX_SectionList : public TBaseList<TKVX_Section, TListOwnership::OwnsItems> {
public:
    void Sort() override;

    // The default section: key 1, "Gruppe 1", short text "-", rule key 1, with the rule and
    // track given. It is appended without sorting and registered with the section manager
    // (when given), which creates its first qualifying group. Returns the section, or nullptr
    // when that group could not be stored.
    TKVX_Section* AddDefault(TKVX_Rule* rule, TKVX_Track* track, TRace_SectionManager* sectionManager);
};
