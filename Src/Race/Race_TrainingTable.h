#pragma once
// The training standings of one section: the laps-and-time and best-n rankings of the
// qualifying standings on the section's training groups, heats and standings list (members
// with a training car number). There is no points ranking. One calculator per calculation.
// Threads: window thread only.

#include "Race_QualyTable.h"

class TRace_TrainingTable : private TRace_QualyTable {
public:
    explicit TRace_TrainingTable(TKVX_Section* section) : TRace_QualyTable(section, 2) {}

    using TRace_QualyTable::BestNRanking;
    using TRace_QualyTable::HeatsOf;
    using TRace_QualyTable::SingleRanking;
};
