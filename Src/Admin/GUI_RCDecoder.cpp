/*
 * Builds the decoder settings form: a decoder type group, an interface group, and a serial
 * settings group with seven label and control rows. The settings sit in a scroll body, while OK
 * and Cancel stay below it. Choosing the first decoder type disables the interface group. The port
 * box is editable and widens with the text typed into it. Closing calls OnCloseQuery without using
 * any answer. OK and Cancel get their texts here, and Cancel answers Escape.
 */
#include "GUI_RCDecoder.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_ScrollBody.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TGUI_RCDecoderDlg::TGUI_RCDecoderDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("RCDecoderDlg"));
    auto* layout = new QVBoxLayout(this);
    // The settings scroll in a window too small for them (a long device path beside the
    // participant list); OK and Cancel stay in view.
    auto* body = new TGUI_ScrollBody(this);
    auto* outer = new QGridLayout(body->Content());
    outer->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body, 1);
    rgDecoderType = new QGroupBox(this);
    auto* types = new QVBoxLayout(rgDecoderType);
    rbDecoderType0 = new QRadioButton(rgDecoderType);
    rbDecoderType1 = new QRadioButton(rgDecoderType);
    types->addWidget(rbDecoderType0);
    types->addWidget(rbDecoderType1);
    // Defaults are the second decoder type and the COM interface. The toggle handler is connected
    // later, so the interface group keeps its enabled start, which suits the second type.
    rbDecoderType1->setChecked(true);
    rbInterfaceType = new QGroupBox(this);
    auto* interfaces = new QVBoxLayout(rbInterfaceType);
    rbInterfaceCom = new QRadioButton(rbInterfaceType);
    rbInterfaceUsb = new QRadioButton(rbInterfaceType);
    interfaces->addWidget(rbInterfaceCom);
    interfaces->addWidget(rbInterfaceUsb);
    rbInterfaceCom->setChecked(true);

    GroupBox1 = new QGroupBox(this);
    auto* serial = new QGridLayout(GroupBox1);
    lComPort = new QLabel(GroupBox1);
    lBaudRate = new QLabel(GroupBox1);
    lDataBits = new QLabel(GroupBox1);
    lStopBits = new QLabel(GroupBox1);
    lParityBit = new QLabel(GroupBox1);
    lSWFlow = new QLabel(GroupBox1);
    lHWFlow = new QLabel(GroupBox1);
    cbComPort = new QComboBox(GroupBox1);
    cbComPort->setObjectName(QStringLiteral("cbComPort"));
    cbComPort->setEditable(true); // a device path may be typed
    // Typed text is not added as a new item.
    cbComPort->setInsertPolicy(QComboBox::NoInsert);
    // Items COM 1 to COM 20, with a space before the number.
    for (int i = 1; i <= 20; ++i)
        cbComPort->addItem(QStringLiteral("COM %1").arg(i));
    // A device path is much longer than a port name: the box grows with the text it holds.
    cbComPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box never drops below kPortChars characters wide.
    cbComPort->setMinimumContentsLength(kPortChars);
    connect(cbComPort, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // One spare character beyond the text: a 30 character path asks for 31, and a short text
        // still gets kPortChars.
        cbComPort->setMinimumContentsLength(std::max(kPortChars, int(text.size()) + 1));
    });
    cbBaudRate = new QComboBox(GroupBox1);
    cbBaudRate->setObjectName(QStringLiteral("cbBaudRate"));
    // 9600 is the only rate offered.
    cbBaudRate->addItem(QStringLiteral("9600"));
    sedtDataBits = new QSpinBox(GroupBox1);
    // Data bits 5 to 8, starting at 8; stop bits 1 or 2, starting at 1.
    sedtDataBits->setRange(5, 8);
    sedtDataBits->setValue(8);
    sedtStopBits = new QSpinBox(GroupBox1);
    sedtStopBits->setRange(1, 2);
    sedtStopBits->setValue(1);
    cbParityBit = new QCheckBox(GroupBox1);
    cbSWFlow = new QCheckBox(GroupBox1);
    cbHWFlow = new QCheckBox(GroupBox1);
    // A row's place in this table is its row in the grid: label in column 0, control in column 1.
    const std::pair<QLabel*, QWidget*> rows[] = {
        {lComPort, cbComPort},     {lBaudRate, cbBaudRate}, {lDataBits, sedtDataBits}, {lStopBits, sedtStopBits},
        {lParityBit, cbParityBit}, {lSWFlow, cbSWFlow},     {lHWFlow, cbHWFlow}};
    for (int i = 0; i < int(std::size(rows)); ++i) {
        serial->addWidget(rows[i].first, i, 0);
        serial->addWidget(rows[i].second, i, 1);
    }
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    outer->addWidget(rgDecoderType, 0, 0);
    outer->addWidget(rbInterfaceType, 1, 0);
    // The serial group spans rows 0 to 2 of column 1. Row 2 stretches, so the spare height falls
    // below the two radio groups in column 0 and not between them.
    outer->addWidget(GroupBox1, 0, 1, 3, 1);
    outer->setRowStretch(2, 1);
    layout->addLayout(buttons);
    // Choosing the first type disables the interface group; going back to the second type enables
    // it again.
    connect(rbDecoderType0, &QRadioButton::toggled, this, [this](bool first) { rbInterfaceType->setEnabled(!first); });
    resize(449, 229);
    // Only the placement id is given here; the size comes from the resize above.
    SetPlacement(kPlacementId);
    SetEscapeButton(btnCancel);
    FormCreate();
}

void TGUI_RCDecoderDlg::AssignTextIds() {
    using namespace TextId;
    // Each control with its text id; the order of the pairs does not matter.
    const std::pair<QObject*, int> ids[] = {
        {rgDecoderType, kDecoderType},     {rbDecoderType0, kDecoderTypeAmb20}, {rbDecoderType1, kDecoderTypeAmbRc},
        {rbInterfaceType, kInterfaceType}, {rbInterfaceCom, kInterfaceCom},     {rbInterfaceUsb, kInterfaceUsb},
        {GroupBox1, kSerialSettings},      {lComPort, kLabelComPort},           {lBaudRate, kLabelBaudRate},
        {lDataBits, kLabelDataBits},       {lStopBits, kLabelStopBits},         {lParityBit, kLabelParity},
        {lSWFlow, kLabelSoftwareFlow},     {lHWFlow, kLabelHardwareFlow},       {btnOk, kButtonOk},
        {btnCancel, kButtonCancel},
    };
    for (const auto& [control, id] : ids)
        TGUI_ChildWindow::SetTextId(control, id);
}

void TGUI_RCDecoderDlg::closeEvent(QCloseEvent* event) {
    // The answer, if any, is not used: the close always goes on.
    if (OnCloseQuery)
        OnCloseQuery();
    TGUI_BaseFormDlg::closeEvent(event);
}
