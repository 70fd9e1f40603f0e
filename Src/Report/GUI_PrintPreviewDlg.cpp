/*
 * Builds the print preview window and routes its events to the controller's callbacks. A tool row
 * and a status row each sit in a strip that scrolls sideways when narrow, and between them is a
 * scroll area. Its content panel holds two page panels, each filled by a paint box, and the second
 * panel starts hidden. The event filter sizes the paint boxes to their panels and reports viewport
 * resizes. It hands painting of both boxes, and mouse events of the first box only, to the
 * callbacks. Title-bar closes only ask the controller.
 */
#include "GUI_PrintPreviewDlg.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Auto-raised tool buttons; a checkable one can join an exclusive group.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, bool checkable = false) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

// A row of tools that keeps its height and scrolls sideways when the window is narrower than the
// row, so that every tool can still be reached.
class TToolStrip : public QScrollArea {
public:
    // The strip takes its name from the row plus "Strip"; for example, the tool row named pnlTools
    // gives pnlToolsStrip.
    explicit TToolStrip(QWidget* row, QWidget* parent) : QScrollArea(parent) {
        setObjectName(row->objectName() + QStringLiteral("Strip"));
        setFrameShape(QFrame::NoFrame);
        // A resizable widget lets the row stretch to the strip's width when there is room, so the
        // row's trailing stretch takes up the slack.
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A fixed vertical policy keeps the strip at the height its hint gives.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setWidget(row);
    }
    QSize sizeHint() const override { return {widget()->sizeHint().width(), NeededHeight()}; }
    // A minimum width of 0 lets the window shrink below the row; the strip then scrolls instead.
    QSize minimumSizeHint() const override { return {0, NeededHeight()}; }

protected:
    // The needed height depends on the width. For example, with a row 30 high and a scroll bar 12
    // high, a narrow strip needs 42 and a wide one needs 30, so crossing that width makes the
    // layout ask again.
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        if (NeededHeight() != height())
            updateGeometry();
    }

private:
    // Below the row's minimum width, the as-needed horizontal scroll bar appears and takes height.
    bool Narrow() const { return width() < widget()->minimumSizeHint().width(); }
    int NeededHeight() const {
        return widget()->sizeHint().height() + (Narrow() ? horizontalScrollBar()->sizeHint().height() : 0);
    }
};

} // namespace

TGUI_PrintPreviewDlg::TGUI_PrintPreviewDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName("GUI_PrintPreviewDlg");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QWidget(this);
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(2, 2, 2, 2);
    btnZoomCursor = MakeButton(toolBar, "btnZoomCursor", "Zoom", true);
    btnHandCursor = MakeButton(toolBar, "btnHandCursor", "Hand", true);
    // QButtonGroup is exclusive by default, so checking one tool of a pair unchecks the other;
    // hand is the starting tool.
    btnHandCursor->setChecked(true);
    auto* cursorGroup = new QButtonGroup(this);
    cursorGroup->addButton(btnZoomCursor);
    cursorGroup->addButton(btnHandCursor);
    btnOnePage = MakeButton(toolBar, "btnOnePage", "One page", true);
    btnTwoPage = MakeButton(toolBar, "btnTwoPage", "Two pages", true);
    // One-page view is the starting choice of its exclusive pair.
    btnOnePage->setChecked(true);
    auto* pageGroup = new QButtonGroup(this);
    pageGroup->addButton(btnOnePage);
    pageGroup->addButton(btnTwoPage);
    // Fit page and fit width exclude each other but may both be up: the controller sets them.
    btnFitPage = MakeButton(toolBar, "btnFitPage", "Fit page", true);
    btnFitWidth = MakeButton(toolBar, "btnFitWidth", "Fit width", true);
    btnFitWidth->setChecked(true);
    cbZoomBox = new QComboBox(toolBar);
    cbZoomBox->setObjectName("cbZoomBox");
    // The first three entries are named choices, and the rest are fixed zoom percentages; the
    // controller acts on the choice.
    cbZoomBox->addItems(
        {"Fit To Page", "Fit To Width", "Custom", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "300%", "400%"});
    btnPrint = MakeButton(toolBar, "btnPrint", "Print");
    btnPrevPage = MakeButton(toolBar, "btnPrevPage", "Previous");
    btnNextPage = MakeButton(toolBar, "btnNextPage", "Next");
    btnClose = MakeButton(toolBar, "btnClose", "Close");
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnZoomCursor, btnHandCursor, btnOnePage, btnTwoPage, btnFitPage, btnFitWidth,
                                         cbZoomBox, btnPrint, btnPrevPage, btnNextPage, btnClose})
        tools->addWidget(w);
    // The stretch keeps the tools packed at the left when the row is wider than they are.
    tools->addStretch(1);
    // The name is set before the strip is built, because the strip names itself after it.
    toolBar->setObjectName("pnlTools");
    layout->addWidget(new TToolStrip(toolBar, this));

    PreviewScrollBox = new QScrollArea(this);
    PreviewScrollBox->setObjectName("PreviewScrollBox");
    // The content panel keeps the size it is given, so a page larger than the viewport scrolls
    // instead of shrinking.
    PreviewScrollBox->setWidgetResizable(false);
    PreviewScrollBox->setBackgroundRole(QPalette::Dark);
    PreviewScrollBox->viewport()->installEventFilter(this);
    // It has no parent here; setWidget below makes the scroll area its owner.
    ContainPanel = new QWidget;
    ContainPanel->setObjectName("ContainPanel");
    PagePanel = new QWidget(ContainPanel);
    PagePanel->setObjectName("PagePanel");
    PagePanel2 = new QWidget(ContainPanel);
    PagePanel2->setObjectName("PagePanel2");
    PB1 = new QWidget(PagePanel);
    PB1->setObjectName("PB1");
    PB2 = new QWidget(PagePanel2);
    PB2->setObjectName("PB2");
    // Both paint boxes fill with the base colour, and their paint and mouse events pass through
    // this window's filter.
    for (QWidget* box : {PB1, PB2}) {
        box->setAutoFillBackground(true);
        box->setBackgroundRole(QPalette::Base);
        box->installEventFilter(this);
    }
    PagePanel->installEventFilter(this);
    PagePanel2->installEventFilter(this);
    // The second page panel starts hidden, so only one page shows at first.
    PagePanel2->hide();
    PreviewScrollBox->setWidget(ContainPanel);
    ContainPanel->hide();
    layout->addWidget(PreviewScrollBox, 1);

    auto* statusBar = new QWidget(this);
    auto* status = new QHBoxLayout(statusBar);
    status->setContentsMargins(2, 2, 2, 2);
    btnFirstPage = MakeButton(statusBar, "btnFirstPage", "|<");
    btnPrevPage1 = MakeButton(statusBar, "btnPrevPage1", "<");
    btnNextPage1 = MakeButton(statusBar, "btnNextPage1", ">");
    btnLastPage = MakeButton(statusBar, "btnLastPage", ">|");
    btnGoToPageNum = MakeButton(statusBar, "btnGoToPageNum", "#");
    CurPageLabel = new QLabel(statusBar);
    CurPageLabel->setObjectName("CurPageLabel");
    ZoomLabel = new QLabel(statusBar);
    ZoomLabel->setObjectName("ZoomLabel");
    for (QWidget* w : std::initializer_list<QWidget*>{btnFirstPage, btnPrevPage1, btnNextPage1, btnLastPage,
                                                      btnGoToPageNum, CurPageLabel})
        status->addWidget(w);
    // The stretch pushes the zoom label to the right end of the status row.
    status->addStretch(1);
    status->addWidget(ZoomLabel);
    statusBar->setObjectName("pnlStatus");
    layout->addWidget(new TToolStrip(statusBar, this));

    SetPlacement(kWindowId, 750, 790);
    FormCreate();
}

// Only these four buttons get text ids; the other tools keep the texts given in the constructor.
void TGUI_PrintPreviewDlg::AssignTextIds() {
    using namespace TextId;
    TCore_FormSetup::SetTextId(btnPrint, kButtonPrintNow);
    TCore_FormSetup::SetTextId(btnPrevPage, kButtonPrevPage);
    TCore_FormSetup::SetTextId(btnNextPage, kButtonNextPage);
    TCore_FormSetup::SetTextId(btnClose, kButtonClose);
}

void TGUI_PrintPreviewDlg::keyPressEvent(QKeyEvent* event) {
    // Escape closes the preview as its Close button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnClose->click();
        return;
    }
    // Other keys, and Escape with any modifier, go on to the base class.
    TGUI_BaseFormDlg::keyPressEvent(event);
}

bool TGUI_PrintPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
    // The paint boxes fill their page panels.
    if ((watched == PagePanel || watched == PagePanel2) && event->type() == QEvent::Resize) {
        auto* panel = static_cast<QWidget*>(watched);
        (panel == PagePanel ? PB1 : PB2)->setGeometry(panel->rect());
    }
    // Each viewport resize is reported, so the controller can lay the pages out again for the new
    // size.
    if (watched == PreviewScrollBox->viewport() && event->type() == QEvent::Resize && OnScrollBoxResize)
        OnScrollBoxResize();
    if (watched == PB1 || watched == PB2) {
        switch (event->type()) {
        // The paint event is always consumed, so only OnPaintBox draws on a box; it gets 1 for PB1
        // and 2 for PB2.
        case QEvent::Paint:
            if (OnPaintBox) {
                QPainter painter(static_cast<QWidget*>(watched));
                OnPaintBox(watched == PB1 ? 1 : 2, painter);
            }
            return true;
        // Mouse events are consumed only on PB1. On PB2 they return false and go on to the box
        // itself, so a press on the second page is never reported.
        case QEvent::MouseButtonPress:
            if (watched == PB1 && OnMousePress)
                OnMousePress(static_cast<QMouseEvent*>(event));
            return watched == PB1;
        case QEvent::MouseMove:
            if (watched == PB1 && OnMouseMove)
                OnMouseMove(static_cast<QMouseEvent*>(event));
            return watched == PB1;
        case QEvent::MouseButtonRelease:
            if (watched == PB1 && OnMouseRelease)
                OnMouseRelease(static_cast<QMouseEvent*>(event));
            return watched == PB1;
        default:
            break;
        }
    }
    // Events not consumed above reach the base class filter.
    return TGUI_BaseFormDlg::eventFilter(watched, event);
}

void TGUI_PrintPreviewDlg::closeEvent(QCloseEvent* event) {
    // It is always ignored, so the title bar never closes the window by itself; only the close
    // query runs.
    event->ignore();
    if (OnCloseQuery)
        OnCloseQuery();
}
