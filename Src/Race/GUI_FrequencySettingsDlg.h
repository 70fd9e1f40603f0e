#pragma once
// The frequency dialog's window: four radio frequencies with their channels and the active one.
// Threads: window thread only.

#include "GUI_BaseForm.h"

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TGUI_FrequencySettingsDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    explicit TGUI_FrequencySettingsDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;
    std::array<QLabel*, 4> lFrequencies{};
    std::array<QLabel*, 4> lChannels{};
    std::array<QLabel*, 4> lUnits{};
    std::array<QLineEdit*, 4> edtFrequencies{}; // "dd.ddd"
    std::array<QSpinBox*, 4> sedtChannels{};
    std::array<QRadioButton*, 4> rbActive{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
