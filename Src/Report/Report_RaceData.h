#pragma once
// Gathers the plain rows of the report builders from the race structures: the members of a
// group with their entries, persons, current results and the valid laps of the group's current
// heat, and one driver's laps for his lap list. Laps are read for the group's own key and the
// number of its current heat. Threads: window thread.

#include "Report_Heat.h"
#include "Report_LapList.h"

class TKVX_Group;
class TKVX_Section;
class TKVX_UserAdds;

class TReport_RaceData {
public:
    // page: event, host, track and elapsed time of the race manager; the heat start and the
    // section caption are taken from the group and the section. finalType: the final type of
    // the section's final scheme (final groups only).
    static TReport_HeatInput HeatInput(const TKVX_Section* section, const TKVX_Group& group,
                                       const TReport_PageInfo& page, const TReport_TextLookup& texts,
                                       int finalType = 0);
    // The entry's valid laps of the group's current heat.
    static TReport_LapListInput LapListInput(const TKVX_Group& group, const TKVX_UserAdds& entry,
                                             const TReport_PageInfo& page);
    // The number of the group's current heat, 0 without one.
    static quint32 CurrentHeatNumber(const TKVX_Group& group);
};
