/*
 * Loads one pilot's laps of one heat in a group from "laps", in key order, and appends them to the
 * list. On any failure it removes exactly the laps this call added, so earlier entries stay.
 */
#include "KVX_LapList.h"

#include <QSqlRecord>
#include <limits>

bool TKVX_LapList::LoadLaps(quint32 groupKey, quint32 heatNr, quint32 pilotId, bool allLaps, quint32 afterKey) {
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected())
        return false;
    QString sql = "SELECT * FROM laps WHERE group_id = ? AND pilot_id = ? AND h_nr = ?";
    QVariantList values = {groupKey, pilotId, heatNr};
    // With afterKey 0 the load starts from the beginning; with 120 it returns only rows whose key
    // is 121 or higher.
    if (afterKey > 0) {
        sql += " AND key > ?";
        values << afterKey;
    }
    if (!allLaps) {
        sql += " AND valid_lap = ?";
        values << true;
    }
    sql += " ORDER BY key ASC";

    // The starting count is kept so that a failure rolls back only this call's appends.
    const int before = Count();
    bool rangeOk = true;
    const bool ok = client->SelectSql(sql, values, [&](const QSqlRecord& row) {
        const qint64 key = row.value("key").toLongLong();
        // Keys must fit the 32-bit Key. A row at -1 or above 4294967295 is logged and skipped, and
        // the whole load then fails.
        if (key < 0 || key > std::numeric_limits<quint32>::max()) {
            client->LogError(QString("laps row %1: key out of range").arg(key));
            rangeOk = false;
            return;
        }
        auto* lap = new TKVX_Lap;
        lap->Key = quint32(key);
        lap->GroupId = row.value("group_id").toUInt();
        lap->PilotId = row.value("pilot_id").toUInt();
        lap->HNr = row.value("h_nr").toUInt();
        lap->LapNr = row.value("lap_nr").toUInt();
        lap->SeqNr = row.value("seq_nr").toUInt();
        lap->TxNr = row.value("tx_nr").toString();
        lap->LTimeAbs = row.value("l_time_abs").toUInt();
        lap->LTime = row.value("l_time").toUInt();
        lap->HitNr = row.value("hit_nr").toInt();
        lap->StrengthNr = row.value("strength_nr").toInt();
        lap->BatteryLoop = row.value("battery_loop").toInt();
        // lap_classify is not read back, so Classification stays 0 on loaded laps.
        lap->AMBID_Source = quint16(row.value("AMBID_Source").toUInt());
        lap->TrackCondition = quint8(row.value("track_condition").toUInt());
        lap->ValidLap = row.value("valid_lap").toBool();
        lap->ManualLap = row.value("manual_lap").toBool();
        lap->CarNr = row.value("car_nr").toUInt();
        Add(lap);
    });
    if (ok && rangeOk)
        return true;
    // Frees the laps from the end down to the saved count.
    while (Count() > before)
        FreeAndDelete(Count() - 1);
    return false;
}
