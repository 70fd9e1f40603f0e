/*
 * Copies race structures into the plain inputs of the report builders. HeatInput gives a group's
 * heat page with each participant's entry, person, current results and laps. LapListInput gives
 * one driver's lap list. StandingRow, TrainingInput and FinalInput give the ranking pages. Laps
 * are read per entry through TKVX_LapList; a failed read is logged and marked on that row instead
 * of ending the whole input. HeatInput can change each member's selected heat for a ladder final's
 * best-lap table.
 */
#include "Report_RaceData.h"

#include "Core_RaceResults.h"
#include "KVX_Club.h"
#include "KVX_F_Scheme.h"
#include "KVX_G_Scheme.h"
#include "KVX_Group.h"
#include "KVX_H_Scheme.h"
#include "KVX_Heat.h"
#include "KVX_HeatData.h"
#include "KVX_LapList.h"
#include "KVX_ReportData.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "KVX_Track.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Race_FinalManager.h"
#include "Race_Utils.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReportData, "quendra.report.data")

namespace {
QString FullName(const TKVX_UserAdds& entry) {
    // An entry without a person gives an empty name.
    return entry.User() ? entry.User()->FullName() : QString();
}

// The valid laps of the pilot in the group's heat, of the participant's latest run only (rows of an
// earlier, kept or abandoned run of the same heat have lower keys); false when they could not be read.
bool LoadLaps(quint32 groupKey, quint32 heatNumber, const TKVX_UserAdds& entry, quint32 pilotId,
              QList<TReport_HeatLap>& laps) {
    const TCore_RaceResults* results = entry.CurrentResults();
    TKVX_LapList list;
    // The run start key comes from the entry's current results, 0 when it has none.
    if (!list.LoadLaps(groupKey, heatNumber, pilotId, false, results ? results->RunStartKey() : 0))
        return false;
    laps.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TKVX_Lap* lap = list.GetItem(i);
        laps.append({lap->LTime, lap->ManualLap, false});
    }
    return true;
}
} // namespace

quint32 TReport_RaceData::CurrentHeatNumber(const TKVX_Group& group) {
    const TKVX_Heat* heat = group.CurrentHeat();
    // A heat number of 0 or below counts as no heat, 0.
    return heat && heat->Number > 0 ? quint32(heat->Number) : 0;
}

int TReport_RaceData::FinalTypeOf(const TKVX_Section* section) {
    const TKVX_Rule* rule = section ? section->Rule() : nullptr;
    return rule && rule->FinalScheme() ? rule->FinalScheme()->FinalType() : 0;
}

TReport_HeatInput TReport_RaceData::HeatInput(const TKVX_Section* section, const TKVX_Group& group,
                                              const TReport_PageInfo& page, const TReport_TextLookup& texts,
                                              quint8 reportMode) {
    // Only kind 4 groups get a final type; every other kind has 0, so the final type tests further
    // down only affect finals.
    const int finalType = group.RaceKind == 4 ? FinalTypeOf(section) : 0;
    TReport_HeatInput in;
    in.Page = page;
    const TKVX_Heat* heat = group.CurrentHeat();
    const TKVX_HeatData* heatData = heat ? heat->HeatData() : nullptr;
    // Reset first, so a group without heat data shows no heat start instead of one passed in with
    // the page.
    in.Page.HeatStart.reset();
    if (heatData)
        in.Page.HeatStart = heatData->StartTime;
    in.Page.SectionText =
        section ? TReport_Base::SectionTitleText(texts, section->Name, section->ShortText) : QString();
    in.RaceKind = group.RaceKind;
    const quint32 heatNumber = CurrentHeatNumber(group);
    in.GroupTitleText = TReport_Base::GroupTitleText(texts, group.RaceKind, group.DisplayName(), group.FinalName(),
                                                     finalType, int(heatNumber));

    const TKVX_Rule* rule = section ? section->Rule() : nullptr;
    // Qualifying (kind 3) reads the H scheme and training (kind 2) the T scheme; any other kind
    // keeps the input's best-n defaults.
    if (group.RaceKind == 3 && rule && rule->QualyScheme()) {
        in.BestNCount = rule->QualyScheme()->BestN;
        in.BestNVariant = rule->QualyScheme()->BestNVariant;
        in.BestNColumn = rule->QualyScheme()->BestNColumn;
    } else if (group.RaceKind == 2 && rule && rule->TrainingScheme()) {
        // A count beyond 255 stays beyond it, so the report refuses it.
        in.BestNCount = int(std::min<quint32>(rule->TrainingScheme()->BestN, 256));
        in.BestNVariant = rule->TrainingScheme()->BestNVariant;
        in.BestNColumn = rule->TrainingScheme()->BestNColumn;
    }
    const TKVX_G_Scheme* timing = group.Track() ? group.Track()->TimingScheme() : nullptr;
    // The first passing can count as a lap only in finals, and only when the track's timing scheme
    // says so.
    in.FirstPassingIsLap = group.RaceKind == 4 && timing && timing->FirstPassingCountsFinal;

    // Laps of the heat: kinds 2 and 3 and a final of type 2 by the current heat's number;
    // kind 0 and a final of type 0 are stored under heat 0; other kinds have no laps.
    bool withLaps = true;
    quint32 lapHeat = heatNumber;
    // For example, a final of type 2 reads the current heat's number, a final of type 1 reads
    // nothing, and kind 0 reads heat 0.
    if (group.RaceKind == 0 || (group.RaceKind == 4 && finalType == 0))
        lapHeat = 0;
    else if (group.RaceKind == 4 && finalType != 2)
        withLaps = false;
    else if (group.RaceKind != 2 && group.RaceKind != 3 && group.RaceKind != 4)
        withLaps = false;

    // The best-lap table of a ladder final shows each member's heat of the group's level.
    const bool selectLevelHeat = group.RaceKind == 4 && finalType == 0 && reportMode == 0;
    // Every participant slot gives one member, empty slots included with HasResults false, so
    // member indices equal participant indices; the display order loop below relies on that.
    for (int i = 0; i < group.ParticipantCount(); ++i) {
        TKVX_UserAdds* entry = group.GetParticipant(i);
        TReport_HeatDriver d;
        if (!entry) {
            d.HasResults = false;
            in.Members.append(d);
            continue;
        }
        // Selected before the results and laps are read, so both come from the heat of the group's
        // level.
        if (selectLevelHeat)
            entry->SelectFinalHeat(FinalSizeIndex(group.FinalLevel));
        d.CarNumber = int(entry->CarNumberInGroup(group.RaceKind));
        d.FullName = FullName(*entry);
        d.LicCode = entry->LicenceCode;
        d.LicAddOn = entry->LicenceAddOn;
        d.LicCountryCode = entry->LicenceCountryCode;
        d.LicLicenser = entry->Licenser;
        const TCore_RaceResults* results = entry->CurrentResults();
        d.HasResults = results != nullptr;
        if (results) {
            d.Laps = results->Laps;
            d.TotalMs = results->TotalTime.Value();
            d.BestMs = results->BestLap.Value();
            d.BestNMs = results->BestNTime.Value();
            d.BestNAverageMs = results->BestNAverage.Value();
            d.AverageMs = results->AverageLap.Value();
            d.CorrectionText = results->CorrectionText();
        }
        // On a failed read the member is still appended, with an empty lap list and LapsLoaded
        // false.
        if (withLaps && !LoadLaps(group.Key, lapHeat, *entry, group.PilotIdOf(entry), d.LapList)) {
            qCWarning(lcReportData).noquote() << "the laps of" << d.FullName << "could not be read";
            d.LapsLoaded = false;
        }
        in.Members.append(d);
    }
    // Display order is turned into participant indices by pointer comparison; an entry that is not
    // among the participants adds no index.
    for (const TKVX_UserAdds* entry : group.DisplayOrder()) {
        for (int i = 0; i < group.ParticipantCount(); ++i) {
            if (group.GetParticipant(i) == entry) {
                in.DisplayOrder.append(i);
                break;
            }
        }
    }
    return in;
}

TReport_LapListInput TReport_RaceData::LapListInput(const TKVX_Group& group, const TKVX_UserAdds& entry,
                                                    const TReport_PageInfo& page) {
    TReport_LapListInput in;
    in.Page = page;
    in.Page.HeatStart.reset();
    in.Transponder = entry.Transponder1;
    in.FullName = FullName(entry);
    in.GroupTitleText = group.DisplayName();
    QList<TReport_HeatLap> laps;
    // Laps are read under the group's current heat number.
    in.LapsLoaded = LoadLaps(group.Key, CurrentHeatNumber(group), entry, group.PilotIdOf(&entry), laps);
    if (!in.LapsLoaded)
        qCWarning(lcReportData).noquote() << "the laps of" << in.FullName << "could not be read";
    // Only lap times go to the lap list; manual marks are dropped.
    for (const TReport_HeatLap& lap : laps)
        in.LapTimes.append(lap.TimeMs);
    return in;
}

TReport_StandingRow TReport_RaceData::StandingRow(const TKVX_UserAdds& entry) {
    TReport_StandingRow row;
    // A placeholder's other values are still copied; the table decides what to show of them.
    row.Placeholder = entry.IsPlaceholder();
    row.LicCode = entry.LicenceCode;
    row.LicAddOn = entry.LicenceAddOn;
    row.LicCountryCode = entry.LicenceCountryCode;
    row.LicLicenser = entry.Licenser;
    row.FullName = FullName(entry);
    row.ClubName = entry.Club() ? entry.Club()->Name : QString();
    row.Sponsor = entry.Sponsor;
    row.Country = entry.User() ? entry.User()->Country : QString();
    // Without a standings aggregate the numbers keep their defaults of 0, and FinalLetterIndex
    // stays 26, shown as "-".
    if (const TKVX_ReportData* a = entry.ReportData()) {
        row.Laps = a->Laps;
        row.TotalMs = a->TotalTime.Value();
        row.BestNMs = a->BestNTime.Value();
        row.Position = a->Position;
        row.Points = a->Points;
        row.RoundSummary = a->RoundSummary;
        row.Rating = a->Rating;
        row.RunHeatNumbers = a->RunHeatNumbers;
        row.FinalLevel = a->FinalLevel;
        row.FinalLetterIndex = a->FinalLetterIndex;
    }
    return row;
}

namespace {
TReport_PageInfo RankingPage(const TKVX_Section& section, const TReport_PageInfo& page,
                             const TReport_TextLookup& texts) {
    TReport_PageInfo p = page;
    // Ranking pages show no heat start, only the section's caption.
    p.HeatStart.reset();
    p.SectionText = TReport_Base::SectionTitleText(texts, section.Name, section.ShortText);
    return p;
}
} // namespace

std::optional<TReport_TrainingInput>
TReport_RaceData::TrainingInput(TKVX_Section* section, const TReport_PageInfo& page, const TReport_TextLookup& texts) {
    const TKVX_T_Scheme* scheme = section && section->Rule() ? section->Rule()->TrainingScheme() : nullptr;
    // None when there is no section, no rule or no T scheme.
    if (!scheme)
        return std::nullopt;
    TReport_TrainingInput in;
    in.Page = RankingPage(*section, page, texts);
    in.RankingMode = scheme->RankingMode();
    in.CountedHeats = scheme->CountedHeats;
    in.BestNCount = scheme->BestN;
    // Empty slots are skipped, so the rows follow the standings order without gaps.
    for (const TKVX_UserAdds* entry : section->TrainingStandings())
        if (entry)
            in.Rows.append(StandingRow(*entry));
    return in;
}

std::optional<TReport_FinalInput> TReport_RaceData::FinalInput(TKVX_Section* section, const TReport_PageInfo& page,
                                                               const TReport_TextLookup& texts) {
    const TKVX_F_Scheme* scheme = section && section->Rule() ? section->Rule()->FinalScheme() : nullptr;
    if (!scheme)
        return std::nullopt;
    TReport_FinalInput in;
    in.Page = RankingPage(*section, page, texts);
    in.FinalType = scheme->FinalType();
    in.LastLetter = scheme->FirstSetLastLetter;
    in.Counting1 = scheme->FirstSet.Counting;
    in.Counting2 = scheme->SecondSet.Counting;
    // Without a final group manager the group count is 0.
    in.FinalGroupCount = section->FinalGroupManager() ? section->FinalGroupManager()->GroupCount() : 0;
    for (const TKVX_UserAdds* entry : section->FinalStandings())
        if (entry)
            in.Rows.append(StandingRow(*entry));
    return in;
}
