/*
 * Edits the texts of the language file in use, with the texts of a second, comparison language
 * alongside. Execute parses the current file into FCurrent, lists its sections and fills the
 * comparison combo. A section click then fills the grid with that section's entries and with the
 * comparison section at the same sorted index. Typing a search switches FViewMode from 0 (section
 * grid) to 1 (search tree of FHits). In either view, FocusChanged turns the focused row into
 * FItem, the entry in FCurrent that the memo edits in place. FFilling is raised whenever the code
 * changes widgets itself, so their signals are not taken as edits. FBusy counts open message
 * boxes: above zero, closing and reloading are refused, and OnIdle waits until it drops back to
 * zero.
 */
#include "Flow_LanguageEditor.h"

#include "Admin_CodePageCheck.h"
#include "App_Config.h"
#include "App_Language.h"
#include "App_LanguageList.h"
#include "App_WindowMessage.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_LanguageManager.h"
#include "Core_Logfile.h"
#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_LanguageProgress.h"
#include "MAIN.h"
#include "Platform_Format.h"

#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

namespace {
// Search rows store their index into FHits under this role; section group rows carry none.
constexpr int kHitRole = Qt::UserRole + 1;

TApp_LanguageList* Languages() {
    const TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    return config ? config->LanguageList() : nullptr;
}

QString Text(int id) {
    return TGUI_BaseFormDlg::LanguageText(id);
}
} // namespace

TFlow_LanguageEditor::TFlow_LanguageEditor()
    : FForm(new TGUI_LanguageTranslatorDlg()), FCurrent(std::make_unique<TCore_LanguageTranslation>()) {
    // The box's answer becomes an int that MayDropEdits compares with kAnswerYes and kAnswerNo;
    // any other answer counts as Cancel.
    AskSave = [](const QString& text) {
        return int(ShowMessageDlg(text, MessageKind::kConfirmation,
                                  MessageButton::kYes | MessageButton::kNo | MessageButton::kCancel, 0));
    };
    ShowError = [](const QString& text) { ShowMessageDlg(text, MessageKind::kError, MessageButton::kOk, 0); };
}

TFlow_LanguageEditor::~TFlow_LanguageEditor() {
    // The progress dialog is deleted directly; if it is already gone, the QPointer gives null and
    // the delete does nothing.
    delete FProgress.data();
    TGUI_ChildWindow::Free(FForm);
}

void TFlow_LanguageEditor::Execute() {
    Init();
    LoadLanguageFile();
    FillDefaultCombo();
    TGUI_ChildWindow::Show(FForm, false);
}

void TFlow_LanguageEditor::Init() {
    TCore_Language* language = Core ? Core->Language() : nullptr;
    const TApp_Language* inUse = language ? language->Descriptor() : nullptr;
    FForm->SetCaptionFmt1(TextId::kLanguageEditorCaption, inUse ? inUse->Name : QString(), 0);
    // The editor starts in the section grid view.
    FViewMode = 0;
    TGUI_LanguageTranslatorDlg* f = FForm;
    // A section is taken when it is selected (a click or the arrow keys), not when focus alone
    // makes the first one current.
    QObject::connect(f->lbSections, &QListWidget::itemSelectionChanged, f, [this] {
        const QList<QListWidgetItem*> selected = FForm->lbSections->selectedItems();
        if (!selected.isEmpty())
            SectionClick(FForm->lbSections->row(selected.first()));
    });
    // A click on the section already shown takes a newly chosen comparison language.
    QObject::connect(f->lbSections, &QListWidget::itemClicked, f, [this](QListWidgetItem* item) {
        // A click on a row that is already selected changes no selection, so this handler has to
        // run SectionClick itself.
        if (FForm->lbSections->row(item) >= 0 && FCurrent->SortedSection(FForm->lbSections->row(item)) == FSection)
            SectionClick(FForm->lbSections->row(item));
    });
    QObject::connect(f->cbDefaultLanguage, &QComboBox::activated, f,
                     [this](int index) { LoadDefaultLanguageFile(index); });
    QObject::connect(f->edtSearch, &QLineEdit::textChanged, f,
                     [this](const QString& text) { SearchTextChanged(text); });
    QObject::connect(f->btnClearSearch, &QToolButton::clicked, f, [this] { ClearSearch(); });
    // Each view reports focus only while its mode is active, so signals from the hidden view do
    // not move FItem.
    QObject::connect(f->cxTranslationTable->selectionModel(), &QItemSelectionModel::currentRowChanged, f,
                     [this](const QModelIndex& current) {
                         if (FViewMode == 0)
                             FocusChanged(current.isValid() ? current.row() : -1);
                     });
    QObject::connect(f->cxSearchTable, &QTreeWidget::currentItemChanged, f, [this](QTreeWidgetItem* current) {
        if (FViewMode == 1)
            FocusChanged(current && current->parent() ? current->data(0, kHitRole).toInt() : -1);
    });
    QObject::connect(f->mItemText, &QPlainTextEdit::textChanged, f, [this] { ItemTextChanged(); });
    QObject::connect(f->btnSave, &QPushButton::clicked, f, [this] { SaveClick(); });
    QObject::connect(f->btnReload, &QPushButton::clicked, f, [this] { ReloadClick(); });
    QObject::connect(f->btnClose, &QPushButton::clicked, f, [this] { CloseClick(); });
    // Returning false keeps the window open. Once FClosing is set, later queries pass without
    // asking, and the close message is posted only once.
    f->OnCloseQuery = [this] {
        if (FClosing)
            return true;
        if (!CloseQuery())
            return false;
        FClosing = true;
        TApp_WindowMessage::Post(MainDlg, WM_FLOW_CLOSED, kWindowId);
        return true;
    };
}

std::unique_ptr<TCore_LanguageTranslation> TFlow_LanguageEditor::Parse(const QString& path, bool withMetadata) {
    // The bars move while the file is read; the form takes no input meanwhile.
    if (!FProgress)
        FProgress = new TGUI_LanguageProgressDlg();
    TLanguageParseProgress progress;
    progress.Start = [this](int texts, int sections) { FProgress->Start(FForm, texts, sections); };
    progress.Step = [this](int texts, int sections) { FProgress->Step(texts, sections); };
    // The form is disabled only while the file is read and is enabled again whether or not the
    // read worked.
    FForm->setEnabled(false);
    auto parsed = std::make_unique<TCore_LanguageTranslation>();
    // An empty path counts as unread, and Load is not called for it.
    const bool read = !path.isEmpty() && parsed->Load(path, withMetadata, &progress);
    FProgress->hide();
    FForm->setEnabled(true);
    // Failure is logged and told, and null is returned; callers then keep what they had.
    if (!read) {
        const QString text = SafeFormat(Text(TextId::kLanguageFileNotRead), {path});
        if (Core && Core->MainLog())
            Core->MainLog()->Error(text);
        Tell(text);
        return nullptr;
    }
    return parsed;
}

bool TFlow_LanguageEditor::LoadLanguageFile() {
    TCore_Language* language = Core ? Core->Language() : nullptr;
    QString path = language ? language->GetLanguageFileName() : QString();
    // When the language has no file name but an id other than -1, the built-in file of that id in
    // the languages folder is read instead.
    if (path.isEmpty() && language && language->GetLanguageId() != -1)
        path = language->LanguagesFolder() + TCore_Language::BuiltInFileName(language->GetLanguageId());
    std::unique_ptr<TCore_LanguageTranslation> parsed = Parse(path, true);
    if (!parsed)
        return false;
    // The old file is dropped only after the new one parsed, so a failed read leaves the old file
    // open for editing.
    DropCurrent();
    FCurrent = std::move(parsed);
    FFileName = path;
    // While sections are added, FFilling makes SectionClick ignore the selection signals they
    // cause.
    FFilling = true;
    FForm->lbSections->clear();
    for (int i = 0; i < FCurrent->SectionCount(); ++i)
        FForm->lbSections->addItem(FCurrent->SortedSection(i)->Name());
    FFilling = false;
    // A freshly read file is unmodified, so Save starts disabled.
    SetModified(false);
    FForm->SetStatus(0, SafeFormat(Text(TextId::kLanguageEditorTextCount), {FCurrent->EntryCount()}));
    FForm->SetStatus(2, QString());
    FForm->SetStatus(3, QString());
    // In the search view the search runs again, because the old hits pointed into the file just
    // dropped.
    if (FViewMode == 1)
        Search(FForm->edtSearch->text());
    return true;
}

void TFlow_LanguageEditor::DropCurrent() {
    // The sections and entries of the old file go: nothing may point into them any more.
    FSection = nullptr;
    FDefaultSection = nullptr;
    FItem = nullptr;
    FFocused = -1;
    FHits.clear();
    FFilling = true;
    // FFilling hides these widget resets from the handlers, so clearing the memo is not taken as
    // an edit.
    FForm->TranslationModel->removeRows(0, FForm->TranslationModel->rowCount());
    FForm->cxSearchTable->clear();
    FForm->mItemText->clear();
    FForm->mItemText->setEnabled(false);
    FForm->mDefaultItemText->clear();
    FFilling = false;
}

bool TFlow_LanguageEditor::LoadDefaultLanguageFile(int index) {
    const TApp_LanguageList* list = Languages();
    const TApp_Language* language = list ? list->Items(index) : nullptr;
    if (!language)
        return false;
    // The comparison file is parsed with false for the metadata flag, where the edited file uses
    // true.
    std::unique_ptr<TCore_LanguageTranslation> parsed = Parse(language->FullPath(), false);
    if (!parsed)
        return false;
    FDefaultSection = nullptr; // taken again at the next section click
    FDefault = std::move(parsed);
    return true;
}

void TFlow_LanguageEditor::FillDefaultCombo() {
    FForm->cbDefaultLanguage->clear();
    if (const TApp_LanguageList* list = Languages())
        for (int i = 0; i < list->Count(); ++i)
            FForm->cbDefaultLanguage->addItem(list->Items(i)->Name);
    // No comparison language is chosen at the start, so the first choice arrives through activated
    // like any later one.
    FForm->cbDefaultLanguage->setCurrentIndex(-1);
}

void TFlow_LanguageEditor::SectionClick(int index) {
    // Ignored while the code fills the list itself, or when no section has this index.
    if (FFilling || !FCurrent->SortedSection(index))
        return;
    FSection = FCurrent->SortedSection(index);
    // The comparison section is taken by the same sorted index, not looked up by name.
    FDefaultSection = FDefault ? FDefault->SortedSection(index) : nullptr;
    FillTranslationGrid();
    ClearItem();
    // The status shows the section name and its entry count, for example " name >> 42" for a
    // section of 42 entries.
    FForm->SetStatus(2, SafeFormat(" %s >> %d", {FSection->Name(), FSection->Count()}));
}

void TFlow_LanguageEditor::ClearItem() {
    FItem = nullptr;
    FFilling = true;
    FForm->mItemText->clear();
    FForm->mItemText->setEnabled(false);
    FForm->mDefaultItemText->clear();
    FFilling = false;
}

QString TFlow_LanguageEditor::DefaultOf(const TCore_LanguageItem& item, int index) const {
    return TCore_LanguageTranslation::DefaultText(item, index, FDefaultSection);
}

void TFlow_LanguageEditor::FillTranslationGrid() {
    QStandardItemModel* model = FForm->TranslationModel;
    FFilling = true;
    model->removeRows(0, model->rowCount());
    // The old rows are gone, so no row is focused any more.
    FFocused = -1;
    if (FSection) {
        // Row i holds Item(i) of the section, which FocusChanged relies on when it maps a grid row
        // back to an entry.
        model->setRowCount(FSection->Count());
        for (int i = 0; i < FSection->Count(); ++i) {
            const TCore_LanguageItem& item = *FSection->Item(i);
            model->setItem(i, TGUI_LanguageTranslatorDlg::kColId,
                           new QStandardItem(TCore_LanguageTranslation::IdText(item)));
            model->setItem(i, TGUI_LanguageTranslatorDlg::kColText, new QStandardItem(item.Text));
            model->setItem(i, TGUI_LanguageTranslatorDlg::kColDefault, new QStandardItem(DefaultOf(item, i)));
        }
    }
    FFilling = false;
}

void TFlow_LanguageEditor::Search(const QString& text) {
    QTreeWidget* grid = FForm->cxSearchTable;
    FFilling = true;
    grid->clear();
    // FHits is replaced; the row indices stored under kHitRole point into this vector until the
    // next search.
    FHits = FCurrent->Search(text);
    FFocused = -1;
    // Grouped by section, the groups in ascending order and all open.
    std::map<QString, QTreeWidgetItem*> groups;
    for (int h = 0; h < int(FHits.size()); ++h) {
        const TLanguageSearchHit& hit = FHits[size_t(h)];
        // std::map keeps the groups sorted by section name, and each hit goes under its section's
        // group in hit order. For example, hits in sections B, A, B give group A with one row,
        // then group B with two.
        QTreeWidgetItem*& group = groups[hit.Item->SectionName];
        if (!group)
            group = new QTreeWidgetItem(QStringList{hit.Item->SectionName});
        auto* row =
            new QTreeWidgetItem(group, QStringList{TCore_LanguageTranslation::IdText(*hit.Item), hit.Item->Text,
                                                   TCore_LanguageTranslation::SearchDefaultText(hit, FDefault.get())});
        row->setData(0, kHitRole, h);
    }
    for (auto& [name, group] : groups) {
        grid->addTopLevelItem(group);
        // A group row's name spans all the columns.
        group->setFirstColumnSpanned(true);
        group->setExpanded(true);
    }
    FFilling = false;
}

void TFlow_LanguageEditor::SearchTextChanged(const QString& text) {
    ClearItem();
    // An empty text returns to the section grid and refills it for the section shown; Search still
    // runs below with the empty text for the hidden search tree.
    if (text.isEmpty()) {
        FForm->SlidePanel(true);
        FViewMode = 0;
        if (FSection)
            FillTranslationGrid();
        FForm->cxPageControl->setCurrentIndex(0);
        FForm->btnClearSearch->setVisible(false);
    } else if (FViewMode == 0) {
        FForm->SlidePanel(false);
        FViewMode = 1;
        FForm->cxPageControl->setCurrentIndex(1);
        FForm->btnClearSearch->setVisible(true);
    }
    Search(text);
}

void TFlow_LanguageEditor::ClearSearch() {
    FForm->edtSearch->clear(); // brings the sections back through the text change
}

void TFlow_LanguageEditor::FocusChanged(int index) {
    if (FFilling)
        return;
    // FFocused takes the index even when it is negative; a negative index then returns before any
    // entry is looked up.
    FFocused = index;
    if (index < 0)
        return;
    const TCore_LanguageItem* other = nullptr;
    if (FViewMode == 0) {
        // In the grid, the row number is the index of the entry in the section, and the comparison
        // entry is taken at the same index.
        FItem = FSection ? FSection->Item(index) : nullptr;
        other = FDefaultSection ? FDefaultSection->Item(index) : nullptr;
    } else if (index < int(FHits.size())) {
        const TLanguageSearchHit& hit = FHits[size_t(index)];
        FItem = hit.Item;
        // In the search view, the comparison entry is looked up in FDefault by the hit's section
        // and index.
        const TCore_LanguageSection* section = FDefault ? FDefault->Section(hit.Section) : nullptr;
        other = section ? section->Item(hit.Index) : nullptr;
    } else {
        FItem = nullptr;
    }
    if (!FItem)
        return;
    FFilling = true;
    // The stored text is unescaped into separate lines for the memo; ItemTextChanged turns the
    // memo back through EditLanguageText.
    FForm->mItemText->setPlainText(UnescapeLanguageText(FItem->Text, u"\n"));
    FForm->mItemText->setEnabled(true);
    ShowDefaultText(other);
    FFilling = false;
    // Status field 3 shows the entry's key name.
    FForm->SetStatus(3, QStringLiteral(" ") + FItem->KeyName);
}

void TFlow_LanguageEditor::ShowDefaultText(const TCore_LanguageItem* other) {
    // A comparison entry of another id is not this text's translation: the memo stays empty then.
    if (other && other->Id == FItem->Id)
        FForm->mDefaultItemText->setPlainText(UnescapeLanguageText(other->Text, u"\n"));
    else
        FForm->mDefaultItemText->clear();
}

void TFlow_LanguageEditor::ItemTextChanged() {
    if (FFilling || !FItem)
        return;
    const QString text = EditLanguageText(FItem->Text, FForm->mItemText->toPlainText());
    // Text that ends up equal to the stored one, such as a character typed and deleted again, does
    // not mark the file modified.
    if (text == FItem->Text)
        return;
    // FItem points into FCurrent, so the edit changes the parsed file directly; only a save writes
    // it out.
    FItem->Text = text;
    SetModified(true);
    if (FViewMode == 0) {
        // The visible copy of the text is updated as well: the grid cell at FFocused, or the text
        // column of the current search row.
        if (QStandardItem* cell = FForm->TranslationModel->item(FFocused, TGUI_LanguageTranslatorDlg::kColText))
            cell->setText(text);
    } else if (QTreeWidgetItem* row = FForm->cxSearchTable->currentItem(); row && row->parent()) {
        row->setText(TGUI_LanguageTranslatorDlg::kColText, text);
    }
}

void TFlow_LanguageEditor::SetModified(bool modified) {
    FModified = modified;
    // Status field 1 shows " Modified" while unsaved edits exist, and Save is enabled only then.
    FForm->SetStatus(1, modified ? QStringLiteral(" Modified") : QString());
    FForm->btnSave->setEnabled(modified);
}

bool TFlow_LanguageEditor::SaveLanguageFile() {
    // Language files are Windows-1252: a typed character they cannot hold is refused, never
    // written as '?'.
    if (FCurrent) {
        // The whole text of the file is checked, and the refusal names the file.
        const QString refusal = TAdmin_CodePageCheck::Refusal(QFileInfo(FFileName).fileName(), {FCurrent->Text()});
        if (!refusal.isEmpty()) {
            Tell(refusal);
            return false;
        }
    }
    // An empty file name, no parsed file, or a failed Save all end in the same message naming the
    // file.
    if (!FFileName.isEmpty() && FCurrent && FCurrent->Save(FFileName))
        return true;
    const QString text = SafeFormat(Text(TextId::kLanguageFileNotSaved), {FFileName});
    if (Core && Core->MainLog())
        Core->MainLog()->Error(text);
    Tell(text);
    return false;
}

bool TFlow_LanguageEditor::SaveClick() {
    if (!SaveLanguageFile())
        return false;
    SetModified(false);
    // After a save the running language is reloaded.
    if (Core && Core->Language())
        Core->Language()->Reload();
    return true;
}

bool TFlow_LanguageEditor::MayDropEdits() {
    if (!FModified)
        return true;
    // FBusy is raised around the question, so a close request that comes in meanwhile is refused.
    ++FBusy;
    const int answer = AskSave(Text(TextId::kLanguageEditorSaveChanges));
    --FBusy;
    // No lets the edits go; Yes lets them go only if the save works; Cancel or any other answer
    // keeps them. For example, Yes with a failing save gives false and the window stays.
    bool may = answer == kAnswerNo;
    if (answer == kAnswerYes)
        may = SaveClick();
    // Idle runs here so that a callback queued while the box was open runs now.
    Idle();
    return may;
}

void TFlow_LanguageEditor::ReloadClick() {
    // A reload is refused while a box is open, and when the director keeps the unsaved edits.
    if (FBusy > 0 || !MayDropEdits())
        return;
    LoadLanguageFile();
}

bool TFlow_LanguageEditor::CloseQuery() {
    // While a box of this window is open the window stays: the box still needs it.
    if (FBusy > 0)
        return false;
    return MayDropEdits();
}

void TFlow_LanguageEditor::CloseClick() {
    QWidget* window = FForm;
    // When the form sits in a QMdiSubWindow, that frame is closed; otherwise the form itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(FForm->parentWidget()))
        window = frame;
    window->close();
}

void TFlow_LanguageEditor::Tell(const QString& text) {
    // FBusy is a count, not a flag, so nested boxes keep the window busy until the last one
    // returns.
    ++FBusy;
    if (ShowError)
        ShowError(text);
    --FBusy;
    Idle();
}

void TFlow_LanguageEditor::Idle() {
    // OnIdle runs only once no box is open. It is moved out before the call, so it runs once even
    // if it sets a new OnIdle.
    if (FBusy == 0 && OnIdle) {
        const std::function<void()> idle = std::move(OnIdle);
        OnIdle = nullptr;
        idle();
    }
}
