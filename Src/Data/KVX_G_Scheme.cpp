/*
 * Resets a track timing scheme and fills the default one.
 */
#include "KVX_G_Scheme.h"

#include <algorithm>

TKVX_G_Scheme::TKVX_G_Scheme() {
    Clear();
}

void TKVX_G_Scheme::Clear() {
    TKVX_Scheme::Clear();
    SchemeId = 0;
    MinLapTime = 3000;
    Value = 5;
    FirstPassingCounts = false;
    FirstPassingCountsFinal = false;
    Values.fill(0);
}

// Values and the base fields are not touched here.
void TKVX_G_Scheme::SetDefaults(int minLapTimeMs) {
    Key = 1;
    SchemeId = 1;
    // Clamping keeps the qint16 cast from wrapping: 40000 becomes 32767 and -5 becomes 0.
    MinLapTime = qint16(std::clamp(minLapTimeMs, 0, 32767));
    Value = 5;
    FirstPassingCounts = false;
    FirstPassingCountsFinal = false;
}
