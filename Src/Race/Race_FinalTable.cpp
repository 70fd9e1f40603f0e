/*
 * Builds the section's final standings list from its final groups. Calculate first orders each
 * ladder group by best lap in its level heat, then fills the list according to the final type.
 * Ladder finals list the groups one by one or, when any level heat is rated 1, take the letter-0
 * and letter-1 groups of each level as a pair and merge or interleave them. Letter finals award or
 * sum per-heat results over ranges of groups and list them per group or in one combined list.
 * Groups whose heats have not started are shown as placeholder lines. FHeats caches each entry's
 * heat vector, so the order sorted while summing is the one the tie break later reads.
 */
#include "Race_FinalTable.h"

#include "Core_RaceResults.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_HeatList.h"
#include "KVX_ReportData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_FinalManager.h"
#include "Race_QualyTable.h"
#include "Race_Utils.h"

#include <algorithm>

namespace {

// Cap for summed points, the range of the quint16 Points field.
constexpr quint32 kMaxPoints = 65535;

bool HasRun(const TKVX_Heat* heat) {
    return heat && heat->HasRun;
}

bool AggregateBefore(const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
    const TKVX_ReportData* da = a->ReportData();
    const TKVX_ReportData* db = b->ReportData();
    // More laps rank first and equal laps fall back to the shorter total time, e.g. 10 laps in
    // 5:00 beat 9 laps in 4:00, and 10 laps in 4:50 beat 10 laps in 5:00.
    if (da->Laps != db->Laps)
        return quint32(da->Laps) > quint32(db->Laps);
    return da->TotalTime.Value() < db->TotalTime.Value();
}

// Heats 1..c count, the rest are shown in brackets.
QString SummaryItem(const QString& text, int i, int counted, int total) {
    // text is the whole summary so far plus the new item, e.g. counted 2 of 4 items a..d builds
    // "a, ", "a, b [", "a, b [c, ", "a, b [c, d]".
    if (i < counted) {
        if (i + 1 < counted)
            return text + QStringLiteral(", ");
        return total > counted ? text + QStringLiteral(" [") : text;
    }
    return text + (i == total - 1 ? QStringLiteral("]") : QStringLiteral(", "));
}

} // namespace

TRace_FinalTable::TRace_FinalTable(TKVX_Section* section) : FSection(section) {}

const TKVX_F_Scheme* TRace_FinalTable::Scheme() const {
    return FSection && FSection->Rule() ? FSection->Rule()->FinalScheme() : nullptr;
}

TRace_FinalManager* TRace_FinalTable::Groups() const {
    return FSection ? FSection->FinalGroupManager() : nullptr;
}

// Requires a section: FSection is dereferenced without a check.
TKVX_UserAddsList& TRace_FinalTable::List() const {
    return FSection->FinalStandings();
}

std::vector<TKVX_Heat*>& TRace_FinalTable::Heats(const TKVX_UserAdds* entry) {
    auto it = FHeats.find(entry);
    if (it == FHeats.end()) {
        // Filled on first use from the entry's final heats; callers get a reference and may
        // reorder the cached vector in place.
        it = FHeats.emplace(entry, HeatsOf(entry)).first;
    }
    return it->second;
}

std::vector<TKVX_Heat*> TRace_FinalTable::HeatsOf(const TKVX_UserAdds* entry) const {
    const auto it = FHeats.find(entry);
    // A cached vector takes precedence, so after a sort this returns a copy in sorted order.
    if (it != FHeats.end())
        return it->second;
    std::vector<TKVX_Heat*> heats;
    // A null entry gives an empty vector.
    for (int i = 0; entry && i < entry->FinalHeatCount(); ++i)
        heats.push_back(entry->FinalHeat(i));
    return heats;
}

TKVX_Heat* TRace_FinalTable::GroupLevelHeat(const TKVX_Group* group) {
    // The level heat sits at size index minus one, e.g. size index 3 picks item 2 of the group's
    // final heats.
    return group ? const_cast<TKVX_Group*>(group)->FinalHeats().GetItem(FinalSizeIndex(group->FinalLevel) - 1)
                 : nullptr;
}

const TKVX_HeatData* TRace_FinalTable::LevelHeatData(const TKVX_Group* group) {
    const TKVX_Heat* heat = GroupLevelHeat(group);
    return heat ? heat->HeatData() : nullptr;
}

bool TRace_FinalTable::LevelHeatStarted(const TKVX_Group* group) {
    const TKVX_HeatData* data = LevelHeatData(group);
    return data && data->Started;
}

TKVX_Heat* TRace_FinalTable::EntryLevelHeat(const TKVX_UserAdds* entry, const TKVX_Group* group) {
    return entry && group ? entry->FinalHeat(FinalSizeIndex(group->FinalLevel) - 1) : nullptr;
}

void TRace_FinalTable::SortOrder(TKVX_Group* group, const TBefore& before) {
    std::vector<TKVX_UserAdds*> order = group->DisplayOrder();
    // stable_sort keeps the current display order among entries the predicate leaves unordered.
    std::stable_sort(order.begin(), order.end(), before);
    group->SetOrder(order);
}

bool TRace_FinalTable::Calculate(int finalType) {
    // Without a scheme or final groups no list is built.
    if (!Scheme() || !Groups())
        return false;
    // PrepareLadder is called for every type but does work only for ladder finals (0).
    if (!PrepareLadder(finalType))
        return false;
    switch (finalType) {
    case 0:
        return LadderStandings();
    case 2:
        return LetterStandings();
    // Type 3 builds nothing and reports success.
    case 3:
        return true;
    default:
        return false;
    }
}

bool TRace_FinalTable::PrepareLadder(int finalType) {
    if (finalType != 0)
        return true;
    TRace_FinalManager* groups = Groups();
    for (int g = 0; g < groups->GroupCount(); ++g) {
        TKVX_Group* group = groups->GetGroup(g);
        // A missing group stops the calculation with false; groups before it are already sorted.
        if (!group)
            return false;
        const int level = FinalSizeIndex(group->FinalLevel);
        group->SelectFinalHeat(level);
        // By the best lap of the heat as run: a finished heat's live results are already cleared.
        SortOrder(group, [level](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
            const TKVX_Heat* ha = a->FinalHeat(level - 1);
            const TKVX_Heat* hb = b->FinalHeat(level - 1);
            const quint32 ta = ha && ha->RunResult() ? ha->RunResult()->BestLap.Value() : 0;
            const quint32 tb = hb && hb->RunResult() ? hb->RunResult()->BestLap.Value() : 0;
            // Entries without a best lap (0) go after those with one and tie among themselves,
            // e.g. 31.2 s, 0 and 30.8 s order as 30.8, 31.2, 0.
            return (ta > 0 && tb > 0 && ta < tb) || (ta > 0 && tb == 0);
        });
    }
    if (TKVX_Group* current = groups->CurrentGroup())
        current->SelectFinalHeat(FinalSizeIndex(current->FinalLevel));
    return true;
}

// ---- appending

void TRace_FinalTable::Append(TKVX_UserAdds* entry) {
    // The position is the next one-based index in the list.
    entry->ReportData()->Position = qint16(quint16(std::min<int>(List().Count() + 1, 65535)));
    List().Add(entry);
}

// Final heats sum no best n: their best-n column carries the best lap (the best 1 lap), unless
// the time was set by a correction.
void TRace_FinalTable::CopyLevelResult(TKVX_UserAdds* entry, const TKVX_Group* group) {
    const TKVX_Heat* heat = EntryLevelHeat(entry, group);
    TKVX_ReportData* data = entry->ReportData();
    data->CopyResult(heat);
    if (heat && heat->RunResult() && data->BestNTime.Value() == 0)
        data->BestNTime.SetValue(data->BestLap.Value());
}

void TRace_FinalTable::AppendWithGroup(TKVX_UserAdds* entry, const TKVX_Group* group, quint8 value) {
    entry->ReportData()->CopyGroup(group);
    entry->ReportData()->Rating = value;
    Append(entry);
}

void TRace_FinalTable::AppendWithResult(TKVX_UserAdds* entry, const TKVX_Group* group, quint8 value) {
    // Placeholders are appended without copying group, result or rating into their report data.
    if (!entry->IsPlaceholder()) {
        entry->ReportData()->CopyGroup(group);
        CopyLevelResult(entry, group);
        entry->ReportData()->Rating = value;
    }
    Append(entry);
}

void TRace_FinalTable::CopyWithRating(TKVX_UserAdds* entry, const TKVX_Group* group) const {
    if (entry->IsPlaceholder())
        return;
    entry->ReportData()->CopyGroup(group);
    // The rating is copied from the group's level heat data, the same for every member of the
    // group.
    entry->ReportData()->CopyRating(LevelHeatData(group));
    CopyLevelResult(entry, group);
}

void TRace_FinalTable::AppendWithRating(TKVX_UserAdds* entry, const TKVX_Group* group) {
    CopyWithRating(entry, group);
    Append(entry);
}

void TRace_FinalTable::AppendPlaceholders(const TKVX_Group* group, int count, bool withRating) {
    for (int k = 0; k < count; ++k) {
        // Each call makes a new placeholder from the section; the list only refers to it.
        TKVX_UserAdds* placeholder = FSection->NewPlaceholder();
        if (withRating)
            AppendWithRating(placeholder, group);
        else
            AppendWithResult(placeholder, group, 0);
    }
}

bool TRace_FinalTable::InFinalList(const TKVX_UserAdds* entry) const {
    return List().IndexOf(entry) >= 0;
}

int TRace_FinalTable::PlaceholderCount(const TKVX_Group* group, int i, int count) const {
    const int members = group->ParticipantCount();
    // The last group (i equal to count) shows all its members; every other group shows no more
    // lines than its level's qualifiers, e.g. 10 members and 4 qualifiers give 4 lines.
    if (i == count)
        return members;
    return int(std::min<quint32>(Scheme()->LevelQualifiers(group->FinalLevel), quint32(members)));
}

TKVX_Group* TRace_FinalTable::FindGroup(int letterIndex, int level) const {
    for (int g = 0; g < Groups()->GroupCount(); ++g) {
        TKVX_Group* group = Groups()->GetGroup(g);
        if (group && group->FinalLetterIndex == letterIndex && group->FinalLevel == level)
            return group;
    }
    return nullptr;
}

bool TRace_FinalTable::AnyDoubleFinal() const {
    for (int g = 0; g < Groups()->GroupCount(); ++g) {
        const TKVX_HeatData* data = LevelHeatData(Groups()->GetGroup(g));
        // Rating 1 on any group's level heat makes the whole ladder a double final.
        if (data && data->Rating == 1)
            return true;
    }
    return false;
}

bool TRace_FinalTable::AnyHeatStarted(const TKVX_Group* group) const {
    TKVX_HeatList& heats = const_cast<TKVX_Group*>(group)->FinalHeats();
    for (int k = 0; k < heats.Count(); ++k) {
        const TKVX_Heat* heat = heats.GetItem(k);
        if (heat && heat->HeatData() && heat->HeatData()->Started)
            return true;
    }
    return false;
}

// ---- ladder finals

void TRace_FinalTable::SortSameLevel(std::vector<TKVX_UserAdds*>& entries) const {
    BubbleSort(entries, [](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        // Only two unrated, non-placeholder entries of the same level are compared, by laps and
        // time in their level heat; any other pair counts as already in order.
        if (a->IsPlaceholder() || b->IsPlaceholder())
            return false;
        const TKVX_ReportData* da = a->ReportData();
        const TKVX_ReportData* db = b->ReportData();
        if (da->FinalLevel != db->FinalLevel || da->Rating != 0 || db->Rating != 0)
            return false;
        const int index = FinalSizeIndex(da->FinalLevel) - 1;
        // Arguments swapped: true when b's level heat is ahead of a's.
        return HeatLapsAndTimeBefore(b->FinalHeat(index), a->FinalHeat(index));
    });
}

void TRace_FinalTable::AssignPositions(int mode) {
    const std::vector<TKVX_UserAdds*> entries(List().begin(), List().end());
    bool secondOfPair = false;
    qint16 pairPosition = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        TKVX_ReportData* data = entries[i]->ReportData();
        const qint16 position = qint16(quint16(std::min<size_t>(i + 1, 65535)));
        // Mode 0, unrated entries and levels below 2 take their own one-based index.
        if (mode == 0 || data->Rating == 0 || data->FinalLevel < 2) {
            data->Position = position;
            continue;
        }
        // Rated entries share positions in pairs, e.g. rated entries at indexes 3 and 4 both get 3
        // and the next pair starts at 5; the pairing runs across the whole list, not per group.
        if (secondOfPair) {
            data->Position = pairPosition;
        } else {
            data->Position = position;
            pairPosition = position;
        }
        secondOfPair = !secondOfPair;
    }
}

bool TRace_FinalTable::LadderStandings() {
    // The section's final list is emptied before every rebuild.
    FSection->ClearFinalList();
    return AnyDoubleFinal() ? LadderDouble() : LadderSingle();
}

bool TRace_FinalTable::LadderSingle() {
    const int count = Groups()->GroupCount();
    for (int g = 0; g < count; ++g) {
        TKVX_Group* group = Groups()->GetGroup(g);
        if (!group)
            return false;
        if (LevelHeatStarted(group)) {
            for (TKVX_UserAdds* entry : group->DisplayOrder())
                AppendWithResult(entry, group, 0);
        } else {
            // g + 1 is one-based, so the last group (g + 1 equal to count) shows all its members.
            AppendPlaceholders(group, PlaceholderCount(group, g + 1, count), false);
        }
    }
    std::vector<TKVX_UserAdds*> entries(List().begin(), List().end());
    SortSameLevel(entries);
    // The list is refilled in sorted order; AssignPositions then overwrites the positions Append
    // had set.
    List().Clear();
    for (TKVX_UserAdds* entry : entries)
        List().Add(entry);
    AssignPositions(0);
    return true;
}

void TRace_FinalTable::AppendOneGroup(TKVX_Group* group, int i, int count) {
    if (LevelHeatStarted(group)) {
        for (TKVX_UserAdds* entry : group->DisplayOrder())
            AppendWithRating(entry, group);
    } else {
        AppendPlaceholders(group, PlaceholderCount(group, i, count), true);
    }
}

bool TRace_FinalTable::LadderDouble() {
    // Groups after the main one come two per level, e.g. 7 groups give h = 3 for levels 2, 4 and
    // 8.
    const int h = Groups()->GroupCount() / 2;
    bool result = true;
    for (int i = 0; i <= h; ++i) {
        if (i == 0) {
            // Group 0 is listed alone as index 1 of h + 1, so its placeholder count uses the
            // qualifier limit.
            if (TKVX_Group* main = Groups()->GetGroup(0))
                AppendOneGroup(main, 1, h + 1);
            continue;
        }
        // Stops before level 1 << 16, so levels up to 32768 are paired.
        if (i >= 16)
            break;
        const int level = 1 << i;
        TKVX_Group* a = FindGroup(0, level);
        TKVX_Group* b = FindGroup(1, level);
        // A pair with a missing group: the group that exists is listed like a single final.
        if (!a || !b) {
            TKVX_Group* alone = a ? a : b;
            if (alone && LevelHeatStarted(alone)) {
                for (TKVX_UserAdds* entry : alone->DisplayOrder())
                    AppendWithResult(entry, alone, 0);
            } else if (alone) {
                AppendPlaceholders(alone, PlaceholderCount(alone, i + 1, h + 1), false);
            }
            continue;
        }
        const bool startedA = LevelHeatStarted(a);
        // b's heat is looked up by a's level size index; both groups were found with the same
        // level.
        const TKVX_Heat* heatB = b->FinalHeats().GetItem(FinalSizeIndex(a->FinalLevel) - 1);
        const bool startedB = heatB && heatB->HeatData() && heatB->HeatData()->Started;
        // When only one group has started, the other's placeholder lines go in first, in either
        // order of the pair.
        if (!startedA && !startedB) {
            AppendPlaceholders(a, PlaceholderCount(a, i + 1, h + 1), true);
            AppendPlaceholders(b, PlaceholderCount(b, i + 1, h + 1), true);
        } else if (startedA && !startedB) {
            AppendPlaceholders(b, PlaceholderCount(b, i + 1, h + 1), true);
            for (TKVX_UserAdds* entry : a->DisplayOrder())
                AppendWithRating(entry, a);
        } else if (!startedA && startedB) {
            AppendPlaceholders(a, PlaceholderCount(a, i + 1, h + 1), true);
            for (TKVX_UserAdds* entry : b->DisplayOrder())
                AppendWithRating(entry, b);
        } else {
            const TKVX_HeatData* da = LevelHeatData(a);
            const TKVX_HeatData* db = LevelHeatData(b);
            const bool either = (da && da->Rating == 1) || (db && db->Rating == 1);
            // Either heat rated 1 interleaves the two groups place by place; otherwise their
            // members are merged and sorted together.
            result = either ? InterleavePair(a, b) : MergePair(a, b);
        }
    }
    std::vector<TKVX_UserAdds*> entries(List().begin(), List().end());
    SortSameLevel(entries);
    List().Clear();
    for (TKVX_UserAdds* entry : entries)
        List().Add(entry);
    AssignPositions(1);
    return result;
}

bool TRace_FinalTable::MergePair(TKVX_Group* a, TKVX_Group* b) {
    std::vector<TKVX_UserAdds*> merged;
    for (TKVX_Group* group : {a, b})
        for (TKVX_UserAdds* entry : group->Members())
            if (entry && !InFinalList(entry) && std::find(merged.begin(), merged.end(), entry) == merged.end()) {
                CopyWithRating(entry, group);
                merged.push_back(entry);
            }
    SortSameLevel(merged);
    for (TKVX_UserAdds* entry : merged)
        Append(entry);
    return true;
}

bool TRace_FinalTable::InterleavePair(TKVX_Group* a, TKVX_Group* b) {
    // k walks both groups' display orders side by side up to the longer one.
    const int n = std::max(a->OrderCount(), b->OrderCount());
    for (int k = 0; k < n; ++k) {
        TKVX_UserAdds* ea = a->OrderItem(k);
        TKVX_UserAdds* eb = b->OrderItem(k);
        // Once one group runs out, the other's remaining entries are appended alone with rating 1.
        if (!ea || !eb) {
            TKVX_UserAdds* one = ea ? ea : eb;
            if (one && !InFinalList(one))
                AppendWithResult(one, ea ? a : b, 1);
            continue;
        }
        // A place where either entry is already listed is skipped, the other entry included.
        if (InFinalList(ea) || InFinalList(eb))
            continue;
        const TKVX_Heat* ha = EntryLevelHeat(ea, a);
        const TKVX_Heat* hb = EntryLevelHeat(eb, b);
        // Of two entries at the same place the one ahead on laps and time in its level heat goes
        // first; on a tie a's entry goes first.
        if (HeatLapsAndTimeBefore(hb, ha)) {
            AppendWithResult(eb, b, 1);
            AppendWithResult(ea, a, 1);
        } else {
            AppendWithResult(ea, a, 1);
            AppendWithResult(eb, b, 1);
        }
    }
    return true;
}

// ---- letter finals

bool TRace_FinalTable::LetterStandings() {
    FSection->ClearFinalList();
    const TKVX_F_Scheme* scheme = Scheme();
    const int last = scheme->FirstSetLastIndex();
    // A negative index builds no standings and reports failure.
    if (last < 0)
        return false;
    // At most 256 groups are considered.
    const int count = std::min(Groups()->GroupCount(), 256);
    if (count == 0)
        return true;
    // With 25 every group uses set 1; otherwise groups up to last use set 1 and the rest set 2,
    // e.g. last 1 with 5 groups gives groups 0..1 set 1 and 2..4 set 2.
    if (last == 25) {
        LetterRange(0, count - 1, 1);
    } else {
        LetterRange(0, std::min(last, count - 1), 1);
        LetterRange(last + 1, count - 1, 2);
    }
    return true;
}

void TRace_FinalTable::LetterRange(int first, int last, int set) {
    if (last < first)
        return;
    const TKVX_F_Scheme* scheme = Scheme();
    const TKVX_F_Scheme::TLetterSet& settings = scheme->LetterSet(set);
    // Counted heats are capped at 255.
    const int counted = int(std::min<quint32>(settings.CountedHeats, 255));
    int mode = TKVX_F_Scheme::kLapsAndTime;
    // A counting value above kMorePointsBetter falls back to laps and time.
    if (settings.Counting <= TKVX_F_Scheme::kMorePointsBetter)
        mode = settings.Counting;
    const bool points = mode != TKVX_F_Scheme::kLapsAndTime;
    // Only kMorePointsBetter counts upward; any other points mode treats fewer points as better.
    const TDirection direction = mode == TKVX_F_Scheme::kMorePointsBetter ? kMoreIsBetter : kFewerIsBetter;

    std::vector<TKVX_Group*> groups;
    for (int g = first; g <= last; ++g)
        if (TKVX_Group* group = Groups()->GetGroup(g))
            groups.push_back(group);

    for (TKVX_Group* group : groups) {
        if (points) {
            // Points are awarded per heat first, since the sum reads each heat's Points.
            AwardFinalHeatPoints(group, scheme->WinnerPointsUsed(), direction);
            SumFinalPoints(group, counted, direction);
        } else {
            SumFinalLapsAndTime(group, counted);
        }
    }

    const auto placeholders = [this](const TKVX_Group* group) {
        for (int k = 0; k < group->ParticipantCount(); ++k)
            AppendWithGroup(FSection->NewPlaceholder(), group, 0);
    };
    // Mode 0 lists group by group; mode 1 does so too when counting points and otherwise builds
    // one combined list by laps and time; any other mode appends nothing.
    if (scheme->StandingsMode == 0 || (scheme->StandingsMode == 1 && points)) {
        for (TKVX_Group* group : groups) {
            // A group with no started heat shows one placeholder per participant.
            if (!AnyHeatStarted(group)) {
                placeholders(group);
                continue;
            }
            if (points)
                SortGroupByPoints(group, counted, direction, scheme->TieBreakMode);
            else
                SortOrder(group, AggregateBefore);
            for (TKVX_UserAdds* entry : group->DisplayOrder())
                AppendWithGroup(entry, group, 0);
        }
    } else if (scheme->StandingsMode == 1) {
        // One list over the started groups; each member keeps the data of his own group.
        std::vector<TKVX_UserAdds*> combined;
        for (TKVX_Group* group : groups) {
            if (!AnyHeatStarted(group))
                continue;
            for (TKVX_UserAdds* entry : group->DisplayOrder()) {
                entry->ReportData()->CopyGroup(group);
                combined.push_back(entry);
            }
        }
        // Combined entries are ranked by the summed laps and total time, whichever group they came
        // from.
        std::stable_sort(combined.begin(), combined.end(), AggregateBefore);
        for (TKVX_UserAdds* entry : combined) {
            entry->ReportData()->Rating = 0;
            Append(entry);
        }
        // Placeholders of unstarted groups follow all ranked entries.
        for (TKVX_Group* group : groups)
            if (!AnyHeatStarted(group))
                placeholders(group);
    }
}

void TRace_FinalTable::AwardFinalHeatPoints(TKVX_Group* group, int winnerPoints, TDirection direction) {
    if (!group)
        return;
    for (int k = 0; k < group->FinalHeatCount(); ++k) {
        // The display order is sorted by heat k, so places follow the finishing order of that
        // heat.
        SortOrder(group, [k](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
            return HeatLapsAndTimeBefore(a->FinalHeat(k), b->FinalHeat(k));
        });
        // With fewer-is-better an entry that did not run heat k gets the entry count plus one,
        // worse than any place, e.g. 6 entries give 7; with more-is-better it gets 0.
        const quint16 others = direction == kFewerIsBetter ? quint16(std::min(group->OrderCount() + 1, 65535)) : 0;
        int place = 0;
        for (TKVX_UserAdds* entry : group->DisplayOrder()) {
            TKVX_Heat* heat = entry->FinalHeat(k);
            // An entry without heat k takes no place.
            if (!heat)
                continue;
            if (!heat->HasRun) {
                heat->Points = others;
                continue;
            }
            // Places count only entries that ran, e.g. with 10 winner points the third place gets
            // 10 - 3 + 1 = 8.
            ++place;
            // Places beyond the winner's points get 0 instead of wrapping round.
            heat->Points =
                direction == kFewerIsBetter ? quint16(place) : quint16(std::max(winnerPoints - place + 1, 0));
        }
    }
}

void TRace_FinalTable::SumFinalPoints(TKVX_Group* group, int counted, TDirection direction) {
    for (TKVX_UserAdds* entry : group->Members()) {
        if (!entry)
            continue;
        // The cached vector is sorted in place, so the tie break in SortGroupByPoints sees the
        // same order.
        auto& heats = Heats(entry);
        // True when b ranks ahead of a: more points for more-is-better, fewer but non-zero points
        // for fewer-is-better, and laps and time on equal points.
        BubbleSort(heats, [direction](const TKVX_Heat* a, const TKVX_Heat* b) {
            if (a->Points == b->Points)
                return HeatLapsAndTimeBefore(b, a);
            if (direction == kMoreIsBetter)
                return b->Points > a->Points;
            return b->Points != 0 && b->Points < a->Points;
        });
        TKVX_ReportData* data = entry->ReportData();
        data->Reset();
        quint32 points = 0;
        // Only the first counted heats that ran add their points, capped at 65535, e.g. counted 2
        // with sorted points 10, 8, 6 gives 18.
        for (int i = 0; i < std::min<int>(counted, int(heats.size())); ++i)
            if (HasRun(heats[size_t(i)]))
                points = std::min<quint32>(points + heats[size_t(i)]->Points, kMaxPoints);
        data->Points = quint16(points);
        // Laps and times come from the best-ranked heat alone, not from a sum.
        if (!heats.empty() && HasRun(heats.front()) && heats.front()->RunResult()) {
            const TKVX_Result* first = heats.front()->RunResult();
            data->Laps = qint32(first->Laps);
            data->BestLap.SetValue(first->BestLap.Value());
            data->BestNTime.SetValue(first->BestLap.Value());
            data->TotalTime.SetValue(first->TotalTime.Value());
        }
        QString summary;
        for (int i = 0; i < int(heats.size()); ++i) {
            const TKVX_Heat* heat = heats[size_t(i)];
            const QString value = heat->HasRun ? QString::number(heat->Points) : QStringLiteral("-");
            // E.g. heats 2 (10 points), 1 (8) and 3 (not run) with 2 counted read "<b>2</b>:10,
            // <b>1</b>:8 [<b>3</b>:-]".
            summary = SummaryItem(summary + QStringLiteral("<b>%1</b>:%2").arg(heat->Number).arg(value), i, counted,
                                  int(heats.size()));
        }
        data->RoundSummary = summary;
    }
}

void TRace_FinalTable::SumFinalLapsAndTime(TKVX_Group* group, int counted) {
    for (TKVX_UserAdds* entry : group->Members()) {
        if (!entry)
            continue;
        auto& heats = Heats(entry);
        // Heats are sorted best first by laps and time, so the counted ones are the best ones.
        std::stable_sort(heats.begin(), heats.end(), HeatLapsAndTimeBefore);
        TKVX_ReportData* data = entry->ReportData();
        data->Reset();
        qint64 laps = 0, total = 0;
        quint32 best = 0; // the best lap of the counted heats stands in the best-n column
        for (int i = 0; i < std::min<int>(counted, int(heats.size())); ++i) {
            const TKVX_Heat* heat = heats[size_t(i)];
            if (!HasRun(heat))
                continue;
            laps += HeatLaps(heat);
            total += HeatTotalTime(heat);
            const quint32 lap = heat->RunResult() ? heat->RunResult()->BestLap.Value() : 0;
            if (lap > 0 && (best == 0 || lap < best))
                best = lap;
        }
        // Sums are kept in 64 bits and capped to the field ranges before storing.
        data->Laps = qint32(std::min<qint64>(laps, 0x7FFFFFFF));
        data->TotalTime.SetValue(quint32(std::min<qint64>(total, 0xFFFFFFFFll)));
        data->BestLap.SetValue(best);
        data->BestNTime.SetValue(best);
        QString summary;
        for (int i = 0; i < int(heats.size()); ++i) {
            const TKVX_Heat* heat = heats[size_t(i)];
            // Only heat numbers are listed, e.g. "3, 1 [2]" with 2 of 3 counted; a heat that did
            // not run shows "-".
            const QString value = heat->HasRun ? QString::number(heat->Number) : QStringLiteral("-");
            summary = SummaryItem(summary + value, i, counted, int(heats.size()));
        }
        data->RoundSummary = summary;
    }
}

void TRace_FinalTable::SortGroupByPoints(TKVX_Group* group, int counted, TDirection direction, int tieBreakMode) {
    std::vector<TKVX_UserAdds*> order = group->DisplayOrder();
    const auto qualyDirection =
        direction == kMoreIsBetter ? TRace_QualyTable::kDescending : TRace_QualyTable::kAscending;
    BubbleSort(order, [&](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        const quint16 pa = a->ReportData()->Points, pb = b->ReportData()->Points;
        if (pa != pb)
            return direction == kMoreIsBetter ? pb > pa : pb < pa;
        // Equal points fall to the qualifying table's tie break over the cached, already sorted
        // heat vectors.
        return TRace_QualyTable::CompareTieHeats(HeatsOf(a), HeatsOf(b), counted, tieBreakMode, qualyDirection);
    });
    group->SetOrder(order);
}
