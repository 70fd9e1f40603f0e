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

void BM_HeatReportLaidOutForA4(benchmark::State& state) {
    TBenchFinishedHeat heat;
    const QString file = heat.Ok() ? heat.WriteReport() : QStringLiteral("-");
    if (file == "-") {
        state.SkipWithError("the report was not written");
        return;
    }
    int pages = 0;
    double scale = 1;
    for (auto _ : state) {
        TGUI_ReportViewer viewer;
        viewer.LoadFile(file);
        viewer.SetPageSetup(TGUI_ReportViewer::TPageSetup{});
        pages = viewer.PageCount();
        scale = viewer.BodyScale();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.counters["scale"] = scale;
}
BENCHMARK(BM_HeatReportLaidOutForA4)->Unit(benchmark::kMillisecond);

} // namespace
