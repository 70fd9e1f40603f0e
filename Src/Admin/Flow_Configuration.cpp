/*
 * Runs the configuration dialog. It fills the form from the application config, the parameters,
 * the race config and private copies of the live decoders; on OK it writes all of them back and
 * saves each file. Init has to run before the form is shown. CopyDecoders makes the copies,
 * HookEvents wires the controls, BuildTree creates the options tree whose decoder nodes point at
 * the copies, and LoadValues fills the controls. Decoder controls reach the shown copy only
 * through Edit, which FLoaded and FDecoder gate, so filling a control never counts as an edit. OK,
 * Cancel and the close box each set FDone and post a closed message, and OK first posts a decoder
 * restart.
 */
#include "Flow_Configuration.h"

#include "App_Config.h"
#include "App_PrinterList.h"
#include "App_WindowMessage.h"
#include "Conversions.h"
#include "Core.h"
#include "Core_DecoderManager.h"
#include "Core_FormSetup.h"
#include "Core_ImageLibrary.h"
#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_Parameter.h"
#include "Core_RaceConfig.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "MAIN.h"
#include "Platform_Format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <cmath>

namespace {
// One node of the options tree. Parent is an index into kNodes itself, so every parent has to
// appear in the table before its children, because BuildTree looks the parent up in FNodes while
// it fills that vector in table order.
struct TNodeSpec {
    int Parent; // absolute index of the parent, -1 for a root
    int TextId;
    int Image;
    int Page;
    int DecoderType; // -1: no decoder node
};
// The options tree in its order; the absolute index selects the page.
constexpr TNodeSpec kNodes[TFlow_Configuration::kNodeCount] = {
    {-1, TextId::kConfigNodeProgram, 9, TGUI_ConfigurationDlg::kPagePicture, -1},
    {0, TextId::kConfigNodeFonts, 12, TGUI_ConfigurationDlg::kPageFonts, -1},
    {0, TextId::kConfigNodeRaceColors, 10, TGUI_ConfigurationDlg::kPageRaceColors, -1},
    {0, TextId::kConfigNodePrinters, 11, TGUI_ConfigurationDlg::kPagePrinters, -1},
    {0, TextId::kConfigNodeRace, 20, TGUI_ConfigurationDlg::kPageRace, -1},
    {0, TextId::kConfigNodeReports, 23, TGUI_ConfigurationDlg::kPageReport, -1},
    {-1, TextId::kConfigNodeDecoders, 9, TGUI_ConfigurationDlg::kPagePicture, -1},
    {6, TextId::kDecoderNameAmb20, TDecoder::kImageInactive, TGUI_ConfigurationDlg::kPageDecoder, 0},
    {6, TextId::kDecoderNameAmbRc, TDecoder::kImageInactive, TGUI_ConfigurationDlg::kPageDecoder, 1},
    {6, TextId::kDecoderNameAmbRc3, TDecoder::kImageInactive, TGUI_ConfigurationDlg::kPageDecoder, 2},
    {6, TextId::kDecoderNameAmbRc4, TDecoder::kImageInactive, TGUI_ConfigurationDlg::kPageDecoder, 3},
    {6, TextId::kDecoderNameRobiLap, TDecoder::kImageInactive, TGUI_ConfigurationDlg::kPageDecoder, 4},
    {6, TextId::kDecoderNameKyoshoIcTag, TDecoder::kImageInactive, TGUI_ConfigurationDlg::kPageDecoder, 6},
    {-1, TextId::kConfigNodeInterfaces, 9, TGUI_ConfigurationDlg::kPagePicture, -1},
    {13, TextId::kConfigNodeVoice, 16, TGUI_ConfigurationDlg::kPageVoice, -1},
    {13, TextId::kConfigNodePublisher, 27, TGUI_ConfigurationDlg::kPagePublisher, -1},
};
// This item data role holds the node's index into kNodes. The role one above it holds the decoder
// copy pointer for decoder nodes.
constexpr int kIndexRole = Qt::UserRole;
// Indexed by interface type: 0 is COM, 1 is USB and 2 is TCP/IP, the same numbers the radio
// buttons store and ShowInterface uses as the page index.
constexpr int kInterfaceTextIds[3] = {TextId::kConfigInterfaceCom, TextId::kConfigInterfaceUsb,
                                      TextId::kConfigInterfaceTcpIp};

QString Text(int id) {
    return TGUI_BaseFormDlg::LanguageText(id);
}

// Gives an empty icon when there is no core, no image library or no entry at that index.
QIcon Image(int index) {
    const TCore_ImageLibrary* library = Core ? Core->ImageLibrary() : nullptr;
    const TImageEntry* entry = library ? library->Items(index) : nullptr;
    return entry ? QIcon(QPixmap::fromImage(entry->Bitmap)) : QIcon();
}

// Returns the text of the first node with that decoder type. A type that no node carries, such as
// 5, gives an empty name.
QString DecoderName(quint8 type) {
    for (const TNodeSpec& node : kNodes)
        if (node.DecoderType == type)
            return Text(node.TextId);
    return {};
}
} // namespace

// The constructor registers this controller with the current form setup and binds PostMessage to
// the main window, ShowError to the message dialog and LocalAddresses to the local IP list. The
// rest of the class calls only these members.
TFlow_Configuration::TFlow_Configuration() : FForm(new TGUI_ConfigurationDlg()) {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
    PostMessage = [](QEvent::Type type, int wParam) { TApp_WindowMessage::Post(MainDlg, type, wParam); };
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
    LocalAddresses = [] { return GetLocalIpList(); };
}

TFlow_Configuration::~TFlow_Configuration() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    // The copies hold callbacks that capture tree items. They are detached before the form is
    // freed, so no icon change can reach an item that has been deleted.
    DetachNodes();
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_Configuration::Execute() {
    Init();
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_Configuration::Init() {
    FForm->SetCaptionId(TextId::kConfigCaption, 0);
    // Copies come first because BuildTree attaches nodes to them and stores pointers to them in
    // the items.
    CopyDecoders();
    HookEvents();
    BuildTree();
    LoadValues();
}

void TFlow_Configuration::CopyDecoders() {
    // Every callback into the tree is dropped and FDecoder is cleared before Clear destroys the
    // copies, so nothing is left pointing at a destroyed copy.
    DetachNodes();
    FDecoder = nullptr;
    FDecoderCopies.Clear();
    if (!Core || !Core->DecoderManager())
        return;
    const TDecoderList& live = Core->DecoderManager()->DecoderList();
    // The copies are made with Assign in the order of the live list, and SaveValues writes them
    // back by that same index.
    for (int i = 0; i < live.Count(); ++i) {
        auto copy = std::make_unique<TDecoder>();
        copy->Assign(*live.Item(i));
        FDecoderCopies.Add(std::move(copy));
    }
}

void TFlow_Configuration::DetachNodes() {
    for (int i = 0; i < FDecoderCopies.Count(); ++i)
        FDecoderCopies.Item(i)->AttachNode({});
}

// Any index outside the built nodes, including -1, gives null.
QTreeWidgetItem* TFlow_Configuration::Node(int index) const {
    return index >= 0 && index < int(FNodes.size()) ? FNodes[size_t(index)] : nullptr;
}

void TFlow_Configuration::HookEvents() {
    TGUI_ConfigurationDlg* f = FForm;
    QObject::connect(f->tvOptions, &QTreeWidget::itemClicked, f, [this] { NodeClick(); });
    QObject::connect(f->tvOptions, &QTreeWidget::currentItemChanged, f, [this] { NodeClick(); });
    QObject::connect(f->btnOk, &QPushButton::clicked, f, [this] { OkClick(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { CancelClick(); });
    f->OnCloseQuery = [this] {
        // The close box is Cancel: the copies are dropped with the controller.
        if (!FDone) {
            // FDone ensures that only one closed message is posted, whichever of the close box, OK
            // or Cancel comes first.
            FDone = true;
            PostMessage(WM_FLOW_CLOSED, kWindowId);
        }
    };

    QObject::connect(f->btnFontDlg, &QPushButton::clicked, f, [this] { ChooseFont(false); });
    QObject::connect(f->btnGridFontDlg, &QPushButton::clicked, f, [this] { ChooseFont(true); });
    // Each button opens the colour dialog for its own member and repaints its own panel. The
    // lambdas capture the member's address, which belongs to this controller.
    const std::tuple<QPushButton*, QColor*, QLabel*> pickers[] = {
        {f->btnTableColor1, &TableColor1, f->pnlTableColor1},
        {f->btnTableColor2, &TableColor2, f->pnlTableColor2},
        {f->btnGetLoopColor, &LoopPassedColor, f->pnlColorLoopPassed},
        {f->btnGetLockColor, &LockTimeColor, f->pnlColorLockTime},
        {f->btnGetMediumColor, &MediumTimeColor, f->pnlColorMediumTime},
        {f->btnGetRaceOverColor, &RaceOverColor, f->pnlColorRaceOver},
    };
    for (const auto& [button, color, panel] : pickers)
        QObject::connect(button, &QPushButton::clicked, f, [this, color, panel] { PickColor(*color, panel); });
    // Restoring the table colours resets both lines from their restore values and then repaints
    // every panel.
    QObject::connect(f->btnRestoreTableColors, &QPushButton::clicked, f, [this] {
        TableColor1 = HtmlColorToColor(kRestoreLine1);
        TableColor2 = HtmlColorToColor(kRestoreLine2);
        PaintColors();
    });
    const std::tuple<QPushButton*, QColor*, const char*> restores[] = {
        {f->btnRestoreLoopColor, &LoopPassedColor, kRestoreLoopPassed},
        {f->btnRestoreLockColor, &LockTimeColor, kRestoreLockTime},
        {f->btnRestoreMediumColor, &MediumTimeColor, kRestoreMediumTime},
        {f->btnRestoreRaceOverColor, &RaceOverColor, kRestoreRaceOver},
    };
    for (const auto& [button, color, value] : restores)
        QObject::connect(button, &QPushButton::clicked, f, [this, color, value] {
            *color = HtmlColorToColor(QString::fromLatin1(value));
            PaintColors();
        });

    // Decoder page: each change goes into the shown copy.
    QObject::connect(f->cbDecoderActivated, &QCheckBox::toggled, f, [this](bool checked) {
        // Only checking the box acts. It makes this copy's type the active type in the copy list,
        // and the box is then disabled while the copy is active, so it cannot be unchecked from
        // here.
        Edit([&](TDecoder& d) {
            if (!checked)
                return;
            FDecoderCopies.SetActiveType(d.DecoderType);
            FForm->cbDecoderActivated->setEnabled(!d.Active());
        });
    });
    const std::pair<QRadioButton*, int> radios[] = {
        {f->rbComInterface, 0}, {f->rbUsbInterface, 1}, {f->rbTcpIpInterface, 2}};
    for (const auto& [radio, type] : radios)
        QObject::connect(radio, &QRadioButton::clicked, f, [this, type] {
            Edit([&](TDecoder& d) {
                d.InterfaceType = quint8(type);
                ShowInterface(type);
            });
        });
    QObject::connect(f->cbDecoderPort, &QComboBox::currentTextChanged, f,
                     [this](const QString& text) { Edit([&](TDecoder& d) { d.SetPortText(text); }); });
    QObject::connect(f->cbDecoderBaudRate, &QComboBox::currentTextChanged, f, [this](const QString& text) {
        Edit([&](TDecoder& d) {
            bool ok = false;
            const int rate = text.trimmed().toInt(&ok);
            // Text that is not a positive number, such as "", "abc" or "-1", stores 9600.
            d.BaudRate = ok && rate > 0 ? rate : 9600;
        });
    });
    QObject::connect(f->sedtDecoderDataBits, &QSpinBox::valueChanged, f,
                     [this](int value) { Edit([&](TDecoder& d) { d.SetDataBitsFromIni(value); }); });
    QObject::connect(f->sedtDecoderStopBits, &QSpinBox::valueChanged, f,
                     [this](int value) { Edit([&](TDecoder& d) { d.SetStopBitsFromIni(value); }); });
    QObject::connect(f->cbDecoderParity, &QComboBox::currentIndexChanged, f,
                     [this](int index) { Edit([&](TDecoder& d) { d.SetParityFromIni(index < 0 ? 2 : index); }); });
    QObject::connect(f->edtDecoderAddress, &QLineEdit::textChanged, f,
                     [this](const QString& text) { Edit([&](TDecoder& d) { d.SetAddress(text); }); });
    QObject::connect(f->sedtDecoderPort, &QSpinBox::valueChanged, f,
                     [this](int value) { Edit([&](TDecoder& d) { d.Port = value; }); });
    QObject::connect(f->cbIgnoreWrongCRC, &QCheckBox::toggled, f,
                     [this](bool checked) { Edit([&](TDecoder& d) { d.IgnoreWrongCRC = checked; }); });
    QObject::connect(f->cbShowSystemMessage, &QCheckBox::toggled, f,
                     [this](bool checked) { Edit([&](TDecoder& d) { d.ShowSystemMessage = checked; }); });
}

// An edit is applied only when a copy is shown and loading has finished. While ShowDecoder or
// LoadValues fills the controls, FLoaded is false and the change signals those controls fire are
// dropped here.
template <typename F> void TFlow_Configuration::Edit(F change) {
    if (FLoaded && FDecoder)
        change(*FDecoder);
}

void TFlow_Configuration::BuildTree() {
    QTreeWidget* tree = FForm->tvOptions;
    DetachNodes();
    const bool wasLoaded = FLoaded;
    FLoaded = false; // selecting nodes below must not count as edits
    {
        // Signals stay blocked while the tree is cleared and rebuilt, so neither the clear nor the
        // new items trigger NodeClick with half-built data.
        const QSignalBlocker block(tree);
        tree->clear();
        FNodes.clear();
        for (int i = 0; i < kNodeCount; ++i) {
            const TNodeSpec& spec = kNodes[i];
            // Looking up the parent in FNodes works only because kNodes lists every parent before
            // its children.
            auto* item = spec.Parent < 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(FNodes[size_t(spec.Parent)]);
            item->setText(0, Text(spec.TextId));
            item->setData(0, kIndexRole, i);
            item->setIcon(0, Image(spec.Image));
            if (spec.DecoderType >= 0) {
                // A type with no copy in the list stores a null pointer. Its node is still shown,
                // and NodeClick then treats the page as one without settings.
                TDecoder* decoder = FDecoderCopies.FindByType(quint8(spec.DecoderType));
                item->setData(0, kIndexRole + 1, QVariant::fromValue(static_cast<void*>(decoder)));
                if (decoder)
                    decoder->AttachNode([item](int image) { item->setIcon(0, Image(image)); });
            }
            FNodes.push_back(item);
        }
        tree->expandAll();
    }
    FForm->FitOptionsTree();
    // FLoaded goes back to its earlier value, so a rebuild from UpdateTexts while the dialog is
    // open keeps edits enabled.
    FLoaded = wasLoaded;
    // Every build selects node 1, the fonts page.
    SelectNode(1);
}

void TFlow_Configuration::SelectNode(int index) {
    if (QTreeWidgetItem* item = Node(index)) {
        // The item is made current with signals blocked, so NodeClick runs exactly once, from the
        // line below, and not a second time from the signal.
        const QSignalBlocker block(FForm->tvOptions);
        FForm->tvOptions->setCurrentItem(item);
    }
    NodeClick();
}

void TFlow_Configuration::NodeClick() {
    QTreeWidgetItem* item = FForm->tvOptions->currentItem();
    if (!item)
        return;
    // The index is the one BuildTree stored. A value outside kNodes leaves the page and the info
    // text as they are.
    const int index = item->data(0, kIndexRole).toInt();
    if (index < 0 || index >= kNodeCount)
        return;
    const TNodeSpec& spec = kNodes[index];
    FForm->pcAppConfig->setCurrentIndex(spec.Page);
    if (spec.DecoderType >= 0) {
        // ShowDecoder sets FDecoder, possibly to null, which the checks below read.
        ShowDecoder(static_cast<TDecoder*>(item->data(0, kIndexRole + 1).value<void*>()));
        if (!FDecoder) // a type without settings: its page shows but changes nothing
            FForm->pnlInfo->setText(
                SafeFormat(QStringLiteral("%s : %s"), {Text(TextId::kConfigDecoderPage), Text(spec.TextId)}));
        // The decoder panels are usable only when a copy exists for the node's type.
        FForm->pnlHeader17->setEnabled(FDecoder != nullptr);
        FForm->pnlHeader18->setEnabled(FDecoder != nullptr);
        FForm->pnlHeader19->setEnabled(FDecoder != nullptr);
        FForm->pnlHeader20->setEnabled(FDecoder != nullptr);
    } else {
        FForm->pnlInfo->setText(item->text(0));
    }
}

void TFlow_Configuration::LoadValues() {
    // FLoaded stays false while the controls are filled, so their change signals do not reach the
    // decoder copies.
    FLoaded = false;
    TGUI_ConfigurationDlg* f = FForm;
    if (const TApp_Config* config = Core ? Core->AppConfig() : nullptr) {
        // Fonts and colours are copied into members. The dialog's buttons change only these
        // members, and SaveValues alone writes them to the config.
        FontCopy = {config->FontName, config->FontSize, config->FontStyle, config->FontColor};
        GridFontCopy = {config->GridFontName, config->GridFontSize, config->GridFontStyle, config->GridFontColor};
        TableColor1 = config->GetTableColor1();
        TableColor2 = config->GetTableColor2();
        LoopPassedColor = config->GetLoopPassedColor();
        LockTimeColor = config->GetLockTimeColor();
        MediumTimeColor = config->GetMediumTimeColor();
        RaceOverColor = config->GetRaceTimeOverColor();
    }
    FillPrinters();
    ShowFonts();
    PaintColors();
    ShowDecoder(FDecoder);

    if (TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr) {
        const TCore_Parameter::TInterface voice = parameter->Interface(TCore_Parameter::kVoice);
        f->cbVoiceActivated->setChecked(voice.Activated);
        f->sedtVoicePort->setValue(voice.ListenerPort);
        f->sedtMaxVoiceConnect->setValue(voice.MaxConnections);
        FillAddressCombo(f->edtVoiceAddress, parameter->GetVoiceAddress());
        const TCore_Parameter::TInterface publisher = parameter->Interface(TCore_Parameter::kPublisher);
        f->cbPublisherActivated->setChecked(publisher.Activated);
        f->sedtPublisherPort->setValue(publisher.ListenerPort);
        f->sedtMaxPublisherConnect->setValue(publisher.MaxConnections);
        FillAddressCombo(f->edtPublisherAddress, parameter->GetPublisherAddress());
        f->sedtLapCol->setValue(parameter->Cols);
        f->sedtLapRow->setValue(parameter->Rows);
    }
    if (TCore_RaceConfig* race = Core ? Core->RaceConfig() : nullptr) {
        // The off time is kept in milliseconds and shown in seconds, so 1500 shows as 1.5.
        f->sedtLockTime->setValue(race->GetOffTime() / 1000.0);
        f->sedtIdleTime->setValue(race->MaxIdleTime);
        f->cbDoReset->setChecked(race->ResetAtMidnight);
        f->cbAutoStart->setChecked(race->AutoStart);
        f->cbHidePrintDialog->setChecked(race->HidePrintDialog);
    }
    if (TApp_Config* config = Core ? Core->AppConfig() : nullptr)
        f->edtEncoding->setText(config->GetEncoding());
    // From here on, changes to the decoder controls count as edits of the shown copy.
    FLoaded = true;
}

void TFlow_Configuration::FillPrinters() {
    QListWidget* list = FForm->cbPrinterList;
    list->clear();
    const TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    const TApp_PrinterList* printers = config ? config->PrinterList() : nullptr;
    for (const QString& name : TApp_PrinterList::InstalledPrinters()) {
        auto* row = new QListWidgetItem(name, list);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Each installed printer is listed with a check box, which is checked when the config's
        // printer list already has that name. Configured printers that are not installed are not
        // listed.
        row->setCheckState(printers && printers->Exists(name) ? Qt::Checked : Qt::Unchecked);
    }
}

void TFlow_Configuration::FillAddressCombo(QComboBox* combo, const QString& address) {
    combo->clear();
    // At most the first 11 local addresses are offered, and then the stored address is made
    // current.
    combo->addItems(LocalAddresses ? LocalAddresses().mid(0, 11) : QStringList());
    combo->setCurrentText(address);
}

void TFlow_Configuration::ShowFonts() {
    TGUI_ConfigurationDlg* f = FForm;
    f->lFontNameValue->setText(FontCopy.Name);
    f->lFontSizeValue->setText(QString::number(FontCopy.Size));
    f->lFontStyleValue->setText(FontCopy.Style);
    f->lFontColorValue->setText(FontCopy.Color);
    f->lFontNameGridValue->setText(GridFontCopy.Name);
    f->lFontSizeGridValue->setText(QString::number(GridFontCopy.Size));
    f->lFontStyleGridValue->setText(GridFontCopy.Style);
    f->lFontColorGridValue->setText(GridFontCopy.Color);
}

void TFlow_Configuration::PaintColors() {
    TGUI_ConfigurationDlg* f = FForm;
    TGUI_ConfigurationDlg::PaintPanel(f->pnlTableColor1, TableColor1);
    TGUI_ConfigurationDlg::PaintPanel(f->pnlTableColor2, TableColor2);
    TGUI_ConfigurationDlg::PaintPanel(f->pnlColorLoopPassed, LoopPassedColor);
    TGUI_ConfigurationDlg::PaintPanel(f->pnlColorLockTime, LockTimeColor);
    TGUI_ConfigurationDlg::PaintPanel(f->pnlColorMediumTime, MediumTimeColor);
    TGUI_ConfigurationDlg::PaintPanel(f->pnlColorRaceOver, RaceOverColor);
}

void TFlow_Configuration::PickColor(QColor& color, QLabel* panel) {
    QColor chosen = color;
    // With no colour dialog, or when the dialog is cancelled, the colour stays unchanged, because
    // the dialog works on a local copy.
    if (!FForm->ColorDialog || !FForm->ColorDialog(chosen))
        return;
    color = chosen;
    TGUI_ConfigurationDlg::PaintPanel(panel, color);
}

void TFlow_Configuration::ChooseFont(bool grid) {
    TFontCopy& copy = grid ? GridFontCopy : FontCopy;
    QFont font(copy.Name);
    // A stored size below 1, such as 0, is raised to 1, so the dialog always gets a valid point
    // size.
    font.setPointSize(std::max(1, copy.Size));
    TApp_Config::StyleFromText(copy.Style, font);
    QColor color = HtmlColorToColor(copy.Color);
    if (!FForm->FontDialog || !FForm->FontDialog(font, color) || !FForm)
        return;
    // The dialog shows a family the system lacks under its substitute; a family that comes out as
    // the same face means the user kept the font, so its name stays as it was.
    if (QFontInfo(QFont(font.family())).family() != QFontInfo(QFont(copy.Name)).family())
        copy.Name = font.family();
    // A dialog size of 0 or less keeps the old size.
    copy.Size = font.pointSize() > 0 ? font.pointSize() : copy.Size;
    copy.Color = ColorToHtmlColor(color);
    // The style is stored as text built from the four flags, in the form that StyleFromText read
    // back above.
    copy.Style = TApp_Config::StyleText(font.bold(), font.italic(), font.underline(), font.strikeOut());
    ShowFonts();
}

void TFlow_Configuration::ShowInterface(int interfaceType) {
    TGUI_ConfigurationDlg* f = FForm;
    // Types outside 0 to 2 are clamped, so 5 shows the TCP/IP page and -1 shows the COM page.
    const int type = std::clamp(interfaceType, 0, 2);
    f->pcInterface->setCurrentIndex(type);
    f->pnlHeader19->setTitle(SafeFormat(Text(TextId::kConfigInterfaceSettings), {Text(kInterfaceTextIds[type])}));
}

void TFlow_Configuration::ShowDecoder(TDecoder* decoder) {
    // FDecoder is set even when the pointer is null, and that is how NodeClick learns that a type
    // has no copy.
    FDecoder = decoder;
    if (!decoder)
        return;
    // Setting the controls below fires their change signals. With FLoaded false, Edit does not
    // write those values back into the copy being shown.
    FLoaded = false;
    TGUI_ConfigurationDlg* f = FForm;
    f->pnlInfo->setText(
        SafeFormat(QStringLiteral("%s : %s"), {Text(TextId::kConfigDecoderPage), DecoderName(decoder->DecoderType)}));
    f->cbDecoderActivated->setChecked(decoder->Active());
    // An active decoder's box is disabled, matching what the toggle handler does after an
    // activation.
    f->cbDecoderActivated->setEnabled(!decoder->Active());
    f->rbComInterface->setEnabled(decoder->ComInterface);
    f->rbUsbInterface->setEnabled(decoder->UsbInterface);
    f->rbTcpIpInterface->setEnabled(decoder->TcpIpInterface);
    const int iface = decoder->InterfaceType;
    f->rbComInterface->setChecked(iface == 0);
    f->rbUsbInterface->setChecked(iface == 1);
    f->rbTcpIpInterface->setChecked(iface == 2);
    ShowInterface(iface);
    f->cbDecoderPort->setCurrentText(decoder->PortText());
    f->cbDecoderBaudRate->setCurrentText(QString::number(decoder->BaudRate.load()));
    f->sedtDecoderDataBits->setValue(decoder->DataBitsToIni());
    f->sedtDecoderStopBits->setValue(decoder->StopBitsToIni());
    f->cbDecoderParity->setCurrentIndex(decoder->ParityToIni());
    f->edtDecoderAddress->setText(decoder->Address());
    f->sedtDecoderPort->setValue(decoder->Port);
    f->cbIgnoreWrongCRC->setChecked(decoder->IgnoreWrongCRC);
    f->cbShowSystemMessage->setChecked(decoder->ShowSystemMessage);
    FLoaded = true;
}

// Writes every part whose object exists and collects the names of the files that could not be
// saved. A part missing from the core is skipped and does not count as a failure.
bool TFlow_Configuration::SaveValues(QString* failed) {
    TGUI_ConfigurationDlg* f = FForm;
    QStringList failures;
    TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr;
    TCore_RaceConfig* race = Core ? Core->RaceConfig() : nullptr;

    if (config) {
        config->SetFontName(FontCopy.Name);
        config->SetFontSize(FontCopy.Size);
        config->SetFontStyle(FontCopy.Style);
        config->SetFontColor(FontCopy.Color);
        config->SetGridFontName(GridFontCopy.Name);
        config->SetGridFontSize(GridFontCopy.Size);
        config->SetGridFontStyle(GridFontCopy.Style);
        config->SetGridFontColor(GridFontCopy.Color);
        config->SetTableColor1(TableColor1);
        config->SetTableColor2(TableColor2);
        config->SetLoopPassedColor(LoopPassedColor);
        config->SetLockTimeColor(LockTimeColor);
        config->SetMediumTimeColor(MediumTimeColor);
        config->SetRaceTimeOverColor(RaceOverColor);
    }
    if (parameter) {
        // Each interface starts from its stored value, so any fields the form does not show keep
        // what they had.
        const auto store = [&](TCore_Parameter::TInterfaceKind kind, QCheckBox* activated, QSpinBox* port,
                               QSpinBox* connections, QComboBox* address) {
            TCore_Parameter::TInterface value = parameter->Interface(kind);
            value.Activated = activated->isChecked();
            value.ListenerPort = port->value();
            value.MaxConnections = connections->value();
            value.ListenerAddress = address->currentText().trimmed();
            parameter->SetInterface(kind, value);
        };
        store(TCore_Parameter::kVoice, f->cbVoiceActivated, f->sedtVoicePort, f->sedtMaxVoiceConnect,
              f->edtVoiceAddress);
        store(TCore_Parameter::kPublisher, f->cbPublisherActivated, f->sedtPublisherPort, f->sedtMaxPublisherConnect,
              f->edtPublisherAddress);
    }
    if (race) {
        quint16 ms = 0;
        // The lock time is taken only when SecondsToMs accepts it; otherwise the old off time
        // stays.
        if (SecondsToMs(float(f->sedtLockTime->value()), ms))
            race->SetOffTime(ms);
        race->MaxIdleTime = f->sedtIdleTime->value();
        race->ResetAtMidnight = f->cbDoReset->isChecked();
        race->AutoStart = f->cbAutoStart->isChecked();
        race->HidePrintDialog = f->cbHidePrintDialog->isChecked();
        // The minimum lap time was saved above; these must reach the file now, not at exit.
        if (!race->Save())
            failures << race->FileName();
    }
    if (parameter) {
        parameter->Cols = f->sedtLapCol->value();
        parameter->Rows = f->sedtLapRow->value();
    }
    if (config) {
        config->Encoding = f->edtEncoding->text().trimmed();
        config->GetEncoding(); // an emptied field takes the derived charset again
        if (TApp_PrinterList* printers = config->PrinterList()) {
            // Only differences are written: a checked printer that is not listed is added, and an
            // unchecked listed one is removed. Printers that are not installed never appear as
            // rows and stay in the list.
            for (int i = 0; i < f->cbPrinterList->count(); ++i) {
                const QListWidgetItem* row = f->cbPrinterList->item(i);
                const bool checked = row->checkState() == Qt::Checked;
                const bool configured = printers->Exists(row->text());
                if (checked && !configured)
                    printers->AddPrinter(row->text());
                else if (!checked && configured)
                    printers->RemoveByName(row->text());
            }
        }
    }
    if (Core && Core->DecoderManager()) {
        TDecoderList& live = Core->DecoderManager()->DecoderList();
        // The copies are written back by index only when the live list still has as many decoders
        // as were copied. Otherwise the decoder edits are dropped without being counted as a
        // failure.
        if (live.Count() == FDecoderCopies.Count()) {
            for (int i = 0; i < live.Count(); ++i)
                live.Item(i)->Assign(*FDecoderCopies.Item(i));
            if (!live.SaveAll())
                failures << TDecoderList::FilePath();
        }
    }
    // The config and parameter files are saved after all their values above have been set,
    // including the lap grid and the printers.
    if (config && !config->Save())
        failures << config->FileName();
    if (parameter && !parameter->Save())
        failures << parameter->FileName();
    // Every registered form refreshes with the new values, even when a save failed.
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RefreshAll();
    // Failed files are joined with commas, such as "a.ini, b.ini", for the message in OkClick.
    if (failed)
        *failed = failures.join(QStringLiteral(", "));
    return failures.isEmpty();
}

void TFlow_Configuration::OkClick() {
    if (FDone)
        return;
    QString failed;
    // A failed save is logged and shown but does not keep the dialog open: the flow still finishes
    // and closes.
    if (!SaveValues(&failed)) {
        const QString text = SafeFormat(Text(TextId::kConfigSaveFailed), {failed});
        if (Core && Core->MainLog())
            Core->MainLog()->Error(text);
        if (ShowError)
            ShowError(text);
    }
    // The peer servers take up the stored settings on their own threads.
    if (Core && Core->DataInterface())
        Core->DataInterface()->ApplySettings();
    FDone = true;
    // The restart is posted ahead of the closed message, so the decoders can take up what
    // SaveValues wrote back into the live list.
    PostMessage(WM_DECODERS_RESTART, kWindowId);
    PostMessage(WM_FLOW_CLOSED, kWindowId);
}

void TFlow_Configuration::CancelClick() {
    if (FDone)
        return;
    FDone = true;
    PostMessage(WM_FLOW_CLOSED, kWindowId);
}

void TFlow_Configuration::UpdateTexts() {
    if (!FForm)
        return;
    // After a language change the tree is rebuilt so that the node texts follow, and the dialog
    // returns to the fonts node.
    BuildTree();
}
