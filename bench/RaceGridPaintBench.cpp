// The race window's grid per passing: a 50-driver qualifying heat at 12 passings a second in
// virtual time, each passing handed to the race manager (its refreshes and the grid model's
// bookkeeping included) and then the window's event loop run once, which paints what changed.
// The two parts are timed apart, for the window as it opens (1007 x 633, about 21 rows) and for
// one that fills a 1600 x 1000 screen (about 41 rows); the offscreen platform paints like a
// screen's backing store.

#include "BenchRace.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "GUI_RaceDlg.h"
#include "GUI_RaceGridModel.h"
#include "KVX_Lap.h"
#include "Platform_FakeClock.h"
#include "Platform_ProgramFolder.h"
#include "Race_QualyRaceManager.h"
#include "Race_SectionManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kDrivers = 50;
constexpr qint64 kPassingGapMs = 1000 / 12;

// Counts the paints of a widget.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// A started 50-driver heat in a fresh program folder, in virtual time; each driver laps in
// 50 x 83 ms plus a little of his own.
class TGridHeat : public TBenchStartedHeat {
public:
    TGridHeat() : TBenchStartedHeat(kDrivers, 2000) {}

    // Moves virtual time to the next passing (the race manager's and the grid's timers run on the
    // way) and hands the passing over.
    void Pass() {
        const qint64 at = 1000 + FCount * kPassingGapMs;
        const int driver = int(FCount % kDrivers);
        ++FCount;
        if (at > Clock().SteadyMs())
            Clock().Advance(at - Clock().SteadyMs());
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = QString::number(100000 + driver);
        lap->LTime = quint32(at + driver * 7 * (FCount / kDrivers));
        lap->AMBID_Source = 2;
        Manager().ProcessPassing(std::move(lap));
    }

private:
    qint64 FCount = 0;
};

void BM_RaceGridPaintPerPassing(benchmark::State& state) {
    TGridHeat heat;
    if (!heat.Ok()) {
        state.SkipWithError("heat not set up");
        return;
    }
    TGUI_RaceDlg dialog;
    dialog.setWindowState(Qt::WindowNoState);
    dialog.resize(int(state.range(0)), int(state.range(1)));
    dialog.show();
    TRace_GridModel& grid = heat.Manager().QualyRaceManager()->GridModel();
    grid.OnChanged = [&] { dialog.Model->SetRows(grid.Rows()); };
    heat.Manager().RefreshDisplay(false);
    // Two rounds first: every driver on the grid with laps and times.
    for (int i = 0; i < 2 * kDrivers; ++i) {
        heat.Pass();
        QCoreApplication::processEvents();
    }
    TPaintCounter counter;
    dialog.cxRaceTable->viewport()->installEventFilter(&counter);
    QElapsedTimer timer;
    qint64 handOverNs = 0;
    qint64 paintNs = 0;
    qint64 passings = 0;
    for (auto _ : state) {
        timer.start();
        heat.Pass();
        handOverNs += timer.nsecsElapsed();
        timer.start();
        QCoreApplication::processEvents();
        paintNs += timer.nsecsElapsed();
        ++passings;
    }
    dialog.cxRaceTable->viewport()->removeEventFilter(&counter);
    grid.OnChanged = nullptr;
    const double perPassing = double(std::max<qint64>(passings, 1));
    state.counters["handover_us"] = handOverNs / 1e3 / perPassing;
    state.counters["paint_us"] = paintNs / 1e3 / perPassing;
    state.counters["paints_per_passing"] = counter.Paints / perPassing;
    state.counters["rows_shown"] = dialog.cxRaceTable->viewport()->height() /
                                   std::max(1, dialog.cxRaceTable->verticalHeader()->defaultSectionSize());
}
BENCHMARK(BM_RaceGridPaintPerPassing)
    ->Args({1007, 633})
    ->Args({1600, 1000})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

} // namespace
