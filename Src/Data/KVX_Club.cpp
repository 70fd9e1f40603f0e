/*
 * Clears the base fields first, then empties the club's name.
 */
#include "KVX_Club.h"

void TKVX_Club::Clear() {
    TBaseObject::Clear();
    Name.clear();
}
