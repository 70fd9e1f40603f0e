#pragma once
// The race window's qualifying controller, the only one the program creates: binds the first
// section, its first qualifying group and that group's first heat, and prepares the heat.
// Threads: window thread only.

#include "Flow_BaseRace.h"

class TFlow_QualyRace : public TFlow_BaseRace {
public:
    TFlow_QualyRace() = default;
    ~TFlow_QualyRace() override = default;

    void Initialize() override;
    void BindEvents() override;
    void PrepareRaceTime(bool full) override;

    void PrepareHeat();
    void BindHeat();
    // The close query of the form. False (the window stays) while one of its dialogs is open, or
    // when the director does not want to abandon the running heat; else the heat is abandoned
    // and the window closes.
    bool CloseQuery();
};
