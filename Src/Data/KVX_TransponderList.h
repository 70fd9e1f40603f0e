#pragma once
// An owning list of club transponders. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Transponder.h"

class TKVX_TransponderList : public TBaseList<TKVX_Transponder, TListOwnership::OwnsItems> {};
