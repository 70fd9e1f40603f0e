/*
 * Drives the qualifying heats of the section given with SetSection through its current group. At a
 * start, InitHeat prepares each member's counter. Each passing goes through ProcessPassing, which
 * finds the entry by transponder, then by club transponder, else creates a provisional one, stores
 * the lap and refreshes the grid. In a common start, the first completed lap fixes FCommonStart,
 * FCommonStartPassing and FCommonStartTime; StartAllOnFirstLap starts every clock from them,
 * CreateParticipantForTransponder lets late entries join on them, and StoreResults clears them.
 * The grid rows are rebuilt by RefreshGrid, or one at a time by RefreshRowOf, and they reuse texts
 * whose times did not change.
 */
#include "Race_QualyRaceManager.h"

#include "Core.h"
#include "Core_CarNumberManager.h"
#include "Core_MasterData.h"
#include "Core_RaceConfig.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "Core_TxManager.h"
#include "Data_Interface.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Club.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_Lap.h"
#include "KVX_LapTime.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_Clock.h"
#include "Race_GroupManager.h"
#include "Race_TableManager.h"
#include "Race_Utils.h"

#include <QSqlRecord>
#include <algorithm>

namespace {

// Bounds both the car number a provisional participant may ask for and the number of participants
// a group may hold.
constexpr quint32 kMaxCarNumber = 255;

// Null while no Core exists, so every caller checks the result before using it.
TCore_RaceManager* Manager() {
    return Core ? Core->RaceManager() : nullptr;
}

// Falls back to a Qt warning when there is no race manager to take the report.
void ReportError(const QString& text) {
    if (TCore_RaceManager* manager = Manager())
        manager->ReportError(text);
    else
        qWarning("%s", qPrintable(text));
}

QString ShortText(quint32 ms) {
    return TKVX_LapTime(ms).ToShortText();
}
// The long form is used only for the total (absolute) time column.
QString LongText(quint32 ms) {
    return TKVX_LapTime(ms).ToLongText();
}

// True when the group's current heat has heat data whose Started flag is set; false when there is
// no current heat or it has no heat data.
bool HeatFinished(const TKVX_Group* group) {
    const TKVX_Heat* heat = group->CurrentHeat();
    return heat && heat->HeatData() && heat->HeatData()->Started;
}

} // namespace

// 0 when there is no group or no current heat; callers clamp the result with max(…, 0) or max(…,
// 1).
int TRace_QualyRaceManager::CurrentHeatNumber(const TKVX_Group* group) {
    return group && group->CurrentHeat() ? group->CurrentHeat()->Number : 0;
}

// Resets the section, the form and the common-start state; the grid model is left as it is.
void TRace_QualyRaceManager::Init() {
    FRaceForm = nullptr;
    FSection = nullptr;
    FCommonStart = false;
    FCommonStartPassing = 0;
    FCommonStartTime = QDateTime();
}

TKVX_Group* TRace_QualyRaceManager::CurrentGroup() const {
    if (!FSection || !FSection->QualyGroupManager())
        return nullptr;
    return FSection->QualyGroupManager()->CurrentGroup();
}

TKVX_H_Scheme* TRace_QualyRaceManager::Scheme() const {
    return FSection && FSection->Rule() ? FSection->Rule()->QualyScheme() : nullptr;
}

quint8 TRace_QualyRaceManager::CountMode() const {
    return Scheme() ? quint8(Scheme()->EndMode()) : 0;
}

// A negative extra time in the scheme is clamped to 0 (no limit). For example, -5 becomes 0.
quint32 TRace_QualyRaceManager::ExtraSeconds() const {
    return Scheme() ? quint32(std::max(Scheme()->ExtraTimeSeconds(), 0)) : 0;
}

quint16 TRace_QualyRaceManager::TargetLaps() const {
    return Scheme() ? Scheme()->TargetLaps : 0;
}

// Without a scheme, an individual start (1) is assumed.
int TRace_QualyRaceManager::StartMode() const {
    return Scheme() ? Scheme()->StartMode() : 1;
}

// The result is false only without a group; a group with no current heat still gives true, with
// heat number 0.
bool TRace_QualyRaceManager::RowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const {
    heatNumber = quint32(std::max(CurrentHeatNumber(group), 0));
    return group != nullptr;
}

// Reads the heat data's own HeatNumber rather than the heat's Number; it is 0 when the heat has no
// data.
bool TRace_QualyRaceManager::ClearedRowsHeatNumber(const TKVX_Group* group, quint32& heatNumber) const {
    const TKVX_Heat* heat = group ? group->CurrentHeat() : nullptr;
    heatNumber = heat && heat->HeatData() ? heat->HeatData()->HeatNumber : 0;
    return group != nullptr;
}

void TRace_QualyRaceManager::SetLapHeatNumber(TKVX_Lap& lap, const TKVX_Group* group) const {
    lap.HNr = quint32(std::max(CurrentHeatNumber(group), 0));
}

// Qualifying keeps one pilot id per kind on the entry, so the group plays no part.
quint32 TRace_QualyRaceManager::PilotIdOf(const TKVX_UserAdds* entry, const TKVX_Group* group) const {
    Q_UNUSED(group);
    return entry->PilotId(Kind());
}

void TRace_QualyRaceManager::SetProvisionalPilotId(TKVX_UserAdds* entry, const TKVX_Group* group,
                                                   quint32 pilotId) const {
    Q_UNUSED(group);
    entry->SetPilotId(pilotId, Kind());
}

// Without a scheme, the ranking is by best lap, with no best n and no later-round ordering. A
// best-n column of 1 selects the average.
TRace_QualyRaceManager::TRanking TRace_QualyRaceManager::Ranking() const {
    const TKVX_H_Scheme* scheme = Scheme();
    if (!scheme)
        return {};
    return {scheme->RankingMode(), scheme->BestN, scheme->BestNVariant, scheme->BestNColumn == 1,
            scheme->LaterRoundOrder};
}

// Only in best-n mode, and once at least one valid lap exists; otherwise BestNTime keeps its
// value.
void TRace_QualyRaceManager::UpdateBestN(TCore_RaceResults* results) const {
    const TRanking ranking = Ranking();
    if (ranking.Mode == 1 && results->ValidLapCount() >= 1)
        results->BestNTime.SetValue(SumBestLaps(results, ranking.BestN, ranking.BestNVariant));
}

// Ranking mode 0 sorts by best lap and any other mode by best n; the flag is false here and true
// in SortRunning.
void TRace_QualyRaceManager::SortFinished(TKVX_Group* group) const {
    group->SortLive(Ranking().Mode == 0 ? TKVX_Group::kSortByBestLap : TKVX_Group::kSortByBestN, false);
}

void TRace_QualyRaceManager::SortRunning(TKVX_Group* group) const {
    group->SortLive(Ranking().Mode == 0 ? TKVX_Group::kSortByBestLap : TKVX_Group::kSortByBestN, true);
}

// Car-number order is always applied first, so heat 1, or a later-round order of 0, shows the grid
// by car number. From heat 2 on, order 1 re-sorts by the previous heat and order 2 by the
// standings.
void TRace_QualyRaceManager::OrderBeforeStart(TKVX_Group* group) {
    group->SortLive(TKVX_Group::kSortByCarNumber, false);
    if (CurrentHeatNumber(group) > 1) {
        const int order = Ranking().LaterRoundOrder;
        if (order == 1)
            OrderByPreviousHeat(group);
        else if (order == 2)
            OrderByStandings(group);
    }
}

// For example, at position 3 with car 17, qualifying shows 17; a kind that numbers by position
// shows 3.
void TRace_QualyRaceManager::SetRowNumbers(TRace_GridModel::TRow& row, const TKVX_UserAdds* entry, int position) const {
    row.VehicleNr = entry->CarNumber(Kind());
    row.Number = NumbersByPosition() ? quint32(position) : row.VehicleNr;
}

// By position, a group of 4 asks for 5. Otherwise the car number manager's number for the
// transponder is used; without Core or that manager the result is 0, which means none is left.
quint32 TRace_QualyRaceManager::WantedCarNumber(const TKVX_Group* group, const QString& transponder) const {
    if (NumbersByPosition())
        return quint32(group->ParticipantCount() + 1);
    TCore_CarNumberManager* carNumbers = Core ? Core->CarNumberManager() : nullptr;
    return carNumbers ? carNumbers->GetNumber(transponder) : 0;
}

// By position, the name is the untrimmed transponder text. With master data, the person key comes
// from the entry whose first transponder matches, and the name is resolved there. Otherwise the
// trimmed transponder is the name.
bool TRace_QualyRaceManager::NameProvisional(TKVX_User* user, const QString& transponder, quint32& personKey) const {
    personKey = 0;
    if (NumbersByPosition()) {
        user->LastName = transponder;
        return false;
    }
    if (const TCore_MasterData* master = Core ? Core->MasterData() : nullptr) {
        if (const TKVX_UserAdds* entry = master->EntryOfTransponder1(transponder))
            personKey = entry->UserKey;
        return master->ResolveParticipantName(user, transponder);
    }
    user->LastName = transponder.trimmed();
    return false;
}

// At least one round exists without a scheme, and heat 1 is selected when the group has no current
// heat.
void TRace_QualyRaceManager::PrepareProvisionalHeats(TKVX_UserAdds* entry, const TKVX_Group* group) const {
    entry->EnsureQualyHeats(Scheme() ? Scheme()->Rounds : 1);
    entry->SelectQualyHeat(std::max(CurrentHeatNumber(group), 1));
}

void TRace_QualyRaceManager::SelectHeatOfKind(TKVX_Group* group, int n) const {
    group->SelectQualyHeat(n);
}

// The table is recalculated only when a race manager exists; otherwise the section's standings are
// returned as last computed. FSection must be set.
TKVX_UserAddsList* TRace_QualyRaceManager::CalcStandings() {
    if (TCore_RaceManager* manager = Manager())
        manager->TableManager()->CalcQualyTable(FSection);
    return &FSection->QualyStandings();
}

// Members without current results are skipped. A start mode other than 0 or 1 prepares no counter
// but still stamps the run start key.
void TRace_QualyRaceManager::InitHeat(quint32 raceTimeS, quint8 endMode, quint32 runStartKey) {
    const TKVX_Group* group = CurrentGroup();
    if (!group)
        return;
    const quint32 extraS = ExtraSeconds();
    const quint16 targetLaps = TargetLaps();
    const int startMode = StartMode();
    const int kind = Kind();
    for (TKVX_UserAdds* entry : group->Members()) {
        TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr;
        if (!results)
            continue;
        if (startMode == 0)
            results->InitHeat(raceTimeS, extraS, kind, endMode, targetLaps);
        else if (startMode == 1)
            results->InitHeatStarted(raceTimeS, 0, true, targetLaps, endMode, kind, extraS);
        results->SetRunStartKey(runStartKey);
    }
}

// Lookup gives a 1-based position, so a result of 3 picks participant index 2. When club
// transponders are off or unavailable, clubIndex is left untouched.
TKVX_UserAdds* TRace_QualyRaceManager::ClubMember(TKVX_Group* group, const QString& transponder, int& clubIndex) const {
    TCore_TxManager* clubTransponders = Core ? Core->TxManager() : nullptr;
    const TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    if (!UsesClubTransponders() || !clubTransponders || !config || !config->ClubTxEnabled)
        return nullptr;
    clubIndex = clubTransponders->Lookup(transponder);
    TKVX_UserAdds* member = clubIndex > 0 ? group->GetParticipant(clubIndex - 1) : nullptr;
    if (!member) {
        // A position that names no member of the group matched nothing.
        clubIndex = 0;
        return nullptr;
    }
    member->SetActiveTransponder(transponder);
    return member;
}

// The group key and heat number are stamped on the lap before the lookup, so the lap carries them
// even when no entry comes back.
TKVX_UserAdds* TRace_QualyRaceManager::ProcessPassing(TKVX_Lap& lap, quint8 heatState, int& clubIndex) {
    TKVX_Group* group = CurrentGroup();
    if (!FSection || !group)
        return nullptr;
    const int startMode = StartMode();
    const int kind = Kind();
    lap.GroupId = group->Key;
    SetLapHeatNumber(lap, group);

    TKVX_UserAdds* entry = group->Members().FindByTransponder(lap.TxNr);
    if (!entry)
        entry = ClubMember(group, lap.TxNr, clubIndex);
    const bool created = !entry;
    if (!entry) {
        // After time over, or without a heat, an unknown transponder creates nobody.
        if (heatState == TCore_RaceManager::kTimeOver || heatState == TCore_RaceManager::kNoHeat)
            return nullptr;
        entry = CreateParticipantForTransponder(group, lap.TxNr, startMode);
        if (!entry)
            return nullptr;
    }
    // The lap takes the entry's pilot id and car number before it is stored, because the stored
    // row carries them.
    lap.PilotId = PilotIdOf(entry, group);
    lap.CarNr = entry->CarNumber(kind);
    if (lap.StaleTime) {
        // Its time is not on the heat's clock: a row for the record, nothing more (a new
        // transponder's participant joins without a start or a lap).
        if (TCore_RaceResults* results = entry->CurrentResults(); results && !results->AddStalePassing(lap))
            ReportError(QStringLiteral("The passing of car %1 (transponder %2) could not be stored.")
                            .arg(entry->CarNumber(kind))
                            .arg(lap.TxNr));
        // Only a newly created participant changes the grid here.
        if (created)
            RefreshGrid(heatState, true);
        return entry;
    }

    TCore_RaceResults* results = entry->CurrentResults();
    if (results) {
        // A passing while the heat is prepared and its data is not started puts the entry back to
        // before start.
        if (!HeatFinished(group) && heatState == TCore_RaceManager::kPrepared)
            results->SetState(TCore_RaceResults::kBeforeStart);
        bool stored;
        if (startMode == 0) {
            stored = results->AddPassingCommonStart(lap, kind);
            // Storing first lets this passing complete the first lap that may fix the common start
            // for all.
            StartAllOnFirstLap(entry);
        } else {
            stored = results->AddPassingIndividualStart(lap, kind);
        }
        // A failed store is reported, but the best n and the grid are still updated.
        if (!stored)
            ReportError(
                QStringLiteral("The passing of car %1 (transponder %2) could not be stored and was not counted.")
                    .arg(entry->CarNumber(kind))
                    .arg(lap.TxNr));
        UpdateBestN(results);
    }
    RefreshGrid(heatState, true);
    return entry;
}

// Acts once per heat, guarded by FCommonStart, and only when the entry has exactly one lap. The
// common start passing is the time of that first passing, for example 1000 + 42000 = 43000.
// Members whose clock already runs keep it.
void TRace_QualyRaceManager::StartAllOnFirstLap(TKVX_UserAdds* entry) {
    const TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr;
    const TKVX_Group* group = CurrentGroup();
    if (FCommonStart || !results || results->Laps != 1 || !group)
        return;
    FCommonStart = true;
    FCommonStartTime = TClock::Current().Now();
    FCommonStartPassing = results->StartPassing() + results->LastLap.Value();
    for (TKVX_UserAdds* member : group->Members()) {
        TCore_RaceResults* other = member ? member->CurrentResults() : nullptr;
        if (other && !other->ClockStarted())
            other->StartClock(FCommonStartPassing);
    }
}

TKVX_UserAdds* TRace_QualyRaceManager::CreateParticipantForTransponder(TKVX_Group* group, const QString& transponder,
                                                                       int startMode) {
    if (!group)
        return nullptr;
    // Everything that can fail is settled before the entry joins the group.
    const quint32 wanted = WantedCarNumber(group, transponder);
    // The transponder's number for the whole program run, unless a member of the group has it.
    const quint32 carNumber = wanted == 0 || wanted > kMaxCarNumber ? 0 : group->FreeCarNumber(wanted, nullptr);
    if (carNumber == 0) {
        ReportError(
            QStringLiteral("No car number is left for transponder %1: no participant was created.").arg(transponder));
        return nullptr;
    }
    // A group holding 255 members takes no more.
    if (group->ParticipantCount() >= int(kMaxCarNumber)) {
        ReportError(
            QStringLiteral("The group is full: no participant was created for transponder %1.").arg(transponder));
        return nullptr;
    }
    TCore_RaceConfig* config = Core ? Core->RaceConfig() : nullptr;
    // For example, next participant number 7 gives 2000000007; without a config, the base plus 1
    // is used.
    const quint32 pilotId =
        kProvisionalPilotIdBase + quint32(std::max(config ? config->NextParticipantNumber() : 1, 1));

    const int kind = Kind();
    auto user = std::make_unique<TKVX_User>();
    quint32 personKey = 0;
    const bool named = NameProvisional(user.get(), transponder, personKey);

    auto entry = std::make_unique<TKVX_UserAdds>(false);
    entry->Named = named;
    entry->UserKey = personKey;
    entry->AdoptUser(std::move(user));
    PrepareProvisionalHeats(entry.get(), group);
    entry->Transponder1 = transponder;
    entry->AutoCreated = true;

    // The pointer is kept before the move because the group owns the entry from then on; the car
    // number and pilot id are set through it.
    TKVX_UserAdds* created = entry.get();
    group->AppendProvisional(std::move(entry));
    created->SetCarNumber(carNumber, kind);
    SetProvisionalPilotId(created, group, pilotId);

    TCore_RaceResults* results = created->CurrentResults();
    const TCore_RaceManager* manager = Manager();
    const quint32 raceTime = manager ? manager->RaceTime() : 0;
    // Both start modes use the plain InitHeat, with the current race time and the scheme's count
    // mode.
    if (results && (startMode == 0 || startMode == 1)) {
        results->InitHeat(raceTime, ExtraSeconds(), kind, CountMode(), TargetLaps());
    }
    if (results && manager)
        results->SetRunStartKey(manager->RunStartKey());
    // A late entrant of a common start gets the common start passing and the race time minus the
    // time since it was fixed. For example, 300 s with 40000 ms gone leaves 260000 ms.
    if (results && FCommonStart) {
        const qint64 since = FCommonStartTime.msecsTo(TClock::Current().Now());
        results->StartClockWithRemaining(FCommonStartPassing, qint64(raceTime) * 1000 - since);
    }
    if (TCore_RaceManager* owner = Manager())
        owner->TellParticipantsChanged();
    return created;
}

TRace_GridModel::TRow TRace_QualyRaceManager::BuildRow(TKVX_UserAdds* entry, int position,
                                                       const TRace_GridModel::TRow* old, bool average,
                                                       bool progress) const {
    // Texts that did not change since the last refresh are taken over, not rebuilt.
    const auto text = [old](quint32 oldMs, const QString& oldText, quint32 ms, bool longForm) {
        // For example, a best lap of 31250 ms both times keeps the old string; an empty old text
        // is always rebuilt.
        if (old && oldMs == ms && !oldText.isEmpty())
            return oldText;
        return longForm ? LongText(ms) : ShortText(ms);
    };
    TRace_GridModel::TRow row;
    row.Entry = entry;
    SetRowNumbers(row, entry, position);
    if (const TKVX_User* user = entry->User()) {
        row.Driver = user->FullName();
        row.Country = user->Country;
    }
    row.Transponder = entry->HasActiveTransponder() ? entry->ActiveTransponder() : QString();
    row.Club = entry->Club() ? entry->Club()->Name : QString();
    row.PilotNumber = entry->ParticipantNumber;
    if (const TCore_RaceResults* results = entry->CurrentResults()) {
        row.State = results->State();
        row.Progress = progress ? results->LapProgressPercent() : 0;
        row.Info = results->InfoText();
        row.TrendCode = results->Trend();
        // The trend text is reused as long as the trend code has not changed.
        row.Trend = old && !old->Trend.isEmpty() && old->TrendCode == row.TrendCode ? old->Trend : results->TrendText();
        row.Rounds = results->Laps;
        row.BestNMs = average ? results->BestNAverage.Value() : results->BestNTime.Value();
        row.RoundTimeMs = results->LastLap.Value();
        row.AbsolutTimeMs = results->TotalTime.Value();
        row.BestTimeMs = results->BestLap.Value();
        row.MediumTimeMs = results->AverageLap.Value();
        row.Forecast = results->Forecast;
    }
    row.BestN = text(old ? old->BestNMs : 0, old ? old->BestN : QString(), row.BestNMs, false);
    row.RoundTime = text(old ? old->RoundTimeMs : 0, old ? old->RoundTime : QString(), row.RoundTimeMs, false);
    row.AbsolutTime = text(old ? old->AbsolutTimeMs : 0, old ? old->AbsolutTime : QString(), row.AbsolutTimeMs, true);
    row.BestTime = text(old ? old->BestTimeMs : 0, old ? old->BestTime : QString(), row.BestTimeMs, false);
    row.MediumTime = text(old ? old->MediumTimeMs : 0, old ? old->MediumTime : QString(), row.MediumTimeMs, false);
    return row;
}

void TRace_QualyRaceManager::RefreshGrid(quint8 heatState, bool notify) {
    TKVX_Group* group = CurrentGroup();
    {
        // Without a group, the grid is cleared and the method returns inside the scope, so no peer
        // is notified.
        TRace_GridModel::TUpdateScope update(FGrid);
        if (!group) {
            FGrid.Clear();
            return;
        }
        // Finished heats use the finished sort, any state other than running or time over uses the
        // pre-start order, and running heats use the running sort.
        if (HeatFinished(group))
            SortFinished(group);
        else if (heatState != TCore_RaceManager::kRunning && heatState != TCore_RaceManager::kTimeOver)
            OrderBeforeStart(group);
        else
            SortRunning(group);
        const bool average = Ranking().BestNAverage;
        const bool progress = ShowsProgress();

        // An entry's last row is mostly at its place, else looked for among the few rows.
        const std::vector<TRace_GridModel::TRow>& shown = FGrid.Rows();
        // Looks at the same index first, which hits whenever the order did not change, and scans
        // all rows only otherwise. shown stays valid because new rows go into a separate vector
        // until SetRows.
        const auto previous = [&shown](const TKVX_UserAdds* entry, size_t at) -> const TRace_GridModel::TRow* {
            if (at < shown.size() && shown[at].Entry == entry)
                return &shown[at];
            for (const TRace_GridModel::TRow& row : shown)
                if (row.Entry == entry)
                    return &row;
            return nullptr;
        };
        std::vector<TRace_GridModel::TRow> rows;
        rows.reserve(size_t(group->OrderCount()));
        for (TKVX_UserAdds* entry : group->DisplayOrder()) {
            if (!entry)
                continue;
            // Null entries are skipped, and positions count built rows only, so they stay
            // consecutive from 1.
            const int position = int(rows.size()) + 1;
            rows.push_back(BuildRow(entry, position, previous(entry, rows.size()), average, progress));
        }
        FGrid.SetRows(std::move(rows));
    }
    // Peers are told only after the update scope has closed.
    if (notify && NotifiesPeers() && Core && Core->DataInterface())
        Core->DataInterface()->UpdateGrid(group);
}

void TRace_QualyRaceManager::RefreshRowOf(const TCore_RaceResults* results, quint8 heatState) {
    TKVX_Group* group = CurrentGroup();
    const std::vector<TRace_GridModel::TRow>& shown = FGrid.Rows();
    // Only a running heat's row whose results changed without a lap keeps its place: the others,
    // or a grid that no longer follows the group's order, are built again whole.
    const bool running = heatState == TCore_RaceManager::kRunning || heatState == TCore_RaceManager::kTimeOver;
    int at = -1;
    if (group && results && running && !HeatFinished(group)) {
        // Walks the display order alongside the shown rows; any mismatch forces a full refresh.
        size_t i = 0;
        for (TKVX_UserAdds* entry : group->DisplayOrder()) {
            if (!entry)
                continue;
            if (i >= shown.size() || shown[i].Entry != entry) {
                at = -1;
                // Setting i past the size guarantees the check after the loop fails.
                i = shown.size() + 1;
                break;
            }
            if (entry->CurrentResults() == results)
                at = int(i);
            ++i;
        }
        // Catches an order shorter than the grid, for example 4 entries against 5 rows.
        if (i != shown.size())
            at = -1;
    }
    if (at < 0) {
        RefreshGrid(heatState, true);
        return;
    }
    // The other rows are copied as they are; only the changed one is rebuilt, with its old row as
    // the text source. Peers are always notified here.
    std::vector<TRace_GridModel::TRow> rows = shown;
    rows[size_t(at)] =
        BuildRow(shown[size_t(at)].Entry, at + 1, &shown[size_t(at)], Ranking().BestNAverage, ShowsProgress());
    FGrid.SetRows(std::move(rows));
    if (NotifiesPeers() && Core && Core->DataInterface())
        Core->DataInterface()->UpdateGrid(group);
}

// Marks every member's current counter as done.
void TRace_QualyRaceManager::FinishAll() {
    const TKVX_Group* group = CurrentGroup();
    if (!group)
        return;
    for (TKVX_UserAdds* entry : group->Members())
        if (TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr)
            results->MarkDone();
}

bool TRace_QualyRaceManager::StoreResults() {
    // Cleared first, so the next heat starts a new common start even when storing fails.
    FCommonStart = false;
    const TKVX_Group* group = CurrentGroup();
    if (!group)
        return false;
    quint32 heatNumber = 0;
    // A kind that writes no rows for the heat counts as stored.
    if (!RowsHeatNumber(group, heatNumber))
        return true;
    TdmFFClient* client = Core ? Core->Client() : nullptr;
    // The rows of an earlier run of this heat; they give way once this run's rows are all written.
    qint64 lastEarlierKey = -1;
    // The highest key before inserting marks the earlier run's rows. An empty table gives 0; a
    // failed query gives -1, and then nothing is replaced.
    if (client && !client->SelectSql(QStringLiteral("SELECT coalesce(max(key), 0) FROM results;"), {},
                                     [&](const QSqlRecord& row) { lastEarlierKey = row.value(0).toLongLong(); }))
        lastEarlierKey = -1;
    bool ok = true;
    for (TKVX_UserAdds* entry : group->Members()) {
        TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr;
        if (results && !results->InsertRow(group->Key, PilotIdOf(entry, group), heatNumber))
            ok = false;
    }
    // Inserts are attempted even without a client, but the result is then false.
    if (!ok || !client)
        return false;
    // For example, with a max key of 120 and new rows 121 to 126, rows of this group and heat up
    // to 120 are deleted. If the query failed, the new rows stay and false is returned.
    if (lastEarlierKey < 0 ||
        !client->ExecSql(QStringLiteral("DELETE FROM results WHERE group_id = ? AND h_nr = ? AND key <= ?;"),
                         {group->Key, heatNumber, lastEarlierKey})) {
        ReportError(QStringLiteral("The results of an earlier run of the heat could not be replaced."));
        return false;
    }
    return true;
}

// Temporarily selects the previous heat, sorts by its results when its data is started, then
// selects the current heat again. Called from OrderBeforeStart only for heat 2 or later.
void TRace_QualyRaceManager::OrderByPreviousHeat(TKVX_Group* group) {
    if (!group)
        return;
    const int n = CurrentHeatNumber(group);
    SelectHeatOfKind(group, n - 1);
    if (HeatFinished(group))
        SortFinished(group);
    SelectHeatOfKind(group, n);
}

// Each standings entry found in the group moves to the next front slot, so entries missing from
// the standings end up behind. For example, standings [C, A] with order [A, B, C] give [C, A, B].
void TRace_QualyRaceManager::OrderByStandings(TKVX_Group* group) {
    if (!group || !FSection)
        return;
    const TKVX_UserAddsList* standings = CalcStandings();
    int front = 0;
    for (TKVX_UserAdds* entry : *standings) {
        const int index = IndexInOrder(entry, group);
        if (index < 0)
            continue;
        group->MoveInOrder(index, front);
        ++front;
    }
}

// Gives -1 when there is no group or the entry is not in the display order.
int TRace_QualyRaceManager::IndexInOrder(const TKVX_UserAdds* entry, const TKVX_Group* group) const {
    if (!group)
        return -1;
    const auto& order = group->DisplayOrder();
    const auto it = std::find(order.begin(), order.end(), entry);
    return it == order.end() ? -1 : int(it - order.begin());
}
