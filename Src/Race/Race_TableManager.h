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
    // The training standings by the T scheme's ranking mode; true always (nothing without a
    // section or a training scheme).
    bool CalcTrainingTable(TKVX_Section* section);
    // The final standings by the F scheme's final type; true without a section or a final
    // scheme and for a type without standings, else the calculation's result.
    bool CalcFinalTable(TKVX_Section* section);
};
