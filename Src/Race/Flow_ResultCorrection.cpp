/*
 * Drives the correction window for one driver's live result. Execute binds the entry through
 * Prepare, copies the editable fields in SaveState, shows them in ShowValues, then pumps events
 * until FDone is set or the window is gone. Every button and edit handler writes straight into the
 * live result and marks it changed. SaveClick asks the result to store itself, while CancelClick
 * writes the kept copy back. FReady is false while ShowValues fills the widgets, so the signals
 * that filling raises are not taken as corrections.
 */
#include "Flow_ResultCorrection.h"

#include "Core.h"
#include "Core_Logfile.h"
#include "Core_RaceResults.h"
#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_RaceResultDlg.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_Format.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

namespace {

// Saturates instead of wrapping: -5 becomes 0 and anything above the quint32 maximum becomes that
// maximum, so a penalty added to a large total cannot overflow.
quint32 ClampU32(qint64 value) {
    return quint32(std::clamp<qint64>(value, 0, std::numeric_limits<quint32>::max()));
}

} // namespace

// The window is created without a parent. The destructor frees it, and OnError defaults to the
// program's error message box.
TFlow_ResultCorrection::TFlow_ResultCorrection(QWidget* owner) : FForm(new TGUI_RaceResultDlg()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
    OnError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

// FForm is a QPointer, so a window that is already destroyed leaves it null here.
TFlow_ResultCorrection::~TFlow_ResultCorrection() {
    TGUI_ChildWindow::Free(FForm);
}

// The entry is resolved on every call. Once the driver is freed this returns nullptr and every
// handler returns without touching anything.
TCore_RaceResults* TFlow_ResultCorrection::Results() const {
    const TKVX_UserAdds* member = FEntry.Resolve();
    return member ? member->CurrentResults() : nullptr;
}

// Worked numbers: total 305000, raceTimeS 300, averageLap 20000 gives past 5000, which lies within
// [0, averageLap], so the penalty is taken off and one lap removed. A total of 290000 (past
// -10000) or of 330000 (past 30000) gets the penalty added instead.
TFlow_ResultCorrection::TStopAndGo TFlow_ResultCorrection::StopAndGo(qint64 total, qint64 laps, qint64 raceTimeS,
                                                                     qint64 averageLap, qint64 penalty) {
    const qint64 past = total - raceTimeS * 1000;
    if (past < 0 || past > averageLap)
        return {total + penalty, laps};
    return {std::max<qint64>(total - penalty, 0), std::max<qint64>(laps - 1, 0)};
}

// Resets FDone and FChanged for a new run. The connections use the form as context, so they end
// when the window is destroyed.
bool TFlow_ResultCorrection::Prepare(const TRace_EntryRef& entry, quint32 raceTimeS) {
    FEntry = entry;
    FRaceTimeS = raceTimeS;
    FDone = false;
    FChanged = false;
    const TKVX_UserAdds* member = entry.Resolve();
    if (!member || !member->CurrentResults())
        return false;
    FForm->SetCaptionText(TGUI_RaceResultDlg::LanguageText(TextId::kResultCorrectionCaption), 0);
    FForm->pnlHeader->setText(
        SafeFormat(QStringLiteral("%s : %s"), {TGUI_RaceResultDlg::LanguageText(TextId::kColumnDriver),
                                               member->User() ? member->User()->FullName() : QString()}));
    FReady = true;
    TGUI_RaceResultDlg* f = FForm;
    QObject::connect(f->btnDisqualifyHeat, &QPushButton::clicked, f, [this] { DisqualifyHeatClick(); });
    QObject::connect(f->btnPenalty, &QPushButton::clicked, f, [this] { PenaltyClick(); });
    QObject::connect(f->btnStopAndGo, &QPushButton::clicked, f, [this] { StopAndGoClick(); });
    QObject::connect(f->btnRestore, &QPushButton::clicked, f, [this] { RestoreClick(); });
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { SaveClick(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { CancelClick(); });
    QObject::connect(f->sedtLapCount, &QSpinBox::valueChanged, f, [this] { LapCountChange(); });
    QObject::connect(f->medtEndTime, &QLineEdit::editingFinished, f, [this] { EndTimeValidate(); });
    QObject::connect(f->medtBestTime, &QLineEdit::editingFinished, f, [this] { BestTimeValidate(); });
    QObject::connect(f->medtNBestTime, &QLineEdit::editingFinished, f, [this] { BestNTimeValidate(); });
    QObject::connect(f->tedtStopAndGo, &QLineEdit::editingFinished, f, [this] { StopAndGoTimeValidate(); });
    QObject::connect(f->mJuryText, &QPlainTextEdit::textChanged, f, [this] { JuryTextChange(); });
    // Closing the window is Cancel.
    f->OnCloseQuery = [this] {
        if (!FDone)
            CancelClick();
    };
    return true;
}

// Must run before any handler changes the result, because CancelClick restores exactly these
// fields.
void TFlow_ResultCorrection::SaveState() {
    const TCore_RaceResults* r = Results();
    if (!r)
        return;
    FKeptCorrected = r->Corrected;
    FKeptFlags = r->CorrectionFlags;
    FKeptLaps = r->Laps;
    FKeptTotal = r->TotalTime;
    FKeptBest = r->BestLap;
    FKeptBestN = r->BestNTime;
    FKeptPenalty = r->PenaltyTime;
}

void TFlow_ResultCorrection::ShowValues() {
    const TCore_RaceResults* r = Results();
    if (!r || !FForm)
        return;
    // setValue on the spin box emits valueChanged, and setPlainText emits textChanged. With FReady
    // false, LapCountChange and JuryTextChange ignore them.
    FReady = false;
    TGUI_RaceResultDlg* f = FForm;
    // Values above 9999 show as 9999. Because FReady is false, the capped value is not written
    // back into the result.
    f->sedtLapCount->setValue(int(std::min<quint32>(r->Laps, 9999)));
    f->medtEndTime->setText(r->TotalTime.ToLongText());
    f->medtBestTime->setText(r->BestLap.ToShortText());
    f->medtNBestTime->setText(r->BestNTime.ToShortText());
    f->sedtOriLapCount->setValue(int(std::min<quint32>(r->LapsOriginal, 9999)));
    f->medtOriEndTime->setText(r->TotalTimeOriginal.ToLongText());
    f->medtOriBestTime->setText(r->BestLapOriginal.ToShortText());
    f->medtOriNBestTime->setText(r->BestNTimeOriginal.ToShortText());
    f->tedtStopAndGo->setText(r->PenaltyTime.ToLongText());
    // The jury text is only rewritten when it differs, so an unchanged text is left as the user
    // has it.
    if (f->mJuryText->toPlainText() != r->JuryText)
        f->mJuryText->setPlainText(r->JuryText);
    f->pnlCorrenctions->setText(r->CorrectionText());
    // Restore is enabled only while the result differs from its uncorrected values.
    f->btnRestore->setEnabled(DiffersFromOriginal());
    FReady = true;
}

// Clears laps, total, best lap, best-n and penalty, and flags the result as disqualified.
void TFlow_ResultCorrection::DisqualifyHeatClick() {
    TCore_RaceResults* r = Results();
    if (!r)
        return;
    FChanged = true;
    r->Corrected = true;
    r->Laps = 0;
    r->TotalTime.Clear();
    r->BestLap.Clear();
    r->BestNTime.Clear();
    r->PenaltyTime.Clear();
    r->SetCorrected(1, TKVX_Result::kDisqualified);
    // Save is enabled here, before ShowValues, which only recomputes the Restore button.
    FForm->btnSave->setEnabled(true);
    ShowValues();
}

// Adds the penalty time from the stop-and-go edit to the total. Each click adds it once more, and
// the sum is clamped.
void TFlow_ResultCorrection::PenaltyClick() {
    TCore_RaceResults* r = Results();
    if (!r)
        return;
    FChanged = true;
    r->Corrected = true;
    r->TotalTime.SetValue(ClampU32(qint64(r->TotalTime.Value()) + r->PenaltyTime.Value()));
    r->SetCorrected(1, TKVX_Result::kPenalty);
    ShowValues();
    FForm->btnSave->setEnabled(true);
}

void TFlow_ResultCorrection::StopAndGoClick() {
    TCore_RaceResults* r = Results();
    if (!r)
        return;
    FChanged = true;
    r->Corrected = true;
    // The decision depends on the result's AverageLap and on the race time given to Execute.
    const TStopAndGo after =
        StopAndGo(r->TotalTime.Value(), r->Laps, FRaceTimeS, r->AverageLap.Value(), r->PenaltyTime.Value());
    r->TotalTime.SetValue(ClampU32(after.Total));
    r->Laps = ClampU32(after.Laps);
    r->SetCorrected(1, TKVX_Result::kStopAndGo);
    ShowValues();
    FForm->btnSave->setEnabled(true);
}

// Puts back the original laps and times and clears the penalty and the flags. The jury text is
// left as edited.
void TFlow_ResultCorrection::RestoreClick() {
    TCore_RaceResults* r = Results();
    if (!r)
        return;
    FChanged = true;
    r->Corrected = false;
    r->Laps = r->LapsOriginal;
    r->TotalTime = r->TotalTimeOriginal;
    r->BestLap = r->BestLapOriginal;
    r->BestNTime = r->BestNTimeOriginal;
    r->PenaltyTime.Clear();
    r->CorrectionFlags = 0;
    ShowValues();
    FForm->btnSave->setEnabled(true);
}

// Refreshes only the corrections panel instead of calling ShowValues, so the edit the user is
// typing in is not rewritten. Restore is enabled unconditionally here.
void TFlow_ResultCorrection::MarkChanged() {
    TCore_RaceResults* r = Results();
    if (!r)
        return;
    FChanged = true;
    FForm->btnSave->setEnabled(true);
    FForm->btnRestore->setEnabled(true);
    r->Corrected = true;
    FForm->pnlCorrenctions->setText(r->CorrectionText());
}

void TFlow_ResultCorrection::LapCountChange() {
    TCore_RaceResults* r = Results();
    // The FReady guard is what stops ShowValues' own setValue from counting as a lap correction.
    if (!FReady || !r)
        return;
    r->Laps = quint32(FForm->sedtLapCount->value());
    r->SetCorrected(1, TKVX_Result::kCorrectedLaps);
    MarkChanged();
}

void TFlow_ResultCorrection::EndTimeValidate() {
    TCore_RaceResults* r = Results();
    if (!FReady || !r || !TGUI_RaceResultDlg::TimeAcceptable(FForm->medtEndTime))
        return;
    // The result is marked changed only when the text parses into the total.
    if (r->TotalTime.FromLongText(FForm->medtEndTime->text())) {
        r->SetCorrected(1, TKVX_Result::kCorrectedTotal);
        MarkChanged();
    }
}

void TFlow_ResultCorrection::BestTimeValidate() {
    TCore_RaceResults* r = Results();
    if (!FReady || !r || !TGUI_RaceResultDlg::TimeAcceptable(FForm->medtBestTime))
        return;
    if (r->BestLap.FromShortText(FForm->medtBestTime->text())) {
        r->SetCorrected(1, TKVX_Result::kCorrectedBestLap);
        MarkChanged();
    }
}

void TFlow_ResultCorrection::BestNTimeValidate() {
    TCore_RaceResults* r = Results();
    if (!FReady || !r || !TGUI_RaceResultDlg::TimeAcceptable(FForm->medtNBestTime))
        return;
    if (r->BestNTime.FromShortText(FForm->medtNBestTime->text())) {
        r->SetCorrected(1, TKVX_Result::kCorrectedBestN);
        MarkChanged();
    }
}

void TFlow_ResultCorrection::StopAndGoTimeValidate() {
    TCore_RaceResults* r = Results();
    if (!FReady || !r || !TGUI_RaceResultDlg::TimeAcceptable(FForm->tedtStopAndGo))
        return;
    // The penalty is only stored here. It takes effect with the next Penalty or stop-and-go click.
    r->PenaltyTime.FromLongText(FForm->tedtStopAndGo->text());
    MarkChanged();
}

void TFlow_ResultCorrection::JuryTextChange() {
    TCore_RaceResults* r = Results();
    if (!FReady || !r)
        return;
    r->JuryText = FForm->mJuryText->toPlainText();
    MarkChanged();
}

// The Corrected flag or any correction flag alone is enough. The penalty time and the jury text
// are not compared.
bool TFlow_ResultCorrection::DiffersFromOriginal() const {
    const TCore_RaceResults* r = Results();
    return r &&
           (r->Corrected || r->CorrectionFlags != 0 || r->Laps != r->LapsOriginal ||
            r->TotalTime.Value() != r->TotalTimeOriginal.Value() || r->BestLap.Value() != r->BestLapOriginal.Value() ||
            r->BestNTime.Value() != r->BestNTimeOriginal.Value());
}

void TFlow_ResultCorrection::SaveClick() {
    // With no result left, the window simply ends with the flags as they stand.
    if (TCore_RaceResults* r = Results(); r && !r->Update()) {
        if (Core && Core->MainLog())
            Core->MainLog()->Error(QStringLiteral("The corrected result could not be stored."));
        // Memory goes back to what is stored, so nothing is shown or reported that is not.
        CancelClick();
        if (OnError)
            OnError(TGUI_RaceResultDlg::LanguageText(TextId::kCorrectedResultNotStored));
        return;
    }
    FDone = true;
}

void TFlow_ResultCorrection::CancelClick() {
    if (TCore_RaceResults* r = Results()) {
        r->Corrected = FKeptCorrected;
        r->CorrectionFlags = FKeptFlags;
        r->Laps = FKeptLaps;
        r->TotalTime = FKeptTotal;
        r->BestLap = FKeptBest;
        r->BestNTime = FKeptBestN;
        r->PenaltyTime = FKeptPenalty;
    }
    FChanged = false;
    // Setting FDone ends the wait loop in Execute.
    FDone = true;
}

bool TFlow_ResultCorrection::Execute(const TRace_EntryRef& entry, quint32 raceTimeS) {
    if (!Prepare(entry, raceTimeS))
        return false;
    // SaveState must come after Prepare has bound the entry and before the window can raise any
    // handler.
    SaveState();
    ShowValues();
    TGUI_ChildWindow::Show(FForm, false);
    // The second condition ends the wait when the window is destroyed without Save or Cancel.
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
    if (!FDone) // the window went away without an answer
        CancelClick();
    return FChanged;
}
