/*
 * Maps one pilot row to table columns. Insert and Update send the four columns from Columns, and
 * Delete and ReadKeyByFKey go through the base object with the table name "pilot".
 */
#include "KVX_Pilot.h"

void TKVX_Pilot::Clear() {
    GroupKey = 0;
    ParticipantKey = 0;
    MechanicKey = 0;
    // The base Clear is not called here, so the base fields such as Key are kept.
    Position = 0;
}

void TKVX_Pilot::SetValues(quint32 groupKey, quint32 participantKey, quint32 mechanicKey, quint32 position) {
    GroupKey = groupKey;
    ParticipantKey = participantKey;
    MechanicKey = mechanicKey;
    Position = position;
}

TDbColumns TKVX_Pilot::Columns() const {
    return {{"group_id", GroupKey}, {"pilot_id", ParticipantKey}, {"mechanic_id", MechanicKey}, {"p_pos", Position}};
}

quint32 TKVX_Pilot::Insert() {
    return InsertRow(kTable, Columns());
}

bool TKVX_Pilot::Update() {
    return UpdateRow(kTable, Columns());
}

bool TKVX_Pilot::Delete() {
    return DeleteRow(kTable);
}

bool TKVX_Pilot::ReadKeyByFKey() {
    return TBaseObject::ReadKeyByFKey(kTable);
}
