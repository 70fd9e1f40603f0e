/*
 * Keeps the state of the in-process SQLite engine, a table of database aliases and an append-only
 * event log. Control messages are routed to Startup, Shutdown, Stop or Restart, which move the
 * state between Inactive, Started and Stopped and log each real change. Startup only checks that
 * Qt's QSQLITE driver is present. Alias names are stored upper-case, so every alias lookup ignores
 * case. LogEvent may run on any thread because a mutex serializes the file appends.
 */
#include "FlashFiler_EngineManager.h"

#include "Platform_Clock.h"
#include "Platform_ProgramFolder.h"

#include <QFile>
#include <QSqlDatabase>

// The log path is fixed once, at construction.
TFF_EngineManager::TFF_EngineManager() : FEventLogFile(TProgramFolder::File("FF_Server.log")) {}

TFF_EngineManager::~TFF_EngineManager() {
    // From Stopped, Shutdown returns early, so destroying a stopped manager writes nothing to the
    // log.
    Shutdown();
}

void TFF_EngineManager::Startup() {
    // A second Startup neither logs nor checks again. From Inactive or Stopped it starts.
    if (FState == TEngineState::Started)
        return;
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        LogEvent("Engine start failed: the SQLite driver is not available");
        return;
    }
    FState = TEngineState::Started;
    LogEvent("Engine started", false);
}

void TFF_EngineManager::Shutdown() {
    // A stopped engine stays Stopped here, not Inactive.
    if (FState == TEngineState::Inactive || FState == TEngineState::Stopped)
        return;
    FState = TEngineState::Inactive;
    LogEvent("Engine shut down", false);
}

void TFF_EngineManager::Stop() {
    if (FState == TEngineState::Started)
        LogEvent("Engine stopped", false);
    // Stop sets Stopped from any state, but logs only when leaving Started.
    FState = TEngineState::Stopped;
}

void TFF_EngineManager::Restart() {
    // From Stopped, Shutdown does nothing and Startup then moves the engine to Started.
    Shutdown();
    Startup();
}

bool TFF_EngineManager::HandleControlMessage(int message) {
    switch (message) {
    case kMsgRestart:
        Restart();
        return true;
    case kMsgShutdown:
        Shutdown();
        return true;
    case kMsgStartup:
        Startup();
        return true;
    case kMsgStop:
        Stop();
        return true;
    default:
        return false;
    }
}

bool TFF_EngineManager::AliasExists(const QString& alias) const {
    return FAliases.contains(alias.toUpper());
}

QString TFF_EngineManager::AliasPath(const QString& alias) const {
    return FAliases.value(alias.toUpper());
}

void TFF_EngineManager::AddAlias(const QString& alias, const QString& folder) {
    // A trailing "/" is ensured, e.g. ".../Data" becomes ".../Data/". Inserting an existing name
    // replaces its folder.
    QString path = TProgramFolder::MapSeparators(folder);
    if (!path.endsWith('/'))
        path += '/';
    FAliases.insert(alias.toUpper(), path);
}

void TFF_EngineManager::DeleteAlias(const QString& alias) {
    FAliases.remove(alias.toUpper());
}

void TFF_EngineManager::LogEvent(const QString& text, bool error) {
    // The line is built before the lock, and its newlines are replaced so each event stays on one
    // line.
    const QString line = TClock::Current().Now().toString("ddMMyyyyhhmmss.zzz") + (error ? " [E] " : " [I] ") +
                         QString(text).replace('\n', ' ') + "\r\n";
    // The file is reopened for every event, so no handle is held. A failed open drops the line
    // silently.
    QMutexLocker lock(&FLogMutex);
    QFile file(FEventLogFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
}
