#pragma once
// One item of the running order: a section, a group and a heat, none of them owned.
// No table. Threads: window thread only.

#include "BaseObject.h"

class TKVX_Section;
class TKVX_Group;
class TKVX_Heat;

class TKVX_ControlItem : public TBaseObject {
public:
    TKVX_ControlItem() { Clear(); }

    // Base fields and the three references cleared.
    void Clear() override;
    void Reset() override {}
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    void SetRefs(TKVX_Section* section, TKVX_Group* group, TKVX_Heat* heat);
    TKVX_Section* Section() const { return FSection; }
    TKVX_Group* Group() const { return FGroup; }
    TKVX_Heat* Heat() const { return FHeat; }

private:
    TKVX_Section* FSection = nullptr;
    TKVX_Group* FGroup = nullptr;
    TKVX_Heat* FHeat = nullptr;
};
