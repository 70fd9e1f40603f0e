#pragma once
// The running order of all qualifying heats over all sections and groups: round by round, and
// within a round section by section and group by group.
// Threads: window thread only.

#include <memory>
#include <vector>

class TKVX_ControlItem;
class TRace_SectionManager;

class TCore_RaceController {
public:
    TCore_RaceController();
    ~TCore_RaceController();
    TCore_RaceController(const TCore_RaceController&) = delete;
    TCore_RaceController& operator=(const TCore_RaceController&) = delete;

    // Frees every item, last to first.
    void Clear();
    // Rebuilds the order from the race manager's sections (or from the given section manager).
    void Build();
    void Build(const TRace_SectionManager* sections);
    int MaxGroupCount() const { return MaxGroupCount(Sections()); }
    int MaxRoundCount() const { return MaxRoundCount(Sections()); }
    static int MaxGroupCount(const TRace_SectionManager* sections);
    static int MaxRoundCount(const TRace_SectionManager* sections);

    int Count() const { return int(FItems.size()); }
    // The item at the index, nullptr outside.
    TKVX_ControlItem* Item(int index) const;
    int Index() const { return FIndex; }

private:
    static const TRace_SectionManager* Sections();

    std::vector<std::unique_ptr<TKVX_ControlItem>> FItems;
    TKVX_ControlItem* FLast = nullptr; // the last item created
    int FIndex = 0;
};
