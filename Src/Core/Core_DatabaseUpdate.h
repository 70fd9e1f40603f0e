#pragma once
// Brings the database file to the program's schema level at start, before the database client
// connects. The level reached is kept in the table "db_update" (created here when missing);
// each pending update adds its fields or tables and writes its level row in one transaction, so
// it is done whole or not at all, and a field or table that already exists is skipped. Before the
// first change a copy of the database file is kept in "Database/Backup/". Every failure is
// returned with its reason.
// Threads: window thread only (at start-up).

#include "Core_BaseUpdate.h"

#include <QString>

class TCore_StartupProgress;
class TFF_EngineManager;

class TCore_DatabaseUpdate : public TCore_BaseUpdate {
public:
    // The schema level of this program.
    static constexpr int kCurrentVersion = 3;

    explicit TCore_DatabaseUpdate(TCore_StartupProgress* splash = nullptr);
    ~TCore_DatabaseUpdate() override;

    // Binds the alias as the database client does and opens the database file. False when the
    // engine is not started or the file is missing: then there is nothing to update, and the
    // client's connect reports the missing database.
    bool Connect(TFF_EngineManager* engine);
    // Applies every pending update. True when the database is at the current level afterwards;
    // false, with LastError() saying why, when it is not (no change of a failed update remains).
    bool Run();
    void Disconnect();

    // The highest level in "db_update"; 0 when the table holds no row, nullopt when it cannot be read.
    std::optional<int> GetVersion();
    bool CreateVersionTable();
    bool AddVersion(int version, bool success);
    // Version 1: the three chip-card fields of the persons.
    bool Update001();
    // Version 2: the table "heat_run", one row per started heat run.
    bool Update002();
    // Version 3: the car number the race grid showed with each row of "laps".
    bool Update003();

    QString DatabaseFile() const { return FDatabaseFile; }
    QString DatabaseFolder() const { return FDatabaseFolder; }
    // The copy kept before the first change of this run; empty when none was needed.
    QString BackupFile() const { return FBackupFile; }
    // How long a statement waits for a lock held by another connection.
    void SetBusyTimeoutMs(int ms) { FBusyTimeoutMs = ms; }

private:
    bool MakeBackup(int version);
    void Show(const QString& text);

    TCore_StartupProgress* FSplash = nullptr; // not owned
    TFF_EngineManager* FEngine = nullptr;     // not owned
    QString FDatabaseFolder;
    QString FDatabaseFile;
    QString FBackupFile;
    int FBusyTimeoutMs = 5000;
};
