#pragma once
// Runs the qualifying heats of the current section for the race manager: prepares the live
// counters of the current group's members at a start, takes every passing, finds the
// participant or creates a provisional one for an unknown transponder, keeps the best-n time,
// orders the group and fills the race grid model, and inserts the results at the finish.
// Threads: window thread only.

#include "Race_GridModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>

class TKVX_Group;
class TKVX_H_Scheme;
class TKVX_Lap;
class TKVX_Section;
class TKVX_UserAdds;

class TRace_QualyRaceManager {
public:
    // Provisional participants' pilot ids lie in a range of their own, above every key of
    // table "pilot" that an ordinary participant can hold.
    static constexpr quint32 kProvisionalPilotIdBase = 2000000000u;

    TRace_QualyRaceManager() = default;
    ~TRace_QualyRaceManager() = default;
    TRace_QualyRaceManager(const TRace_QualyRaceManager&) = delete;
    TRace_QualyRaceManager& operator=(const TRace_QualyRaceManager&) = delete;

    void Init();
    void SetRaceDialog(QObject* form) { FRaceForm = form; }
    void SetSection(TKVX_Section* section) { FSection = section; }
    TKVX_Section* Section() const { return FSection; }
    // The current group of the section's qualifying group manager, or nullptr.
    TKVX_Group* CurrentGroup() const;
    // The H scheme of the section's rule, or nullptr.
    TKVX_H_Scheme* Scheme() const;

    // Prepares every member's counter; laps rows of this run lie above runStartKey.
    void InitHeat(quint32 raceTimeS, quint8 endMode, quint32 runStartKey);
    // Returns the entry found or created for the passing (nullptr when none).
    TKVX_UserAdds* ProcessPassing(TKVX_Lap& lap, quint8 heatState, int& clubIndex);
    void StartAllOnFirstLap(TKVX_UserAdds* entry);
    void RefreshGrid(quint8 heatState, bool notify);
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

    bool CommonStartFixed() const { return FCommonStart; }
    void ClearCommonStart() { FCommonStart = false; }
    qint64 CommonStartPassing() const { return FCommonStartPassing; }

    TRace_GridModel& GridModel() { return FGrid; }

private:
    QObject* FRaceForm = nullptr;     // not owned
    TKVX_Section* FSection = nullptr; // not owned
    bool FCommonStart = false;
    qint64 FCommonStartPassing = 0;
    QDateTime FCommonStartTime;
    TRace_GridModel FGrid;
};
