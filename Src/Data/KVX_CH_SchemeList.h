#pragma once
// An owning list of CH schemes; nothing fills it. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Scheme.h"

class TKVX_CH_SchemeList : public TBaseList<TKVX_Scheme, TListOwnership::OwnsItems> {};
