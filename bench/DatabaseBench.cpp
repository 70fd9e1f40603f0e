// Database benchmarks: the master-data load of 10,000 persons, and laps inserted one by one,
// each committed durably (WAL, synchronous=FULL), beside raw SQLite inserts of the same rows
// on the same kind of database in the same run.

#include "Core.h"
#include "Core_MasterData.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"
#include "KVX_Lap.h"
#include "KVX_User.h"
#include "Platform_ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <memory>
#include <sqlite3.h>
#include <type_traits>

namespace {
// The SQLite C library, loaded at run time (the one Qt's driver uses), for the raw baseline.
struct TSqliteApi {
    // Each member takes its type from the SQLite header's own declaration through decltype, so
    // every call through it is checked against the real signature while the library itself is
    // bound only at run time.
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    // True only when the library opened and all nine symbols resolved; the && chain stops at the
    // first missing symbol and leaves the later pointers null.
    bool Ok = false;

    TSqliteApi() {
        // RTLD_NOW resolves every symbol at load time. The handle is never closed, so the function
        // pointers stay valid for the rest of the process.
        void* lib = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (!lib)
            return;
        // The lambda takes each pointer by reference and casts the dlsym result to that pointer's
        // own type (decay_t strips the reference). It returns whether the symbol was found.
        auto load = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        Ok = load(open_v2, "sqlite3_open_v2") && load(exec, "sqlite3_exec") && load(close, "sqlite3_close") &&
             load(prepare_v2, "sqlite3_prepare_v2") && load(bind_int64, "sqlite3_bind_int64") &&
             load(bind_text, "sqlite3_bind_text") && load(step, "sqlite3_step") && load(reset, "sqlite3_reset") &&
             load(finalize, "sqlite3_finalize");
    }
};

// A function-local static, so the library is loaded once, on the first call; C++ makes that
// initialisation thread-safe, and later calls return the same object.
const TSqliteApi& Sqlite() {
    static const TSqliteApi api;
    return api;
}

// A program folder with a database created from the shipped schema.
class TBenchFolder {
public:
    // The previous program folder is saved before SetPath so the destructor can restore it. The
    // Database subfolder must exist before SQLite can create the file inside it.
    TBenchFolder() {
        FPrevious = TProgramFolder::Path();
        QDir().mkpath(FDir.path() + "/Database");
        TProgramFolder::SetPath(FDir.path());
        // The schema is read from the distribution folder, not from the temporary one, so every
        // bench folder starts from the shipped tables.
        QFile schema(QString(QUENDRA_DIST_DIR) + "/Database/schema.sql");
        schema.open(QIODevice::ReadOnly);
        const QByteArray sql = schema.readAll();
        sqlite3* db = nullptr;
        Sqlite().open_v2(DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // sqlite3_exec runs the statements of the script one after another, so the whole
        // multi-statement schema is applied in this single call.
        Sqlite().exec(db, sql.constData(), nullptr, nullptr, nullptr);
        Sqlite().close(db);
    }
    // The QTemporaryDir member is destroyed after this body runs, which removes the folder
    // together with its database.
    ~TBenchFolder() { TProgramFolder::SetPath(FPrevious); }
    QString DatabaseFile() const { return FDir.path() + "/Database/KVX_DB.db"; }

private:
    QTemporaryDir FDir;
    QString FPrevious;
};

// A bare core with a started engine, a connected client and master data.
struct TBenchCore {
    // Folder is declared before CoreObject, so the program folder and its database exist before
    // the core is built, and they outlive it on destruction.
    TBenchFolder Folder;
    TCore CoreObject;
    bool Ok = false;
    // The engine is started before the client connects to it. Master data is installed but not
    // loaded here, and Ok reflects only the result of Connect.
    TBenchCore() {
        CoreObject.SetEngine(std::make_unique<TFF_EngineManager>());
        CoreObject.Engine()->Startup();
        CoreObject.SetClient(std::make_unique<TdmFFClient>());
        CoreObject.SetMasterData(std::make_unique<TCore_MasterData>());
        Ok = CoreObject.Client()->Connect(CoreObject.Engine());
    }
};

void BM_MasterDataLoad10000Persons(benchmark::State& state) {
    TBenchCore bench;
    if (!bench.Ok) {
        state.SkipWithError("database not connected");
        return;
    }
    // One explicit transaction wraps the 10,000 set-up inserts, so they commit once. Only the
    // loads in the loop below are timed.
    TdmFFClient* client = bench.CoreObject.Client();
    client->ExecSql("BEGIN");
    for (int i = 0; i < 10000; ++i) {
        TKVX_User user;
        // 7919 is prime and shares no factor with 10000, so (i*7919)%10000 hits every value from 0
        // to 9999 exactly once, in scrambled order. For example, i=1 gives Driver07919 and i=2
        // gives Driver05838, each padded to five digits.
        user.LastName = QString("Driver%1").arg((i * 7919) % 10000, 5, 10, QChar('0'));
        user.FirstName = "Max";
        user.Email = "max@example.org";
        user.Birthday = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
        user.SetPictureFile("max.jpg");
        user.Insert();
    }
    client->ExecSql("COMMIT");
    for (auto _ : state) {
        // Built inside the loop, so every iteration times a full LoadAll into an empty object,
        // plus its destruction.
        TCore_MasterData data;
        if (!data.LoadAll())
            state.SkipWithError("load failed");
        // Keeps the loaded user list observable, so the compiler cannot drop the load.
        benchmark::DoNotOptimize(data.Users());
    }
    // Counted in persons, so the reported rate is persons loaded per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MasterDataLoad10000Persons)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_LapInsertDurable(benchmark::State& state) {
    TBenchCore bench;
    if (!bench.Ok) {
        state.SkipWithError("database not connected");
        return;
    }
    // n numbers the laps 1, 2, 3 and so on, so every row gets a distinct LapNr. Lap 3, for
    // example, gets LTime 30003 and LTimeAbs 90000.
    quint32 n = 0;
    for (auto _ : state) {
        TKVX_Lap lap;
        lap.GroupId = 1;
        lap.PilotId = 2;
        lap.HNr = 1;
        lap.LapNr = ++n;
        lap.TxNr = "1234567";
        lap.LTime = 30000 + n;
        lap.LTimeAbs = 30000 * n;
        lap.ValidLap = true;
        // No BEGIN/COMMIT surrounds this loop, unlike the set-up of the load benchmark. Stored()
        // reports a failed insert, and that marks the run as errored.
        lap.Insert();
        if (!lap.Stored())
            state.SkipWithError("insert failed");
    }
    // One item per lap, so the rate is laps stored per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LapInsertDurable)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// The same rows through the SQLite C library alone, one prepared statement, autocommit.
void BM_RawSqliteInsertDurable(benchmark::State& state) {
    if (!Sqlite().Ok) {
        state.SkipWithError("SQLite library not found");
        return;
    }
    // The folder provides a database built from the same schema the core benchmarks use, so both
    // write into the same laps table.
    TBenchFolder folder;
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so the file must already exist from the folder's schema
    // set-up; otherwise the open fails and the run is skipped.
    if (Sqlite().open_v2(folder.DatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    // WAL journaling with synchronous=FULL makes SQLite sync the log on every commit, and each
    // autocommitted insert below is its own commit.
    Sqlite().exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Prepared once, outside the timed loop, so only binding, stepping and resetting are measured.
    // The -1 length means the SQL text is read up to its terminating zero.
    Sqlite().prepare_v2(db,
                        "INSERT INTO laps (group_id, pilot_id, h_nr, lap_nr, seq_nr, tx_nr, l_time_abs, l_time, "
                        "hit_nr, strength_nr, battery_loop, AMBID_Source, track_condition, valid_lap, manual_lap, "
                        "lap_classify) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        -1, &stmt, nullptr);
    sqlite3_int64 n = 0;
    for (auto _ : state) {
        ++n;
        // Sixteen values for the sixteen placeholders, in column order. The sixth (tx_nr) is
        // overwritten by the text bind below. Lap n gets l_time_abs 30000*n and l_time 30000+n,
        // the same numbers BM_LapInsertDurable writes.
        const sqlite3_int64 values[] = {1, 2, 1, n, 0, 0, 30000 * n, 30000 + n, 0, 0, 0, 0, 0, 1, 0, 1};
        for (int i = 0; i < 16; ++i)
            Sqlite().bind_int64(stmt, i + 1, values[i]);
        // SQLITE_STATIC tells SQLite that the string literal outlives the statement, so SQLite
        // keeps the pointer instead of copying the text.
        Sqlite().bind_text(stmt, 6, "1234567", -1, SQLITE_STATIC);
        if (Sqlite().step(stmt) != SQLITE_DONE)
            state.SkipWithError("insert failed");
        // Resets the statement for the next step. Every parameter is bound again on each pass, so
        // no value from the previous row carries over.
        Sqlite().reset(stmt);
    }
    Sqlite().finalize(stmt);
    Sqlite().close(db);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSqliteInsertDurable)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
} // namespace
