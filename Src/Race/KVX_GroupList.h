#pragma once
// The groups of one race kind of a section: an owning list that gives every group added to it
// the list's rule and track.
// Threads: window thread only.

#include "BaseList.h"
#include "KVX_Group.h"

class TKVX_Rule;
class TKVX_Track;

class TKVX_GroupList : public TBaseList<TKVX_Group, TListOwnership::OwnsItems> {
public:
    // Gives the group the list's rule and track and appends it; returns its index.
    int Add(TKVX_Group* group);
    // Frees every group, last to first, and empties the list.
    void Clear() { FreeAll(); }

    void SetRule(TKVX_Rule* rule) { FRule = rule; }
    void SetTrack(TKVX_Track* track) { FTrack = track; }
    TKVX_Rule* Rule() const { return FRule; }
    TKVX_Track* Track() const { return FTrack; }

    // More than n groups: the surplus is freed from the end and the others are reset.
    // Fewer: groups numbered count + 1 ... n of the race kind are appended.
    void SetCount(int n, quint8 raceKind);

private:
    TKVX_Rule* FRule = nullptr;
    TKVX_Track* FTrack = nullptr;
};
