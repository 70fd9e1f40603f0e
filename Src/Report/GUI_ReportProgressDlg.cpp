/*
 * Builds and drives the frameless, always-on-top window that reports the finishing steps of a
 * heat. The constructor lays out three rows above a busy bar; each row holds a label and two
 * stacked markers. ShowStep maps step numbers to rows through RowOf, swaps the markers, then keeps
 * the window thread serving events for the step's duration. AttachTo puts a factory into the race
 * manager's hooks, so each finish gets a new window.
 */
#include "GUI_ReportProgressDlg.h"

#include "Core_FormSetup.h"
#include "Core_TextIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>

namespace {

// Each marker is a hidden 17-pixel label whose object name lets it be found by name; ShowStep
// reveals it.
QLabel* Marker(QWidget* parent, const QString& name, const QString& symbol, const QColor& color) {
    auto* label = new QLabel(symbol, parent);
    label->setObjectName(name);
    label->setFixedSize(17, 17);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString("color: %1; font-weight: bold;").arg(color.name()));
    label->hide();
    return label;
}

} // namespace

TGUI_ReportProgressDlg::TGUI_ReportProgressDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName("GUI_ReportProgressDlg");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(333, 109);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(4);
    lSaveResult = new QLabel("Saving results", this);
    lSaveResult->setObjectName("lSaveResult");
    lBuildHeatReport = new QLabel("Writing the heat report", this);
    lBuildHeatReport->setObjectName("lBuildHeatReport");
    lFinalize = new QLabel("Finishing", this);
    lFinalize->setObjectName("lFinalize");
    QLabel* labels[3] = {lSaveResult, lBuildHeatReport, lFinalize};
    for (int row = 0; row < 3; ++row) {
        // Rows 0, 1 and 2 give steps 1, 3 and 5, so the marker names match what RowOf maps back;
        // for example, row 2 yields "iStep5" and "iStep5Done".
        const int step = row * 2 + 1;
        iStep[row] = Marker(this, QString("iStep%1").arg(step), QString(QChar(0x25B6)), QColor("#1060c0"));
        iStepDone[row] = Marker(this, QString("iStep%1Done").arg(step), QString(QChar(0x2714)), QColor("#208020"));
        // Both markers share one place.
        grid->addWidget(iStep[row], row, 0);
        grid->addWidget(iStepDone[row], row, 0);
        grid->addWidget(labels[row], row, 1);
        grid->setRowMinimumHeight(row, 20);
    }
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setFixedHeight(19);
    Progress->setTextVisible(false);
    grid->addWidget(Progress, 3, 0, 1, 2);
    FormCreate();
    // The window is centred on the primary screen's free area; with no screen it stays where Qt
    // places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TGUI_ReportProgressDlg::AssignTextIds() {
    using namespace TextId;
    TCore_FormSetup::SetTextId(lSaveResult, kStepSaveResult);
    TCore_FormSetup::SetTextId(lBuildHeatReport, kStepBuildHeatReport);
    TCore_FormSetup::SetTextId(lFinalize, kStepFinalize);
}

void TGUI_ReportProgressDlg::Show() {
    // A busy bar stands for the progress animation.
    Progress->setRange(0, 0);
    show();
}

// Any step other than 1, 3 or 5 gives -1, so ShowStep skips that row's marker.
int TGUI_ReportProgressDlg::RowOf(int step) {
    switch (step) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 5:
        return 2;
    default:
        return -1;
    }
}

// row must lie in 0..2; it indexes the arrays directly.
bool TGUI_ReportProgressDlg::CurrentShown(int row) const {
    return !iStep[row]->isHidden();
}
bool TGUI_ReportProgressDlg::DoneShown(int row) const {
    return !iStepDone[row]->isHidden();
}

void TGUI_ReportProgressDlg::ShowStep(int step, int durationMs) {
    // A refused step changes neither the markers nor FCurrentStep.
    if (step < 0 || step >= 128)
        return;
    // Ticks are never hidden, so they build up. Step 2 after step 1 ticks row 0 and shows no
    // current marker; step 3 then shows row 1's marker.
    for (QLabel* marker : iStep)
        marker->hide();
    if (const int done = RowOf(FCurrentStep); done >= 0)
        iStepDone[done]->show();
    if (const int now = RowOf(step); now >= 0)
        iStep[now]->show();
    FCurrentStep = step;
    // For example, 1000 ms gives 20 slices of 50 ms. Anything under 20 ms, or a negative value,
    // gives slice 0, which leaves 20 bare event passes with no wait.
    const int slice = qMax(0, durationMs) / 20;
    for (int i = 0; i < 20; ++i) {
        if (slice > 0) {
            // Serve events for the slice instead of sleeping through it.
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < slice) {
                // Events are served for at most the remaining time; the 1 ms sleep stops the loop
                // from spinning when the queue empties early.
                QCoreApplication::processEvents(QEventLoop::AllEvents, int(slice - timer.elapsed()));
                if (timer.elapsed() < slice)
                    QThread::msleep(1);
            }
        }
        QCoreApplication::processEvents();
    }
}

void TGUI_ReportProgressDlg::AttachTo(TCore_RaceManager& raceManager) {
    // The factory ignores its QObject argument.
    raceManager.Hooks().CreateProgress = [](QObject*) -> std::unique_ptr<TCore_RaceManager::TProgress> {
        // No parent: it stays on top of everything, and the race manager frees it.
        return std::make_unique<TGUI_ReportProgressDlg>();
    };
}
