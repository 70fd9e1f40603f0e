// Race engine benchmarks: a 50-driver qualifying heat fed through the race manager's passing
// sink with every passing stored durably (WAL, synchronous=FULL), beside raw prepared inserts of
// the same rows into a database of the same kind in the same run; and the time of one passing
// from the decoder thread's hand-over (the decoders' own path: TBase_Decoder.HandOverPassing into
// the core's decoder host) until the race grid model has been refreshed.

#include "Base_Decoder.h"
#include "BenchRace.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Decoder_CoreHost.h"
#include "KVX_Lap.h"
#include "Platform_FakeClock.h"
#include "Platform_ProgramFolder.h"
#include "Race_QualyRaceManager.h"
#include "Race_SectionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDrivers = 50;
constexpr qint64 kLapMs = 20000;

// A program folder with a fresh database, a bare core with the race services and a qualifying
// heat of 50 drivers, started, in virtual time.
class TBenchHeat : public TBenchStartedHeat {
public:
    TBenchHeat() : TBenchStartedHeat(kDrivers, 3000) {}

    // The next passing of the round robin: each driver laps in 20 s, the drivers 400 ms apart;
    // virtual time follows the passings so the block and refresh timers run as in a heat.
    std::unique_ptr<TKVX_Lap> NextPassing() {
        const TDecoderPassing passing = NextDecoderPassing();
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = passing.TxNr;
        lap->LTime = passing.Time;
        lap->AMBID_Source = passing.Source;
        return lap;
    }

    // The same round robin as a decoder reports it.
    TDecoderPassing NextDecoderPassing() {
        const qint64 at = 1000 + FCount * (kLapMs / kDrivers);
        const int driver = int(FCount % kDrivers);
        ++FCount;
        if (at > Clock().SteadyMs())
            Clock().Advance(at - Clock().SteadyMs());
        TDecoderPassing passing;
        passing.TxNr = QString::number(100000 + driver);
        passing.Time = quint32(at);
        passing.Source = 2;
        return passing;
    }

private:
    qint64 FCount = 0;
};

// Raw durable inserts of lap rows into a database of the same kind: one prepared statement,
// one commit per row.
class TRawInserts {
public:
    TRawInserts() : FName(QUuid::createUuid().toString()) {
        if (!CreateBenchDatabase(FDir.path() + "/raw.db"))
            return;
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", FName);
        db.setDatabaseName(FDir.path() + "/raw.db");
        db.open();
        QSqlQuery pragma(db);
        pragma.exec("PRAGMA journal_mode=WAL");
        pragma.exec("PRAGMA synchronous=FULL");
        FInsert = std::make_unique<QSqlQuery>(db);
        FOk = FInsert->prepare("INSERT INTO laps (group_id, pilot_id, h_nr, lap_nr, seq_nr, tx_nr, l_time_abs, hit_nr, "
                               "strength_nr, battery_loop, AMBID_Source, lap_classify, track_condition, valid_lap, "
                               "l_time, manual_lap) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }
    ~TRawInserts() {
        FInsert.reset();
        QSqlDatabase::database(FName, false).close();
        QSqlDatabase::removeDatabase(FName);
    }
    bool Ok() const { return FOk; }
    // One durable insert; returns its time in ns.
    qint64 Insert() {
        const int i = FCount++;
        const QVariantList values = {1,       i % kDrivers + 1,
                                     1,       i / kDrivers,
                                     0,       QString::number(100000 + i % kDrivers),
                                     i * 400, 0,
                                     0,       0,
                                     2,       1,
                                     0,       1,
                                     20000,   0};
        QElapsedTimer timer;
        timer.start();
        for (int v = 0; v < values.size(); ++v)
            FInsert->bindValue(v, values[v]);
        FInsert->exec();
        return timer.nsecsElapsed();
    }

private:
    QTemporaryDir FDir;
    QString FName;
    std::unique_ptr<QSqlQuery> FInsert;
    int FCount = 0;
    bool FOk = false;
};

double Percentile(std::vector<qint64> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[size_t(p * double(values.size() - 1))]) / 1e6;
}

// Passings and raw inserts alternate, so both see the same load of the machine.
void BM_QualifyingHeatPassingsBesideRawInserts(benchmark::State& state) {
    TBenchHeat heat;
    TRawInserts raw;
    if (!heat.Ok() || !raw.Ok()) {
        state.SkipWithError("heat not set up");
        return;
    }
    qint64 passings = 0;
    qint64 passingNs = 0;
    qint64 rawNs = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        std::unique_ptr<TKVX_Lap> lap = heat.NextPassing();
        timer.start();
        heat.Manager().ProcessPassing(std::move(lap));
        passingNs += timer.nsecsElapsed();
        rawNs += raw.Insert();
        ++passings;
    }
    const double passingRate = passings / std::max(passingNs / 1e9, 1e-9);
    const double rawRate = passings / std::max(rawNs / 1e9, 1e-9);
    state.counters["passings_per_s"] = passingRate;
    state.counters["raw_inserts_per_s"] = rawRate;
    state.counters["ratio"] = rawRate > 0 ? passingRate / rawRate : 0;
    state.SetItemsProcessed(passings);
}
BENCHMARK(BM_QualifyingHeatPassingsBesideRawInserts)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A decoder without a device: only its hand-over is used.
class TBenchDecoder : public TBase_Decoder {
public:
    using TBase_Decoder::TBase_Decoder;
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
};

// A decoder thread hands each passing over the way every decoder does and waits; the window
// thread runs its event loop.
void BM_HandOverToGridUpdated(benchmark::State& state) {
    TBenchHeat heat;
    if (!heat.Ok()) {
        state.SkipWithError("heat not set up");
        return;
    }
    TRawInserts raw;
    TDecoder_CoreHost host;
    TBenchDecoder decoderObject(host);
    TRace_GridModel& grid = heat.Manager().QualyRaceManager()->GridModel();
    std::vector<qint64> latencies;
    std::vector<qint64> rawLatencies;
    for (auto _ : state) {
        const TDecoderPassing passing = heat.NextDecoderPassing();
        const quint64 revision = grid.Revision();
        std::atomic<bool> done{false};
        std::atomic<qint64> elapsed{0};
        std::thread decoder([&] {
            QElapsedTimer timer;
            timer.start();
            decoderObject.HandOverPassing(passing);
            elapsed = timer.nsecsElapsed();
            done = true;
        });
        while (!done.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        decoder.join();
        if (grid.Revision() == revision)
            state.SkipWithError("grid not refreshed");
        latencies.push_back(elapsed.load());
        if (raw.Ok())
            rawLatencies.push_back(raw.Insert());
    }
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] = Percentile(latencies, 1.0);
    // The durable insert alone, alternating with the hand-overs: the floor of any latency above.
    state.counters["raw_insert_p50_ms"] = Percentile(rawLatencies, 0.50);
    state.counters["raw_insert_p99_ms"] = Percentile(rawLatencies, 0.99);
}
BENCHMARK(BM_HandOverToGridUpdated)->Iterations(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
