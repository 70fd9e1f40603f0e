#pragma once
// One run of a group in one round. A group's heat carries the heat data (start, end, modes,
// flags); a member entry's heat carries the member's live results of that round. The heat
// owns whichever of the two it carries and frees it with itself; freeing live results stops
// their timers first.
// Threads: window thread only.

#include "BaseObject.h"

#include <QtGlobal>
#include <memory>

class TCore_RaceResults;
class TKVX_HeatData;
class TKVX_Result;
class TKVX_Track;

class TKVX_Heat : public TBaseObject {
public:
    TKVX_Heat();
    ~TKVX_Heat() override;
    TKVX_Heat(const TKVX_Heat&) = delete;
    TKVX_Heat& operator=(const TKVX_Heat&) = delete;

    // Number 0, not run, points 0, no track; frees the heat data and the results.
    void Clear() override;
    void Reset() override;
    // A heat has no row of its own.
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    // Replaces the heat data by a new, cleared record.
    void CreateHeatData();
    // Replaces the results by new live results, which get the heat's track when it has one.
    void CreateResults();
    // Stores the track (not owned) and hands it to the results.
    void SetTrack(TKVX_Track* track);

    TKVX_Track* Track() const { return FTrack; }
    TKVX_HeatData* HeatData() const { return FHeatData.get(); }
    TCore_RaceResults* Results() const { return FResults.get(); }
    // Copies the live results as the result of the heat's finished run. The live results are
    // cleared for the next run, so standings read the kept copy until the heat is finished again.
    void KeepRunResult();
    // The result of the last finished run, or the live results while none was kept.
    const TKVX_Result* RunResult() const;
    // The kept result, or nullptr.
    TKVX_Result* KeptResult() const { return FRunResult.get(); }

    qint32 Number = 0;   // 1 for the first round
    bool HasRun = false; // set when the group's heat of this round was finished
    quint16 Points = 0;  // qualifying standings

private:
    void FreeResults();

    TKVX_Track* FTrack = nullptr;
    std::unique_ptr<TKVX_HeatData> FHeatData;
    std::unique_ptr<TCore_RaceResults> FResults;
    std::unique_ptr<TKVX_Result> FRunResult;
};
