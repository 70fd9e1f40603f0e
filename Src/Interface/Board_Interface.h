#pragma once
// The Board server: race grid, clock, laps and group information for a display board. Its
// built-in settings leave it off. Threads: see TBase_Interface.

#include "Base_Interface.h"

class TBoard_Interface : public TBase_Interface {
public:
    static constexpr int kRows = 20;

    explicit TBoard_Interface(TData_Interface& blackboard);
    ~TBoard_Interface() override { Terminate(); }

    // "State" of the board's and signal unit's state messages; empty for a state without one.
    static QString StateText(quint8 raceState);
    // "Mode" of RACE_MODE; empty for a mode without one.
    static QString ModeText(quint8 raceMode);
    // RACEDATA: the record count (at most 20) and always 20 rows, the spare row beyond the count.
    static TNet_TextMessage RaceDataMessage(const TData_Interface& blackboard);
    static TNet_TextMessage RaceTimeMessage(const TData_Interface::TClockValues& clock);
    // The state and mode messages of the board and the signal unit, under their own command names.
    static TNet_TextMessage StateMessage(const QString& command, quint8 raceState);
    static TNet_TextMessage ModeMessage(const QString& command, quint8 raceMode);

    void ClientLoggedIn(TBase_Client& client) override;

protected:
    TSettings Settings() const override;
    std::unique_ptr<TBase_Client> NewClient() override;
    void CheckChanges() override;
    void NoClients() override;

private:
    quint8 FRaceMode = 4;
    quint8 FRaceState = 6;
    quint8 FRatingScheme = 1;
    quint32 FGroupInfoStamp = 0;
    quint32 FGridStamp = 0;
    quint32 FClockStamp = 0;
    quint32 FFinishedStamp = 0;
    quint64 FLapSequence = 0;
    quint32 FCountdownStamp = 0;
    quint32 FNextGroupStamp = 0;
};
