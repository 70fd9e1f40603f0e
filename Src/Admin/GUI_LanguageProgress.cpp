/*
 * Builds a small tool window that stays on top, has a title bar but no window buttons, and holds
 * two labelled progress bars. Start must come before Step: it sets both ranges, centres the window
 * over a given widget, and shows and paints it. Step then moves the bars and repaints only when a
 * whole percent of either bar changes.
 */
#include "GUI_LanguageProgress.h"

#include "Core_TextIds.h"
#include "GUI_ChildWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

TGUI_LanguageProgressDlg::TGUI_LanguageProgressDlg(QWidget* parent) : TGUI_BaseFormDlg(parent) {
    setObjectName(QStringLiteral("TGUI_LanguageProgressDlg"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* grid = new QGridLayout(this);
    lTextDefProgress = new QLabel(this);
    pbTexDefs = new QProgressBar(this);
    lSectionProgress = new QLabel(this);
    pbSections = new QProgressBar(this);
    grid->addWidget(lTextDefProgress, 0, 0);
    grid->addWidget(pbTexDefs, 1, 0);
    grid->addWidget(lSectionProgress, 2, 0);
    grid->addWidget(pbSections, 3, 0);
    resize(432, 116);
    FormCreate();
    SetCaptionId(TextId::kLanguageProgressCaption, 0);
}

TGUI_LanguageProgressDlg::~TGUI_LanguageProgressDlg() {
    FormDestroy();
}

void TGUI_LanguageProgressDlg::AssignTextIds() {
    TGUI_ChildWindow::SetTextId(lTextDefProgress, TextId::kLabelTextProgress);
    TGUI_ChildWindow::SetTextId(lSectionProgress, TextId::kLabelSectionProgress);
}

void TGUI_LanguageProgressDlg::Start(QWidget* over, int textMax, int sectionMax) {
    // At least 1, so a count of zero cannot make the maximum 0, which would divide by zero in
    // Step.
    pbTexDefs->setRange(0, qMax(textMax, 1));
    pbTexDefs->setValue(0);
    pbSections->setRange(0, qMax(sectionMax, 1));
    pbSections->setValue(0);
    if (over) {
        // The centre of over in screen coordinates; the window's own centre is moved onto it.
        const QPoint centre = over->mapToGlobal(over->rect().center());
        move(centre - rect().center());
    }
    show();
    // Painted now, since the caller keeps the event loop busy while it reads.
    repaint();
}

void TGUI_LanguageProgressDlg::Step(int texts, int sections) {
    // Painted when a bar moves by a whole percent, so a long file is not slowed by its bars.
    const auto percent = [](const QProgressBar* bar) { return bar->value() * 100 / bar->maximum(); };
    // Both percentages are folded into one number so that one comparison sees a change in either:
    // texts 42% and sections 7% give 7042.
    const int before = percent(pbTexDefs) + 1000 * percent(pbSections);
    // Counts above the range are clamped to the maximum, so the bar stops full.
    pbTexDefs->setValue(qMin(texts, pbTexDefs->maximum()));
    pbSections->setValue(qMin(sections, pbSections->maximum()));
    if (percent(pbTexDefs) + 1000 * percent(pbSections) != before)
        repaint();
}
