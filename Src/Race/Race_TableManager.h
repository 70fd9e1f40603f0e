#pragma once
// Entry point of the standings: picks the calculator and its mode for a section from the
// section rule's schemes.
// Threads: window thread only.

class TKVX_Section;

class TRace_TableManager {
public:
    // The qualifying standings of the section by its H scheme; true always (a calculation
    // that fails on the way stops and leaves the standings as far as they got).
    bool CalcQualyTable(TKVX_Section* section);
};
