/*
 * Resets the base fields, then the name and the flag byte.
 */
#include "KVX_Scheme.h"

void TKVX_Scheme::Clear() {
    TBaseObject::Clear();
    Name.clear();
    Flag = 0;
}
