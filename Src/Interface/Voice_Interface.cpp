#include "Voice_Interface.h"

#include "Core.h"
#include "Core_Parameter.h"
#include "Voice_Client.h"

TVoice_Interface::TVoice_Interface(TData_Interface& blackboard)
    : TBase_Interface(blackboard, "Voices", 5, 50, QThread::LowPriority) {}

TBase_Interface::TSettings TVoice_Interface::Settings() const {
    TSettings settings;
    if (const TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr) {
        const TCore_Parameter::TInterface values = parameter->Interface(TCore_Parameter::kVoice);
        settings = {values.Activated, parameter->GetVoiceAddress(), values.ListenerPort, values.MaxConnections};
    }
    return settings;
}

std::unique_ptr<TBase_Client> TVoice_Interface::NewClient() {
    return std::make_unique<TVoice_Client>(this);
}

void TVoice_Interface::NoClients() {
    FLapSequence = Blackboard().LapSequence();
}

void TVoice_Interface::CheckChanges() {
    const TData_Interface& board = Blackboard();
    if (const auto countdown = board.Countdown(); countdown.Stamp != FCountdownStamp) {
        FCountdownStamp = countdown.Stamp;
        TNet_TextMessage message = NewCommand("COUNTDOWN");
        message.AddInt("Value", countdown.Value);
        Broadcast(message);
    }
    // Every lap counted since the last pass, oldest first.
    for (const auto& lap : board.LapsSince(FLapSequence)) {
        FLapSequence = lap.Sequence;
        Broadcast(LapDataMessage(lap));
    }
    if (const quint8 state = board.RaceState(); state != FRaceState) {
        FRaceState = state;
        TNet_TextMessage message = NewCommand("RACESTATE");
        switch (state) {
        case 0:
            message.Add("State", "1");
            break;
        case 1:
        case 3:
        case 5:
            message.Add("State", "0");
            break;
        case 4:
            message.Add("State", "2");
            break;
        default:
            break;
        }
        Broadcast(message);
    }
    if (const auto minutes = board.RemainingMinutes(); minutes.Stamp != FRemainingMinutesStamp) {
        FRemainingMinutesStamp = minutes.Stamp;
        TNet_TextMessage message = NewCommand("REMAINING-MIN");
        message.AddInt("Value", minutes.Value);
        Broadcast(message);
    }
    if (const auto seconds = board.RemainingSeconds(); seconds.Stamp != FRemainingSecondsStamp) {
        FRemainingSecondsStamp = seconds.Stamp;
        TNet_TextMessage message = NewCommand("REMAINING-SEC");
        message.AddInt("Value", seconds.Value);
        Broadcast(message);
    }
    if (const auto ticketing = board.Ticketing(); ticketing.Stamp != FTicketingStamp) {
        FTicketingStamp = ticketing.Stamp;
        TNet_TextMessage message = NewCommand("TICKETING");
        message.Add("Name", ticketing.Name);
        message.Add("Prename", ticketing.FirstName);
        message.AddInt("CarNumber", ticketing.CarNumber);
        message.AddInt("MsgType", ticketing.MessageType);
        Broadcast(message);
    }
    if (const auto finished = board.Finished(); finished.Stamp != FFinishedStamp) {
        FFinishedStamp = finished.Stamp;
        TNet_TextMessage message = NewCommand("RACEFINISHED");
        message.AddInt("CarNumber", finished.SecondCarNumber > 0 ? finished.SecondCarNumber : finished.CarNumber);
        Broadcast(message);
    }
    if (const auto offTime = board.OffTime(); offTime.Stamp != FOffTimeStamp) {
        FOffTimeStamp = offTime.Stamp;
        TNet_TextMessage message = NewCommand("OFFTIME");
        message.AddInt("Value", offTime.Value);
        Broadcast(message);
    }
    if (const auto discharge = board.Discharge(); discharge.Stamp != FDischargeStamp) {
        FDischargeStamp = discharge.Stamp;
        TNet_TextMessage message = NewCommand("DISCHARGE");
        message.AddInt("Value", discharge.CarNumber);
        Broadcast(message);
    }
    if (const quint32 reset = board.ResetStamp(); reset != FResetStamp) {
        FResetStamp = reset;
        Broadcast(NewCommand("RESET"));
    }
}
