/*
 * Checks TFakeClock, whose steady time moves only when the test calls Advance or Stall. Within a
 * step, due timers fire in due-time order, ties in start order, with SteadyMs set to each timer's
 * due time, and starting, stopping or destroying timers from a handler takes effect within the
 * same step. Stall instead fires each timer due meanwhile once at the resume; Now follows steady
 * time from a settable start, TClockScope makes the clock current for a scope, and timers may
 * outlive the clock.
 */
#include "Platform_FakeClock.h"

#include <gtest/gtest.h>

namespace {
// Configures a timer without starting it, so each test decides the start order.
std::unique_ptr<TTimer> MakeTimer(TClock& clock, int interval, bool singleShot, std::function<void()> onTimeout) {
    auto timer = clock.CreateTimer();
    timer->SetInterval(interval);
    timer->SetSingleShot(singleShot);
    timer->OnTimeout = std::move(onTimeout);
    return timer;
}
} // namespace

TEST(FakeClock, FiresDueTimersInDueTimeOrderWithTheClockAtTheirDueTime) {
    TFakeClock clock;
    std::vector<std::pair<char, qint64>> fired;
    auto record = [&](char name) { return [&, name] { fired.emplace_back(name, clock.SteadyMs()); }; };
    auto a = MakeTimer(clock, 300, true, record('a'));
    auto b = MakeTimer(clock, 100, true, record('b'));
    auto c = MakeTimer(clock, 300, true, record('c')); // same due time as a, started later
    auto d = MakeTimer(clock, 250, false, record('d'));
    a->Start();
    b->Start();
    c->Start();
    d->Start();
    clock.Advance(600);
    // d repeats at 250 and 500 and is next due at 750, so it stays the one active timer; the
    // single shots a, b and c are done.
    const std::vector<std::pair<char, qint64>> expected = {{'b', 100}, {'d', 250}, {'a', 300}, {'c', 300}, {'d', 500}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.SteadyMs(), 600);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(d->IsActive());
    EXPECT_EQ(clock.ActiveTimerCount(), 1);
}

TEST(FakeClock, RepeatingTimerFiresOncePerIntervalAcrossManySmallSteps) {
    TFakeClock clock;
    int count = 0;
    auto t = MakeTimer(clock, 1000, false, [&] { ++count; });
    t->Start();
    for (int i = 0; i < 35; ++i)
        clock.Advance(100);
    // 35 steps of 100 ms reach 3500, passing 1000, 2000 and 3000 once each.
    EXPECT_EQ(count, 3);
    clock.Advance(0);
    EXPECT_EQ(count, 3);
    clock.Advance(-500); // time never runs back
    EXPECT_EQ(clock.SteadyMs(), 3500);
}

TEST(FakeClock, TimersStartedOrStoppedInsideAHandlerTakeEffectAtOnce) {
    TFakeClock clock;
    std::vector<char> fired;
    std::unique_ptr<TTimer> late, victim, chained;
    late = MakeTimer(clock, 200, true, [&] { fired.push_back('l'); });
    victim = MakeTimer(clock, 150, true, [&] { fired.push_back('v'); });
    chained = MakeTimer(clock, 50, true, [&] { fired.push_back('c'); });
    auto first = MakeTimer(clock, 100, true, [&] {
        fired.push_back('f');
        victim->Stop();   // was due at 150: must not fire
        chained->Start(); // due at 150, inside this same Advance
        late->Start();    // restarted: due at 300 instead of 200
    });
    late->Start();
    victim->Start();
    first->Start();
    clock.Advance(250);
    // At 100, first stops victim, starts chained for 150 and restarts late for 300, so by 250 only
    // f and c fired.
    EXPECT_EQ(fired, (std::vector<char>{'f', 'c'}));
    clock.Advance(50);
    EXPECT_EQ(fired, (std::vector<char>{'f', 'c', 'l'}));
}

TEST(FakeClock, TimerDestroyedInsideItsOwnHandlerIsSafe) {
    TFakeClock clock;
    int count = 0;
    std::unique_ptr<TTimer> self;
    auto other = MakeTimer(clock, 100, false, [&] { ++count; });
    self = MakeTimer(clock, 100, false, [&, tag = std::string(64, 'x')] {
        ++count;
        self.reset();
        EXPECT_EQ(tag.size(), 64u); // the handler's own captures still live
    });
    self->Start();
    other->Start();
    clock.Advance(300);
    EXPECT_EQ(self, nullptr);
    // other fires at 100, 200 and 300 while self fires once at 100 and is then gone: 1 + 3.
    EXPECT_EQ(count, 1 + 3);
}

// A program that did not run: no timeout on the way, each timer due meanwhile fires once at the
// resume in the order it came due, and a repeating one goes on one interval after that.
TEST(FakeClock, StallFiresEachTimerDueMeanwhileOnceAtTheResume) {
    TFakeClock clock;
    std::vector<std::pair<char, qint64>> fired;
    auto record = [&](char name) { return [&, name] { fired.emplace_back(name, clock.SteadyMs()); }; };
    auto later = MakeTimer(clock, 2500, true, record('s'));
    auto tick = MakeTimer(clock, 1000, false, record('t'));
    auto beyond = MakeTimer(clock, 20000, true, record('b'));
    later->Start();
    tick->Start();
    beyond->Start();
    clock.Advance(500);
    clock.Stall(10000);
    EXPECT_EQ(clock.SteadyMs(), 10500);
    // tick came due at 1000, before s at 2500, so it fires first; both fire at 10500 and tick is
    // next due one interval later, at 11500.
    EXPECT_EQ(fired, (std::vector<std::pair<char, qint64>>{{'t', 10500}, {'s', 10500}}));
    clock.Advance(1500);
    EXPECT_EQ(fired.back(), (std::pair<char, qint64>{'t', 11500}));
    EXPECT_EQ(fired.size(), 3u);
    clock.Stall(-5); // time never runs back
    EXPECT_EQ(clock.SteadyMs(), 12000);
    clock.Advance(8000);
    // tick's later firings fall on 12500 to 19500, so beyond, due at 20000, is the last to fire.
    EXPECT_EQ(fired.back(), (std::pair<char, qint64>{'b', 20000}));
}

TEST(FakeClock, WallTimeFollowsSteadyTimeAndCanBeSet) {
    const QDateTime start(QDate(2026, 6, 6), QTime(23, 59, 59));
    TFakeClock clock(start);
    clock.Advance(1500);
    EXPECT_EQ(clock.Now(), start.addMSecs(1500));
    clock.SetNow(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    // SetNow moves only wall time; later steps advance it from the new value.
    EXPECT_EQ(clock.SteadyMs(), 1500);
    clock.Advance(250);
    EXPECT_EQ(clock.Now(), QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0, 250)));
}

TEST(FakeClock, IsTheCurrentClockWhileAScopeInstallsIt) {
    TClock* system = &TClock::Current();
    {
        TFakeClock clock;
        TClockScope scope(clock);
        EXPECT_EQ(&TClock::Current(), &clock);
        int count = 0;
        auto timer = TClock::Current().CreateTimer();
        timer->SetInterval(10);
        timer->OnTimeout = [&] { ++count; };
        timer->Start();
        clock.Advance(25);
        // The timer came from TClock::Current, so it is the fake's: a 10 ms interval fires at 10
        // and 20 within 25 ms.
        EXPECT_EQ(count, 2);
    }
    // Leaving the scope makes the previous clock current again.
    EXPECT_EQ(&TClock::Current(), system);
}

TEST(FakeClock, TimerMayOutliveItsClock) {
    std::unique_ptr<TTimer> timer;
    {
        TFakeClock clock;
        timer = clock.CreateTimer();
        timer->Start();
    }
    // After the clock is destroyed the timer reports inactive, and Start and Stop must still
    // return.
    EXPECT_FALSE(timer->IsActive());
    timer->Start();
    timer->Stop();
}
