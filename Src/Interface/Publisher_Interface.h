#pragma once
// The Publisher server: the race grid, the heat clock, event data and the report logo for
// presentation programs; several peers at once. Threads: see TBase_Interface.

#include "Base_Interface.h"
#include "StopWatch.h"

class TPublisher_Interface : public TBase_Interface {
public:
    // GRID_UPDATE goes out at most once per this many ms, however often the grid changes.
    static constexpr qint64 kGridIntervalMs = 250;

    explicit TPublisher_Interface(TData_Interface& blackboard);
    ~TPublisher_Interface() override { Terminate(); }

    // Window thread: sends CONFIG_UPDATE with the current language to every peer.
    void LanguageChanged() override;
    // A late peer starts from the current event data, grid and clock.
    void ClientLoggedIn(TBase_Client& client) override;

    static TNet_TextMessage GridMessage(const TData_Interface::TGridValues& grid);
    static TNet_TextMessage ClockMessage(const TData_Interface::TClockValues& clock);
    static TNet_TextMessage EventMessage(const TData_Interface::TEventValues& event);
    // STATE_UPDATE, "A" the language text of the state (none for states without one).
    static TNet_TextMessage StateMessage(quint8 raceState);

protected:
    TSettings Settings() const override;
    std::unique_ptr<TBase_Client> NewClient() override;
    void CheckChanges() override;
    void ConnectionAccepted() override;
    void ThreadStarted() override;

private:
    TStopWatch FGridWatch;
    quint8 FRaceState = 6;
    quint32 FGridStamp = 0;
    quint32 FClockStamp = 0;
    quint32 FGroupInfoStamp = 0;
    quint32 FRecordInfoStamp = 0;
    quint32 FTickerStamp = 0;
    quint32 FCountdownStamp = 0;
    quint32 FDivergenceStamp = 0;
    quint32 FAfterTimeStamp = 0;
    quint32 FEventStamp = 0;
};
