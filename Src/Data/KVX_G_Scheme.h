#pragma once
// A track timing scheme: whether a participant's first passing is a lap, and a mirror of the
// minimum lap time. Threads: window thread only.

#include "KVX_Scheme.h"

#include <array>

class TKVX_G_Scheme : public TKVX_Scheme {
public:
    TKVX_G_Scheme();

    // Scheme id 0, minimum lap time 3000, value 5, flags false.
    void Clear() override;
    // Key 1, scheme id 1, the minimum lap time given (clamped to 0..32767 ms).
    void SetDefaults(int minLapTimeMs);

    quint32 SchemeId = 0;
    qint16 MinLapTime = 3000; // ms
    quint32 Value = 5;
    bool FirstPassingCounts = false;      // training and qualifying
    bool FirstPassingCountsFinal = false; // finals
    std::array<quint32, 3> Values{};
};
