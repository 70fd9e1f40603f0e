#include "Race_EntryRef.h"

#include "KVX_Group.h"
#include "KVX_UserAdds.h"

TRace_EntryRef::TRace_EntryRef(TKVX_Group* group, const TKVX_UserAdds* entry) {
    if (!group || !entry || !group->Contains(entry))
        return;
    FGroup = group;
    FPilotId = group->PilotIdOf(entry);
    FEntry = entry;
}

TKVX_UserAdds* TRace_EntryRef::Resolve() const {
    if (!FGroup)
        return nullptr;
    // The pilot id tells members apart; the address only confirms it, since a freed entry's
    // address may be taken by a new one.
    for (TKVX_UserAdds* member : FGroup->Members())
        if (member && FGroup->PilotIdOf(member) == FPilotId && (FPilotId != 0 || member == FEntry))
            return member;
    return nullptr;
}
