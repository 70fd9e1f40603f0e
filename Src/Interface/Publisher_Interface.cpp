/*
 * Feeds the blackboard to Publisher peers. On each pass CheckChanges compares each section's stamp
 * or value with the last one it sent, and broadcasts a text command only for those that moved. A
 * peer that has just logged in gets event, grid and clock at once. Grid broadcasts are
 * rate-limited by a stopwatch started on the server thread. The message builders are static, so
 * the login path and the broadcast path build the same text.
 */
#include "Publisher_Interface.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_TextIds.h"
#include "Publisher_Client.h"

TPublisher_Interface::TPublisher_Interface(TData_Interface& blackboard)
    : TBase_Interface(blackboard, "Publishers", 2, 150, QThread::LowPriority) {}

TBase_Interface::TSettings TPublisher_Interface::Settings() const {
    return ParameterSettings(TCore_Parameter::kPublisher);
}

std::unique_ptr<TBase_Client> TPublisher_Interface::NewClient() {
    return std::make_unique<TPublisher_Client>(this);
}

void TPublisher_Interface::ThreadStarted() {
    // Started here so that the first grid broadcast comes only after kGridIntervalMs has passed
    // since the thread began.
    FGridWatch.Start();
}

// Event data goes out again to every peer in the pass that accepts a connection.
void TPublisher_Interface::ConnectionAccepted() {
    FEventStamp = 0;
}

void TPublisher_Interface::LanguageChanged() {
    const int language = Core && Core->Language() ? Core->Language()->GetLanguageId() : 0;
    // The language id is read here and captured by value, so the posted task never reads the
    // language object.
    Post([this, language] {
        TNet_TextMessage message = NewCommand("CONFIG_UPDATE");
        message.AddInt("Language", language);
        Broadcast(message);
    });
}

void TPublisher_Interface::ClientLoggedIn(TBase_Client& client) {
    const TData_Interface& board = Blackboard();
    // Event data, then grid, then clock, sent to this client alone.
    client.SendText(EventMessage(board.EventData()).ToBytes());
    client.SendText(GridMessage(board.Grid()).ToBytes());
    client.SendText(ClockMessage(board.Clock()).ToBytes());
}

TNet_TextMessage TPublisher_Interface::GridMessage(const TData_Interface::TGridValues& grid) {
    TNet_TextMessage message = NewCommand("GRID_UPDATE");
    // The clamp keeps the loop inside Rows for any RecordCount; e.g. -3 sends RecordCount 0 and no
    // rows.
    const int count = std::clamp(grid.RecordCount, 0, TData_Interface::kMaxRecords);
    message.AddInt("RecordCount", count);
    for (int n = 1; n <= count; ++n) {
        const TInterfaceData& row = grid.Rows[size_t(n - 1)];
        // Each key is the field letter plus the 1-based row, e.g. the driver of row 3 is D3.
        const QString i = QString::number(n);
        message.AddInt("A" + i, row.State);
        message.AddInt("B" + i, row.Position);
        message.AddInt("C" + i, row.CarNumber);
        message.Add("D" + i, row.Driver);
        message.Add("E" + i, row.Info);
        message.Add("F" + i, row.Trend);
        message.AddInt("G" + i, row.Laps);
        // Unsigned 32-bit times go through the 64-bit adder, so values above 2^31 - 1 stay
        // positive.
        message.AddInt64("H" + i, row.LastLapTime);
        message.AddInt64("I" + i, row.TotalTime);
        message.AddInt64("J" + i, row.BestNTime);
        message.AddInt64("K" + i, row.BestTime);
        message.AddInt64("L" + i, row.MediumTime);
        message.AddInt("M" + i, row.SpareCount);
        message.Add("N" + i, row.Transponder);
        message.Add("O" + i, row.Club);
        message.Add("P" + i, row.Country);
        message.AddInt("Q" + i, row.PilotNumber);
        message.Add("R" + i, row.ExtraText1);
        message.Add("S" + i, row.ExtraText2);
        message.AddInt("T" + i, row.Progress);
        message.AddInt64("U" + i, row.SpareTime);
    }
    return message;
}

TNet_TextMessage TPublisher_Interface::ClockMessage(const TData_Interface::TClockValues& clock) {
    TNet_TextMessage message = NewCommand("CLOCK_UPDATE");
    message.AddInt64("A", clock.RaceTime);
    message.AddInt64("B", clock.Remaining);
    message.AddInt64("C", clock.Elapsed);
    return message;
}

TNet_TextMessage TPublisher_Interface::EventMessage(const TData_Interface::TEventValues& event) {
    TNet_TextMessage message = NewCommand("EVENT_DATA");
    message.AddInt64("IdentKey", event.IdentKey);
    return message;
}

TNet_TextMessage TPublisher_Interface::StateMessage(quint8 raceState) {
    TNet_TextMessage message = NewCommand("STATE_UPDATE");
    int textId = 0;
    // State 2 and any value without a case get no "A" pair.
    switch (raceState) {
    case 0:
        textId = TextId::kRaceStateRunning;
        break;
    case 1:
        textId = TextId::kRaceStatePaused;
        break;
    case 3:
        textId = TextId::kRaceStatePrepared;
        break;
    case 4:
        textId = TextId::kRaceStateTimeOver;
        break;
    case 5:
        textId = TextId::kRaceStateNoHeat;
        break;
    default:
        break;
    }
    if (textId != 0)
        message.Add("A", Core && Core->Language() ? Core->Language()->GetText(textId) : QString());
    return message;
}

void TPublisher_Interface::CheckChanges() {
    TData_Interface& board = Blackboard();
    // Each block reads its section once and uses that one copy both for the stamp check and for
    // the message.
    if (const auto info = board.GroupInfo(); TakeChange(FGroupInfoStamp, info.Stamp)) {
        const auto event = board.EventData();
        TNet_TextMessage message = NewCommand("GROUP_INFO");
        message.Add("Name", event.Name);
        message.Add("Date", event.DateText);
        message.Add("Section", info.SectionName);
        message.Add("Group", info.GroupName);
        message.AddBool("BestNField", info.BestN);
        message.AddInt("NrOfBestLaps", info.BestLapCount);
        Broadcast(message);
    }
    // The race state is checked by its value rather than by a stamp.
    if (const quint8 state = board.RaceState(); TakeChange(FRaceState, state))
        Broadcast(StateMessage(state));
    if (const auto clock = board.Clock(); TakeChange(FClockStamp, clock.Stamp))
        Broadcast(ClockMessage(clock));
    if (const auto record = board.RecordInfo(); TakeChange(FRecordInfoStamp, record.Stamp)) {
        TNet_TextMessage message = NewCommand("RECORD_INFO");
        message.AddInt("Type", record.Type);
        message.Add("Name", record.Name);
        message.Add("Time", record.Time);
        message.AddInt("Laps", record.Laps);
        Broadcast(message);
    }
    if (const auto ticker = board.Ticker(); TakeChange(FTickerStamp, ticker.Stamp)) {
        TNet_TextMessage message = NewCommand("TICKER_DATA");
        message.AddInt("Type", ticker.Type);
        message.Add("Msg", ticker.Message);
        message.AddBool("Timeout", ticker.Timeout);
        message.AddBool("Active", ticker.Active);
        message.AddInt("Delay", ticker.Delay);
        message.AddInt("Speed", ticker.Speed);
        message.Add("TextColor", ticker.TextColor);
        message.Add("Background", ticker.Background);
        Broadcast(message);
    }
    // The watch restarts once the interval has passed even when the grid has not changed, so the
    // grid is checked about once per kGridIntervalMs.
    if (FGridWatch.ElapsedMs() > kGridIntervalMs) {
        FGridWatch.Restart();
        if (const auto grid = board.Grid(); TakeChange(FGridStamp, grid.Stamp))
            Broadcast(GridMessage(grid));
    }
    if (const auto countdown = board.Countdown(); TakeChange(FCountdownStamp, countdown.Stamp))
        Broadcast(ValueMessage("COUNTDOWN", countdown.Value));
    if (const auto divergence = board.Divergence(); TakeChange(FDivergenceStamp, divergence.Stamp)) {
        TNet_TextMessage message = ValueMessage("DIVERGENCE", divergence.Value);
        // Sign 0 sends "-", 1 sends "+", and larger values send no State pair.
        if (divergence.Sign <= 1)
            message.Add("State", divergence.Sign == 0 ? "-" : "+");
        Broadcast(message);
    }
    if (const auto after = board.AfterTime(); TakeChange(FAfterTimeStamp, after.Stamp))
        Broadcast(ValueMessage("AFTERTIME", after.Value));
    if (const auto event = board.EventData(); TakeChange(FEventStamp, event.Stamp))
        Broadcast(EventMessage(event));
    // A request made while no peer was logged in waits for the first pass with one.
    if (board.TakeLogoUpdateRequest())
        for (const auto& client : Clients())
            if (client->LoggedIn() && !client->IsClosed())
                static_cast<TPublisher_Client&>(*client).SendLogo();
}
