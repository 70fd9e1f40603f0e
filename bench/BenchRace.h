#pragma once
// Set-up shared by the race benchmarks: a bare core with the race services on the program
// folder's database, and a started-ready qualifying heat of numbered drivers.

#include "KVX_G_Scheme.h"
#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"

#include <memory>
#include <vector>

class TCore;
class TCore_RaceConfig;
class TCore_RaceManager;

// Creates the database file from the shipped schema; false when a statement failed.
bool CreateBenchDatabase(const QString& file);

// Engine, client and master data on the program folder's database, then car numbers, data
// interface and race manager with the given race configuration. False when the database does not
// connect; the race services are then not installed.
bool StartRaceCore(TCore& core, std::unique_ptr<TCore_RaceConfig> config);

// One qualifying section on track 1 with a single group; owns every record it hands to the race
// manager, so the manager's sections must be cleared before it goes.
class TBenchQualyHeat {
public:
    // Selects the section in the manager, adds the drivers "Driver <firstNumber + i>" with the
    // transponders firstTransponder + i and selects heat 1.
    void Prepare(TCore_RaceManager& manager, int drivers, quint8 bestN, int firstNumber, int firstTransponder);

private:
    TKVX_G_Scheme FGScheme;
    TKVX_H_Scheme FHScheme;
    TKVX_Rule FRule;
    TKVX_Track FTrack;
    std::vector<std::unique_ptr<TKVX_User>> FUsers;
    std::vector<std::unique_ptr<TKVX_UserAdds>> FEntries;
    TKVX_Section FSection;
};
