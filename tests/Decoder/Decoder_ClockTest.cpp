#include "ClockTrial.h"

#include <QtGlobal>
#include <gtest/gtest.h>
#include <iostream>

// Random scenarios of device faults from fixed seeds: every passing one row, counted once at its
// heat time, every lap exact on one device clock and within 100 ms across a change of it. A
// failing seed is shown shrunk to the fewest faults and cars that still fail. More seeds:
// QUENDRA_CLOCK_TRIAL=<count>[:<first seed>]. Clocks that come back near where the one before would
// read, which the decoder does not tell from the one before yet: QUENDRA_CLOCK_TRIAL_CLOCK_BACK=1.
TEST(DecoderClockTrialTest, RandomDeviceFaultsLoseAndShiftNoPassing) {
    std::uint64_t count = 500;
    std::uint64_t first = 1;
    const QByteArray env = qgetenv("QUENDRA_CLOCK_TRIAL");
    if (!env.isEmpty()) {
        const QList<QByteArray> parts = env.split(':');
        count = parts[0].toULongLong();
        if (parts.size() > 1)
            first = parts[1].toULongLong();
    }
    // Failing seeds listed one a line, none shrunk: QUENDRA_CLOCK_TRIAL_QUICK=1.
    const bool quick = !qgetenv("QUENDRA_CLOCK_TRIAL_QUICK").isEmpty();
    const bool clockBack = !qgetenv("QUENDRA_CLOCK_TRIAL_CLOCK_BACK").isEmpty();
    // One seed shown whole: QUENDRA_CLOCK_TRIAL_SEED=<seed> (unshrunk with QUENDRA_CLOCK_TRIAL_QUICK).
    if (const QByteArray one = qgetenv("QUENDRA_CLOCK_TRIAL_SEED"); !one.isEmpty()) {
        const TTrialScenario drawn = TClockTrial::Draw(one.toULongLong(), clockBack);
        const TTrialScenario scenario = quick ? drawn : TClockTrial::Shrink(drawn);
        const TTrialOutcome outcome = TClockTrial::Run(scenario);
        std::cout << scenario.Describe().toStdString() << "\n"
                  << outcome.Failures.join(QLatin1Char('\n')).toStdString() << "\n"
                  << outcome.Trace.join(QLatin1Char('\n')).toStdString() << "\n";
        return;
    }
    int failed = 0;
    int forced = 0;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const TTrialScenario scenario = TClockTrial::Draw(seed, clockBack);
        const TTrialOutcome outcome = TClockTrial::Run(scenario);
        forced += outcome.Forced;
        if (outcome.Passed)
            continue;
        if (++failed > 3 || quick) {
            if (quick || !qgetenv("QUENDRA_CLOCK_TRIAL_ALL").isEmpty())
                std::cout << "seed " << seed << ": " << outcome.Failures.value(0).toStdString() << "\n";
            continue;
        }
        const TTrialScenario small = TClockTrial::Shrink(scenario);
        const TTrialOutcome again = TClockTrial::Run(small);
        ADD_FAILURE() << small.Describe().toStdString() << "\n"
                      << again.Failures.mid(0, 8).join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(failed, 0) << "of " << count << " scenarios";
    RecordProperty("forced", forced);
}

// Scenarios that once failed, beyond the fixed seeds above.
TEST(DecoderClockTrialTest, ScenariosThatOnceFailedPass) {
    const struct {
        std::uint64_t Seed;
        const char* What;
        bool ClockBack = false; // drawn with clocks that come back near where the one before reads
    } cases[] = {
        // A clock about 1 % slow, its drift not yet known: a passing 0.08-0.15 s after the start.
        {964, "clock kept through the start, a power cut later"},
        {2011, "reset ignored, the program stopped and the line held later"},
        {2143, "clock kept, a power cut 1.3 s into the heat"},
        {2156, "clock kept, passings out of order later"},
        {2727, "reset taken 0.3 s after the start"},
        // A clock about 1 % slow, reset 2-4 s after the start: the first lap across the reset counts
        // from the start's moment on the clock before.
        {132268, "reset answered 2.1 s after the start"},
        {135809, "reset taken 3.3 s after the start, not answered"},
        {119033, "reset taken 3.8 s after the start, a power cut before it"},
        // A clock 0.6-0.9 % off, its last time seconds before the start: the start's moment on it
        // is placed from its times after the start as well.
        {233, "kept clock with time answers, the program stopped 21 s across the start"},
        {535, "reset ignored, the program stopped 45 s across the start"},
        {515, "reset ignored, two cars"},
        {1864, "reset ignored, one car"},
        {2108, "reset refused, the line held later"},
        // The device restarted while the program stalled, then took the reset: the times of the
        // restart's clock come in one batch as the stall ends, the reset's clock follows them.
        {3331, "power cut before the start, the program stopped 48 s across it"},
        {7592, "power cut before the start, the program stopped 38 s across it, reset answered"},
        {18048, "power cut at the start, the program stopped 60 s across it"},
        {24535, "the program stopped 43 s across the start, an unplug within"},
        {24573, "the program stopped 53 s from 4 s after the start, an unplug within, reset after it"},
        {29024, "power cut 4.6 s before the start, the program stopped 45 s across it"},
        {31793, "unplug before the start, the program stopped 51 s across it"},
        {32992, "the program stopped 44 s across the start, a power cut within"},
        {35471, "unplug before the start, the program stopped 50 s across it, the line held"},
        {36779, "the program stopped twice across the start, an unplug within"},
        {38095, "power cut before the start, the program stopped 31 s across it"},
        {38803, "power cut after the reset, an unplug later"},
        {39230, "unplug before the start, the program stopped 57 s across it"},
        // The device was off as the reset went out and came back with a clock 0.3-0.5 s behind the
        // reset's: its times lie that much behind the reset's clock, every one.
        {10476, "unplug 1.9 s before the start for 2.3 s"},
        {13027, "unplug 1.2 s before the start for 1.6 s, the line held"},
        {20111, "power cut across the start for 22 s, its clock back 0.5 s behind the reset's"},
        {25092, "power cut 3.6 s before the start for 4.1 s"},
        {25285, "power cut 3 s before the start for 3.3 s"},
        {29031, "unplug across the start for 6 s, its clock back 0.4 s behind the reset's"},
        // The program stopped across the start, which it took as it ran again: the device's times
        // of the stop come with it, and the last of them bounds the start's moment on its clock.
        {3515, "stopped 49 s, a clock 0.8 % fast"},
        {6055, "stopped 22 s, a clock 0.6 % fast"},
        {7450, "stopped 49 s, a clock 0.5 % fast, the reset 4.9 s after the start"},
        {9196, "stopped 54 s, a clock 0.9 % fast, a bad frame"},
        {9264, "stopped twice, the line held"},
        {12698, "stopped 52 s, a clock 0.9 % fast, passings out of order later"},
        {13503, "stopped 15 s, a clock 0.5 % fast, a power cut later"},
        {14879, "stopped 22 s, a clock 0.8 % fast"},
        {14959, "stopped 37 s, a clock 0.4 % fast"},
        {15910, "stopped 59 s, a clock 0.4 % fast, the line held, a bad frame"},
        {31875, "stopped 31 s, a clock 0.5 % fast, a bad frame before the start"},
        {32036, "stopped 42 s, a clock 1 % fast, an unplug later"},
        {33773, "stopped 58 s, a clock 0.5 % fast, a bad frame"},
        {34346, "stopped 48 s, a clock 1 % fast, passings out of order later"},
        {34878, "stopped 55 s, a clock 0.7 % fast"},
        // The device first heard as the stall ends, with the start and the reset: its first time,
        // a few ms on a clock that started while the program stood, is not the reset's.
        {10805, "stopped 53 s, a bad frame later"},
        {26771, "stopped 39 s"},
        {29035, "stopped 48 s"},
        {32399, "stopped twice, 45 s"},
        {35575, "stopped 60 s, reset ignored, a bad frame"},
        {39642, "stopped 33 s, passings out of order"},
        // Two stalls or held lines overlapping: frames without a time read between them were held
        // too, so the times of the second backlog may be as late as the silence before the first.
        {5359, "the line held twice, 7 s and 10 s"},
        {9330, "the line held twice, 2.7 s and 6.7 s, passings out of order"},
        {11164, "the program stopped 30 s, the line held twice, 29 s and 16 s"},
        {12533, "the line held twice, 10 s and 14 s"},
        {13641, "the line held twice, 27 s each"},
        {18126, "reset refused, the program stopped twice, 45 s and 49 s"},
        {19078, "the program stopped 8.6 s, the line held 9.9 s, a bad frame later"},
        {20158, "the program stopped 23 s, the line held 23 s"},
        {21353, "the line held twice, 6.5 s and 15 s"},
        {23001, "reset refused, the program stopped twice, the line held 28 s"},
        {24206, "the program stopped twice, 17 s and 22 s"},
        {26073, "the program stopped three times"},
        {28265, "the program stopped twice, the reset 2.7 s after the start"},
        {28837, "the program stopped 7.4 s, the line held 7.8 s"},
        {31789, "the line held twice across the start"},
        {35011, "the program stopped twice, 8 s and 18 s, a bad frame before the start"},
        {35545, "the program stopped 1.9 s, the line held twice"},
        {39263, "the program stopped 30 s, the line held 28 s"},
        // A power cut within a held line or a stop of the program, its clock back at a value far
        // above the outage: the times of that clock come in one batch, all of which count.
        {23850, "line held 19.9 s from 7.2 s, a power cut of 15.5 s within"},
        {9857, "line held 18.9 s from 8.6 s, the power back within"},
        {36452, "line held 23.7 s, the power back 1.6 s into it"},
        {24834, "stopped 25 s, the power back within"},
        {32318, "stopped 38 s, a power cut of 28.7 s within"},
        // A batch held long whose earlier times waited behind its later ones on their clock.
        {31586, "line held 25 s from the start, a power cut within, its clock back at 41 s"},
        // The device's clock came back near where the one before would read: its first time lies a
        // little off and waits, the next one lying off alike shows the clock went on from there.
        {166, "power cut 9 s, the clock back 0.6 s ahead", true},
        {230, "power cut 15 s, a clock 0.3 % slow back 1.5 s ahead", true},
        {710, "unplug 32 s, the clock back 1.6 s behind", true},
        {1115, "power cut 16 s, the clock back 1.1 s behind", true},
        {2051, "power cut 6 s, a clock 0.9 % fast back 1.3 s behind", true},
    };
    for (const auto& c : cases) {
        const TTrialOutcome outcome = TClockTrial::Run(TClockTrial::Draw(c.Seed, c.ClockBack));
        EXPECT_TRUE(outcome.Passed) << c.What << " (seed " << c.Seed << ")\n"
                                    << outcome.Failures.mid(0, 4).join(QLatin1Char('\n')).toStdString();
    }
}
