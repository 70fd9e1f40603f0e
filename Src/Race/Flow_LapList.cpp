/*
 * Lists one entry's laps in its group's current race in a non-modal table. Execute sets the
 * caption and buttons, loads and fills, then shows the form and waits until Close or a close query
 * sets the done flag, or until the form is gone. LoadLaps always starts from a fresh list, so an
 * unresolved entry or a missing group leaves the table empty; the race kind decides which heat
 * number and pilot id are read. Update reloads and refills, and Fill puts the newest lap on top.
 */
#include "Flow_LapList.h"

#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_RaceLapsDlg.h"
#include "KVX_F_Scheme.h"
#include "KVX_Group.h"
#include "KVX_Heat.h"
#include "KVX_Lap.h"
#include "KVX_LapList.h"
#include "KVX_Rule.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_Format.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The value goes into the display role as it is, so numbers stay numbers and are not turned into
// text here.
QTableWidgetItem* Cell(const QVariant& value) {
    auto* item = new QTableWidgetItem();
    item->setData(Qt::DisplayRole, value);
    return item;
}

} // namespace

TFlow_LapList::TFlow_LapList(QWidget* owner) : FForm(new TGUI_RaceLapsDlg()), FLaps(std::make_unique<TKVX_LapList>()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
}

TFlow_LapList::~TFlow_LapList() {
    TGUI_ChildWindow::Free(FForm);
}

// Hours wrap at 24; 3723456 ms gives seconds 3723 and "01:02:03.456".
QString TFlow_LapList::FormatAbsTime(quint32 ms) {
    const quint32 seconds = ms / 1000;
    return SafeFormat(QStringLiteral("%.2d:%.2d:%.2d.%.3d"),
                      {(seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60, ms % 1000});
}

// Minutes wrap at 60 and hours are dropped, so 3723456 ms gives "02:03.456".
QString TFlow_LapList::FormatLapTime(quint32 ms) {
    const quint32 seconds = ms / 1000;
    return SafeFormat(QStringLiteral("%.2d:%.2d.%.3d"), {(seconds / 60) % 60, seconds % 60, ms % 1000});
}

QString TFlow_LapList::ClassifyText(quint8 classification) {
    static const char* const kTexts[] = {"Start", "Interrupt", "NewStart", "Lock", "Delete"};
    // Classification values of 5 and above give an empty text.
    return classification < 5 ? QString::fromLatin1(kTexts[classification]) : QString();
}

QString TFlow_LapList::CountingText(const TKVX_Lap& lap) {
    // A manual lap shows MANUAL whatever its source; an unlisted source value gives an empty text.
    if (lap.ManualLap)
        return QStringLiteral("MANUAL");
    switch (lap.AMBID_Source) {
    case 0:
        return QStringLiteral("AMB 20");
    case 1:
        return QStringLiteral("AMBrc");
    case 2:
        return QStringLiteral("RobiLap");
    case 3:
        return QStringLiteral("AMBrc3");
    default:
        return {};
    }
}

int TFlow_LapList::LapCount() const {
    return FLaps->Count();
}

void TFlow_LapList::Prepare(const TRace_EntryRef& entry) {
    FEntry = entry;
    FDone = false;
    FForm->SetCaptionId(TextId::kLapListCaption, 0);
    const TKVX_UserAdds* member = entry.Resolve();
    FForm->pnlPilotName->setText(member && member->User() ? member->User()->FullName() : QString());
    // The form is the connections' context, so they end when the form is freed.
    QObject::connect(FForm->btnUpdate, &QPushButton::clicked, FForm, [this] { UpdateClick(); });
    QObject::connect(FForm->btnClose, &QPushButton::clicked, FForm, [this] { FDone = true; });
    FForm->OnCloseQuery = [this] { FDone = true; };
}

void TFlow_LapList::LoadLaps() {
    FLaps = std::make_unique<TKVX_LapList>();
    const TKVX_UserAdds* member = FEntry.Resolve();
    const TKVX_Group* group = FEntry.Group();
    if (!member || !group)
        return;
    const TKVX_Heat* heat = group->CurrentHeat();
    // A negative heat number counts as 0, as does a missing current heat.
    const quint32 heatNumber = heat ? quint32(std::max(heat->Number, 0)) : 0;
    // Kind 0 reads heat 0; kinds 2 and 3 read the current heat's number with their own kind; any
    // other kind, such as 1, loads nothing.
    switch (group->RaceKind) {
    case 0:
        FLaps->LoadLaps(group->Key, 0, member->PilotIdFor(0, 0), true);
        break;
    case 2:
    case 3:
        FLaps->LoadLaps(group->Key, heatNumber, member->PilotIdFor(0, group->RaceKind), true);
        break;
    case 4: {
        // Ladder finals keep their laps under heat number 0, letter finals under the heat's number;
        // without a scheme the race manager counts a ladder final.
        const TKVX_F_Scheme* scheme = group->Rule() ? group->Rule()->FinalScheme() : nullptr;
        const int finalType = scheme ? scheme->FinalType() : 0;
        const quint32 pilotId = member->PilotIdFor(group->FinalLevel, 4);
        // Final types other than 0 and 2 load no laps.
        if (finalType == 0)
            FLaps->LoadLaps(group->Key, 0, pilotId, true);
        else if (finalType == 2)
            FLaps->LoadLaps(group->Key, heatNumber, pilotId, true);
        break;
    }
    default:
        break;
    }
}

void TFlow_LapList::Fill() {
    QTableWidget* table = FForm->cxLapTable;
    // Updates stay off while every row is set, so the table repaints once after the colouring.
    table->setUpdatesEnabled(false);
    table->setRowCount(FLaps->Count());
    // Newest passing on top.
    for (int i = 0; i < FLaps->Count(); ++i) {
        // Row i shows lap Count-1-i; with three laps, row 0 holds the third loaded lap.
        const TKVX_Lap* lap = FLaps->GetItem(FLaps->Count() - 1 - i);
        QString track;
        if (lap->TrackCondition == 0)
            track = TGUI_RaceLapsDlg::LanguageText(TextId::kTrackDry);
        else if (lap->TrackCondition == 1)
            track = TGUI_RaceLapsDlg::LanguageText(TextId::kTrackWet);
        // The counted column holds 1 or 0 from the same ValidLap flag as the OK/NOK text.
        table->setItem(i, TGUI_RaceLapsDlg::kCounted, Cell(lap->ValidLap ? 1 : 0));
        table->setItem(i, TGUI_RaceLapsDlg::kPrimaryKey, Cell(lap->Key));
        table->setItem(i, TGUI_RaceLapsDlg::kAbsTime, Cell(FormatAbsTime(lap->LTimeAbs)));
        table->setItem(i, TGUI_RaceLapsDlg::kLapTime, Cell(FormatLapTime(lap->LTime)));
        table->setItem(i, TGUI_RaceLapsDlg::kTrack, Cell(track));
        table->setItem(i, TGUI_RaceLapsDlg::kClassify, Cell(ClassifyText(lap->Classification)));
        table->setItem(i, TGUI_RaceLapsDlg::kValid, Cell(lap->ValidLap ? QStringLiteral("OK") : QStringLiteral("NOK")));
        table->setItem(i, TGUI_RaceLapsDlg::kCounting, Cell(CountingText(*lap)));
        table->setItem(i, TGUI_RaceLapsDlg::kHit, Cell(lap->HitNr));
        table->setItem(i, TGUI_RaceLapsDlg::kStrength, Cell(lap->StrengthNr));
        table->setItem(i, TGUI_RaceLapsDlg::kLoop, Cell(lap->BatteryLoop));
    }
    FForm->ColourRows();
    table->setUpdatesEnabled(true);
}

void TFlow_LapList::UpdateClick() {
    LoadLaps();
    Fill();
}

void TFlow_LapList::Execute(const TRace_EntryRef& entry, int value) {
    FValue = value;
    Prepare(entry);
    // Rows are loaded and filled before the form is shown; Execute returns only once the nested
    // wait ends.
    LoadLaps();
    Fill();
    TGUI_ChildWindow::Show(FForm, false);
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
}
