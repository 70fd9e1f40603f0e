#pragma once
// An owning list of training schemes. Threads: window thread only.

#include "BaseList.h"
#include "KVX_T_Scheme.h"

class TKVX_T_SchemeList : public TBaseList<TKVX_T_Scheme, TListOwnership::OwnsItems> {};
