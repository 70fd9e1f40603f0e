#pragma once
// The embedded database engine: SQLite through Qt SQL, in-process. It holds the engine state,
// the database aliases (alias name -> folder) and the engine's event log "FF_Server.log" in
// the program folder, where every database error of the program is written.
// Threads: window thread only; LogEvent may be called from any thread.

#include <QMap>
#include <QMutex>
#include <QString>

class TFF_EngineManager {
public:
    enum class TEngineState { Inactive, Started, Stopped };

    // Control messages of the engine manager.
    static constexpr int kMsgRestart = 2560;
    static constexpr int kMsgShutdown = 2561;
    static constexpr int kMsgStartup = 2562;
    static constexpr int kMsgStop = 2563;
    // Memory for the engine's page cache, per connection.
    static constexpr int kMaxRamMb = 50;

    TFF_EngineManager();
    ~TFF_EngineManager();
    TFF_EngineManager(const TFF_EngineManager&) = delete;
    TFF_EngineManager& operator=(const TFF_EngineManager&) = delete;

    // Starts the engine: succeeds when the SQLite driver is present (failure is logged).
    void Startup();
    void Shutdown();
    void Stop();
    void Restart();
    // Handles the four control messages; false for any other message.
    bool HandleControlMessage(int message);

    TEngineState State() const { return FState; }
    bool IsStarted() const { return FState == TEngineState::Started; }

    bool AliasExists(const QString& alias) const;
    QString AliasPath(const QString& alias) const;
    void AddAlias(const QString& alias, const QString& folder);
    void DeleteAlias(const QString& alias);

    QString EventLogFile() const { return FEventLogFile; }
    // One line "ddMMyyyyhhmmss.zzz [E] text" (or [I]) appended to the event log.
    void LogEvent(const QString& text, bool error = true);

private:
    TEngineState FState = TEngineState::Inactive;
    QString FEventLogFile;
    QMap<QString, QString> FAliases; // upper-case name -> folder with trailing "/"
    QMutex FLogMutex;
};
