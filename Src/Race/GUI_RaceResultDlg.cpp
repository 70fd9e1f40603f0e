/*
 * Builds the result correction window: a title, a grid of corrected values beside their disabled
 * original values, the penalty buttons with a stop-and-go time, the jury text, the correction
 * letters and the restore, save and cancel buttons. Each time field is a masked line edit with a
 * validator that refuses minutes or seconds of 60 or more. TimeAcceptable lets callers check a
 * field against both its mask and its validator. AssignTextIds gives every caption its text id and
 * finds the jury label by its object name, because no member holds it.
 */
#include "GUI_RaceResultDlg.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Accepts a masked time only with minutes and seconds from 00 to 59; a field still holding
// blanks is incomplete, a tens digit above 5 in minutes or seconds is refused as it is typed.
class TTimeValidator : public QValidator {
public:
    // The mask is kept because the tens positions are found from the mask's last ':' and '.', not
    // from the typed text.
    TTimeValidator(QObject* parent, const QString& mask) : QValidator(parent), FMask(mask) {}
    State validate(QString& input, int&) const override {
        // A text whose length differs from the mask cannot be checked position by position, so it
        // counts as unfinished.
        if (input.size() != FMask.size())
            return Intermediate;
        // The tens digits of minutes and seconds: right before the last ':' and '.' fields.
        const qsizetype seconds = FMask.lastIndexOf(QLatin1Char('.')) - 2;
        // For "99:99:99.999" the last '.' is at 8 and the last ':' at 5, giving seconds tens at 6
        // and minutes tens at 3; for "99:99.999" they are 3 and 0. The hours of the long mask are
        // not checked.
        const qsizetype minutes = FMask.lastIndexOf(QLatin1Char(':')) - 2;
        // A mask without ':' or '.' yields a negative position, which the tens >= 0 test skips.
        // Example: typing 7 as the seconds tens digit returns Invalid, so the keystroke is
        // refused.
        for (const qsizetype tens : {seconds, minutes})
            if (tens >= 0 && input[tens].isDigit() && input[tens] > QLatin1Char('5'))
                return Invalid;
        // Every position the mask marks with '9' must hold a digit; a blank left there keeps the
        // field Intermediate, so the time is not yet acceptable.
        for (qsizetype i = 0; i < input.size(); ++i)
            if (FMask[i] == QLatin1Char('9') && !input[i].isDigit())
                return Intermediate;
        return Acceptable;
    }

private:
    QString FMask;
};

// Pairs an input mask with a TTimeValidator built from the same mask; the validator is parented to
// the edit and goes away with it.
QLineEdit* TimeEdit(QWidget* parent, const char* mask) {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask(QString::fromLatin1(mask));
    edit->setValidator(new TTimeValidator(edit, QString::fromLatin1(mask)));
    return edit;
}

} // namespace

// A null edit, or one whose mask or validator rejects the text, is not acceptable. validate needs
// a modifiable string and position, so it runs on copies. An edit without a validator passes on
// hasAcceptableInput alone.
bool TGUI_RaceResultDlg::TimeAcceptable(const QLineEdit* edit) {
    if (!edit || !edit->hasAcceptableInput())
        return false;
    QString text = edit->text();
    int position = 0;
    return !edit->validator() || edit->validator()->validate(text, position) == QValidator::Acceptable;
}

namespace {

// A bold label, used for the window's header and for the four panel titles.
QLabel* Title(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TGUI_RaceResultDlg::TGUI_RaceResultDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    auto* column = new QVBoxLayout(this);
    pnlHeader = Title(this);
    column->addWidget(pnlHeader);

    auto* values = new QGridLayout();
    // Row 0 holds the two panel titles, each spanning two columns: the corrected one over columns
    // 0–1 and the original one over columns 2–3.
    FPanels[0] = Title(this);
    FPanels[1] = Title(this);
    values->addWidget(FPanels[0], 0, 0, 1, 2);
    values->addWidget(FPanels[1], 0, 2, 1, 2);
    sedtLapCount = new QSpinBox(this);
    // Lap counts run from 0 to 9999.
    sedtLapCount->setRange(0, 9999);
    medtEndTime = TimeEdit(this, kLongMask);
    medtBestTime = TimeEdit(this, kShortMask);
    medtNBestTime = TimeEdit(this, kShortMask);
    sedtOriLapCount = new QSpinBox(this);
    sedtOriLapCount->setRange(0, 9999);
    medtOriEndTime = TimeEdit(this, kLongMask);
    medtOriBestTime = TimeEdit(this, kShortMask);
    medtOriNBestTime = TimeEdit(this, kShortMask);
    QWidget* corrected[] = {sedtLapCount, medtEndTime, medtBestTime, medtNBestTime};
    QWidget* original[] = {sedtOriLapCount, medtOriEndTime, medtOriBestTime, medtOriNBestTime};
    // Grid rows 1–4 put a label and a corrected value on the left and a label and the original
    // value on the right. The originals are disabled, so they are shown for comparison only.
    // FLabels[i] and FLabels[i + 4] follow the order of the two arrays, which AssignTextIds
    // repeats.
    for (int i = 0; i < 4; ++i) {
        FLabels[i] = new QLabel(this);
        FLabels[i + 4] = new QLabel(this);
        values->addWidget(FLabels[i], i + 1, 0);
        values->addWidget(corrected[i], i + 1, 1);
        values->addWidget(FLabels[i + 4], i + 1, 2);
        values->addWidget(original[i], i + 1, 3);
        original[i]->setEnabled(false);
    }
    column->addLayout(values);

    FPanels[2] = Title(this);
    column->addWidget(FPanels[2]);
    auto* penalties = new QHBoxLayout();
    btnDisqualifyHeat = new QPushButton(this);
    btnPenalty = new QPushButton(this);
    btnStopAndGo = new QPushButton(this);
    tedtStopAndGo = TimeEdit(this, kLongMask);
    penalties->addWidget(btnDisqualifyHeat);
    penalties->addWidget(btnPenalty);
    penalties->addWidget(btnStopAndGo);
    penalties->addWidget(tedtStopAndGo);
    column->addLayout(penalties);

    FPanels[3] = Title(this);
    column->addWidget(FPanels[3]);
    auto* juryRow = new QHBoxLayout();
    auto* juryLabel = new QLabel(this);
    mJuryText = new QPlainTextEdit(this);
    mJuryText->setMaximumHeight(60);
    juryRow->addWidget(juryLabel);
    juryRow->addWidget(mJuryText, 1);
    column->addLayout(juryRow);
    // No member holds the jury label, so this object name is the only way AssignTextIds finds it
    // again.
    juryLabel->setObjectName(QStringLiteral("lJury"));

    auto* letters = new QHBoxLayout();
    pnlCorrenctionsText = new QLabel(this);
    pnlCorrenctions = new QLabel(this);
    pnlCorrenctions->setObjectName(QStringLiteral("pnlCorrenctions"));
    letters->addWidget(pnlCorrenctionsText);
    letters->addWidget(pnlCorrenctions, 1);
    column->addLayout(letters);

    auto* buttons = new QHBoxLayout();
    btnRestore = new QPushButton(this);
    btnSave = new QPushButton(this);
    // Save starts disabled; it is the default button, but it only reacts once something enables
    // it.
    btnSave->setEnabled(false);
    btnSave->setDefault(true);
    btnCancel = new QPushButton(this);
    buttons->addWidget(btnRestore);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    resize(560, 420);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_RaceResultDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(btnSave, TextId::kButtonSave);
    TGUI_ChildWindow::SetTextId(btnCancel, TextId::kButtonCancel);
    TGUI_ChildWindow::SetTextId(FPanels[0], TextId::kCorrectedPanel);
    TGUI_ChildWindow::SetTextId(FPanels[1], TextId::kOriginalPanel);
    TGUI_ChildWindow::SetTextId(FPanels[2], TextId::kPenaltiesPanel);
    TGUI_ChildWindow::SetTextId(FPanels[3], TextId::kJuryPanel);
    for (int i = 0; i < 4; ++i) {
        // Assumes the four corrected-label ids and the four original-label ids are each
        // consecutive, in the order lap count, end time, best time and N-best time used when the
        // labels were laid out.
        TGUI_ChildWindow::SetTextId(FLabels[i], TextId::kCorrectedLaps + i);
        TGUI_ChildWindow::SetTextId(FLabels[i + 4], TextId::kOriginalLaps + i);
    }
    // If the object name no longer matches, findChild returns null and the jury caption is left
    // unset.
    if (auto* jury = findChild<QLabel*>(QStringLiteral("lJury")))
        TGUI_ChildWindow::SetTextId(jury, TextId::kJuryLabel);
    TGUI_ChildWindow::SetTextId(btnRestore, TextId::kButtonRestore);
    TGUI_ChildWindow::SetTextId(btnPenalty, TextId::kButtonPenalty);
    TGUI_ChildWindow::SetTextId(btnDisqualifyHeat, TextId::kButtonDisqualifyHeat);
    TGUI_ChildWindow::SetTextId(btnStopAndGo, TextId::kButtonStopAndGo);
    TGUI_ChildWindow::SetTextId(pnlCorrenctionsText, TextId::kCorrectionsText);
}

void TGUI_RaceResultDlg::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
