#include "ClockTrial.h"
#include "Decoder_Clock.h"

#include <QtGlobal>
#include <gtest/gtest.h>
#include <iostream>

// Random scenarios of device faults from fixed seeds: every passing one row, counted once at its
// heat time, every lap exact on one device clock and within 100 ms across a change of it. A
// failing seed is shown shrunk to the fewest faults and cars that still fail. More seeds:
// QUENDRA_CLOCK_TRIAL=<count>[:<first seed>].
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
    // One seed shown whole: QUENDRA_CLOCK_TRIAL_SEED=<seed>.
    if (const QByteArray one = qgetenv("QUENDRA_CLOCK_TRIAL_SEED"); !one.isEmpty()) {
        const TTrialScenario scenario = TClockTrial::Shrink(TClockTrial::Draw(one.toULongLong()));
        const TTrialOutcome outcome = TClockTrial::Run(scenario);
        std::cout << scenario.Describe().toStdString() << "\n"
                  << outcome.Failures.join(QLatin1Char('\n')).toStdString() << "\n"
                  << outcome.Trace.join(QLatin1Char('\n')).toStdString() << "\n";
        return;
    }
    int failed = 0;
    int forced = 0;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const TTrialScenario scenario = TClockTrial::Draw(seed);
        const TTrialOutcome outcome = TClockTrial::Run(scenario);
        forced += outcome.Forced;
        if (outcome.Passed)
            continue;
        if (++failed > 3) {
            if (!qgetenv("QUENDRA_CLOCK_TRIAL_ALL").isEmpty())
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

// A device that kept its clock through the heat's start, heard for less time than its drift is
// read from: the zero is placed again from the clock's first time after it, so a passing just
// after the start lies after it however the clock drifts.
TEST(DecoderClockTest, ZeroOnClockOfUnknownDriftPlacedByFirstTimeAfterIt) {
    struct Case {
        qint64 perMille;
    };
    const Case cases[] = {{-9}, {-5}, {0}, {5}, {9}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.perMille);
        constexpr qint64 start = 100000;
        constexpr qint64 zero = start + 20000;
        const auto device = [&](qint64 moment) { return 700000 + (moment - start) * (1000 + k.perMille) / 1000; };
        TDecoder_Clock clock;
        clock.Listening(start - 1000);
        for (qint64 i = 0; i < 12; ++i) {
            const qint64 moment = start + i * 1700;
            clock.Offer(device(moment), moment + 15 + (i % 3) * 10);
        }
        const qint64 judged = clock.Current()->Offset;
        clock.MarkZero(zero);
        const qint64 moment = zero + 100;
        const TDecoder_Clock::TResult first = clock.Offer(device(moment), moment + 25);
        EXPECT_EQ(first.Verdict, TDecoder_Clock::TResult::vCounts);
        const qint64 offset = first.ZeroOffset.value_or(judged);
        EXPECT_NEAR(double(offset), double(device(zero) - zero), double(TDecoder_Clock::kNearMs));
        EXPECT_GT(device(moment) - (zero + offset), 0);
        // Placed once: the times after it count from the same zero.
        const TDecoder_Clock::TResult next = clock.Offer(device(zero + 3000), zero + 3020);
        EXPECT_FALSE(next.ZeroOffset.has_value());
    }
}
