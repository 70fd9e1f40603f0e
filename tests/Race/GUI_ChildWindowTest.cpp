#include "GUI_ChildWindow.h"

#include "App.h"
#include "Core_FormSetup.h"
#include "Flow_Help.h"
#include "Flow_UserAdministration.h"
#include "GUI_BaseForm.h"
#include "GUI_Help.h"
#include "GUI_HelpBrowser.h"
#include "GUI_ItemWidth.h"
#include "GUI_UserAdministration.h"
#include "GuiRunningProgram.h"
#include "GuiWholeText.h"
#include "MAIN.h"
#include "Platform_IniFile.h"
#include "TempProgramFolder.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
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

namespace {

// A window of the program, opened by its menu action.
struct TProgramWindow {
    const char* Action;
    const char* Form; // class name of the form
};

// The window's frame in the area, shown, with the form of the class.
QMdiSubWindow* ShownFrame(QMdiArea* area, const char* form) {
    for (QMdiSubWindow* frame : area->subWindowList())
        if (frame->isVisible() && frame->widget() && QByteArray(frame->widget()->metaObject()->className()) == form)
            return frame;
    return nullptr;
}

bool InScrolledView(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    return false;
}

// What a user finds wrong with a window laid out in its area, one line each.
QStringList Faults(QMdiSubWindow* frame, bool roomForAll) {
    QStringList faults;
    QWidget* form = frame->widget();
    const QRect area = frame->parentWidget()->rect();
    if (!area.contains(frame->geometry()))
        faults << QString("frame %1,%2 %3x%4 past the area %5x%6")
                      .arg(frame->x())
                      .arg(frame->y())
                      .arg(frame->width())
                      .arg(frame->height())
                      .arg(area.width())
                      .arg(area.height());
    const QSize least = form->minimumSizeHint();
    if (form->width() < least.width() || form->height() < least.height())
        faults << QString("form %1x%2 squeezed below the %3x%4 its controls need")
                      .arg(form->width())
                      .arg(form->height())
                      .arg(least.width())
                      .arg(least.height());
    // Buttons outside a scrolling part show whole; inside one they are reached by scrolling.
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
        if (button->isVisible() && !InScrolledView(button) && !GuiWholeText::WhollyVisible(button))
            faults << "button cut: " + button->objectName() + " " + button->text();
    // A tree in a splitter may cut its items where it gave way to the working part beside it:
    // that part at its minimum, the tree still showing a few characters.
    QStringList gaveWay;
    for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>()) {
        auto* splitter = qobject_cast<QSplitter*>(view->parentWidget());
        if (!view->isVisible() || !splitter || view->viewport()->width() < 8 * view->fontMetrics().averageCharWidth())
            continue;
        bool othersAtLeast = true;
        for (int i = 0; i < splitter->count(); ++i) {
            const QWidget* other = splitter->widget(i);
            if (other != view && other->isVisible() &&
                other->width() > other->minimumSizeHint().expandedTo(other->minimumSize()).width())
                othersAtLeast = false;
        }
        if (othersAtLeast)
            gaveWay << QString("%1 %2: ").arg(view->metaObject()->className(), view->objectName());
    }
    for (const QString& cut : GuiWholeText::CutTexts(form))
        if (std::none_of(gaveWay.begin(), gaveWay.end(), [&cut](const QString& view) { return cut.startsWith(view); }))
            faults << "text cut: " + cut;
    for (QTableView* table : form->findChildren<QTableView*>()) {
        if (!table->isVisible() || !table->model())
            continue;
        const QHeaderView* columns = table->horizontalHeader();
        for (int c = 0; c < table->model()->columnCount(); ++c)
            if (!columns->isSectionHidden(c) && columns->isVisible() &&
                columns->sectionSize(c) < columns->sectionSizeHint(c))
                faults << "caption cut: " + table->model()->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            if (table->rowHeight(r) < table->fontMetrics().height())
                faults << QString("row %1 of %2 lower than its font").arg(r).arg(table->objectName());
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                const QString text = table->model()->index(r, c).data().toString();
                if (text.contains("%d") || text.contains("%s"))
                    faults << "unformatted: " + text;
            }
        }
    }
    // With room, the window shows everything without scrolling its body.
    if (roomForAll)
        for (QScrollArea* body : form->findChildren<QScrollArea*>())
            if (body->isVisible() &&
                (body->horizontalScrollBar()->maximum() > 0 || body->verticalScrollBar()->maximum() > 0))
                faults << "body scrolls with room to spare: " + body->objectName();
    return faults;
}

} // namespace

// Every window opens whole in the shipped 800 x 600 main window (with the participant list beside
// the area) at the shipped font and at the large program font, and on a large screen at the large
// font, where it grows to show everything: its frame inside the area, its controls never squeezed
// below what they need (a window larger than the area scrolls its body), its buttons in view, no
// text, item, caption or row cut short, no caption showing its format.
TEST(ProgramWindowsTest, EveryWindowOpensWholeInTheShippedWindowAndAtTheLargeFont) {
    struct Case {
        QSize Main;
        int FontSize; // 0: the shipped configuration's
    };
    const Case cases[] = {{{800, 600}, 0}, {{800, 600}, 16}, {{1600, 1000}, 16}, {{1600, 1000}, 8}};
    const TProgramWindow windows[] = {
        {"actQualyRace", "TGUI_RaceDlg"},
        {"actUserAdministration", "TGUI_UserAdministrationDlg"},
        {"actEditParticipants", "TGUI_ParticipantsDlg"},
        {"actEventAdministration", "TGUI_EventAdministrationDlg"},
        {"actLanguage", "TGUI_LanguageDlg"},
        {"actOptions", "TGUI_ConfigurationDlg"},
        {"actRCDecoderSettings", "TGUI_RCDecoderDlg"},
        {"actLanguageEditor", "TGUI_LanguageTranslatorDlg"},
        {"actReportEditor", "TGUI_ReportEditorDlg"},
        {"actStyleSheetEditor", "TGUI_StyleSheetEditorDlg"},
        {"actTemplateEditor", "TGUI_TemplateEditorDlg"},
        {"actHelp", "TGUI_HelpDlg"},
        {"actReleaseHistory", "TGUI_ReleaseHistoryDlg"},
        {"actAbout", "TGUI_AboutDlg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Main.width() << "x" << c.Main.height() << " font " << c.FontSize);
        TGuiRunningProgram program(
            [&c](TTempProgramFolder& folder) { TGuiRunningProgram::UseProgramFont(folder, c.FontSize); });
        program.Main().resize(c.Main);
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] { return program.Main().size() == c.Main; }));
        QMdiArea* area = program.Main().MdiArea();
        int seen = 0;
        for (const TProgramWindow& w : windows) {
            SCOPED_TRACE(w.Form);
            bool checked = false;
            QStringList faults;
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QMdiSubWindow* frame = ShownFrame(area, w.Form);
                if (!frame)
                    return;
                poll.stop();
                // The lists filled last are measured and every layout has run.
                TGUI_ItemWidth::FitPending(frame->widget());
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                faults = Faults(frame, c.Main.width() > 1000);
                checked = true;
                // The race window stays: the program keeps it open.
                if (QByteArray(w.Form) != "TGUI_RaceDlg")
                    frame->close();
            });
            poll.start();
            program.Action(w.Action)->trigger(); // returns at once, or once the window has closed
            ASSERT_TRUE(TGuiRunningProgram::WaitUntil(
                [&] { return checked && (QByteArray(w.Form) == "TGUI_RaceDlg" || !ShownFrame(area, w.Form)); }));
            EXPECT_EQ(faults.join("\n").toStdString(), "");
            ++seen;
        }
        EXPECT_EQ(seen, int(std::size(windows)));
    }
}

// A window open at the right of the area while the participant list is hidden comes back whole
// inside the area when the list is shown again (F2) and takes its room, smaller where it must be;
// its buttons stay in view.
TEST(ProgramWindowsTest, AWindowComesBackInsideWhenTheParticipantListTakesItsRoom) {
    const TProgramWindow windows[] = {
        {"actReleaseHistory", "TGUI_ReleaseHistoryDlg"},
        {"actLanguageEditor", "TGUI_LanguageTranslatorDlg"},
        {"actUserAdministration", "TGUI_UserAdministrationDlg"},
    };
    TGuiRunningProgram program;
    program.Main().resize(800, 600);
    QMdiArea* area = program.Main().MdiArea();
    QWidget* list = program.Main().PrintMenuPanel();
    for (const TProgramWindow& w : windows) {
        SCOPED_TRACE(w.Form);
        if (list->isVisible())
            program.Action("actShowPrintMenu")->trigger();
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] {
            return program.Main().size() == QSize(800, 600) && !list->isVisible() && area->viewport()->width() > 700;
        }));
        bool checked = false;
        QStringList faults;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMdiSubWindow* frame = ShownFrame(area, w.Form);
            if (!frame)
                return;
            poll.stop();
            // At the right of the wide area, where the list will take the room.
            frame->move(area->viewport()->width() - frame->width(), frame->y());
            program.Action("actShowPrintMenu")->trigger();
            if (!TGuiRunningProgram::WaitUntil(
                    [&] {
                        return list->isVisible() && area->viewport()->width() < 600 &&
                               area->viewport()->rect().contains(frame->geometry());
                    },
                    30000))
                faults << QString("frame %1,%2 %3x%4 past the area %5 wide")
                              .arg(frame->x())
                              .arg(frame->y())
                              .arg(frame->width())
                              .arg(frame->height())
                              .arg(area->viewport()->width());
            faults << Faults(frame, false);
            checked = true;
            frame->close();
        });
        poll.start();
        program.Action(w.Action)->trigger(); // returns at once, or once the window has closed
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] { return checked && !ShownFrame(area, w.Form); }));
        EXPECT_EQ(faults.join("\n").toStdString(), "");
    }
}

namespace {

bool InTheSmallWindow(TGuiRunningProgram& program) {
    program.Main().resize(800, 600);
    return TGuiRunningProgram::WaitUntil(
        [&] { return program.Main().size() == QSize(800, 600) && program.Main().PrintMenuPanel()->isVisible(); });
}

// The part of the widget a user sees: its rectangle clipped by every parent up to its window, in
// its own coordinates.
QRect Seen(const QWidget* widget) {
    QRect shown(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        shown &= QRect(parent->mapTo(widget->window(), QPoint(0, 0)), parent->size());
        if (parent->isWindow())
            break;
    }
    return shown.translated(-widget->mapTo(widget->window(), QPoint(0, 0)));
}

// A column of the table whose caption and cells a user sees whole.
bool ColumnSeen(const QTableView* table, int column) {
    const QHeaderView* columns = table->horizontalHeader();
    const QRect cells(columns->sectionViewportPosition(column), 0, columns->sectionSize(column), 1);
    return Seen(table->viewport()).contains(cells);
}

// Lays out the window's lists filled last and every pending layout.
void LayOut(QWidget* form) {
    TGUI_ItemWidth::FitPending(form);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    TGuiRunningProgram::Settle();
}

} // namespace

// A person with a 60-letter name in the shipped 800 x 600 window beside the participant list, at
// the shipped and at the large font: the tree gives way (the name shows cut short), the grid shows
// the person's ID and last name, and every field of the person's page lies whole in view.
TEST(ProgramWindowsTest, ALongPersonNameLeavesTheGridAndTheFormInView) {
    for (int font : {0, 16}) {
        SCOPED_TRACE(testing::Message() << "font " << font);
        TGuiRunningProgram program(
            [font](TTempProgramFolder& folder) { TGuiRunningProgram::UseProgramFont(folder, font); },
            TGuiRunningProgram::TAutoStart::Stopped);
        ASSERT_TRUE(InTheSmallWindow(program));
        App->OpenUserAdministration();
        TFlow_UserAdministration& flow = *App->UserAdministrationFlow();
        TGUI_UserAdministrationDlg* form = flow.Form();
        flow.NewClick();
        form->edtName->setText(QString("Wolfeschlegelsteinhausenbergerdorff").repeated(2).left(60));
        form->edtPrename->setText("Eva");
        form->edtTransponder->setText("501");
        ASSERT_TRUE(flow.SaveClick());
        LayOut(form);

        // The tree still shows the start of each name.
        const QTreeView* tree = form->tvClubs;
        const QModelIndex person = form->TreeModel->index(0, 0, form->TreeModel->index(0, 0));
        EXPECT_GE(Seen(tree->viewport()).width() - tree->visualRect(person).left(),
                  8 * tree->fontMetrics().averageCharWidth());
        const QTableView* grid = form->cxUserTable;
        for (int column : {TGUI_UserAdministrationDlg::kColumnID, TGUI_UserAdministrationDlg::kColumnName})
            EXPECT_TRUE(ColumnSeen(grid, column)) << column;
        for (QWidget* field : form->cxTabSheet1->findChildren<QWidget*>()) {
            if (field->isVisible() &&
                (qobject_cast<QLineEdit*>(field) || qobject_cast<QLabel*>(field) || qobject_cast<QDateEdit*>(field))) {
                EXPECT_TRUE(GuiWholeText::WhollyVisible(field))
                    << field->metaObject()->className() << " " << field->objectName().toStdString();
            }
        }
    }
}

// Every help page of both languages in the shipped 800 x 600 window beside the participant list,
// at the shipped and at the large font: the page takes at least half the window's width, shows
// without scrolling sideways, and its headings, never smaller than the page's text, break only
// between words (inside a word only where it is wider than a whole line at the text's size).
TEST(ProgramWindowsTest, HelpPagesKeepTheirRoomBesideTheTopicTree) {
    for (int font : {0, 16}) {
        SCOPED_TRACE(testing::Message() << "font " << font);
        TGuiRunningProgram program(
            [font](TTempProgramFolder& folder) { TGuiRunningProgram::UseProgramFont(folder, font); },
            TGuiRunningProgram::TAutoStart::Stopped);
        ASSERT_TRUE(InTheSmallWindow(program));
        program.Action("actHelp")->trigger();
        ASSERT_NE(App->HelpFlow(), nullptr);
        TGUI_HelpDlg* form = App->HelpFlow()->Form();
        LayOut(form);
        QTextBrowser* page = form->FlashPlayer;
        EXPECT_GE(2 * Seen(page->viewport()).width(), form->Splitter->width());
        // The tree still shows the start of each topic.
        EXPECT_GE(Seen(form->tvHelpMenu->viewport()).width(), 8 * form->tvHelpMenu->fontMetrics().averageCharWidth());
        QStringList files;
        for (const char* language : {"English", "German"})
            for (const QFileInfo& file : QDir(program.Folder().File(QString("Help/") + language))
                                             .entryInfoList({"*.htm"}, QDir::Files, QDir::Name))
                files << file.absoluteFilePath();
        ASSERT_GT(files.size(), 20);
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            page->setSource(QUrl::fromLocalFile(file));
            LayOut(form);
            EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
            QTextDocument* document = page->document();
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                if (block.blockFormat().headingLevel() == 0)
                    continue;
                document->documentLayout()->blockBoundingRect(block); // lays the block out
                const QTextLayout* lines = block.layout();
                const QString text = block.text();
                const QFont shown = block.begin().fragment().charFormat().font();
                EXPECT_GE(shown.pointSizeF(), document->defaultFont().pointSizeF()) << text.toStdString();
                QFont least = shown;
                least.setPointSizeF(document->defaultFont().pointSizeF());
                for (int i = 1; i < lines->lineCount(); ++i) {
                    const int start = lines->lineAt(i).textStart();
                    if (text[start - 1].isSpace() || text[start - 1] == '-')
                        continue;
                    // Broken inside a word: only one wider than a whole line may be.
                    int first = start;
                    while (first > 0 && !text[first - 1].isSpace())
                        --first;
                    int end = start;
                    while (end < text.size() && !text[end].isSpace())
                        ++end;
                    EXPECT_GT(QFontMetricsF(least).horizontalAdvance(text.mid(first, end - first)),
                              lines->lineAt(i - 1).width())
                        << "heading broken inside a word: " << text.left(start).toStdString() << " | "
                        << text.mid(start).toStdString();
                }
            }
        }
    }
}
