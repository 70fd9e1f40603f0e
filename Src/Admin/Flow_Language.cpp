/*
 * Lets the race director pick the program language from the configured list, add a language, or
 * remove an added one. The constructor connects the list and buttons, fills the list and shows the
 * window. AskName and Confirm default to the real name form and message box, and tests can replace
 * them. FChosen holds the FileIndex of the checked row. OkClick writes it to the application
 * configuration's Program and selects it in the core language. OK, Cancel and the close box set
 * FDone, and WaitClosed keeps waiting through TFlow_Base::WaitFor until FDone is set or the form
 * is gone.
 */
#include "Flow_Language.h"

#include "Admin_CodePageCheck.h"
#include "App_Config.h"
#include "App_Language.h"
#include "App_LanguageList.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_Logfile.h"
#include "Core_TextIds.h"
#include "FileUtils.h"
#include "Flow_Base.h"
#include "GUI_ChildWindow.h"
#include "GUI_Dialog.h"
#include "GUI_LanguageName.h"
#include "Platform_Format.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

// The lambdas capture the local form and file name by reference, which holds only because the
// function waits for the form before it returns. The QPointer also ends the wait when the form is
// deleted elsewhere.
std::unique_ptr<TApp_Language> AskLanguageName(QWidget* owner, const TApp_LanguageList* list) {
    QPointer<TGUI_LanguageNameDlg> form = new TGUI_LanguageNameDlg();
    QString fileName;
    form->OnAccept = [&form, &fileName, list] {
        // fileName is set at each accept attempt and read after the wait, so the name used is the
        // one that last passed the checks.
        fileName = TApp_LanguageList::NewFileName(form->edtFileName->text());
        QString problem;
        // Only the first problem is reported, in this order: empty language name or unusable file
        // name, then a file name already in the list, then characters the list file's code page
        // cannot hold.
        if (form->edtLanguage->text().trimmed().isEmpty() || fileName.isEmpty())
            problem = TGUI_BaseFormDlg::LanguageText(TextId::kLanguageFileInvalid);
        else if (list && list->FileNameInUse(fileName))
            problem = SafeFormat(TGUI_BaseFormDlg::LanguageText(TextId::kLanguageFileInUse), {fileName});
        else
            // The language list is a Windows-1252 file.
            problem = TAdmin_CodePageCheck::Refusal(QFileInfo(TApp_LanguageList::IniFileName()).fileName(),
                                                    {form->edtLanguage->text().trimmed(), fileName});
        form->ShowProblem(problem);
        // The form is accepted only when no check found a problem.
        return problem.isEmpty();
    };
    if (QMdiSubWindow* frame = TGUI_ChildWindow::Show(form, false)) {
        // Window hints limited to the title: the frame gets a title bar without the usual buttons.
        frame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // The owner's parent widget, when there is one, is the area the form is centred over;
        // otherwise the owner itself.
        QWidget* over = owner && owner->parentWidget() ? owner->parentWidget() : owner;
        if (over)
            frame->move(over->geometry().center() - frame->rect().center());
        frame->show();
    }
    // Returns when the form reports Closed or has been deleted.
    TFlow_Base::WaitFor([&form] { return !form || form->Closed; });
    std::unique_ptr<TApp_Language> language;
    // A form deleted during the wait counts as Cancel: no language.
    if (form && form->Accepted) {
        language = std::make_unique<TApp_Language>();
        language->Assign(form->edtLanguage->text().trimmed(), fileName);
    }
    TGUI_ChildWindow::Free(form);
    return language;
}

TFlow_Language::TFlow_Language() : FForm(new TGUI_LanguageDlg()) {
    AskName = [this] { return AskLanguageName(FForm, List()); };
    Confirm = [](const QString& text) {
        // Confirm is true only when the box returns 0.
        return ShowMessageDlg(text, MessageKind::kDestructive, MessageButton::kOk | MessageButton::kCancel, 0) == 0;
    };
    TGUI_LanguageDlg* f = FForm;
    QObject::connect(f->clbLanguage, &QListWidget::itemClicked, f,
                     [this](QListWidgetItem* item) { ListClick(FForm->clbLanguage->row(item)); });
    QObject::connect(f->btnAddLanguage, &QPushButton::clicked, f, [this] { AddClick(); });
    QObject::connect(f->btnRemoveLanguage, &QPushButton::clicked, f, [this] { RemoveClick(); });
    QObject::connect(f->btnOk, &QPushButton::clicked, f, [this] { OkClick(); });
    QObject::connect(f->btnCancel, &QPushButton::clicked, f, [this] { CancelClick(); });
    // The close box ends the wait like Cancel: FChosen is never stored.
    f->OnCloseQuery = [this] { FDone = true; };
    Fill();
    TGUI_ChildWindow::Show(FForm, false);
}

TFlow_Language::~TFlow_Language() {
    TGUI_ChildWindow::Free(FForm);
}

TApp_LanguageList* TFlow_Language::List() const {
    const TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    return config ? config->LanguageList() : nullptr;
}

void TFlow_Language::Fill() {
    if (!FForm)
        return;
    FForm->SetCaptionId(TextId::kLanguageSelectionCaption, 0);
    const TApp_Config* config = Core ? Core->AppConfig() : nullptr;
    // FChosen starts at the configured Program, so OK with no click keeps the language in use.
    FChosen = config ? config->Program : 0;
    QListWidget* list = FForm->clbLanguage;
    // The list's signals are held back while its rows are rebuilt and checked.
    const QSignalBlocker block(list);
    list->clear();
    if (const TApp_LanguageList* languages = List())
        for (int i = 0; i < languages->Count(); ++i) {
            const TApp_Language* language = languages->Items(i);
            auto* row =
                new QListWidgetItem(SafeFormat(QStringLiteral("%s  [%s]"), {language->Name, language->FileName}), list);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(language->FileIndex == FChosen ? Qt::Checked : Qt::Unchecked);
        }
    // Remove stays hidden until a row past the built-in ones is clicked; every refill hides it
    // again.
    FForm->btnRemoveLanguage->setVisible(false);
}

void TFlow_Language::WaitClosed() {
    TFlow_Base::WaitFor([this] { return FDone || !FForm; });
}

void TFlow_Language::ListClick(int index) {
    const TApp_LanguageList* languages = List();
    // Clicks outside the language list's range are ignored.
    if (!FForm || !languages || index < 0 || index >= languages->Count())
        return;
    QListWidget* list = FForm->clbLanguage;
    {
        const QSignalBlocker block(list);
        // The clicked row becomes the only checked row, even when the click landed on another
        // row's check box.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(i == index ? Qt::Checked : Qt::Unchecked);
        list->setCurrentRow(index);
    }
    FChosen = languages->Items(index)->FileIndex;
    // The first kBuiltInCount (4) rows are built in: clicking row 3 hides Remove, clicking row 4
    // shows it.
    FForm->btnRemoveLanguage->setVisible(index >= kBuiltInCount);
}

void TFlow_Language::OkClick() {
    // A second OK changes nothing.
    if (FDone)
        return;
    FDone = true;
    if (TApp_Config* config = Core ? Core->AppConfig() : nullptr)
        config->Program = FChosen;
    if (Core && Core->Language())
        Core->Language()->Select(FChosen, false);
}

void TFlow_Language::CancelClick() {
    FDone = true;
}

void TFlow_Language::AddClick() {
    TApp_LanguageList* languages = List();
    if (!languages || !AskName)
        return;
    // The form is checked again after AskName, since the window may have gone while the name form
    // waited.
    std::unique_ptr<TApp_Language> language = AskName();
    if (!language || !FForm)
        return;
    // The path is read before the move empties `language`.
    const QString target = language->FullPath();
    languages->Add(std::move(language), true);
    // An existing file is kept (a language added again after a removal finds its texts).
    if (!QFileInfo::exists(target) &&
        !CopyFileTo(TApp_Language::Folder() + QStringLiteral("Language_English.lng"), target, false)) {
        if (Core && Core->MainLog())
            Core->MainLog()->Error(QStringLiteral("The language file %1 could not be created.").arg(target));
    }
    Fill();
}

void TFlow_Language::RemoveClick() {
    TApp_LanguageList* languages = List();
    if (!languages || !FForm || !Confirm)
        return;
    // The row is read before the question, and the form is checked again after it, because the box
    // may outlast the window.
    const int index = FForm->clbLanguage->currentRow();
    if (!Confirm(TGUI_BaseFormDlg::LanguageText(TextId::kConfirmRemoveLanguage)) || !FForm)
        return;
    // Built-in rows and an unselected list (row -1) are never deleted; Fill then rebuilds the rows
    // and hides Remove.
    if (index >= kBuiltInCount && index < languages->Count())
        languages->Delete(index);
    Fill();
}
