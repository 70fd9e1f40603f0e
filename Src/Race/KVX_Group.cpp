/*
 * Keeps a group's line-up in two views: FMembers, whose positions set the car numbers, and FOrder,
 * the display order, with FProvisional owning the auto-created entries among them. Entries join
 * through AddParticipant, which calls InsertAt or Append, and InsertAt calls Renumber and
 * FreeCarNumber. RemoveAt zeroes an entry's number, drops it from both views and hands back
 * ownership through TakeOwned. Lap rows are deleted or moved both in table "laps" and among the
 * lap store's rows that wait to be written. SelectHeat sets the current heat, and
 * MemberHeatOfRound maps it to each member's own heat for MarkHeatRun and SortByBestN.
 */
#include "KVX_Group.h"

#include "Core.h"
#include "Core_Language.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TextIds.h"
#include "KVX_DbValue.h"
#include "KVX_F_Scheme.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Rule.h"
#include "KVX_T_Scheme.h"
#include "KVX_TransponderNumber.h"
#include "KVX_UserAdds.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"
#include "Race_LapStore.h"
#include "Race_Utils.h"

#include <algorithm>

namespace {
// The table of every row operation here and the table named in range errors of "g_nr".
const char* const kTable = "groups";

// The live counters' laps rows that wait to be written, or nullptr.
TRace_LapStore* LapStore() {
    // Without a core or race manager there is no lap store, and the lap helpers then change only
    // the database rows.
    return Core && Core->RaceManager() ? &Core->RaceManager()->LapStore() : nullptr;
}

QString Text(int id) {
    TCore_Language* language = Core ? Core->Language() : nullptr;
    // Without a language the id is shown in hex, so id 26 gives "0x1a".
    return language ? language->GetText(id) : SafeFormat("0x%x", {id});
}

quint32 BestLapOf(const TKVX_UserAdds* entry) {
    const TCore_RaceResults* results = entry->CurrentResults();
    // 0 stands for no best lap, whether the entry has no results or no lap yet.
    return results ? results->BestLap.Value() : 0;
}
} // namespace

TKVX_Group::TKVX_Group() {
    // Only the row fields are set; members, heats and rule start empty.
    Clear();
}

TKVX_Group::~TKVX_Group() {
    // Members' heats are not ours; drop the references before the owned entries go.
    FCurrentHeat = nullptr;
    FOrder.clear();
    // FProvisional is destroyed after this body runs, so the owned provisional entries are freed
    // only after both views that refer to them are empty.
    FMembers.Clear();
}

void TKVX_Group::Clear() {
    RaceKind = 6;
    Number = 0;
    FinalLetterIndex = 26;
    FinalLevel = 1;
    FinalNumber = 1;
}

void TKVX_Group::Reset() {
    // The current heat points into the lists freed next, so it is cleared first.
    FCurrentHeat = nullptr;
    FTrainingHeats.FreeAll();
    FQualyHeats.FreeAll();
    FFinalHeats.FreeAll();
    FMembers.Clear();
    FOrder.clear();
    // Provisional entries belong to no one else: they go with the line-up.
    FProvisional.clear();
}

TDbColumns TKVX_Group::Columns() const {
    TDbColumns columns;
    // Only kinds 2, 3 and 4 write "g_type", as 0, 1 and 2; a group with kind 6 writes no type
    // column.
    switch (RaceKind) {
    case 2:
        columns.append({"g_type", 0});
        break;
    case 3:
        columns.append({"g_type", 1});
        break;
    case 4:
        columns.append({"g_type", 2});
        break;
    default:
        break;
    }
    // A number above 2147483647 is written clamped and logged, not failed.
    columns.append(UnsignedColumn(kTable, "g_nr", Number));
    columns.append({"g_f_char", FinalLetter(FinalLetterIndex)});
    columns.append({"g_sf_nr", int(FinalLevel)});
    columns.append({"g_f_nr", int(FinalNumber)});
    return columns;
}

quint32 TKVX_Group::Insert() {
    return InsertRow(kTable, Columns());
}

bool TKVX_Group::Update() {
    return UpdateRow(kTable, Columns(), true);
}

bool TKVX_Group::Delete() {
    return DeleteRow(kTable);
}

bool TKVX_Group::ReadKey() {
    return ReadKeyByFKey(kTable);
}

bool TKVX_Group::AddParticipant(int index, TKVX_UserAdds* entry) {
    // The checks run in this order: null, already a member, then another ordinary entry of the
    // same person.
    if (!entry || Contains(entry) || MemberOfPerson(entry))
        return false;
    if (index < 0) {
        // Example: with members A, B and provisional P, the entry goes in at index 2 ahead of P.
        // Renumber then gives A 1, B 2 and the entry 3. If P had 3, he moves to the smallest free
        // number, 4.
        const int firstProvisional = FirstAutoCreatedIndex();
        if (firstProvisional >= 0)
            return InsertAt(firstProvisional, entry);
        // Append sets number index + 1 without checking it, so the limit is tested here: with 255
        // members the next one would get 256.
        if (FMembers.Count() >= int(kMaxCarNumber)) {
            LogRecordError(QString("Group %1 is full: no member added").arg(Key));
            return false;
        }
        Append(entry);
        return true;
    }
    return InsertAt(index, entry);
}

TKVX_UserAdds* TKVX_Group::MemberOfPerson(const TKVX_UserAdds* entry) const {
    // A user key of 0 means no person, and such an entry never clashes with anyone.
    if (!entry || entry->UserKey == 0)
        return nullptr;
    // Provisional members are skipped, so a person's ordinary entry can join beside a provisional
    // of the same key.
    for (TKVX_UserAdds* member : FMembers)
        if (member && member != entry && !member->AutoCreated && member->UserKey == entry->UserKey)
            return member;
    return nullptr;
}

TKVX_UserAdds* TKVX_Group::ProvisionalOf(const TKVX_UserAdds* entry) const {
    if (!entry)
        return nullptr;
    for (TKVX_UserAdds* member : FMembers) {
        if (!member || member == entry || !member->AutoCreated)
            continue;
        const QString joined = TKVX_TransponderNumber::Normalized(member->Transponder1);
        // A provisional with no transponder number, or with "0", matches no entry. An entry's
        // empty slot therefore never matches either.
        if (joined.isEmpty() || joined == QStringLiteral("0"))
            continue;
        for (const QString* slot : {&entry->Transponder1, &entry->Transponder2, &entry->Transponder3,
                                    &entry->Transponder4, &entry->TempTransponder})
            if (TKVX_TransponderNumber::Normalized(*slot) == joined)
                return member;
    }
    return nullptr;
}

TKVX_UserAdds* TKVX_Group::DriverOfPerson(quint32 userKey, const QString& transponder) const {
    // Only provisional members of a known person are searched.
    if (userKey == 0)
        return nullptr;
    for (TKVX_UserAdds* member : FMembers)
        if (member && member->AutoCreated && member->UserKey == userKey &&
            TKVX_TransponderNumber::Same(member->Transponder1, transponder))
            return member;
    return nullptr;
}

bool TKVX_Group::TakeOverProvisional(TKVX_UserAdds* provisional, TKVX_UserAdds* entry) {
    if (!provisional || !entry || provisional == entry || !provisional->AutoCreated || entry->AutoCreated ||
        !Contains(provisional) || !Contains(entry))
        return false;
    // From is 0 when the provisional has no pilot id and so no rows to move; the takeover then
    // goes on without touching laps.
    const quint32 from = PilotIdOf(provisional);
    const quint32 to = PilotIdOf(entry);
    // Without a pilot id of his own the entry could not carry the rows: both stay.
    if (from != 0 && (to == 0 || !MovePilotLaps(Key, from, to)))
        return false;
    // Only the before-start state is carried over. A provisional in any other state leaves the
    // entry's state as it is.
    const TCore_RaceResults* before = provisional->CurrentResults();
    TCore_RaceResults* after = entry->CurrentResults();
    if (before && after && before->State() == TCore_RaceResults::kBeforeStart)
        after->SetState(TCore_RaceResults::kBeforeStart);
    // His rows are the entry's now: nothing of his is deleted.
    return RemoveAutoCreated(provisional, true);
}

int TKVX_Group::FirstAutoCreatedIndex() const {
    // Scans in member order, not display order.
    for (int i = 0; i < FMembers.Count(); ++i)
        if (FMembers.GetItem(i)->AutoCreated)
            return i;
    return -1;
}

int TKVX_Group::Append(TKVX_UserAdds* entry) {
    // The track is set before the entry is stored, so its heats take the group's track.
    entry->SetTrack(FTrack);
    const int index = FMembers.Add(entry);
    // Position 1-based: the third member gets car number 3, whatever the others hold.
    entry->SetCarNumberInGroup(quint32(index + 1), RaceKind);
    FOrder.push_back(entry);
    return index;
}

int TKVX_Group::AppendProvisional(std::unique_ptr<TKVX_UserAdds> entry) {
    // The raw pointer is taken before the move empties entry. The group owns the entry before it
    // becomes a member.
    TKVX_UserAdds* raw = entry.get();
    FProvisional.push_back(std::move(entry));
    return Append(raw);
}

bool TKVX_Group::InsertAt(int index, TKVX_UserAdds* entry) {
    entry->SetTrack(FTrack);
    FMembers.Insert(index, entry);
    // Whatever the index, the new member shows last in the display order.
    FOrder.push_back(entry);
    if (Renumber())
        return true;
    // No car number is left for him: he does not join, and the others get their numbers back.
    LogRecordError(QString("Group %1 is full: no member added").arg(Key));
    // Undo in reverse order. The entry's number is zeroed so it keeps none of this group's
    // numbers, and the rest are renumbered back.
    FOrder.pop_back();
    FMembers.Delete(FMembers.IndexOf(entry));
    entry->SetCarNumberInGroup(0, RaceKind);
    Renumber();
    return false;
}

bool TKVX_Group::Renumber() {
    // Ordinary members are numbered first, 1 to their count in member order. Example: [A, P with
    // 2, B] gives A 1 and B 2. P's 2 is then taken, so he gets 3.
    quint32 next = 0;
    for (int i = 0; i < FMembers.Count(); ++i) {
        TKVX_UserAdds* member = FMembers.GetItem(i);
        // Stops at the first failure, so numbers set up to then stay. InsertAt renumbers again
        // after taking the entry out.
        if (!member->AutoCreated && !member->SetCarNumberInGroup(++next, RaceKind))
            return false;
    }
    // A provisional driver keeps the number he raced with unless an ordinary member now has it.
    for (int i = 0; i < FMembers.Count(); ++i) {
        TKVX_UserAdds* member = FMembers.GetItem(i);
        if (!member->AutoCreated)
            continue;
        // Provisionals not yet handled still hold their old numbers, so an earlier provisional
        // cannot take a later one's number.
        const quint32 number = FreeCarNumber(member->CarNumberInGroup(RaceKind), member);
        if (number == 0 || !member->SetCarNumberInGroup(number, RaceKind))
            return false;
    }
    return true;
}

quint32 TKVX_Group::FreeCarNumber(quint32 wanted, const TKVX_UserAdds* except) const {
    // The except entry is left out so that a member's own number does not count as taken against
    // it.
    const auto taken = [&](quint32 number) {
        for (const TKVX_UserAdds* member : FMembers)
            if (member != except && member->CarNumberInGroup(RaceKind) == number)
                return true;
        return false;
    };
    // A wanted value of 0 or above 255 falls through to the search. Example: with 1, 2 and 4
    // taken, wanted 2 gives 3.
    if (wanted >= 1 && wanted <= kMaxCarNumber && !taken(wanted))
        return wanted;
    for (quint32 number = 1; number <= kMaxCarNumber; ++number)
        if (!taken(number))
            return number;
    return 0;
}

std::unique_ptr<TKVX_UserAdds> TKVX_Group::TakeOwned(TKVX_UserAdds* entry) {
    // Ordinary entries are not in FProvisional, so they come back as nullptr and stay with their
    // owner.
    const auto it = std::find_if(FProvisional.begin(), FProvisional.end(),
                                 [entry](const std::unique_ptr<TKVX_UserAdds>& owned) { return owned.get() == entry; });
    if (it == FProvisional.end())
        return nullptr;
    std::unique_ptr<TKVX_UserAdds> owned = std::move(*it);
    FProvisional.erase(it);
    return owned;
}

std::unique_ptr<TKVX_UserAdds> TKVX_Group::RemoveAt(int index) {
    TKVX_UserAdds* entry = FMembers.GetItem(index);
    if (!entry)
        return nullptr;
    // The other members are not renumbered, so a gap can stay until the next Renumber.
    entry->SetCarNumberInGroup(0, RaceKind);
    const auto inOrder = std::find(FOrder.begin(), FOrder.end(), entry);
    if (inOrder != FOrder.end())
        FOrder.erase(inOrder);
    FMembers.Delete(index);
    return TakeOwned(entry);
}

std::unique_ptr<TKVX_UserAdds> TKVX_Group::Remove(TKVX_UserAdds* entry) {
    // A non-member's index is -1.
    return RemoveAt(FMembers.IndexOf(entry));
}

bool TKVX_Group::RemoveAutoCreated(TKVX_UserAdds* entry, bool keepLaps) {
    if (!entry || !entry->AutoCreated || !Contains(entry))
        return false;
    // Laps are deleted before the removal, so a failed delete leaves the entry a member.
    if (!keepLaps && !DeletePilotLaps(Key, PilotIdOf(entry)))
        return false;
    std::unique_ptr<TKVX_UserAdds> owned = Remove(entry);
    entry->AutoCreated = false;
    // Dropping the owned entry frees its person and its heats with their live results.
    return owned != nullptr;
}

bool TKVX_Group::Contains(const TKVX_UserAdds* entry) const {
    return FMembers.IndexOf(entry) >= 0;
}

TKVX_UserAdds* TKVX_Group::OrderItem(int index) const {
    return index >= 0 && index < OrderCount() ? FOrder[size_t(index)] : nullptr;
}

bool TKVX_Group::SetOrder(const std::vector<TKVX_UserAdds*>& order) {
    // Pointer equality decides, so a list of another length fails. A member given twice in place
    // of another also fails, as [A, A] against [A, B].
    if (!std::is_permutation(order.begin(), order.end(), FOrder.begin(), FOrder.end()))
        return false;
    FOrder = order;
    return true;
}

void TKVX_Group::MoveInOrder(int from, int to) {
    if (from < 0 || from >= OrderCount() || to < 0 || to >= OrderCount() || from == to)
        return;
    TKVX_UserAdds* entry = FOrder[size_t(from)];
    // Erase then insert shifts the entries in between. From 0 to 2 turns [A, B, C] into [B, C, A].
    FOrder.erase(FOrder.begin() + from);
    FOrder.insert(FOrder.begin() + to, entry);
}

quint32 TKVX_Group::PilotIdOf(const TKVX_UserAdds* entry) const {
    // Finals take the pilot id of the group's final level, because one entry has a separate pilot
    // per final level; other kinds take the id of the race kind.
    return RaceKind == 4 ? entry->PilotIdFor(FinalLevel, 4) : entry->PilotId(RaceKind);
}

bool TKVX_Group::StorePositions() const {
    TdmFFClient* client = Client();
    if (!client)
        return false;
    bool ok = true;
    // ExecSql comes first in the expression, so every member's row is still written after an
    // earlier failure.
    for (const TKVX_UserAdds* entry : FMembers)
        ok = client->ExecSql("update pilot set p_pos = ? where key = ?;",
                             {qint64(entry->CarNumberInGroup(RaceKind)), qint64(PilotIdOf(entry))}) &&
             ok;
    return ok;
}

bool TKVX_Group::DeletePilotLaps(quint32 groupKey, quint32 pilotId) {
    TdmFFClient* client = Client();
    if (!client ||
        !client->ExecSql("DELETE from laps where group_id = ? and pilot_id = ?;", {qint64(groupKey), qint64(pilotId)}))
        return false;
    // Waiting rows are dropped only after the database delete succeeded.
    if (TRace_LapStore* store = LapStore())
        store->DeletePilot(groupKey, pilotId);
    return true;
}

bool TKVX_Group::MovePilotLaps(quint32 groupKey, quint32 fromPilotId, quint32 toPilotId) {
    TdmFFClient* client = Client();
    if (!client || !client->ExecSql("UPDATE laps SET pilot_id = ? where group_id = ? and pilot_id = ?;",
                                    {qint64(toPilotId), qint64(groupKey), qint64(fromPilotId)}))
        return false;
    // Waiting rows are moved only after the database update succeeded, so they keep the same pilot
    // id as the table.
    if (TRace_LapStore* store = LapStore())
        store->MovePilot(groupKey, fromPilotId, toPilotId);
    return true;
}

void TKVX_Group::EnsureHeats(TKVX_HeatList& heats, int n) {
    // Heats are never removed, and an n at or below the count does nothing.
    while (heats.Count() < n) {
        auto heat = std::make_unique<TKVX_Heat>();
        heat->SetTrack(FTrack);
        heat->CreateHeatData();
        heat->Number = heats.Count() + 1;
        // The list takes the heat once released, and the heat is freed with the list.
        heats.Add(heat.release());
    }
}

void TKVX_Group::EnsureTrainingHeats(int n) {
    EnsureHeats(FTrainingHeats, n);
    // Only current members grow their heats; a member added later is not grown here.
    for (TKVX_UserAdds* entry : FMembers)
        entry->EnsureTrainingHeats(n);
}

void TKVX_Group::EnsureQualyHeats(int n) {
    EnsureHeats(FQualyHeats, n);
    for (TKVX_UserAdds* entry : FMembers)
        entry->EnsureQualyHeats(n);
}

void TKVX_Group::EnsureFinalHeats(int n) {
    EnsureHeats(FFinalHeats, n);
    for (TKVX_UserAdds* entry : FMembers)
        entry->EnsureFinalHeats(n);
}

void TKVX_Group::SelectHeat(TKVX_HeatList& heats, int n, int kind) {
    // An n below 1 leaves no current heat, yet the members are still asked to select heat n.
    FCurrentHeat = n >= 1 ? heats.Get(n - 1) : nullptr;
    for (TKVX_UserAdds* entry : FMembers) {
        switch (kind) {
        case 2:
            entry->SelectTrainingHeat(n);
            break;
        case 3:
            entry->SelectQualyHeat(n);
            break;
        default:
            entry->SelectFinalHeat(n);
            break;
        }
    }
}

void TKVX_Group::SelectTrainingHeat(int n) {
    SelectHeat(FTrainingHeats, n, 2);
}
void TKVX_Group::SelectQualyHeat(int n) {
    SelectHeat(FQualyHeats, n, 3);
}
void TKVX_Group::SelectFinalHeat(int n) {
    SelectHeat(FFinalHeats, n, 4);
}

TKVX_Heat* TKVX_Group::MemberHeatOfRound(const TKVX_UserAdds* entry) const {
    // Ladder finals: the final level picks the heat; letter finals run their heats in rounds.
    if (RaceKind == 4) {
        const bool letters = FRule && FRule->FinalScheme() && FRule->FinalScheme()->FinalType() == 2;
        if (!letters)
            return entry->FinalHeat(FinalSizeIndex(FinalLevel) - 1);
        // Letter finals (scheme type 2) take the heat with the current heat's number. For example,
        // current heat 3 gives the member's final heat at index 2.
        return FCurrentHeat ? entry->FinalHeat(FCurrentHeat->Number - 1) : nullptr;
    }
    if (!FCurrentHeat)
        return nullptr;
    const int index = FCurrentHeat->Number - 1;
    if (RaceKind == 2)
        return entry->TrainingHeat(index);
    if (RaceKind == 3)
        return entry->QualyHeat(index);
    // Kinds other than 2, 3 and 4 have no member heat.
    return nullptr;
}

void TKVX_Group::MarkHeatRun() {
    // A heat made without CreateHeatData has no data to mark.
    if (FCurrentHeat && FCurrentHeat->HeatData()) {
        FCurrentHeat->HeatData()->Started = true;
        FCurrentHeat->HeatData()->EndTime = TClock::Current().Now();
    }
    // Members are marked even without a current heat when their heat comes from the final level.
    for (const TKVX_UserAdds* entry : FMembers)
        if (TKVX_Heat* heat = MemberHeatOfRound(entry))
            heat->HasRun = true;
}

void TKVX_Group::ClearActiveTransponders() {
    for (TKVX_UserAdds* entry : FMembers)
        entry->SetActiveTransponder(QString());
}

void TKVX_Group::SortLive(int mode, bool recompute) {
    // An unknown mode leaves the order unchanged, and recompute matters only for best n.
    switch (mode) {
    case kSortByCarNumber:
        SortByCarNumber();
        break;
    case kSortByBestLap:
        SortByBestLap();
        break;
    case kSortByBestN:
        SortByBestN(recompute);
        break;
    default:
        break;
    }
}

void TKVX_Group::SortByCarNumber() {
    const int kind = RaceKind;
    BubbleSort(FOrder, [kind](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        // The predicate is true when a, ahead of b, is out of place, here when its car number is
        // larger. The order thus runs up by car number, and equal numbers keep their places.
        return b->CarNumberInGroup(kind) < a->CarNumberInGroup(kind);
    });
}

void TKVX_Group::SortByBestLap() {
    BubbleSort(FOrder, [](const TKVX_UserAdds* a, const TKVX_UserAdds* b) {
        const quint32 ta = BestLapOf(a);
        const quint32 tb = BestLapOf(b);
        // The fastest lap comes first, and entries with no lap go last. Times 0, 31000 and 29500
        // come out as 29500, 31000, 0, and two entries without laps keep their order.
        return (ta > 0 && tb > 0 && ta > tb) || (ta == 0 && tb > 0);
    });
}

void TKVX_Group::SortByBestN(bool recompute) {
    // n and variant of the scheme of the group's race kind (finals rank by the best lap).
    quint32 n = 0;
    int variant = 0;
    if (RaceKind == 3 && FRule && FRule->QualyScheme()) {
        n = FRule->QualyScheme()->BestN;
        variant = FRule->QualyScheme()->BestNVariant;
    } else if (RaceKind == 2 && FRule && FRule->TrainingScheme()) {
        n = quint32(FRule->TrainingScheme()->BestNUsed());
        variant = FRule->TrainingScheme()->BestNVariant;
    }
    // Finals, and groups without a scheme, get n = 1, so n is never 0 as a divisor.
    n = std::max<quint32>(n, 1);

    // Each entry's results are looked up once; the sort compares many pairs.
    struct TRanked {
        TKVX_UserAdds* Entry;
        const TCore_RaceResults* Results;
    };
    std::vector<TRanked> ranked;
    ranked.reserve(FOrder.size());
    for (TKVX_UserAdds* entry : FOrder) {
        const TKVX_Heat* heat = MemberHeatOfRound(entry);
        TCore_RaceResults* results = heat ? heat->Results() : nullptr;
        ranked.push_back({entry, results});
        // Entries without results or valid laps still take part in the sort, but their averages
        // are left alone.
        if (!results || results->ValidLapCount() == 0)
            continue;
        if (recompute)
            results->BestNTime.SetValue(SumBestLaps(results, n, variant));
        else if (RaceKind == 4)
            continue;
        // With n = 3, 5 laps and best-n time 90000, the average is 30000. With 2 laps (both valid)
        // and 61000 it is 30500, since then the valid lap count is the divisor.
        const quint32 divisor = results->Laps > n ? n : quint32(results->ValidLapCount());
        results->BestNAverage.SetValue(results->BestNTime.Value() / divisor);
    }

    BubbleSort(ranked, [n](const TRanked& a, const TRanked& b) {
        const TCore_RaceResults* ra = a.Results;
        const TCore_RaceResults* rb = b.Results;
        // A pair with a missing result is never swapped.
        if (!ra || !rb)
            return false;
        const quint32 la = ra->Laps;
        const quint32 lb = rb->Laps;
        const quint32 ta = ra->BestNTime.Value();
        const quint32 tb = rb->BestNTime.Value();
        // Fewer than n laps goes behind n or more: with n = 3, an entry with 2 laps moves behind
        // one with 4.
        if (la < n && lb >= n)
            return true;
        if (la >= n && lb >= n)
            return ta > tb;
        if (la < n && lb < n) {
            if (la == 0)
                return lb > 0;
            if (lb == 0)
                return false;
            // Among short entries, more laps rank first, equal laps go by time, and 0 laps go
            // last.
            return la == lb ? ta > tb : la < lb;
        }
        return false;
    });
    for (size_t i = 0; i < ranked.size(); ++i)
        FOrder[i] = ranked[i].Entry;
}

QString TKVX_Group::DisplayName() const {
    switch (RaceKind) {
    case 2:
    case 3:
        // Training and qualifying show the language's word for group with the number.
        return SafeFormat("%s %d", {Text(TextId::kGroup), Number});
    case 4:
        return FinalName();
    default:
        return QString();
    }
}

QString TKVX_Group::FinalName() const {
    return SafeFormat("%s - %s", {FinalStageName(FinalLevel), FinalLetter(FinalLetterIndex)});
}

QString TKVX_Group::FileTag(int mode) const {
    switch (mode) {
    case 0:
        return IsMainFinal() ? QString("Main")
                             : SafeFormat("h%s_s%d", {FinalLetter(FinalLetterIndex), int(FinalLevel)});
    case 2:
        return SafeFormat("h%s", {FinalLetter(FinalLetterIndex)});
    default:
        return QString();
    }
}
