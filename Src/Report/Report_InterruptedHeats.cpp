#include "Report_InterruptedHeats.h"

#include "BaseObject.h"
#include "Core_TextIds.h"
#include "FlashFiler_DataModule.h"
#include "KVX_H_Scheme.h"
#include "KVX_TransponderNumber.h"
#include "Platform_Format.h"
#include "Race_ReportManager.h"
#include "Race_Utils.h"
#include "SystemMessage.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <algorithm>
#include <limits>
#include <map>

namespace {

const QString kFailed = QStringLiteral("-");

// The "heat_run" row a laps row belongs to: the last run of its group started before the row
// was written (a run starts above the highest key there is); NULL for rows written without a run
// of their group, and for every row of a database without the table. Removing a run that no row
// belongs to moves no row to another run.
QString RunOfLap(bool runTable) {
    return runTable ? QStringLiteral("(SELECT max(r.key) FROM heat_run r WHERE r.group_id = laps.group_id AND "
                                     "r.first_lap < laps.key)")
                    : QStringLiteral("NULL");
}

bool HasRunTable(TdmFFClient& client, bool& ok) {
    bool present = false;
    ok &= client.SelectSql(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'heat_run';"), {},
        [&](const QSqlRecord& row) { present = row.value(0).toLongLong() > 0; });
    return present;
}

// Whether the laps rows keep the car number their driver was shown with (rows of a database
// brought to its level by the updater do; the column is looked for all the same).
bool HasCarNumbers(TdmFFClient& client, bool& ok) {
    bool present = false;
    ok &= client.SelectSql(QStringLiteral("SELECT count(*) FROM pragma_table_info('laps') WHERE name = 'car_nr';"), {},
                           [&](const QSqlRecord& row) { present = row.value(0).toLongLong() > 0; });
    return present;
}

// The run key as bound to "IS ?": NULL for rows without a run.
QVariant RunValue(qint64 runKey) {
    return runKey != 0 ? QVariant(runKey) : QVariant();
}

// A stored value as an unsigned 32-bit number; out of range values are clamped.
quint32 U32(const QVariant& value) {
    return quint32(std::clamp<qint64>(value.toLongLong(), 0, std::numeric_limits<quint32>::max()));
}

QString FullName(const QString& lastName, const QString& firstName) {
    return lastName + QLatin1Char(' ') + firstName;
}

struct TDriver {
    bool Member = false; // has a pilot row in the heat's group
    bool Named = false;  // named by his person
    int ShownNumber = 0; // the car number the race grid showed with his last row (0: none stored)
    QString Transponder;
    TReport_HeatDriver Row;
};

// The values of the result table from the driver's counted laps.
void Summarize(TDriver& d, const TKVX_H_Scheme& scheme) {
    TReport_HeatDriver& r = d.Row;
    r.Laps = quint32(r.LapList.size());
    quint32 best = 0;
    quint64 total = 0;
    for (const TReport_HeatLap& lap : r.LapList) {
        if (best == 0 || (lap.TimeMs > 0 && lap.TimeMs < best))
            best = lap.TimeMs;
        total += lap.TimeMs;
    }
    r.BestMs = best;
    r.TotalMs = Clamp32(qint64(total));
    r.AverageMs = r.Laps ? Clamp32(qint64(total / r.Laps)) : 0;
    const int n = std::max<int>(scheme.BestN, 1);
    std::vector<quint32> times;
    for (const TReport_HeatLap& lap : r.LapList)
        times.push_back(lap.TimeMs);
    r.BestNMs = Clamp32(qint64(SumBestTimes(std::move(times), n, scheme.BestNVariant == 1 ? 1 : 0)));
    const quint32 divisor = r.Laps > quint32(n) ? quint32(n) : r.Laps;
    r.BestNAverageMs = divisor ? r.BestNMs / divisor : 0;
}

// The race grid's order of a running heat: by best lap, or by the best n laps (drivers with n
// laps first by time, then those with fewer by laps and time, then those without a lap).
QList<int> RankingOrder(const QList<TReport_HeatDriver>& rows, const TKVX_H_Scheme& scheme) {
    QList<int> order;
    for (int i = 0; i < rows.size(); ++i)
        order.append(i);
    const quint32 n = std::max<quint32>(scheme.BestN, 1);
    const bool byBestN = scheme.RankingMode() == 1;
    std::stable_sort(order.begin(), order.end(), [&](int ia, int ib) {
        const TReport_HeatDriver& a = rows[ia];
        const TReport_HeatDriver& b = rows[ib];
        if (!byBestN) {
            if ((a.BestMs == 0) != (b.BestMs == 0))
                return b.BestMs == 0;
            return a.BestMs < b.BestMs;
        }
        const auto group = [n](const TReport_HeatDriver& d) { return d.Laps >= n ? 0 : d.Laps > 0 ? 1 : 2; };
        if (group(a) != group(b))
            return group(a) < group(b);
        if (group(a) == 1 && a.Laps != b.Laps)
            return a.Laps > b.Laps;
        return a.BestNMs < b.BestNMs;
    });
    return order;
}

// The name the race window gives a transponder no member carries: the person of the first
// entry whose transponder 1 it is, else the trimmed number.
QString NameOfTransponder(TdmFFClient& client, const QString& transponder, bool& ok) {
    // Compared as the race compares them: the passing "00012345" is the entry stored as "12345".
    QString name;
    bool found = false;
    ok &= client.SelectSql(QStringLiteral("SELECT a.transponder_id1, u.last_name, u.first_name FROM user_adds a "
                                          "LEFT JOIN users u ON u.key = a.user_id ORDER BY a.key;"),
                           {}, [&](const QSqlRecord& row) {
                               if (found || !TKVX_TransponderNumber::Same(row.value(0).toString(), transponder))
                                   return;
                               found = true;
                               const QString last = row.value(1).toString();
                               const QString first = row.value(2).toString();
                               if (!last.isEmpty() || !first.isEmpty())
                                   name = FullName(last, first);
                           });
    return name.isEmpty() ? FullName(transponder.trimmed(), QString()) : name;
}

bool ReadHeat(TdmFFClient& client, const TReport_TextLookup& texts, bool runTable,
              TReport_InterruptedHeats::THeat& heat) {
    bool ok = true;
    TReport_HeatInput& in = heat.Input;

    // The group's number, race kind and start: from the run's row, which outlives the group's
    // rows; rows stored without a run take them from the group's rows while they are there.
    std::optional<quint32> groupNumber;
    int raceKind = 3;
    const auto takeHeader = [&](const QSqlRecord& row) {
        if (!row.value(0).isNull())
            groupNumber = U32(row.value(0));
        if (const quint32 kind = U32(row.value(1)); kind >= 2 && kind <= 4)
            raceKind = int(kind);
        const QDateTime start = QDateTime::fromString(row.value(2).toString(), Qt::ISODateWithMs);
        if (start.isValid())
            in.Page.HeatStart = start;
        heat.CutOff = row.value(3).toInt() == 0;
    };
    if (heat.RunKey != 0) {
        ok &= client.SelectSql(QStringLiteral("SELECT g_nr, g_type, starttime, finished FROM heat_run WHERE key = ?;"),
                               {heat.RunKey}, takeHeader);
    } else {
        ok &= client.SelectSql(
            QStringLiteral("SELECT g.g_nr, g.g_type, (SELECT d.starttime FROM heat_data d WHERE d.group_id = ? AND "
                           "d.h_nr = ? ORDER BY d.key DESC LIMIT 1), 1 FROM (SELECT 1) LEFT JOIN groups g "
                           "ON g.key = ?;"),
            {heat.GroupKey, heat.HeatNumber, heat.GroupKey}, takeHeader);
    }

    // The members with their pilot rows, entries and persons, in the order they joined.
    std::vector<TDriver> drivers;
    std::map<quint32, size_t> byPilot;
    ok &= client.SelectSql(
        QStringLiteral("SELECT p.key, p.p_pos, u.last_name, u.first_name, a.lic_code, a.lic_add_on, "
                       "a.lic_country_code, a.lic_licenser, a.transponder_id1 FROM pilot p "
                       "LEFT JOIN user_adds a ON a.key = p.pilot_id LEFT JOIN users u ON u.key = a.user_id "
                       "WHERE p.group_id = ? ORDER BY p.key;"),
        {heat.GroupKey}, [&](const QSqlRecord& row) {
            TDriver d;
            d.Member = true;
            d.Row.CarNumber = int(std::min<quint32>(U32(row.value(1)), 255));
            d.Row.FullName = FullName(row.value(2).toString(), row.value(3).toString());
            d.Named = !row.value(2).isNull() || !row.value(3).isNull();
            d.Row.LicCode = row.value(4).toString();
            d.Row.LicAddOn = row.value(5).toString();
            d.Row.LicCountryCode = row.value(6).toString();
            d.Row.LicLicenser = row.value(7).toString();
            d.Transponder = row.value(8).toString();
            byPilot[U32(row.value(0))] = drivers.size();
            drivers.push_back(d);
        });

    // The laps, each to its pilot; a pilot without a row of the group is a driver of his own.
    std::map<QString, size_t> byTransponder; // pilot id 0: by transponder
    quint32 elapsedMs = 0;
    std::vector<size_t> newcomers;
    const QString carNumber = HasCarNumbers(client, ok) ? QStringLiteral("car_nr") : QStringLiteral("0");
    const QString laps = QStringLiteral("SELECT pilot_id, tx_nr, valid_lap, l_time, l_time_abs, manual_lap, %2 FROM "
                                        "laps WHERE group_id = ? AND h_nr = ? AND key <= ? AND %1 IS ? ORDER BY key;")
                             .arg(RunOfLap(runTable), carNumber);
    ok &= client.SelectSql(
        laps, {heat.GroupKey, heat.HeatNumber, heat.LastLapKey, RunValue(heat.RunKey)}, [&](const QSqlRecord& row) {
            const quint32 pilotId = U32(row.value(0));
            const QString transponder = row.value(1).toString();
            size_t index = 0;
            const auto known = pilotId != 0 ? byPilot.find(pilotId) : byPilot.end();
            if (known != byPilot.end()) {
                index = known->second;
            } else if (const auto seen = byTransponder.find(transponder); pilotId == 0 && seen != byTransponder.end()) {
                index = seen->second;
            } else {
                TDriver d;
                d.Transponder = transponder;
                index = drivers.size();
                drivers.push_back(d);
                newcomers.push_back(index);
                if (pilotId != 0)
                    byPilot[pilotId] = index;
                else
                    byTransponder[transponder] = index;
            }
            TDriver& d = drivers[index];
            if (d.Transponder.isEmpty())
                d.Transponder = transponder;
            if (const quint32 shown = U32(row.value(6)); shown > 0 && shown <= 255)
                d.ShownNumber = int(shown);
            if (!row.value(2).toBool())
                return;
            // The heat's time: its longest counted total; an uncounted row's time runs on after the heat.
            elapsedMs = std::max(elapsedMs, U32(row.value(4)));
            d.Row.LapList.append({U32(row.value(3)), row.value(5).toBool(), false});
        });

    // A driver whose person is not in the rows is named by his transponder.
    for (TDriver& d : drivers) {
        if (d.Named)
            continue;
        bool read = true;
        d.Row.FullName = NameOfTransponder(client, d.Transponder, read);
        ok &= read;
    }
    // A driver is numbered as the race grid showed him with his rows; a member without a stored
    // number keeps his pilot row's, and the others take the lowest numbers left free.
    for (TDriver& d : drivers)
        if (d.ShownNumber > 0)
            d.Row.CarNumber = d.ShownNumber;
    std::erase_if(newcomers, [&drivers](size_t index) { return drivers[index].ShownNumber > 0; });
    std::vector<bool> taken(256, false);
    for (const TDriver& d : drivers)
        if ((d.Member || d.ShownNumber > 0) && d.Row.CarNumber > 0)
            taken[size_t(d.Row.CarNumber)] = true;
    size_t next = 1;
    for (size_t index : newcomers) {
        TDriver& d = drivers[index];
        while (next < taken.size() && taken[next])
            ++next;
        if (next < taken.size()) {
            d.Row.CarNumber = int(next);
            taken[next] = true;
        }
    }

    TKVX_H_Scheme scheme;
    scheme.SetDefaults();
    for (TDriver& d : drivers) {
        Summarize(d, scheme);
        heat.CountedLaps += int(d.Row.Laps);
        in.Members.append(d.Row);
    }
    in.DisplayOrder = RankingOrder(in.Members, scheme);

    in.RaceKind = raceKind;
    in.BestNCount = scheme.BestN;
    in.BestNVariant = scheme.BestNVariant;
    in.BestNColumn = scheme.BestNColumn;
    in.Page.HeatElapsedSeconds = elapsedMs / 1000;
    const QString groupName = groupNumber ? SafeFormat("%s %d", {ReportText(texts, TextId::kGroup), int(*groupNumber)})
                                          : ReportText(texts, TextId::kGroup);
    const QString title =
        TReport_Base::GroupTitleText(texts, raceKind == 2 ? 2 : 3, groupName, groupName, 0, int(heat.HeatNumber));
    in.GroupTitleText = title + QStringLiteral(" - ") + ReportText(texts, TextId::kInterruptedHeat);
    return ok;
}

// The notice of a heat's page: a run row tells a heat cut off from a finished one that was not
// reported; rows without one (an earlier version's) tell neither, and the heat is named neutrally.
int NoticeText(const TReport_InterruptedHeats::THeat& heat, bool written) {
    if (heat.RunKey == 0)
        return written ? TextId::kHeatWithoutPageReported : TextId::kHeatWithoutPageNotReported;
    if (heat.CutOff)
        return written ? TextId::kInterruptedHeatReported : TextId::kInterruptedHeatNotReported;
    return written ? TextId::kUnreportedHeatReported : TextId::kUnreportedHeatNotReported;
}

} // namespace

std::optional<std::vector<TReport_InterruptedHeats::THeat>>
TReport_InterruptedHeats::Read(const TReport_TextLookup& texts, const TReport_PageInfo& page) {
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected())
        return std::nullopt;
    bool ok = true;
    const bool runTable = HasRunTable(*client, ok);
    std::vector<THeat> heats;
    ok &= client->SelectSql(QStringLiteral("SELECT run, group_id, h_nr, max(key) FROM (SELECT key, group_id, h_nr, %1 "
                                           "AS run FROM laps) GROUP BY run, group_id, h_nr ORDER BY min(key);")
                                .arg(RunOfLap(runTable)),
                            {}, [&](const QSqlRecord& row) {
                                THeat heat;
                                heat.RunKey = row.value(0).toLongLong();
                                heat.GroupKey = U32(row.value(1));
                                heat.HeatNumber = U32(row.value(2));
                                heat.LastLapKey = U32(row.value(3));
                                heat.Input.Page = page;
                                heat.Input.Page.HeatStart.reset();
                                heats.push_back(heat);
                            });
    if (!ok)
        return std::nullopt;
    for (THeat& heat : heats)
        if (!ReadHeat(*client, texts, runTable, heat))
            return std::nullopt;
    return heats;
}

bool TReport_InterruptedHeats::RemoveRows(const THeat& heat) {
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected())
        return false;
    bool ok = true;
    const bool runTable = HasRunTable(*client, ok);
    return ok && client->Transaction([&] {
        return client->ExecSql(
                   QStringLiteral("DELETE FROM laps WHERE group_id = ? AND h_nr = ? AND key <= ? AND %1 IS ?;")
                       .arg(RunOfLap(runTable)),
                   {heat.GroupKey, heat.HeatNumber, heat.LastLapKey, RunValue(heat.RunKey)}) &&
               client->ExecSql(QStringLiteral("DELETE FROM results WHERE group_id = ? AND h_nr = ?;"),
                               {heat.GroupKey, heat.HeatNumber});
    });
}

bool TReport_InterruptedHeats::RemoveEmptyRuns() {
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected())
        return false;
    bool ok = true;
    if (!HasRunTable(*client, ok))
        return ok;
    // A run that no laps row belongs to any more: its laps went with its finish, its abandon or
    // its page.
    return client->ExecSql(QStringLiteral("DELETE FROM heat_run WHERE key NOT IN (SELECT run FROM (SELECT %1 AS run "
                                          "FROM laps) WHERE run IS NOT NULL);")
                               .arg(RunOfLap(true)));
}

int TReport_InterruptedHeats::ReportAll(const TReport_TextLookup& texts, const TReport_PageInfo& page,
                                        const TWriter& writer, const TNotice& notice) {
    const auto tell = [&notice](quint8 kind, const QString& text) {
        if (notice)
            notice(kind, text);
    };
    const std::optional<std::vector<THeat>> heats = Read(texts, page);
    if (!heats) {
        tell(TSystemMessage::kError, ReportText(texts, TextId::kInterruptedHeatsUnread));
        return 0;
    }
    int written = 0;
    for (const THeat& heat : *heats) {
        const QString file = writer ? writer(heat.Input) : kFailed;
        if (file == kFailed || !QFileInfo::exists(file)) {
            tell(TSystemMessage::kError, SafeFormat(ReportText(texts, NoticeText(heat, false)), {heat.CountedLaps}));
            continue;
        }
        ++written;
        const QString path = QFileInfo(file).absoluteFilePath();
        if (!RemoveRows(heat)) {
            tell(TSystemMessage::kError, SafeFormat(ReportText(texts, TextId::kInterruptedHeatRowsKept), {path}));
            continue;
        }
        tell(TSystemMessage::kWarning, SafeFormat(ReportText(texts, NoticeText(heat, true)), {heat.CountedLaps, path}));
    }
    // Left over runs are no error for the director: they are removed at a later start.
    RemoveEmptyRuns();
    return written;
}

int TReport_InterruptedHeats::ReportAllFromCore(const TNotice& notice) {
    std::unique_ptr<TRace_ReportManager> manager = TRace_ReportManager::CreateFromCore();
    const TReport_PageInfo page = TRace_ReportManager::CorePageInfo();
    return ReportAll(
        TRace_ReportManager::CoreTexts(), page,
        [&manager](const TReport_HeatInput& input) { return manager->CreateOnlineReport(input, 0); }, notice);
}
