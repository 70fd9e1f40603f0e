/*
 * Tests that TStopWatch measures time from its last Start or Restart using the steady time of a
 * fake clock installed by TClockScope. Advance moves that time, while SetNow's wall-clock jump
 * does not. Elapsed milliseconds are held in 64 bits.
 */
#include "StopWatch.h"

#include "Platform_FakeClock.h"

#include <gtest/gtest.h>

TEST(StopWatch, MeasuresSteadyTimeFromTheLastStart) {
    TFakeClock clock;
    TClockScope scope(clock);
    TStopWatch watch;
    watch.Start();
    clock.Advance(1234);
    EXPECT_EQ(watch.ElapsedMs(), 1234);
    clock.SetNow(clock.Now().addDays(-3)); // the wall clock set back does not matter
    EXPECT_EQ(watch.ElapsedMs(), 1234);
    // Restart counts from now, dropping the earlier 1234 ms.
    watch.Restart();
    clock.Advance(5);
    EXPECT_EQ(watch.ElapsedMs(), 5);
}

TEST(StopWatch, ElapsedTimeDoesNotOverflowAfterWeeks) {
    TFakeClock clock;
    TClockScope scope(clock);
    TStopWatch watch;
    watch.Start();
    const qint64 fiftyDays = qint64(50) * 24 * 3600 * 1000; // beyond the 32-bit range of milliseconds
    clock.Advance(fiftyDays);
    EXPECT_EQ(watch.ElapsedMs(), fiftyDays);
}
