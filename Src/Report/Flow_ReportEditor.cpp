/*
 * Edits the report layout settings one part at a time, in the order of kPartTextIds, and shows a
 * live preview of the first page of a fixed template. Execute reads the configuration's margins
 * and orientation, renders the preview, starts a polling timer and fills the tree; choosing a part
 * loads its widgets. Any user edit calls MarkModified, which locks the tree until Save or Cancel.
 * FHandlersOn guards the handlers, so loading values into widgets is not taken as an edit. Save
 * writes only the current part and puts the value in memory back when the write fails, and Close
 * only posts a message to the main window.
 */
#include "Flow_ReportEditor.h"

#include "Admin_CodePageCheck.h"
#include "App_Config.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_Logfile.h"
#include "Core_TextIds.h"
#include "Data_Interface.h"
#include "FileUtils.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_ReportEditorDlg.h"
#include "MAIN.h"
#include "Platform_Format.h"
#include "Platform_ProgramFolder.h"
#include "Report_FooterManager.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

namespace {

// Tree rows, page-control pages and FPart share one order: row i, page i and part i all mean the
// part titled by kPartTextIds[i].
constexpr int kPartTextIds[TGUI_ReportEditorDlg::kPartCount] = {
    TextId::kNodeMargins, TextId::kNodeOrientation, TextId::kNodeLogo, TextId::kNodeHeader, TextId::kNodeFooter};
constexpr const char* kLogoFolder = "Template/Layout/Images/";
constexpr const char* kPreviewPage = "Template/BorderPreview.html";

QString Text(int id) {
    return TGUI_BaseFormDlg::LanguageText(id);
}

bool IsGifName(const QString& fileName) {
    return QFileInfo(fileName).suffix().toUpper() == QLatin1String("GIF");
}

// Reads a GIF picture; a null image when the file is missing or not a GIF.
QImage ReadGif(const QString& fileName) {
    QImageReader reader(fileName, "gif");
    return reader.read();
}

// Converts a margin kept in centimetres to the whole millimetres the spin edits show, rounding to
// the nearest: 2.54 cm gives 25.
int Millimetres(double centimetres) {
    return int(std::lround(centimetres * 10));
}

} // namespace

// Each dependency falls back to the core's instance. The footer manager alone gets a fallback of
// its own, created, loaded and owned through FOwnFooters, so FFooters is never null after
// construction; FConfig and FDataInterface may stay null.
TFlow_ReportEditor::TFlow_ReportEditor(TApp_Config* config, TReport_FooterManager* footers,
                                       TData_Interface* dataInterface)
    : FConfig(config ? config : (Core ? Core->AppConfig() : nullptr)),
      FFooters(footers ? footers : (Core ? Core->FooterManager() : nullptr)),
      FDataInterface(dataInterface ? dataInterface : (Core ? Core->DataInterface() : nullptr)),
      FForm(new TGUI_ReportEditorDlg()), FTimer(std::make_unique<QTimer>()) {
    if (!FFooters) {
        FOwnFooters = std::make_unique<TReport_FooterManager>();
        FOwnFooters->Load();
        FFooters = FOwnFooters.get();
    }
    // The timer is started in Execute and runs PreviewTimer every kPreviewIntervalMs.
    FTimer->setInterval(kPreviewIntervalMs);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { PreviewTimer(); });
    // A public hook: it opens in the program's logo folder and offers only GIF files, and
    // LoadNewLogo treats an empty result as a cancel.
    ChooseLogoFile = [] {
        return QFileDialog::getOpenFileName(MainDlg, QString(), TProgramFolder::File(kLogoFolder),
                                            QStringLiteral("GIF (*.gif)"));
    };
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
}

TFlow_ReportEditor::~TFlow_ReportEditor() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    FTimer->stop();
    // Footer edits live in the shared footer manager: unsaved ones must not reach the printouts.
    if (FModified && FPart == TGUI_ReportEditorDlg::kPartFooter)
        FFooters->Reload();
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_ReportEditor::Execute() {
    FForm->SetCaptionId(TextId::kReportEditorCaption, 24);
    FNewLogoPath.clear();
    FCurrentField = nullptr;
    // If the preview page fails to load, this is logged and the editor still opens; Render then
    // leaves the preview empty when the viewer has no page.
    const QString page = TProgramFolder::File(kPreviewPage);
    if (!FViewer.LoadFile(page) && Core && Core->MainLog())
        Core->MainLog()->Error("Report editor: cannot read the preview page " + page);
    // Without a configuration, the margins and orientation keep the values they already hold.
    if (FConfig) {
        FMarginTop = FConfig->GetMarginTop();
        FMarginBottom = FConfig->GetMarginBottom();
        FMarginLeft = FConfig->GetMarginLeft();
        FMarginRight = FConfig->GetMarginRight();
        FLandscape = FConfig->IsLandscape();
    }
    Render();
    FTimer->start();
    // Handlers are on before FillTree; its SelectPart(0) turns them off while the first part loads
    // and then on again. ResetButtons afterwards disables Save and Cancel and enables the tree.
    FHandlersOn = true;
    HookEvents();
    FillTree();
    ResetButtons();
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_ReportEditor::HookEvents() {
    TGUI_ReportEditorDlg* f = FForm;
    // A click selects the part by its row index; SelectPart ignores it while edits are unsaved.
    QObject::connect(f->tvReportParts, &QTreeWidget::itemClicked, f, [this](QTreeWidgetItem* item) {
        if (item && FForm)
            SelectPart(FForm->tvReportParts->indexOfTopLevelItem(item));
    });
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { Save(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { Cancel(); });
    QObject::connect(f->btnClose, &QPushButton::clicked, f, [this] { Close(); });
    f->OnCloseQuery = [this] { Close(); };
    f->OnPaintBox = [this](QWidget* box, QPainter& painter) { Paint(box, painter); };

    // The four margin spins share MarginChanged, which tells them apart by the spin pointer
    // captured here.
    for (QSpinBox* spin : {f->sedtMarginTop, f->sedtMarginBottom, f->sedtMarginLeft, f->sedtMarginRight})
        QObject::connect(spin, &QSpinBox::valueChanged, f, [this, spin](int value) { MarginChanged(spin, value); });
    QObject::connect(f->rbPortrait, &QRadioButton::clicked, f, [this] { OrientationClicked(false); });
    QObject::connect(f->rbLandscape, &QRadioButton::clicked, f, [this] { OrientationClicked(true); });
    QObject::connect(f->btnLoadNewLogo, &QPushButton::clicked, f, [this] { LoadNewLogo(); });

    // An invalid current index, as after the table is emptied, is passed on as row -1.
    QObject::connect(f->cxFieldTable->selectionModel(), &QItemSelectionModel::currentRowChanged, f,
                     [this](const QModelIndex& current) { FieldRowChanged(current.isValid() ? current.row() : -1); });
    // Every field editor goes to FieldEdited, which copies all four values into the current field
    // at once.
    QObject::connect(f->edtFieldName, &QLineEdit::textChanged, f, [this] { FieldEdited(); });
    QObject::connect(f->edtFieldValue, &QLineEdit::textChanged, f, [this] { FieldEdited(); });
    QObject::connect(f->sedtFieldWidth, &QSpinBox::valueChanged, f, [this] { FieldEdited(); });
    QObject::connect(f->cbAllignment, &QComboBox::currentIndexChanged, f, [this] { FieldEdited(); });
    QObject::connect(f->btnAddField, &QPushButton::clicked, f, [this] { AddField(); });
    QObject::connect(f->btnDeleteField, &QPushButton::clicked, f, [this] { DeleteField(); });
}

// Rebuilds the tree from kPartTextIds and selects the first part, loading its widgets and showing
// its page.
void TFlow_ReportEditor::FillTree() {
    QTreeWidget* tree = FForm->tvReportParts;
    tree->clear();
    for (int id : kPartTextIds)
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList(Text(id))));
    tree->setCurrentItem(tree->topLevelItem(0));
    FForm->cxPageControl->setCurrentIndex(0);
    SelectPart(0);
}

void TFlow_ReportEditor::UpdateTexts() {
    if (!FForm)
        return;
    // The part being edited stays selected: its unsaved changes must keep their part.
    QTreeWidget* tree = FForm->tvReportParts;
    for (int i = 0; i < tree->topLevelItemCount() && i < TGUI_ReportEditorDlg::kPartCount; ++i)
        tree->topLevelItem(i)->setText(0, Text(kPartTextIds[i]));
    FForm->pnlImageData->setTitle(Text(kPartTextIds[FPart]));
    // Restores the earlier state instead of forcing true, so a call made while handlers are
    // already off leaves them off.
    const bool on = std::exchange(FHandlersOn, false);
    FForm->SetAlignmentTexts();
    // Rewrites every footer row so that its alignment column uses the new language's text.
    for (int row = 0; row < FForm->FieldModel->rowCount(); ++row)
        if (const TReport_Footer* field = FFooters->VisibleItem(row))
            SetFieldRow(row, *field);
    FHandlersOn = on;
}

void TFlow_ReportEditor::SelectPart(int part) {
    // Refused while FModified is set, so unsaved edits can never move to another part; an index
    // out of range is ignored as well.
    if (!FForm || part < 0 || part >= TGUI_ReportEditorDlg::kPartCount || FModified)
        return;
    // Handlers are off while the part's values go into the widgets, and on again afterwards.
    FHandlersOn = false;
    FPart = part;
    FForm->pnlImageData->setTitle(Text(kPartTextIds[part]));
    LoadPart(part);
    FForm->cxPageControl->setCurrentIndex(part);
    if (QTreeWidgetItem* item = FForm->tvReportParts->topLevelItem(part))
        FForm->tvReportParts->setCurrentItem(item);
    FHandlersOn = true;
}

void TFlow_ReportEditor::LoadPart(int part) {
    // The header part, and any other index not listed, loads nothing.
    switch (part) {
    case TGUI_ReportEditorDlg::kPartMargins:
        LoadMargins();
        break;
    case TGUI_ReportEditorDlg::kPartOrientation:
        LoadOrientation();
        break;
    case TGUI_ReportEditorDlg::kPartLogo:
        LoadLogo();
        break;
    case TGUI_ReportEditorDlg::kPartFooter:
        LoadFooterFields();
        break;
    default:
        break;
    }
}

void TFlow_ReportEditor::LoadMargins() {
    if (!FConfig)
        return;
    // The preview shows what the spin edits show.
    FMarginTop = FConfig->GetMarginTop();
    FMarginBottom = FConfig->GetMarginBottom();
    FMarginLeft = FConfig->GetMarginLeft();
    FMarginRight = FConfig->GetMarginRight();
    FForm->sedtMarginTop->setValue(Millimetres(FMarginTop));
    FForm->sedtMarginBottom->setValue(Millimetres(FMarginBottom));
    FForm->sedtMarginLeft->setValue(Millimetres(FMarginLeft));
    FForm->sedtMarginRight->setValue(Millimetres(FMarginRight));
}

void TFlow_ReportEditor::LoadOrientation() {
    const bool landscape = FConfig && FConfig->IsLandscape();
    FForm->rbPortrait->setChecked(!landscape);
    FForm->rbLandscape->setChecked(landscape);
    // The orientation panel is 229 by 285 in portrait and 285 by 229 in landscape, both placed at
    // 16,16.
    FForm->pnlOrientation->setGeometry(16, 16, landscape ? 285 : 229, landscape ? 229 : 285);
    // The preview is rendered again only when the saved orientation differs from the one shown, as
    // after a cancelled change.
    if (FLandscape != landscape) {
        FLandscape = landscape;
        Render();
    }
}

void TFlow_ReportEditor::LoadLogo() {
    TGUI_ReportEditorDlg* f = FForm;
    // The pending choice is dropped and the sizes show zero first, so each early return below
    // leaves no logo: no name, a name not ending in gif, a missing file or an unreadable picture.
    FNewLogoPath.clear();
    FLogo = QImage();
    f->iReportLogo->clear();
    const auto show = [f](int height, int width, qint64 size) {
        f->lImageHeight->setText(QStringLiteral("%1 %2").arg(height).arg(Text(TextId::kUnitPixel)));
        f->lImageWidth->setText(QStringLiteral("%1 %2").arg(width).arg(Text(TextId::kUnitPixel)));
        f->lFileSize->setText(QStringLiteral("%1 %2").arg(size).arg(Text(TextId::kUnitBytes)));
    };
    show(0, 0, 0);
    const QString name = FConfig ? FConfig->GetLogoFileName() : QString();
    if (name.isEmpty())
        return;
    const QString file = TProgramFolder::File(kLogoFolder + name);
    if (!IsGifName(file) || !QFileInfo(file).isFile())
        return;
    FLogo = ReadGif(file);
    if (FLogo.isNull())
        return;
    f->iReportLogo->setPixmap(QPixmap::fromImage(FLogo));
    show(FLogo.height(), FLogo.width(), GetFileSizeOf(file));
}

void TFlow_ReportEditor::LoadFooterFields() {
    FCurrentField = nullptr;
    FillFieldTable();
    ShowField(nullptr);
}

void TFlow_ReportEditor::ReloadFooterFields() {
    // Drops unsaved footer edits by reloading the file, then keeps the same row selected, or the
    // last row if the table is now shorter: row 5 in a table of 3 rows becomes row 2.
    const int row = FForm->cxFieldTable->currentIndex().row();
    FCurrentField = nullptr; // the reload frees every field
    FFooters->Reload();
    FillFieldTable();
    const int count = FForm->FieldModel->rowCount();
    if (row >= 0 && count > 0)
        FForm->cxFieldTable->setCurrentIndex(FForm->FieldModel->index(qMin(row, count - 1), 0));
    FCurrentField = FFooters->VisibleItem(FForm->cxFieldTable->currentIndex().row());
    ShowField(FCurrentField);
}

void TFlow_ReportEditor::FillFieldTable() {
    // Handlers stay off while the model is emptied and rebuilt from the footer manager's visible
    // items, in their visible order.
    const bool on = std::exchange(FHandlersOn, false);
    QStandardItemModel* model = FForm->FieldModel;
    model->removeRows(0, model->rowCount());
    const int count = FFooters->VisibleCount();
    model->setRowCount(count);
    for (int row = 0; row < count; ++row)
        SetFieldRow(row, *FFooters->VisibleItem(row));
    FHandlersOn = on;
}

void TFlow_ReportEditor::SetFieldRow(int row, const TReport_Footer& field) {
    QStandardItemModel* model = FForm->FieldModel;
    // The cells follow the column order name, value, width text, alignment text; the alignment
    // text is looked up in the current language.
    const TReport_TextLookup texts = [](int id) { return Text(id); };
    const QString cells[TGUI_ReportEditorDlg::kColCount] = {field.FieldName, field.FieldValue, field.WidthText(),
                                                            field.AlignText(texts)};
    for (int column = 0; column < TGUI_ReportEditorDlg::kColCount; ++column)
        model->setItem(row, column, new QStandardItem(cells[column]));
}

void TFlow_ReportEditor::FieldRowChanged(int row) {
    if (!FForm)
        return;
    // The selected row decides which footer object FieldEdited writes into.
    FCurrentField = FFooters->VisibleItem(row);
    ShowField(FCurrentField);
}

void TFlow_ReportEditor::ShowField(const TReport_Footer* field) {
    TGUI_ReportEditorDlg* f = FForm;
    const bool on = std::exchange(FHandlersOn, false);
    f->edtFieldName->setText(field ? field->FieldName : QString());
    f->edtFieldValue->setText(field ? field->FieldValue : QString());
    // With no field, the width shows 1 and the editors are disabled.
    f->sedtFieldWidth->setValue(field ? field->FieldWidth : 1);
    // Alignment modes 0 to 2 select the combo's first three items; any other mode, or no field,
    // selects the first item.
    f->cbAllignment->setCurrentIndex(field && field->AlignMode < 3 ? field->AlignMode : 0);
    for (QWidget* w : std::initializer_list<QWidget*>{f->btnDeleteField, f->edtFieldName, f->edtFieldValue,
                                                      f->sedtFieldWidth, f->cbAllignment})
        w->setEnabled(field != nullptr);
    FHandlersOn = on;
}

void TFlow_ReportEditor::FieldEdited() {
    if (!FHandlersOn || !FCurrentField || !FForm)
        return;
    TGUI_ReportEditorDlg* f = FForm;
    // Edits go straight into the footer manager's field object, not a copy; Cancel and the
    // destructor undo them by reloading the file.
    MarkModified();
    FCurrentField->FieldName = f->edtFieldName->text();
    FCurrentField->FieldValue = f->edtFieldValue->text();
    FCurrentField->FieldWidth = quint16(f->sedtFieldWidth->value());
    // A combo with no selection gives -1, which is clamped to mode 0.
    FCurrentField->AlignMode = quint8(qMax(0, f->cbAllignment->currentIndex()));
    // Only the row that shows this field is rewritten.
    for (int row = 0; row < FFooters->VisibleCount(); ++row)
        if (FFooters->VisibleItem(row) == FCurrentField)
            SetFieldRow(row, *FCurrentField);
}

void TFlow_ReportEditor::AddField() {
    if (!FForm)
        return;
    // The new field becomes the last row; selecting it lets the selection signal make it the
    // current field.
    FFooters->Add();
    FillFieldTable();
    const int last = FForm->FieldModel->rowCount() - 1;
    FForm->cxFieldTable->setCurrentIndex(FForm->FieldModel->index(last, 0));
    MarkModified();
}

void TFlow_ReportEditor::DeleteField() {
    if (!FForm || !FCurrentField)
        return;
    // Only the Deleted flag is set in memory; the file changes on Save, and Cancel reloads it.
    FCurrentField->Deleted = true;
    FCurrentField = nullptr;
    FForm->cxFieldTable->clearSelection();
    FillFieldTable();
    FForm->cxFieldTable->setCurrentIndex(QModelIndex());
    ShowField(nullptr);
    MarkModified();
    FForm->btnDeleteField->setEnabled(false);
}

void TFlow_ReportEditor::MarginChanged(QObject* spin, int value) {
    if (!FHandlersOn || !FForm)
        return;
    TGUI_ReportEditorDlg* f = FForm;
    // A spin that matches none of the first three is taken as the right margin.
    double* margin = spin == f->sedtMarginTop      ? &FMarginTop
                     : spin == f->sedtMarginBottom ? &FMarginBottom
                     : spin == f->sedtMarginLeft   ? &FMarginLeft
                                                   : &FMarginRight;
    // Spin values are whole millimetres from 0 to 100. An out-of-range value puts the spin back to
    // the current margin, with handlers off.
    if (value < 0 || value > 100) {
        // Ignored: the spin edit shows the margin that stays in effect.
        const bool on = std::exchange(FHandlersOn, false);
        static_cast<QSpinBox*>(spin)->setValue(Millimetres(*margin));
        FHandlersOn = on;
        return;
    }
    *margin = value / 10.0;
    MarkModified();
}

void TFlow_ReportEditor::OrientationClicked(bool landscape) {
    if (!FHandlersOn || !FForm)
        return;
    FForm->pnlOrientation->setGeometry(16, 16, landscape ? 285 : 229, landscape ? 229 : 285);
    // Clicking the orientation already chosen still marks the part as modified; only a real change
    // renders the preview again.
    MarkModified();
    if (FLandscape != landscape) {
        FLandscape = landscape;
        Render();
    }
    FForm->OB1->update();
}

void TFlow_ReportEditor::MarkModified() {
    // Does nothing while handlers are off, so widget changes made by the code never mark a part.
    // The tree is disabled until Save or Cancel calls ResetButtons.
    if (!FHandlersOn || !FForm)
        return;
    FModified = true;
    FForm->btnSave->setEnabled(true);
    FForm->btnCancel->setEnabled(true);
    FForm->tvReportParts->setEnabled(false);
}

void TFlow_ReportEditor::ResetButtons() {
    FModified = false;
    if (!FForm)
        return;
    FForm->btnSave->setEnabled(false);
    FForm->btnCancel->setEnabled(false);
    FForm->btnDeleteField->setEnabled(false);
    FForm->tvReportParts->setEnabled(true);
}

bool TFlow_ReportEditor::Save() {
    if (!FForm || !FConfig)
        return false;
    TGUI_ReportEditorDlg* f = FForm;
    // Only the part being edited is saved. A branch that fails returns false after Tell and keeps
    // FModified and the buttons as they were, so the edits stay for another try.
    switch (FPart) {
    case TGUI_ReportEditorDlg::kPartMargins: {
        // The stored margin fields are kept before the setters change them, so a failed write can
        // restore them exactly.
        const int before[4] = {FConfig->MarginLeft, FConfig->MarginRight, FConfig->MarginTop, FConfig->MarginBottom};
        // The values come from the spins, not from the FMargin members: 25 becomes 2.5 cm.
        FConfig->SetMarginLeft(f->sedtMarginLeft->value() / 10.0);
        FConfig->SetMarginRight(f->sedtMarginRight->value() / 10.0);
        FConfig->SetMarginTop(f->sedtMarginTop->value() / 10.0);
        FConfig->SetMarginBottom(f->sedtMarginBottom->value() / 10.0);
        if (!FConfig->Save()) {
            // Memory keeps what the file holds; the edits stay for another try.
            FConfig->MarginLeft = before[0];
            FConfig->MarginRight = before[1];
            FConfig->MarginTop = before[2];
            FConfig->MarginBottom = before[3];
            Tell(FailureText(TextId::kReportEditorConfigNotSaved, FConfig->FileName()));
            return false;
        }
        break;
    }
    case TGUI_ReportEditorDlg::kPartOrientation: {
        const bool before = FConfig->IsLandscape();
        FConfig->SetLandscape(f->rbLandscape->isChecked());
        if (!FConfig->Save()) {
            FConfig->SetLandscape(before);
            Tell(FailureText(TextId::kReportEditorConfigNotSaved, FConfig->FileName()));
            return false;
        }
        break;
    }
    case TGUI_ReportEditorDlg::kPartLogo: {
        if (FNewLogoPath.isEmpty())
            break;
        // The file is copied first and recorded only once it is there; a file chosen from the
        // logo folder itself is its own copy and stays as it is.
        const QString name = QFileInfo(FNewLogoPath).fileName();
        // The logo's name goes into config.ini, a Windows-1252 file.
        if (const QString refusal = TAdmin_CodePageCheck::Refusal(QFileInfo(FConfig->FileName()).fileName(), {name});
            !refusal.isEmpty()) {
            Tell(refusal);
            return false;
        }
        // The copy goes into the logo folder under the chosen file's own name, and it is made
        // before the name is recorded.
        const QString target = TProgramFolder::File(kLogoFolder + name);
        if (!EnsureFolderOf(target) || !CopyFileTo(FNewLogoPath, target, true)) {
            Tell(FailureText(TextId::kReportEditorLogoNotCopied, target));
            return false;
        }
        const QString before = FConfig->GetLogoFileName();
        FConfig->SetLogoFileName(name);
        if (!FConfig->Save()) {
            FConfig->SetLogoFileName(before);
            Tell(FailureText(TextId::kReportEditorConfigNotSaved, FConfig->FileName()));
            return false;
        }
        FNewLogoPath.clear();
        // Event data is refreshed only after a new logo has been saved.
        if (FDataInterface)
            FDataInterface->UpdateEventData(0);
        break;
    }
    case TGUI_ReportEditorDlg::kPartFooter: {
        // Footer.ini is a Windows-1252 file: a typed character it cannot hold is refused.
        QStringList typed;
        // Names and values from Count and Item go into one check; a refusal stops the save before
        // the file is written.
        for (int i = 0; i < FFooters->Count(); ++i)
            if (const TReport_Footer* field = FFooters->Item(i))
                typed << field->FieldName << field->FieldValue;
        const QString refusal = TAdmin_CodePageCheck::Refusal(QFileInfo(FFooters->FileName()).fileName(), typed);
        if (!refusal.isEmpty()) {
            Tell(refusal);
            return false;
        }
        if (!FFooters->Save()) {
            Tell(FailureText(TextId::kReportEditorFooterNotSaved, FFooters->FileName()));
            return false;
        }
        break;
    }
    default:
        break;
    }
    ResetButtons();
    return true;
}

void TFlow_ReportEditor::Cancel() {
    // Discards the current part's edits. Footer fields are reloaded from their file; other parts
    // read the configuration again, which still holds the saved values, since edits reach it only
    // in Save.
    if (!FForm)
        return;
    FHandlersOn = false;
    if (FPart == TGUI_ReportEditorDlg::kPartFooter)
        ReloadFooterFields();
    else
        LoadPart(FPart);
    FHandlersOn = true;
    ResetButtons();
}

void TFlow_ReportEditor::LoadNewLogo() {
    if (!FForm)
        return;
    // The window can close while the chooser is open, so FForm and FClosing are checked again
    // after it returns.
    Dialogs.Enter();
    const QString file = ChooseLogoFile ? ChooseLogoFile() : QString();
    Dialogs.Leave();
    if (!FForm || FClosing || file.isEmpty())
        return;
    // A file that is not a readable GIF is refused with a message and changes nothing.
    const QImage logo = IsGifName(file) ? ReadGif(file) : QImage();
    if (logo.isNull()) {
        Tell(QStringLiteral("No GIF File selected !!!"));
        return;
    }
    if (!FForm || FClosing)
        return;
    FLogo = logo;
    TGUI_ReportEditorDlg* f = FForm;
    f->iReportLogo->setPixmap(QPixmap::fromImage(FLogo));
    f->lImageHeight->setText(QString::number(FLogo.height()));
    f->lImageWidth->setText(QString::number(FLogo.width()));
    f->lFileSize->setText(QString::number(GetFileSizeOf(file)));
    // Only the path is kept here; Save copies the file into the logo folder.
    FNewLogoPath = file;
    MarkModified();
}

// Polls instead of rendering on every spin step: the timer stops while it checks, and the page is
// rendered again only when a margin in the viewer's page setup differs from the edited one.
// Orientation renders directly, so only margins are compared.
void TFlow_ReportEditor::PreviewTimer() {
    FTimer->stop();
    const TGUI_ReportViewer::TPageSetup& setup = FViewer.PageSetup();
    if (setup.MarginLeftCm != FMarginLeft || setup.MarginRightCm != FMarginRight || setup.MarginTopCm != FMarginTop ||
        setup.MarginBottomCm != FMarginBottom)
        Render();
    FTimer->start();
}

// Applies the edited orientation and margins to the viewer's page setup and paints page 0 into
// FPreview at paper size; with no page the preview stays empty and Paint draws nothing.
void TFlow_ReportEditor::Render() {
    TGUI_ReportViewer::TPageSetup setup = FViewer.PageSetup();
    setup.PaperPoints = TGUI_ReportViewer::DefaultPaperPoints(FLandscape);
    setup.MarginLeftCm = FMarginLeft;
    setup.MarginRightCm = FMarginRight;
    setup.MarginTopCm = FMarginTop;
    setup.MarginBottomCm = FMarginBottom;
    FViewer.SetPageSetup(setup);
    FPreview = QImage();
    if (FViewer.PageCount() > 0) {
        // The first page on white paper, at layout resolution; the paint boxes scale it down.
        FPreview = QImage(FViewer.PaperSize().toSize(), QImage::Format_RGB32);
        FPreview.fill(Qt::white);
        QPainter painter(&FPreview);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        FViewer.PaintPage(painter, 0);
    }
    if (FForm) {
        FForm->PB1->update();
        FForm->OB1->update();
    }
}

// Fits the preview into the box less 4 pixels, keeping its aspect ratio, and centres it: a 600 by
// 800 page in a 204 by 204 box becomes 150 by 200, placed at x 27, y 2.
void TFlow_ReportEditor::Paint(QWidget* box, QPainter& painter) {
    if (FPreview.isNull())
        return;
    // The whole paper, kept in its proportions, centred in the box.
    const QSizeF fitted = QSizeF(FPreview.size()).scaled(QSizeF(box->size()) - QSizeF(4, 4), Qt::KeepAspectRatio);
    const QRectF page(QPointF((box->width() - fitted.width()) / 2, (box->height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(page, FPreview);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // The grey frame is drawn half a pixel outside the page on each side.
    painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
}

QString TFlow_ReportEditor::FailureText(int textId, const QString& fileName) const {
    return SafeFormat(Text(textId), {fileName});
}

// Every message is logged first, then shown between Dialogs.Enter and Leave.
void TFlow_ReportEditor::Tell(const QString& text) {
    if (Core && Core->MainLog())
        Core->MainLog()->Error("Report editor: " + text);
    Dialogs.Enter();
    if (ShowError)
        ShowError(text);
    Dialogs.Leave();
}

void TFlow_ReportEditor::Close() {
    // The message is posted only once, however often Close is called; FClosing then makes
    // LoadNewLogo drop a file chosen while the window closes.
    if (!FClosing)
        TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
    FClosing = true;
}
