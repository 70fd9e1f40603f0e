/*
 * These tests exercise the language selection dialog against a running program and its language
 * list from App's config. They check the listing, with exactly one checked entry. ListClick moves
 * the check and shows the remove button only for an added language, and OK selects the language
 * while Cancel changes nothing. Adding goes through the AskName hook and removing through the
 * Confirm hook, so both run without a modal box. The name form is driven by zero-delay timers that
 * act while AskLanguageName waits, covering its refusals and how its layout holds up at two font
 * sizes.
 */
#include "Flow_Language.h"

#include "App.h"
#include "App_Config.h"
#include "App_Language.h"
#include "App_LanguageList.h"
#include "Core.h"
#include "Core_Language.h"
#include "GUI_LanguageName.h"
#include "GuiRunningProgram.h"
#include "GuiWholeText.h"
#include "MAIN.h"
#include "Platform_IniFile.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A reference into the running program's config. Changes made through it reach the ini file that
// some tests read back.
TApp_LanguageList& Languages() {
    return *App->Config()->LanguageList();
}

std::unique_ptr<TApp_Language> NewLanguage(const QString& name, const QString& fileName) {
    auto language = std::make_unique<TApp_Language>();
    language->Assign(name, fileName);
    return language;
}

// The name form is looked up among the MDI area's children, so a null result after an answer shows
// the form was freed.
TGUI_LanguageNameDlg* NameForm() {
    return MainDlg ? MainDlg->MdiArea()->findChild<TGUI_LanguageNameDlg*>() : nullptr;
}

} // namespace

TEST(Flow_LanguageTest, ListShowsEveryLanguageWithTheConfiguredOneChecked) {
    TGuiRunningProgram program;
    // The program starts with four entries; Dansk becomes the fifth, at row 4.
    Languages().AddNew("Dansk", "Language_Dansk.lng", true);
    TFlow_Language flow;
    QListWidget* list = flow.Form()->clbLanguage;
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(4)->text(), "Dansk  [Language_Dansk.lng]");
    // Exactly one row is checked: the one whose FileIndex equals the configured Program.
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, Languages().Items(i)->FileIndex == App->Config()->Program)
            << i;
    EXPECT_EQ(flow.Form()->windowTitle(), Core->Language()->GetText(16412));

    struct Case {
        int Row;
        bool RemoveShown;
    };
    // Only row 4, the added language, shows the remove button; the built-in rows never do.
    const Case cases[] = {{0, false}, {3, false}, {4, true}, {1, false}};
    for (const Case& c : cases) {
        flow.ListClick(c.Row);
        EXPECT_EQ(flow.Form()->btnRemoveLanguage->isVisibleTo(flow.Form()), c.RemoveShown) << c.Row;
        EXPECT_EQ(flow.Chosen(), Languages().Items(c.Row)->FileIndex);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, i == c.Row);
    }
}

TEST(Flow_LanguageTest, OkSelectsTheChosenLanguageAndTheWindowsTranslateAtOnce) {
    TGuiRunningProgram program;
    QMenu* raceMenu = program.Main().Menu("dxBsiRace");
    const QString english = raceMenu->title();
    {
        TFlow_Language flow; // Cancel: nothing changes
        flow.ListClick(0);
        flow.Form()->btnCancel->click();
        EXPECT_TRUE(flow.Done());
    }
    EXPECT_EQ(App->Config()->Program, 2);
    EXPECT_EQ(raceMenu->title(), english);

    TFlow_Language flow;
    flow.ListClick(0); // German
    flow.Form()->btnOk->click();
    EXPECT_TRUE(flow.Done());
    EXPECT_EQ(App->Config()->Program, 1);
    EXPECT_EQ(Core->Language()->GetLanguageId(), 1);
    EXPECT_NE(raceMenu->title(), english);
    EXPECT_EQ(raceMenu->title(), Core->Language()->GetText(2));
}

TEST(Flow_LanguageTest, MenuEntryWaitsForTheAnswerAndFreesTheDialog) {
    TGuiRunningProgram program;
    const int windows = program.Main().MdiArea()->subWindowList().size();
    bool seen = false;
    // Triggering the action waits for the dialog, so this timer fires while the dialog is up.
    QTimer::singleShot(0, [&] {
        TFlow_Language* flow = App->LanguageFlow();
        seen = flow != nullptr;
        if (flow)
            flow->Form()->close(); // the close box answers like Cancel
    });
    program.Action("actLanguage")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(App->LanguageFlow(), nullptr);
    EXPECT_EQ(App->Config()->Program, 2);
    // Settle lets the freed dialog's sub-window go before the window count is compared.
    TGuiRunningProgram::Settle();
    EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows);
}

TEST(Flow_LanguageTest, AddCopiesTheEnglishFileAndNeverOverwritesAFile) {
    TGuiRunningProgram program;
    const QString folder = TApp_Language::Folder();
    // A file already in place, which adding "Kept" must leave as it is.
    WriteFile(folder + "Language_Kept.lng", "mine");
    TFlow_Language flow;
    std::deque<std::unique_ptr<TApp_Language>> answers;
    answers.push_back(NewLanguage("Dansk", "Language_Dansk.lng"));
    answers.push_back(NewLanguage("Kept", "Language_Kept.lng"));
    // Hands out the queued answers in order, then nullptr, which acts like Cancel in the name
    // form.
    flow.AskName = [&]() -> std::unique_ptr<TApp_Language> {
        if (answers.empty())
            return nullptr;
        auto next = std::move(answers.front());
        answers.pop_front();
        return next;
    };
    flow.AddClick();
    flow.AddClick();
    EXPECT_EQ(ReadAll(folder + "Language_Dansk.lng"), ReadAll(folder + "Language_English.lng"));
    // Kept is still added to the list (6 rows) even though its existing file is not replaced.
    EXPECT_EQ(ReadAll(folder + "Language_Kept.lng"), "mine");
    ASSERT_EQ(flow.Form()->clbLanguage->count(), 6);
    EXPECT_EQ(flow.Form()->clbLanguage->item(5)->text(), "Kept  [Language_Kept.lng]");
    TIniFile ini(TApp_LanguageList::IniFileName());
    // One ini section per added language: Dansk and Kept.
    EXPECT_EQ(ini.ReadSections().size(), 2);
    flow.AddClick(); // Cancel in the name form adds nothing
    EXPECT_EQ(flow.Form()->clbLanguage->count(), 6);
}

TEST(Flow_LanguageTest, NameFormRefusesEmptyNamesAndFilesOutsideOrInUse) {
    TGuiRunningProgram program;
    TFlow_Language flow;
    struct Case {
        const char* Name;
        const char* File;
        bool Taken;
        const char* Stored;
    };
    // Rows are name, file typed, whether the form accepts it, and the stored file name. A name
    // that differs from English only by letter case is refused. An accepted path is flattened,
    // with each "." becoming "_" and each "/" becoming "-", then ".lng" is appended. So
    // "../../Config/config.ini" is stored as "__-__-Config-config_ini.lng".
    const Case cases[] = {
        {"", "Language_.lng", false, ""},
        {"Dansk", "", false, ""},
        {"English 2", "language_english.lng", false, ""},
        {"Evil", "../../Config/config.ini", true, "__-__-Config-config_ini.lng"},
        {"Dansk", "Language_Dansk.lng", true, "Language_Dansk.lng"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TApp_Language> answer;
        QTimer::singleShot(0, [&] {
            TGUI_LanguageNameDlg* form = NameForm();
            ASSERT_NE(form, nullptr);
            form->edtLanguage->setText(c.Name);
            // Typing a name fills the file name as Language_<name>.lng before the test overwrites
            // it.
            if (*c.Name) {
                EXPECT_EQ(form->edtFileName->text(), QString("Language_%1.lng").arg(c.Name));
            }
            form->edtFileName->setText(c.File);
            form->btnOk->click();
            if (!c.Taken) {
                // A refusal keeps the form open and shows a problem text; Cancel then ends the
                // wait.
                EXPECT_FALSE(form->Closed) << c.Name << " " << c.File;
                EXPECT_FALSE(form->lProblem->text().isEmpty());
                form->btnCancel->click();
            }
        });
        answer = AskLanguageName(flow.Form(), &Languages());
        EXPECT_EQ(answer != nullptr, c.Taken) << c.Name << " " << c.File;
        if (answer) {
            EXPECT_EQ(answer->Name, c.Name);
            EXPECT_EQ(answer->FileName, c.Stored);
            // A new language has no file index yet, so it carries -1.
            EXPECT_EQ(answer->FileIndex, -1);
            EXPECT_TRUE(answer->FullPath().startsWith(TApp_Language::Folder()));
        }
        EXPECT_EQ(NameForm(), nullptr);
    }
}

TEST(Flow_LanguageTest, RemoveErasesTheEntryAfterConfirmationAndKeepsItsFile) {
    TGuiRunningProgram program;
    Languages().AddNew("Dansk", "Language_Dansk.lng", true);
    WriteFile(TApp_Language::Folder() + "Language_Dansk.lng", "x");
    TFlow_Language flow;
    bool answer = false;
    flow.Confirm = [&](const QString& text) {
        EXPECT_EQ(text, Core->Language()->GetText(16485));
        return answer;
    };
    flow.ListClick(4);
    // Declined, so the list keeps all five entries.
    flow.RemoveClick(); // declined
    EXPECT_EQ(Languages().Count(), 5);
    answer = true;
    flow.ListClick(4);
    flow.RemoveClick();
    EXPECT_EQ(Languages().Count(), 4);
    EXPECT_EQ(flow.Form()->clbLanguage->count(), 4);
    EXPECT_FALSE(flow.Form()->btnRemoveLanguage->isVisibleTo(flow.Form()));
    TIniFile ini(TApp_LanguageList::IniFileName());
    // The only added language is gone, so the ini holds no section, yet its file stays on disk.
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_TRUE(QFile::exists(TApp_Language::Folder() + "Language_Dansk.lng"));
    flow.ListClick(2);
    flow.RemoveClick(); // a built-in is never removed
    EXPECT_EQ(Languages().Count(), 4);
}

// A refusal that names the characters the language list cannot hold shows whole, at the small and
// the large program font, and OK and Cancel stay inside the form.
TEST(Flow_LanguageTest, NameFormShowsItsWholeRefusalAtEachProgramFont) {
    for (int size : {8, 16}) {
        // A fresh program for each size, with the font size written to config.ini before it
        // starts.
        TGuiRunningProgram program([size](TTempProgramFolder& folder) {
            TIniFile ini(folder.File("Config/config.ini"));
            ini.WriteInteger("Font", "Size", size);
            ASSERT_TRUE(ini.UpdateFile());
        });
        program.Main().resize(800, 600);
        TGuiRunningProgram::Settle();
        TFlow_Language flow;
        bool checked = false;
        QTimer::singleShot(0, [&] {
            TGUI_LanguageNameDlg* form = NameForm();
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->font().pointSize(), size);
            form->edtLanguage->setText(QString::fromUtf8("Ελληνικά ŁódźŞ"));
            form->btnOk->click();
            // Lets the layout settle after the refusal text is set, before heights are measured.
            QApplication::processEvents();
            QLabel* problem = form->lProblem;
            EXPECT_TRUE(problem->text().contains(QString::fromUtf8("Ł"))) << problem->text().toStdString();
            // The label must be at least as tall as its wrapped text needs at its current width.
            EXPECT_GE(problem->height(), problem->heightForWidth(problem->width())) << size;
            EXPECT_TRUE(GuiWholeText::WhollyVisible(problem)) << size;
            EXPECT_TRUE(GuiWholeText::WhollyVisible(form->btnOk)) << size;
            EXPECT_TRUE(GuiWholeText::WhollyVisible(form->btnCancel)) << size;
            checked = true;
            form->btnCancel->click();
        });
        // Cancel yields nullptr; checked proves the timer actually ran the checks.
        EXPECT_EQ(AskLanguageName(flow.Form(), &Languages()), nullptr);
        EXPECT_TRUE(checked) << size;
    }
}
