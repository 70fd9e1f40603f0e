/*
 * Shows a report file as a zoomable, pageable preview in a child window and blocks the caller
 * until it is closed. Open loads the file, applies the configured orientation and margins, builds
 * the dialog and wires its buttons; Render then records the pages as pictures and lays them out.
 * UpdateZoom derives the zoom from the combo index (fit page, fit width, a fixed step or the
 * custom FZoom) and sizes and centres the page panels. Paint scales each recorded page into its
 * box, and the mouse handlers zoom around a click or drag the view.
 */
#include "Flow_PrintPreview.h"

#include "App_Config.h"
#include "Core.h"
#include "Core_TextIds.h"
#include "Flow_Base.h"
#include "Flow_PrintWizard.h"
#include "GUI_ChildWindow.h"
#include "GUI_GoPageForm.h"
#include "GUI_PrintPreviewDlg.h"
#include "MAIN.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Zoom steps multiply or divide by 1.5 only while the zoom is below 20 or above 0.1, so one step
// can end beyond either bound: 19 grows to 28.5.
constexpr double kMaxZoom = 20.0;
constexpr double kMinZoom = 0.1;
constexpr double kZoomFactor = 1.5;
// Panels stay far below the widget size limit however far the zoom goes.
constexpr double kMaxPanel = 1000000.0;

// Without a given configuration the core's configuration is used. The result is null when neither
// exists, and Open then keeps the default orientation and sets no margins.
TApp_Config* DefaultConfig(TApp_Config* config) {
    if (config)
        return config;
    return Core ? Core->AppConfig() : nullptr;
}

} // namespace

TFlow_PrintPreview::TFlow_PrintPreview(TApp_Config* config) : FConfig(DefaultConfig(config)) {}

TFlow_PrintPreview::~TFlow_PrintPreview() {
    TGUI_ChildWindow::Free(FForm);
}

// The fit modes leave 20 pixels of the viewport free. With a viewport 820 high, 96 ppi and paper
// 11.69 inches high, fit page gives 800 / 96 / 11.69, about 0.71. Indexes 3 to 11 pick the fixed
// steps, with 3 being 25 % and 6 being 100 %. The custom index keeps the present zoom, and any
// other index gives 100 %.
double TFlow_PrintPreview::ZoomFor(int index, double present, const QSize& client, double ppi,
                                   const QSizeF& paperInches) {
    static const double fixed[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    switch (index) {
    case kFitPage:
        return (client.height() - 20) / ppi / paperInches.height();
    case kFitWidth:
        return (client.width() - 20) / ppi / paperInches.width();
    case kCustom:
        return present;
    default:
        return index >= 3 && index <= 11 ? fixed[index - 3] : 1.0;
    }
}

// Example: 96 ppi, zoom 1 and 8.27 inches give a width of 793 pixels, with the fraction cut off.
// Negative products give 0.
QSize TFlow_PrintPreview::PanelSize(double zoom, double ppi, const QSizeF& paperInches) {
    const double w = qBound(0.0, ppi * zoom * paperInches.width(), kMaxPanel);
    const double h = qBound(0.0, ppi * zoom * paperInches.height(), kMaxPanel);
    return QSize(int(w), int(h));
}

double TFlow_PrintPreview::ZoomStep(double zoom, bool grow) {
    if (grow)
        return zoom < kMaxZoom ? zoom * kZoomFactor : zoom;
    return zoom > kMinZoom ? zoom / kZoomFactor : zoom;
}

// A zoom of 0.71 shows as "71%", with the number formatted for the user's locale.
QString TFlow_PrintPreview::ZoomText(double zoom) {
    return QLocale().toString(zoom * 100, 'f', 0) + "%";
}

// Without a dialog a 96 ppi screen is assumed.
double TFlow_PrintPreview::Ppi() const {
    return FForm ? FForm->logicalDpiX() : 96.0;
}

QSizeF TFlow_PrintPreview::PaperInches() const {
    // FPaper is in the viewer's layout units, kLayoutDpi of them per inch.
    return FPaper / TGUI_ReportViewer::kLayoutDpi;
}

// Blocks until Close or the window's close ends the wait. With clearAfterwards, the viewer's
// loaded report is then dropped.
void TFlow_PrintPreview::Execute(const QString& fileName, bool clearAfterwards) {
    Open(fileName);
    TFlow_Base::WaitFor([this] { return FDone; });
    if (clearAfterwards)
        FViewer.Clear();
}

void TFlow_PrintPreview::Open(const QString& fileName) {
    FFileName = fileName;
    // An empty name previews what the viewer already holds.
    if (!fileName.isEmpty())
        FViewer.LoadFile(fileName);
    TGUI_ReportViewer::TPageSetup setup = FViewer.PageSetup();
    // The paper is replaced by the default paper for the configured orientation, whatever the
    // file's setup said.
    setup.PaperPoints = TGUI_ReportViewer::DefaultPaperPoints(FConfig && FConfig->IsLandscape());
    FViewer.SetPageSetup(setup);
    if (FConfig)
        FViewer.SetMargins(*FConfig);

    FForm = new TGUI_PrintPreviewDlg;
    FDone = false;
    FForm->cbZoomBox->setCurrentIndex(kFitPage);
    FForm->SetCaptionId(TextId::kPrintPreviewCaption, 0);
    TGUI_PrintPreviewDlg* f = FForm;
    // UpdateZoom runs twice because its first resize can add or remove scroll bars and so change
    // the viewport that the fit modes measure; the second pass measures it again.
    QObject::connect(f->cbZoomBox, &QComboBox::currentIndexChanged, f, [this] {
        UpdateZoom();
        UpdateZoom();
    });
    // One page, two pages and fit page all return to fit-page mode. The page count shown follows
    // the two-page button's checked state, which UpdateZoom reads.
    for (QToolButton* button : {f->btnOnePage, f->btnTwoPage, f->btnFitPage})
        QObject::connect(button, &QToolButton::clicked, f, [this] {
            FForm->cbZoomBox->setCurrentIndex(kFitPage);
            UpdateZoom();
        });
    QObject::connect(f->btnFitWidth, &QToolButton::clicked, f, [this] {
        FForm->cbZoomBox->setCurrentIndex(kFitWidth);
        UpdateZoom();
    });
    // Each paging button moves to its target page and then refreshes the buttons. UpdateButtons
    // disables the buttons whose targets lie outside the page range.
    const auto paging = [this](QToolButton* button, std::function<int()> target) {
        QObject::connect(button, &QToolButton::clicked, FForm, [this, target] {
            SetPage(target());
            UpdateButtons();
        });
    };
    paging(f->btnNextPage, [this] { return FCurrentPage + 1; });
    paging(f->btnNextPage1, [this] { return FCurrentPage + 1; });
    paging(f->btnPrevPage, [this] { return FCurrentPage - 1; });
    paging(f->btnPrevPage1, [this] { return FCurrentPage - 1; });
    paging(f->btnFirstPage, [] { return 0; });
    paging(f->btnLastPage, [this] { return PageCount() - 1; });
    QObject::connect(f->btnGoToPageNum, &QToolButton::clicked, f, [this] { GoToPage(); });
    QObject::connect(f->btnZoomCursor, &QToolButton::clicked, f, [f] {
        f->PB1->setCursor(Qt::CrossCursor);
        f->PB2->setCursor(Qt::CrossCursor);
    });
    QObject::connect(f->btnHandCursor, &QToolButton::clicked, f, [f] {
        f->PB1->setCursor(Qt::OpenHandCursor);
        f->PB2->setCursor(Qt::OpenHandCursor);
    });
    QObject::connect(f->btnPrint, &QToolButton::clicked, f, [this] {
        TFlow_PrintWizard wizard(FForm, FConfig);
        wizard.Execute(FFileName, false);
    });
    QObject::connect(f->btnClose, &QToolButton::clicked, f, [this] { FDone = true; });
    f->OnCloseQuery = [this] { FDone = true; };
    f->OnScrollBoxResize = [this] { UpdateZoom(); };
    f->OnPaintBox = [this](int box, QPainter& painter) { Paint(box, painter); };
    // Press positions are local to the box and move positions are global, so a drag keeps working
    // when the cursor leaves the box.
    f->OnMousePress = [this](QMouseEvent* e) { MousePress(e->position().toPoint(), e->buttons()); };
    f->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e->globalPosition().toPoint()); };
    f->OnMouseRelease = [this](QMouseEvent*) { MouseRelease(); };

    FFrame = TGUI_ChildWindow::ShowKept(FForm, {});
    Render();
}

void TFlow_PrintPreview::Render() {
    FPages = FViewer.RecordPages();
    FPaper = FViewer.PaperSize();
    // FRendered must be set before UpdateZoom, which does nothing until pages exist.
    FRendered = true;
    // Signals are blocked so the combo handler does not run here; UpdateZoom is called directly
    // instead.
    FForm->cbZoomBox->blockSignals(true);
    FForm->cbZoomBox->setCurrentIndex(kFitWidth);
    FForm->cbZoomBox->blockSignals(false);
    UpdateZoom();
    FForm->PB1->setCursor(Qt::OpenHandCursor);
    FForm->PB2->setCursor(Qt::OpenHandCursor);
    UpdateZoom();
    SetPage(0);
    UpdateButtons();
    FForm->ContainPanel->show();
}

void TFlow_PrintPreview::UpdateZoom() {
    if (!FRendered || !FForm)
        return;
    TGUI_PrintPreviewDlg* f = FForm;
    if (f->cbZoomBox->currentIndex() < 0)
        f->cbZoomBox->setCurrentIndex(kFitPage);
    const int index = f->cbZoomBox->currentIndex();
    f->btnFitPage->setChecked(index == kFitPage);
    f->btnFitWidth->setChecked(index == kFitWidth);

    const QSize client = f->PreviewScrollBox->viewport()->size();
    const double zoom = ZoomFor(index, FZoom, client, Ppi(), PaperInches());
    if (index != kFitPage)
        f->btnOnePage->setChecked(true);
    const QSize page = PanelSize(zoom, Ppi(), PaperInches());
    f->PagePanel->resize(page);
    const bool two = f->btnTwoPage->isChecked();
    f->PagePanel2->setVisible(two);
    if (two)
        f->PagePanel2->resize(page);

    // Each page takes 20 pixels of margin. The container is at least the viewport less one pixel,
    // and pages are centred only when they fit. Example: a 1000 x 800 viewport and one 700 x 900
    // page give w = 720 and h = 920, a 999 x 920 container, top 10, and left 499 - 350 = 149.
    const int w = page.width() + 20 + (two ? page.width() + 20 : 0);
    const int h = page.height() + 20;
    const int containerH = h < client.height() ? client.height() - 1 : h;
    const int containerW = w < client.width() ? client.width() - 1 : w;
    f->ContainPanel->resize(containerW, containerH);
    const int top = page.height() + 20 < containerH ? containerH / 2 - page.height() / 2 : 10;
    const int left = w < containerW ? containerW / 2 - (w - 20) / 2 : 10;
    f->PagePanel->move(left, top);
    f->PagePanel2->move(left + page.width() + 20, top);

    // The zoom is stored so the custom mode and zoom-cursor steps continue from the zoom in
    // effect.
    FZoom = zoom;
    f->ZoomLabel->setText(ZoomText(zoom));
}

void TFlow_PrintPreview::SetPage(int page) {
    FCurrentPage = page;
    if (!FForm)
        return;
    // The label counts from 1, using the language's words for page and of. Both boxes repaint, and
    // the second shows the following page.
    FForm->CurPageLabel->setText(QString("%1 %2 %3 %4")
                                     .arg(TGUI_BaseFormDlg::LanguageText(TextId::kPreviewPage))
                                     .arg(page + 1)
                                     .arg(TGUI_BaseFormDlg::LanguageText(TextId::kPreviewPageOf))
                                     .arg(PageCount()));
    FForm->PB1->update();
    FForm->PB2->update();
}

void TFlow_PrintPreview::UpdateButtons() {
    if (!FForm)
        return;
    const bool next = FCurrentPage + 1 < PageCount();
    const bool prev = FCurrentPage > 0;
    FForm->btnNextPage->setEnabled(next);
    FForm->btnNextPage1->setEnabled(next);
    FForm->btnLastPage->setEnabled(next);
    FForm->btnPrevPage->setEnabled(prev);
    FForm->btnPrevPage1->setEnabled(prev);
    FForm->btnFirstPage->setEnabled(prev);
    // Going to a page is offered only when there is more than one page.
    FForm->btnGoToPageNum->setEnabled(PageCount() > 1);
}

void TFlow_PrintPreview::GoToPage() {
    TGoPageForm form(FForm);
    // The spin box counts from 1 to the page count, and its value goes back 0-based.
    form.PageNum->setMaximum(PageCount());
    form.PageNum->setValue(FCurrentPage + 1);
    if (form.exec() != QDialog::Accepted)
        return;
    SetPage(form.PageNum->value() - 1);
    UpdateButtons();
}

// Box 1 shows the current page, and box 2 shows the next one only in two-page mode. The pictures
// were recorded in layout units, so they are scaled by box size over paper size: a 793-pixel box
// over 595 units draws at about 1.33.
void TFlow_PrintPreview::Paint(int box, QPainter& painter) {
    const int page = box == 1 ? FCurrentPage : FCurrentPage + 1;
    if (box == 2 && !FForm->btnTwoPage->isChecked())
        return;
    // On the last page in two-page mode, box 2 stays empty.
    if (page < 0 || page >= PageCount() || FPaper.isEmpty())
        return;
    const QWidget* target = box == 1 ? FForm->PB1 : FForm->PB2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(target->width() / FPaper.width(), target->height() / FPaper.height());
    painter.drawPicture(0, 0, FPages.at(page));
}

void TFlow_PrintPreview::MousePress(const QPoint& pos, Qt::MouseButtons buttons) {
    if (!FForm)
        return;
    // The click is kept as a fraction of the panel, the zoom changes, and the view scrolls so the
    // same spot lies in the middle. A click at 350 of 700 pixels with zoom going from 1 to 1.5
    // gives 0.5 of 1050, so the bar goes to 525 minus half the box width.
    if (FForm->btnZoomCursor->isChecked()) {
        const QSize before = FForm->PagePanel->size();
        const float fx = before.width() > 0 ? float(pos.x()) / before.width() : 0.f;
        const float fy = before.height() > 0 ? float(pos.y()) / before.height() : 0.f;
        if (buttons & Qt::LeftButton)
            FZoom = ZoomStep(FZoom, true);
        else if (buttons & Qt::RightButton)
            FZoom = ZoomStep(FZoom, false);
        // The custom index makes UpdateZoom keep FZoom instead of fitting. A press with neither
        // button still switches to custom.
        FForm->cbZoomBox->setCurrentIndex(kCustom);
        UpdateZoom();
        const QSize after = FForm->PagePanel->size();
        QScrollArea* box = FForm->PreviewScrollBox;
        box->horizontalScrollBar()->setValue(int(after.width() * fx) - box->width() / 2);
        box->verticalScrollBar()->setValue(int(after.height() * fy) - box->height() / 2);
    } else if (FForm->btnHandCursor->isChecked()) {
        // The start is kept in global coordinates to match the positions MouseMove receives.
        FDragStart = FForm->PB1->mapToGlobal(pos);
        FDragging = true;
    }
}

void TFlow_PrintPreview::MouseMove(const QPoint& pos) {
    if (!FDragging || !FForm)
        return;
    QScrollArea* box = FForm->PreviewScrollBox;
    // The view scrolls against the mouse: moving it 30 pixels right lowers the horizontal bar by
    // 30, so the page follows the hand. The scroll bars clamp the values to their range.
    box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->value() + FDragStart.x() - pos.x());
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() + FDragStart.y() - pos.y());
    FDragStart = pos;
}

void TFlow_PrintPreview::MouseRelease() {
    FDragging = false;
}
