#pragma once
// The event of the race day: name, dates, short code, logo, and its host. No table.
// Threads: window thread only.

#include "BaseObject.h"

#include <QDateTime>
#include <QString>

class TKVX_Host;

class TKVX_Event : public TBaseObject {
public:
    TKVX_Event();

    // Host none, Key 0, host key 0, texts empty, both dates now, flags false.
    void Clear() override;
    void Reset() override { Clear(); }
    bool Update() override { return true; }
    quint32 Insert() override { return 0; }
    bool Delete() override { return true; }

    // Stores the host (not owned) and its Key as host key.
    void SetHost(TKVX_Host* host);
    TKVX_Host* Host() const { return FHost; }

    // The language's date-range text (two "%s": start and end date as dd.mm.yyyy), formatted
    // safely: a broken text never reads a missing argument.
    QString DateRangeText(const QString& languageText) const;
    // The short code trimmed, in upper case.
    QString ShortCodeUpper() const;
    // "<short code>_<ddmmyyyy of the start>", made fit for a file name: the event's folder
    // under "Reports/".
    QString ReportBaseName() const;

    QString Name;
    quint32 HostKey = 0;
    QDateTime StartDate;
    QDateTime EndDate;
    QString ShortCode;
    bool OwnLogo = false;
    bool OwnLogoFile = false;
    QString LogoFileName;

private:
    TKVX_Host* FHost = nullptr;
};
