/*
 * Holds a heat's owned parts: heat data, live results and a kept copy of the run result. Live
 * results are freed only through FreeResults, which stops their timers first, and a track set on
 * the heat passes to any results. RunResult prefers the kept copy and falls back to the live
 * results.
 */
#include "KVX_Heat.h"

#include "Core_RaceResults.h"
#include "KVX_HeatData.h"
#include "KVX_Result.h"

TKVX_Heat::TKVX_Heat() {
    Clear();
}

TKVX_Heat::~TKVX_Heat() {
    FreeResults();
}

void TKVX_Heat::FreeResults() {
    // Live results may still be counting: their timers must not fire into freed memory.
    if (FResults)
        FResults->StopTimers();
    FResults.reset();
}

void TKVX_Heat::Clear() {
    Number = 0;
    HasRun = false;
    Points = 0;
    FHeatData.reset();
    FreeResults();
    FRunResult.reset();
    // Clear also drops the track, so after a reset results get a track only when SetTrack comes
    // before CreateResults.
    FTrack = nullptr;
}

void TKVX_Heat::Reset() {
    Clear();
}

void TKVX_Heat::CreateHeatData() {
    FHeatData = std::make_unique<TKVX_HeatData>();
}

void TKVX_Heat::CreateResults() {
    FreeResults();
    FResults = std::make_unique<TCore_RaceResults>();
    if (FTrack)
        FResults->SetTrack(FTrack);
}

void TKVX_Heat::SetTrack(TKVX_Track* track) {
    FTrack = track;
    if (FResults)
        FResults->SetTrack(track);
}

void TKVX_Heat::KeepRunResult() {
    if (!FResults)
        return;
    if (!FRunResult)
        FRunResult = std::make_unique<TKVX_Result>();
    // The qualified call runs TKVX_Result's own Assign, not an override.
    FRunResult->TKVX_Result::Assign(*FResults);
}

const TKVX_Result* TKVX_Heat::RunResult() const {
    if (FRunResult)
        return FRunResult.get();
    return FResults.get();
}
