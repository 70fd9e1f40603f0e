#pragma once
// A qualifying heat on a fresh database in virtual time: a bare core with database, master
// data, race configuration, car numbers, blackboard and race manager; a section with its rule,
// H and G schemes and track, registered with the race manager (which gives it its first group
// with its rows); members added with their pilot rows. Passings are fed through the race
// manager's sink at virtual times measured from the start.

#include "DatabaseFixture.h"
#include "Platform_FakeClock.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TCore_RaceConfig;
class TCore_RaceManager;
class TCore_RaceResults;
class TData_Interface;
class TKVX_G_Scheme;
class TKVX_Group;
class TKVX_H_Scheme;
class TKVX_Lap;
class TKVX_Rule;
class TKVX_Section;
class TKVX_Track;
class TKVX_User;
class TKVX_UserAdds;

class TRaceFixture {
public:
    // One member per transponder, named "Driver <transponder>".
    // existingFolder: a program folder to work in instead of a fresh one.
    explicit TRaceFixture(const QStringList& transponders = {"1001", "1002", "1003"}, int rounds = 1,
                          const QString& existingFolder = QString());
    ~TRaceFixture();

    TCore_RaceManager& Manager() const;
    TCore_RaceConfig& Config() const;
    TData_Interface& Board() const;
    TKVX_Group* Group() const;
    TKVX_Section* Section() const { return FSection.get(); }
    TKVX_H_Scheme& HScheme() const { return *FHScheme; }
    TKVX_G_Scheme& GScheme() const { return *FGScheme; }
    TKVX_UserAdds* Member(const QString& transponder) const;
    TCore_RaceResults* Results(const QString& transponder) const;
    TDatabaseFixture& Db() { return FDb; }
    TFakeClock& Clock() { return FClock; }

    TKVX_UserAdds* AddMember(const QString& transponder, const QString& lastName);
    // A person stored with his entry in the master data, as the person administration leaves him;
    // not a member of the group. The master data owns both.
    TKVX_UserAdds* StorePerson(const QString& lastName, const QString& firstName, const QString& transponder);
    // Binds the group's heat of the round, sets the race time and prepares the heat (state 3).
    void Prepare(quint32 raceTimeS = 60, int round = 1);
    // Starts the heat; virtual time 0 of the passings is now.
    void Start();
    // Moves virtual time to ms after the start (never backwards) and hands a passing with that
    // passing time to the race manager.
    void PassAt(const QString& transponder, qint64 ms);
    // A passing with an explicit passing time, at the current virtual time.
    void Pass(const QString& transponder, qint64 passingTime);
    void AdvanceTo(qint64 ms);
    // The window's finish sequence: end of race time when running, after-time stopped, heat
    // marked as run, results and report, heat reset. Returns the report file name.
    QString FinishHeat();

    qint64 Count(const QString& sql, const QVariantList& values = {}) const;

private:
    TFakeClock FClock;
    TClockScope FScope{FClock};
    TDatabaseFixture FDb;
    std::unique_ptr<TKVX_G_Scheme> FGScheme;
    std::unique_ptr<TKVX_H_Scheme> FHScheme;
    std::unique_ptr<TKVX_Rule> FRule;
    std::unique_ptr<TKVX_Track> FTrack;
    std::vector<std::unique_ptr<TKVX_User>> FUsers;
    std::vector<std::unique_ptr<TKVX_UserAdds>> FEntries;
    std::unique_ptr<TKVX_Section> FSection;
    qint64 FStartMs = 0;
};
