/*
 * Builds benchmark race setups in a temporary program folder. CreateBenchDatabase makes the SQLite
 * file from the shipped schema, StartRaceCore wires the engine, client and managers into a TCore,
 * and TBenchQualyHeat adds one section with one qualifying group of drivers. TBenchStartedHeat and
 * TBenchLapRowRig each point the program folder at their temporary directory and restore the
 * previous path when destroyed. The rig's host stamps each committed passing on a clock, and
 * Measure turns those stamps into send-to-commit latencies.
 */
#include "BenchRace.h"

#include "Core.h"
#include "Core_CarNumberManager.h"
#include "Core_MasterData.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Data_Interface.h"
#include "Decoder_CoreHost.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "KVX_Group.h"
#include "Platform_ProgramFolder.h"
#include "Race_GroupManager.h"
#include "Race_SectionManager.h"
#include "Race_Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>

TBenchStartedHeat::TBenchStartedHeat(int drivers, quint16 offTimeMs) {
    // The old path is saved before SetPath so that the destructor can restore it.
    FPrevious = TProgramFolder::Path();
    QDir().mkpath(FDir.path() + "/Database");
    TProgramFolder::SetPath(FDir.path());
    // On any failure, the constructor returns before FOk is set.
    if (!CreateBenchDatabase(DatabaseFile()))
        return;
    auto config = std::make_unique<TCore_RaceConfig>();
    config->OffTime = offTimeMs;
    config->RaceTime = 3000;
    config->MediumTime = 3000;
    config->TrendOffset = 150;
    config->MaxIdleTime = 300;
    if (!StartRaceCore(FCore, std::move(config)))
        return;
    // drivers entrants, best 3, numbers from 1 and transponders from 100000.
    FHeat.Prepare(Manager(), drivers, 3, 1, 100000);
    Manager().SetRaceTime(3000);
    // The heat is set to prepared before StartRace.
    Manager().SetHeatState(TCore_RaceManager::kPrepared);
    Manager().StartRace();
    FOk = true;
}

TBenchStartedHeat::~TBenchStartedHeat() {
    // The race manager exists only when StartRaceCore got through. Its sections are cleared so
    // that it holds no pointer into this heat's section.
    if (FCore.RaceManager())
        FCore.RaceManager()->SectionManager()->Clear();
    TProgramFolder::SetPath(FPrevious);
}

TCore_RaceManager& TBenchStartedHeat::Manager() {
    return *FCore.RaceManager();
}

QString TBenchStartedHeat::DatabaseFile() const {
    return FDir.path() + "/Database/KVX_DB.db";
}

bool StartRaceCore(TCore& core, std::unique_ptr<TCore_RaceConfig> config) {
    // The engine is started before the client connects to it. On a failed connect the function
    // returns false before the race config and managers are set, so the race manager is never set.
    core.SetEngine(std::make_unique<TFF_EngineManager>());
    core.Engine()->Startup();
    core.SetClient(std::make_unique<TdmFFClient>());
    core.SetMasterData(std::make_unique<TCore_MasterData>());
    if (!core.Client()->Connect(core.Engine()))
        return false;
    core.SetRaceConfig(std::move(config));
    core.SetCarNumberManager(std::make_unique<TCore_CarNumberManager>());
    core.SetDataInterface(std::make_unique<TData_Interface>());
    core.SetRaceManager(std::make_unique<TCore_RaceManager>());
    return true;
}

void TBenchQualyHeat::Prepare(TCore_RaceManager& manager, int drivers, quint8 bestN, int firstNumber,
                              int firstTransponder) {
    FGScheme.SchemeId = 1;
    FHScheme.SchemeId = 1;
    FHScheme.StartModeValue = 1;
    FHScheme.RankingModeValue = 1;
    FHScheme.Rounds = 1;
    FHScheme.CountedRounds = 1;
    FHScheme.BestN = bestN;
    FRule.Key = 1;
    // The rule, track and section are linked by raw pointers to this object's own members, so the
    // manager must stop using the section before this object is destroyed.
    FRule.SetQualyScheme(&FHScheme);
    FTrack.Key = 1;
    FTrack.SetTimingScheme(&FGScheme);
    FSection.Key = 1;
    FSection.Name = "Gruppe 1";
    FSection.SetRule(&FRule);
    FSection.SetTrack(&FTrack);
    manager.SectionManager()->AddSection(&FSection);
    // The section is chosen by index 0, which assumes the manager held no section before.
    manager.SelectSection(0);
    FSection.RaceKind = 3;
    TRace_GroupManager* groups = FSection.QualyGroupManager();
    groups->SetCurrentGroup(groups->GetGroup(0));
    TKVX_Group* group = groups->CurrentGroup();
    for (int i = 0; i < drivers; ++i) {
        auto user = std::make_unique<TKVX_User>();
        user->LastName = QString("Driver %1").arg(firstNumber + i);
        auto entry = std::make_unique<TKVX_UserAdds>(false);
        entry->Key = quint32(i + 1);
        entry->Transponder1 = QString::number(firstTransponder + i);
        entry->SetUser(user.get());
        FSection.PrepareQualyEntry(entry.get());
        // The group gets raw pointers, while ownership stays in FUsers and FEntries. With 10
        // drivers and first transponder 1000, entries get keys 1 to 10 and transponders 1000 to
        // 1009.
        group->AddParticipant(-1, entry.get());
        AddPilotToGroup(group, entry.get(), 3);
        FUsers.push_back(std::move(user));
        FEntries.push_back(std::move(entry));
    }
    group->SelectQualyHeat(1);
}

bool CreateBenchDatabase(const QString& file) {
    QFile schema(QString(QUENDRA_DIST_DIR) + "/Database/schema.sql");
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    // A unique connection name keeps this connection from clashing with any other in the process.
    const QString name = QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        ok = db.open();
        QString statement;
        // Lines starting with "--" are skipped; the others are gathered until one ends in ";" and
        // then run as one statement. Text after the last ";" is never run.
        for (const QString& line : QString::fromUtf8(schema.readAll()).split('\n')) {
            if (line.trimmed().startsWith("--"))
                continue;
            statement += line + "\n";
            if (line.trimmed().endsWith(";")) {
                // exec comes first, so every statement still runs after a failure, while ok stays
                // false.
                ok = QSqlQuery(db).exec(statement) && ok;
                statement.clear();
            }
        }
        db.close();
    }
    // The database handle above is out of scope by now, as removeDatabase needs.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

namespace {
// Records when each passing's row was committed (ProcessPassing returns after the insert).
struct TTimedHost : TDecoder_CoreHost {
    std::vector<qint64> CommittedNs;
    QElapsedTimer* Clock = nullptr;
    // The time is taken after the base call returns, that is, after the insert.
    void ProcessPassing(const TDecoderPassing& passing) override {
        TDecoder_CoreHost::ProcessPassing(passing);
        CommittedNs.push_back(Clock->nsecsElapsed());
    }
};

} // namespace

// Dir is declared first, so it is removed last, after the core that uses its database is gone.
// PreviousFolder is read when the state is made, before the constructor changes the path.
struct TBenchLapRowRig::TState {
    QTemporaryDir Dir;
    QString PreviousFolder = TProgramFolder::Path();
    TCore Core;
    std::unique_ptr<TBenchQualyHeat> Heat;
    TTimedHost Host;
    bool Started = false;
};

TBenchLapRowRig::TBenchLapRowRig() : FState(std::make_unique<TState>()) {
    // The clock starts before anything else and is shared with the host, so the commit stamps and
    // the send times in Measure are on one clock.
    Clock.start();
    FState->Host.Clock = &Clock;
    TProgramFolder::SetPath(FState->Dir.path());
    QDir().mkpath(FState->Dir.path() + "/Database");
    if (!CreateBenchDatabase(FState->Dir.path() + "/Database/KVX_DB.db")) {
        FError = "no schema";
        return;
    }
    auto config = std::make_unique<TCore_RaceConfig>();
    config->OffTime = 3000;
    config->RaceTime = 3600;
    config->MaxIdleTime = 300;
    if (!StartRaceCore(FState->Core, std::move(config))) {
        FError = "database not connected";
        return;
    }
    // Started is set only once the core is up, and the destructor touches the race manager only
    // then.
    FState->Started = true;
    FState->Heat = std::make_unique<TBenchQualyHeat>();
    // Ten drivers, best 1, numbers from 0 and transponders from 1000.
    FState->Heat->Prepare(RaceManager(), 10, 1, 0, 1000);
}

TBenchLapRowRig::~TBenchLapRowRig() {
    if (FState->Started) {
        // The hook may reference the benchmark's own objects, so it is dropped first.
        RaceManager().Hooks().ResetDecoderTime = nullptr;
        RaceManager().SectionManager()->Clear();
    }
    FState->Heat.reset();
    // The path is copied out because resetting FState destroys it, along with the temporary
    // directory.
    const QString previous = FState->PreviousFolder;
    FState.reset();
    TProgramFolder::SetPath(previous);
}

TCore_RaceManager& TBenchLapRowRig::RaceManager() {
    return *FState->Core.RaceManager();
}

void TBenchLapRowRig::StartHeat() {
    TCore_RaceManager& manager = RaceManager();
    manager.ResetStartTime();
    manager.SetRaceTime(3600);
    manager.SetHeatState(TCore_RaceManager::kPrepared);
    manager.StartRace();
}

TDecoderHost& TBenchLapRowRig::Host() {
    return FState->Host;
}

const std::vector<qint64>& TBenchLapRowRig::CommittedNs() const {
    return FState->Host.CommittedNs;
}

void TBenchLapRowRig::Measure(benchmark::State& state, const std::function<void(int i)>& send) {
    std::vector<double> latenciesMs;
    int i = 0;
    for (auto _ : state) {
        const size_t before = CommittedNs().size();
        const qint64 sentNs = Clock.nsecsElapsed();
        send(i++);
        // Pumps the event loop, up to 5 ms per wait, until a new row is stamped or 2 s have passed
        // since sending.
        while (CommittedNs().size() == before && Clock.nsecsElapsed() - sentNs < 2000000000LL)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (CommittedNs().size() == before) {
            state.SkipWithError("passing not stored");
            break;
        }
        // Latency runs from just before the send to the latest stamp, in milliseconds.
        latenciesMs.push_back(double(CommittedNs().back() - sentNs) / 1e6);
    }
    if (latenciesMs.empty())
        return;
    std::sort(latenciesMs.begin(), latenciesMs.end());
    const auto at = [&](double q) {
        // The rank is truncated: with 500 samples, p50 is index 250 and p99 is index 495.
        return latenciesMs[std::min(latenciesMs.size() - 1, size_t(q * double(latenciesMs.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latenciesMs.back();
}
