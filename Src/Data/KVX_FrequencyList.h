#pragma once
// An owning list of radio channels. Threads: window thread only.

#include "BaseList.h"
#include "KVX_Frequency.h"

class TKVX_FrequencyList : public TBaseList<TKVX_Frequency, TListOwnership::OwnsItems> {};
