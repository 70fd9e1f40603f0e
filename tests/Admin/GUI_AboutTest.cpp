// The about window and the release history, opened from the main menu: each shows its data and
// the menu entry returns once the window is closed, by its button or its close box.
#include "GUI_About.h"

#include "Core.h"
#include "Core_System.h"
#include "GUI_RaceDlg.h"
#include "GUI_ReleaseHistory.h"
#include "GuiRunningProgram.h"
#include "MAIN.h"
#include "Platform_VersionInfo.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Looks for the first child of type TForm anywhere under the main window's MDI area, and gives
// null when there is no main window; the tests use it both to reach a window that is open and to
// show that it is gone.
template <typename TForm> TForm* Open() {
    return MainDlg ? MainDlg->MdiArea()->findChild<TForm*>() : nullptr;
}

// Triggers the menu entry and, once the window is up, looks at it and closes it by its button or
// its close box; returns whether the window was seen.
template <typename TForm>
bool ShowAndClose(TGuiRunningProgram& program, const char* action, bool byCloseBox,
                  const std::function<void(TForm*)>& look) {
    // The lambda captures seen, look and form by reference, so it has to run before this function
    // returns. It does, because trigger() below returns only once the window is closed.
    bool seen = false;
    // The zero-delay timer is queued before the menu entry is triggered, so it fires inside the
    // wait the entry enters while the window is open. If it were queued after the trigger, it
    // would run only once the window had closed on its own.
    QTimer::singleShot(0, [&] {
        TForm* form = Open<TForm>();
        seen = form != nullptr;
        if (!form)
            return;
        look(form);
        // The close box path closes the MDI frame around the form, as the frame's title bar would.
        // The other path clicks the form's own Close button.
        if (byCloseBox)
            form->parentWidget()->close();
        else
            form->btnClose->click();
    });
    program.Action(action)->trigger();
    return seen;
}
} // namespace

TEST(GUI_AboutTest, AboutShowsTheVersionDataAndTheFileDateUntilItIsClosed) {
    for (bool byCloseBox : {false, true}) {
        TGuiRunningProgram program;
        // This is the number of MDI windows before the about window opens; after it closes the
        // count must be back to this value, so no empty frame is left behind.
        const int windows = program.Main().MdiArea()->subWindowList().size();
        // The expected date is the last-modified time of the running executable, written as
        // day.month.year with two digits each.
        const QString fileDate =
            QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toString("dd.MM.yyyy");
        const bool seen = ShowAndClose<TGUI_AboutDlg>(program, "actAbout", byCloseBox, [&](TGUI_AboutDlg* form) {
            EXPECT_EQ(form->windowTitle(), "About");
            // The version label is the file version, two spaces, then the file date in square
            // brackets.
            EXPECT_EQ(form->lVersion->text(), QString("%1  [%2]").arg(VersionInfo::kFileVersion, fileDate));
            EXPECT_EQ(form->lDeveloper->text(), VersionInfo::kCompanyName);
            EXPECT_EQ(form->lCopyright->text(), VersionInfo::kLegalCopyright);
            EXPECT_EQ(form->lTitle->text(), VersionInfo::kFileDescription);
            // The title label holds the description but stays hidden inside the form.
            EXPECT_FALSE(form->lTitle->isVisibleTo(form));
            EXPECT_EQ(form->btnClose->text(), "Close");
        });
        EXPECT_TRUE(seen);
        // Settle lets the pending closes and deletions run before the test checks that the form is
        // gone.
        TGuiRunningProgram::Settle();
        EXPECT_EQ(Open<TGUI_AboutDlg>(), nullptr) << byCloseBox;
        EXPECT_EQ(program.Main().MdiArea()->subWindowList().size(), windows);
    }
    // Without version data the version label still ends with the file date.
    EXPECT_EQ(TGUI_AboutDlg::VersionText("", "01.02.2026"), "  [01.02.2026]");
}

TEST(GUI_AboutTest, ReleaseHistoryListsEachReleaseNewestFirstInItsLayout) {
    TGuiRunningProgram program;
    const bool seen =
        ShowAndClose<TGUI_ReleaseHistoryDlg>(program, "actReleaseHistory", false, [](TGUI_ReleaseHistoryDlg* form) {
            EXPECT_EQ(form->windowTitle(), "Release history");
            EXPECT_TRUE(form->mReleaseHistory->isReadOnly());
            EXPECT_EQ(form->mReleaseHistory->toPlainText(), TGUI_ReleaseHistoryDlg::ReleaseNotes());
            // Every line laid out on the screen fits the window's width.
            form->grab();
            const int room = form->mReleaseHistory->viewport()->width();
            int laidOut = 0;
            for (QTextBlock block = form->mReleaseHistory->document()->begin(); block.isValid(); block = block.next())
                for (int i = 0; block.layout() && i < block.layout()->lineCount(); ++i, ++laidOut)
                    EXPECT_LE(block.layout()->lineAt(i).naturalTextWidth(), room) << block.text().toStdString();
            // laidOut counts the lines of all blocks together. More than ten shows that the layout
            // really ran and that the loop did not pass on empty layouts.
            EXPECT_GT(laidOut, 10);
        });
    EXPECT_TRUE(seen);
    TGuiRunningProgram::Settle();
    EXPECT_EQ(Open<TGUI_ReleaseHistoryDlg>(), nullptr);

    // Blocks of a date line and change lines, one empty line between blocks, dates falling.
    const QRegularExpression date(R"(^\[(\d\d)\. (January|February|March|April|May|June|July|August|September|)"
                                  R"(October|November|December) (\d{4})\]$)");
    // A change line starts with [F], [B] or [M], then " > ", then a non-space character.
    const QRegularExpression change(R"(^\[[FBM]\] > \S)");
    const QStringList lines = TGUI_ReleaseHistoryDlg::ReleaseNotes().split('\n');
    QDate previous;
    // blockStart is true before the first line and after every empty line. The first non-empty
    // line of each block must therefore be a date line, and several empty lines in a row still
    // mark only one block start.
    bool blockStart = true;
    int releases = 0;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            blockStart = true;
            continue;
        }
        if (blockStart) {
            const QRegularExpressionMatch m = date.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            // The captures are joined without the dot so that the "dd MMMM yyyy" format can parse
            // them.
            const QDate d =
                QDate::fromString(m.captured(1) + " " + m.captured(2) + " " + m.captured(3), "dd MMMM yyyy");
            ASSERT_TRUE(d.isValid()) << line.toStdString();
            // The order is strict, so two releases with the same date fail the test.
            EXPECT_TRUE(!previous.isValid() || d < previous) << line.toStdString();
            previous = d;
            blockStart = false;
            ++releases;
            continue;
        }
        EXPECT_TRUE(change.match(line).hasMatch()) << line.toStdString();
    }
    EXPECT_GE(releases, 1);
    // The notes must mention the version the program reports.
    EXPECT_TRUE(TGUI_ReleaseHistoryDlg::ReleaseNotes().contains(VersionInfo::kFileVersion));
}

TEST(GUI_AboutTest, ReleaseHistorySpellsItsLegendAndListsOnlyWindowsTheMenuReaches) {
    TGuiRunningProgram program;
    QString legend;
    ShowAndClose<TGUI_ReleaseHistoryDlg>(program, "actReleaseHistory", false, [&](TGUI_ReleaseHistoryDlg* form) {
        for (const QLabel* label : form->findChildren<QLabel*>())
            if (label->text().contains("[F] ="))
                legend = label->text();
    });
    EXPECT_EQ(legend, "   [F] = New Feature          [B] = Bug Fix          [M] = Modification");
    const QString notes = TGUI_ReleaseHistoryDlg::ReleaseNotes();
    // Windows that no menu entry opens in this version.
    for (const char* unreachable :
         {"transponder log", "transponder commands", "decoder settings dialog", "training and final"})
        EXPECT_FALSE(notes.contains(unreachable, Qt::CaseInsensitive)) << unreachable;
}

// The release history names a part of the race window exactly when the window offers it.
TEST(GUI_AboutTest, ReleaseHistoryNamesThePartsTheRaceWindowOffersAndNoOther) {
    TGuiRunningProgram program;
    // The race window is looked for as a child of the main window, so this test needs the default
    // start that opens it.
    const TGUI_RaceDlg* race = program.Main().findChild<TGUI_RaceDlg*>();
    ASSERT_NE(race, nullptr);
    struct Case {
        const char* Named; // in the release history
        bool Offered;
    };
    // Whether a part is offered is read from the race window itself. For the strip,
    // isVisibleTo(race) tells whether it would show with the race window; for the actions,
    // isVisible is the action's own flag.
    const Case cases[] = {
        {"lap-correction strip", race->pnlCorrenction->isVisibleTo(race)},
        {"result correction", race->actResultCorrection->isVisible()},
        {"lap view", race->actShowLaps->isVisible()},
        {"transponder dialog", race->actEditTransponder->isVisible()},
    };
    const QString notes = TGUI_ReleaseHistoryDlg::ReleaseNotes();
    for (const Case& c : cases)
        EXPECT_EQ(notes.contains(c.Named, Qt::CaseInsensitive), c.Offered) << c.Named;
}

TEST(GUI_AboutTest, TheProgramClosingWhileTheAboutWindowIsOpenEndsTheWaitCleanly) {
    TGuiRunningProgram program;
    bool seen = false;
    // The program is closed from inside the about window's wait. The test checks that trigger()
    // still returns and that the main window is hidden afterwards.
    QTimer::singleShot(0, [&] {
        seen = Open<TGUI_AboutDlg>() != nullptr;
        program.Close();
    });
    program.Action("actAbout")->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(program.Main().isVisible());
    TGuiRunningProgram::Settle();
    // After settling, the about window has been freed as well.
    EXPECT_EQ(Open<TGUI_AboutDlg>(), nullptr);
}
