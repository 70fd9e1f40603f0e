/*
 * Orders the tracks by name through the base list's text sort.
 */
#include "KVX_TrackList.h"

void TKVX_TrackList::Sort() {
    SortByText([](const TKVX_Track& track) { return track.Name; });
}
