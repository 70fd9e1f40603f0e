#pragma once
// Virtual time for tests and benchmarks: Advance() moves the clock forward and fires every due
// timer in the order of its due time (ties in the order the timers were started). A timer
// started or stopped from inside a timeout takes effect at once.

#include "Platform_Clock.h"

#include <QDateTime>
#include <atomic>
#include <vector>

class TFakeClock : public TClock {
public:
    explicit TFakeClock(const QDateTime& start = QDateTime(QDate(2026, 6, 6), QTime(10, 0)));
    ~TFakeClock() override;

    qint64 SteadyMs() const override;
    QDateTime Now() const override;
    std::unique_ptr<TTimer> CreateTimer() override;

    void Advance(qint64 ms);
    // The program did not run for ms (stopped, suspended, swapped out): steady time jumps without
    // a timeout on the way. As an event loop catches up, each timer that came due meanwhile then
    // fires once, a repeating one going on one interval after that.
    void Stall(qint64 ms);
    // Sets the wall time without moving steady time or firing timers (a clock set back or forward).
    void SetNow(const QDateTime& now);
    int ActiveTimerCount() const;

private:
    class TFakeTimer;
    friend class TFakeTimer;
    // Atomic: other threads may read the time while the test thread advances it.
    std::atomic<qint64> FSteadyMs{0};
    std::atomic<qint64> FWallOffsetMs{0}; // wall time = start + offset + steady
    QDateTime FStart;
    qint64 FSequence = 0;
    std::vector<TFakeTimer*> FTimers;
};
