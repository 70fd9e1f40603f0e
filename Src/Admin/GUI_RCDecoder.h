#pragma once
// The decoder settings window: a choice of two decoder types, the interface and the serial-port
// settings. Threads: window thread only.

#include "GUI_BaseForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TGUI_RCDecoderDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 11;
    static constexpr int kPlacementId = 30;
    // Characters the port box shows at least.
    static constexpr int kPortChars = 12;

    explicit TGUI_RCDecoderDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    std::function<void()> OnCloseQuery;

    QGroupBox* rgDecoderType = nullptr;
    QRadioButton* rbDecoderType0 = nullptr; // text 3004
    QRadioButton* rbDecoderType1 = nullptr; // text 3005
    QGroupBox* rbInterfaceType = nullptr;
    QRadioButton* rbInterfaceCom = nullptr; // text 3007
    QRadioButton* rbInterfaceUsb = nullptr; // text 3008
    QGroupBox* GroupBox1 = nullptr;
    QLabel *lComPort = nullptr, *lBaudRate = nullptr, *lDataBits = nullptr, *lStopBits = nullptr, *lParityBit = nullptr,
           *lSWFlow = nullptr, *lHWFlow = nullptr;
    QComboBox* cbComPort = nullptr;
    QComboBox* cbBaudRate = nullptr;
    QSpinBox* sedtDataBits = nullptr;
    QSpinBox* sedtStopBits = nullptr;
    QCheckBox* cbParityBit = nullptr;
    QCheckBox* cbSWFlow = nullptr;
    QCheckBox* cbHWFlow = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
