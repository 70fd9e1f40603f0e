/*
 * Edits copies of the two decoder types' serial settings and writes back only the type shown when
 * OK is pressed. Init copies each live decoder of type 0 and 1 into FCopies and picks the type to
 * show: that of the first active decoder, else the parameter's, else 1. Switching the radio
 * buttons stores the form into the copy of the type being left and loads the other, so edits to
 * both survive switching. OK and Cancel each close the window at most once, guarded by FDone.
 */
#include "Flow_RCDecoderConfig.h"

#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_DecoderManager.h"
#include "Core_Logfile.h"
#include "Core_Parameter.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "MAIN.h"
#include "Platform_Format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

TFlow_RCDecoderConfig::TFlow_RCDecoderConfig() : FForm(new TGUI_RCDecoderDlg()) {
    // By default messages go to the main window and errors to a modal box with an OK button.
    PostMessage = [](QEvent::Type type, int wParam) { TApp_WindowMessage::Post(MainDlg, type, wParam); };
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

TFlow_RCDecoderConfig::~TFlow_RCDecoderConfig() {
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_RCDecoderConfig::Execute() {
    Init();
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_RCDecoderConfig::Init() {
    FForm->SetCaptionText(TGUI_BaseFormDlg::LanguageText(TextId::kDecoderSettingsCaption), 0);
    int type = 1;
    if (Core && Core->DecoderManager()) {
        const TDecoderList& live = Core->DecoderManager()->DecoderList();
        // Only types 0 and 1 are copied; a type without a live decoder keeps a null copy, and Load
        // then disables its group box.
        for (int t = 0; t < 2; ++t)
            if (const TDecoder* decoder = live.FindByType(quint8(t))) {
                FCopies[t] = std::make_unique<TDecoder>();
                FCopies[t]->Assign(*decoder);
            }
        const TDecoder* active = live.FirstActive();
        if (active && active->DecoderType < 2)
            type = active->DecoderType;
        else if (Core->Parameter() && Core->Parameter()->DecoderType < 2)
            type = Core->Parameter()->DecoderType;
    }
    FShownType = type;
    Load(type);
    TGUI_RCDecoderDlg* f = FForm;
    QObject::connect(f->rbDecoderType0, &QRadioButton::clicked, f, [this] { ShowType(0); });
    QObject::connect(f->rbDecoderType1, &QRadioButton::clicked, f, [this] { ShowType(1); });
    QObject::connect(f->btnOk, &QPushButton::clicked, f, [this] { OkClick(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { CancelClick(); });
    // Closing the window counts as Cancel.
    f->OnCloseQuery = [this] { CancelClick(); };
}

void TFlow_RCDecoderConfig::ShowType(int type) {
    // Any nonzero type shows type 1.
    type = type == 0 ? 0 : 1;
    if (type == FShownType)
        return;
    // The form still shows the old type, so it must be stored before FShownType changes, or those
    // edits are lost.
    Store(FShownType);
    FShownType = type;
    Load(type);
}

void TFlow_RCDecoderConfig::Load(int type) {
    TGUI_RCDecoderDlg* f = FForm;
    f->rbDecoderType0->setChecked(type == 0);
    f->rbDecoderType1->setChecked(type == 1);
    const TDecoder* d = FCopies[type].get();
    f->GroupBox1->setEnabled(d != nullptr);
    if (!d)
        return;
    (d->InterfaceType == 1 ? f->rbInterfaceUsb : f->rbInterfaceCom)->setChecked(true);
    f->rbInterfaceCom->setEnabled(d->ComInterface);
    f->rbInterfaceUsb->setEnabled(d->UsbInterface);
    f->cbComPort->setCurrentText(d->PortText());
    const QString rate = QString::number(d->BaudRate.load());
    // A rate missing from the list is added first so the combo can show it.
    if (f->cbBaudRate->findText(rate) < 0)
        f->cbBaudRate->addItem(rate);
    f->cbBaudRate->setCurrentText(rate);
    f->sedtDataBits->setValue(d->DataBitsToIni());
    f->sedtStopBits->setValue(d->StopBits == TDecoder::sbTwo ? 2 : 1);
    f->cbParityBit->setChecked(d->Parity != TDecoder::prNone);
    f->cbSWFlow->setChecked(d->SWFlow);
    f->cbHWFlow->setChecked(d->WFlow);
}

void TFlow_RCDecoderConfig::Store(int type) {
    TDecoder* d = FCopies[type].get();
    if (!d)
        return;
    TGUI_RCDecoderDlg* f = FForm;
    // Type 1 takes the chosen interface only when the decoder offers it and otherwise keeps its
    // own; type 0 is always set to 0.
    if (type == 1 && (f->rbInterfaceUsb->isChecked() ? d->UsbInterface : d->ComInterface))
        d->InterfaceType = f->rbInterfaceUsb->isChecked() ? 1 : 0;
    else if (type == 0)
        d->InterfaceType = 0;
    d->SetPortText(f->cbComPort->currentText());
    bool ok = false;
    const int rate = f->cbBaudRate->currentText().trimmed().toInt(&ok);
    // A text that is not a positive number gives 9600: " 19200 " gives 19200, "abc" or "0" gives
    // 9600.
    d->BaudRate = ok && rate > 0 ? rate : 9600;
    d->SetDataBitsFromIni(f->sedtDataBits->value());
    d->SetStopBitsFromIni(f->sedtStopBits->value());
    // The box only switches parity on or off: checked keeps an existing odd parity, and turning it
    // on from none picks even.
    if (!f->cbParityBit->isChecked())
        d->Parity = TDecoder::prNone;
    else if (d->Parity == TDecoder::prNone)
        d->Parity = TDecoder::prEven;
    d->SWFlow = f->cbSWFlow->isChecked();
    d->WFlow = f->cbHWFlow->isChecked();
}

bool TFlow_RCDecoderConfig::OkClick(QString* failed) {
    // A repeated OK returns true without saving again.
    if (FDone)
        return true;
    FDone = true;
    Store(FShownType);
    QStringList failures;
    const TDecoder* shown = FCopies[FShownType].get();
    if (shown && Core && Core->DecoderManager()) {
        TDecoderList& live = Core->DecoderManager()->DecoderList();
        if (TDecoder* target = live.FindByType(quint8(FShownType))) {
            // Assign would overwrite the live decoder's active flag, so it is kept and put back;
            // SetActiveType then makes the saved type the active one.
            const bool active = target->Active();
            target->Assign(*shown);
            target->SetActive(active);
            live.SetActiveType(quint8(FShownType));
            if (!live.SaveAll())
                failures << TDecoderList::FilePath();
        }
    }
    // The parameters are written even without a copy, with interface type 0.
    if (TCore_Parameter* parameter = Core ? Core->Parameter() : nullptr) {
        parameter->DecoderType = quint8(FShownType);
        parameter->InterfaceType = shown ? int(shown->InterfaceType) : 0;
        if (!parameter->Save())
            failures << parameter->FileName();
    }
    if (!failures.isEmpty()) {
        // All failed file paths are joined into one message, which is logged and shown.
        const QString text = SafeFormat(TGUI_BaseFormDlg::LanguageText(TextId::kConfigSaveFailed),
                                        {failures.join(QStringLiteral(", "))});
        if (Core && Core->MainLog())
            Core->MainLog()->Error(text);
        if (ShowError)
            ShowError(text);
    }
    if (failed)
        *failed = failures.join(QStringLiteral(", "));
    // Restarting the decoders is posted even after a failed save, and then the window closes.
    PostMessage(WM_DECODERS_RESTART, kWindowId);
    PostMessage(WM_FLOW_CLOSED, kWindowId);
    return failures.isEmpty();
}

void TFlow_RCDecoderConfig::CancelClick() {
    if (FDone)
        return;
    FDone = true;
    PostMessage(WM_FLOW_CLOSED, kWindowId);
}
