#pragma once
// A track of the host with its timing scheme. No table. Threads: window thread only.

#include "BaseObject.h"

#include <QString>

class TKVX_G_Scheme;

class TKVX_Track : public TBaseObject {
public:
    TKVX_Track();

    // Base fields, name empty, length 0, scheme id 0, no scheme.
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    // Stores the scheme (not owned).
    void SetTimingScheme(TKVX_G_Scheme* scheme) { FTimingScheme = scheme; }
    TKVX_G_Scheme* TimingScheme() const { return FTimingScheme; }

    QString Name;
    qint16 Length = 0;
    quint32 TimingSchemeId = 0;

private:
    TKVX_G_Scheme* FTimingScheme = nullptr;
};
