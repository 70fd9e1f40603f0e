/*
 * Implements the race manager's transponder-log interface. SetLogging(true) creates and shows the
 * log window if it does not exist yet, and SetLogging(false) frees it. LogPassing appends one row
 * per passing: colour codes, a running number, the type, car number, driver, transponder, the raw
 * battery and hit values, and the time. ClearLog empties the table. Closing the window posts
 * WM_FLOW_CLOSED to the main dialog.
 */
#include "Flow_TxLogFile.h"

#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "KVX_Lap.h"
#include "KVX_Section.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "MAIN.h"

#include <QTableWidget>

TFlow_TxLogFile::~TFlow_TxLogFile() {
    TGUI_ChildWindow::Free(FForm);
}

// Mapping per the header: 0 gives 2 (red), 1 gives 6 (yellow), and any other value, such as 5,
// gives 4 (green).
int TFlow_TxLogFile::BatteryCode(qint32 value) {
    if (value == 0)
        return 2;
    return value == 1 ? 6 : 4;
}

// Examples: 30 hits give 4 (green), 5 give 2 (red), and 10 give 6 (yellow).
int TFlow_TxLogFile::HitsCode(qint32 hits) {
    if (hits >= 30)
        return 4;
    return hits < 6 ? 2 : 6;
}

void TFlow_TxLogFile::SetLogging(bool on) {
    FLogging = on;
    // Switching on while the window exists only sets the flag.
    if (on && !FForm) {
        FForm = new TGUI_TxLogFileDlg();
        FForm->SetCaptionId(TextId::kTransponderLogCaption, 35);
        FForm->OnCloseQuery = [] { TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, TGUI_TxLogFileDlg::kWindowId); };
        TGUI_ChildWindow::Show(FForm, false);
    } else if (!on && FForm) {
        TGUI_ChildWindow::Free(FForm);
    }
}

void TFlow_TxLogFile::ClearLog() {
    if (FForm && FLogging)
        FForm->cxLogfileTable->setRowCount(0);
}

void TFlow_TxLogFile::LogPassing(const TKVX_Lap& lap, const TKVX_UserAdds* entry, int clubIndex) {
    if (!FLogging || !FForm)
        return;
    QString driver = QStringLiteral("-");
    quint32 carNumber = 0;
    if (entry) {
        if (entry->User())
            driver = entry->User()->FullName();
        const TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr;
        const TKVX_Section* section = manager ? manager->GetCurrentSection() : nullptr;
        // Without a current section the kind is -1, so no car number is looked up. The car number
        // stays 0 for any kind other than 0, 2, 3 or 4.
        const int kind = section ? section->RaceKind : -1;
        if (kind == 0 || (kind >= 2 && kind <= 4))
            carNumber = entry->CarNumber(kind);
    }
    const QString type =
        TGUI_TxLogFileDlg::LanguageText(clubIndex > 0 ? TextId::kColumnClub : TextId::kTransponderPersonal);
    QTableWidget* table = FForm->cxLogfileTable;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    bool numeric = false;
    const qlonglong transponder = lap.TxNr.trimmed().toLongLong(&numeric);
    // The order must match the table's columns. The array has the column count as its size, so any
    // column without a value would get a null QVariant.
    const QVariant values[TGUI_TxLogFileDlg::kColumnCount] = {
        BatteryCode(lap.BatteryLoop),
        HitsCode(lap.HitNr),
        row + 1,
        type,
        carNumber,
        driver,
        // A transponder text that is no number shows as it came.
        numeric ? QVariant(transponder) : QVariant(lap.TxNr),
        lap.BatteryLoop,
        lap.HitNr,
        lap.LTime,
    };
    for (int c = 0; c < TGUI_TxLogFileDlg::kColumnCount; ++c) {
        auto* item = new QTableWidgetItem();
        item->setData(Qt::DisplayRole, values[c]);
        table->setItem(row, c, item);
    }
    // Colouring runs after every item of the row exists.
    FForm->ColourRow(row);
    table->selectRow(row);
    table->scrollToBottom();
}
