#pragma once
// Set-up shared by the race benchmarks: a bare core with the race services on the program
// folder's database, and a started-ready qualifying heat of numbered drivers.

#include "Core.h"
#include "KVX_G_Scheme.h"
#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_FakeClock.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

class TDecoderHost;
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

// A started qualifying heat of numbered drivers (transponders from 100000, heat time 3000 s) on a
// bare core with the race services, in a fresh program folder with its database, in virtual time.
class TBenchStartedHeat {
public:
    TBenchStartedHeat(int drivers, quint16 offTimeMs);
    ~TBenchStartedHeat();
    bool Ok() const { return FOk; }
    TCore_RaceManager& Manager();
    TFakeClock& Clock() { return FClock; }
    QString DatabaseFile() const;

private:
    TFakeClock FClock;
    TClockScope FScope{FClock};
    QTemporaryDir FDir;
    QString FPrevious;
    TCore FCore;
    TBenchQualyHeat FHeat;
    bool FOk = false;
};

// A running qualifying heat of ten drivers (transponders 1000 to 1009) in a fresh program folder
// with its database, for measuring the way of a passing into its committed "laps" row. Host
// records when each passing's row was committed, on Clock.
class TBenchLapRowRig {
public:
    TBenchLapRowRig();
    ~TBenchLapRowRig();
    // The reason when the rig could not be set up, else empty.
    QString Error() const { return FError; }
    TCore_RaceManager& RaceManager();
    // Puts the heat into running state (the decoder's clock reset is called through the hook).
    void StartHeat();
    TDecoderHost& Host();
    // The moments (ns on Clock) at which passings were committed, in order.
    const std::vector<qint64>& CommittedNs() const;
    // One passing per benchmark iteration: send(i) puts passing i on the line; window events run
    // until its row is committed. Sets the p50, p99 and max latencies in ms as counters.
    void Measure(benchmark::State& state, const std::function<void(int i)>& send);
    QElapsedTimer Clock;

private:
    struct TState;
    std::unique_ptr<TState> FState;
    QString FError;
};
