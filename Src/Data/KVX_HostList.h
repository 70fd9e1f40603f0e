#pragma once
// An owning list of hosts, sorted by name. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Host.h"

class TKVX_HostList : public TBaseList<TKVX_Host, TListOwnership::OwnsItems> {
public:
    void Sort() override;
    // Appends host 1 "&lt;HOSTNAME&gt;" with its default track (bound by bindScheme),
    // without sorting.
    TKVX_Host* AddDefault(const std::function<void(TKVX_Track*)>& bindScheme = {});
};
