#pragma once
// The transponder dialog: edits a participant entry's first transponder number and rewrites its
// row. It holds a reference to the entry, so an entry freed meanwhile is simply not written.
// Threads: window thread only.

#include "Race_EntryRef.h"

#include "GUI_TXSettingsDlg.h"

#include <QPointer>
#include <QString>

class QWidget;

class TFlow_TXSettings {
public:
    explicit TFlow_TXSettings(QWidget* owner);
    ~TFlow_TXSettings();
    TFlow_TXSettings(const TFlow_TXSettings&) = delete;
    TFlow_TXSettings& operator=(const TFlow_TXSettings&) = delete;

    void Execute(const TRace_EntryRef& entry);

    void Prepare(const TRace_EntryRef& entry);
    // The edit's validation: an empty value becomes "0".
    static QString ValidateTransponder(const QString& text);
    // Stores the trimmed number; false when the entry is gone or its row could not be written.
    bool OkClick();
    void CancelClick() { FDone = true; }
    bool Done() const { return FDone; }
    TGUI_TXSettingsDlg* Form() const { return FForm; }

private:
    QPointer<TGUI_TXSettingsDlg> FForm;
    TRace_EntryRef FEntry;
    bool FDone = false;
};
