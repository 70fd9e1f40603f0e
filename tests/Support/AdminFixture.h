#pragma once
// The master data of a race day on a fresh database: persons with one participant entry each
// (section 1), stored first and then loaded as at start, so the default section is registered
// with the race manager and owns its first qualifying group.

#include "DatabaseFixture.h"
#include "Platform_FakeClock.h"

#include <QString>
#include <QVariantList>

class TCore_RaceManager;
class TKVX_Group;
class TKVX_Section;
class TKVX_User;
class TKVX_UserAdds;

class TAdminFixture {
public:
    TAdminFixture();
    ~TAdminFixture();

    // Stores a person with his entry; Load makes them the master data's.
    void StorePerson(const QString& lastName, const QString& firstName, const QString& transponder,
                     const QString& location = QString(), quint32 frequency = 0, quint8 activeFrequency = 1);
    // Stores a person without an entry.
    void StorePersonOnly(const QString& lastName, const QString& firstName);
    bool Load();

    TCore_RaceManager& Manager() const;
    TKVX_Section* Section() const;
    TKVX_Group* Group() const;
    TKVX_User* Person(const QString& lastName) const;
    TKVX_UserAdds* Entry(const QString& lastName) const;
    TDatabaseFixture& Db() { return FDb; }
    qint64 Count(const QString& sql, const QVariantList& values = {}) const;

private:
    TFakeClock FClock;
    TClockScope FScope{FClock};
    TDatabaseFixture FDb;
};
