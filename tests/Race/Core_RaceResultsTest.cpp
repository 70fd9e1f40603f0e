#include "Core_RaceResults.h"

#include "Core_RaceManager.h"
#include "Data_Interface.h"
#include "KVX_F_Scheme.h"
#include "KVX_H_Scheme.h"
#include "KVX_Lap.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_UserAdds.h"
#include "KindRaceFixture.h"
#include "RaceFixture.h"
#include "Race_GridModel.h"
#include "Race_LapStore.h"
#include "Race_QualyRaceManager.h"

#include <QSqlRecord>
#include <QTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A passing as it reaches the race manager. A held one comes first as a doubtful record (its time
// not known yet) and later as the decoder's recount with its time.
struct TPassing {
    const char* Tx;
    qint64 Time; // passing time on the heat's clock
    qint64 At;   // when it arrives, ms after the start
    enum : quint8 { kOnTime, kHeld, kRecount } Kind = kOnTime;
};

// A row of table "laps" as the counting leaves it.
struct TRow {
    quint32 LapNr;
    bool Valid;
    quint32 LapTime;
    quint32 Total;
    bool operator==(const TRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRow& row) {
    return out << "(lap " << row.LapNr << (row.Valid ? " counted " : " uncounted ") << row.LapTime << " ms, total "
               << row.Total << " ms)";
}

// A heat of the race kind and start mode with the members 1001 and 1002; minimum lap time 3 s.
class THeat {
public:
    // A qualifying heat may have an extra time after the race time.
    THeat(int kind, int startMode, quint32 raceTimeS, int extraTimeS = 0) : FKind({"1001", "1002"}) {
        TRaceFixture& race = FKind.Race();
        if (kind == 3) {
            race.HScheme().StartModeValue = quint8(startMode);
            race.HScheme().ExtraTime = QTime(0, 0).addSecs(extraTimeS);
            race.HScheme().BestN = 2;
            race.HScheme().BestNVariant = 1;
            race.Prepare(raceTimeS);
            race.Start();
            return;
        }
        FKind.MakeKind(kind);
        FKind.Training().StartModeValue = quint8(startMode);
        FKind.Final().StartModeValue = quint8(startMode);
        FKind.Start();
    }

    TRaceFixture& Race() { return FKind.Race(); }
    TCore_RaceResults& Results(const char* tx) { return *Race().Results(tx); }
    TRace_QualyRaceManager& KindManager() {
        return *Race().Manager().RaceManagerOfKind(Race().Manager().GetCurrentSection()->RaceKind);
    }

    void Pass(const TPassing& p) {
        Race().AdvanceTo(p.At);
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = p.Tx;
        lap->LTime = p.Kind == TPassing::kHeld ? 0 : quint32(p.Time);
        lap->StaleTime = p.Kind == TPassing::kHeld;
        // The decoder holds each passing under an id of its own.
        lap->HoldId = p.Kind == TPassing::kOnTime ? 0 : quint32(p.Time);
        lap->Recount = p.Kind == TPassing::kRecount;
        Race().Manager().ProcessPassing(std::move(lap));
    }

    // The car's rows in the order they were written.
    std::vector<TRow> Rows(const char* tx) {
        std::vector<TRow> rows;
        Race().Db().Client().SelectSql(
            "SELECT lap_nr, valid_lap, l_time, l_time_abs FROM laps WHERE tx_nr = ? ORDER BY key", {QString(tx)},
            [&](const QSqlRecord& r) {
                rows.push_back({r.value(0).toUInt(), r.value(1).toBool(), r.value(2).toUInt(), r.value(3).toUInt()});
            });
        return rows;
    }
    // Every row of the heat, whatever order they were written in.
    std::vector<std::string> AllRows() {
        std::vector<std::string> rows;
        Race().Db().Client().SelectSql("SELECT tx_nr, lap_nr, valid_lap, l_time, l_time_abs FROM laps", {},
                                       [&](const QSqlRecord& r) {
                                           rows.push_back(QStringLiteral("%1 lap %2 valid %3 %4 ms total %5 ms")
                                                              .arg(r.value(0).toString())
                                                              .arg(r.value(1).toUInt())
                                                              .arg(r.value(2).toInt())
                                                              .arg(r.value(3).toUInt())
                                                              .arg(r.value(4).toUInt())
                                                              .toStdString());
                                       });
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // What the counter and the grid show of each car.
    std::vector<std::string> Shown() {
        std::vector<std::string> shown;
        for (const char* tx : {"1001", "1002"}) {
            const TCore_RaceResults& r = Results(tx);
            shown.push_back(QStringLiteral("%1: laps %2 counted %3 total %4 last %5 best %6 best-n %7 average %8 "
                                           "forecast %9 predicted %10 trend %11 state %12 finished %13 done %14")
                                .arg(tx)
                                .arg(r.Laps)
                                .arg(r.ValidLapCount())
                                .arg(r.TotalTime.Value())
                                .arg(r.LastLap.Value())
                                .arg(r.BestLap.Value())
                                .arg(r.BestNTime.Value())
                                .arg(r.AverageLap.Value())
                                .arg(r.Forecast)
                                .arg(r.PredictedLapTime.Value())
                                .arg(r.Trend())
                                .arg(r.State())
                                .arg(r.Finished())
                                .arg(r.Done())
                                .toStdString());
        }
        for (const TRace_GridModel::TRow& row : KindManager().GridModel().Rows())
            shown.push_back(QStringList{row.Entry->Transponder1, QString::number(row.State),
                                        QString::number(row.Progress), QString::number(row.Rounds), row.RoundTime,
                                        row.AbsolutTime, row.BestTime, row.BestN, row.MediumTime,
                                        QString::number(row.TrendCode), QString::number(row.Forecast)}
                                .join(' ')
                                .toStdString());
        return shown;
    }

private:
    TKindRaceFixture FKind;
};

// What a heat left once its passings were taken and the clock reached the end.
struct TOutcome {
    quint32 Laps = 0; // of car 1001
    quint32 BestLap = 0;
    std::vector<TRow> Rows; // car 1001's rows in the order they were written
    std::vector<std::string> AllRows;
    std::vector<std::string> Shown;
};

TOutcome RunHeat(int kind, int startMode, quint32 raceTimeS, const std::vector<TPassing>& passings, qint64 endMs,
                 int extraTimeS = 0) {
    // One heat at a time: a heat installs the program's core and clock.
    THeat heat(kind, startMode, raceTimeS, extraTimeS);
    for (const TPassing& p : passings)
        heat.Pass(p);
    heat.Race().AdvanceTo(endMs);
    return {heat.Results("1001").Laps, heat.Results("1001").BestLap.Value(), heat.Rows("1001"), heat.AllRows(),
            heat.Shown()};
}

// The same passings as the decoder saw them, each arriving when it was passed.
std::vector<TPassing> InOrder(const std::vector<TPassing>& passings) {
    std::vector<TPassing> ordered;
    for (const TPassing& p : passings)
        if (p.Kind != TPassing::kHeld)
            ordered.push_back({p.Tx, p.Time, p.Time});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TPassing& a, const TPassing& b) { return a.Time < b.Time; });
    return ordered;
}

qint64 LastArrival(const std::vector<TPassing>& passings) {
    qint64 end = 0;
    for (const TPassing& p : passings)
        end = std::max(end, p.At);
    return end;
}

// A passing whose time lies before the same car's latest passing takes its place among his
// passings: every sequence counts as if its passings had come in order (checked against a second
// heat that gets them so), only the new row is added, and the car's later rows whose lap number
// or times change are rewritten.
TEST(Core_RaceResultsTest, LatePassingTakesItsPlaceAmongTheCarsLaps) {
    using P = TPassing;
    struct Case {
        const char* Name;
        int Kind;
        int StartMode;
        quint32 RaceTimeS;
        std::vector<TPassing> Passings; // in arrival order
        quint32 Laps;                   // of car 1001
        quint32 BestLap;
        std::vector<TRow> Rows; // car 1001's rows in the order they were written
        int ExtraTimeS = 0;
    };
    const std::vector<TPassing> fiveSecondsLate = {
        {"1001", 1000, 1000},  {"1002", 2000, 2000},   {"1001", 5000, 5000},
        {"1002", 7000, 7000},  {"1002", 12000, 12000}, {"1001", 13000, 13000},
        {"1001", 9000, 14000}, {"1001", 17000, 17000}, {"1002", 18000, 18000}};
    const std::vector<TRow> fiveSecondsLateRows = {{0, false, 1000, 1000},
                                                   {1, true, 4000, 4000},
                                                   {3, true, 4000, 12000},
                                                   {2, true, 4000, 8000},
                                                   {4, true, 4000, 16000}};
    const Case cases[] = {
        {"one passing 5 s late behind the next", 3, 1, 60, fiveSecondsLate, 4, 4000, fiveSecondsLateRows},
        {"two late ones",
         3,
         1,
         60,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 17000, 17000},
          {"1001", 9000, 18000},
          {"1001", 13000, 18500},
          {"1001", 21000, 21000}},
         5,
         4000,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {4, true, 4000, 16000},
          {2, true, 4000, 8000},
          {3, true, 4000, 12000},
          {5, true, 4000, 20000}}},
        {"within the minimum lap time of the lap before: blocked",
         3,
         1,
         60,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 9000, 9000},
          {"1001", 7000, 12000},
          {"1001", 13000, 13000}},
         3,
         4000,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {2, true, 4000, 8000},
          {1, false, 2000, 6000},
          {3, true, 4000, 12000}}},
        {"the next passing within the minimum lap time of it: the next one is blocked",
         3,
         1,
         60,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 11000, 11000},
          {"1001", 9000, 14000},
          {"1001", 15000, 15000}},
         3,
         4000,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {2, false, 2000, 10000},
          {2, true, 4000, 8000},
          {3, true, 6000, 14000}}},
        {"held passing counted later before counted ones",
         3,
         1,
         60,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 9000, 9500, P::kHeld},
          {"1001", 13000, 13000},
          {"1001", 17000, 17000},
          {"1001", 9000, 18000, P::kRecount}},
         4,
         4000,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {2, true, 4000, 8000},
          {3, true, 4000, 12000},
          {4, true, 4000, 16000}}},
        {"a later passing's held record came before it, after the time was over",
         3,
         1,
         12,
         {{"1001", 1000, 1000},
          {"1001", 6000, 6000},
          {"1001", 11000, 13000, P::kHeld},
          {"1001", 16000, 16000},
          {"1001", 9000, 17500},
          {"1001", 11000, 18000, P::kRecount}},
         3,
         3000,
         {{0, false, 1000, 1000},
          {1, true, 5000, 5000},
          {2, false, 2000, 10000},
          {3, true, 7000, 15000},
          {2, true, 3000, 8000}}},
        {"older than the car's start passing: it is the start",
         3,
         1,
         60,
         {{"1001", 5000, 5000}, {"1001", 9000, 9000}, {"1001", 1000, 10000}},
         2,
         4000,
         {{1, true, 4000, 4000}, {2, true, 4000, 8000}, {0, false, 1000, 1000}}},
        {"common start",
         3,
         0,
         60,
         fiveSecondsLate,
         4,
         4000,
         {{0, false, 0, 0},
          {1, true, 4000, 4000},
          {3, true, 4000, 12000},
          {2, true, 4000, 8000},
          {4, true, 4000, 16000}}},
        {"training heat", 2, 1, 60, fiveSecondsLate, 4, 4000, fiveSecondsLateRows},
        {"final heat", 4, 1, 60, fiveSecondsLate, 4, 4000, fiveSecondsLateRows},
        {"passed before the time was over, its next passing finishes the car",
         3,
         1,
         19,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 9000, 9000},
          {"1001", 13000, 13000},
          {"1001", 21000, 21000},
          {"1001", 17000, 22000},
          {"1001", 25000, 25000}},
         5,
         4000,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {2, true, 4000, 8000},
          {3, true, 4000, 12000},
          {5, true, 4000, 20000},
          {4, true, 4000, 16000},
          {5, false, 4000, 24000}}},
        {"common start: passed before the car's time was over, its next passing finishes it",
         3,
         0,
         19,
         {{"1001", 1000, 1000},
          {"1001", 4000, 4000},
          {"1001", 7000, 7000},
          {"1001", 10000, 10000},
          {"1001", 21000, 21000},
          {"1001", 16000, 22000},
          {"1001", 25000, 25000}},
         5,
         3000,
         {{0, false, 0, 0},
          {1, true, 3000, 3000},
          {2, true, 3000, 6000},
          {3, true, 3000, 9000},
          {5, true, 5000, 20000},
          {4, true, 6000, 15000},
          {5, false, 4000, 24000}}},
        {"the after-time ended between it and the car's next passing",
         3,
         1,
         19,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 9000, 9000},
          {"1001", 13000, 13000},
          {"1001", 17000, 17000},
          {"1001", 24000, 24000},
          {"1001", 21000, 24500}},
         5,
         4000,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {2, true, 4000, 8000},
          {3, true, 4000, 12000},
          {4, true, 4000, 16000},
          {5, false, 3000, 23000},
          {5, true, 4000, 20000}},
         3},
        {"passed after the time was over: it finishes the car",
         3,
         1,
         19,
         {{"1001", 1000, 1000},
          {"1001", 5000, 5000},
          {"1001", 9000, 9000},
          {"1001", 13000, 13000},
          {"1001", 17000, 17000},
          {"1001", 24000, 24000},
          {"1001", 20500, 25000}},
         5,
         3500,
         {{0, false, 1000, 1000},
          {1, true, 4000, 4000},
          {2, true, 4000, 8000},
          {3, true, 4000, 12000},
          {4, true, 4000, 16000},
          {5, false, 3500, 23000},
          {5, true, 3500, 19500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 end = LastArrival(c.Passings) + 700;
        const TOutcome late = RunHeat(c.Kind, c.StartMode, c.RaceTimeS, c.Passings, end, c.ExtraTimeS);
        EXPECT_EQ(late.Laps, c.Laps);
        EXPECT_EQ(late.BestLap, c.BestLap);
        EXPECT_EQ(late.Rows, c.Rows);
        const TOutcome inOrder = RunHeat(c.Kind, c.StartMode, c.RaceTimeS, InOrder(c.Passings), end, c.ExtraTimeS);
        EXPECT_EQ(late.AllRows, inOrder.AllRows);
        EXPECT_EQ(late.Shown, inOrder.Shown);
    }
}

// A generated heat: two cars at random lap times (some within the minimum lap time), the race
// time (and the individual start's after-time) running out among their passings; some passings
// reach the program up to a few passings behind the car's next one, a few of them held by the
// decoder first.
struct TScenario {
    struct TCarPassing {
        const char* Tx;
        qint64 Time;
        bool Late; // arrives Extra ms after the car's next passing that comes on time
        bool Held; // a doubtful record at its time first, counted later
        qint64 Extra;
    };
    int StartMode = 1;
    quint32 RaceTimeS = 25;
    int ExtraTimeS = 0;
    std::vector<TCarPassing> Passings; // each car's in time order

    static TScenario FromSeed(unsigned seed) {
        std::mt19937 random(seed);
        const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        TScenario scenario;
        scenario.StartMode = int(seed % 2);
        scenario.RaceTimeS = quint32(uniform(18, 30));
        // The common start's extra time drops a passing after it unstored, with no trace to place a
        // late passing before; the individual start's after-time only marks the cars done.
        scenario.ExtraTimeS = scenario.StartMode == 1 ? uniform(0, 1) * uniform(2, 8) : 0;
        for (const char* tx : {"1001", "1002"}) {
            // Even times for one car, odd for the other: no two passings at the same moment.
            const int parity = tx[3] == '2' ? 1 : 0;
            qint64 time = uniform(200, 2500);
            const int count = uniform(6, 10);
            for (int i = 0; i < count; ++i) {
                time = time / 2 * 2 + parity;
                const bool late = uniform(0, 99) < 40;
                scenario.Passings.push_back({tx, time, late, late && uniform(0, 2) == 0, uniform(1, 4000)});
                time += uniform(1500, 5000);
            }
        }
        scenario.KeepCommonStartOnTime();
        return scenario;
    }

    // The first completed lap of a common start fixes every car's clock, whoever passed first;
    // that is not taken again when a late passing comes: each car's first two passings come on time.
    void KeepCommonStartOnTime() {
        if (StartMode != 0)
            return;
        for (const char* tx : {"1001", "1002"}) {
            int seen = 0;
            for (TCarPassing& p : Passings)
                if (std::string_view(p.Tx) == tx && seen++ < 2)
                    p.Late = p.Held = false;
        }
    }

    std::vector<TPassing> Arrivals() const {
        std::vector<TPassing> arrivals;
        for (size_t i = 0; i < Passings.size(); ++i) {
            const TCarPassing& p = Passings[i];
            const auto next =
                std::find_if(Passings.begin() + qsizetype(i) + 1, Passings.end(),
                             [&](const TCarPassing& q) { return std::string_view(q.Tx) == p.Tx && !q.Late; });
            if (!p.Late || next == Passings.end()) {
                arrivals.push_back({p.Tx, p.Time, p.Time});
                continue;
            }
            if (p.Held)
                arrivals.push_back({p.Tx, p.Time, p.Time, TPassing::kHeld});
            arrivals.push_back({p.Tx, p.Time, next->Time + p.Extra, p.Held ? TPassing::kRecount : TPassing::kOnTime});
        }
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const TPassing& a, const TPassing& b) { return a.At < b.At; });
        return arrivals;
    }

    std::string Text() const {
        std::string text = "start mode " + std::to_string(StartMode) + ", race time " + std::to_string(RaceTimeS) +
                           " s, extra time " + std::to_string(ExtraTimeS) + " s\n";
        for (const TCarPassing& p : Passings) {
            text += std::string(p.Tx) + " passes at " + std::to_string(p.Time) + " ms";
            if (p.Late)
                text += std::string(p.Held ? ", held, counted " : ", reported ") + std::to_string(p.Extra) +
                        " ms after the next passing";
            text += "\n";
        }
        return text;
    }
};

// False when the scenario counts otherwise than the same passings in order.
bool CountsAsInOrder(const TScenario& scenario) {
    const std::vector<TPassing> arrivals = scenario.Arrivals();
    const qint64 end = LastArrival(arrivals) + 700;
    const TOutcome late = RunHeat(3, scenario.StartMode, scenario.RaceTimeS, arrivals, end, scenario.ExtraTimeS);
    const TOutcome inOrder =
        RunHeat(3, scenario.StartMode, scenario.RaceTimeS, InOrder(arrivals), end, scenario.ExtraTimeS);
    return late.AllRows == inOrder.AllRows && late.Shown == inOrder.Shown;
}

// Passings reported late behind their car's next one, in generated heats of both start modes,
// count as the same passings in order; a failing seed is shown with the fewest passings that
// still fail.
TEST(Core_RaceResultsTest, GeneratedHeatsWithLatePassingsCountAsInOrder) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        TScenario scenario = TScenario::FromSeed(seed);
        if (CountsAsInOrder(scenario))
            continue;
        for (size_t i = 0; i < scenario.Passings.size();) {
            TScenario fewer = scenario;
            fewer.Passings.erase(fewer.Passings.begin() + qsizetype(i));
            fewer.KeepCommonStartOnTime();
            if (!CountsAsInOrder(fewer))
                scenario = fewer;
            else
                ++i;
        }
        ADD_FAILURE() << "seed " << seed << ":\n" << scenario.Text();
    }
}

// A late passing whose rows cannot be written (a full disk) counts at once: its row and the rows
// it changes wait together and are written once the database takes rows again. One whose rows
// can be neither written nor kept (no database) changes nothing: the rows and the counter stay
// as they were, the race director is told, and the passing counts when it comes again.
TEST(Core_RaceResultsTest, LatePassingWhoseRowsCannotBeWrittenWaitsOrChangesNothing) {
    struct Case {
        const char* Name;
        bool Kept;         // its rows wait to be written
        const char* Error; // what the race director is told
    };
    const Case cases[] = {
        {"the later row cannot be rewritten (a full disk)", true, "2 passings could not be written"},
        {"no database", false, "The passing of car"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRaceFixture race({"1001"});
        QStringList errors;
        race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
        race.Prepare();
        race.Start();
        for (const qint64 at : {1000, 5000, 13000})
            race.PassAt("1001", at);
        // The car's rows in the order they were written: lap number, valid flag, lap time.
        const auto rows = [&] {
            return race.Db()
                .Scalar("SELECT group_concat(lap_nr || ':' || valid_lap || ':' || l_time, ' ') FROM "
                        "(SELECT * FROM laps ORDER BY key)")
                .toString();
        };
        const QString before = rows();
        // The new row would go in, the later row cannot be rewritten.
        if (c.Kept)
            ASSERT_TRUE(race.Db().Client().ExecSql(
                "CREATE TRIGGER laps_full BEFORE UPDATE ON laps BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
        else
            race.Db().Client().Disconnect();
        race.AdvanceTo(14000);
        race.Pass("1001", 9000);
        TCore_RaceResults* results = race.Results("1001");
        EXPECT_EQ(results->Laps, c.Kept ? 3u : 2u);
        EXPECT_EQ(results->LastLap.Value(), c.Kept ? 4000u : 8000u);
        EXPECT_EQ(results->TotalTime.Value(), 12000u);
        EXPECT_EQ(results->PassingCount(), c.Kept ? 4 : 3);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(c.Error)) << errors[0].toStdString();
        EXPECT_EQ(race.Board().LapData().LapNumber, 2u);

        if (c.Kept) {
            EXPECT_EQ(rows(), before);
            // Written now, with the retry.
            ASSERT_TRUE(race.Db().Client().ExecSql("DROP TRIGGER laps_full;"));
            race.AdvanceTo(15000);
        } else {
            ASSERT_TRUE(race.Db().Client().Connect(&race.Db().Engine()));
            EXPECT_EQ(rows(), before);
            // Coming again, it takes its place.
            race.Pass("1001", 9000);
        }
        EXPECT_EQ(race.Manager().LapStore().WaitingCount(), 0);
        // The next passing goes on from the last one.
        race.PassAt("1001", 17000);
        EXPECT_EQ(results->Laps, 4u);
        EXPECT_EQ(results->BestLap.Value(), 4000u);
        EXPECT_EQ(rows(), "0:0:1000 1:1:4000 3:1:4000 2:1:4000 4:1:4000");
    }
}

} // namespace
