#pragma once
// An owning list of clubs, sorted by name. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Club.h"

class TKVX_ClubList : public TBaseList<TKVX_Club, TListOwnership::OwnsItems> {
public:
    void Sort() override;
};
