/*
 * Finds heats by number and hands the list's track to every held heat.
 */
#include "KVX_HeatList.h"

TKVX_Heat* TKVX_HeatList::FindByNumber(qint32 number) const {
    for (TKVX_Heat* heat : *this)
        if (heat && heat->Number == number)
            return heat;
    return nullptr;
}

void TKVX_HeatList::SetTrack(TKVX_Track* track) {
    FTrack = track;
    // Null entries are skipped; the track is stored even when the list is empty.
    for (TKVX_Heat* heat : *this)
        if (heat)
            heat->SetTrack(track);
}
