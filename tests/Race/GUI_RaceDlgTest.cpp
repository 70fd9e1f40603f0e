// The race window's clock and layout.
#include "GUI_RaceDlg.h"

#include "App.h"
#include "Core.h"
#include "Core_RaceManager.h"
#include "Flow_QualyRace.h"
#include "GUI_RaceGridDelegate.h"
#include "GUI_RaceGridModel.h"
#include "GuiRunningProgram.h"
#include "MAIN.h"
#include "Platform_Clock.h"
#include "Platform_IniFile.h"
#include "Race_QualyRaceManager.h"
#include "TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

TEST(GUI_RaceDlgTest, SpacerCentresTheClockAndNeverDropsBelowOne) {
    struct Case {
        int Panel;
        int Clock;
        int Expected;
    };
    const Case cases[] = {{1000, 160, 420}, {161, 160, 1}, {165, 160, 2}, {100, 160, 1}, {0, 160, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TGUI_RaceDlg::SpacerWidth(c.Panel, c.Clock), c.Expected) << c.Panel;
}

TEST(GUI_RaceDlgTest, ClockDigitsComeFromTheShippedPictures) {
    TTempProgramFolder folder(false);
    for (int d = 0; d < 10; ++d) {
        const QPixmap& picture = TGUI_RaceDlg::DigitPicture(d);
        EXPECT_EQ(picture.size(), QSize(TGUI_RaceDlg::kDigitWidth, TGUI_RaceDlg::kDigitHeight)) << d;
    }
    // Digits differ from one another: each shows its own segments.
    EXPECT_NE(TGUI_RaceDlg::DigitPicture(1).toImage(), TGUI_RaceDlg::DigitPicture(7).toImage());
    EXPECT_NE(TGUI_RaceDlg::DigitPicture(8).toImage(), TGUI_RaceDlg::DigitPicture(0).toImage());
}

namespace {
// Rows with the widest values a heat shows.
std::vector<TRace_GridModel::TRow> WideRows(int count) {
    std::vector<TRace_GridModel::TRow> rows(size_t(count), TRace_GridModel::TRow{});
    for (int i = 0; i < count; ++i) {
        TRace_GridModel::TRow& row = rows[size_t(i)];
        row.Number = quint32(100 + i);
        row.Progress = 40;
        row.Driver = i == 1 ? QStringLiteral("Maximilian Oberhuber-Wendlinger") : QStringLiteral("Driver %1").arg(i);
        row.Info = QStringLiteral("*");
        row.Rounds = 1234;
        row.RoundTime = QStringLiteral("59:58.888");
        row.AbsolutTime = QStringLiteral("01:58:58.888");
        row.BestTime = QStringLiteral("59:48.888");
        row.Transponder = QStringLiteral("9876543");
        row.PilotNumber = 98765;
    }
    return rows;
}

// The test fills the program's race grid itself: neither the race window's auto-start (which fires
// during the test on a slow machine) nor the race manager's rows replace what it shows.
void FillGridByHand(TGUI_RaceDlg& dialog) {
    dialog.AutoStartTimer->Stop();
    Core->RaceManager()->QualyRaceManager()->GridModel().OnChanged = {};
}

// Every shown column's header needs no more than its width, measured by the header itself.
QStringList CutHeaders(const TGUI_RaceDlg& dialog) {
    QStringList cut;
    const QHeaderView* columns = dialog.cxRaceTable->horizontalHeader();
    for (int c = 0; c < TGUI_RaceGridModel::kColumnCount; ++c)
        if (!columns->isSectionHidden(c) && columns->sectionSizeHint(c) > columns->sectionSize(c))
            cut << dialog.Model->headerData(c, Qt::Horizontal).toString();
    return cut;
}

// Paints the window and counts the cells whose text came out cut short.
int CutCells(TGUI_RaceDlg& dialog) {
    QApplication::processEvents();
    const QPixmap picture = dialog.grab();
    EXPECT_FALSE(picture.isNull());
    return dialog.Delegate->CutCellCount(dialog.Model->rowCount());
}
} // namespace

TEST(GUI_RaceDlgTest, EveryHeaderAndValueShowsWholeAtEachFontSizeAndAfterARestore) {
    TTempProgramFolder folder(false);
    const int sizes[] = {6, 9, 12, 16, 20, 28, 48, 72};
    for (int size : sizes) {
        TGUI_RaceDlg dialog;
        // Room for every column at every size (about 110 pixels a point): a grid too narrow for
        // them gives the names' width to the times.
        dialog.showNormal();
        dialog.resize(std::max(1600, 110 * size), 1000);
        for (int column : {TGUI_RaceGridModel::kTransponder, TGUI_RaceGridModel::kPilotNumber})
            dialog.SetColumnVisible(column, true);
        dialog.Model->SetRows(WideRows(3));
        dialog.Model->FlushChanges();
        TGUI_RaceGridDelegate::TColors colors = dialog.Delegate->Colors();
        colors.Font.setPointSize(size);
        QFont header = dialog.cxRaceTable->horizontalHeader()->font();
        header.setPointSize(size);
        dialog.cxRaceTable->horizontalHeader()->setFont(header);
        dialog.ApplyGridColors(colors);
        EXPECT_EQ(CutCells(dialog), 0) << size;
        EXPECT_EQ(CutHeaders(dialog), QStringList()) << size;
        // A layout stored with the form's narrow widths does not narrow the fitted columns.
        dialog.StoreLayout();
        TIniFile ini(dialog.LayoutFile());
        for (int c = 0; c < TGUI_RaceGridModel::kColumnCount; ++c)
            if (TGUI_RaceGridModel::ColumnWidth(c) > 0)
                ini.WriteInteger(QString::fromLatin1(TGUI_RaceGridModel::ColumnName(c)), "Width",
                                 TGUI_RaceGridModel::ColumnWidth(c));
        ASSERT_TRUE(ini.UpdateFile());
        dialog.RestoreLayout();
        EXPECT_EQ(CutCells(dialog), 0) << size;
        EXPECT_EQ(CutHeaders(dialog), QStringList()) << size;
        // A longer value arriving later widens its column.
        auto rows = WideRows(3);
        rows[2].Driver = QStringLiteral("Bartholomäus Zwiebelmeier-Oberhollenzer");
        dialog.Model->SetRows(rows);
        dialog.Model->FlushChanges();
        EXPECT_EQ(CutCells(dialog), 0) << size;
        QFile::remove(dialog.LayoutFile());
    }
}

TEST(GUI_RaceDlgTest, ANarrowColumnIsSeenAsCut) {
    // The check above would pass on a grid that never cuts: this one must.
    TTempProgramFolder folder(false);
    TGUI_RaceDlg dialog;
    dialog.resize(1000, 600);
    dialog.show();
    dialog.Model->SetRows(WideRows(2));
    dialog.cxRaceTable->horizontalHeader()->resizeSection(TGUI_RaceGridModel::kAbsolutTime, 30);
    EXPECT_GT(CutCells(dialog), 0);
    EXPECT_TRUE(dialog.Delegate->CellCut(0, TGUI_RaceGridModel::kAbsolutTime));
    dialog.FitColumns(false);
    // Only the driver's names may stay cut: in a grid too narrow for every column they give way.
    const int cut = CutCells(dialog);
    int namesCut = 0;
    for (int row = 0; row < 2; ++row)
        namesCut += dialog.Delegate->CellCut(row, TGUI_RaceGridModel::kDriver) ? 1 : 0;
    EXPECT_EQ(cut, namesCut);
    EXPECT_FALSE(dialog.Delegate->CellCut(0, TGUI_RaceGridModel::kAbsolutTime));
}

TEST(GUI_RaceDlgTest, AColumnShownLaterFitsTheValuesThatCameWhileItWasHidden) {
    TTempProgramFolder folder(false);
    TGUI_RaceDlg dialog;
    dialog.resize(1600, 1000);
    dialog.show();
    CutCells(dialog); // shown, its columns fitted
    dialog.SetColumnVisible(TGUI_RaceGridModel::kTransponder, false);
    auto rows = WideRows(3);
    rows[1].Transponder = QStringLiteral("98765432109876543");
    dialog.Model->SetRows(rows);
    dialog.Model->FlushChanges();
    CutCells(dialog);
    dialog.SetColumnVisible(TGUI_RaceGridModel::kTransponder, true);
    CutCells(dialog);
    const int needed = QFontMetrics(dialog.Delegate->Colors().Font).horizontalAdvance(rows[1].Transponder) +
                       2 * TGUI_RaceGridDelegate::kTextMargin;
    EXPECT_GE(dialog.cxRaceTable->horizontalHeader()->sectionSize(TGUI_RaceGridModel::kTransponder), needed);
}

// Drivers named by their transponder number in the program's race window, maximised on a
// 1600 pixel screen at a large grid font: the name column is as wide as those names need, so the
// total time and the best lap (the ranking column) show without scrolling; a longer name widens
// the column as far as the times keep in view (the name shows cut short), and a heat without it
// narrows it again.
TEST(GUI_RaceDlgTest, NameColumnTakesTheWidthOfTheHeatsNames) {
    TGuiRunningProgram program([](TTempProgramFolder& folder) {
        TIniFile ini(folder.File("Config/config.ini"));
        ini.WriteInteger("GridFont", "Size", 24);
        ASSERT_TRUE(ini.UpdateFile());
    });
    program.Main().resize(1600, 1000);
    program.Action("actQualyRace")->trigger();
    ASSERT_NE(App->RaceFlow(), nullptr);
    TGUI_RaceDlg& dialog = *App->RaceFlow()->Form();
    FillGridByHand(dialog);
    auto* frame = qobject_cast<QMdiSubWindow*>(dialog.parentWidget());
    frame->showMaximized();
    const QWidget* area = program.Main().MdiArea()->viewport();
    ASSERT_TRUE(TGuiRunningProgram::WaitUntil(
        [&] { return program.Main().width() == 1600 && frame->isMaximized() && frame->geometry() == area->rect(); }));
    ASSERT_EQ(dialog.Delegate->Colors().Font.pointSize(), 24);
    auto rows = WideRows(4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].Driver = QString::number(1001 + i);
    dialog.Model->SetRows(rows);
    dialog.Model->FlushChanges();
    QApplication::processEvents();

    const QHeaderView* columns = dialog.cxRaceTable->horizontalHeader();
    const int driver = columns->sectionSize(TGUI_RaceGridModel::kDriver);
    auto expectTimesInView = [&] {
        const int viewport = dialog.cxRaceTable->viewport()->width();
        for (int column : {TGUI_RaceGridModel::kAbsolutTime, TGUI_RaceGridModel::kBestTime})
            EXPECT_LE(columns->sectionViewportPosition(column) + columns->sectionSize(column), viewport) << column;
    };
    expectTimesInView();
    EXPECT_EQ(CutCells(dialog), 0);

    rows[3].Driver = QStringLiteral("Bartholomäus Zwiebelmeier-Oberhollenzer");
    dialog.Model->SetRows(rows);
    dialog.Model->FlushChanges();
    EXPECT_EQ(CutCells(dialog), 1);
    EXPECT_TRUE(dialog.Delegate->CellCut(3, TGUI_RaceGridModel::kDriver));
    EXPECT_GT(columns->sectionSize(TGUI_RaceGridModel::kDriver), driver);
    expectTimesInView();

    rows.pop_back();
    dialog.Model->SetRows(rows);
    dialog.Model->FlushChanges();
    EXPECT_EQ(columns->sectionSize(TGUI_RaceGridModel::kDriver), driver);
    EXPECT_EQ(CutCells(dialog), 0);
}

namespace {
// Opens the race window, filled by hand, maximised in a main window of size beside the shown
// participant list; nullptr when it does not get there.
TGUI_RaceDlg* OpenBesideTheList(TGuiRunningProgram& program, QSize size) {
    program.Main().resize(size);
    program.Action("actQualyRace")->trigger();
    if (!App->RaceFlow())
        return nullptr;
    TGUI_RaceDlg& dialog = *App->RaceFlow()->Form();
    FillGridByHand(dialog);
    auto* frame = qobject_cast<QMdiSubWindow*>(dialog.parentWidget());
    const QWidget* area = program.Main().MdiArea()->viewport();
    QWidget* list = program.Main().PrintMenuPanel();
    if (!list->isVisible())
        program.Action("actShowPrintMenu")->trigger();
    const bool there = TGuiRunningProgram::WaitUntil([&] {
        return program.Main().size() == size && list->isVisible() && frame->isMaximized() &&
               frame->height() == area->height();
    });
    return there ? &dialog : nullptr;
}
} // namespace

// The race window maximised in the shipped 800 x 600 main window beside the participant list, and
// on a large screen at the large program font: the lap, total and best-lap times of the grid show
// without scrolling. The driver column gives up the width (its long names show cut short) only
// while the list takes the room; with the list hidden (F2) the names show whole again.
TEST(GUI_RaceDlgTest, TimesStayInViewBesideTheParticipantList) {
    struct Case {
        QSize Main;
        int FontSize;
        bool NamesWholeBesideTheList;
    };
    const Case cases[] = {{{800, 600}, 8, false}, {{1600, 1000}, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Main.width() << "x" << c.Main.height() << " font " << c.FontSize);
        TGuiRunningProgram program(
            [&c](TTempProgramFolder& folder) { TGuiRunningProgram::UseProgramFont(folder, c.FontSize); });
        TGUI_RaceDlg* opened = OpenBesideTheList(program, c.Main);
        ASSERT_NE(opened, nullptr);
        TGUI_RaceDlg& dialog = *opened;
        auto* frame = qobject_cast<QMdiSubWindow*>(dialog.parentWidget());
        const QWidget* area = program.Main().MdiArea()->viewport();
        const QWidget* list = program.Main().PrintMenuPanel();
        // The window itself lies whole in the area beside the list.
        EXPECT_EQ(frame->geometry(), area->rect());
        dialog.Model->SetRows(WideRows(4));
        dialog.Model->FlushChanges();

        const QHeaderView* columns = dialog.cxRaceTable->horizontalHeader();
        auto timesInView = [&] {
            const int viewport = dialog.cxRaceTable->viewport()->width();
            for (int column :
                 {TGUI_RaceGridModel::kRoundTime, TGUI_RaceGridModel::kAbsolutTime, TGUI_RaceGridModel::kBestTime})
                if (columns->sectionViewportPosition(column) + columns->sectionSize(column) > viewport)
                    return false;
            return true;
        };
        EXPECT_TRUE(timesInView());
        EXPECT_EQ(CutCells(dialog) == 0, c.NamesWholeBesideTheList);
        for (int column = 0; column < TGUI_RaceGridModel::kColumnCount; ++column) {
            if (column != TGUI_RaceGridModel::kDriver) {
                for (int row = 0; row < dialog.Model->rowCount(); ++row)
                    EXPECT_FALSE(dialog.Delegate->CellCut(row, column)) << row << " " << column;
            }
        }

        program.Action("actShowPrintMenu")->trigger(); // F2: the list hides
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] {
            return !list->isVisible() && frame->height() == area->height() && frame->width() >= area->width();
        }));
        EXPECT_TRUE(timesInView());
        EXPECT_EQ(CutCells(dialog), 0);
    }
}

// The race window maximised beside the participant list, in the shipped 800 x 600 main window and
// on a large screen at the large program font, with a field of 40 drivers (the grid scrolls down)
// of whom two are named by 26 to 300 letters: the lap, total and best-lap times show whole in the
// grid's view at the widths they had with short names; the driver column gives way, the long
// names cut short in their cells where they do not fit.
TEST(GUI_RaceDlgTest, TimesStayInViewBesideTheParticipantListWhateverTheNames) {
    struct Case {
        QSize Main;
        int FontSize; // 0: the shipped configuration's
        int Letters;
        bool NamesCut;
    };
    const Case cases[] = {{{800, 600}, 0, 26, true},
                          {{800, 600}, 0, 44, true},
                          {{800, 600}, 0, 300, true},
                          {{1600, 1000}, 16, 44, false},
                          {{1600, 1000}, 16, 300, true}};
    const int times[] = {TGUI_RaceGridModel::kRoundTime, TGUI_RaceGridModel::kAbsolutTime,
                         TGUI_RaceGridModel::kBestTime};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Main.width() << "x" << c.Main.height() << " font " << c.FontSize << ", "
                                        << c.Letters << " letters");
        TGuiRunningProgram program(
            [&c](TTempProgramFolder& folder) { TGuiRunningProgram::UseProgramFont(folder, c.FontSize); },
            TGuiRunningProgram::TAutoStart::Stopped);
        TGUI_RaceDlg* opened = OpenBesideTheList(program, c.Main);
        ASSERT_NE(opened, nullptr);
        TGUI_RaceDlg& dialog = *opened;
        auto* frame = qobject_cast<QMdiSubWindow*>(dialog.parentWidget());
        const QWidget* area = program.Main().MdiArea()->viewport();
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([&] { return frame->geometry() == area->rect(); }));
        auto rows = WideRows(40);
        rows[1].Driver = "Driver 1";
        dialog.Model->SetRows(rows);
        dialog.Model->FlushChanges();
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([] { return true; }));
        const QHeaderView* columns = dialog.cxRaceTable->horizontalHeader();
        std::map<int, int> widths;
        for (int column : times)
            widths[column] = columns->sectionSize(column);

        const QString name = QString("Oberhuber-Wendlinger Maximilian ").repeated(10).left(c.Letters);
        rows[1].Driver = name;
        rows[3].Driver = name;
        dialog.Model->SetRows(rows);
        dialog.Model->FlushChanges();
        ASSERT_TRUE(TGuiRunningProgram::WaitUntil([] { return true; })); // laid out
        CutCells(dialog);
        for (int row : {1, 3})
            EXPECT_EQ(dialog.Delegate->CellCut(row, TGUI_RaceGridModel::kDriver), c.NamesCut) << row;
        const int viewport = dialog.cxRaceTable->viewport()->width();
        for (int column : times) {
            EXPECT_GE(columns->sectionViewportPosition(column), 0) << column;
            EXPECT_LE(columns->sectionViewportPosition(column) + columns->sectionSize(column), viewport) << column;
            EXPECT_EQ(columns->sectionSize(column), widths[column]) << column;
            for (int row = 0; row < dialog.Model->rowCount(); ++row)
                EXPECT_FALSE(dialog.Delegate->CellCut(row, column)) << row << " " << column;
        }
    }
}

// The race window maximised in the shipped 800 x 600 main window, first with the participant list
// hidden (F2), then with it shown again: the window narrows to the area beside the list, its
// clock and both buttons in view, as wide as when the list was shown from the start.
TEST(GUI_RaceDlgTest, NarrowsAgainWhenTheParticipantListIsShown) {
    TGuiRunningProgram program;
    program.Main().resize(800, 600);
    program.Action("actQualyRace")->trigger();
    ASSERT_NE(App->RaceFlow(), nullptr);
    TGUI_RaceDlg& dialog = *App->RaceFlow()->Form();
    FillGridByHand(dialog);
    auto* frame = qobject_cast<QMdiSubWindow*>(dialog.parentWidget());
    const QWidget* area = program.Main().MdiArea()->viewport();
    QWidget* list = program.Main().PrintMenuPanel();
    auto laidOut = [&](bool listShown) {
        return TGuiRunningProgram::WaitUntil([&] {
            return program.Main().size() == QSize(800, 600) && list->isVisible() == listShown && frame->isMaximized() &&
                   frame->height() == area->height() && dialog.pnlTimeInfo2->width() + dialog.btnStartRace->width() > 0;
        });
    };
    if (!list->isVisible())
        program.Action("actShowPrintMenu")->trigger();
    ASSERT_TRUE(laidOut(true));
    const int besideTheList = area->width();
    for (bool listShown : {false, true, false, true}) {
        SCOPED_TRACE(listShown ? "list shown" : "list hidden");
        program.Action("actShowPrintMenu")->trigger();
        ASSERT_TRUE(laidOut(listShown));
        // The area takes its width once the list has moved; the window follows it.
        EXPECT_TRUE(TGuiRunningProgram::WaitUntil([&] { return frame->geometry() == area->rect(); }, 30000))
            << frame->width() << " in " << area->width();
        if (listShown) {
            EXPECT_EQ(area->width(), besideTheList);
        }
        for (const QWidget* button :
             {static_cast<QWidget*>(dialog.btnStartRace), static_cast<QWidget*>(dialog.btnRaceDone)})
            EXPECT_LE(button->mapTo(&dialog, QPoint(button->width(), 0)).x(), dialog.width())
                << button->objectName().toStdString();
        // The clock stays in the middle of its panel.
        const int left = dialog.pnlDigitalClock2->x();
        const int right = dialog.pnlTimeInfo2->width() - left - dialog.pnlDigitalClock2->width();
        EXPECT_LE(std::abs(left - right), 2) << left << " " << right;
    }
}
