#pragma once
// A club transponder and its position. No table. Threads: window thread only.

#include "BaseObject.h"

class TKVX_Transponder : public TBaseObject {
public:
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    qint32 Number = 0;
    quint16 Position = 0;
};
