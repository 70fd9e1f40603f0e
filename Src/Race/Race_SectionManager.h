#pragma once
// The race manager's list of sections and the current section. The sections belong to the
// master data: the list never frees them.
// Threads: window thread only.

#include <memory>
#include <vector>

class TKVX_Section;

class TRace_SectionManager {
public:
    TRace_SectionManager() = default;
    ~TRace_SectionManager() = default;
    TRace_SectionManager(const TRace_SectionManager&) = delete;
    TRace_SectionManager& operator=(const TRace_SectionManager&) = delete;

    // Adds the section (sorted by name), makes it current and gives its qualifying group
    // manager its first group (stored). Returns the section's index, or -1 when the group could
    // not be stored (the section is then not added and the current one stays).
    int AddSection(TKVX_Section* section);
    TKVX_Section* GetSection(int index) const;
    int Count() const { return int(FSections.size()); }
    // Empties the list without freeing the sections.
    void Clear();
    // The current section becomes the one at the index; none for an index outside the list.
    void SelectSection(int index);
    TKVX_Section* CurrentSection() const { return FCurrent; }
    const std::vector<TKVX_Section*>& Sections() const { return FSections; }

private:
    std::vector<TKVX_Section*> FSections; // not owned
    TKVX_Section* FCurrent = nullptr;
};
