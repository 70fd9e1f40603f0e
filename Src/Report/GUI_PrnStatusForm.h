#pragma once
// The print status window: prints a range of a viewer's pages on a job while it is shown
// modally, shows the page being printed and lets the user cancel. Once cancelled it stays
// cancelled, so every further print through the same window stops before its first page.
// Threads: window thread.

#include <QDialog>

class QLabel;
class QPagedPaintDevice;
class QPushButton;
class TGUI_ReportViewer;

class TPrnStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrnStatusForm(QWidget* owner = nullptr);
    ~TPrnStatusForm() override;

    // Prints pages first to last of the viewer on the job; aborted is true when the user
    // cancelled. False when the job stopped or failed before its last page.
    bool PrintPages(TGUI_ReportViewer& viewer, QPagedPaintDevice& job, int firstPage, int lastPage, bool& aborted);
    // The viewer's page event: stop when cancelled, otherwise show the page and repaint.
    void PageEvent(int pageNumber, bool& stop);
    void CancelButtonClick();

    bool Cancelled() const { return FCancelled; }
    QLabel* StatusLabel() const { return FStatusLabel; }
    QPushButton* CancelButton() const { return FCancelButton; }

protected:
    void customEvent(QEvent* event) override;
    // Escape and the close box cancel as the Cancel button does.
    void reject() override { CancelButtonClick(); }

private:
    QLabel* FStatusLabel;
    QPushButton* FCancelButton;
    TGUI_ReportViewer* FViewer = nullptr; // not owned, while printing
    QPagedPaintDevice* FJob = nullptr;    // not owned, while printing
    int FFirstPage = 1;
    int FLastPage = 9999;
    bool FCancelled = false;
    bool FPrinted = false;
};
