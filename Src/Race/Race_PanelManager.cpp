/*
 * Owns one correction panel per car added, in FPanels, and lays out at most kMaxPanels of them in
 * two rows on the host. The plus and minus handlers are static and receive only the member
 * reference captured when the panel was made. At click time RunningMember checks that the member's
 * group is the group the current section's race kind is running, so a panel for another group
 * changes nothing. Buttons start disabled and are switched by SetEnabled.
 */
#include "Race_PanelManager.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "Core_RaceResults.h"
#include "KVX_Group.h"
#include "KVX_Lap.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_CorrectionPanel.h"
#include "Race_QualyRaceManager.h"

#include <QPushButton>
#include <QWidget>

namespace {
constexpr int kPanelsPerRow = 10;
constexpr int kMaxPanels = 20;

// The manager of the current section's race kind and the member, when the member belongs to the
// group that kind runs now.
TKVX_UserAdds* RunningMember(const TRace_EntryRef& member, TRace_QualyRaceManager*& kindManager) {
    TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr;
    const TKVX_Section* section = manager ? manager->GetCurrentSection() : nullptr;
    kindManager = section ? manager->RaceManagerOfKind(section->RaceKind) : nullptr;
    if (!kindManager || !member.Group() || member.Group() != kindManager->CurrentGroup())
        return nullptr;
    return member.Resolve();
}

void Refresh() {
    if (Core && Core->RaceManager())
        Core->RaceManager()->RefreshDisplay(true);
}
} // namespace

TRace_PanelManager::TRace_PanelManager(QWidget* host) : FHost(host) {}

TRace_PanelManager::~TRace_PanelManager() {
    Clear();
}

// Panels are hidden before they are destroyed, back to front, and the strip is disabled.
void TRace_PanelManager::Clear() {
    FEnabled = false;
    while (!FPanels.empty()) {
        FPanels.back().Panel->SetVisible(false);
        FPanels.pop_back();
    }
}

void TRace_PanelManager::AddCar(quint32 carNumber, const QString& transponder, const TRace_EntryRef& member) {
    auto panel = std::make_unique<TRace_CorrectionPanel>(FHost, carNumber, transponder);
    panel->PlusButton()->setEnabled(false);
    panel->MinusButton()->setEnabled(false);
    // The lambdas capture the member by value, so the reference outlives the argument passed to
    // AddCar.
    QObject::connect(panel->PlusButton(), &QPushButton::clicked, [member] { PlusClick(member); });
    QObject::connect(panel->MinusButton(), &QPushButton::clicked, [member] { MinusClick(member); });
    FPanels.push_back({std::move(panel), member});
    Layout();
}

void TRace_PanelManager::Layout() {
    for (int i = 0; i < std::min(Count(), kMaxPanels); ++i) {
        TRace_CorrectionPanel* panel = FPanels[size_t(i)].Panel.get();
        // Panels already placed are skipped, so adding a car places only the new panel.
        if (panel->Placed())
            continue;
        const int top = i < kPanelsPerRow ? 8 : 56;
        // Slots are 68 px apart: index 3 gets top 8 and left 212, index 10 starts the second row
        // at top 56 and left 8, and index 19 gets left 620. Panels from index 20 on are neither
        // placed nor shown.
        const int left = i < kPanelsPerRow ? i * 68 + 8 : i * 68 - 672;
        panel->Place(top, left);
        panel->SetPlaced(true);
        panel->SetVisible(true);
    }
}

// Buttons of panels without Outer() are left as they are; FEnabled is stored either way.
void TRace_PanelManager::SetEnabled(bool enabled) {
    FEnabled = enabled;
    for (const TItem& item : FPanels) {
        if (!item.Panel->Outer())
            continue;
        item.Panel->PlusButton()->setEnabled(enabled);
        item.Panel->MinusButton()->setEnabled(enabled);
    }
}

TRace_CorrectionPanel* TRace_PanelManager::Panel(int index) const {
    return index >= 0 && index < Count() ? FPanels[size_t(index)].Panel.get() : nullptr;
}

void TRace_PanelManager::PlusClick(const TRace_EntryRef& member) {
    TRace_QualyRaceManager* kindManager = nullptr;
    TKVX_UserAdds* entry = RunningMember(member, kindManager);
    TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr;
    if (results) {
        TCore_RaceManager* manager = Core->RaceManager();
        TKVX_Group* group = member.Group();
        const int kind = kindManager->Kind();
        TKVX_Lap lap;
        lap.PilotId = kindManager->PilotIdOf(entry, group);
        lap.GroupId = group->Key;
        lap.CarNr = entry->CarNumber(kind);
        kindManager->SetLapHeatNumber(lap, group);
        lap.ManualLap = true;
        lap.TrackCondition = manager->TrackCondition();
        manager->UpdateDryFlag();
        const int startMode = kindManager->StartMode();
        // Start mode 0 stores the lap as a common start and 1 as an individual start; any other
        // mode adds no lap.
        if (startMode == 0) {
            // A negative passing time is clamped to 0 before it is narrowed to quint32.
            lap.LTime = quint32(std::max<qint64>(results->CurrentPassingTime(0), 0));
            if (!results->AddManualLapCommonStart(lap, kind))
                manager->ReportError(QStringLiteral("The manual lap could not be stored."));
            // Called even when storing the lap failed.
            kindManager->StartAllOnFirstLap(entry);
        } else if (startMode == 1) {
            lap.LTime = quint32(std::max<qint64>(results->CurrentPassingTime(1), 0));
            if (!results->AddManualLapIndividualStart(lap, kind))
                manager->ReportError(QStringLiteral("The manual lap could not be stored."));
        }
    }
    // The display is refreshed whether or not a lap was added.
    Refresh();
}

bool TRace_PanelManager::MinusClick(const TRace_EntryRef& member) {
    TRace_QualyRaceManager* kindManager = nullptr;
    TKVX_UserAdds* entry = RunningMember(member, kindManager);
    TCore_RaceResults* results = entry ? entry->CurrentResults() : nullptr;
    // The check keeps Laps from going below 0; the display is refreshed only when a lap was taken
    // away.
    if (!results || results->Laps < 1)
        return false;
    results->Laps -= 1;
    results->SetCorrected(1, TKVX_Result::kCorrectedLaps);
    Refresh();
    return true;
}
