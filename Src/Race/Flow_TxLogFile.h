#pragma once
// The transponder log: while logging is on, its window lists every passing that reaches the race
// manager. The race manager switches it on and off, hands it each passing and empties it when a
// heat is prepared.
// Threads: window thread only.

#include "Core_RaceManager.h"
#include "GUI_TxLogFileDlg.h"

#include <QPointer>

class TFlow_TxLogFile : public TCore_RaceManager::TTxLog {
public:
    TFlow_TxLogFile() = default;
    ~TFlow_TxLogFile() override;
    TFlow_TxLogFile(const TFlow_TxLogFile&) = delete;
    TFlow_TxLogFile& operator=(const TFlow_TxLogFile&) = delete;

    bool LoggingOn() const override { return FLogging; }
    void SetLogging(bool on) override;
    void ClearLog() override;
    void LogPassing(const TKVX_Lap& lap, const TKVX_UserAdds* entry, int clubIndex) override;

    // Battery or loop value: 0 red, 1 yellow, any other green. Hits: 30 or more green, below 6
    // red, else yellow.
    static int BatteryCode(qint32 value);
    static int HitsCode(qint32 hits);

    TGUI_TxLogFileDlg* Form() const { return FForm; }

private:
    QPointer<TGUI_TxLogFileDlg> FForm;
    bool FLogging = false;
};
