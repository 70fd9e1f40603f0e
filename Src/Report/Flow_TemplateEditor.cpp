/*
 * Drives the report template editor. The tree lists the report configurations under one root, each
 * item holding its configuration pointer, and the grid shows the chosen template's columns.
 * Focusing a grid row loads that column into the editing controls. Change writes each control
 * straight into the template's column object and redraws that row. Save writes the template file;
 * Cancel, and closing the window with unsaved edits, reload the template from its file. An enabled
 * Save button is the unsaved flag and also locks the tree, while FLoading keeps the controller's
 * own filling of the controls from counting as an edit.
 */
#include "Flow_TemplateEditor.h"

#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_ImageLibrary.h"
#include "Core_Logfile.h"
#include "Core_RaceManager.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_TemplateEditor.h"
#include "KVX_H_Scheme.h"
#include "KVX_Rule.h"
#include "KVX_Section.h"
#include "KVX_T_Scheme.h"
#include "MAIN.h"
#include "Platform_Format.h"
#include "Report_ConfigManager.h"
#include "Report_Configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>

namespace {
// Tree items keep their configuration as a raw pointer under this role; the root item holds none.
constexpr int kTemplateRole = Qt::UserRole;

QString Text(int id) {
    return TGUI_BaseFormDlg::LanguageText(id);
}

// One lookup, built on first use and shared by every caption and cell text.
const TReport_TextLookup& Texts() {
    static const TReport_TextLookup texts = [](int id) { return Text(id); };
    return texts;
}

// The n a report fills into the best-n column's caption: the finals' 1, otherwise the count of
// the race day's rule (its qualifying scheme, or its practice scheme), 1 without one.
int BestNCount(const TReport_Configuration* layout) {
    constexpr int kFinalWithPoints = 2;
    if (layout && layout->TemplateKey == kFinalWithPoints)
        return 1;
    const TCore_RaceManager* races = Core ? Core->RaceManager() : nullptr;
    const TKVX_Section* section = races ? races->GetCurrentSection() : nullptr;
    const TKVX_Rule* rule = section ? section->Rule() : nullptr;
    if (rule && rule->QualyScheme())
        return rule->QualyScheme()->BestN;
    // The practice scheme's count is unsigned 32-bit and is capped at 255. For example, 300 gives
    // 255.
    if (rule && rule->TrainingScheme())
        return int(std::min<quint32>(rule->TrainingScheme()->BestN, 255));
    return 1;
}

// Returns an empty icon when there is no core, no library or no entry at the index.
QIcon Image(int index) {
    const TCore_ImageLibrary* library = Core ? Core->ImageLibrary() : nullptr;
    const TImageEntry* entry = library ? library->Items(index) : nullptr;
    return entry ? QIcon(QPixmap::fromImage(entry->Bitmap)) : QIcon();
}
} // namespace

// Creates the dialog and registers the controller with the current form setup, if there is one.
// ShowError defaults to an error message box with an OK button.
TFlow_TemplateEditor::TFlow_TemplateEditor() : FForm(new TGUI_TemplateEditorDlg()) {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

TFlow_TemplateEditor::~TFlow_TemplateEditor() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    TGUI_ChildWindow::Free(FForm);
}

TGUI_TemplateEditorDlg* TFlow_TemplateEditor::Form() const {
    return FForm;
}

// ResetButtons runs before FillTree so that Modified() is false. FillTree then selects the first
// template through SelectTemplate.
void TFlow_TemplateEditor::Execute() {
    FForm->SetCaptionId(TextId::kTemplateEditorCaption, 0);
    FLoading = true;
    HookEvents();
    ResetButtons();
    FillTree();
    TGUI_ChildWindow::Show(FForm, false);
}

// The combo texts are refilled with FLoading off, so the index changes they cause are not stored.
// FillTree then keeps an edited template shown instead of selecting afresh.
void TFlow_TemplateEditor::UpdateTexts() {
    if (!FForm)
        return;
    const bool loading = FLoading;
    FLoading = false;
    FForm->TextComboItems();
    FLoading = loading;
    FillTree();
}

// Returns the configurations in tree order, read back from the root's children. The list is empty
// when there is no form or no root.
QList<TReport_Configuration*> TFlow_TemplateEditor::TreeTemplates() const {
    QList<TReport_Configuration*> list;
    QTreeWidgetItem* root = FForm ? FForm->tvTemplate->topLevelItem(0) : nullptr;
    for (int i = 0; root && i < root->childCount(); ++i)
        list.append(static_cast<TReport_Configuration*>(root->child(i)->data(0, kTemplateRole).value<void*>()));
    return list;
}

// The column being edited. FColumn is -1 until a row of the current template is focused.
TReport_ConfigItem* TFlow_TemplateEditor::CurrentColumn() const {
    return FTemplate ? FTemplate->GetItem(FColumn) : nullptr;
}

bool TFlow_TemplateEditor::Modified() const {
    return FForm && FForm->btnSave->isEnabled();
}

void TFlow_TemplateEditor::HookEvents() {
    TGUI_TemplateEditorDlg* f = FForm;
    // Ignores the root, and ignores any pick while an edit is unsaved.
    auto treeSelect = [this](QTreeWidgetItem* item) {
        if (!item || !item->parent() || Modified())
            return;
        SelectTemplate(static_cast<TReport_Configuration*>(item->data(0, kTemplateRole).value<void*>()));
    };
    QObject::connect(f->tvTemplate, &QTreeWidget::itemClicked, f, treeSelect);
    // A selection, by mouse or keys; not the current entry that focus alone gives the tree.
    QObject::connect(f->tvTemplate, &QTreeWidget::itemSelectionChanged, f, [this, treeSelect] {
        const QList<QTreeWidgetItem*> selected = FForm ? FForm->tvTemplate->selectedItems() : QList<QTreeWidgetItem*>();
        if (!selected.isEmpty())
            treeSelect(selected.first());
    });
    // Focusing a grid row chooses the column to edit.
    QObject::connect(f->cxFieldTable->selectionModel(), &QItemSelectionModel::currentRowChanged, f,
                     [this](const QModelIndex& current) {
                         if (current.isValid())
                             SelectRow(current.row());
                     });
    // VisibleChange runs first, so the enabled state of the other controls follows the box before
    // the values are stored.
    QObject::connect(f->cbEnabled, &QCheckBox::toggled, f, [this] {
        VisibleChange();
        Change();
    });
    // ApplyWidthMode runs before Change so the stored width fits the new mode. For example,
    // switching to percent with width 250 stores 100.
    QObject::connect(f->cbWidthMode, &QComboBox::currentIndexChanged, f, [this] {
        ApplyWidthMode();
        Change();
    });
    QObject::connect(f->sedtFieldWidth, &QSpinBox::valueChanged, f, [this] { Change(); });
    QObject::connect(f->cbAllignment, &QComboBox::currentIndexChanged, f, [this] { Change(); });
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { Save(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { Cancel(); });
    QObject::connect(f->btnClose, &QPushButton::clicked, f, [this] {
        if (FForm)
            FForm->close();
    });
    // Unsaved edits already sit in the shared template object, so closing reloads it from its file
    // first. FClosing lets the closed message go out only once.
    f->OnCloseQuery = [this] {
        DropChanges();
        if (!FClosing)
            TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
        FClosing = true;
    };
}

void TFlow_TemplateEditor::FillTree() {
    QTreeWidget* tree = FForm->tvTemplate;
    QList<TReport_Configuration*> templates;
    // Without a core or manager the list stays empty, and the tree then holds only the root.
    if (const TReport_ConfigManager* manager = Core ? Core->ReportConfigManager() : nullptr)
        manager->ListByKind(TReport_ConfigManager::kReports, templates);
    QTreeWidgetItem* select = nullptr;
    {
        // Signals are blocked while the tree is rebuilt, so the selection handlers never see the
        // transient items.
        const QSignalBlocker blocker(tree);
        tree->clear();
        auto* root = new QTreeWidgetItem(tree, {Text(TextId::kTemplateRoot)});
        root->setIcon(0, Image(9));
        for (TReport_Configuration* configuration : templates) {
            auto* item = new QTreeWidgetItem(root, {configuration->Caption(Texts())});
            item->setData(0, kTemplateRole, QVariant::fromValue<void*>(configuration));
            // With unsaved changes the edited template stays the shown one.
            if (!select || (Modified() && configuration == FTemplate))
                select = item;
        }
        tree->expandAll();
    }
    // With no templates nothing is selected, and the grid keeps what it showed.
    if (!select)
        return;
    tree->setCurrentItem(select);
    tree->scrollToItem(select);
    auto* configuration = static_cast<TReport_Configuration*>(select->data(0, kTemplateRole).value<void*>());
    // With an unsaved edit only the grid is redrawn, refocusing the edited row, because
    // SelectTemplate would clear the column editor. Otherwise the chosen template is selected
    // afresh.
    if (Modified())
        FillGrid(FColumn);
    else
        SelectTemplate(configuration);
}

void TFlow_TemplateEditor::SelectTemplate(TReport_Configuration* configuration) {
    if (!configuration || !FForm)
        return;
    FTemplate = configuration;
    // The column editor waits for a row of this template: a change cannot reach a column that
    // was chosen in the template shown before.
    FColumn = -1;
    // FLoading is off while the editor is cleared, so resetting the controls is not stored into
    // any column.
    FForm->cxFieldTable->clearSelection();
    FLoading = false;
    ClearEditor();
    EnableColumnEditor(false);
    FillGrid();
    FLoading = true;
}

void TFlow_TemplateEditor::FillGrid(int focusedRow) {
    QStandardItemModel* model = FForm->FieldModel;
    QItemSelectionModel* selection = FForm->cxFieldTable->selectionModel();
    // Blocks the selection model so that removing rows and setting focus do not call SelectRow;
    // callers set FColumn themselves.
    const QSignalBlocker blocker(selection);
    model->removeRows(0, model->rowCount());
    if (!FTemplate)
        return;
    model->setRowCount(FTemplate->Count());
    for (int row = 0; row < FTemplate->Count(); ++row) {
        model->setVerticalHeaderItem(row, new QStandardItem()); // the indicator column, without numbers
        WriteRow(row);
    }
    // A row outside the new row count leaves no row focused, as with -1.
    if (focusedRow >= 0 && focusedRow < model->rowCount())
        selection->setCurrentIndex(model->index(focusedRow, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFlow_TemplateEditor::WriteRow(int row) {
    const TReport_ConfigItem* item = FTemplate ? FTemplate->GetItem(row) : nullptr;
    if (!item)
        return;
    QStandardItemModel* model = FForm->FieldModel;
    // The caption as a report writes it: the best-n column's is a format of n.
    QString caption = ReportText(Texts(), item->TextKey);
    if (item->TextKey == TextId::kReportColumnBestN)
        caption = SafeFormat(caption, {BestNCount(FTemplate)});
    // Cell order follows the grid's columns: caption, width mode, width, visibility, alignment.
    const QString cells[TGUI_TemplateEditorDlg::kColumnCount] = {caption, item->ModeText(Texts()),
                                                                 item->WidthText(Texts()), item->EnabledText(Texts()),
                                                                 item->AlignText(Texts())};
    for (int c = 0; c < TGUI_TemplateEditorDlg::kColumnCount; ++c)
        model->setData(model->index(row, c), cells[c]);
}

void TFlow_TemplateEditor::ClearEditor() {
    TGUI_TemplateEditorDlg* f = FForm;
    f->cbEnabled->setChecked(false);
    f->cbWidthMode->setCurrentIndex(0);
    // Sets the full range first so that 0 fits, since the pixel and percent modes start at 1.
    f->sedtFieldWidth->setRange(0, 65535);
    f->sedtFieldWidth->setValue(0);
    f->cbAllignment->setCurrentIndex(0);
    f->lWidthModeValue->clear();
}

void TFlow_TemplateEditor::EnableColumnEditor(bool enabled) {
    TGUI_TemplateEditorDlg* f = FForm;
    for (QWidget* w : {static_cast<QWidget*>(f->cbEnabled), static_cast<QWidget*>(f->cbWidthMode),
                       static_cast<QWidget*>(f->sedtFieldWidth), static_cast<QWidget*>(f->cbAllignment)})
        w->setEnabled(enabled);
}

// Rows that are not columns of the current template are ignored.
void TFlow_TemplateEditor::SelectRow(int row) {
    if (!FTemplate || !FTemplate->GetItem(row))
        return;
    FColumn = row;
    ShowColumn();
}

void TFlow_TemplateEditor::ShowColumn() {
    const TReport_ConfigItem* item = CurrentColumn();
    if (!item)
        return;
    TGUI_TemplateEditorDlg* f = FForm;
    FLoading = false;
    f->cbEnabled->setChecked(item->Enabled);
    // A mode or alignment above 2 leaves its combo with no entry selected.
    f->cbWidthMode->setCurrentIndex(item->Mode <= 2 ? item->Mode : -1);
    // The range is widened before the value is set, so a previous column's narrower range cannot
    // clamp it (for example, width 400 after a percent column). VisibleChange then applies this
    // column's own mode range.
    f->sedtFieldWidth->setRange(0, 65535);
    f->sedtFieldWidth->setValue(item->Width);
    f->cbAllignment->setCurrentIndex(item->Align <= 2 ? item->Align : -1);
    // The visibility box is enabled again because SelectTemplate disabled the whole column editor.
    // VisibleChange then sets width mode, width and alignment from the column's visibility.
    f->cbEnabled->setEnabled(true);
    f->cbAllignment->setEnabled(true);
    VisibleChange();
    FLoading = true;
}

void TFlow_TemplateEditor::ApplyWidthMode() {
    TGUI_TemplateEditorDlg* f = FForm;
    // Index 1 is pixels (1 to 1000) and 2 is percent (1 to 100). Any other index, -1 included,
    // disables the width and clears its unit label.
    switch (f->cbWidthMode->currentIndex()) {
    case 1:
        f->sedtFieldWidth->setEnabled(true);
        f->sedtFieldWidth->setRange(1, 1000);
        f->lWidthModeValue->setText(QStringLiteral("[ %1 ]").arg(Text(TextId::kWidthModePixels)));
        break;
    case 2:
        f->sedtFieldWidth->setEnabled(true);
        if (f->sedtFieldWidth->value() > 100)
            f->sedtFieldWidth->setValue(100);
        f->sedtFieldWidth->setRange(1, 100);
        f->lWidthModeValue->setText(QStringLiteral("[ %1 ]").arg(Text(TextId::kWidthModePercent)));
        break;
    default:
        f->sedtFieldWidth->setEnabled(false);
        f->lWidthModeValue->clear();
        break;
    }
}

void TFlow_TemplateEditor::VisibleChange() {
    TGUI_TemplateEditorDlg* f = FForm;
    // A hidden column cannot have its width mode, width or alignment edited.
    const bool visible = f->cbEnabled->isChecked();
    f->cbWidthMode->setEnabled(visible);
    f->cbAllignment->setEnabled(visible);
    if (visible)
        ApplyWidthMode();
    else
        f->sedtFieldWidth->setEnabled(false);
}

void TFlow_TemplateEditor::Change() {
    TReport_ConfigItem* item = CurrentColumn();
    if (!FLoading || !item || !FForm)
        return;
    TGUI_TemplateEditorDlg* f = FForm;
    f->btnSave->setEnabled(true);
    f->btnCancel->setEnabled(true);
    // Locks the tree so the edited template stays the one shown until Save or Cancel.
    f->tvTemplate->setEnabled(false);
    // The controls go straight into the template's column. A combo with no selection (-1) is
    // stored as 0.
    item->Enabled = f->cbEnabled->isChecked();
    item->Mode = quint8(std::max(0, f->cbWidthMode->currentIndex()));
    item->Width = quint16(f->sedtFieldWidth->value());
    item->Align = quint8(std::max(0, f->cbAllignment->currentIndex()));
    WriteRow(FColumn);
}

void TFlow_TemplateEditor::ResetButtons() {
    FForm->btnSave->setEnabled(false);
    FForm->btnCancel->setEnabled(false);
    FForm->tvTemplate->setEnabled(true);
}

bool TFlow_TemplateEditor::Save() {
    if (!FTemplate || !FForm)
        return false;
    // On failure the edits stay in the template, and Save and Cancel stay enabled for another try
    // or a cancel.
    if (!FTemplate->SaveToFile()) {
        const QString text = Text(TextId::kTemplateNotSaved);
        if (Core && Core->MainLog())
            Core->MainLog()->Error(text + " " + FTemplate->FileName());
        Dialogs.Enter();
        if (ShowError)
            ShowError(text);
        Dialogs.Leave();
        return false;
    }
    ResetButtons();
    return true;
}

void TFlow_TemplateEditor::Cancel() {
    if (!FTemplate || !FForm)
        return;
    // The focused row is read before Reload so it can be focused again afterwards.
    const QModelIndex focused = FForm->cxFieldTable->currentIndex();
    FTemplate->Reload();
    FLoading = false;
    FillGrid(focused.isValid() ? focused.row() : -1);
    // FColumn is kept only when the reloaded template still has that row; otherwise the column
    // editor is cleared and disabled.
    FColumn = focused.isValid() && FTemplate->GetItem(focused.row()) ? focused.row() : -1;
    if (FColumn >= 0)
        ShowColumn();
    else {
        ClearEditor();
        EnableColumnEditor(false);
    }
    FLoading = true;
    ResetButtons();
}

// Discards unsaved edits by reloading the template from its file. Does nothing while Save is
// disabled.
void TFlow_TemplateEditor::DropChanges() {
    if (!Modified() || !FTemplate)
        return;
    FTemplate->Reload();
    FColumn = -1;
    ResetButtons();
}
