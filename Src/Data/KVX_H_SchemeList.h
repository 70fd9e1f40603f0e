#pragma once
// An owning list of qualifying schemes. Threads: window thread only.

#include "BaseList.h"
#include "KVX_H_Scheme.h"

class TKVX_H_SchemeList : public TBaseList<TKVX_H_Scheme, TListOwnership::OwnsItems> {
public:
    // The first scheme with the scheme id, or nullptr.
    TKVX_H_Scheme* FindById(quint32 id) const;
    // Appends the default scheme (key and id 1).
    TKVX_H_Scheme* AddDefault();
};
