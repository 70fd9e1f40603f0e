/*
 * Sets up a race-day core on a fresh test database and reaches into it for tests. The constructor
 * installs the race config, car-number manager, data interface and race manager on the core. Tests
 * store persons through the KVX records, then Load reads them into the master data. The accessors
 * then find the section, its first qualifying group, a person or an entry. The destructor clears
 * the race manager's sections before clearing the master data.
 */
#include "AdminFixture.h"

#include "Core.h"
#include "Core_CarNumberManager.h"
#include "Core_MasterData.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Data_Interface.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "Race_GroupManager.h"
#include "Race_SectionManager.h"

// Each component is created here and moved into the core, which holds it from then on.
TAdminFixture::TAdminFixture() {
    TCore& core = FDb.CoreObject();
    auto config = std::make_unique<TCore_RaceConfig>();
    config->OffTime = 3000;
    config->RaceTime = 60;
    core.SetRaceConfig(std::move(config));
    core.SetCarNumberManager(std::make_unique<TCore_CarNumberManager>());
    core.SetDataInterface(std::make_unique<TData_Interface>());
    core.SetRaceManager(std::make_unique<TCore_RaceManager>());
}

TAdminFixture::~TAdminFixture() {
    // The race manager refers to the master data's section: it lets go first.
    TCore& core = FDb.CoreObject();
    // The guard covers a core whose race manager is gone by teardown.
    if (core.RaceManager())
        core.RaceManager()->SectionManager()->Clear();
    core.MasterData()->ClearAll();
}

void TAdminFixture::StorePerson(const QString& lastName, const QString& firstName, const QString& transponder,
                                const QString& location, quint32 frequency, quint8 activeFrequency) {
    TKVX_User user;
    user.LastName = lastName;
    user.FirstName = firstName;
    user.Location = location;
    user.Insert();
    TKVX_UserAdds entry;
    // The user's Key is read only after Insert, so the user has to be stored before its entry.
    entry.UserKey = user.Key;
    entry.SectionKey = 1;
    entry.Transponder1 = transponder;
    entry.Frequencies[0] = frequency;
    entry.ActiveFrequency = activeFrequency;
    entry.Insert();
}

void TAdminFixture::StorePersonOnly(const QString& lastName, const QString& firstName) {
    TKVX_User user;
    user.LastName = lastName;
    user.FirstName = firstName;
    user.Insert();
}

bool TAdminFixture::Load() {
    return FDb.MasterData().LoadAll();
}

TCore_RaceManager& TAdminFixture::Manager() const {
    return *FDb.CoreObject().RaceManager();
}

TKVX_Section* TAdminFixture::Section() const {
    return Manager().SectionManager()->GetSection(0);
}

TKVX_Group* TAdminFixture::Group() const {
    TKVX_Section* section = Section();
    return section ? section->QualyGroupManager()->GetGroup(0) : nullptr;
}

// Linear search that skips null slots and returns the first person with that last name, or null
// when none matches.
TKVX_User* TAdminFixture::Person(const QString& lastName) const {
    for (TKVX_User* user : *FDb.MasterData().Users())
        if (user && user->LastName == lastName)
            return user;
    return nullptr;
}

// Null when no person has that last name. Otherwise the entry is looked up by that person's key.
TKVX_UserAdds* TAdminFixture::Entry(const QString& lastName) const {
    const TKVX_User* user = Person(lastName);
    return user ? FDb.MasterData().FindUserAddsByUserKey(user->Key) : nullptr;
}

// Returns the first value of the query as a 64-bit integer.
qint64 TAdminFixture::Count(const QString& sql, const QVariantList& values) const {
    return FDb.Scalar(sql, values).toLongLong();
}
