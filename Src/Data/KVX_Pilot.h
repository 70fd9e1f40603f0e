#pragma once
// A participant placed in a group: one row of the table "pilot". Its Key is the
// participant's pilot id for the race kind. Threads: window thread only.

#include "BaseObject.h"

class TKVX_Pilot : public TBaseObject {
public:
    static constexpr const char* kTable = "pilot";

    // The four fields 0 (a new record starts zero without it).
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override;
    quint32 Insert() override;
    bool Delete() override;
    bool ReadKeyByFKey();

    void SetValues(quint32 groupKey, quint32 participantKey, quint32 mechanicKey, quint32 position);

    quint32 GroupKey = 0;       // group_id
    quint32 ParticipantKey = 0; // pilot_id
    quint32 MechanicKey = 0;    // mechanic_id
    quint32 Position = 0;       // p_pos

private:
    TDbColumns Columns() const;
};
