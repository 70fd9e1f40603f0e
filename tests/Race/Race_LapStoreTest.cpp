#include "Race_LapStore.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_SystemMessage.h"
#include "FileSizeLimit.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Group.h"
#include "KVX_Lap.h"
#include "KVX_UserAdds.h"
#include "OldLevelFiles.h"
#include "RaceFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

namespace {

// Every write of the process fails while it lives, as on a full disk.
class TFullDisk : public TFileSizeLimit {
public:
    TFullDisk() : TFileSizeLimit(0) {}
};

const QStringList kDrivers = {"1001", "1002", "1003", "1004", "1005"};

// What happens during a heat: a passing of a driver (Gap ms after the last event), a time the
// driver's decoder holds back and counts later, nothing for a second, the disk filling up and
// getting space again.
struct TEvent {
    enum TKind { kPass, kHeld, kRecount, kQuiet, kFull, kBack } Kind = kPass;
    int Driver = 0;
    qint64 Gap = 0;
};

QString Describe(const std::vector<TEvent>& events) {
    QStringList parts;
    for (const TEvent& e : events) {
        switch (e.Kind) {
        case TEvent::kPass:
            parts << QString("pass %1 +%2").arg(kDrivers[e.Driver]).arg(e.Gap);
            break;
        case TEvent::kHeld:
            parts << QString("held %1").arg(kDrivers[e.Driver]);
            break;
        case TEvent::kRecount:
            parts << QString("recount %1 +%2").arg(kDrivers[e.Driver]).arg(e.Gap);
            break;
        case TEvent::kQuiet:
            parts << "quiet 1 s";
            break;
        case TEvent::kFull:
            parts << "disk full";
            break;
        case TEvent::kBack:
            parts << "space back";
            break;
        }
    }
    return parts.join("; ");
}

// Each laps row in key order, every column the program writes.
QStringList LapRows(TRaceFixture& race) {
    QStringList rows;
    race.Db().Client().SelectSql("SELECT key, group_id, pilot_id, h_nr, lap_nr, tx_nr, l_time, l_time_abs, "
                                 "valid_lap, manual_lap, track_condition FROM laps ORDER BY key",
                                 {}, [&](const QSqlRecord& row) {
                                     QStringList values;
                                     for (int i = 0; i < row.count(); ++i)
                                         values << row.value(i).toString();
                                     rows << values.join(' ');
                                 });
    return rows;
}

// What the race window shows of each driver.
QString Standings(const TRaceFixture& race) {
    QStringList drivers;
    for (const QString& tx : kDrivers) {
        const TCore_RaceResults* r = race.Results(tx);
        drivers << QString("%1: %2 laps, total %3, last %4, best %5, state %6")
                       .arg(tx)
                       .arg(r->Laps)
                       .arg(r->TotalTime.Value())
                       .arg(r->LastLap.Value())
                       .arg(r->BestLap.Value())
                       .arg(r->State());
    }
    return drivers.join(" | ");
}

struct TRun {
    QStringList Standings; // after each event
    QStringList Rows;      // once space is back and a second has passed
    int MostWaiting = 0;
};

// Runs the heat; without disk the full-disk events do nothing, which gives the truth to compare with.
TRun RunHeat(const std::vector<TEvent>& events, bool disk) {
    TRaceFixture race(kDrivers);
    race.Prepare(600);
    race.Start();
    std::optional<TFullDisk> full;
    std::map<int, quint32> held;
    quint32 nextHold = 1;
    qint64 now = 0;
    TRun run;
    const auto hand = [&](int driver, quint32 time, bool stale, quint32 holdId, bool recount) {
        auto lap = std::make_unique<TKVX_Lap>();
        lap->TxNr = kDrivers[driver];
        lap->LTime = time;
        lap->StaleTime = stale;
        lap->HoldId = holdId;
        lap->Recount = recount;
        race.Manager().ProcessPassing(std::move(lap));
    };
    for (const TEvent& e : events) {
        switch (e.Kind) {
        case TEvent::kPass:
            now += e.Gap;
            race.PassAt(kDrivers[e.Driver], now);
            break;
        case TEvent::kHeld:
            held[e.Driver] = nextHold;
            hand(e.Driver, 0, true, nextHold++, false);
            break;
        case TEvent::kRecount:
            now += e.Gap;
            race.AdvanceTo(now);
            hand(e.Driver, quint32(now), false, held.count(e.Driver) ? held[e.Driver] : 0, true);
            held.erase(e.Driver);
            break;
        case TEvent::kQuiet:
            now += 1000;
            race.AdvanceTo(now);
            break;
        case TEvent::kFull:
            if (disk && !full)
                full.emplace();
            break;
        case TEvent::kBack:
            full.reset();
            break;
        }
        run.MostWaiting = std::max(run.MostWaiting, race.Manager().LapStore().WaitingCount());
        run.Standings << Standings(race);
    }
    full.reset();
    now += 1000;
    race.AdvanceTo(now);
    run.Rows = LapRows(race);
    return run;
}

// Empty when the heat with the full disk counted and stored exactly what the heat without it did.
QString Mismatch(const std::vector<TEvent>& events, int* mostWaiting = nullptr) {
    const TRun truth = RunHeat(events, false);
    const TRun run = RunHeat(events, true);
    if (mostWaiting)
        *mostWaiting = run.MostWaiting;
    for (qsizetype i = 0; i < truth.Standings.size(); ++i)
        if (run.Standings.value(i) != truth.Standings[i])
            return QString("after event %1 the grid shows\n  %2\ninstead of\n  %3")
                .arg(i + 1)
                .arg(run.Standings.value(i), truth.Standings[i]);
    if (run.Rows != truth.Rows)
        return QString("laps rows\n  %1\ninstead of\n  %2").arg(run.Rows.join("\n  "), truth.Rows.join("\n  "));
    return {};
}

TEvent Pass(int driver, qint64 gap) {
    return {TEvent::kPass, driver, gap};
}

// Twenty seconds of full disk with the passings of five drivers in them.
std::vector<TEvent> FullSpell(int passings) {
    std::vector<TEvent> events{{TEvent::kFull}};
    for (int i = 0; i < passings; ++i)
        events.push_back(Pass(i % 5, 800));
    return events;
}

std::vector<TEvent> Joined(std::initializer_list<std::vector<TEvent>> parts) {
    std::vector<TEvent> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<TEvent> Opening() {
    std::vector<TEvent> events;
    for (int i = 0; i < 10; ++i)
        events.push_back(Pass(i % 5, 900));
    return events;
}

// Passings whose rows cannot be written while the disk is full count on the screen as they
// would have, and once space returns every one is its row, in order, with its lap number and
// times: the rows are those of the same heat without a full disk, key for key.
TEST(Race_LapStoreTest, FullDiskSpellLosesNoPassing) {
    struct Case {
        const char* Name;
        std::vector<TEvent> Events;
    };
    const Case cases[] = {
        {"the next passing writes what waits", Joined({Opening(), FullSpell(25), {{TEvent::kBack}, Pass(2, 900)}})},
        {"the retry writes what waits without a passing",
         Joined({Opening(), FullSpell(25), {{TEvent::kBack}, {TEvent::kQuiet}}})},
        {"the disk is full from the first passing", Joined({FullSpell(12), {{TEvent::kBack}, Pass(0, 700)}})},
        {"a held time is counted while its row waits", Joined({Opening(),
                                                               FullSpell(3),
                                                               {{TEvent::kHeld, 1}},
                                                               FullSpell(4),
                                                               {{TEvent::kRecount, 1, 600}},
                                                               FullSpell(3),
                                                               {{TEvent::kBack}}})},
        {"a held time whose row is written is counted while the disk is full",
         Joined({Opening(),
                 {{TEvent::kHeld, 3}},
                 FullSpell(4),
                 {{TEvent::kRecount, 3, 700}},
                 FullSpell(2),
                 {{TEvent::kBack}, {TEvent::kQuiet}}})},
        {"two spells", Joined({Opening(), FullSpell(6), {{TEvent::kBack}}, Opening(), FullSpell(7)})},
    };
    for (const Case& c : cases) {
        int mostWaiting = 0;
        const QString mismatch = Mismatch(c.Events, &mostWaiting);
        EXPECT_TRUE(mismatch.isEmpty()) << c.Name << ": " << mismatch.toStdString();
        EXPECT_GT(mostWaiting, 0) << c.Name;
    }
}

std::vector<TEvent> DrawScenario(unsigned seed) {
    std::mt19937 random(seed);
    const auto draw = [&](int below) { return int(random() % unsigned(below)); };
    std::vector<TEvent> events;
    const int n = 20 + draw(30);
    for (int i = 0; i < n; ++i) {
        const int what = draw(100);
        const int driver = draw(int(kDrivers.size()));
        const qint64 gap = 200 + draw(4800);
        if (what < 62)
            events.push_back(Pass(driver, gap));
        else if (what < 70)
            events.push_back({TEvent::kQuiet});
        else if (what < 80)
            events.push_back({TEvent::kFull});
        else if (what < 88)
            events.push_back({TEvent::kBack});
        else if (what < 94)
            events.push_back({TEvent::kHeld, driver});
        else
            events.push_back({TEvent::kRecount, driver, gap});
    }
    return events;
}

// The failing scenario with as few events as leaving out runs of them, long ones first, finds.
std::vector<TEvent> Shrunk(std::vector<TEvent> events) {
    for (size_t run = events.size() / 2; run >= 1; run /= 2) {
        for (size_t at = 0; at + run <= events.size();) {
            std::vector<TEvent> fewer = events;
            fewer.erase(fewer.begin() + qsizetype(at), fewer.begin() + qsizetype(at + run));
            if (!Mismatch(fewer).isEmpty())
                events = std::move(fewer);
            else
                at += run;
        }
    }
    return events;
}

// Heats drawn from a seed: passings of five drivers, held and recounted times, quiet seconds and
// spells of full disk in any order. The grid after each event and the rows in the end are those
// of the same heat without a full disk.
TEST(Race_LapStoreTest, GeneratedHeatsWithFullDiskSpellsCountAndStoreAsWithout) {
    bool shrunk = false;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const std::vector<TEvent> events = DrawScenario(seed);
        if (Mismatch(events).isEmpty())
            continue;
        // Shrinking runs many heats: the first failing seed is enough to read.
        const std::vector<TEvent> fewest = shrunk ? events : Shrunk(events);
        shrunk = true;
        ADD_FAILURE() << "seed " << seed << ": " << Describe(fewest).toStdString() << "\n"
                      << Mismatch(fewest).toStdString();
    }
}

// A passing as it reaches the program: its time on the heat's clock and when it arrives (after
// the car's next passing when its decoder reported it late); a held one first as a doubtful
// record, then as its recount. Or: the disk fills up or gets space again; rows can be added but
// no row in the table can be changed, or they can again.
struct TArrival {
    enum TKind { kPass, kHeld, kRecount, kFull, kBack, kNoUpdates, kUpdates } Kind = kPass;
    int Driver = 0;
    qint64 Time = 0;
    qint64 At = 0;
};

TArrival OnTime(int driver, qint64 time) {
    return {TArrival::kPass, driver, time, time};
}

TArrival Late(int driver, qint64 time, qint64 at) {
    return {TArrival::kPass, driver, time, at};
}

TArrival Held(int driver, qint64 time, qint64 at) {
    return {TArrival::kHeld, driver, time, at};
}

TArrival Recount(int driver, qint64 time, qint64 at) {
    return {TArrival::kRecount, driver, time, at};
}

TArrival Disk(TArrival::TKind kind) {
    return {kind};
}

// Runs the heat until endMs; without disk the disk events do nothing.
TRun RunLateHeat(const std::vector<TArrival>& arrivals, bool disk, qint64 endMs) {
    TRaceFixture race(kDrivers);
    race.Prepare(600);
    race.Start();
    std::optional<TFullDisk> full;
    const auto updates = [&](bool on) {
        EXPECT_TRUE(race.Db().Client().ExecSql(
            on ? "DROP TRIGGER IF EXISTS laps_locked;"
               : "CREATE TRIGGER laps_locked BEFORE UPDATE ON laps BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    };
    TRun run;
    for (const TArrival& a : arrivals) {
        switch (a.Kind) {
        case TArrival::kPass:
        case TArrival::kHeld:
        case TArrival::kRecount: {
            race.AdvanceTo(a.At);
            auto lap = std::make_unique<TKVX_Lap>();
            lap->TxNr = kDrivers[a.Driver];
            lap->LTime = a.Kind == TArrival::kHeld ? 0 : quint32(a.Time);
            lap->StaleTime = a.Kind == TArrival::kHeld;
            lap->HoldId = a.Kind == TArrival::kPass ? 0 : quint32(a.Time);
            lap->Recount = a.Kind == TArrival::kRecount;
            race.Manager().ProcessPassing(std::move(lap));
            break;
        }
        case TArrival::kFull:
            if (disk)
                full.emplace();
            break;
        case TArrival::kBack:
            full.reset();
            break;
        case TArrival::kNoUpdates:
        case TArrival::kUpdates:
            if (disk)
                updates(a.Kind == TArrival::kUpdates);
            break;
        }
        run.MostWaiting = std::max(run.MostWaiting, race.Manager().LapStore().WaitingCount());
        run.Standings << Standings(race);
    }
    full.reset();
    if (disk)
        updates(true);
    race.AdvanceTo(endMs);
    // Last, the grid at the end.
    run.Standings << Standings(race);
    run.Rows = LapRows(race);
    return run;
}

// The same passings as the decoders saw them, each arriving when it was passed, on a disk with
// space.
std::vector<TArrival> InOrder(const std::vector<TArrival>& arrivals) {
    std::vector<TArrival> ordered;
    for (const TArrival& a : arrivals)
        if (a.Kind == TArrival::kPass || a.Kind == TArrival::kRecount)
            ordered.push_back(OnTime(a.Driver, a.Time));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TArrival& a, const TArrival& b) { return a.Time < b.Time; });
    return ordered;
}

// A second after the last arrival: the waiting rows are written by then.
qint64 EndOf(const std::vector<TArrival>& arrivals) {
    qint64 end = 0;
    for (const TArrival& a : arrivals)
        end = std::max(end, a.At);
    return end + 1000;
}

// The rows without their keys, in one order whatever order they were written in.
QStringList Unkeyed(const QStringList& rows) {
    QStringList unkeyed;
    for (const QString& row : rows)
        unkeyed << row.section(' ', 1);
    unkeyed.sort();
    return unkeyed;
}

// Empty when the heat stored and showed what the same heat on a disk with space did, and what
// the same passings in order did.
QString LateMismatch(const std::vector<TArrival>& arrivals, int* mostWaiting = nullptr) {
    const qint64 end = EndOf(arrivals);
    const TRun run = RunLateHeat(arrivals, true, end);
    const TRun withSpace = RunLateHeat(arrivals, false, end);
    const TRun inOrder = RunLateHeat(InOrder(arrivals), false, end);
    if (mostWaiting)
        *mostWaiting = run.MostWaiting;
    for (qsizetype i = 0; i < withSpace.Standings.size(); ++i)
        if (run.Standings.value(i) != withSpace.Standings[i])
            return QString("after event %1 the grid shows\n  %2\ninstead of\n  %3")
                .arg(i + 1)
                .arg(run.Standings.value(i), withSpace.Standings[i]);
    if (run.Rows != withSpace.Rows)
        return QString("laps rows\n  %1\ninstead of\n  %2").arg(run.Rows.join("\n  "), withSpace.Rows.join("\n  "));
    if (run.Standings.back() != inOrder.Standings.back())
        return QString("in the end the grid shows\n  %1\ninstead of, in order,\n  %2")
            .arg(run.Standings.back(), inOrder.Standings.back());
    if (Unkeyed(run.Rows) != Unkeyed(inOrder.Rows))
        return QString("laps rows\n  %1\ninstead of, in order,\n  %2")
            .arg(Unkeyed(run.Rows).join("\n  "), Unkeyed(inOrder.Rows).join("\n  "));
    return {};
}

// A passing reported late while rows wait to be written (a full disk), or while the rows it
// changes cannot be rewritten, takes its place among the car's laps at once; once space returns,
// the rows are, key for key, those of the same heat on a disk with space, and those of the same
// passings in order. The grid shows after each passing what it shows on a disk with space.
TEST(Race_LapStoreTest, LatePassingsDuringAFullDiskSpellStoreTheRowsOfThePassingsInOrder) {
    using A = TArrival;
    struct Case {
        const char* Name;
        std::vector<TArrival> Arrivals;
    };
    const Case cases[] = {
        {"5 s late while the car's earlier rows wait, then 5 s late while its later row cannot be rewritten",
         {OnTime(0, 1000), OnTime(1, 1500), Disk(A::kFull), OnTime(0, 5000), OnTime(1, 6000), OnTime(1, 10500),
          OnTime(0, 13000), Late(0, 9000, 14000), OnTime(1, 15000), Disk(A::kBack), OnTime(0, 17000), OnTime(0, 21000),
          OnTime(0, 29000), Disk(A::kFull), Late(0, 25000, 30000), OnTime(1, 31000), Disk(A::kBack), OnTime(0, 33000)}},
        {"the same while rows can be added but not changed",
         {OnTime(0, 1000), OnTime(1, 1500), Disk(A::kFull), OnTime(0, 5000), OnTime(1, 6000), OnTime(1, 10500),
          OnTime(0, 13000), Late(0, 9000, 14000), OnTime(1, 15000), Disk(A::kBack), OnTime(0, 17000), OnTime(0, 21000),
          OnTime(0, 29000), Disk(A::kNoUpdates), Late(0, 25000, 30000), OnTime(1, 31000), Disk(A::kUpdates),
          OnTime(0, 33000)}},
        {"late behind three of the car's passings, one written, two waiting",
         {OnTime(0, 1000), OnTime(0, 5000), OnTime(1, 5500), OnTime(0, 13000), Disk(A::kFull), OnTime(0, 17000),
          OnTime(1, 18500), OnTime(0, 21000), Late(0, 9000, 22000), OnTime(1, 23500), Disk(A::kBack)}},
        {"a held time whose row waits is counted late",
         {OnTime(0, 1000), OnTime(0, 5000), Disk(A::kFull), Held(0, 9000, 9500), OnTime(0, 13000),
          Recount(0, 9000, 14000), OnTime(0, 17000), Disk(A::kBack)}},
        {"a held time whose row is written is counted late while the disk is full",
         {OnTime(0, 1000), OnTime(0, 5000), Held(0, 9000, 9500), Disk(A::kFull), OnTime(0, 13000),
          Recount(0, 9000, 14000), OnTime(1, 15000), Disk(A::kBack)}},
    };
    for (const Case& c : cases) {
        int mostWaiting = 0;
        const QString mismatch = LateMismatch(c.Arrivals, &mostWaiting);
        EXPECT_TRUE(mismatch.isEmpty()) << c.Name << ": " << mismatch.toStdString();
        EXPECT_GT(mostWaiting, 0) << c.Name;
    }
}

// A generated heat: three cars at random lap times (some within the minimum lap time), some
// passings reported up to a few passings behind the car's next one, a few of them held by the
// decoder first; spells in which the disk is full or no row in the table can be changed.
struct TLateScenario {
    struct TCarPassing {
        int Driver;
        qint64 Time;
        bool Late; // arrives Extra ms after the car's next passing that comes on time
        bool Held; // a doubtful record at its time first, counted later
        qint64 Extra;
    };
    struct TSpell {
        TArrival::TKind Kind; // kFull or kNoUpdates
        qint64 From;
        qint64 To;
    };
    std::vector<TCarPassing> Passings; // each car's in time order
    std::vector<TSpell> Spells;

    static TLateScenario FromSeed(unsigned seed) {
        std::mt19937 random(seed);
        const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        TLateScenario scenario;
        qint64 last = 0;
        for (int driver = 0; driver < 3; ++driver) {
            qint64 time = uniform(200, 2500);
            const int count = uniform(6, 10);
            for (int i = 0; i < count; ++i) {
                // No two cars pass at the same moment.
                time = time / 3 * 3 + driver;
                const bool late = uniform(0, 99) < 35;
                scenario.Passings.push_back({driver, time, late, late && uniform(0, 2) == 0, uniform(1, 6000)});
                last = std::max(last, time);
                time += uniform(1500, 5000);
            }
        }
        for (qint64 from = uniform(0, 8000); from < last; from += uniform(3000, 15000)) {
            const qint64 to = from + uniform(1000, 12000);
            scenario.Spells.push_back({uniform(0, 2) == 0 ? TArrival::kNoUpdates : TArrival::kFull, from, to});
            from = to;
        }
        return scenario;
    }

    std::vector<TArrival> Arrivals() const {
        std::vector<TArrival> arrivals;
        for (const TSpell& spell : Spells) {
            arrivals.push_back({spell.Kind, 0, 0, spell.From});
            arrivals.push_back({spell.Kind == TArrival::kFull ? TArrival::kBack : TArrival::kUpdates, 0, 0, spell.To});
        }
        for (size_t i = 0; i < Passings.size(); ++i) {
            const TCarPassing& p = Passings[i];
            const auto next = std::find_if(Passings.begin() + qsizetype(i) + 1, Passings.end(),
                                           [&](const TCarPassing& q) { return q.Driver == p.Driver && !q.Late; });
            if (!p.Late || next == Passings.end()) {
                arrivals.push_back(OnTime(p.Driver, p.Time));
                continue;
            }
            if (p.Held)
                arrivals.push_back({TArrival::kHeld, p.Driver, p.Time, p.Time});
            arrivals.push_back({p.Held ? TArrival::kRecount : TArrival::kPass, p.Driver, p.Time, next->Time + p.Extra});
        }
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const TArrival& a, const TArrival& b) { return a.At < b.At; });
        return arrivals;
    }

    std::string Text() const {
        std::string text;
        for (const TSpell& spell : Spells)
            text += std::string(spell.Kind == TArrival::kFull ? "disk full" : "no row can be changed") + " from " +
                    std::to_string(spell.From) + " to " + std::to_string(spell.To) + " ms\n";
        for (const TCarPassing& p : Passings) {
            text += kDrivers[p.Driver].toStdString() + " passes at " + std::to_string(p.Time) + " ms";
            if (p.Late)
                text += std::string(p.Held ? ", held, counted " : ", reported ") + std::to_string(p.Extra) +
                        " ms after the next passing";
            text += "\n";
        }
        return text;
    }
};

// Late passings and held times of three cars in generated heats with spells of full disk and of
// rows that cannot be changed: the grid after each event and the rows in the end are those of the
// same heat on a disk with space, and those of the same passings in order. A failing seed is
// shown with the fewest passings and spells that still fail.
TEST(Race_LapStoreTest, GeneratedHeatsWithLatePassingsAndFullDiskSpellsStoreAsInOrder) {
    const auto fails = [](const TLateScenario& scenario) { return !LateMismatch(scenario.Arrivals()).isEmpty(); };
    bool shrunk = false;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        TLateScenario scenario = TLateScenario::FromSeed(seed);
        if (!fails(scenario))
            continue;
        // Shrinking runs many heats: the first failing seed is enough to read.
        const auto leaveOut = [&](auto member) {
            for (size_t i = 0; i < (scenario.*member).size();) {
                TLateScenario fewer = scenario;
                (fewer.*member).erase((fewer.*member).begin() + qsizetype(i));
                if (fails(fewer))
                    scenario = std::move(fewer);
                else
                    ++i;
            }
        };
        if (!shrunk) {
            leaveOut(&TLateScenario::Passings);
            leaveOut(&TLateScenario::Spells);
        }
        shrunk = true;
        ADD_FAILURE() << "seed " << seed << ":\n" << scenario.Text() << LateMismatch(scenario.Arrivals()).toStdString();
    }
}

// The race director hears at once how many passings wait to be written, in one notice that
// follows the count, and again when they are written.
TEST(Race_LapStoreTest, NoticeTellsHowManyPassingsWaitAndWhenTheyAreWritten) {
    TRaceFixture race;
    race.Db().CoreObject().SetSystemMessage(std::make_unique<TCore_SystemMessage>());
    QStringList errors;
    race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
    const auto notices = [] {
        QStringList texts;
        for (const auto& [title, text] : Core->SystemMessage()->Snapshot())
            texts << title + ": " + text;
        return texts;
    };
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    {
        TFullDisk full;
        race.PassAt("1001", 5000);
        race.PassAt("1002", 6000);
        race.PassAt("1003", 7000);
    }
    const QString waiting = "Race: 3 passings could not be written to the database yet (is the disk full?). They "
                            "are counted, kept and written as soon as the database takes them.";
    EXPECT_EQ(notices(), QStringList{waiting}) << notices().join('\n').toStdString();
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].startsWith("1 passing could not be written")) << errors[0].toStdString();
    EXPECT_EQ("Race: " + errors[2], waiting) << errors[2].toStdString();
    EXPECT_EQ(race.Results("1001")->Laps, 1u);

    race.AdvanceTo(8000);
    EXPECT_EQ(notices(), QStringList{"Race: The 3 waiting passings were written to the database."})
        << notices().join('\n').toStdString();
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 4);
    EXPECT_EQ(errors.size(), 3);
}

// A finish while passings wait writes no heat page (it would miss them) and keeps the heat's
// rows; the waiting rows are written once space returns, and the next heat's rows lie above
// them. When space is back before the finish, the finish writes them first and goes on as ever.
TEST(Race_LapStoreTest, FinishWhilePassingsWaitKeepsTheHeatUntilTheyAreWritten) {
    struct Case {
        const char* Name;
        bool FullAtFinish;
        bool Report;
        qint64 RowsAfterReset;
    };
    const Case cases[] = {
        {"the disk is still full at the finish", true, false, 7},
        {"space is back before the finish", false, true, 0},
    };
    for (const Case& c : cases) {
        TRaceFixture race;
        QStringList errors;
        race.Manager().Hooks().ReportError = [&](const QString& text) { errors << text; };
        const QString reportFile = race.Db().Folder().File("Reports/heat.html");
        QDir().mkpath(race.Db().Folder().File("Reports"));
        QFile file(reportFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        race.Manager().Hooks().CreateOnlineReport = [&](TKVX_Section*, TKVX_Group*, quint8) { return reportFile; };
        race.Prepare();
        race.Start();
        race.PassAt("1001", 1000);
        race.PassAt("1002", 1500);
        std::optional<TFullDisk> full;
        full.emplace();
        race.PassAt("1001", 21000);
        race.PassAt("1002", 22000);
        race.PassAt("1003", 23000);
        race.PassAt("1001", 41000);
        race.PassAt("1003", 44000);
        if (!c.FullAtFinish)
            full.reset();
        errors.clear();
        EXPECT_EQ(race.FinishHeat(), c.Report ? reportFile : "-") << c.Name;
        EXPECT_EQ(race.Manager().KeepHeatRows(), !c.Report) << c.Name;
        EXPECT_EQ(
            errors.filter("The heat gets no report now: 5 of its passings are not written to the database yet.").size(),
            c.Report ? 0 : 1)
            << c.Name;
        race.Prepare();
        race.Start();
        full.reset();
        race.AdvanceTo(1000);
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), c.RowsAfterReset) << c.Name;
        EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE tx_nr = '1001' AND valid_lap = 1 AND lap_nr = 2 "
                             "AND l_time = 20000 AND l_time_abs = 40000"),
                  c.RowsAfterReset > 0 ? 1 : 0)
            << c.Name;
        // The finished heat's rows are no rows of the next one.
        EXPECT_GE(race.Manager().RunStartKey(), race.Count("SELECT max(key) FROM laps")) << c.Name;
    }
}

// An abandoned heat's waiting rows go with its written ones; rows that wait from an earlier,
// finished run of the group stay and are written.
TEST(Race_LapStoreTest, AbandonedHeatTakesOnlyItsOwnWaitingRowsAlong) {
    TRaceFixture race({"1001", "1002", "1003", "1004", "1005"}, 2);
    race.Prepare(60, 1);
    race.Start();
    race.PassAt("1001", 1000);
    std::optional<TFullDisk> full;
    full.emplace();
    race.PassAt("1001", 21000);
    race.PassAt("1002", 22000);
    race.FinishHeat();
    race.Prepare(60, 2);
    race.Start();
    race.PassAt("1001", 1000);
    race.PassAt("1001", 21000);
    race.Manager().AbortRace();
    full.reset();
    race.AdvanceTo(23000);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE h_nr = 1"), 3);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE h_nr = 2"), 0);
}

// A driver's laps deleted or given to another pilot take his waiting rows along (a provisional
// driver removed, a person assigned to him).
TEST(Race_LapStoreTest, PilotStatementsTakeTheWaitingRowsAlong) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    const quint32 first = race.Member("1001")->PilotId(3);
    const quint32 second = race.Member("1002")->PilotId(3);
    {
        TFullDisk full;
        race.PassAt("1001", 1000);
        race.PassAt("1002", 1500);
        race.PassAt("1001", 21000);
        race.PassAt("1003", 22000);
    }
    ASSERT_TRUE(TKVX_Group::MovePilotLaps(race.Group()->Key, first, 777));
    ASSERT_TRUE(TKVX_Group::DeletePilotLaps(race.Group()->Key, second));
    race.AdvanceTo(23000);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = 777"), 2);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps WHERE pilot_id = ? OR pilot_id = ?", {first, second}), 0);
    EXPECT_EQ(race.Count("SELECT count(*) FROM laps"), 3);
}

// The end of the program writes what still waits before the database closes.
TEST(Race_LapStoreTest, ProgramEndWritesTheWaitingRows) {
    TRaceFixture race;
    race.Prepare();
    race.Start();
    race.PassAt("1001", 1000);
    {
        TFullDisk full;
        race.PassAt("1001", 21000);
        race.PassAt("1002", 22000);
    }
    const QString database = Core->Client()->DatabaseFile();
    race.Db().CoreObject().Finalize();
    TSqlFile file(database);
    EXPECT_EQ(file.Scalar("SELECT count(*) FROM laps").toLongLong(), 3);
    EXPECT_EQ(file.Scalar("SELECT count(*) FROM laps WHERE lap_nr = 1 AND l_time = 20000").toLongLong(), 1);
}

} // namespace
