// The translation editor in the running program: it edits the file of the language in use,
// writes that file only, keeps every line on its line, asks before edits are dropped, and the
// program's windows show a saved text at once.
#include "Flow_LanguageEditor.h"

#include "App.h"
#include "Core.h"
#include "Core_Language.h"
#include "GuiRunningProgram.h"
#include "MAIN.h"
#include "Platform_CodePage.h"
#include "TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A section of our own at the end of the English file: an entry without an id and a text with
// an escape that the loader drops.
void AddTestSection(TTempProgramFolder& folder) {
    const QString path = folder.File("Languages/Language_English.lng");
    QByteArray bytes = ReadAll(path);
    bytes += "[ZZ Test]\r\nOrphan=kept as it is\r\n0x7000|TXT_Tab=Tab\\there\r\n\r\n";
    WriteFile(path, bytes);
}

struct TEditor {
    explicit TEditor(const std::function<void(TTempProgramFolder&)>& prepare = {}) : program(prepare) {
        program.Action("actLanguageEditor")->trigger();
        flow = App->LanguageEditorFlow();
        EXPECT_NE(flow, nullptr);
        flow->ShowError = [this](const QString& text) { errors << text; };
        flow->AskSave = [this](const QString&) {
            ++questions;
            return answer;
        };
    }
    QString English() const { return Core->Language()->LanguagesFolder() + "Language_English.lng"; }
    QString German() const { return Core->Language()->LanguagesFolder() + "Language_German.lng"; }
    // Shows the section and focuses the row of that id.
    void Focus(const QString& section, const QString& id) {
        const auto found = flow->Form()->lbSections->findItems(section, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << section.toStdString();
        flow->Form()->lbSections->setCurrentItem(found.first());
        QStandardItemModel* model = flow->Form()->TranslationModel;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->item(row, 0)->text() == id) {
                flow->Form()->cxTranslationTable->setCurrentIndex(model->index(row, 1));
                return;
            }
        FAIL() << "no row " << id.toStdString();
    }
    void Type(const QString& text) { flow->Form()->mItemText->setPlainText(text); }
    QMdiSubWindow* Frame() const { return qobject_cast<QMdiSubWindow*>(flow->Form()->parentWidget()); }

    // Before the program: its close at the end may still ask and tell.
    QStringList errors;
    int questions = 0;
    int answer = TFlow_LanguageEditor::kAnswerNo;
    TGuiRunningProgram program;
    TFlow_LanguageEditor* flow = nullptr;
};

} // namespace

TEST(Flow_LanguageEditorTest, OpensOnceWithTheSectionsOfTheLanguageInUse) {
    TEditor fx;
    TGUI_LanguageTranslatorDlg* form = fx.flow->Form();
    EXPECT_EQ(form->windowTitle(), "Language editor - English");
    EXPECT_EQ(fx.flow->FileName(), fx.English());
    QStringList sections; // every header but the first line's "[Metadata]", in name order
    for (const QByteArray& line : ReadAll(fx.English()).split('\n').mid(1))
        if (line.startsWith('['))
            sections << QString::fromLatin1(line.trimmed());
    sections.sort();
    ASSERT_EQ(form->lbSections->count(), sections.size());
    for (int i = 0; i < sections.size(); ++i)
        EXPECT_EQ(form->lbSections->item(i)->text(), sections[i]);
    // In the program's language: the English program counts "texts".
    EXPECT_EQ(form->Status(0), QString(" %1 texts").arg(fx.flow->Current()->EntryCount()));
    EXPECT_EQ(form->cbDefaultLanguage->count(), 4);
    EXPECT_EQ(form->cbDefaultLanguage->currentIndex(), -1);
    EXPECT_FALSE(form->btnSave->isEnabled());
    TGuiRunningProgram::Settle();
    EXPECT_TRUE(form->lbSections->selectedItems().isEmpty()); // nothing current before a click
    EXPECT_EQ(form->TranslationModel->rowCount(), 0);
    fx.program.Action("actLanguageEditor")->trigger();
    EXPECT_EQ(App->LanguageEditorFlow(), fx.flow);
}

TEST(Flow_LanguageEditorTest, ASavedTextWritesTheEditedFileOnlyAndShowsAtOnce) {
    TEditor fx;
    QMenu* raceMenu = fx.program.Main().Menu("dxBsiRace");
    ASSERT_EQ(raceMenu->title(), "Race");
    const QByteArray german = ReadAll(fx.German());
    // The comparison language is read after the edited one: the save must still write English.
    ASSERT_TRUE(fx.flow->LoadDefaultLanguageFile(0));
    fx.Focus("[MainMenu]", "0x00002");
    EXPECT_EQ(fx.flow->Form()->mDefaultItemText->toPlainText(), "Rennen");
    EXPECT_EQ(fx.flow->Form()->TranslationModel->item(1, 2)->text(), "Rennen");
    fx.Type("Heat\nrun\r\nnow \\ here");
    EXPECT_TRUE(fx.flow->Modified());
    EXPECT_EQ(fx.flow->Form()->Status(1), " Modified");
    EXPECT_EQ(fx.flow->Form()->TranslationModel->item(1, 1)->text(), R"(Heat\nrun\nnow \\ here)");
    fx.flow->Form()->btnSave->click();
    EXPECT_FALSE(fx.flow->Modified());
    EXPECT_FALSE(fx.flow->Form()->btnSave->isEnabled());
    EXPECT_EQ(ReadAll(fx.German()), german);
    const QByteArray english = ReadAll(fx.English());
    EXPECT_TRUE(english.contains("\r\n0x2|TXT_MenuRace=Heat\\nrun\\nnow \\\\ here\r\n"));
    EXPECT_FALSE(english.contains("\nrun") || english.contains("\rrun")); // no line of its own
    // The program read its texts again and the main menu shows the new one.
    EXPECT_EQ(raceMenu->title(), "Heat\r\nrun\r\nnow \\ here");
    EXPECT_EQ(fx.errors, QStringList());
}

TEST(Flow_LanguageEditorTest, ASaveKeepsUnknownEscapesAndEntriesWithoutAnId) {
    TEditor fx(AddTestSection);
    fx.Focus("[ZZ Test]", "0x07000");
    EXPECT_EQ(fx.flow->Form()->mItemText->toPlainText(), "Tabhere");
    fx.Type("Tabhere!");
    ASSERT_TRUE(fx.flow->SaveClick());
    const QByteArray english = ReadAll(fx.English());
    EXPECT_TRUE(english.contains("\r\n[ZZ Test]\r\nOrphan=kept as it is\r\n0x7000|TXT_Tab=Tab\\there!\r\n"));
    EXPECT_FALSE(english.contains("FFFFFFFF"));
}

TEST(Flow_LanguageEditorTest, ClosingWithEditsAsksAndDoesWhatTheAnswerSays) {
    struct Case {
        int answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {{TFlow_LanguageEditor::kAnswerCancel, false, false},
                          {TFlow_LanguageEditor::kAnswerNo, true, false},
                          {TFlow_LanguageEditor::kAnswerYes, true, true}};
    for (const Case& c : cases) {
        TEditor fx;
        const QByteArray before = ReadAll(fx.English());
        fx.Focus("[MainMenu]", "0x00002");
        fx.Type("Changed");
        fx.answer = c.answer;
        fx.Frame()->close();
        fx.answer = TFlow_LanguageEditor::kAnswerNo; // at the program's end
        TGuiRunningProgram::Settle();
        EXPECT_EQ(fx.questions, 1) << c.answer;
        EXPECT_EQ(App->LanguageEditorFlow() == nullptr, c.closes) << c.answer;
        EXPECT_EQ(ReadAll(fx.English()) != before, c.saved) << c.answer;
        EXPECT_EQ(ReadAll(fx.English()).contains("TXT_MenuRace=Changed\r\n"), c.saved) << c.answer;
    }
    // Without edits the window closes without a question, by its close button too.
    TEditor fx;
    fx.flow->Form()->btnClose->click();
    TGuiRunningProgram::Settle();
    EXPECT_EQ(fx.questions, 0);
    EXPECT_EQ(App->LanguageEditorFlow(), nullptr);
}

TEST(Flow_LanguageEditorTest, AFailedSaveIsToldAndKeepsTheEditsAndTheWindow) {
    TEditor fx;
    fx.Focus("[MainMenu]", "0x00002");
    fx.Type("Changed");
    // A folder in the place of the file: the write cannot succeed.
    ASSERT_TRUE(QFile::remove(fx.English()));
    ASSERT_TRUE(QDir().mkpath(fx.English()));
    EXPECT_FALSE(fx.flow->SaveClick());
    ASSERT_EQ(fx.errors.size(), 1);
    EXPECT_TRUE(fx.errors[0].contains("Language_English.lng"));
    EXPECT_TRUE(fx.flow->Modified());
    fx.answer = TFlow_LanguageEditor::kAnswerYes; // save on close fails again: the window stays
    fx.Frame()->close();
    TGuiRunningProgram::Settle();
    EXPECT_EQ(App->LanguageEditorFlow(), fx.flow);
    EXPECT_EQ(fx.errors.size(), 2);
    fx.answer = TFlow_LanguageEditor::kAnswerNo;
}

TEST(Flow_LanguageEditorTest, ATypedCharacterTheFileCannotHoldIsNamedAndNothingIsWritten) {
    TEditor fx;
    const QByteArray before = ReadAll(fx.English());
    fx.Focus("[MainMenu]", "0x00002");
    fx.Type(QStringLiteral("Wyścig ✓"));
    EXPECT_FALSE(fx.flow->SaveClick());
    ASSERT_EQ(fx.errors.size(), 1);
    EXPECT_TRUE(fx.errors[0].contains("Language_English.lng")) << fx.errors[0].toStdString();
    EXPECT_TRUE(fx.errors[0].contains(QStringLiteral("ś ✓"))) << fx.errors[0].toStdString();
    EXPECT_EQ(ReadAll(fx.English()), before);
    EXPECT_TRUE(fx.flow->Modified());
    // Corrected, it is written whole.
    fx.Type(QStringLiteral("Rennen über Stock & Stein"));
    EXPECT_TRUE(fx.flow->SaveClick());
    EXPECT_TRUE(TCodePage::Decode(ReadAll(fx.English()))
                    .contains(QStringLiteral("TXT_MenuRace=Rennen über Stock & Stein\r\n")));
}

TEST(Flow_LanguageEditorTest, ProgramCloseWhileTheQuestionIsOpenWaitsForTheAnswer) {
    TEditor fx;
    fx.Focus("[MainMenu]", "0x00002");
    fx.Type("Changed");
    bool closedMeanwhile = true;
    fx.flow->AskSave = [&](const QString&) {
        // The main window closes while the box is open: neither the window nor the controller go.
        fx.program.Close();
        TGuiRunningProgram::Settle();
        closedMeanwhile = App->LanguageEditorFlow() == nullptr;
        return int(TFlow_LanguageEditor::kAnswerNo);
    };
    fx.flow->ReloadClick();
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_FALSE(fx.flow->Modified()); // dropped and read again
    EXPECT_TRUE(fx.flow->Form()->lbSections->selectedItems().isEmpty());
}

TEST(Flow_LanguageEditorTest, SearchShowsHitsGroupedBySectionAndClearingBringsTheSectionsBack) {
    TEditor fx;
    TGUI_LanguageTranslatorDlg* form = fx.flow->Form();
    form->edtSearch->setText("racE");
    EXPECT_EQ(fx.flow->ViewMode(), 1);
    EXPECT_EQ(form->cxPageControl->currentIndex(), 1);
    EXPECT_TRUE(form->btnClearSearch->isVisibleTo(form));
    ASSERT_GT(fx.flow->HitCount(), 0);
    QTreeWidget* grid = form->cxSearchTable;
    for (int g = 1; g < grid->topLevelItemCount(); ++g)
        EXPECT_LT(grid->topLevelItem(g - 1)->text(0), grid->topLevelItem(g)->text(0));
    QTreeWidgetItem* group = grid->topLevelItem(0);
    EXPECT_TRUE(group->isExpanded());
    QTreeWidgetItem* hit = group->child(0);
    grid->setCurrentItem(hit);
    ASSERT_NE(fx.flow->CurrentItem(), nullptr);
    EXPECT_TRUE(fx.flow->CurrentItem()->Text.toUpper().contains("RACE"));
    fx.Type("Edited in the search");
    EXPECT_EQ(hit->text(1), "Edited in the search");

    form->btnClearSearch->click();
    EXPECT_EQ(form->edtSearch->text(), "");
    EXPECT_EQ(fx.flow->ViewMode(), 0);
    EXPECT_EQ(form->cxPageControl->currentIndex(), 0);
    EXPECT_FALSE(form->btnClearSearch->isVisibleTo(form));
    EXPECT_TRUE(form->pnlTree->isVisibleTo(form));
    EXPECT_EQ(fx.flow->HitCount(), 0);
}
