/*
 * Restores the defaults the field initializers give; base fields are left untouched.
 */
#include "KVX_Arrangement.h"

void TKVX_Arrangement::Clear() {
    Value1 = 0;
    Value2 = 10;
    Byte1 = 0;
    Byte2 = 1;
    Byte3 = 1;
    Byte4 = 0;
    Byte5 = 4;
}
