#include "Race_SectionManager.h"

#include "KVX_Section.h"
#include "Race_GroupManager.h"

#include <algorithm>

int TRace_SectionManager::AddSection(TKVX_Section* section) {
    if (!section)
        return -1;
    FSections.push_back(section);
    // Name order; sections of equal names keep their order.
    std::stable_sort(FSections.begin(), FSections.end(), [](const TKVX_Section* a, const TKVX_Section* b) {
        return QString::compare(a->Name, b->Name, Qt::CaseSensitive) < 0;
    });
    TKVX_Section* previous = FCurrent;
    FCurrent = section;
    // A section whose first group has no row would store its laps under group 0.
    if (section->QualyGroupManager() && !section->QualyGroupManager()->AddGroup(3, 1, true)) {
        FSections.erase(std::find(FSections.begin(), FSections.end(), section));
        FCurrent = previous;
        return -1;
    }
    return int(std::find(FSections.begin(), FSections.end(), section) - FSections.begin());
}

TKVX_Section* TRace_SectionManager::GetSection(int index) const {
    return index >= 0 && index < Count() ? FSections[size_t(index)] : nullptr;
}

void TRace_SectionManager::Clear() {
    FSections.clear();
    FCurrent = nullptr;
}

void TRace_SectionManager::SelectSection(int index) {
    FCurrent = GetSection(index);
}
