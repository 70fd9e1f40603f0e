#pragma once
// The transponder dialog: edits a participant entry's first transponder number and rewrites its
// row, under the same rule as the person administration. It holds a reference to the entry, so
// an entry freed meanwhile is simply not written.
// Threads: window thread only.

#include "Race_EntryRef.h"

#include "GUI_TXSettingsDlg.h"

#include <QPointer>
#include <QString>
#include <functional>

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
    // Stores the number as the decoders send it and closes. A number no decoder sends, or one that
    // another person's entry or another driver of the group carries, is refused: OnError tells why,
    // nothing is stored and the window stays open. A driver who joined by his car and carries a
    // person's name has the number stored for that person too; one without a person has it for
    // this heat only. When the person's entry cannot be written (or he has none any more), OnError
    // says so, nothing changes and the window stays open. False when refused, when the entry is
    // gone or when nothing could be stored.
    bool OkClick();
    // The stored entry of the person a provisional driver is named after (found by the person, not
    // by a number), or nullptr.
    static TKVX_UserAdds* PersonEntryOf(const TKVX_UserAdds& provisional);
    void CancelClick() { FDone = true; }
    bool Done() const { return FDone; }
    // The key of the person's entry OK stored the number in (0: none was stored).
    quint32 StoredEntryKey() const { return FStoredKey; }
    TGUI_TXSettingsDlg* Form() const { return FForm; }

    // Tells the director why a number is refused or was not stored; a message box unless replaced.
    std::function<void(const QString&)> OnError;

private:
    void Tell(const QString& text) const;
    static void LogError(const QString& text);

    QPointer<TGUI_TXSettingsDlg> FForm;
    TRace_EntryRef FEntry;
    bool FDone = false;
    quint32 FStoredKey = 0;
};
