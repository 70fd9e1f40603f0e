#pragma once
// The master data of the program run: persons and participant entries loaded from the
// database, the default section, the default scheme, rule, host and track that exist only in
// memory, and the lists that stay empty. It is also the source of the insert stamps of every
// record. The master data frees the items of every list (persons and entries included) when
// it is destroyed.
// Threads: window thread only.

#include <QString>
#include <QtGlobal>
#include <memory>

class TKVX_CH_SchemeList;
class TKVX_ClubList;
class TKVX_EventList;
class TKVX_F_SchemeList;
class TKVX_FrequencyList;
class TKVX_G_SchemeList;
class TKVX_H_SchemeList;
class TKVX_HostList;
class TKVX_P_SchemeList;
class TKVX_PointList;
class TKVX_RuleList;
class TKVX_SectionList;
class TKVX_T_SchemeList;
class TKVX_TransponderSetList;
class TKVX_Section;
class TKVX_Track;
class TKVX_TransponderList;
class TKVX_User;
class TKVX_UserAdds;
class TKVX_UserAddsList;
class TKVX_UserList;

class TCore_MasterData {
public:
    // Minimum lap time of the default track scheme when no race configuration is installed.
    static constexpr int kDefaultMinLapTimeMs = 3000;

    TCore_MasterData();
    ~TCore_MasterData();
    TCore_MasterData(const TCore_MasterData&) = delete;
    TCore_MasterData& operator=(const TCore_MasterData&) = delete;

    // Local wall-clock milliseconds since 1970 (read through TClock) × 1000 plus a counter of
    // this run: strictly increasing within a run while the clock does not go back.
    qint64 NewUniqueKey();

    // Runs once per program run, in this order: empties "groups", "heat_data", "linkup" and
    // "pilot" (keys keep rising; persons, entries, laps and results are kept); adds the default
    // G and H schemes, the default rule and the default host with its track (which becomes
    // the host of the race manager's event); loads the persons, then the participant entries
    // (each bound to its person); adds the default section. False when the database failed
    // (logged); the lists then hold what was loaded so far.
    bool LoadAll();
    // Frees the items of every list.
    void ClearAll();

    // A new list (the caller's; it frees no entry) of the entries of the section, in
    // master-data order, each bound to its person and club.
    std::unique_ptr<TKVX_UserAddsList> CreateParticipantList(const TKVX_Section* section) const;
    // The first entry of the person, or nullptr.
    TKVX_UserAdds* FindUserAddsByUserKey(quint32 userKey) const;
    // The first entry whose transponder 1 is the text's number gives its person's last and first name
    // to user (true); otherwise user's last name becomes the trimmed text (false).
    bool ResolveParticipantName(TKVX_User* user, const QString& transponder) const;
    // That entry: the one whose person a driver who joined by this transponder is named after; nullptr
    // when there is none.
    TKVX_UserAdds* EntryOfTransponder1(const QString& transponder) const;
    // The stored entry of the person with the key whose transponder 1 is the number, else his
    // first stored entry; nullptr when he has none.
    TKVX_UserAdds* EntryOfPerson(quint32 userKey, const QString& transponder) const;
    // Gives the entry its person (by the entry's person key) and that person's club.
    void BindUserAdds(TKVX_UserAdds* entry) const;
    // Gives the track the G scheme whose id is the track's Key; nothing when there is none.
    void BindTrackScheme(TKVX_Track* track) const;

    TKVX_EventList* Events() const { return FEvents.get(); }           // never filled: the race manager owns the event
    TKVX_CH_SchemeList* CHSchemes() const { return FCHSchemes.get(); } // never filled
    TKVX_F_SchemeList* FSchemes() const { return FFSchemes.get(); }
    TKVX_G_SchemeList* GSchemes() const { return FGSchemes.get(); }
    TKVX_H_SchemeList* HSchemes() const { return FHSchemes.get(); }
    TKVX_P_SchemeList* PSchemes() const { return FPSchemes.get(); } // never filled
    TKVX_T_SchemeList* TSchemes() const { return FTSchemes.get(); }
    TKVX_RuleList* Rules() const { return FRules.get(); }
    TKVX_PointList* Points() const { return FPoints.get(); } // never filled
    TKVX_UserList* Users() const { return FUsers.get(); }
    TKVX_SectionList* Sections() const { return FSections.get(); }
    TKVX_ClubList* Clubs() const { return FClubs.get(); } // never filled
    TKVX_UserAddsList* UserAdds() const { return FUserAdds.get(); }
    TKVX_FrequencyList* Frequencies() const { return FFrequencies.get(); }              // never filled
    TKVX_TransponderList* Transponders() const { return FTransponders.get(); }          // never filled
    TKVX_TransponderSetList* TransponderSets() const { return FTransponderSets.get(); } // never filled
    TKVX_HostList* Hosts() const { return FHosts.get(); }

private:
    qint32 FKeyCounter = 0;
    std::unique_ptr<TKVX_EventList> FEvents;
    std::unique_ptr<TKVX_CH_SchemeList> FCHSchemes;
    std::unique_ptr<TKVX_F_SchemeList> FFSchemes;
    std::unique_ptr<TKVX_G_SchemeList> FGSchemes;
    std::unique_ptr<TKVX_H_SchemeList> FHSchemes;
    std::unique_ptr<TKVX_P_SchemeList> FPSchemes;
    std::unique_ptr<TKVX_T_SchemeList> FTSchemes;
    std::unique_ptr<TKVX_RuleList> FRules;
    std::unique_ptr<TKVX_PointList> FPoints;
    std::unique_ptr<TKVX_UserList> FUsers; // refers to its persons; ClearAll frees them
    std::unique_ptr<TKVX_SectionList> FSections;
    std::unique_ptr<TKVX_ClubList> FClubs;
    std::unique_ptr<TKVX_UserAddsList> FUserAdds; // refers to its entries; ClearAll frees them
    std::unique_ptr<TKVX_FrequencyList> FFrequencies;
    std::unique_ptr<TKVX_TransponderList> FTransponders;
    std::unique_ptr<TKVX_TransponderSetList> FTransponderSets;
    std::unique_ptr<TKVX_HostList> FHosts;
};
