/*
 * Checks the print preview's zoom arithmetic and its behaviour once it has opened HTML reports
 * written into a temporary program folder. The first three tests call the static helpers ZoomFor,
 * ZoomStep, PanelSize and ZoomText directly with a sample page and client size. The fixture tests
 * drive a live preview through the buttons of its form, the zoom box and the mouse, and read back
 * the page state and which tools are enabled. The last two tests open the preview inside a shown
 * main window. They check where its frame lands among the MDI subwindows and that every tool stays
 * reachable and readable at two window sizes and two font sizes.
 */
#include "Flow_PrintPreview.h"

#include "App_Config.h"
#include "Core_FormSetup.h"
#include "Flow_PrintWizard.h"
#include "GUI_ChildWindow.h"
#include "GUI_GoPageForm.h"
#include "GUI_PrintDialogDlg.h"
#include "GUI_PrintPreviewDlg.h"
#include "GuiWholeText.h"
#include "MAIN.h"
#include "TempProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Builds a one-column table with one row per requested line and saves it under the folder's
// Reports directory as r<rows>.html, creating that directory first, so the number of rows alone
// decides how many pages the preview lays out.
QString WriteReport(const TTempProgramFolder& folder, int rows) {
    QDir().mkpath(folder.Path() + "Reports");
    QString html = "<html><body><table>";
    for (int i = 1; i <= rows; ++i)
        html += QString("<tr><td>Row %1</td></tr>").arg(i);
    html += "</table></body></html>";
    const QString file = folder.Path() + QString("Reports/r%1.html").arg(rows);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(html.toLatin1());
    return file;
}

// Each zoom-box index maps to a zoom factor for a page of the given inch size on a client of 96
// pixels per inch.
TEST(PrintPreviewZoomTest, ZoomOfEveryZoomBoxItem) {
    // A4 in inches, a scroll box of 820 x 620 and 96 pixels per inch.
    const QSizeF a4(8.27, 11.69);
    const QSize client(820, 620);
    struct Case {
        int index;
        double present;
        double zoom;
    };
    // The first two expected values show that fit page and fit width leave a margin of 20 pixels:
    // 620 - 20 = 600 over the page height, and 820 - 20 = 800 over the width. Index 2 keeps the
    // present zoom, index 6 gives 1.0 whatever the present zoom is, and an index past the end or
    // -1 also falls back to 1.0.
    const Case cases[] = {
        {0, 1.0, 600.0 / 96 / 11.69},
        {1, 1.0, 800.0 / 96 / 8.27},
        {2, 1.7, 1.7},
        {3, 1.0, 0.25},
        {4, 1.0, 0.5},
        {5, 1.0, 0.75},
        {6, 0.3, 1.0},
        {7, 1.0, 1.25},
        {8, 1.0, 1.5},
        {9, 1.0, 2.0},
        {10, 1.0, 3.0},
        {11, 1.0, 4.0},
        {12, 2.5, 1.0},
        {-1, 2.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(TFlow_PrintPreview::ZoomFor(c.index, c.present, client, 96, a4), c.zoom, 1e-9);
    }
}

// One click of the zoom tool multiplies or divides by 1.5, but only while the zoom is below 20
// when growing or above 0.1 when shrinking.
TEST(PrintPreviewZoomTest, ZoomToolStepsStopAtTheirLimits) {
    struct Case {
        double zoom;
        bool grow;
        double next;
    };
    // The limit is tested before the step, so 19.9 still grows to 29.85, while 20 and anything
    // beyond it stay put; the same holds for 0.1 and below when shrinking.
    const Case cases[] = {
        {1.0, true, 1.5},  {19.9, true, 29.85},       {20.0, true, 20.0}, {30.0, true, 30.0},
        {1.5, false, 1.0}, {0.11, false, 0.11 / 1.5}, {0.1, false, 0.1},  {0.05, false, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_NEAR(TFlow_PrintPreview::ZoomStep(c.zoom, c.grow), c.next, 1e-9);
    }
}

// The panel's pixel size is the page size in inches times dpi times zoom, with the fraction
// dropped. The label is the zoom as a whole percentage, grouped by locale.
TEST(PrintPreviewZoomTest, PanelSizeAndLabel) {
    struct Case {
        double zoom;
        QSize panel;
        const char* label;
    };
    // For example, at zoom 1.0 the width is 8.27 * 96 = 793.92, shown as 793. At zoom 0.254 the
    // height is 11.69 * 96 * 0.254 = 285.04, shown as 285, and the label rounds 25.4 to "25%".
    const Case cases[] = {
        {1.0, QSize(793, 1122), "100%"},
        {2.0, QSize(1587, 2244), "200%"},
        {0.254, QSize(201, 285), "25%"},
        {33.75, QSize(26794, 37875), "3,375%"},
    };
    // The expected "3,375%" depends on the group separator, so a fixed English US locale is used
    // here and the system locale is put back afterwards for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TFlow_PrintPreview::PanelSize(c.zoom, 96, QSizeF(8.27, 11.69)), c.panel);
        EXPECT_EQ(TFlow_PrintPreview::ZoomText(c.zoom), c.label);
    }
    QLocale::setDefault(QLocale::system());
}

// Gives each test a temporary program folder and a configuration of its own.
class PrintPreviewTest : public ::testing::Test {
protected:
    TTempProgramFolder FFolder{false};
    TApp_Config FConfig;
};

// A 200-row report spans at least three pages. The preview opens on the first page at fit width,
// with only the backward tools disabled.
TEST_F(PrintPreviewTest, PagingThroughAReportOfSeveralPages) {
    TFlow_PrintPreview preview(&FConfig);
    preview.Open(WriteReport(FFolder, 200));
    TGUI_PrintPreviewDlg* f = preview.Form();
    const int pages = preview.PageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(f->cbZoomBox->currentIndex(), TFlow_PrintPreview::kFitWidth);
    EXPECT_TRUE(f->btnFitWidth->isChecked());
    EXPECT_FALSE(f->btnPrevPage->isEnabled());
    EXPECT_TRUE(f->btnNextPage->isEnabled());
    EXPECT_TRUE(f->btnGoToPageNum->isEnabled());

    f->btnNextPage->click();
    EXPECT_EQ(preview.CurrentPage(), 1);
    // CurrentPage counts from 0 while the label counts from 1, so after one step forward the label
    // shows page 2.
    EXPECT_TRUE(f->CurPageLabel->text().contains(QString(" 2 ")));
    EXPECT_TRUE(f->btnFirstPage->isEnabled());
    f->btnLastPage->click();
    EXPECT_EQ(preview.CurrentPage(), pages - 1);
    // The second next-page button follows the same enabled state as the first on the last page.
    EXPECT_FALSE(f->btnNextPage1->isEnabled());
    EXPECT_TRUE(f->CurPageLabel->text().endsWith(QString::number(pages)));
    f->btnFirstPage->click();
    EXPECT_EQ(preview.CurrentPage(), 0);

    // Two pages side by side, then a fixed zoom goes back to one page.
    f->btnTwoPage->click();
    // Two-page mode shows a second panel of the same size and switches to fit page.
    EXPECT_FALSE(f->PagePanel2->isHidden());
    EXPECT_EQ(f->PagePanel2->size(), f->PagePanel->size());
    EXPECT_TRUE(f->btnFitPage->isChecked());
    // Index 9 of the zoom box is the fixed 2.0 of the ZoomFor table. A fixed zoom leaves two-page
    // mode and unchecks both fit buttons.
    f->cbZoomBox->setCurrentIndex(9);
    EXPECT_TRUE(f->btnOnePage->isChecked());
    EXPECT_TRUE(f->PagePanel2->isHidden());
    EXPECT_DOUBLE_EQ(preview.Zoom(), 2.0);
    EXPECT_EQ(f->ZoomLabel->text(), TFlow_PrintPreview::ZoomText(2.0));
    EXPECT_FALSE(f->btnFitPage->isChecked() || f->btnFitWidth->isChecked());

    f->btnClose->click();
    // Closing through the button must mark the preview as done.
    EXPECT_TRUE(preview.Done());
}

TEST_F(PrintPreviewTest, ZoomToolClicksGrowUntilTheLimit) {
    TFlow_PrintPreview preview(&FConfig);
    preview.Open(WriteReport(FFolder, 20));
    // Index 6 starts from exactly 100% before the zoom tool is turned on.
    preview.Form()->cbZoomBox->setCurrentIndex(6);
    preview.Form()->btnZoomCursor->click();
    double last = preview.Zoom();
    // Starting at 1.0, eight presses reach 1.5^8 ≈ 25.6, the first value past 20. The remaining
    // twelve presses must leave the zoom unchanged.
    for (int i = 0; i < 20; ++i) {
        preview.MousePress(QPoint(10, 10), Qt::LeftButton);
        if (last < 20) {
            EXPECT_NEAR(preview.Zoom(), last * 1.5, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(preview.Zoom(), last);
        }
        last = preview.Zoom();
    }
    // Zooming with the tool leaves the zoom box on the custom entry.
    EXPECT_EQ(preview.Form()->cbZoomBox->currentIndex(), TFlow_PrintPreview::kCustom);
    EXPECT_GE(preview.Zoom(), 20.0);
}

// Each case types a page into the go-to-page form, then confirms with Return or cancels. The cases
// run in order, so each one starts where the one before it ended.
TEST_F(PrintPreviewTest, GoToPageFormTakesTheTypedPageOrNothingOnCancel) {
    TFlow_PrintPreview preview(&FConfig);
    preview.Open(WriteReport(FFolder, 200));
    const int pages = preview.PageCount();
    ASSERT_GE(pages, 3);
    struct Case {
        bool confirm;
        int typed;
        int page;
    };
    // Confirming 3 goes to index 2. Cancelling keeps index 2. pages + 5 is clamped by the spin box
    // maximum to the last page.
    const Case cases[] = {{true, 3, 2}, {false, 1, 2}, {true, pages + 5, pages - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int shown = 0, maximum = 0;
        // The zero-delay timer fires only once the modal form's event loop is running, so it can
        // read and fill in the form that the click below opens.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TGoPageForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            shown = form->PageNum->value();
            maximum = form->PageNum->maximum();
            form->PageNum->setValue(c.typed);
            if (c.confirm)
                QTest::keyClick(form->PageNum->findChild<QLineEdit*>(), Qt::Key_Return);
            else
                form->CancelBtn->click();
        });
        const int before = preview.CurrentPage();
        preview.Form()->btnGoToPageNum->click();
        // The form opens on the current page in 1-based numbering and cannot go past the page
        // count.
        EXPECT_EQ(shown, before + 1);
        EXPECT_EQ(maximum, pages);
        EXPECT_EQ(preview.CurrentPage(), c.page);
    }
    // The last case ended on the final page, so stepping forward must be disabled.
    EXPECT_FALSE(preview.Form()->btnNextPage->isEnabled());
}

// With one page, every paging tool is disabled, both button sets and go-to-page included, and the
// label reads page 1 of 1.
TEST_F(PrintPreviewTest, OnePageReportDisablesAllPaging) {
    TFlow_PrintPreview preview(&FConfig);
    preview.Open(WriteReport(FFolder, 3));
    TGUI_PrintPreviewDlg* f = preview.Form();
    ASSERT_EQ(preview.PageCount(), 1);
    for (QToolButton* b : {f->btnNextPage, f->btnPrevPage, f->btnNextPage1, f->btnPrevPage1, f->btnFirstPage,
                           f->btnLastPage, f->btnGoToPageNum})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(f->CurPageLabel->text().contains(" 1 "));
    EXPECT_TRUE(f->CurPageLabel->text().endsWith(" 1"));
}

} // namespace

// In the main window, a preview opened from a print wizard of normal size (the participant
// list's) opens at its own size with a page filling most of it, and closing it brings the wizard,
// still open, back to the front over the maximised race window.
TEST_F(PrintPreviewTest, PreviewFromANormalWizardShowsAPageAndHandsTheFrontBackToTheWizard) {
    TCore_FormSetup setup(nullptr);
    TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
    main.resize(1600, 1000);
    main.show();
    QMdiArea* area = main.MdiArea();
    // Pumps events for about 30 ms so that subwindow activation and layout have finished before
    // any geometry is read.
    const auto settle = [] {
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < 30)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // A widget counts as on top when it lies wholly inside the MDI viewport and the widget found
    // at its centre is the widget itself or one of its children.
    const auto onTop = [&](QWidget* child) {
        const QRect r(child->mapTo(area->viewport(), QPoint(0, 0)), child->size());
        QWidget* top = area->viewport()->childAt(r.center());
        return area->viewport()->rect().contains(r) && (top == child || child->isAncestorOf(top));
    };
    auto* race = new QWidget;
    // The race window is shown maximised behind the others, and the 600 x 400 list window is shown
    // at its normal size.
    QMdiSubWindow* raceFrame = TGUI_ChildWindow::Show(race, true);
    auto* list = new QWidget;
    list->resize(600, 400);
    TGUI_ChildWindow::Show(list, false);
    const QString file = WriteReport(FFolder, 20);
    TFlow_PrintWizard wizard(list, &FConfig);
    wizard.Load(file, true);
    settle();
    // The wizard opened for the list must sit in a subwindow of its own that is not maximised.
    auto* wizardFrame = qobject_cast<QMdiSubWindow*>(wizard.Form()->parentWidget());
    ASSERT_NE(wizardFrame, nullptr);
    EXPECT_FALSE(wizardFrame->isMaximized());
    {
        TFlow_PrintPreview preview(&FConfig);
        preview.Open(file);
        settle();
        auto* frame = qobject_cast<QMdiSubWindow*>(preview.Form()->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isMaximized());
        // A preview from a normal-size wizard gets a fixed 790 x 750 frame rather than a maximised
        // one, and at least 600 x 500 pixels of the page show in its scroll box.
        EXPECT_EQ(frame->size(), QSize(790, 750));
        EXPECT_TRUE(onTop(frame));
        // The part of the page that shows in the scroll box.
        QScrollArea* box = preview.Form()->PreviewScrollBox;
        const QRect page(preview.Form()->PagePanel->mapTo(box->viewport(), QPoint(0, 0)),
                         preview.Form()->PagePanel->size());
        const QRect shown = page.intersected(box->viewport()->rect());
        EXPECT_GE(shown.width(), 600);
        EXPECT_GE(shown.height(), 500);
    }
    // The preview was destroyed at the end of the block. After events settle, the wizard must be
    // the current subwindow with its OK button visible, and the race window must still be
    // maximised.
    settle();
    EXPECT_EQ(area->currentSubWindow(), wizardFrame);
    EXPECT_TRUE(onTop(wizard.Form()->btnOk));
    EXPECT_TRUE(raceFrame->isMaximized());
    TGUI_ChildWindow::Free(list);
    TGUI_ChildWindow::Free(race);
}

// At the shipped main window and on a large screen, with the small and the large program font:
// the preview lies inside the area, every tool can be brought into view (Next page and Close
// included) and shows its text whole, and Escape closes the preview.
TEST_F(PrintPreviewTest, PreviewFitsTheAreaEveryToolIsInReachAndEscapeCloses) {
    struct Case {
        QSize Main;
        int FontSize;
    };
    // Main window sizes and font point sizes, crossed in every combination.
    const Case cases[] = {{{800, 600}, 8}, {{800, 600}, 16}, {{1600, 1000}, 8}, {{1600, 1000}, 16}};
    const QString file = WriteReport(FFolder, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Main.width() << "x" << c.Main.height() << " font " << c.FontSize);
        FConfig.Font.setPointSize(c.FontSize);
        TCore_FormSetup setup(nullptr);
        // Points the form setup at this test's configuration so that the preview's form takes the
        // font set just above.
        setup.SetConfigSource([this] { return &FConfig; });
        TMainDlg main(TMainDlg::TOptions{0, 200, [](const QString&) {}, [](const QString&) {}});
        main.resize(c.Main);
        main.show();
        QTest::qWait(30);
        TFlow_PrintPreview preview(&FConfig);
        preview.Open(file);
        QTest::qWait(30);
        TGUI_PrintPreviewDlg* f = preview.Form();
        EXPECT_EQ(f->font().pointSize(), c.FontSize);
        auto* frame = qobject_cast<QMdiSubWindow*>(f->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(main.MdiArea()->viewport()->rect().contains(frame->geometry()))
            << frame->geometry().width() << "x" << frame->geometry().height();
        EXPECT_GE(f->PreviewScrollBox->viewport()->height(), 100);
        // An empty joined string means no label or button in the form has its text cut off.
        EXPECT_EQ(GuiWholeText::CutTexts(f).join(" | ").toStdString(), "");
        for (QToolButton* tool : f->findChildren<QToolButton*>()) {
            // Each tool is expected to sit in a widget shown by a scroll area, which places that
            // widget in its viewport, so the scroll area is three parents up.
            auto* strip = qobject_cast<QScrollArea*>(tool->parentWidget()->parentWidget()->parentWidget());
            ASSERT_NE(strip, nullptr) << tool->objectName().toStdString();
            // Scrolling the strip to the tool before the check means a tool only has to be
            // reachable, not visible without scrolling.
            strip->ensureWidgetVisible(tool);
            QApplication::processEvents();
            EXPECT_TRUE(GuiWholeText::WhollyVisible(tool)) << tool->objectName().toStdString();
        }
        // Escape sent to the scroll box must close the whole preview.
        QTest::keyClick(f->PreviewScrollBox, Qt::Key_Escape);
        EXPECT_TRUE(preview.Done());
    }
}
