#include "Signal_Interface.h"

#include "Board_Interface.h"
#include "Core.h"
#include "Core_Parameter.h"
#include "Signal_Client.h"

TSignal_Interface::TSignal_Interface(TData_Interface& blackboard)
    : TBase_Interface(blackboard, "Signals", 3, 50, QThread::NormalPriority) {}

TBase_Interface::TSettings TSignal_Interface::Settings() const {
    TSettings settings;
    if (const TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr) {
        const TCore_Parameter::TInterface values = parameter->Interface(TCore_Parameter::kSignal);
        settings = {values.Activated, parameter->GetSignalAddress(), values.ListenerPort, values.MaxConnections};
    }
    return settings;
}

std::unique_ptr<TBase_Client> TSignal_Interface::NewClient() {
    return std::make_unique<TSignal_Client>(this);
}

void TSignal_Interface::CheckChanges() {
    const TData_Interface& board = Blackboard();
    if (const quint32 passings = board.Passings(); passings > FPassings) {
        FPassings = passings;
        Broadcast(NewCommand("LOOP_PASSED"));
    }
    if (const auto finished = board.Finished(); finished.Stamp != FFinishedStamp) {
        FFinishedStamp = finished.Stamp;
        Broadcast(NewCommand("RACE_FINISHED"));
    }
    if (const quint8 mode = board.RaceMode(); mode != FRaceMode) {
        FRaceMode = mode;
        TNet_TextMessage message = NewCommand("RACE_MODE");
        if (const QString text = TBoard_Interface::ModeText(mode); !text.isEmpty())
            message.Add("Mode", text);
        Broadcast(message);
    }
    if (const quint8 state = board.RaceState(); state != FRaceState) {
        FRaceState = state;
        TNet_TextMessage message = NewCommand("RACE_STATE");
        if (const QString text = TBoard_Interface::StateText(state); !text.isEmpty())
            message.Add("State", text);
        Broadcast(message);
    }
    if (const auto clock = board.Clock(); FRaceState == 0 && clock.Stamp != FClockStamp) {
        FClockStamp = clock.Stamp;
        Broadcast(TBoard_Interface::RaceTimeMessage(clock));
    }
    if (const auto countdown = board.Countdown(); countdown.Stamp != FCountdownStamp) {
        FCountdownStamp = countdown.Stamp;
        TNet_TextMessage message = NewCommand("COUNTDOWN");
        message.AddInt("Value", countdown.Value);
        Broadcast(message);
    }
}
