#pragma once
// The result correction's window: the corrected and the uncorrected result of one driver, the
// penalty time, the jury text, the correction letters and the correction buttons.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TGUI_RaceResultDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr const char* kLongMask = "99:99:99.999";
    static constexpr const char* kShortMask = "99:99.999";

    explicit TGUI_RaceResultDlg(QWidget* parent = nullptr);
    // A time field holds a complete time whose minutes and seconds run from 00 to 59.
    static bool TimeAcceptable(const QLineEdit* edit);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    QLabel* pnlHeader = nullptr;
    QSpinBox* sedtLapCount = nullptr;
    QLineEdit* medtEndTime = nullptr;
    QLineEdit* medtBestTime = nullptr;
    QLineEdit* medtNBestTime = nullptr;
    QSpinBox* sedtOriLapCount = nullptr;
    QLineEdit* medtOriEndTime = nullptr;
    QLineEdit* medtOriBestTime = nullptr;
    QLineEdit* medtOriNBestTime = nullptr;
    QLineEdit* tedtStopAndGo = nullptr;
    QPlainTextEdit* mJuryText = nullptr;
    QLabel* pnlCorrenctionsText = nullptr;
    QLabel* pnlCorrenctions = nullptr;
    QPushButton* btnDisqualifyHeat = nullptr;
    QPushButton* btnPenalty = nullptr;
    QPushButton* btnStopAndGo = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* FLabels[8] = {};
    QLabel* FPanels[4] = {};
};
