#pragma once
// An owning list of track timing schemes. Threads: window thread only.

#include "BaseList.h"
#include "KVX_G_Scheme.h"

class TKVX_G_SchemeList : public TBaseList<TKVX_G_Scheme, TListOwnership::OwnsItems> {
public:
    // The first scheme with the scheme id, or nullptr.
    TKVX_G_Scheme* FindById(quint32 id) const;
    // Appends the default scheme (key and id 1) with the minimum lap time.
    TKVX_G_Scheme* AddDefault(int minLapTimeMs);
};
