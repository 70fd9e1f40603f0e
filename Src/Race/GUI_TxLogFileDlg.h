#pragma once
// The transponder log window: one row per passing with car, driver, transponder and the signal
// quality (battery or loop value, hits) in traffic-light colours.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QTableWidget;

class TGUI_TxLogFileDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 17;
    enum TColumn : int {
        kAkkuHidden = 0,
        kHitzHidden,
        kIndex,
        kTxType,
        kCarNr,
        kDriverName,
        kTransponder,
        kAkku,
        kHitz,
        kNr,
        kColumnCount
    };

    explicit TGUI_TxLogFileDlg(QWidget* parent = nullptr);
    ~TGUI_TxLogFileDlg() override;
    void AssignTextIds() override;

    // The colour of a colour code: 2 red, 4 green, 6 yellow; invalid for any other.
    static QColor CodeColor(int code);
    // Colours one row: alternating lines, then the battery and hits cells by their codes.
    void ColourRow(int row);

    // The close query (the main window switches the log off).
    std::function<void()> OnCloseQuery;
    QTableWidget* cxLogfileTable = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
