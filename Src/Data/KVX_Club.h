#pragma once
// A club of a person. Clubs have no table and the master data's club list stays empty.
// Threads: window thread only.

#include "BaseObject.h"

#include <QString>

class TKVX_Club : public TBaseObject {
public:
    TKVX_Club() = default;

    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    QString Name;
};
