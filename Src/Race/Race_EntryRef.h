#pragma once
// A reference to a group member by its pilot id instead of by pointer. A provisional member can
// be freed while a window still works on it (an abandoned heat, a removal from the participant
// overview); resolving the reference then gives nullptr instead of a dangling entry.
// Threads: window thread only.

#include <QtGlobal>

class TKVX_Group;
class TKVX_UserAdds;

class TRace_EntryRef {
public:
    TRace_EntryRef() = default;
    // Refers to the member of the group; an entry that is no member gives an empty reference.
    TRace_EntryRef(TKVX_Group* group, const TKVX_UserAdds* entry);

    // The member, or nullptr when it left the group (or the reference is empty).
    TKVX_UserAdds* Resolve() const;
    bool IsEmpty() const { return !FGroup; }
    TKVX_Group* Group() const { return FGroup; }
    quint32 PilotId() const { return FPilotId; }
    void Clear() { *this = TRace_EntryRef(); }

private:
    TKVX_Group* FGroup = nullptr; // not owned; groups live as long as their section
    quint32 FPilotId = 0;
    const TKVX_UserAdds* FEntry = nullptr; // identity only, never dereferenced unresolved
};
