#pragma once
// Runs the heats: the heat state, the heat clock with its countdown, after-time and idle check,
// the display refresh, and the single sink of every passing (ProcessPassing), which dispatches
// by the current section's race kind, feeds the peer blackboard and the transponder log, and
// stores, reports and resets a finished heat.
//
// Threads: everything runs on the window thread, except HeatState, which any thread may read.
// Decoders reach ProcessPassing through their hand-over (TDecoder_HandOver), which runs it on
// the window thread.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCore_RaceResults;
class TKVX_Event;
class TKVX_Group;
class TKVX_Lap;
class TKVX_Section;
class TKVX_UserAdds;
class TRace_FinalRaceManager;
class TRace_LapStore;
class TRace_QualyRaceManager;
class TRace_TrainingRaceManager;
class TRace_SectionManager;
class TRace_TableManager;
class TTimer;

class TCore_RaceManager {
public:
    // Heat states; passings count only while running or time over.
    enum : quint8 {
        kRunning = 0,
        kAborted = 2,
        kPrepared = 3,
        kTimeOver = 4,
        kNoHeat = 5,
    };

    // The progress window of a finish (the report issue provides it).
    class TProgress {
    public:
        virtual ~TProgress() = default;
        virtual void Show() = 0;
        // Shows the step and lets the window live for the given time.
        virtual void ShowStep(int step, int durationMs) = 0;
    };

    // The transponder log window's controller (the race-window issue provides it).
    class TTxLog {
    public:
        virtual ~TTxLog() = default;
        virtual bool LoggingOn() const = 0;
        virtual void SetLogging(bool on) = 0;
        virtual void ClearLog() = 0;
        virtual void LogPassing(const TKVX_Lap& lap, const TKVX_UserAdds* entry, int clubIndex) = 0;
    };

    // What the windows, reports and decoders plug in. Every hook may stay empty.
    struct THooks {
        std::function<void()> OnClockTick;
        std::function<void()> OnTimeUp;
        // The correction strip enables its buttons when the clock starts.
        std::function<void(bool)> EnablePanel;
        // The decoder manager resets the decoder's time at a start, whose zero is the steady time
        // given: the decoder's passings count from there.
        std::function<void(qint64 zeroSteadyMs)> ResetDecoderTime;
        // The decoder decides the times that still wait for its later ones (a finish): their
        // passings reach the heat first.
        std::function<void()> DecideDecoderTimes;
        // The participant overview: the section changed / the participants changed.
        std::function<void()> SectionChanged;
        std::function<void()> ParticipantsChanged;
        // Creates the progress window of a finish with the race form as owner.
        std::function<std::unique_ptr<TProgress>(QObject* owner)> CreateProgress;
        // Writes the heat report of a qualifying group; returns its file name or "-".
        std::function<QString(TKVX_Section*, TKVX_Group*, quint8 endMode)> CreateOnlineReport;
        // The same for a training and a final group.
        std::function<QString(TKVX_Section*, TKVX_Group*, quint8 endMode)> CreatePracticeHeatReport;
        std::function<QString(TKVX_Section*, TKVX_Group*, quint8 endMode)> CreateFinalHeatReport;
        // Write the section's practice and final ranking pages; return the file name or "-".
        std::function<QString(TKVX_Section*)> CreatePracticeRanking;
        std::function<QString(TKVX_Section*)> CreateFinalRanking;
        // A problem the race director must see (a lap or result that could not be stored).
        std::function<void(const QString&)> ReportError;
    };

    TCore_RaceManager();
    ~TCore_RaceManager();
    TCore_RaceManager(const TCore_RaceManager&) = delete;
    TCore_RaceManager& operator=(const TCore_RaceManager&) = delete;

    void Init();
    THooks& Hooks() { return FHooks; }
    void SetTxLog(TTxLog* txLog) { FTxLog = txLog; }

    void SetRaceDialog(QObject* form);
    QObject* RaceDialog() const { return FRaceForm; }
    void SelectSection(int index);
    TKVX_Section* GetCurrentSection() const;
    // The group whose heat the race window runs: the current section's current group of its race
    // kind, or nullptr.
    TKVX_Group* CurrentGroup() const;
    TRace_SectionManager* SectionManager() const { return FSectionManager.get(); }
    TRace_QualyRaceManager* QualyRaceManager() const { return FQualyRaceManager.get(); }
    TRace_TrainingRaceManager* TrainingRaceManager() const { return FTrainingRaceManager.get(); }
    TRace_FinalRaceManager* FinalRaceManager() const { return FFinalRaceManager.get(); }
    // The manager of race kind 2, 3 or 4; nullptr for another kind.
    TRace_QualyRaceManager* RaceManagerOfKind(int raceKind) const;
    TRace_TableManager* TableManager() const { return FTableManager.get(); }
    TKVX_Event* Event() const { return FEvent.get(); }
    // Writes the live counters' laps rows; those that cannot be written yet wait there.
    TRace_LapStore& LapStore() const { return *FLapStore; }
    // Writes the laps rows that wait; what still waits is logged (the program ends).
    void WriteWaitingLapsAtExit();

    void SetRaceTime(quint32 seconds);
    void StartRace();
    // Stores the results and the heat data and writes the report; returns the report's file
    // name or "-". Passings that arrive meanwhile are held and processed after the reset. The
    // progress window lets events run: a finish or an abort that arrives through it is refused
    // (the finish returns "-" and changes nothing).
    QString FinishRace(QObject* raceForm);
    // A finish is storing its heat and writing its reports (FinishRace has not returned).
    bool FinishRunning() const { return FInFinish; }
    // Writes the section's pages after a heat of the group. No heat page is written while laps
    // rows of the group wait to be written: it would miss their laps.
    QString BuildReports(TKVX_Group* group, TProgress* progress, QObject* raceForm);
    // A heat page writer is installed for the race kind (a finish whose page is missing then
    // keeps the heat's rows).
    bool HasHeatReportWriter(int raceKind) const;
    void AbortRace();
    void ResetHeat();
    void EndRaceTime();
    void StartAfterTime();
    void StopAfterTime();
    void RestartCountdown();
    void ResetStartTime();
    void StartClock();
    void RefreshDisplay(bool notify);
    // The grid row of results that changed without a lap (a block ended); see
    // TRace_QualyRaceManager::RefreshRowOf.
    void RefreshRowOf(const TCore_RaceResults* results);
    // Tells the main window's participant list that the members of the heat or their names changed.
    void TellParticipantsChanged();
    void UpdateDryFlag();
    quint8 HeatRating() const { return FAllDry ? 0 : 1; }
    void DoClockTick();

    bool IsTxLogActive() const;
    void SetTxLogActive(bool on);
    void ClearTxLog();

    // Deletes the heat's laps rows of the current run (keys above RunStartKey), waiting ones too.
    bool DeleteHeatLaps(quint32 groupKey, quint32 heatNumber);
    bool DeleteHeatResults(quint32 groupKey, quint32 heatNumber);

    // The single sink of every passing; takes the lap over and frees it. Window thread.
    void ProcessPassing(std::unique_ptr<TKVX_Lap> lap);

    // Heat state; any thread may read it.
    quint8 HeatState() const { return FState.load(); }
    void SetHeatState(quint8 state) { FState.store(state); }
    quint8 StartMode() const { return FStartMode; }
    quint8 CountMode() const { return FCountMode; }
    quint8 HeatDataEndMode() const { return FHeatDataEndMode; }
    quint8 TrackCondition() const { return FTrackCondition; }
    void SetTrackCondition(quint8 condition) { FTrackCondition = condition; }
    quint32 RaceTime() const { return FRaceTime; }
    qint32 ElapsedSeconds() const { return FElapsed; }
    void SetElapsedSeconds(qint32 seconds);
    qint32 RemainingSeconds() const { return FRemaining; }
    qint32 AfterTimeSeconds() const { return FAfterTime; }
    bool TimeOver() const { return FTimeOver; }
    // The steady moment the race time ran out; meaningful while TimeOver().
    qint64 TimeOverSteadyMs() const { return FTimeOverSteadyMs; }
    bool ClockStarted() const { return FClockStarted; }
    QDateTime HeatStartTime() const { return FHeatStartTime; }
    qint64 HeatStartSteadyMs() const { return FHeatStartSteadyMs; }
    qint64 FirstPassingTime() const { return FFirstPassingTime; }
    bool ClockTimerActive() const;
    bool AfterTimeTimerActive() const;
    bool RefreshTimerActive() const;
    bool IdleTimerActive() const;
    // Passings held while a finish runs.
    int HeldPassingCount() const { return int(FHeldPassings.size()); }
    // Set when the last finish could not store everything or its report is missing: the
    // heat's rows then stay in the database at the reset.
    bool KeepHeatRows() const { return FKeepHeatRows; }

    // The highest key of table "laps" (0 when empty or without a database), or of a row that waits
    // to be written there. Keys never come back, so every row written later lies above it.
    static quint32 LastLapKey();
    // Laps rows of the current run of the heat lie above this key; what lies below belongs to
    // earlier runs (kept for a missing report, left by a crash) and is never deleted here.
    quint32 RunStartKey() const { return FRunStartKey; }
    // The "heat_run" row of the last started run (0: none stored). It holds the run's group, start
    // and first laps key, and whether it was finished, for a page written later from its kept laps.
    qint64 RunKey() const { return FRunKey; }

    // Settings of the race configuration (defaults without one).
    static quint32 OffTimeMs();
    static quint32 MediumTimeMs();
    static quint32 TrendOffsetMs();
    static quint32 ConfiguredRaceTimeS();
    static qint32 MaxIdleTimeS();

    // Logs a problem and shows it to the race director.
    void ReportError(const QString& text);

private:
    TKVX_Group* CurrentGroupOfKind(int raceKind) const;
    void StoreRun(const TKVX_Group& group, const QDateTime& start);
    // The heat clock counts from now with its current values.
    void MarkClockZero(std::optional<qint64> zeroSteadyMs = std::nullopt);
    void TickClock();
    // The after-time counts from the moment the race time was over.
    void StartAfterTimeAt(qint64 overSteadyMs);
    void TickAfterTime();
    void CheckIdle();
    void ReleaseHeldPassings();
    void ProcessOnePassing(std::unique_ptr<TKVX_Lap> lap);
    // Tells the race director how many laps rows wait to be written, and when they were written.
    void TellWaitingLaps();

    THooks FHooks;
    TTxLog* FTxLog = nullptr;     // not owned
    QObject* FRaceForm = nullptr; // not owned
    std::unique_ptr<TRace_SectionManager> FSectionManager;
    std::unique_ptr<TRace_TrainingRaceManager> FTrainingRaceManager;
    std::unique_ptr<TRace_QualyRaceManager> FQualyRaceManager;
    std::unique_ptr<TRace_FinalRaceManager> FFinalRaceManager;
    std::unique_ptr<TRace_TableManager> FTableManager;
    std::unique_ptr<TKVX_Event> FEvent;
    std::unique_ptr<TRace_LapStore> FLapStore;
    std::unique_ptr<TTimer> FClockTimer;
    std::unique_ptr<TTimer> FAfterTimeTimer;
    std::unique_ptr<TTimer> FIdleTimer;
    std::unique_ptr<TTimer> FRefreshTimer;
    quint8 FStartMode = 1;
    quint8 FCountMode = 0;
    quint8 FHeatDataEndMode = 0;
    std::atomic<quint8> FState{kNoHeat};
    quint8 FTrackCondition = 0;
    bool FAllDry = true;
    quint32 FRaceTime = 0;
    qint32 FElapsed = 0;
    qint32 FRemaining = 0;
    qint32 FAfterTime = 0;
    // Where the heat clock and the after-time count from on the steady clock, with their values
    // there.
    qint64 FClockZeroSteadyMs = 0;
    qint32 FElapsedAtZero = 0;
    qint32 FRemainingAtZero = 0;
    qint64 FAfterTimeZeroSteadyMs = 0;
    qint32 FAfterTimeAtZero = 0;
    qint64 FIdleCheckSteadyMs = -1; // the last idle check
    bool FTimeOver = false;
    qint64 FTimeOverSteadyMs = 0;
    bool FClockStarted = false;
    QDateTime FHeatStartTime;
    qint64 FHeatStartSteadyMs = -1;
    qint64 FFirstPassingTime = 0;
    bool FFinishing = false;
    bool FInFinish = false;
    bool FKeepHeatRows = false;
    quint32 FRunStartKey = 0;
    qint64 FRunKey = 0;
    std::vector<std::unique_ptr<TKVX_Lap>> FHeldPassings;
    int FToldWaiting = 0;
    QString FWaitingNotice; // the notice that tells how many rows wait
};
