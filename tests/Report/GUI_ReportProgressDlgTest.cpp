/*
 * Tests the report progress dialog. The first test feeds step sequences from a table to a fresh
 * dialog and reads each of the three rows back as one '1'/'0' string for its current marker and
 * one for its done tick. The second test checks that a step given a hold time blocks for about
 * that long while the event loop keeps running.
 */
#include "GUI_ReportProgressDlg.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(ReportProgressDlgTest, MarksTheCurrentRowAndTicksTheRowsDone) {
    struct Case {
        const char* name;
        std::vector<int> steps;
        const char* current; // per row: 1 when its marker shows
        const char* done;    // per row: 1 when its tick shows
    };
    // For example, {1, 3, 5} expects row 3 marked and rows 1 and 2 ticked. Step 200 is expected to
    // leave the state of step 1.
    const Case cases[] = {
        {"nothing yet", {}, "000", "000"},
        {"first step", {1}, "100", "000"},
        {"qualifying sequence", {1, 3, 5}, "001", "110"},
        {"step 2 ticks row 1 only", {1, 2}, "000", "100"},
        {"then step 3", {1, 2, 3}, "010", "100"},
        {"training sequence", {1, 2, 3, 4, 5}, "001", "110"},
        {"refused step keeps the state", {1, 200}, "100", "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGUI_ReportProgressDlg dlg;
        dlg.Show();
        // A hold time of 0 lets the sequence run without waiting.
        for (int step : c.steps)
            dlg.ShowStep(step, 0);
        QString current, done;
        for (int row = 0; row < 3; ++row) {
            current += dlg.CurrentShown(row) ? '1' : '0';
            done += dlg.DoneShown(row) ? '1' : '0';
        }
        EXPECT_EQ(current, c.current);
        EXPECT_EQ(done, c.done);
    }
}

TEST(ReportProgressDlgTest, StepIsHeldForItsTimeWhileEventsRun) {
    TGUI_ReportProgressDlg dlg;
    dlg.Show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    dlg.ShowStep(1, 200);
    // 190 gives 10 ms of slack under the 200 ms hold. The timer only ticks while events are
    // processed, so five ticks prove the events ran during ShowStep.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_GE(ticks, 5);
}

} // namespace
