#pragma once
// An owning list of points records; nothing fills it. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Scheme.h"

class TKVX_PointList : public TBaseList<TKVX_Scheme, TListOwnership::OwnsItems> {};
