/*
 * Prints a page range of a report viewer while the window is shown modally, and lets the user
 * cancel between pages. PrintPages stores the viewer, job and range, posts a private event and
 * enters exec(). customEvent handles that event inside the modal loop: it runs the viewer's Print
 * with a per-page callback, then calls done() to end exec(). PageEvent shows the page, processes
 * pending events so a Cancel click can set FCancelled, and asks the viewer to stop once that flag
 * is set.
 */
#include "GUI_PrnStatusForm.h"

#include "GUI_ReportViewer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Posted to the window once it is shown: the print runs inside its modal state.
const QEvent::Type kPrintEvent = QEvent::Type(QEvent::User + 23);
} // namespace

TPrnStatusForm::TPrnStatusForm(QWidget* owner) : QDialog(owner) {
    setObjectName("PrnStatusForm");
    setWindowTitle("Print Status");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(247, 87);
    auto* layout = new QVBoxLayout(this);
    FStatusLabel = new QLabel("Status", this);
    FStatusLabel->setObjectName("StatusLabel");
    FStatusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FStatusLabel);
    FCancelButton = new QPushButton("Cancel", this);
    FCancelButton->setObjectName("CancelButton");
    layout->addWidget(FCancelButton, 0, Qt::AlignHCenter);
    connect(FCancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

TPrnStatusForm::~TPrnStatusForm() = default;

bool TPrnStatusForm::PrintPages(TGUI_ReportViewer& viewer, QPagedPaintDevice& job, int firstPage, int lastPage,
                                bool& aborted) {
    FViewer = &viewer;
    FJob = &job;
    FFirstPage = firstPage;
    FLastPage = lastPage;
    FPrinted = false;
    // The event is posted before exec(), so it is delivered only once the modal loop is running
    // and the window is visible.
    QCoreApplication::postEvent(this, new QEvent(kPrintEvent));
    const int result = exec();
    FViewer = nullptr;
    FJob = nullptr;
    // customEvent's done() chooses Rejected only when FCancelled is set. reject() is overridden,
    // so Escape or the close box does not end exec() early.
    aborted = result == QDialog::Rejected;
    return FPrinted;
}

void TPrnStatusForm::customEvent(QEvent* event) {
    if (event->type() != kPrintEvent) {
        QDialog::customEvent(event);
        return;
    }
    if (FViewer && FJob)
        FPrinted = FViewer->Print(*FJob, FFirstPage, FLastPage, [this](int page) {
            bool stop = false;
            PageEvent(page, stop);
            return stop;
        });
    // This call ends the exec() in PrintPages, which then clears the pointers and reports the
    // outcome.
    done(FCancelled ? QDialog::Rejected : QDialog::Accepted);
}

void TPrnStatusForm::PageEvent(int pageNumber, bool& stop) {
    if (FCancelled) {
        stop = true;
        return;
    }
    // A page number of 0 shows the formatting text rather than a page number.
    FStatusLabel->setText(pageNumber == 0 ? QStringLiteral("Formating")
                                          : QStringLiteral("Page Number ") + QString::number(pageNumber));
    repaint();
    // A click on Cancel between two pages stops the job before the next one.
    QCoreApplication::processEvents();
    if (FCancelled)
        stop = true;
}

void TPrnStatusForm::CancelButtonClick() {
    FCancelled = true;
}
