// What the program does with a finished heat of 50 drivers with 60 laps each: the laps read from
// the database, every driver's lap grid laid out and the page written; then the same page laid
// out for A4 printing by the report renderer (with the core's header and footer).
#include "BenchRace.h"
#include "Core.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "GUI_ReportViewer.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "Platform_FakeClock.h"
#include "Platform_ProgramFolder.h"
#include "Race_GroupManager.h"
#include "Race_ReportManager.h"
#include "Race_SectionManager.h"
#include "Report_ConfigManager.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kDrivers = 50;
constexpr int kLaps = 60;

QString BenchText(int id) {
    return QStringLiteral("Text %1").arg(id);
}

// Runs work on a connection of its own to the database file.
bool RunSql(const QString& databaseFile, const std::function<bool(QSqlDatabase&)>& work) {
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(databaseFile);
        ok = db.open() && work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A program folder with the shipped page and column templates and style sheet, a fresh
// database, a core with the race services and a qualifying heat of 50 drivers whose 60 laps
// each (every 17th added by hand) are rows of table laps.
class TBenchFinishedHeat {
public:
    TBenchFinishedHeat() {
        FPrevious = TProgramFolder::Path();
        for (const char* file : {"Template/Report/template.html", "Config/Template/Reports/01_HeatResult.ini",
                                 "Template/Layout/CSS/kvx.css"}) {
            const QString target = FDir.filePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(QStringLiteral(QUENDRA_DIST_DIR "/") + file, target);
        }
        QDir().mkpath(FDir.filePath("Database"));
        TProgramFolder::SetPath(FDir.path());
        if (!CreateBenchDatabase(FDir.filePath("Database/KVX_DB.db")))
            return;
        if (!StartRaceCore(FCore, std::make_unique<TCore_RaceConfig>()))
            return;
        FHeat.Prepare(*FCore.RaceManager(), kDrivers, 1, 1, 100000);
        FGroup = FCore.RaceManager()->GetCurrentSection()->QualyGroupManager()->CurrentGroup();
        FOk = FGroup && RunSql(FDir.filePath("Database/KVX_DB.db"), [this](QSqlDatabase& db) {
                  db.transaction();
                  QSqlQuery insert(db);
                  insert.prepare(
                      "INSERT INTO laps (group_id, pilot_id, h_nr, lap_nr, tx_nr, valid_lap, l_time, manual_lap) "
                      "VALUES (?, ?, 1, ?, ?, 1, ?, ?)");
                  for (int d = 0; d < FGroup->ParticipantCount(); ++d) {
                      const TKVX_UserAdds* entry = FGroup->GetParticipant(d);
                      for (int l = 0; l < kLaps; ++l) {
                          insert.addBindValue(FGroup->Key);
                          insert.addBindValue(FGroup->PilotIdOf(entry));
                          insert.addBindValue(l + 1);
                          insert.addBindValue(QString::number(100000 + d));
                          insert.addBindValue(18000 + (d * 131 + l * 977) % 9000);
                          insert.addBindValue(l % 17 == 5 ? 1 : 0);
                          if (!insert.exec())
                              return false;
                      }
                  }
                  return db.commit();
              });
        FTemplates.LoadAll();
    }
    ~TBenchFinishedHeat() {
        if (FCore.RaceManager())
            FCore.RaceManager()->SectionManager()->Clear();
        TProgramFolder::SetPath(FPrevious);
    }

    bool Ok() const { return FOk; }
    // Reads the laps, lays out the grids and writes the page; "-" when no page was written.
    QString WriteReport() {
        FClock.Advance(1000); // one page per second: every page gets its own name
        TRace_ReportManager reports(&FTemplates, BenchText);
        TReport_PageInfo page;
        page.EventName = "Spring Cup";
        page.HostName = "RC Club";
        page.TrackName = "Outdoor";
        return reports.CreateOnlineReport(FCore.RaceManager()->GetCurrentSection(), *FGroup, 0, page);
    }

private:
    TFakeClock FClock{QDateTime(QDate(2026, 3, 7), QTime(14, 0))};
    TClockScope FScope{FClock};
    QTemporaryDir FDir;
    QString FPrevious;
    TCore FCore;
    TBenchQualyHeat FHeat;
    TReport_ConfigManager FTemplates;
    TKVX_Group* FGroup = nullptr;
    bool FOk = false;
};

void BM_HeatReportFromDatabase50x60(benchmark::State& state) {
    TBenchFinishedHeat heat;
    if (!heat.Ok()) {
        state.SkipWithError("the heat could not be set up");
        return;
    }
    for (auto _ : state) {
        if (heat.WriteReport() == "-")
            state.SkipWithError("the report was not written");
    }
}
BENCHMARK(BM_HeatReportFromDatabase50x60)->Unit(benchmark::kMillisecond);

// Lays a written report out on A4 pages as the preview does.
void LayOutForA4(const QString& file, int& pages, double& scale) {
    TGUI_ReportViewer viewer;
    viewer.LoadFile(file);
    viewer.SetPageSetup(TGUI_ReportViewer::TPageSetup{});
    pages = viewer.PageCount();
    scale = viewer.BodyScale();
    benchmark::DoNotOptimize(pages);
}

void BM_HeatReportLaidOutForA4(benchmark::State& state) {
    TBenchFinishedHeat heat;
    const QString file = heat.Ok() ? heat.WriteReport() : QStringLiteral("-");
    if (file == "-") {
        state.SkipWithError("the report was not written");
        return;
    }
    int pages = 0;
    double scale = 1;
    for (auto _ : state)
        LayOutForA4(file, pages, scale);
    state.counters["pages"] = pages;
    state.counters["scale"] = scale;
}
BENCHMARK(BM_HeatReportLaidOutForA4)->Unit(benchmark::kMillisecond);

// The CPU time of the whole process so far (the layout's pool threads included), in ms.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A heat of 25 drivers with long names, some with hyphens, and laps (two of each driver's added by
// hand): the names are too long for lap grids of ten on A4, so the grids hold five drivers each.
TReport_HeatInput LongNamesHeat(int laps) {
    TReport_HeatInput in;
    in.Page.EventName = "Spring Cup";
    in.Page.HostName = "RC Club";
    in.Page.TrackName = "Outdoor";
    in.Page.HeatStart = QDateTime(QDate(2026, 3, 7), QTime(14, 0));
    in.GroupTitleText = "Group 1";
    for (int d = 0; d < 25; ++d) {
        TReport_HeatDriver driver;
        driver.CarNumber = d + 1;
        driver.FullName = d % 3 == 0 ? QStringLiteral("Hohenzollern-Sigmaringen%1 Karl-Theodor").arg(d + 1)
                                     : QStringLiteral("Vandenberghe%1 Maximilian").arg(d + 1);
        quint32 total = 0;
        for (int l = 0; l < laps; ++l) {
            const bool manual = l % 10 == 4;
            const quint32 t = manual ? quint32(600000 + d * 1000 + l) : quint32(21000 + d * 100 + l);
            driver.LapList.append({t, manual, false});
            total += t;
        }
        driver.Laps = quint32(laps);
        driver.TotalMs = total;
        driver.BestMs = quint32(21000 + d * 100);
        driver.AverageMs = total / quint32(laps);
        in.Members.append(driver);
        in.DisplayOrder.append(d);
    }
    return in;
}

// The heat page of 25 long-named drivers laid out for A4 (header and footer of a page painted
// too); counter cpu_ms: the process's CPU per layout, the layout's threads included.
void BM_LongNamesHeatLaidOutForA4(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = TProgramFolder::Path();
    for (const char* file : {"Template/Report/template.html", "Config/Template/Reports/01_HeatResult.ini",
                             "Template/Layout/CSS/kvx.css"}) {
        const QString target = dir.filePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(QStringLiteral(QUENDRA_DIST_DIR "/") + file, target);
    }
    TProgramFolder::SetPath(dir.path());
    TFakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(14, 0))};
    TClockScope scope(clock);
    TReport_ConfigManager templates;
    templates.LoadAll();
    TRace_ReportManager reports(&templates, [](int id) { return QStringLiteral("Text %1").arg(id); });
    const QString file = reports.CreateOnlineReport(LongNamesHeat(int(state.range(0))), 0);
    if (file == "-") {
        TProgramFolder::SetPath(previous);
        state.SkipWithError("the report was not written");
        return;
    }
    int pages = 0;
    double scale = 1;
    double cpu = 0;
    for (auto _ : state) {
        const double start = ProcessCpuMs();
        LayOutForA4(file, pages, scale);
        cpu += ProcessCpuMs() - start;
    }
    TProgramFolder::SetPath(previous);
    state.counters["pages"] = pages;
    state.counters["scale"] = scale;
    state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}
BENCHMARK(BM_LongNamesHeatLaidOutForA4)->Arg(14)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
