/*
 * Drives the style sheet editor window. The tree lists the style manager's classes in manager
 * order, so a top-level row's index is also that class's index in the manager. Picking a class
 * copies its values into the editing controls. Edits stay in those controls only: Change just
 * enables Save and Cancel and locks the tree. Save copies the controls into the class, writes the
 * class through the manager and then rebuilds the CSS file, while Cancel copies the class back
 * into the controls. FLoading gates Change, so the controller's own filling of the controls never
 * counts as an edit.
 */
#include "Flow_StyleSheetEditor.h"

#include "App_WindowMessage.h"
#include "Conversions.h"
#include "Core.h"
#include "Core_FormSetup.h"
#include "Core_Logfile.h"
#include "Core_StyleSheetManager.h"
#include "Core_TextIds.h"
#include "Flow_Fonts.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_StyleSheetEditor.h"
#include "MAIN.h"
#include "Platform_ProgramFolder.h"
#include "StyleSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {
// Null when no core exists; the callers then return early, and Save returns false.
TCore_StyleSheetManager* Manager() {
    return Core ? Core->StyleSheetManager() : nullptr;
}

QString Text(int id) {
    return TGUI_BaseFormDlg::LanguageText(id);
}
} // namespace

// Creates the dialog and registers the controller with the current form setup, if there is one.
// ShowError defaults to an error message box with an OK button.
TFlow_StyleSheetEditor::TFlow_StyleSheetEditor() : FForm(new TGUI_StyleSheetEditorDlg()) {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->RegisterFlow(this);
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

// Undoes the constructor's registration, then frees the dialog through the child window helper.
TFlow_StyleSheetEditor::~TFlow_StyleSheetEditor() {
    if (TCore_FormSetup* setup = TCore_FormSetup::Current())
        setup->UnregisterFlow(this);
    TGUI_ChildWindow::Free(FForm);
}

TGUI_StyleSheetEditorDlg* TFlow_StyleSheetEditor::Form() const {
    return FForm;
}

// FLoading is set so that edits count once the handlers are hooked. The editors stay disabled
// until a class is picked, and Save and Cancel start disabled.
void TFlow_StyleSheetEditor::Execute() {
    FForm->SetCaptionId(TextId::kStyleSheetEditorCaption, 0);
    FLoading = true;
    HookEvents();
    FillTree();
    EnableEditors(false);
    ResetButtons();
    TGUI_ChildWindow::Show(FForm, false);
}

// The tree is rebuilt with the new language's names, and FCurrent stays its current entry.
// FLoading is off while the font style combo gets its new texts, so refilling it is not taken for
// an edit; the previous value is then restored.
void TFlow_StyleSheetEditor::UpdateTexts() {
    if (!FForm)
        return;
    FillTree();
    const bool loading = FLoading;
    FLoading = false;
    FForm->TextFontStyles();
    FLoading = loading;
}

void TFlow_StyleSheetEditor::HookEvents() {
    TGUI_StyleSheetEditorDlg* f = FForm;
    // Only top-level items are classes. Their index maps straight to the manager because FillTree
    // adds them in manager order.
    auto selectItem = [this](QTreeWidgetItem* item) {
        if (item && !item->parent() && FForm)
            SelectClass(FForm->tvStyleSheet->indexOfTopLevelItem(item));
    };
    QObject::connect(f->tvStyleSheet, &QTreeWidget::itemClicked, f, selectItem);
    // A selection, by mouse or keys; not the current entry that focus alone gives the tree.
    QObject::connect(f->tvStyleSheet, &QTreeWidget::itemSelectionChanged, f, [this, selectItem] {
        const QList<QTreeWidgetItem*> selected =
            FForm ? FForm->tvStyleSheet->selectedItems() : QList<QTreeWidgetItem*>();
        if (!selected.isEmpty())
            selectItem(selected.first());
    });
    for (QLineEdit* edit : {f->edtFontColor, f->edtFontFamiliy, f->edtBackgroundColor})
        QObject::connect(edit, &QLineEdit::textChanged, f, [this] { Change(); });
    QObject::connect(f->cbFontStyle, &QComboBox::currentIndexChanged, f, [this] { Change(); });
    for (QSpinBox* spin : {f->sedtFontSize, f->sedtTextIdent, f->sedtLineHeight})
        QObject::connect(spin, &QSpinBox::valueChanged, f, [this] { Change(); });
    for (QCheckBox* box : {f->cbBorderTop, f->cbBorderButtom, f->cbBorderLeft, f->cbBorderReight})
        QObject::connect(box, &QCheckBox::toggled, f, [this] { Change(); });
    QObject::connect(f->btnFontColor, &QPushButton::clicked, f, [this] { ChooseColor(false); });
    QObject::connect(f->btnBackgroundColor, &QPushButton::clicked, f, [this] { ChooseColor(true); });
    QObject::connect(f->btnFontFamily, &QPushButton::clicked, f, [this] { ChooseFontFamily(); });
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { Save(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { Cancel(); });
    QObject::connect(f->btnClose, &QPushButton::clicked, f, [this] {
        if (FForm)
            FForm->close();
    });
    // FClosing makes the closed message reach the main window only once, however often the close
    // is queried.
    f->OnCloseQuery = [this] {
        if (!FClosing)
            TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
        FClosing = true;
    };
}

void TFlow_StyleSheetEditor::FillTree() {
    QTreeWidget* tree = FForm->tvStyleSheet;
    // Blocks the tree's signals so that clearing it and setting the current item do not reach
    // SelectClass.
    const QSignalBlocker blocker(tree);
    tree->clear();
    const TCore_StyleSheetManager* manager = Manager();
    if (!manager)
        return;
    const TReport_TextLookup texts = [](int id) { return Text(id); };
    for (int i = 0; i < manager->Count(); ++i) {
        const TStyleSheet* style = manager->Item(i);
        auto* item = new QTreeWidgetItem(tree, {style->DisplayName(texts)});
        if (style == FCurrent)
            tree->setCurrentItem(item);
    }
}

// Ignored while an edit is unsaved, so the pending values are never shown against another class.
void TFlow_StyleSheetEditor::SelectClass(int index) {
    TStyleSheet* style = Manager() ? Manager()->Item(index) : nullptr;
    if (!style || Modified())
        return;
    FCurrent = style;
    ShowClass();
    EnableEditors(true);
}

void TFlow_StyleSheetEditor::ShowClass() {
    if (!FCurrent || !FForm)
        return;
    TGUI_StyleSheetEditorDlg* f = FForm;
    // FLoading is off here because each setter below fires a change signal that Change must
    // ignore.
    FLoading = false;
    f->edtFontColor->setText(FCurrent->Color);
    // A weight outside the combo's entries leaves no entry selected. For example, weight 5 in a
    // four-entry combo gives index -1.
    f->cbFontStyle->setCurrentIndex(
        FCurrent->FontWeight >= 0 && FCurrent->FontWeight < f->cbFontStyle->count() ? FCurrent->FontWeight : -1);
    f->sedtFontSize->setValue(FCurrent->FontSize);
    f->edtFontFamiliy->setText(FCurrent->FontFamiliy);
    f->cbBorderTop->setChecked(FCurrent->BorderTop);
    f->cbBorderButtom->setChecked(FCurrent->BorderButtom);
    f->cbBorderLeft->setChecked(FCurrent->BorderLeft);
    f->cbBorderReight->setChecked(FCurrent->BorderRight);
    f->edtBackgroundColor->setText(FCurrent->BackgroundColor);
    f->sedtTextIdent->setValue(FCurrent->TextIdent);
    f->sedtLineHeight->setValue(FCurrent->LineHeight);
    FLoading = true;
}

void TFlow_StyleSheetEditor::EnableEditors(bool enabled) {
    TGUI_StyleSheetEditorDlg* f = FForm;
    const QList<QWidget*> editors = {f->edtFontColor,   f->btnFontColor,   f->cbFontStyle,        f->sedtFontSize,
                                     f->edtFontFamiliy, f->btnFontFamily,  f->cbBorderTop,        f->cbBorderButtom,
                                     f->cbBorderLeft,   f->cbBorderReight, f->edtBackgroundColor, f->btnBackgroundColor,
                                     f->sedtTextIdent,  f->sedtLineHeight};
    for (QWidget* editor : editors)
        editor->setEnabled(enabled);
}

// The unsaved state is simply whether the Save button is enabled; no separate flag is kept.
bool TFlow_StyleSheetEditor::Modified() const {
    return FForm && FForm->btnSave->isEnabled();
}

// Only marks the edit; the class itself changes in Save. Locking the tree keeps the selection on
// the edited class.
void TFlow_StyleSheetEditor::Change() {
    if (!FLoading || !FCurrent || !FForm)
        return;
    FForm->btnSave->setEnabled(true);
    FForm->btnCancel->setEnabled(true);
    FForm->tvStyleSheet->setEnabled(false);
}

void TFlow_StyleSheetEditor::ResetButtons() {
    FForm->btnSave->setEnabled(false);
    FForm->btnCancel->setEnabled(false);
    FForm->tvStyleSheet->setEnabled(true);
}

// Does nothing when the form has no color dialog callback. The edit's HTML color is the starting
// color, and a chosen color goes back into the edit as HTML text.
void TFlow_StyleSheetEditor::ChooseColor(bool background) {
    if (!FForm || !FForm->ColorDialog)
        return;
    QLineEdit* edit = background ? FForm->edtBackgroundColor : FForm->edtFontColor;
    QColor color = HtmlColorToColor(edit->text());
    // The guard is held across the modal dialog. FForm is checked again afterwards because the
    // QPointer is null if the window went away meanwhile.
    Dialogs.Enter();
    const bool chosen = FForm->ColorDialog(color);
    if (chosen && FForm) {
        edit->setText(ColorToHtmlColor(color));
        Change();
    }
    Dialogs.Leave();
}

void TFlow_StyleSheetEditor::ChooseFontFamily() {
    if (!FForm)
        return;
    Dialogs.Enter();
    // The fonts dialog starts from the current family list. When it reports a change, the list
    // left in families replaces the edit's text.
    QString families = FForm->edtFontFamiliy->text();
    bool changed = false;
    {
        TFlow_Fonts fonts(FForm);
        changed = fonts.Execute(families);
    }
    if (changed && FForm) {
        FForm->edtFontFamiliy->setText(families);
        Change();
    }
    Dialogs.Leave();
}

bool TFlow_StyleSheetEditor::Save() {
    TCore_StyleSheetManager* manager = Manager();
    if (!FCurrent || !manager || !FForm)
        return false;
    TGUI_StyleSheetEditorDlg* f = FForm;
    // A copy of the class as it is held now, so that a failed write can put it back.
    const TStyleSheet stored = *FCurrent;
    FCurrent->Color = f->edtFontColor->text();
    FCurrent->FontWeight = f->cbFontStyle->currentIndex();
    FCurrent->FontSize = f->sedtFontSize->value();
    FCurrent->FontFamiliy = f->edtFontFamiliy->text();
    FCurrent->BorderTop = f->cbBorderTop->isChecked();
    FCurrent->BorderButtom = f->cbBorderButtom->isChecked();
    FCurrent->BorderLeft = f->cbBorderLeft->isChecked();
    FCurrent->BorderRight = f->cbBorderReight->isChecked();
    FCurrent->BackgroundColor = f->edtBackgroundColor->text();
    FCurrent->TextIdent = f->sedtTextIdent->value();
    FCurrent->LineHeight = f->sedtLineHeight->value();
    if (!manager->Save(*FCurrent)) {
        // The class keeps what the file holds; the editors keep what was typed.
        *FCurrent = stored;
        Report(TextId::kStyleClassNotSaved, QStringLiteral("Config/StyleSheets/StyleSheet.ini"));
        return false;
    }
    // When the CSS export fails, the class is already stored in StyleSheet.ini and is not rolled
    // back. Save and Cancel stay enabled.
    if (!manager->ExportCss()) {
        Report(TextId::kStyleSheetNotWritten, QStringLiteral("Template/Layout/CSS/kvx.css"));
        return false;
    }
    if (FForm)
        ResetButtons();
    return true;
}

// Change never writes into the class, so showing the class again restores the values last saved.
void TFlow_StyleSheetEditor::Cancel() {
    if (!FCurrent || !FForm)
        return;
    ShowClass();
    ResetButtons();
}

// Logs the text together with the file's full path under the program folder. The user is shown
// only the text, inside the dialog guard.
void TFlow_StyleSheetEditor::Report(int textId, const QString& fileName) {
    const QString text = Text(textId);
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text + " " + TProgramFolder::File(fileName));
    Dialogs.Enter();
    if (ShowError)
        ShowError(text);
    Dialogs.Leave();
}
