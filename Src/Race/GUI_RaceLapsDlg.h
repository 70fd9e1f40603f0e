#pragma once
// The lap view's window: every passing stored for one driver in the current heat, newest first;
// passings that did not count are drawn red.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

class TGUI_RaceLapsDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    enum TColumn : int {
        kCounted = 0, // hidden: 1 counted, 0 not
        kPrimaryKey,
        kAbsTime,
        kLapTime,
        kTrack,
        kClassify,
        kValid,
        kCounting,
        kHit,
        kStrength,
        kLoop,
        kColumnCount
    };

    explicit TGUI_RaceLapsDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;
    // Colours every row by its counted value: red for a passing that did not count.
    void ColourRows();

    std::function<void()> OnCloseQuery;
    QLabel* pnlLapsOf = nullptr;
    QLabel* pnlPilotName = nullptr;
    QTableWidget* cxLapTable = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
