#pragma once
// The group-arrangement defaults a group manager owns; nothing reads them. No table.
// Threads: window thread only.

#include "BaseObject.h"

class TKVX_Arrangement : public TBaseObject {
public:
    TKVX_Arrangement() { Clear(); }

    // 0, 10, then the bytes 0, 1, 1, 0, 4.
    void Clear() override;
    void Reset() override {}
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    quint32 Value1 = 0;
    quint32 Value2 = 10;
    quint8 Byte1 = 0;
    quint8 Byte2 = 1;
    quint8 Byte3 = 1;
    quint8 Byte4 = 0;
    quint8 Byte5 = 4;
};
