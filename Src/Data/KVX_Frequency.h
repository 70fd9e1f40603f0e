#pragma once
// A radio channel and its frequency in kHz. No table. Threads: window thread only.

#include "BaseObject.h"

#include <QString>

class TKVX_Frequency : public TBaseObject {
public:
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    // 27145 -> "27.145", 435125 -> "435.125"; any other number of digits gives ".".
    QString Text() const;

    quint32 ChannelId = 0;
    quint32 FrequencyKHz = 0;
};
