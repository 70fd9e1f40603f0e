#pragma once
// The Signal server: state, mode, passings and finish for a signal unit. Its built-in settings
// leave it off. Threads: see TBase_Interface.

#include "Base_Interface.h"

class TSignal_Interface : public TBase_Interface {
public:
    explicit TSignal_Interface(TData_Interface& blackboard);
    ~TSignal_Interface() override { Terminate(); }

protected:
    TSettings Settings() const override;
    std::unique_ptr<TBase_Client> NewClient() override;
    void CheckChanges() override;

private:
    quint32 FPassings = 0;
    quint8 FRaceMode = 4;
    quint8 FRaceState = 6;
    quint32 FFinishedStamp = 0;
    quint32 FClockStamp = 0;
    quint32 FCountdownStamp = 0;
};
