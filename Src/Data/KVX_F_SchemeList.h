#pragma once
// An owning list of final schemes. Threads: window thread only.

#include "BaseList.h"
#include "KVX_F_Scheme.h"

class TKVX_F_SchemeList : public TBaseList<TKVX_F_Scheme, TListOwnership::OwnsItems> {};
