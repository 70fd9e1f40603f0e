#pragma once
// A group linked to its event, section and race kind: one row of the table "linkup".
// Race kinds in memory are 2 training, 3 qualifying, 4 final, 6 not yet set; the table
// stores 0, 1, 2 and NULL for any other kind. Threads: window thread only.

#include "BaseObject.h"

#include <QVariant>

class TKVX_LinkUp : public TBaseObject {
public:
    static constexpr const char* kTable = "linkup";

    // Keys 0, race kind 6 (a new record has race kind 0 until its values are set).
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override;
    quint32 Insert() override;
    bool Delete() override;
    bool ReadKeyByFKey();

    void SetValues(quint32 eventKey, quint32 sectionKey, quint32 groupKey, quint8 raceKind);

    // 2 -> 0, 3 -> 1, 4 -> 2; any other kind has no stored value (invalid QVariant).
    static QVariant StoredRaceKind(quint8 raceKind);

    quint32 EventKey = 0;   // event_id
    quint32 SectionKey = 0; // section_id
    quint32 GroupKey = 0;   // group_id
    quint8 RaceKind = 0;    // group_type

private:
    TDbColumns Columns() const;
};
