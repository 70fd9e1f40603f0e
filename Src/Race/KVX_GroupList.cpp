/*
 * Fills an owning list of groups. Add gives each group the list's rule and track before storing
 * it, and SetCount shrinks the list from the end or grows it through Add.
 */
#include "KVX_GroupList.h"

#include <memory>

int TKVX_GroupList::Add(TKVX_Group* group) {
    group->SetRule(FRule);
    group->SetTrack(FTrack);
    return TBaseList::Add(group);
}

void TKVX_GroupList::SetCount(int n, quint8 raceKind) {
    if (Count() > n) {
        // A negative n frees every group.
        while (Count() > std::max(n, 0))
            FreeAndDelete(Count() - 1);
        // Groups that stay lose their members and heats.
        for (TKVX_Group* group : FItems)
            group->Reset();
        return;
    }
    while (Count() < n) {
        auto group = std::make_unique<TKVX_Group>();
        group->Number = quint32(Count() + 1);
        group->RaceKind = raceKind;
        Add(group.release());
    }
}
