#pragma once
// The print preview: renders every printed page of a report into pictures (with the margins of
// the user configuration and the page header and footer) and shows them in the preview window,
// one or two side by side, fitted or zoomed, with paging, a zoom tool and a hand tool, and a
// print button that opens the print wizard. Threads: window thread.

#include "GUI_ReportViewer.h"

#include <QList>
#include <QPicture>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>

class QMdiSubWindow;
class QMouseEvent;
class QPainter;
class TApp_Config;
class TGUI_PrintPreviewDlg;

class TFlow_PrintPreview {
public:
    // Zoom box items.
    enum : int { kFitPage = 0, kFitWidth = 1, kCustom = 2 };

    // config: the user configuration (the application's when null).
    explicit TFlow_PrintPreview(TApp_Config* config = nullptr);
    ~TFlow_PrintPreview();
    TFlow_PrintPreview(const TFlow_PrintPreview&) = delete;
    TFlow_PrintPreview& operator=(const TFlow_PrintPreview&) = delete;

    // Shows the file and waits until the window is closed; clearAfterwards empties the viewer.
    void Execute(const QString& fileName, bool clearAfterwards);
    // Execute without waiting: loads, renders and shows the first page.
    void Open(const QString& fileName);

    void UpdateZoom();
    void SetPage(int page);
    void UpdateButtons();
    void GoToPage();
    void MousePress(const QPoint& pos, Qt::MouseButtons buttons);
    void MouseMove(const QPoint& pos);
    void MouseRelease();

    bool Done() const { return FDone; }
    double Zoom() const { return FZoom; }
    int CurrentPage() const { return FCurrentPage; }
    int PageCount() const { return int(FPages.size()); }
    TGUI_PrintPreviewDlg* Form() const { return FForm; }
    TGUI_ReportViewer& Viewer() { return FViewer; }

    // The arithmetic of the zoom box: the zoom of an item for a scroll box's client size, the
    // screen's pixels per inch and the paper in inches (custom keeps the present zoom).
    static double ZoomFor(int index, double present, const QSize& client, double ppi, const QSizeF& paperInches);
    // The size of a page panel for a zoom.
    static QSize PanelSize(double zoom, double ppi, const QSizeF& paperInches);
    // One click of the zoom tool: left grows by 1.5 below 20, right shrinks by 1.5 above 0.1.
    static double ZoomStep(double zoom, bool grow);
    // The zoom label: the rounded percentage with thousands separators and "%".
    static QString ZoomText(double zoom);

private:
    void Render();
    void Paint(int box, QPainter& painter);
    double Ppi() const;
    QSizeF PaperInches() const;

    TApp_Config* FConfig; // not owned
    TGUI_PrintPreviewDlg* FForm = nullptr;
    QPointer<QMdiSubWindow> FFrame;
    TGUI_ReportViewer FViewer;
    QList<QPicture> FPages;
    QSizeF FPaper; // layout units
    QString FFileName;
    double FZoom = 1.0;
    int FCurrentPage = 0;
    QPoint FDragStart;
    bool FDragging = false;
    bool FRendered = false;
    bool FDone = false;
};
