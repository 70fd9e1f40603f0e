#pragma once
// Base of the heat and track schemes: a name and one byte, read by no operation. Schemes
// have no table. Threads: window thread only.

#include "BaseObject.h"

#include <QString>

class TKVX_Scheme : public TBaseObject {
public:
    // Base fields, name and byte empty.
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    QString Name;
    quint8 Flag = 0;
};
