#pragma once
// An owning list of laps; loads the stored laps of one driver in one heat.
// Threads: window thread only.

#include "BaseList.h"
#include "KVX_Lap.h"

class TKVX_LapList : public TBaseList<TKVX_Lap, TListOwnership::OwnsItems> {
public:
    // Appends the laps of the pilot in the group's heat in row-key order (only the counted
    // ones unless allLaps, and only rows whose key is above afterKey). On a database error the
    // laps of this call are dropped again, the list is as before and the result is false.
    bool LoadLaps(quint32 groupKey, quint32 heatNr, quint32 pilotId, bool allLaps, quint32 afterKey = 0);
};
