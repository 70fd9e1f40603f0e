/*
 * Holds one heat's row in table "heat_data" and moves it to and from the database. Columns lists
 * every stored value for full inserts and updates. Store makes or finds a minimal row so that
 * Update always has a key to write to. The rating and start-mode texts come from the core language
 * when one is loaded.
 */
#include "KVX_HeatData.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_TextIds.h"
#include "KVX_DbValue.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

namespace {
const char* const kTable = "heat_data";

// Without a core or a language, the id itself is formatted by SafeFormat instead of a translation.
QString Text(int id) {
    TCore_Language* language = Core ? Core->Language() : nullptr;
    return language ? language->GetText(id) : SafeFormat("0x%x", {id});
}

QString DateTimeText(const QDateTime& time) {
    return time.toString(Qt::ISODateWithMs);
}
} // namespace

TKVX_HeatData::TKVX_HeatData() {
    Clear();
}

void TKVX_HeatData::Clear() {
    GroupKey = 0;
    HeatNumber = 0;
    EndMode = 0;
    StartMode = 0;
    // Both times take the same clock reading, so a cleared heat starts and ends at the same
    // moment.
    StartTime = TClock::Current().Now();
    EndTime = StartTime;
    Rating = 0;
    Started = false;
    Confirmed = false;
    Counted = true;
}

void TKVX_HeatData::Reset() {
    Clear();
}

TDbColumns TKVX_HeatData::Columns() const {
    return {
        UnsignedColumn(kTable, "group_id", GroupKey),
        UnsignedColumn(kTable, "h_nr", HeatNumber),
        {"endmode", int(EndMode)},
        {"startmode", int(StartMode)},
        {"starttime", DateTimeText(StartTime)},
        {"endtime", DateTimeText(EndTime)},
        {"rating", int(Rating)},
        {"started", Started},
        {"confirmed", Confirmed},
        {"counted", Counted},
    };
}

quint32 TKVX_HeatData::Insert() {
    return InsertRow(kTable, Columns());
}

bool TKVX_HeatData::Update() {
    // A record without a key first gets its minimal row through Store; if that fails, nothing is
    // written and false is returned.
    if (Key == 0 && !Store())
        return false;
    return UpdateRow(kTable, Columns(), false);
}

bool TKVX_HeatData::Delete() {
    return DeleteRow(kTable);
}

bool TKVX_HeatData::Store() {
    if (FKey != 0) {
        if (!ReadKeyByFKey(kTable))
            return false;
        if (Key != 0)
            return true;
        // The stamp finds no row: the earlier insert failed, so the row is made now.
    }
    // Only group key and heat number are written here; Update then rewrites the full row with
    // Columns.
    return InsertRow(kTable,
                     {UnsignedColumn(kTable, "group_id", GroupKey), UnsignedColumn(kTable, "h_nr", HeatNumber)}) != 0;
}

void TKVX_HeatData::SetKeys(quint32 groupKey, quint32 heatNumber) {
    GroupKey = groupKey;
    HeatNumber = heatNumber;
}

void TKVX_HeatData::SetModes(quint8 startMode, quint8 endMode) {
    // Each mode is checked on its own: SetModes(2, 1) keeps the old start mode and sets the end
    // mode to 1.
    if (startMode <= 1)
        StartMode = startMode;
    if (endMode <= 1)
        EndMode = endMode;
}

QString TKVX_HeatData::RatingText() const {
    switch (Rating) {
    case 0:
        return Text(TextId::kRatingDry);
    case 1:
        return Text(TextId::kRatingWet);
    default:
        return QString();
    }
}

QString TKVX_HeatData::StartModeText() const {
    switch (StartMode) {
    case 0:
        return SafeFormat("%s", {Text(TextId::kStartModeCommon)});
    case 1:
        return SafeFormat("%s", {Text(TextId::kStartModeIndividual)});
    default:
        return QString();
    }
}
