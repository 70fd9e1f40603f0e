/*
 * Brings the database file up to date. Connect binds the engine's alias and opens the updater's
 * own connection. Run then checks the file, reads the level from db_update and keeps a VACUUM copy
 * of the file. After that it applies one level at a time, and each level's changes and its
 * db_update row share one transaction. Failures are kept in LastError, and Run also writes them to
 * the engine's event log.
 */
#include "Core_DatabaseUpdate.h"

#include "Core_StartupProgress.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "Platform_Clock.h"

#include <QDir>
#include <QFileInfo>

TCore_DatabaseUpdate::TCore_DatabaseUpdate(TCore_StartupProgress* splash) : FSplash(splash) {}

// Closes the updater's connection, so the file is released even without an explicit Disconnect.
TCore_DatabaseUpdate::~TCore_DatabaseUpdate() {
    Disconnect();
}

void TCore_DatabaseUpdate::Show(const QString& text) {
    if (FSplash)
        FSplash->SetActionText(text);
}

bool TCore_DatabaseUpdate::Connect(TFF_EngineManager* engine) {
    // Any earlier connection is closed first. FEngine is kept even when the checks below fail, so
    // Run can still log.
    Disconnect();
    FEngine = engine;
    if (!engine || !engine->IsStarted()) {
        SetError("the database engine is not started");
        return false;
    }
    // The file name is appended directly to the folder the alias is bound to.
    FDatabaseFolder = TdmFFClient::BindAlias(*engine);
    FDatabaseFile = FDatabaseFolder + TdmFFClient::kDatabaseFile;
    if (!QFileInfo(FDatabaseFile).isFile()) {
        SetError(QString("database file %1 not found").arg(FDatabaseFile));
        return false;
    }
    // Only a failed open is written to the engine log here; the other failures are only kept in
    // LastError.
    if (!Open(FDatabaseFile, FBusyTimeoutMs)) {
        engine->LogEvent("Database update: " + LastError());
        return false;
    }
    return true;
}

void TCore_DatabaseUpdate::Disconnect() {
    Close();
}

std::optional<int> TCore_DatabaseUpdate::GetVersion() {
    // max() over an empty table gives one row holding NULL, which counts as level 0; a failing
    // query, such as a missing table, gives nullopt.
    const auto version = Scalar("SELECT max(version) FROM db_update");
    if (!version)
        return std::nullopt;
    return version->isNull() ? 0 : version->toInt();
}

bool TCore_DatabaseUpdate::CreateVersionTable() {
    // "update" is quoted because it is an SQL keyword.
    return Exec("CREATE TABLE IF NOT EXISTS db_update (\n"
                "    key INTEGER PRIMARY KEY AUTOINCREMENT /* Primary Key */,\n"
                "    version INTEGER /* Version of Database */,\n"
                "    \"update\" TEXT /* Date of Update */,\n"
                "    success INTEGER /* Update Success Flag */\n"
                ")");
}

bool TCore_DatabaseUpdate::AddVersion(int version, bool success) {
    // The time is stored as ISO text with milliseconds, and the success flag as 1 or 0.
    return Exec("INSERT INTO db_update (version, \"update\", success) VALUES (?, ?, ?)",
                {version, TClock::Current().Now().toString(Qt::ISODateWithMs), success ? 1 : 0});
}

bool TCore_DatabaseUpdate::Update001() {
    using T = TFieldType;
    // Each addition is tried, so the reason names the first one that failed.
    bool ok = AddField("users", 13, "issue_date", "Issue Date of ChipCard", T::DateTime, 0);
    ok = AddField("users", 14, "validity", "Validity of ChipCard (Days)", T::Word, 10) && ok;
    ok = AddField("users", 15, "exhibitor", "Exhibitor of ChipCard", T::ShortString, 80) && ok;
    return ok;
}

bool TCore_DatabaseUpdate::Update002() {
    return Exec("CREATE TABLE IF NOT EXISTS heat_run (\n"
                "    key INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                "    group_id INTEGER,\n"
                "    g_nr INTEGER,\n"
                "    g_type INTEGER,\n"
                "    first_lap INTEGER,\n"
                "    starttime TEXT,\n"
                "    finished INTEGER\n"
                ")");
}

bool TCore_DatabaseUpdate::Update003() {
    return AddField("laps", 18, "car_nr", "Car number shown for the driver", TFieldType::Word, 0);
}

bool TCore_DatabaseUpdate::MakeBackup(int version) {
    // The copies are kept beside the database, in a Backup subfolder of its folder.
    const QString folder = FDatabaseFolder + "Backup/";
    if (!QDir().mkpath(folder)) {
        SetError(QString("the folder %1 for a copy of the database cannot be created").arg(folder));
        return false;
    }
    // Level 2 gives "KVX_DB_level002_" plus the time stamp. A name already taken becomes "_2.db",
    // then "_3.db", and so on.
    const QString base = folder + QString("KVX_DB_level%1_%2")
                                      .arg(version, 3, 10, QChar('0'))
                                      .arg(TClock::Current().Now().toString("yyyyMMdd_hhmmss"));
    QString name = base + ".db";
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QString("_%1.db").arg(n);
    // A consistent copy, also of a database in write-ahead mode.
    if (!Exec("VACUUM INTO ?", {name})) {
        // LastError still holds the message from Exec, and it is folded into the new reason.
        SetError(QString("no copy of the database could be kept (%1)").arg(LastError()));
        return false;
    }
    FBackupFile = name;
    return true;
}

bool TCore_DatabaseUpdate::Run() {
    // Cleared so that BackupFile only ever reports a copy made by this run.
    FBackupFile.clear();
    const auto fail = [this](const QString& text) {
        SetError(text);
        if (FEngine)
            FEngine->LogEvent("Database update: " + text);
        return false;
    };
    // The reason Connect kept is reported when there is one.
    if (!IsOpen())
        return fail(LastError().isEmpty() ? QString("the database is not open") : LastError());
    // A count of 0 means the file has never been updated, so its level is 0.
    const auto present = Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'db_update'");
    if (!present)
        return fail("the database cannot be read: " + LastError());
    // Reading the table list touches only its first pages; damaged data pages would show only when
    // a heat's laps are stored.
    const auto check = Scalar("PRAGMA quick_check");
    if (!check)
        return fail("the database cannot be read: " + LastError());
    // quick_check returns a single "ok" row when it finds nothing; otherwise the first row names
    // the first problem.
    if (check->toString() != "ok")
        return fail("the database is damaged: " + check->toString());
    int version = 0;
    if (present->toInt() > 0) {
        const auto stored = GetVersion();
        if (!stored)
            return fail("the database level cannot be read: " + LastError());
        version = *stored;
    }
    // Already at the current level: no copy is made and nothing changes.
    if (version >= kCurrentVersion)
        return true;
    // The copy comes before the first change, so a failure leaves both the untouched file and its
    // copy.
    if (!MakeBackup(version))
        return fail(LastError());
    bool versionTable = present->toInt() > 0;
    while (version < kCurrentVersion) {
        const int next = version + 1;
        Show(QString("Processing Database Update >> %1").arg(next, 3, 10, QChar('0')));
        // The version table comes with the first step, so a file the step cannot use stays as it was.
        bool ok = Begin() && (versionTable || CreateVersionTable());
        // A level without a branch here makes the chain false, so that step fails and is rolled
        // back.
        ok = ok && (next == 1 ? Update001() : next == 2 ? Update002() : next == 3 && Update003());
        // Commit comes only after the level row is written, so a level is recorded exactly when
        // its changes land.
        ok = ok && AddVersion(next, true) && Commit();
        if (!ok) {
            // This also undoes a version table created inside this step.
            Rollback();
            return fail(QString("update %1 failed: %2").arg(next, 3, 10, QChar('0')).arg(LastError()));
        }
        versionTable = true;
        if (FEngine)
            FEngine->LogEvent(QString("Database update %1 done").arg(next, 3, 10, QChar('0')), false);
        // Holds the splash for one second per step, so each step's text can be read.
        if (FSplash)
            FSplash->Pause(1000);
        version = next;
    }
    return true;
}
