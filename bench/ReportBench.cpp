// A heat report of 50 drivers with 60 laps each, built and written; a lap list of 400 laps.
#include "Platform_FakeClock.h"
#include "Platform_ProgramFolder.h"
#include "Race_ReportManager.h"
#include "Report_ConfigManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Gives the report manager a text for each id, e.g. id 12 becomes "Text 12".
QString BenchText(int id) {
    return QStringLiteral("Text %1").arg(id);
}

// A program folder with the shipped page template and column templates.
struct TBenchFolder {
    QTemporaryDir dir;
    // Initialised before the constructor body runs, so it holds the folder in use before SetPath
    // below replaces it.
    QString previous = TProgramFolder::Path();
    TBenchFolder() {
        // Each file keeps its relative path under the temporary folder; mkpath creates the parent
        // folders first, because QFile::copy does not create them.
        for (const char* file : {"Template/Report/template.html", "Config/Template/Reports/01_HeatResult.ini"}) {
            const QString target = dir.filePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(QStringLiteral(QUENDRA_DIST_DIR "/") + file, target);
        }
        TProgramFolder::SetPath(dir.path());
    }
    // Runs before the member dir is destroyed, so the old folder is back in place before the
    // temporary one is removed.
    ~TBenchFolder() { TProgramFolder::SetPath(previous); }
};

TReport_HeatInput Heat(int drivers, int laps) {
    TReport_HeatInput in;
    in.Page.EventName = "Spring Cup";
    in.Page.HostName = "RC Club";
    in.Page.TrackName = "Outdoor";
    in.Page.HeatStart = QDateTime(QDate(2026, 3, 7), QTime(14, 0));
    in.RaceKind = 3;
    in.GroupTitleText = "Group 1";
    for (int d = 0; d < drivers; ++d) {
        TReport_HeatDriver driver;
        driver.CarNumber = d + 1;
        driver.FullName = QStringLiteral("Driver%1 First").arg(d);
        driver.Laps = quint32(laps);
        for (int l = 0; l < laps; ++l)
            driver.LapList.append({quint32(18000 + (d * 131 + l * 977) % 9000), l % 17 == 5, false});
        in.Members.append(driver);
        in.DisplayOrder.append(d);
    }
    return in;
}

void BM_HeatReport50x60(benchmark::State& state) {
    TBenchFolder folder;
    TFakeClock clock;
    TClockScope scope(clock);
    TReport_ConfigManager templates;
    // The heat page needs the column template copied by TBenchFolder; the lap list benchmark below
    // never loads it.
    templates.LoadAll();
    TRace_ReportManager manager(&templates, BenchText);
    const TReport_HeatInput heat = Heat(50, 60);
    for (auto _ : state) {
        clock.Advance(1000); // one page per second: every page gets its own name
        const QString file = manager.CreateOnlineReport(heat, 0);
        if (file == "-")
            state.SkipWithError("the report was not written");
    }
}
BENCHMARK(BM_HeatReport50x60)->Unit(benchmark::kMillisecond);

void BM_LapList400(benchmark::State& state) {
    TBenchFolder folder;
    TFakeClock clock;
    TClockScope scope(clock);
    TReport_ConfigManager templates;
    TRace_ReportManager manager(&templates, BenchText);
    TReport_LapListInput list;
    list.Transponder = "4711";
    list.FullName = "Meier Hans";
    for (int l = 0; l < 400; ++l)
        list.LapTimes.append(quint32(18000 + l * 37 % 5000));
    for (auto _ : state) {
        clock.Advance(1000);
        if (manager.CreateLapListReport(list) == "-")
            state.SkipWithError("the lap list was not written");
    }
}
BENCHMARK(BM_LapList400)->Unit(benchmark::kMillisecond);
} // namespace
