/*
 * Orders the clubs by name through the base list's text sort.
 */
#include "KVX_ClubList.h"

void TKVX_ClubList::Sort() {
    SortByText([](const TKVX_Club& club) { return club.Name; });
}
