#pragma once
// Runs the qualifying heats of the current section for the race manager: prepares the live
// counters of the current group's members at a start, takes every passing, finds the
// participant or creates a provisional one for an unknown transponder, keeps the best-n time,
// orders the group and fills the race grid model, and inserts the results at the finish.
// The training and final managers run their heats the same way and differ only in what the
// protected hooks below give.
// Threads: window thread only.

#include "Race_GridModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

class TKVX_Group;
class TKVX_H_Scheme;
class TCore_RaceResults;
class TKVX_Lap;
class TKVX_Section;
class TKVX_User;
class TKVX_UserAdds;
class TKVX_UserAddsList;

class TRace_QualyRaceManager {
public:
    // Provisional participants' pilot ids lie in a range of their own, above every key of
    // table "pilot" that an ordinary participant can hold.
    static constexpr quint32 kProvisionalPilotIdBase = 2000000000u;

    TRace_QualyRaceManager() = default;
    virtual ~TRace_QualyRaceManager() = default;
    TRace_QualyRaceManager(const TRace_QualyRaceManager&) = delete;
    TRace_QualyRaceManager& operator=(const TRace_QualyRaceManager&) = delete;

    void Init();
    void SetRaceDialog(QObject* form) { FRaceForm = form; }
    void SetSection(TKVX_Section* section) { FSection = section; }
    TKVX_Section* Section() const { return FSection; }
    // The race kind the manager runs: 2 training, 3 qualifying, 4 final.
    virtual int Kind() const { return 3; }
    // The current group of the section's group manager of the kind, or nullptr.
    virtual TKVX_Group* CurrentGroup() const;
    // The H scheme of the section's rule, or nullptr.
    TKVX_H_Scheme* Scheme() const;
    // The end mode of the kind's scheme (0 by time, 1 by laps, 2 by time or laps).
    virtual quint8 CountMode() const;
    // Seconds after a participant's time within which a passing still counts; 0 no limit.
    virtual quint32 ExtraSeconds() const;
    // The heat number of the results rows of the group's current heat; false when the kind
    // writes no rows for it.
    virtual bool RowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const;
    // The heat number whose results and laps rows a reset of the heat deletes; false when
    // nothing is deleted.
    virtual bool ClearedRowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const;

    // Prepares every member's counter; laps rows of this run lie above runStartKey.
    void InitHeat(quint32 raceTimeS, quint8 endMode, quint32 runStartKey);
    // Returns the entry found or created for the passing (nullptr when none).
    TKVX_UserAdds* ProcessPassing(TKVX_Lap& lap, quint8 heatState, int& clubIndex);
    void StartAllOnFirstLap(TKVX_UserAdds* entry);
    void RefreshGrid(quint8 heatState, bool notify);
    // Builds the row again of the entry whose results changed without a lap (a block ended): in a
    // running heat the order stays and the other rows are kept; else the whole grid is refreshed.
    void RefreshRowOf(const TCore_RaceResults* results, quint8 heatState);
    void FinishAll();
    // Inserts one "results" row per member; once all are written they replace the rows of an
    // earlier run of the same heat. False when any insert failed (every row then stays).
    bool StoreResults();
    // Builds a provisional participant and lets the group take it over; nothing is created when
    // any part of it cannot be made (the reason goes to the race manager's error report).
    TKVX_UserAdds* CreateParticipantForTransponder(TKVX_Group* group, const QString& transponder, int startMode);
    void OrderByPreviousHeat(TKVX_Group* group);
    void OrderByStandings(TKVX_Group* group);
    int IndexInOrder(const TKVX_UserAdds* entry, const TKVX_Group* group) const;

    // The start mode of the kind's scheme: 0 common start, 1 individual start; any other value
    // prepares no counter and counts no manual lap.
    virtual int StartMode() const;
    // The heat number a lap row of the group's current heat carries (a passing's or a manual
    // lap's); left as it is where the kind stores no laps.
    virtual void SetLapHeatNumber(TKVX_Lap& lap, const TKVX_Group* group) const;
    // The pilot id the entry's laps and results rows carry in the group.
    virtual quint32 PilotIdOf(const TKVX_UserAdds* entry, const TKVX_Group* group) const;

    bool CommonStartFixed() const { return FCommonStart; }
    void ClearCommonStart() { FCommonStart = false; }
    qint64 CommonStartPassing() const { return FCommonStartPassing; }

    TRace_GridModel& GridModel() { return FGrid; }

protected:
    virtual quint16 TargetLaps() const;
    virtual void SetProvisionalPilotId(TKVX_UserAdds* entry, const TKVX_Group* group, quint32 pilotId) const;
    // How the kind ranks and orders its heats, from its scheme.
    struct TRanking {
        int Mode = 0;              // 0 best lap, 1 best n
        int BestN = 0;             // laps of the best n
        int BestNVariant = 0;      // 0 the n best laps, 1 the best n consecutive laps
        bool BestNAverage = false; // the best-n column shows the average instead of the time
        int LaterRoundOrder = 0;   // heats after the first: 1 by the previous heat, 2 by the standings
    };
    virtual TRanking Ranking() const;
    // Keeps the best-n time of the results up to date after a passing.
    void UpdateBestN(TCore_RaceResults* results) const;
    // The grid's order after a finished heat, and while it runs (with recomputing).
    virtual void SortFinished(TKVX_Group* group) const;
    void SortRunning(TKVX_Group* group) const;
    // The grid's order before the start.
    virtual void OrderBeforeStart(TKVX_Group* group);
    // Training and final heats number their grid rows by position, and give a provisional
    // participant the next place in the group as its car number and its transponder as its name.
    virtual bool NumbersByPosition() const { return false; }
    virtual bool ShowsProgress() const { return true; }
    virtual bool NotifiesPeers() const { return true; }
    // An unknown transponder may be a club transponder standing for a member of the group.
    virtual bool UsesClubTransponders() const { return false; }
    // Gives the provisional entry its heats of the kind and selects the group's current one.
    virtual void PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const;
    virtual void SelectHeatOfKind(TKVX_Group* group, int n) const;
    // Computes the kind's standings and returns them.
    virtual TKVX_UserAddsList* CalcStandings();
    static int CurrentHeatNumber(const TKVX_Group* group);

private:
    // Number and car-number columns of a grid row (position: 1 for the first row).
    void SetRowNumbers(TRace_GridModel::TRow& row, const TKVX_UserAdds* entry, int position) const;
    // The grid row of entry at position (1 for the first); texts whose times did not change are
    // taken over from old.
    TRace_GridModel::TRow BuildRow(TKVX_UserAdds* entry, int position, const TRace_GridModel::TRow* old, bool average,
                                   bool progress) const;
    // The car number a provisional participant asks for (0: none left).
    quint32 WantedCarNumber(const TKVX_Group* group, const QString& transponder) const;
    // Fills the provisional entry's person: false when it carries the transponder text only.
    // personKey: the key of the person he is named after (0: none).
    bool NameProvisional(TKVX_User* user, const QString& transponder, quint32& personKey) const;
    // With club transponders switched on: the member at the transponder's club position, which
    // takes the transponder as its active one (clubIndex: the position, 0 when none matched).
    TKVX_UserAdds* ClubMember(TKVX_Group* group, const QString& transponder, int& clubIndex) const;

    QObject* FRaceForm = nullptr;     // not owned
    TKVX_Section* FSection = nullptr; // not owned
    bool FCommonStart = false;
    qint64 FCommonStartPassing = 0;
    QDateTime FCommonStartTime;
    TRace_GridModel FGrid;
};
