#pragma once
// The heats of a group or of a participant entry: an owning list that also passes its track
// on to its heats. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Heat.h"

class TKVX_Track;

class TKVX_HeatList : public TBaseList<TKVX_Heat, TListOwnership::OwnsItems> {
public:
    // Appends without sorting; the heat does not get the list's track.
    int Add(TKVX_Heat* heat) { return TBaseList::Add(heat, false); }
    // The heat at the index, nullptr at or past the end.
    TKVX_Heat* Get(int index) const { return GetItem(index); }
    // The first heat with the number, or nullptr.
    TKVX_Heat* FindByNumber(qint32 number) const;
    // Stores the track (not owned) and hands it to every heat in order; heats added later
    // keep no track until the next call.
    void SetTrack(TKVX_Track* track);
    TKVX_Track* Track() const { return FTrack; }

private:
    TKVX_Track* FTrack = nullptr;
};
