/*
 * Runs the Signal server. Each CheckChanges pass broadcasts loop passings, race finish, mode,
 * state, running clock and countdown when they change. It uses the Board server's builders for the
 * mode, state and race-time messages.
 */
#include "Signal_Interface.h"

#include "Board_Interface.h"
#include "Core.h"
#include "Signal_Client.h"

TSignal_Interface::TSignal_Interface(TData_Interface& blackboard)
    : TBase_Interface(blackboard, "Signals", 3, 50, QThread::NormalPriority) {}

TBase_Interface::TSettings TSignal_Interface::Settings() const {
    return ParameterSettings(TCore_Parameter::kSignal);
}

std::unique_ptr<TBase_Client> TSignal_Interface::NewClient() {
    return std::make_unique<TSignal_Client>(this);
}

void TSignal_Interface::CheckChanges() {
    const TData_Interface& board = Blackboard();
    // Passings count only when they grow: several between two passes give one message, and a count
    // that drops sends nothing until it passes the old mark.
    if (const quint32 passings = board.Passings(); passings > FPassings) {
        FPassings = passings;
        Broadcast(NewCommand("LOOP_PASSED"));
    }
    if (TakeChange(FFinishedStamp, board.Finished().Stamp))
        Broadcast(NewCommand("RACE_FINISHED"));
    if (const quint8 mode = board.RaceMode(); TakeChange(FRaceMode, mode))
        Broadcast(TBoard_Interface::ModeMessage("RACE_MODE", mode));
    if (const quint8 state = board.RaceState(); TakeChange(FRaceState, state))
        Broadcast(TBoard_Interface::StateMessage("RACE_STATE", state));
    // The clock goes out only while the state just stored above is 0, so a state change and a
    // clock change in the same pass agree.
    if (const auto clock = board.Clock(); FRaceState == 0 && TakeChange(FClockStamp, clock.Stamp))
        Broadcast(TBoard_Interface::RaceTimeMessage(clock));
    if (const auto countdown = board.Countdown(); TakeChange(FCountdownStamp, countdown.Stamp))
        Broadcast(ValueMessage("COUNTDOWN", countdown.Value));
}
