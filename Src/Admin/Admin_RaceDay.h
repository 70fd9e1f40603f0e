#pragma once
// Puts participant entries on the race day of a section and takes them off again: the
// section's participant list, its first qualifying group, the entry's "pilot" row and its
// qualifying heats. Nothing changes while a heat runs or its time is over, because the running
// heat still counts for its members. Threads: window thread only.

class TKVX_Section;
class TKVX_UserAdds;

class TAdmin_RaceDay {
public:
    // True in the heat states in which the race-day participants must not change (running,
    // time over).
    static bool Locked();
    // The section of the race-day dialogs: the race manager's first section, or none.
    static TKVX_Section* FirstSection();

    // False (nothing changed) while locked, without section or entry, when the entry already
    // takes part, or when another entry of its person is in the first qualifying group. Otherwise
    // the entry joins the participant list and the first qualifying group, gets its "pilot" row
    // and its heats, and the race grid and the participant overview show it. A provisional
    // driver of the group that joined under one of its transponders makes room for it: his laps
    // of the group become the entry's and he leaves.
    static bool Add(TKVX_Section* section, TKVX_UserAdds* entry);
    // False (nothing changed) while locked, without section or entry, or when the entry does not
    // take part. Otherwise the entry leaves the participant list and its group (its "pilot" row
    // is deleted), and the race grid and the participant overview let it go; the entry itself is
    // not freed.
    static bool Remove(TKVX_Section* section, TKVX_UserAdds* entry);
    // Takes the entry off every section of the race manager, out of their standings, the race
    // grid and the participant overview, before it is freed. False while locked.
    static bool Forget(TKVX_UserAdds* entry);

private:
    static void Refresh();
};
