#pragma once
// An owning list of transponder sets, sorted by name; nothing fills it. Threads: window thread
// only.

#include "BaseList.h"
#include "KVX_Scheme.h"

class TKVX_TransponderSetList : public TBaseList<TKVX_Scheme, TListOwnership::OwnsItems> {
public:
    void Sort() override {
        SortByText([](const TKVX_Scheme& set) { return set.Name; });
    }
};
