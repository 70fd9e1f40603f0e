/*
 * Resets the base fields, then the transponder's number and position to 0.
 */
#include "KVX_Transponder.h"

void TKVX_Transponder::Clear() {
    TBaseObject::Clear();
    Number = 0;
    Position = 0;
}
