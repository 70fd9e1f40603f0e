/*
 * Runs the Voice server by comparing the blackboard against what it last sent and broadcasting one
 * text message per changed item. Each item is guarded by TakeChange against the field that holds
 * its last sent stamp or value, and those fields are touched only on the server thread. The lap
 * stream is handled by BroadcastLaps with FLapSequence, which NoClients keeps at the board's
 * current value while no peer is connected.
 */
#include "Voice_Interface.h"

#include "Core.h"
#include "Voice_Client.h"

// The server thread runs at low priority.
TVoice_Interface::TVoice_Interface(TData_Interface& blackboard)
    : TBase_Interface(blackboard, "Voices", 5, 50, QThread::LowPriority) {}

TBase_Interface::TSettings TVoice_Interface::Settings() const {
    return ParameterSettings(TCore_Parameter::kVoice);
}

std::unique_ptr<TBase_Client> TVoice_Interface::NewClient() {
    return std::make_unique<TVoice_Client>(this);
}

// Keeps FLapSequence at the board's current lap sequence, so CheckChanges later passes
// BroadcastLaps that sequence rather than an older one.
void TVoice_Interface::NoClients() {
    FLapSequence = Blackboard().LapSequence();
}

void TVoice_Interface::CheckChanges() {
    const TData_Interface& board = Blackboard();
    if (const auto countdown = board.Countdown(); TakeChange(FCountdownStamp, countdown.Stamp))
        Broadcast(ValueMessage("COUNTDOWN", countdown.Value));
    BroadcastLaps(FLapSequence);
    // Unlike the other items, the race state is tracked by its value, not by a stamp.
    if (const quint8 state = board.RaceState(); TakeChange(FRaceState, state)) {
        TNet_TextMessage message = NewCommand("RACESTATE");
        // A state with no text, such as 2 or 6, still goes out as RACESTATE, just without the
        // State field.
        if (const QString text = StateText(state); !text.isEmpty())
            message.Add("State", text);
        Broadcast(message);
    }
    if (const auto minutes = board.RemainingMinutes(); TakeChange(FRemainingMinutesStamp, minutes.Stamp))
        Broadcast(ValueMessage("REMAINING-MIN", minutes.Value));
    if (const auto seconds = board.RemainingSeconds(); TakeChange(FRemainingSecondsStamp, seconds.Stamp))
        Broadcast(ValueMessage("REMAINING-SEC", seconds.Value));
    if (const auto ticketing = board.Ticketing(); TakeChange(FTicketingStamp, ticketing.Stamp)) {
        TNet_TextMessage message = NewCommand("TICKETING");
        message.Add("Name", ticketing.Name);
        message.Add("Prename", ticketing.FirstName);
        message.AddInt("CarNumber", ticketing.CarNumber);
        message.AddInt("MsgType", ticketing.MessageType);
        Broadcast(message);
    }
    if (const auto finished = board.Finished(); TakeChange(FFinishedStamp, finished.Stamp)) {
        TNet_TextMessage message = NewCommand("RACEFINISHED");
        // A positive second car number takes precedence; e.g. CarNumber 7 with SecondCarNumber 12
        // sends 12, while SecondCarNumber 0 sends 7.
        message.AddInt("CarNumber", finished.SecondCarNumber > 0 ? finished.SecondCarNumber : finished.CarNumber);
        Broadcast(message);
    }
    if (const auto offTime = board.OffTime(); TakeChange(FOffTimeStamp, offTime.Stamp))
        Broadcast(ValueMessage("OFFTIME", offTime.Value));
    if (const auto discharge = board.Discharge(); TakeChange(FDischargeStamp, discharge.Stamp))
        Broadcast(ValueMessage("DISCHARGE", discharge.CarNumber));
    // Reset has only a stamp on the board, so the message carries no fields.
    if (TakeChange(FResetStamp, board.ResetStamp()))
        Broadcast(NewCommand("RESET"));
}

// Any state not listed, e.g. 2 or anything above 5, gives an empty string.
QString TVoice_Interface::StateText(quint8 raceState) {
    switch (raceState) {
    case 0:
        return "1";
    case 1:
    case 3:
    case 5:
        return "0";
    case 4:
        return "2";
    default:
        return {};
    }
}
