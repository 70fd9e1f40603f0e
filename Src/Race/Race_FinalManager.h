#pragma once
// The final groups of a section: the group manager of race kind 4, which can also take its
// groups' rows out of the database and free them.
// Threads: window thread only.

#include "Race_GroupManager.h"

class TRace_FinalManager : public TRace_GroupManager {
public:
    // With deleteRows, every group's rows go first; every member's final car number becomes 0;
    // the groups are freed.
    void Clear(bool deleteRows);
    // Deletes the "heat_data", "pilot", "groups" and "linkup" rows of the group. True at once
    // for a key of 0 or less; false when a statement failed.
    static bool DeleteGroupRows(qint64 groupKey);
};
