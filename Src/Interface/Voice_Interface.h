#pragma once
// The Voice server: feeds one announcer program with every counted lap, the minimum lap time,
// removals, resets and the remaining-time calls. Threads: see TBase_Interface.

#include "Base_Interface.h"

class TVoice_Interface : public TBase_Interface {
public:
    explicit TVoice_Interface(TData_Interface& blackboard);
    ~TVoice_Interface() override { Terminate(); }

    // "State" of RACESTATE; empty for a state without one.
    static QString StateText(quint8 raceState);

protected:
    TSettings Settings() const override;
    std::unique_ptr<TBase_Client> NewClient() override;
    void CheckChanges() override;
    void NoClients() override;

private:
    // What was sent last (server thread).
    quint8 FRaceState = 6;
    quint64 FLapSequence = 0;
    quint32 FRemainingMinutesStamp = 0;
    quint32 FRemainingSecondsStamp = 0;
    quint32 FFinishedStamp = 0;
    quint32 FCountdownStamp = 0;
    quint32 FTicketingStamp = 0;
    quint32 FOffTimeStamp = 0;
    quint32 FDischargeStamp = 0;
    quint32 FResetStamp = 0;
};
