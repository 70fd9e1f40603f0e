/*
 * Computes the qualifying standings of one section, or the training standings when the kind is 2,
 * by choosing between the qualifying and training accessors wherever heats, groups or the
 * standings list are read. The first request for an entry's heats copies them into FHeats, and
 * every later step gets that same vector back. A sort done in one step, by laps and time, by best
 * n or by points, therefore sets the heat order that the later summing, reporting and tie-breaking
 * steps use. Each ranking calls EnsureList so the section's standings list holds the right
 * entries, then fills every entry's report data and writes the reordered vector back with
 * SetStandings. The points rankings give points to each heat round by round, sum each entry's best
 * counted heats, and then sort the entries by those sums with a tie rule that compares heat by
 * heat.
 */
#include "Race_QualyTable.h"

#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_HeatList.h"
#include "KVX_ReportData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Platform_Format.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"
#include "Race_Utils.h"

#include <algorithm>

namespace {

// Upper limit for 16-bit heat and entry points, and for the number of places PointsSum counts.
constexpr quint32 kMaxPoints = 65535;

// Returns 0 when there is no heat or the heat has no run result.
quint32 BestNOf(const TKVX_Heat* heat) {
    return heat && heat->RunResult() ? heat->RunResult()->BestNTime.Value() : 0;
}

// Heats with at least n laps first (by best-n time), then those with laps (more laps first, then
// best-n time), then those without a lap.
bool BestNBefore(const TKVX_Heat* a, const TKVX_Heat* b, quint32 n) {
    // For example, with n = 3 a heat with 5 laps is band 0, one with 2 laps is band 1, and one
    // with no lap is band 2. Two band-2 heats return false, so stable_sort keeps them in their
    // present order.
    const auto band = [n](const TKVX_Heat* h) { return HeatLaps(h) >= n ? 0 : HeatLaps(h) > 0 ? 1 : 2; };
    const int ba = band(a), bb = band(b);
    if (ba != bb)
        return ba < bb;
    if (ba == 0)
        return BestNOf(a) < BestNOf(b);
    if (ba == 1) {
        if (HeatLaps(a) != HeatLaps(b))
            return HeatLaps(a) > HeatLaps(b);
        return BestNOf(a) < BestNOf(b);
    }
    return false;
}

// Negative descending steps floor at 0 and large sums saturate: -4 gives 0 and 70000 gives 65535.
quint16 Points16(qint64 value) {
    return quint16(std::clamp<qint64>(value, 0, kMaxPoints));
}

} // namespace

// The public constructor always builds the qualifying kind, 3.
TRace_QualyTable::TRace_QualyTable(TKVX_Section* section) : TRace_QualyTable(section, 3) {}

TRace_QualyTable::TRace_QualyTable(TKVX_Section* section, int kind) : FSection(section), FKind(kind) {}

// Kind 2 reads the training groups and any other kind reads the qualifying groups. Returns nullptr
// without a section.
TRace_GroupManager* TRace_QualyTable::GroupManager() const {
    if (!FSection)
        return nullptr;
    return FKind == 2 ? FSection->TrainingGroupManager() : FSection->QualyGroupManager();
}

// Dereferences FSection without a check. The rankings only reach this after EnsureList or Scheme
// has confirmed that a section exists.
TKVX_UserAddsList& TRace_QualyTable::StandingsList() const {
    return FKind == 2 ? FSection->TrainingStandings() : FSection->QualyStandings();
}

TKVX_Heat* TRace_QualyTable::HeatAt(const TKVX_UserAdds* entry, int index) const {
    return FKind == 2 ? entry->TrainingHeat(index) : entry->QualyHeat(index);
}

int TRace_QualyTable::HeatCount(const TKVX_UserAdds* entry) const {
    return FKind == 2 ? entry->TrainingHeatCount() : entry->QualyHeatCount();
}

// Both kinds read the rule's qualifying scheme. Only the points rankings use it, and the training
// table does not expose those.
const TKVX_H_Scheme* TRace_QualyTable::Scheme() const {
    return FSection && FSection->Rule() ? FSection->Rule()->QualyScheme() : nullptr;
}

// Copies the entry's heats only on the first request and returns the same stored vector after
// that, so the sorts persist for the rest of the calculation. FHeats is never cleared, so heats
// added later are not seen.
std::vector<TKVX_Heat*>& TRace_QualyTable::Heats(const TKVX_UserAdds* entry) {
    auto it = FHeats.find(entry);
    if (it == FHeats.end()) {
        std::vector<TKVX_Heat*> heats;
        for (int i = 0; i < HeatCount(entry); ++i)
            heats.push_back(HeatAt(entry, i));
        it = FHeats.emplace(entry, std::move(heats)).first;
    }
    return it->second;
}

// Read-only lookup that returns a copy of the stored order if one exists. Otherwise it returns the
// heats in accessor order, and a null entry gives an empty vector.
std::vector<TKVX_Heat*> TRace_QualyTable::HeatsOf(const TKVX_UserAdds* entry) const {
    const auto it = FHeats.find(entry);
    if (it != FHeats.end())
        return it->second;
    std::vector<TKVX_Heat*> heats;
    for (int i = 0; entry && i < HeatCount(entry); ++i)
        heats.push_back(HeatAt(entry, i));
    return heats;
}

// An entry that sits in two groups is listed twice. Its stored heats are then stable-sorted twice,
// which gives the same order.
std::vector<TKVX_UserAdds*> TRace_QualyTable::Members() const {
    std::vector<TKVX_UserAdds*> members;
    const TRace_GroupManager* groups = GroupManager();
    for (int g = 0; groups && g < groups->GroupCount(); ++g)
        if (const TKVX_Group* group = groups->GetGroup(g))
            for (TKVX_UserAdds* entry : group->Members())
                if (entry)
                    members.push_back(entry);
    return members;
}

// The rankings sort this copy and then write it back through SetStandings.
std::vector<TKVX_UserAdds*> TRace_QualyTable::Standings() const {
    return std::vector<TKVX_UserAdds*>(StandingsList().begin(), StandingsList().end());
}

void TRace_QualyTable::SetStandings(const std::vector<TKVX_UserAdds*>& entries) {
    StandingsList().Clear();
    for (TKVX_UserAdds* entry : entries)
        StandingsList().Add(entry);
}

// Rebuilds only when the list length differs from the participant count, for example 12
// participants against 10 entries. A list that RebuildList or DropWithoutLaps shortened is
// therefore rebuilt again on the next call. Returns false without a section or participant
// manager.
bool TRace_QualyTable::EnsureList() {
    if (!FSection || !FSection->ParticipantManager())
        return false;
    if (FSection->ParticipantManager()->Count() != StandingsList().Count()) {
        RebuildList();
        DropWithoutLaps();
    }
    return true;
}

void TRace_QualyTable::RebuildList() {
    std::vector<TKVX_UserAdds*> entries;
    const TRace_ParticipantManager* participants = FSection->ParticipantManager();
    for (int i = 0; i < participants->Count(); ++i) {
        TKVX_UserAdds* entry = participants->GetEntry(i);
        // Entries whose car number for this kind is 0 take no part.
        if (entry && entry->CarNumber(FKind) != 0)
            entries.push_back(entry);
    }
    SetStandings(entries);
}

void TRace_QualyTable::DropWithoutLaps() {
    std::vector<TKVX_UserAdds*> entries = Standings();
    // Removes every entry that has no heat with at least one lap, including an entry with no heats
    // at all.
    std::erase_if(entries, [this](const TKVX_UserAdds* entry) {
        for (int i = 0; i < HeatCount(entry); ++i)
            if (HeatLaps(HeatAt(entry, i)) > 0)
                return false;
        return true;
    });
    SetStandings(entries);
}

bool TRace_QualyTable::SortHeatsByLapsAndTime() {
    for (TKVX_UserAdds* entry : Members()) {
        auto& heats = Heats(entry);
        std::stable_sort(heats.begin(), heats.end(), HeatLapsAndTimeBefore);
    }
    return true;
}

// Fills in best-n times only where none is set yet, so a value already stored is kept. It then
// sorts each member's stored heats with BestNBefore.
bool TRace_QualyTable::PrepareBestN(int n, int variant) {
    for (TKVX_UserAdds* entry : Members()) {
        for (int i = 0; i < HeatCount(entry); ++i) {
            TKVX_Heat* heat = HeatAt(entry, i);
            TCore_RaceResults* results = heat ? heat->Results() : nullptr;
            // A best-n time of 0 means it has not been computed, and a run with no valid lap has
            // nothing to sum.
            if (results && results->BestNTime.Value() == 0 && results->ValidLapCount() > 0) {
                results->BestNTime.SetValue(SumBestLaps(results, n, variant));
                results->Update();
                // The live laps are those of the run just kept (a cleared run has none).
                TKVX_Result* kept = heat->KeptResult();
                // Copies the time only when the kept run is the same run, with the same laps and
                // total time, and has no best-n time of its own.
                if (kept && kept->BestNTime.Value() == 0 && kept->Laps == results->Laps &&
                    kept->TotalTime.Value() == results->TotalTime.Value())
                    kept->BestNTime = results->BestNTime;
            }
        }
        auto& heats = Heats(entry);
        // A negative n becomes 0. Every heat then falls into band 0 and heats sort by best-n time
        // alone.
        const quint32 count = quint32(std::max(n, 0));
        std::stable_sort(heats.begin(), heats.end(),
                         [count](const TKVX_Heat* a, const TKVX_Heat* b) { return BestNBefore(a, b, count); });
    }
    return true;
}

bool TRace_QualyTable::SortByRound(int round) {
    std::vector<TKVX_UserAdds*> entries = Standings();
    std::stable_sort(entries.begin(), entries.end(), [this, round](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        // Rounds are counted from 1, so round r is heat index r-1.
        return HeatLapsAndTimeBefore(HeatAt(a, round - 1), HeatAt(b, round - 1));
    });
    SetStandings(entries);
    return true;
}

// True as soon as any group's heat for this round has heat data marked as started.
bool TRace_QualyTable::RoundStarted(int round) const {
    const TRace_GroupManager* groups = GroupManager();
    for (int g = 0; groups && g < groups->GroupCount(); ++g) {
        TKVX_Group* group = groups->GetGroup(g);
        const TKVX_Heat* heat =
            group ? (FKind == 2 ? group->TrainingHeats() : group->QualyHeats()).GetItem(round - 1) : nullptr;
        if (heat && heat->HeatData() && heat->HeatData()->Started)
            return true;
    }
    return false;
}

void TRace_QualyTable::KeepRunHeats(const std::vector<TKVX_Heat*>& heats, TKVX_ReportData& data) {
    for (const TKVX_Heat* heat : heats)
        if (heat && heat->HasRun)
            data.RunHeatNumbers.append(quint32(std::max(heat->Number, 0)));
}

bool TRace_QualyTable::SingleRanking(int countedRounds) {
    // The heats are sorted before EnsureList so that the first countedRounds heats are each
    // entry's best. For example, with 2 counted heats, (10 laps, 300 s) and (9 laps, 280 s) give
    // 19 laps and 580 s.
    if (!SortHeatsByLapsAndTime() || !EnsureList())
        return false;
    std::vector<TKVX_UserAdds*> entries = Standings();
    for (TKVX_UserAdds* entry : entries) {
        TKVX_ReportData* data = entry->ReportData();
        // Clears the aggregate left by a previous calculation before new values are added.
        data->Reset();
        const auto& heats = Heats(entry);
        KeepRunHeats(heats, *data);
        qint64 total = 0;
        for (int i = 0; i < std::min<int>(countedRounds, int(heats.size())); ++i) {
            data->Laps += qint32(HeatLaps(heats[size_t(i)]));
            total += HeatTotalTime(heats[size_t(i)]);
        }
        // The summed time saturates at the 32-bit maximum.
        data->TotalTime.SetValue(quint32(std::min<qint64>(total, 0xFFFFFFFFll)));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        const TKVX_ReportData* da = a->ReportData();
        const TKVX_ReportData* db = b->ReportData();
        if (da->Laps != db->Laps)
            return quint32(da->Laps) > quint32(db->Laps);
        return da->TotalTime.Value() < db->TotalTime.Value();
    });
    SetStandings(entries);
    return true;
}

// Each counted heat adds at most n laps plus its best-n time. For example, with n = 3 and two
// counted heats of 5 and 2 laps, the entry gets 3 + 2 = 5 laps.
bool TRace_QualyTable::BestNRanking(int n, int variant, int countedRounds) {
    if (!PrepareBestN(n, variant) || !EnsureList())
        return false;
    const quint32 count = quint32(std::max(n, 0));
    std::vector<TKVX_UserAdds*> entries = Standings();
    for (TKVX_UserAdds* entry : entries) {
        TKVX_ReportData* data = entry->ReportData();
        data->Reset();
        const auto& heats = Heats(entry);
        KeepRunHeats(heats, *data);
        qint64 laps = 0, time = 0;
        for (int i = 0; i < std::min<int>(countedRounds, int(heats.size())); ++i) {
            laps += std::min(HeatLaps(heats[size_t(i)]), count);
            time += BestNOf(heats[size_t(i)]);
        }
        data->Laps = qint32(laps);
        data->BestNTime.SetValue(quint32(std::min<qint64>(time, 0xFFFFFFFFll)));
    }
    std::stable_sort(entries.begin(), entries.end(), [count](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        const quint32 sa = quint32(a->ReportData()->Laps), sb = quint32(b->ReportData()->Laps);
        const quint32 ta = a->ReportData()->BestNTime.Value(), tb = b->ReportData()->BestNTime.Value();
        // The band compares the summed laps with n itself, not with n times the counted rounds.
        // With n = 3 a sum of 5 is therefore band 0.
        const auto band = [count](quint32 s) { return s >= count ? 0 : s > 0 ? 1 : 2; };
        if (band(sa) != band(sb))
            return band(sa) < band(sb);
        // Entries without laps keep their order, and the erase below removes them.
        if (band(sa) == 2)
            return false;
        if (sa != sb)
            return sa > sb;
        return ta < tb;
    });
    std::erase_if(entries, [](const TKVX_UserAdds* entry) { return entry->ReportData()->Laps == 0; });
    SetStandings(entries);
    return true;
}

bool TRace_QualyTable::PointsRankingAscending(int n, int variant, int countedRounds, int mode) {
    return PointsRanking(n, variant, countedRounds, mode, kAscending);
}

bool TRace_QualyTable::PointsRankingDescending(int n, int variant, int countedRounds, int mode) {
    return PointsRanking(n, variant, countedRounds, mode, kDescending);
}

// Returns false without a scheme or without a standings list. Mode 0 re-sorts the standings by
// each round's heat before awarding that round's points. Any other mode prepares best-n times and
// awards every round in the current standings order. The result of PrepareBestN is not checked
// here.
bool TRace_QualyTable::PointsRanking(int n, int variant, int countedRounds, int mode, TDirection direction) {
    const TKVX_H_Scheme* scheme = Scheme();
    if (!scheme || !EnsureList())
        return false;
    if (mode == 0) {
        for (int round = 1; round <= scheme->Rounds; ++round) {
            SortByRound(round);
            AwardRoundPoints(round, direction);
        }
    } else {
        PrepareBestN(n, variant);
        for (int round = 1; round <= scheme->Rounds; ++round)
            AwardRoundPoints(round, direction);
    }
    SumPoints(countedRounds, n, mode == 1, direction);
    SortByPoints(countedRounds, scheme->TieBreakMode, direction);
    return true;
}

// Ascending starts from table[0] and descending from table[1]. Places 2 to 5 then add table[2] to
// table[5], and every place from 6 on adds table[6]. For example, k = 8 gives the start value + t2
// + t3 + t4 + t5 + 3·t6. The loop stops once the sum passes 65535, and k ≤ 0 gives 0.
quint32 TRace_QualyTable::PointsSum(int k, TDirection direction) const {
    const TKVX_H_Scheme* scheme = Scheme();
    if (k <= 0 || !scheme)
        return 0;
    const auto& table = scheme->PointsTable; // P1, PW, S2, S3, S4, S5, S6
    qint64 sum = direction == kAscending ? table[0] : table[1];
    for (int place = 2; place <= k && sum <= kMaxPoints; ++place)
        sum += table[size_t(std::min(place, 6))];
    return quint32(std::min<qint64>(sum, kMaxPoints));
}

// Gives points to each entry's heat for this round, in standings order. The step index follows the
// list position p, so entries without a heat or without laps still use up a place.
void TRace_QualyTable::AwardRoundPoints(int round, TDirection direction) {
    const TKVX_H_Scheme* scheme = Scheme();
    const auto& table = scheme->PointsTable;
    const std::vector<TKVX_UserAdds*> entries = Standings();
    // m is the entry count, capped at 65535.
    const int m = std::min<int>(int(entries.size()), int(kMaxPoints));
    const quint32 last = PointsSum(m, kAscending);
    const quint32 winner = PointsSum(m, kDescending);
    // prev holds the points of the last heat that scored and is the base for the next step.
    qint64 prev = 0;
    for (int p = 0; p < int(entries.size()); ++p) {
        TKVX_Heat* heat = HeatAt(entries[size_t(p)], round - 1);
        if (!heat)
            continue;
        // Ascending example with t0 = 1 and steps of 1: the places score 1, 2, 3, …. Descending
        // example with base mode 0, 4 entries, PW = 1 and steps of 1: the places score 5, 4, 3, 2.
        if (HeatLaps(heat) >= 1) {
            const qint64 step = table[size_t(std::min(p + 1, 6))];
            if (direction == kAscending) {
                heat->Points = Points16(p == 0 ? qint64(table[0]) : prev + step);
            } else if (p > 0) {
                // Descending points stop at 0.
                heat->Points = Points16(prev - step);
            } else if (scheme->PointsBaseMode == 0) {
                heat->Points = Points16(qint64(m) + table[1]);
            } else if (scheme->PointsBaseMode == 1) {
                heat->Points = Points16(qint64(std::max<quint32>(table[0], winner)) + table[1]);
            }
            prev = heat->Points;
        } else if (direction == kDescending) {
            heat->Points = 0;
        } else {
            // After the round has started, a heat without laps in ascending mode scores one more
            // than the last place of all m entries. With the steps above and m = 3 that is 3 + 1 =
            // 4.
            heat->Points = RoundStarted(round) ? Points16(qint64(last) + 1) : 0;
        }
    }
}

void TRace_QualyTable::SumPoints(int countedRounds, int n, bool bestN, TDirection direction) {
    const quint32 count = quint32(std::max(n, 0));
    for (TKVX_UserAdds* entry : Standings()) {
        auto& heats = Heats(entry);
        // Heats that have run come first, ordered by points: higher first when descending, lower
        // first when ascending. Ties fall back to BestNBefore or HeatLapsAndTimeBefore. Heats that
        // have not run keep their order.
        std::stable_sort(heats.begin(), heats.end(), [&](const TKVX_Heat* a, const TKVX_Heat* b) {
            if (a->HasRun != b->HasRun)
                return a->HasRun;
            if (!a->HasRun)
                return false;
            if (a->Points != b->Points)
                return direction == kDescending ? a->Points > b->Points : a->Points < b->Points;
            return bestN ? BestNBefore(a, b, count) : HeatLapsAndTimeBefore(a, b);
        });
        TKVX_ReportData* data = entry->ReportData();
        data->Reset();
        qint64 points = 0;
        // Only the first countedRounds heats in this order are summed, and the sum is clamped to
        // 16 bits.
        for (int i = 0; i < std::min<int>(countedRounds, int(heats.size())); ++i)
            points += heats[size_t(i)]->Points;
        data->Points = Points16(points);
        // The lap, time and best-lap columns come from the best-placed heat's run result.
        if (!heats.empty() && heats.front()->RunResult()) {
            const TKVX_Result* first = heats.front()->RunResult();
            data->Laps = qint32(first->Laps);
            data->TotalTime.SetValue(first->TotalTime.Value());
            data->BestLap.SetValue(first->BestLap.Value());
            data->BestNTime.SetValue(first->BestLap.Value());
        }
        QString summary;
        const int c = countedRounds;
        const int total = int(heats.size());
        // Builds "number:points" items with the heat number in bold, and brackets the heats that
        // are not counted. For example, with 2 counted heats out of 3 the text is "<b>4</b>:10,
        // <b>2</b>:8 [<b>7</b>:5]".
        for (int i = 0; i < total; ++i) {
            QString format;
            if (i < c) {
                if (i + 1 < c)
                    format = QStringLiteral("%s<b>%d</b>:%d, ");
                else if (total > c)
                    format = QStringLiteral("%s<b>%d</b>:%d [");
                else
                    format = QStringLiteral("%s<b>%d</b>:%d");
            } else {
                format = i == total - 1 ? QStringLiteral("%s<b>%d</b>:%d]") : QStringLiteral("%s<b>%d</b>:%d, ");
            }
            summary = SafeFormat(format, {summary, heats[size_t(i)]->Number, int(heats[size_t(i)]->Points)});
        }
        data->RoundSummary = summary;
    }
}

bool TRace_QualyTable::CompareTie(const TKVX_UserAdds* earlier, const TKVX_UserAdds* later, int countedRounds,
                                  int tieBreakMode, TDirection direction) const {
    // Uses the heat order the calculation left in FHeats, or accessor order for an entry with no
    // stored heats.
    return CompareTieHeats(HeatsOf(earlier), HeatsOf(later), countedRounds, tieBreakMode, direction);
}

bool TRace_QualyTable::CompareTieHeats(const std::vector<TKVX_Heat*>& a, const std::vector<TKVX_Heat*>& b,
                                       int countedRounds, int tieBreakMode, TDirection direction) {
    // Points compare in their full 16 bits.
    const auto better = [direction](quint16 later, quint16 earlier) {
        return direction == kDescending ? later > earlier : later < earlier;
    };
    // Counted heats are compared pair by pair, and the first difference decides. For example, when
    // descending, earlier [10, 8] against later [10, 9] returns true. A negative countedRounds
    // acts as 0.
    const int c = std::max(countedRounds, 0);
    for (int i = 0; i < c && i < int(a.size()) && i < int(b.size()); ++i)
        if (a[size_t(i)]->Points != b[size_t(i)]->Points)
            return better(b[size_t(i)]->Points, a[size_t(i)]->Points);
    // Mode 1 then compares the first heats by more laps, then by lower total time.
    if (tieBreakMode == 1 && c >= 1) {
        if (a.empty() || b.empty())
            return false;
        return HeatLaps(b.front()) > HeatLaps(a.front()) ||
               (HeatLaps(b.front()) == HeatLaps(a.front()) && HeatTotalTime(b.front()) < HeatTotalTime(a.front()));
    }
    // Mode 0 goes on to compare the uncounted heats pair by pair. Any other mode leaves the order
    // as it is.
    if (tieBreakMode == 0) {
        for (int i = c; i < int(a.size()) && i < int(b.size()); ++i)
            if (a[size_t(i)]->Points != b[size_t(i)]->Points)
                return better(b[size_t(i)]->Points, a[size_t(i)]->Points);
    }
    return false;
}

void TRace_QualyTable::SortByPoints(int countedRounds, int tieBreakMode, TDirection direction) {
    std::vector<TKVX_UserAdds*> entries = Standings();
    // Neighbour swaps until a pass swaps nothing: the tie rule compares heat by heat, so equal
    // entries keep their order. The pass limit only guards against a rule that never settles.
    const size_t limit = entries.size() * entries.size() + 1;
    for (size_t pass = 0; pass < limit; ++pass) {
        bool swapped = false;
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            const quint16 pa = entries[i]->ReportData()->Points;
            const quint16 pb = entries[i + 1]->ReportData()->Points;
            bool swap;
            // Different points decide by direction: the higher sum goes first when descending and
            // the lower when ascending. Equal sums go to the heat-by-heat tie rule.
            if (pa != pb)
                swap = direction == kDescending ? pb > pa : pb < pa;
            else
                swap = CompareTie(entries[i], entries[i + 1], countedRounds, tieBreakMode, direction);
            if (swap) {
                std::swap(entries[i], entries[i + 1]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    SetStandings(entries);
}
