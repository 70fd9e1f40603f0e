/*
 * Checks the system clock that TClock::Current returns when no other is installed: its steady time
 * moves forward with real time, its wall time is near the system's, and its timers fire through
 * the Qt event loop, which RunUntil pumps in slices of at most 10 ms.
 */
#include "Platform_Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Runs the event loop until done() or the time-out; true when done() became true.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
} // namespace

TEST(SystemClock, IsCurrentUnlessAnotherIsInstalledAndSteadyTimeNeverRunsBack) {
    TClock& clock = TClock::Current();
    EXPECT_NE(dynamic_cast<TSystemClock*>(&clock), nullptr);
    const qint64 a = clock.SteadyMs();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20) {
    }
    const qint64 b = clock.SteadyMs();
    // The busy wait lasts at least 20 ms by QElapsedTimer; 19 leaves a millisecond for the two
    // clocks reading at different moments.
    EXPECT_GE(b - a, 19);
    EXPECT_LE(qAbs(clock.Now().msecsTo(QDateTime::currentDateTime())), 1000);
}

TEST(SystemClock, RepeatingAndSingleShotTimersFire) {
    auto timer = TClock::Current().CreateTimer();
    int count = 0;
    timer->SetInterval(5);
    timer->OnTimeout = [&] { ++count; };
    timer->Start();
    EXPECT_TRUE(timer->IsActive());
    EXPECT_TRUE(RunUntil([&] { return count >= 3; }));
    timer->Stop();
    EXPECT_FALSE(timer->IsActive());

    auto once = TClock::Current().CreateTimer();
    int onceCount = 0;
    once->SetInterval(1);
    once->SetSingleShot(true);
    once->OnTimeout = [&] { ++onceCount; };
    once->Start();
    EXPECT_TRUE(RunUntil([&] { return onceCount == 1; }));
    // Another 50 ms of events shows the single shot does not come again.
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(onceCount, 1);
    EXPECT_FALSE(once->IsActive());
}

TEST(SystemClock, TimerDestroyedInsideItsOwnHandlerIsSafe) {
    std::unique_ptr<TTimer> timer = TClock::Current().CreateTimer();
    int count = 0;
    timer->SetInterval(1);
    // The handler resets the unique_ptr that owns its own timer, then reads its capture, which
    // must still be intact after the reset.
    timer->OnTimeout = [&, tag = std::string(64, 'x')] {
        ++count;
        timer.reset();
        EXPECT_EQ(tag.size(), 64u);
    };
    timer->Start();
    EXPECT_TRUE(RunUntil([&] { return timer == nullptr; }));
    RunUntil([] { return false; }, 30); // lets the deferred deletion run
    EXPECT_EQ(count, 1);
}
