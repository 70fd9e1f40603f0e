#pragma once
// An owning list of tracks, sorted by name when asked. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Track.h"

class TKVX_TrackList : public TBaseList<TKVX_Track, TListOwnership::OwnsItems> {
public:
    void Sort() override;
};
