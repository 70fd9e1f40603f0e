#pragma once
// An owning list of P schemes; nothing fills it. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Scheme.h"

class TKVX_P_SchemeList : public TBaseList<TKVX_Scheme, TListOwnership::OwnsItems> {};
