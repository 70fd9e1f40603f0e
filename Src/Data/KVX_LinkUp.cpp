/*
 * Holds one linkup row and maps it to table columns. Insert and Update both send the list built by
 * Columns, which translates the in-memory race kind to its stored value. When the kind has no
 * stored value, Columns leaves group_type out.
 */
#include "KVX_LinkUp.h"

void TKVX_LinkUp::Clear() {
    EventKey = 0;
    SectionKey = 0;
    GroupKey = 0;
    // Kind 6 has no stored value, so a cleared link writes no group_type.
    RaceKind = 6;
}

void TKVX_LinkUp::SetValues(quint32 eventKey, quint32 sectionKey, quint32 groupKey, quint8 raceKind) {
    EventKey = eventKey;
    SectionKey = sectionKey;
    GroupKey = groupKey;
    RaceKind = raceKind;
}

QVariant TKVX_LinkUp::StoredRaceKind(quint8 raceKind) {
    switch (raceKind) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return {};
    }
}

TDbColumns TKVX_LinkUp::Columns() const {
    TDbColumns columns = {{"event_id", EventKey}, {"section_id", SectionKey}, {"group_id", GroupKey}};
    const QVariant kind = StoredRaceKind(RaceKind);
    // An invalid QVariant (kind 6 or any other unmapped kind) leaves the column out of the list
    // instead of writing it.
    if (kind.isValid())
        columns.append({"group_type", kind});
    return columns;
}

quint32 TKVX_LinkUp::Insert() {
    return InsertRow(kTable, Columns());
}

bool TKVX_LinkUp::Update() {
    return UpdateRow(kTable, Columns());
}

bool TKVX_LinkUp::Delete() {
    return DeleteRow(kTable);
}

bool TKVX_LinkUp::ReadKeyByFKey() {
    return TBaseObject::ReadKeyByFKey(kTable);
}
