/*
 * Holds every master-data list, fills the defaults and loads persons and entries once per run, and
 * issues the insert stamps. LoadAll runs in a fixed order, because later steps bind to what
 * earlier steps created: G schemes before the host's tracks, the H scheme before the rule, and
 * persons before entries. Lookups scan the participant entries in list order and match
 * transponders with TKVX_TransponderNumber::Same. Entries are bound to their person and club on
 * load and again whenever a participant list is built.
 */
#include "Core_MasterData.h"

#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "FlashFiler_DataModule.h"
#include "KVX_CH_SchemeList.h"
#include "KVX_ClubList.h"
#include "KVX_Event.h"
#include "KVX_EventList.h"
#include "KVX_F_SchemeList.h"
#include "KVX_FrequencyList.h"
#include "KVX_G_SchemeList.h"
#include "KVX_H_SchemeList.h"
#include "KVX_HostList.h"
#include "KVX_P_SchemeList.h"
#include "KVX_PointList.h"
#include "KVX_RuleList.h"
#include "KVX_SectionList.h"
#include "KVX_T_SchemeList.h"
#include "KVX_TransponderList.h"
#include "KVX_TransponderNumber.h"
#include "KVX_TransponderSetList.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"
#include "KVX_UserList.h"
#include "Platform_Clock.h"

// Every list is created empty here and lives as long as the master data.
TCore_MasterData::TCore_MasterData()
    : FEvents(std::make_unique<TKVX_EventList>()), FCHSchemes(std::make_unique<TKVX_CH_SchemeList>()),
      FFSchemes(std::make_unique<TKVX_F_SchemeList>()), FGSchemes(std::make_unique<TKVX_G_SchemeList>()),
      FHSchemes(std::make_unique<TKVX_H_SchemeList>()), FPSchemes(std::make_unique<TKVX_P_SchemeList>()),
      FTSchemes(std::make_unique<TKVX_T_SchemeList>()), FRules(std::make_unique<TKVX_RuleList>()),
      FPoints(std::make_unique<TKVX_PointList>()), FUsers(std::make_unique<TKVX_UserList>()),
      FSections(std::make_unique<TKVX_SectionList>()), FClubs(std::make_unique<TKVX_ClubList>()),
      FUserAdds(std::make_unique<TKVX_UserAddsList>()), FFrequencies(std::make_unique<TKVX_FrequencyList>()),
      FTransponders(std::make_unique<TKVX_TransponderList>()),
      FTransponderSets(std::make_unique<TKVX_TransponderSetList>()), FHosts(std::make_unique<TKVX_HostList>()) {}

TCore_MasterData::~TCore_MasterData() {
    ClearAll();
}

qint64 TCore_MasterData::NewUniqueKey() {
    ++FKeyCounter;
    const QDateTime now = TClock::Current().Now();
    // The UTC offset is added so the stamp counts local wall-clock time.
    const qint64 localMs = now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
    // For example, localMs 1,700,000,000,000 with counter 3 gives 1,700,000,000,000,003. The
    // counter is never reset, so two calls in the same millisecond still differ.
    return localMs * 1000 + FKeyCounter;
}

void TCore_MasterData::ClearAll() {
    // FreeAll frees items in both list kinds, so the person and entry lists, which only refer to
    // their items, are freed here too. The lists themselves stay, now empty.
    FEvents->FreeAll();
    FCHSchemes->FreeAll();
    FFSchemes->FreeAll();
    FGSchemes->FreeAll();
    FHSchemes->FreeAll();
    FPSchemes->FreeAll();
    FTSchemes->FreeAll();
    FRules->FreeAll();
    FPoints->FreeAll();
    FUsers->FreeAll();
    FUserAdds->FreeAll();
    FSections->FreeAll();
    FClubs->FreeAll();
    FFrequencies->FreeAll();
    FTransponders->FreeAll();
    FTransponderSets->FreeAll();
    FHosts->FreeAll();
}

void TCore_MasterData::BindTrackScheme(TKVX_Track* track) const {
    if (!track)
        return;
    // The track's Key is used as the G scheme id. A track with no matching scheme keeps its
    // current scheme.
    if (TKVX_G_Scheme* scheme = FGSchemes->FindById(track->Key))
        track->SetTimingScheme(scheme);
}

void TCore_MasterData::BindUserAdds(TKVX_UserAdds* entry) const {
    if (!entry)
        return;
    // An entry whose person is unknown stays unbound. The club is set only when the person's club
    // id is found.
    TKVX_User* user = FUsers->FindByKey(entry->UserKey);
    if (!user)
        return;
    entry->SetUser(user);
    if (TKVX_Club* club = FClubs->FindByKey(user->ClubId))
        entry->SetClub(club);
}

std::unique_ptr<TKVX_UserAddsList> TCore_MasterData::CreateParticipantList(const TKVX_Section* section) const {
    auto list = std::make_unique<TKVX_UserAddsList>();
    if (!section)
        return list;
    // The new list refers to the same entry objects held by FUserAdds, in FUserAdds order.
    for (TKVX_UserAdds* entry : *FUserAdds) {
        if (entry && entry->SectionKey == section->Key) {
            BindUserAdds(entry);
            list->Add(entry);
        }
    }
    return list;
}

TKVX_UserAdds* TCore_MasterData::FindUserAddsByUserKey(quint32 userKey) const {
    for (TKVX_UserAdds* entry : *FUserAdds)
        if (entry && entry->UserKey == userKey)
            return entry;
    return nullptr;
}

bool TCore_MasterData::ResolveParticipantName(TKVX_User* user, const QString& transponder) const {
    if (!user)
        return false;
    // Only transponder 1 is compared. An entry found without a bound person still returns true and
    // leaves the names unchanged.
    if (const TKVX_UserAdds* entry = EntryOfTransponder1(transponder)) {
        if (const TKVX_User* person = entry->User()) {
            user->LastName = person->LastName;
            user->FirstName = person->FirstName;
        }
        return true;
    }
    // For example, " 1234 " becomes last name "1234". The first name is left untouched.
    user->LastName = transponder.trimmed();
    return false;
}

TKVX_UserAdds* TCore_MasterData::EntryOfTransponder1(const QString& transponder) const {
    for (TKVX_UserAdds* entry : *FUserAdds)
        if (entry && TKVX_TransponderNumber::Same(entry->Transponder1, transponder))
            return entry;
    return nullptr;
}

TKVX_UserAdds* TCore_MasterData::EntryOfPerson(quint32 userKey, const QString& transponder) const {
    // Key 0 stands for no person, so nothing is searched.
    if (userKey == 0)
        return nullptr;
    TKVX_UserAdds* first = nullptr;
    for (TKVX_UserAdds* entry : *FUserAdds) {
        // Entries without a stored row (Key 0) are skipped.
        if (!entry || entry->Key == 0 || entry->UserKey != userKey)
            continue;
        // An exact transponder match wins at once. Otherwise the first stored entry of the person
        // is kept as the fallback.
        if (TKVX_TransponderNumber::Same(entry->Transponder1, transponder))
            return entry;
        if (!first)
            first = entry;
    }
    return first;
}

bool TCore_MasterData::LoadAll() {
    // An unusable client returns false before any list or table is changed.
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected())
        return false;

    // 1. Rows of the previous run's race structure go; their keys are never reused.
    for (const char* table : {"groups", "heat_data", "linkup", "pilot"})
        if (!client->EmptyTable(table))
            return false;

    // 2.-5. Defaults that exist only in memory.
    int minLapTimeMs = kDefaultMinLapTimeMs;
    // The off time of an installed race configuration replaces the 3000 ms default.
    if (Core && Core->RaceConfig())
        minLapTimeMs = Core->RaceConfig()->GetOffTime();
    FGSchemes->AddDefault(minLapTimeMs);
    FHSchemes->AddDefault();
    // The rule takes H scheme 1, which the line above has just added.
    TKVX_Rule* rule = FRules->AddDefault(FHSchemes->FindById(1));
    // Each track of the default host is bound through BindTrackScheme, which needs the G schemes
    // added above.
    TKVX_Host* host = FHosts->AddDefault([this](TKVX_Track* track) { BindTrackScheme(track); });
    TCore_RaceManager* raceManager = Core ? Core->RaceManager() : nullptr;
    // The event gets the host only when a race manager with an event is installed.
    if (raceManager && raceManager->Event())
        raceManager->Event()->SetHost(host);

    // 6. Persons.
    if (!FUsers->LoadFromDatabase())
        return false;
    // 7. Participant entries, each bound to its person.
    if (!FUserAdds->LoadFromDatabase([this](TKVX_UserAdds* entry) { BindUserAdds(entry); }))
        return false;
    // 8. The default section (its section manager creates its first qualifying group).
    if (!FSections->AddDefault(rule, host->FindTrack(1), raceManager ? raceManager->SectionManager() : nullptr)) {
        // The section is built on the default host's track 1 and the section manager, when one
        // exists.
        client->LogError(QStringLiteral("The first group of the default section could not be stored"));
        return false;
    }
    return true;
}
