#pragma once
// Gathers the plain rows of the report builders from the race structures: the members of a
// group with their entries, persons, current results and the valid laps of the group's current
// heat, and one driver's laps for his lap list. Laps are read for the group's own key and the
// number of its current heat. Threads: window thread.

#include "Report_FinalTable.h"
#include "Report_Heat.h"
#include "Report_LapList.h"
#include "Report_TrainingTable.h"

#include <optional>

class TKVX_Group;
class TKVX_Section;
class TKVX_UserAdds;

class TReport_RaceData {
public:
    // page: event, host, track and elapsed time of the race manager; the heat start and the
    // section caption are taken from the group and the section. Training groups take n, variant
    // and best-n column from the T scheme, qualifying groups from the H scheme. For the best-lap
    // table (report mode 0) of a ladder final, each member's heat of the group's level becomes
    // his current heat.
    static TReport_HeatInput HeatInput(const TKVX_Section* section, const TKVX_Group& group,
                                       const TReport_PageInfo& page, const TReport_TextLookup& texts,
                                       quint8 reportMode = 0);
    // The final type of the section's final scheme; 0 without one.
    static int FinalTypeOf(const TKVX_Section* section);
    // The section's training and final standings lists with the scheme values of their pages;
    // none without a section or without the scheme.
    static std::optional<TReport_TrainingInput> TrainingInput(TKVX_Section* section, const TReport_PageInfo& page,
                                                              const TReport_TextLookup& texts);
    static std::optional<TReport_FinalInput> FinalInput(TKVX_Section* section, const TReport_PageInfo& page,
                                                        const TReport_TextLookup& texts);
    // The entry's line of a standings list with its standings aggregate.
    static TReport_StandingRow StandingRow(const TKVX_UserAdds& entry);
    // The entry's valid laps of the group's current heat.
    static TReport_LapListInput LapListInput(const TKVX_Group& group, const TKVX_UserAdds& entry,
                                             const TReport_PageInfo& page);
    // The number of the group's current heat, 0 without one.
    static quint32 CurrentHeatNumber(const TKVX_Group& group);
};
