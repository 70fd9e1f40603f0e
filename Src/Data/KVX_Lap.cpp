/*
 * Maps a passing to the columns of "laps" and writes it. Insert appends a row and keeps its key in
 * RowKey. InsertAs appends under a chosen key. Rewrite and RewriteCount later update the row
 * RowKey names. These four write only through a connected client, and each sets FStored from its
 * own outcome. Update and Delete go through the base row helpers.
 */
#include "KVX_Lap.h"

TKVX_Lap::TKVX_Lap() {
    Clear();
}

void TKVX_Lap::Clear() {
    TBaseObject::Clear();
    GroupId = 0;
    PilotId = 0;
    HNr = 0;
    LapNr = 0;
    SeqNr = 0;
    TxNr.clear();
    LTimeAbs = 0;
    HitNr = 0;
    StrengthNr = 0;
    BatteryLoop = 0;
    AMBID_Source = 0;
    Classification = 0;
    TrackCondition = 0;
    ValidLap = false;
    LTime = 0;
    ManualLap = false;
    CarNr = 0;
    StaleTime = false;
    HoldId = 0;
    Recount = false;
    RowKey = 0;
}

TDbColumns TKVX_Lap::Columns() const {
    TDbColumns columns = {{QStringLiteral("group_id"), GroupId},
                          {QStringLiteral("pilot_id"), PilotId},
                          {QStringLiteral("h_nr"), HNr},
                          {QStringLiteral("lap_nr"), LapNr},
                          {QStringLiteral("seq_nr"), SeqNr},
                          {QStringLiteral("tx_nr"), TxNr},
                          {QStringLiteral("l_time_abs"), LTimeAbs},
                          {QStringLiteral("l_time"), LTime},
                          {QStringLiteral("hit_nr"), HitNr},
                          {QStringLiteral("strength_nr"), StrengthNr},
                          {QStringLiteral("battery_loop"), BatteryLoop},
                          {QStringLiteral("AMBID_Source"), AMBID_Source},
                          {QStringLiteral("track_condition"), TrackCondition},
                          {QStringLiteral("valid_lap"), ValidLap},
                          {QStringLiteral("manual_lap"), ManualLap},
                          {QStringLiteral("car_nr"), CarNr}};
    // A value of 2 is written as 3; a value of 5 or more leaves the lap_classify column out.
    if (Classification <= 4)
        columns.append({QStringLiteral("lap_classify"), Classification + 1});
    return columns;
}

quint32 TKVX_Lap::Insert() {
    TdmFFClient* client = Client();
    // Without a connected client no call is made, and the lap counts as not stored.
    const std::optional<qint64> key =
        client && client->Connected() ? client->InsertRow(kTable, Columns()) : std::optional<qint64>();
    FStored = key.has_value();
    // On failure RowKey falls to 0, so Rewrite and RewriteCount then refuse without touching the
    // database.
    RowKey = key.value_or(0);
    // The result is 0 whether or not the write succeeded, and Key stays 0; only Stored() tells the
    // outcome.
    return 0;
}

bool TKVX_Lap::InsertAs(qint64 key) {
    TdmFFClient* client = Client();
    TDbColumns columns = Columns();
    // The chosen key goes first in the column list, ahead of the regular columns.
    columns.prepend({QStringLiteral("key"), key});
    const std::optional<qint64> written =
        client && client->Connected() ? client->InsertRow(kTable, columns) : std::optional<qint64>();
    FStored = written.has_value();
    // Unlike Insert, a failure keeps the previous RowKey.
    if (FStored)
        RowKey = *written;
    return FStored;
}

bool TKVX_Lap::Rewrite() {
    TdmFFClient* client = Client();
    // Short-circuits: with RowKey 0 or no connection nothing is sent and the result is false.
    FStored = RowKey > 0 && client && client->Connected() && client->UpdateRow(kTable, RowKey, Columns());
    return FStored;
}

bool TKVX_Lap::RewriteCount() {
    TdmFFClient* client = Client();
    // Only the four columns that counting changes are sent; the row's other columns keep their
    // stored values.
    FStored = RowKey > 0 && client && client->Connected() &&
              client->UpdateRow(kTable, RowKey,
                                {{QStringLiteral("lap_nr"), LapNr},
                                 {QStringLiteral("l_time_abs"), LTimeAbs},
                                 {QStringLiteral("l_time"), LTime},
                                 {QStringLiteral("valid_lap"), ValidLap}});
    return FStored;
}

bool TKVX_Lap::Update() {
    // Uses the base row update keyed by Key, which Insert leaves at 0.
    return UpdateRow(kTable, Columns(), false);
}

bool TKVX_Lap::Delete() {
    return DeleteRow(kTable);
}

// Copies every field, Key and RowKey included, so the clone's Rewrite targets the same row.
// TrackCondition is not copied and FStored starts false.
std::unique_ptr<TKVX_Lap> TKVX_Lap::Clone() const {
    auto lap = std::make_unique<TKVX_Lap>();
    lap->Key = Key;
    lap->GroupId = GroupId;
    lap->PilotId = PilotId;
    lap->HNr = HNr;
    lap->LapNr = LapNr;
    lap->SeqNr = SeqNr;
    lap->TxNr = TxNr;
    lap->LTimeAbs = LTimeAbs;
    lap->HitNr = HitNr;
    lap->StrengthNr = StrengthNr;
    lap->BatteryLoop = BatteryLoop;
    lap->AMBID_Source = AMBID_Source;
    lap->Classification = Classification;
    lap->ValidLap = ValidLap;
    lap->LTime = LTime;
    lap->ManualLap = ManualLap;
    lap->CarNr = CarNr;
    lap->StaleTime = StaleTime;
    lap->HoldId = HoldId;
    lap->Recount = Recount;
    lap->RowKey = RowKey;
    return lap;
}
