/*
 * Edits one entry's four frequencies, their channels and the active one in a non-modal form.
 * Prepare fills the edits and spin boxes from the resolved entry and wires the signals; Execute
 * shows the form and waits until OK, Cancel or a close query ends it. OkClick writes back only the
 * fields marked edited. Text and channel follow each other both ways: a finished edit is
 * normalised and its channel looked up, and a channel change puts that channel's text in the edit.
 * FFilling stops the channel handler while the code itself sets a spin box.
 */
#include "Flow_FrequencySettings.h"

#include "Core.h"
#include "Core_ChannelManager.h"
#include "Core_Logfile.h"
#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_FrequencySettingsDlg.h"
#include "KVX_Frequency.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "Platform_Format.h"
#include "Race_Utils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

TFlow_FrequencySettings::TFlow_FrequencySettings(QWidget* owner) : FForm(new TGUI_FrequencySettingsDlg()) {
    Q_UNUSED(owner) // the controller, not the owner, frees the window
}

TFlow_FrequencySettings::~TFlow_FrequencySettings() {
    TGUI_ChildWindow::Free(FForm);
}

QString TFlow_FrequencySettings::FrequencyText(quint32 khz) {
    return FormatFrequency(khz);
}

QString TFlow_FrequencySettings::NormalizeFrequencyText(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    const QString wholeText = dot < 0 ? trimmed : trimmed.left(dot);
    // The fraction is read as decimal digits: "1" is 100 kHz, "14" 140 kHz.
    const QString fractionText = dot < 0 ? QString() : trimmed.mid(dot + 1).left(3).leftJustified(3, QLatin1Char('0'));
    bool ok = false;
    int whole = wholeText.toInt(&ok);
    // A whole part above 99 or not a number becomes 0, so "123.4" gives "00.400"; digits past the
    // third after the dot are cut, so "27.14567" gives "27.145".
    if (!ok || whole < 0 || whole > 99)
        whole = 0;
    int fraction = fractionText.isEmpty() ? 0 : fractionText.toInt(&ok);
    if (!ok || fraction < 0)
        fraction = 0;
    // "27.1" traces to whole 27 and fraction "100", giving "27.100".
    return SafeFormat(QStringLiteral("%.2d.%.3d"), {whole, fraction});
}

quint32 TFlow_FrequencySettings::ParseFrequency(const QString& text) {
    return ParseLapTimeText(text);
}

// Gives 0 when there is no core, no channel manager or no matching channel, so an unknown
// frequency shows channel 0.
quint32 TFlow_FrequencySettings::ChannelOfText(const QString& text) const {
    TCore_ChannelManager* channels = Core ? Core->ChannelManager() : nullptr;
    const TKVX_Frequency* frequency = channels ? channels->FindByText(text) : nullptr;
    return frequency ? frequency->ChannelId : 0;
}

void TFlow_FrequencySettings::Prepare(const TRace_EntryRef& entry) {
    FEntry = entry;
    FDone = false;
    FAccepted = false;
    FEdited = {};
    const TKVX_UserAdds* member = entry.Resolve();
    const QString name = member && member->User() ? member->User()->FullName() : QString();
    FForm->SetCaptionFmt1(TextId::kFrequencyCaption, name, 0);
    // While the code sets the spin boxes, ChannelChange must not run, or it would overwrite the
    // edit text and mark the field edited.
    FFilling = true;
    for (int i = 0; i < 4; ++i) {
        const QString text = FrequencyText(member ? member->Frequencies[size_t(i)] : 0);
        FForm->edtFrequencies[size_t(i)]->setText(text);
        FForm->sedtChannels[size_t(i)]->setValue(int(ChannelOfText(text)));
    }
    // An active index outside 1..4 is clamped: 0 selects the first button and 7 the fourth;
    // without an entry the first is selected.
    const int active = member ? std::clamp(int(member->ActiveFrequency), 1, 4) : 1;
    FForm->rbActive[size_t(active - 1)]->setChecked(true);
    FFilling = false;
    for (int i = 0; i < 4; ++i) {
        // textEdited fires on typing but not on setText, so only the user marks a field;
        // editingFinished then normalises only marked fields, and unmarked ones keep the stored
        // value.
        QObject::connect(FForm->edtFrequencies[size_t(i)], &QLineEdit::textEdited, FForm,
                         [this, i] { FEdited[size_t(i)] = true; });
        QObject::connect(FForm->edtFrequencies[size_t(i)], &QLineEdit::editingFinished, FForm, [this, i] {
            if (FEdited[size_t(i)])
                ValidateFrequency(i);
        });
        QObject::connect(FForm->sedtChannels[size_t(i)], &QSpinBox::valueChanged, FForm, [this, i] {
            if (!FFilling)
                ChannelChange(i);
        });
    }
    QObject::connect(FForm->btnOk, &QPushButton::clicked, FForm, [this] { OkClick(); });
    QObject::connect(FForm->btnCancel, &QPushButton::clicked, FForm, [this] { CancelClick(); });
    FForm->OnCloseQuery = [this] { FDone = true; };
}

void TFlow_FrequencySettings::ValidateFrequency(int n) {
    QLineEdit* edit = FForm->edtFrequencies[size_t(n)];
    const QString text = NormalizeFrequencyText(edit->text());
    FEdited[size_t(n)] = true;
    // Without FFilling, setValue would run ChannelChange and replace the normalised text with the
    // channel's own text.
    FFilling = true;
    edit->setText(text);
    FForm->sedtChannels[size_t(n)]->setValue(int(ChannelOfText(text)));
    FFilling = false;
}

void TFlow_FrequencySettings::ChannelChange(int n) {
    TCore_ChannelManager* channels = Core ? Core->ChannelManager() : nullptr;
    const TKVX_Frequency* frequency =
        channels ? channels->FindById(quint32(FForm->sedtChannels[size_t(n)]->value())) : nullptr;
    // An unknown channel id shows "00.000"; the field is marked edited, so OK stores that value.
    FForm->edtFrequencies[size_t(n)]->setText(frequency ? frequency->Text() : QStringLiteral("00.000"));
    FEdited[size_t(n)] = true;
}

int TFlow_FrequencySettings::ActiveFrequency() const {
    for (int i = 0; i < 4; ++i)
        if (FForm->rbActive[size_t(i)]->isChecked())
            return i + 1;
    // When no radio button is checked, the first frequency counts as active.
    return 1;
}

bool TFlow_FrequencySettings::OkClick() {
    // Done is set first, so OK ends the dialog even when the entry no longer resolves or the write
    // fails; Accepted then stays false.
    FDone = true;
    TKVX_UserAdds* member = FEntry.Resolve();
    if (!member)
        return false;
    for (int i = 0; i < 4; ++i)
        if (FEdited[size_t(i)])
            member->Frequencies[size_t(i)] =
                ParseFrequency(NormalizeFrequencyText(FForm->edtFrequencies[size_t(i)]->text()));
    member->ActiveFrequency = quint8(ActiveFrequency());
    // An entry with key 0 is changed in memory only; any other entry is written through Update,
    // and a failed write is logged with its key and returns false.
    if (member->Key != 0 && !member->Update()) {
        if (Core && Core->MainLog())
            Core->MainLog()->Error(QStringLiteral("The frequencies of entry %1 could not be stored.").arg(member->Key));
        return false;
    }
    FAccepted = true;
    return true;
}

bool TFlow_FrequencySettings::Execute(const TRace_EntryRef& entry) {
    Prepare(entry);
    TGUI_ChildWindow::Show(FForm, false);
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
    return FAccepted;
}
