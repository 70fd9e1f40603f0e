/*
 * Resets a track; the timing scheme pointer is dropped, not deleted.
 */
#include "KVX_Track.h"

TKVX_Track::TKVX_Track() {
    Clear();
}

void TKVX_Track::Clear() {
    TBaseObject::Clear();
    Name.clear();
    Length = 0;
    TimingSchemeId = 0;
    FTimingScheme = nullptr;
}
