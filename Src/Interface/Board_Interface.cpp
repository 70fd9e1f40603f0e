/*
 * Builds the Board's text messages from the blackboard and broadcasts them to its peers. A
 * CheckChanges pass hands TakeChange the field kept here for each value group together with the
 * blackboard's current stamp or plain value, and sends that group's command only when TakeChange
 * returns true. A peer that logs in gets the full grid and clock at once. NoClients moves the kept
 * lap sequence up to the blackboard's newest, so the sequence later passed to BroadcastLaps skips
 * laps counted while no board was connected.
 */
#include "Board_Interface.h"

#include "Board_Client.h"
#include "Conversions.h"
#include "Core.h"
#include "Race_Utils.h"

TBoard_Interface::TBoard_Interface(TData_Interface& blackboard)
    : TBase_Interface(blackboard, "Boards", 4, 100, QThread::LowPriority) {}

TBase_Interface::TSettings TBoard_Interface::Settings() const {
    return ParameterSettings(TCore_Parameter::kBoard);
}

std::unique_ptr<TBase_Client> TBoard_Interface::NewClient() {
    return std::make_unique<TBoard_Client>(this);
}

void TBoard_Interface::NoClients() {
    FLapSequence = Blackboard().LapSequence();
}

// Maps the race state to the board's code: 0 gives "1", 1 gives "3", 3 gives "2", 4 gives "4", 5
// gives "0"; 2, 6 and any other state give an empty text. RaceState() returns 6, so RACESTATE goes
// out without a State field.
QString TBoard_Interface::StateText(quint8 raceState) {
    switch (raceState) {
    case 0:
        return "1";
    case 1:
        return "3";
    case 3:
        return "2";
    case 4:
        return "4";
    case 5:
        return "0";
    default:
        return {};
    }
}

// Modes 0, 2 and 3 all show as "0" and mode 1 as "1"; 4, the value RaceMode() returns, and any
// other mode give an empty text, so RACE_MODE then carries no Mode field.
QString TBoard_Interface::ModeText(quint8 raceMode) {
    switch (raceMode) {
    case 0:
    case 2:
    case 3:
        return "0";
    case 1:
        return "1";
    default:
        return {};
    }
}

TNet_TextMessage TBoard_Interface::RaceDataMessage(const TData_Interface& blackboard) {
    const TData_Interface::TGridValues grid = blackboard.Grid();
    const TInterfaceData spare = blackboard.SpareRecord();
    // The grid holds up to kMaxRecords (50) rows but the board only kRows (20): with 35 records
    // the count sent is 20 and rows 21 to 35 are not sent.
    const int count = std::min(grid.RecordCount, kRows);
    TNet_TextMessage message = NewCommand("RACEDATA");
    message.AddInt("RecordCount", count);
    // Every row from 1 to 20 is always written; with a count of 3, rows 4 to 20 carry the spare
    // record's values. Field names are a column letter plus the 1-based row number, such as "C7"
    // for row 7's car number.
    for (int n = 1; n <= kRows; ++n) {
        const TInterfaceData& row = n <= count ? grid.Rows[size_t(n - 1)] : spare;
        const QString i = QString::number(n);
        message.AddInt("A" + i, row.State);
        message.AddInt("B" + i, row.Position);
        message.AddInt("C" + i, row.CarNumber);
        message.AddInt("D" + i, row.Laps);
        message.AddInt64("E" + i, row.LastLapTime);
        message.AddInt64("F" + i, row.BestTime);
        message.AddInt("G" + i, row.PilotNumber);
        message.Add("H" + i, row.Driver);
        message.AddInt64("I" + i, row.TotalTime);
        message.AddInt64("J" + i, row.BestNTime);
        message.Add("K" + i, row.Info);
        message.AddInt64("L" + i, row.MediumTime);
        message.AddInt("M" + i, row.SpareCount);
        message.Add("N" + i, row.Transponder);
        message.Add("O" + i, row.Club);
        message.Add("P" + i, row.Country);
        message.Add("Q" + i, row.Trend);
        message.Add("R" + i, row.ExtraText1);
        message.Add("S" + i, row.ExtraText2);
        message.AddInt("T" + i, row.Progress);
        message.AddInt64("U" + i, row.SpareTime);
    }
    return message;
}

TNet_TextMessage TBoard_Interface::RaceTimeMessage(const TData_Interface::TClockValues& clock) {
    TNet_TextMessage message = NewCommand("RACETIME");
    message.AddInt64("RaceTime", clock.RaceTime);
    message.AddInt64("RemainingTime", clock.Remaining);
    return message;
}

void TBoard_Interface::ClientLoggedIn(TBase_Client& client) {
    // A board that comes late starts from the current grid and clock.
    client.SendText(RaceDataMessage(Blackboard()).ToBytes());
    client.SendText(RaceTimeMessage(Blackboard().Clock()).ToBytes());
}

// Groups are checked in a fixed order, so when several change in one pass the peers get group
// info, clock, grid, finish, countdown, next group, laps, mode, state and rating scheme in that
// order.
void TBoard_Interface::CheckChanges() {
    const TData_Interface& board = Blackboard();
    if (const auto info = board.GroupInfo(); TakeChange(FGroupInfoStamp, info.Stamp)) {
        TNet_TextMessage message = NewCommand("GROUPINFO");
        message.Add("Group", info.GroupName);
        message.AddInt("Type", RaceKindIndex(info.RaceKind));
        message.AddInt("GroupNumber", info.GroupNumber);
        message.Add("FinalChar", FinalLetter(info.FinalIndex));
        message.AddInt64("SubFinalNumber", info.SubFinalNumber);
        message.AddInt("FinalNumber", info.FinalNumber);
        message.AddInt("HeatNumber", info.HeatNumber);
        Broadcast(message);
    }
    if (const auto clock = board.Clock(); TakeChange(FClockStamp, clock.Stamp))
        Broadcast(RaceTimeMessage(clock));
    if (TakeChange(FGridStamp, board.Grid().Stamp))
        Broadcast(RaceDataMessage(board));
    if (const auto finished = board.Finished(); TakeChange(FFinishedStamp, finished.Stamp)) {
        TNet_TextMessage message = NewCommand("RACEFINISHED");
        message.AddInt("CarNumber", finished.CarNumber);
        Broadcast(message);
    }
    if (const auto countdown = board.Countdown(); TakeChange(FCountdownStamp, countdown.Stamp))
        Broadcast(ValueMessage("COUNTDOWN", countdown.Value));
    if (const auto next = board.NextGroup(); TakeChange(FNextGroupStamp, next.Stamp)) {
        TNet_TextMessage message = NewCommand("NEXTGROUPINFO");
        message.Add("GroupType", next.GroupType);
        message.Add("GroupName", next.GroupName);
        Broadcast(message);
    }
    BroadcastLaps(FLapSequence);
    // Race mode, state and rating scheme have no stamp; their plain values are handed to
    // TakeChange with the last kept value.
    if (const quint8 mode = board.RaceMode(); TakeChange(FRaceMode, mode))
        Broadcast(ModeMessage("RACE_MODE", mode));
    if (const quint8 state = board.RaceState(); TakeChange(FRaceState, state))
        Broadcast(StateMessage("RACESTATE", state));
    if (const quint8 rating = board.RatingScheme(); TakeChange(FRatingScheme, rating)) {
        TNet_TextMessage message = NewCommand("RATINGSCHEME");
        // Only ratings 0 to 2 carry a Rating field; a higher value still sends RATINGSCHEME,
        // without it.
        if (rating <= 2)
            message.AddInt("Rating", rating);
        Broadcast(message);
    }
}

TNet_TextMessage TBoard_Interface::StateMessage(const QString& command, quint8 raceState) {
    TNet_TextMessage message = NewCommand(command);
    if (const QString text = StateText(raceState); !text.isEmpty())
        message.Add("State", text);
    return message;
}

TNet_TextMessage TBoard_Interface::ModeMessage(const QString& command, quint8 raceMode) {
    TNet_TextMessage message = NewCommand(command);
    if (const QString text = ModeText(raceMode); !text.isEmpty())
        message.Add("Mode", text);
    return message;
}
