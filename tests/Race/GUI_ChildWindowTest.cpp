#include "GUI_ChildWindow.h"

#include "Core_FormSetup.h"
#include "GUI_BaseForm.h"
#include "MAIN.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A resizable window with a placement id and OK/Cancel at its bottom edge.
class TPlacedForm : public TGUI_BaseFormDlg {
public:
    explicit TPlacedForm(int windowId, QSize designed = {}) {
        auto* layout = new QVBoxLayout(this);
        layout->addStretch(1);
        Ok = new QPushButton("OK", this);
        Cancel = new QPushButton("Cancel", this);
        layout->addWidget(Ok);
        layout->addWidget(Cancel);
        if (designed.isValid())
            resize(designed);
        if (windowId >= 0)
            SetPlacement(windowId, designed.isValid() ? designed.height() : 600,
                         designed.isValid() ? designed.width() : 900);
        FormCreate();
    }
    QPushButton* Ok;
    QPushButton* Cancel;
};

// The main window on a 1600 x 1000 screen, with a fresh program folder for the placements.
class ChildWindowTest : public ::testing::Test {
protected:
    ChildWindowTest() {
        Setup = std::make_unique<TCore_FormSetup>(nullptr);
        Main = std::make_unique<TMainDlg>(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
        Main->resize(1600, 1000);
        Main->show();
        Settle();
    }
    ~ChildWindowTest() override {
        for (QMdiSubWindow* w : Area()->subWindowList())
            TGUI_ChildWindow::Free(w->widget());
        Main.reset();
        Setup.reset();
    }

    QMdiArea* Area() const { return Main->MdiArea(); }
    QRect Visible() const { return Area()->viewport()->rect(); }
    static void Settle(int ms = 30) {
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void Store(const char* section, int left, int top, int width, int height, int state) {
        TIniFile ini(TCore_FormSetup::PlacementFileName());
        ini.WriteInteger(section, "Left", left);
        ini.WriteInteger(section, "Top", top);
        ini.WriteInteger(section, "Width", width);
        ini.WriteInteger(section, "Height", height);
        ini.WriteInteger(section, "State", state);
        ASSERT_TRUE(ini.UpdateFile());
        Setup = std::make_unique<TCore_FormSetup>(nullptr); // reads the file again
    }
    // The widget a click at the centre of the child would reach: what is on top there.
    QWidget* TopAt(QWidget* child) const {
        const QPoint centre = child->mapTo(Area()->viewport(), child->rect().center());
        return Area()->viewport()->childAt(centre);
    }
    // The child is drawn whole inside the visible area, and nothing covers it.
    void ExpectWholeAndOnTop(QWidget* child, const char* what) const {
        const QRect r(child->mapTo(Area()->viewport(), QPoint(0, 0)), child->size());
        EXPECT_TRUE(Visible().contains(r))
            << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        QWidget* top = TopAt(child);
        EXPECT_TRUE(top == child || child->isAncestorOf(top)) << what << " is covered";
    }

    TTempProgramFolder Folder{false};
    std::unique_ptr<TCore_FormSetup> Setup;
    std::unique_ptr<TMainDlg> Main;
};

TEST_F(ChildWindowTest, StoredPlacementOpensOnTheFrameWholeInsideTheArea) {
    struct Case {
        const char* Name;
        QRect Stored;   // left, top, width, height; empty: nothing stored
        QRect Expected; // in the area, where x/y of -1 mean "flush with the right/bottom edge"
    };
    const Case cases[] = {
        {"inside", QRect(40, 621, 500, 200), QRect(40, 621, 500, 200)},
        {"below the bottom edge", QRect(20, 373, 900, 600), QRect(20, -1, 900, 600)},
        {"left of the area", QRect(-24, 30, 974, 310), QRect(0, 30, 974, 310)},
        {"right of the area", QRect(1500, 5, 700, 300), QRect(-1, 5, 700, 300)},
        {"larger than the area", QRect(100, 100, 3000, 2000), QRect(0, 0, 0, 0)},
        {"nothing stored", QRect(), QRect(10, 10, 900, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Stored.isValid()) {
            Store("Configuration", c.Stored.x(), c.Stored.y(), c.Stored.width(), c.Stored.height(), 0);
        } else {
            QFile::remove(TCore_FormSetup::PlacementFileName());
            Setup = std::make_unique<TCore_FormSetup>(nullptr);
        }
        auto* form = new TPlacedForm(24);
        QMdiSubWindow* frame = TGUI_ChildWindow::Show(form, false);
        ASSERT_NE(frame, nullptr);
        Settle();
        const QRect area = Visible();
        QRect expected = c.Expected.isEmpty() ? area : c.Expected;
        if (expected.x() == -1)
            expected.moveLeft(area.width() - expected.width());
        if (expected.y() == -1)
            expected.moveTop(area.height() - expected.height());
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_EQ(frame->geometry(), expected);
        ExpectWholeAndOnTop(form->Ok, "OK");
        ExpectWholeAndOnTop(form->Cancel, "Cancel");
        TGUI_ChildWindow::Free(form);
    }
}

TEST_F(ChildWindowTest, StoredMaximisedWindowOpensMaximisedAndKeepsItsNormalPlaceInside) {
    Store("EventAdministration", 40, 621, 438, 160, 1);
    auto* form = new TPlacedForm(34);
    QMdiSubWindow* frame = TGUI_ChildWindow::Show(form, false);
    Settle();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), Visible());
    frame->showNormal();
    Settle();
    EXPECT_EQ(frame->geometry(), QRect(40, 621, 438, 160));
}

// A small dialog opened over a maximised window (the race window) keeps its own size, shows
// whole over its owner, and the owner is maximised again, active and on top when it closes.
TEST_F(ChildWindowTest, DialogOverAMaximisedWindowKeepsItsSizeAndTheWindowStaysMaximised) {
    Store("QualyRace", -24, 600, 974, 310, 0);
    auto* race = new TPlacedForm(3);
    QPointer<QMdiSubWindow> raceFrame = TGUI_ChildWindow::Show(race, true);
    Settle();
    ASSERT_TRUE(raceFrame->isMaximized());

    struct Case {
        const char* Name;
        int WindowId; // -1: no placement
        QSize Designed;
    };
    const Case cases[] = {{"transponder", -1, QSize(320, 100)},
                          {"lap view", -1, QSize(760, 420)},
                          {"event data", 34, QSize(438, 160)},
                          {"taller than the area", -1, QSize(500, 1400)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* dialog = new TPlacedForm(c.WindowId, c.Designed);
        QPointer<QMdiSubWindow> frame = TGUI_ChildWindow::Show(dialog, false);
        Settle();
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_TRUE(raceFrame->isMaximized());
        EXPECT_EQ(raceFrame->geometry(), Visible());
        EXPECT_LE(frame->width(), c.Designed.width() + 40);
        EXPECT_LE(frame->height(), std::min(c.Designed.height() + 60, Visible().height()));
        ExpectWholeAndOnTop(frame, "dialog");
        ExpectWholeAndOnTop(dialog->Ok, "OK");
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle();
        ASSERT_TRUE(frame.isNull());
        EXPECT_TRUE(raceFrame->isMaximized());
        EXPECT_EQ(raceFrame->geometry(), Visible());
        EXPECT_EQ(Area()->currentSubWindow(), raceFrame.data());
    }
    // Its normal place, pulled inside, is what a later normal show gives.
    raceFrame->showNormal();
    Settle();
    EXPECT_EQ(raceFrame->geometry(), QRect(0, 600, 974, 310));
}

// A window that waits for its dialog takes no input; a click on it brings the dialog to the
// front instead of burying it, and the window keeps its state.
TEST_F(ChildWindowTest, ActivatingAWindowThatWaitsForItsDialogBringsTheDialogBack) {
    auto* race = new TPlacedForm(3);
    QMdiSubWindow* raceFrame = TGUI_ChildWindow::Show(race, true);
    Settle();
    auto* laps = new TPlacedForm(-1, QSize(760, 420));
    QMdiSubWindow* lapFrame = TGUI_ChildWindow::Show(laps, false);
    race->setEnabled(false);
    Settle();
    EXPECT_EQ(TGUI_ChildWindow::OwnerOf(lapFrame), raceFrame);

    Area()->setActiveSubWindow(raceFrame);
    Settle();
    EXPECT_EQ(Area()->currentSubWindow(), lapFrame);
    ExpectWholeAndOnTop(laps->Ok, "lap view");
    EXPECT_TRUE(raceFrame->isMaximized());

    // Once the window takes input again, activating it brings it forward as usual.
    race->setEnabled(true);
    Area()->setActiveSubWindow(raceFrame);
    Settle();
    EXPECT_EQ(Area()->currentSubWindow(), raceFrame);
}

// Closing a dialog opened from another one (the preview from the print wizard) brings back the
// one it came from, not whatever lies on top.
TEST_F(ChildWindowTest, ClosingADialogBringsBackTheWindowItOpenedFrom) {
    auto* race = new TPlacedForm(3);
    QMdiSubWindow* raceFrame = TGUI_ChildWindow::Show(race, true);
    auto* list = new TPlacedForm(-1, QSize(600, 400));
    TGUI_ChildWindow::Show(list, false);
    Settle();
    auto* wizard = new TPlacedForm(-1, QSize(458, 177));
    QMdiSubWindow* wizardFrame = TGUI_ChildWindow::ShowKept(wizard, {});
    Settle();
    auto* preview = new TPlacedForm(10);
    QMdiSubWindow* previewFrame = TGUI_ChildWindow::ShowKept(preview, {});
    Settle();
    EXPECT_FALSE(previewFrame->isMaximized());
    // The race window was active in between (a click on it while the preview was open).
    Area()->setActiveSubWindow(raceFrame);
    Area()->setActiveSubWindow(previewFrame);
    Settle();
    TGUI_ChildWindow::Free(preview);
    Settle();
    EXPECT_EQ(Area()->currentSubWindow(), wizardFrame);
    ExpectWholeAndOnTop(wizard->Ok, "wizard");
    EXPECT_TRUE(raceFrame->isMaximized());
}

} // namespace
