#pragma once
// An owning list of events, sorted by name. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Event.h"

class TKVX_EventList : public TBaseList<TKVX_Event, TListOwnership::OwnsItems> {
public:
    void Sort() override;
};
