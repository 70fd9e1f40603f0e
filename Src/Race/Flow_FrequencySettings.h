#pragma once
// The frequency dialog: edits a participant entry's four radio frequencies (integers in kHz,
// 27.145 MHz is 27145), their channels and the active one. A field the user did not edit keeps
// the entry's stored value, also one that the dialog cannot show.
// Threads: window thread only.

#include "Race_EntryRef.h"

#include "GUI_FrequencySettingsDlg.h"

#include <QPointer>
#include <QString>
#include <array>

class QWidget;

class TFlow_FrequencySettings {
public:
    explicit TFlow_FrequencySettings(QWidget* owner);
    ~TFlow_FrequencySettings();
    TFlow_FrequencySettings(const TFlow_FrequencySettings&) = delete;
    TFlow_FrequencySettings& operator=(const TFlow_FrequencySettings&) = delete;

    // True when OK stored the values.
    bool Execute(const TRace_EntryRef& entry);

    void Prepare(const TRace_EntryRef& entry);
    // "%.2d.%.3d" of the thousands and the rest, so every stored value is shown and kept.
    static QString FrequencyText(quint32 khz);
    // Normalises typed text: the whole megahertz before the dot, the digits after it as the
    // decimal fraction ("27.1" is 27.100); what is not a number counts 0.
    static QString NormalizeFrequencyText(const QString& text);
    // The frequency of a text in kHz ("27.100" is 27100); 0 when it is no number.
    static quint32 ParseFrequency(const QString& text);

    // Edit n (0..3) was changed by the user: its text is normalised and its channel looked up.
    void ValidateFrequency(int n);
    // Channel n changed: edit n shows that channel's frequency.
    void ChannelChange(int n);
    bool OkClick();
    void CancelClick() { FDone = true; }
    int ActiveFrequency() const;
    bool Done() const { return FDone; }
    bool Accepted() const { return FAccepted; }
    bool Edited(int n) const { return FEdited[size_t(n)]; }
    TGUI_FrequencySettingsDlg* Form() const { return FForm; }

private:
    quint32 ChannelOfText(const QString& text) const;

    QPointer<TGUI_FrequencySettingsDlg> FForm;
    TRace_EntryRef FEntry;
    std::array<bool, 4> FEdited{};
    bool FFilling = false;
    bool FDone = false;
    bool FAccepted = false;
};
