#pragma once
// The print preview window: tool bar with zoom and hand tools, one or two pages, fit page and
// fit width, the zoom box, print, paging and close; a status bar with the paging buttons, the
// page label and the zoom label; the page area with one or two paint boxes. The controller
// (TFlow_PrintPreview) paints the pages and handles the mouse. Threads: window thread.

#include "GUI_BaseForm.h"

#include <functional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPainter;
class QScrollArea;
class QToolButton;

class TGUI_PrintPreviewDlg : public TGUI_BaseFormDlg {
    Q_OBJECT
public:
    static constexpr int kWindowId = 10;

    explicit TGUI_PrintPreviewDlg(QWidget* parent = nullptr);
    void AssignTextIds() override;

    QToolButton* btnZoomCursor;
    QToolButton* btnHandCursor;
    QToolButton* btnOnePage;
    QToolButton* btnTwoPage;
    QToolButton* btnFitPage;
    QToolButton* btnFitWidth;
    QComboBox* cbZoomBox;
    QToolButton* btnPrint;
    QToolButton* btnPrevPage;
    QToolButton* btnNextPage;
    QToolButton* btnClose;
    QToolButton* btnFirstPage;
    QToolButton* btnPrevPage1;
    QToolButton* btnNextPage1;
    QToolButton* btnLastPage;
    QToolButton* btnGoToPageNum;
    QLabel* CurPageLabel;
    QLabel* ZoomLabel;
    QScrollArea* PreviewScrollBox;
    QWidget* ContainPanel;
    QWidget* PagePanel;
    QWidget* PagePanel2;
    QWidget* PB1;
    QWidget* PB2;

    // Paints paint box 1 or 2; mouse events of paint box 1; the scroll box resized; close query.
    std::function<void(int box, QPainter& painter)> OnPaintBox;
    std::function<void(QMouseEvent* event)> OnMousePress;
    std::function<void(QMouseEvent* event)> OnMouseMove;
    std::function<void(QMouseEvent* event)> OnMouseRelease;
    std::function<void()> OnScrollBoxResize;
    std::function<void()> OnCloseQuery;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
