/*
 * Implements virtual time. Each TFakeTimer registers itself in the clock's FTimers and keeps its
 * due time in virtual milliseconds. Advance repeatedly picks the earliest active timer due by the
 * target, moves steady time to it and runs its handler. Start stamps a rising sequence number, so
 * timers with equal due times fire in start order. Stall jumps time first and moves overdue timers
 * to the resume instant before calling Advance(0); destroying the clock detaches every timer, and
 * destroying a timer removes it from the list.
 */
#include "Platform_FakeClock.h"

#include <algorithm>

class TFakeClock::TFakeTimer : public TTimer {
public:
    // Registering here is what lets Advance, Stall and the clock's destructor reach every live
    // timer.
    explicit TFakeTimer(TFakeClock* clock) : FClock(clock) { FClock->FTimers.push_back(this); }
    ~TFakeTimer() override {
        // Skips unregistering once the clock is gone, because the clock's destructor cleared
        // FClock.
        if (FClock)
            std::erase(FClock->FTimers, this);
    }
    void SetInterval(int ms) override {
        FInterval = ms < 0 ? 0 : ms;
        // Changing the interval of a running timer restarts it from the current virtual time; e.g.
        // at 100 ms, interval 50 makes it due at 150.
        if (FActive)
            Start();
    }
    int Interval() const override { return FInterval; }
    void SetSingleShot(bool singleShot) override { FSingleShot = singleShot; }
    void Start() override {
        // A timer outliving its clock cannot start, so it never fires again.
        if (!FClock)
            return;
        FActive = true;
        FDue = FClock->FSteadyMs + FInterval;
        FOrder = ++FClock->FSequence;
    }
    void Stop() override { FActive = false; }
    bool IsActive() const override { return FActive; }

    TFakeClock* FClock; // null once the clock is gone
    int FInterval = 0;
    bool FSingleShot = false;
    bool FActive = false;
    qint64 FDue = 0;
    qint64 FOrder = 0;
};

TFakeClock::TFakeClock(const QDateTime& start) : FStart(start) {}

TFakeClock::~TFakeClock() {
    for (TFakeTimer* timer : FTimers) {
        timer->FClock = nullptr;
        timer->FActive = false;
    }
}

qint64 TFakeClock::SteadyMs() const {
    return FSteadyMs;
}

QDateTime TFakeClock::Now() const {
    // Wall time follows steady time, shifted by the offset that SetNow sets.
    return FStart.addMSecs(FWallOffsetMs + FSteadyMs);
}

std::unique_ptr<TTimer> TFakeClock::CreateTimer() {
    return std::make_unique<TFakeTimer>(this);
}

void TFakeClock::Advance(qint64 ms) {
    // A negative step counts as zero, so time never goes backwards.
    const qint64 target = FSteadyMs + std::max<qint64>(ms, 0);
    for (;;) {
        // The earliest due timer; re-chosen after every timeout, since a handler may start,
        // stop or destroy timers.
        TFakeTimer* next = nullptr;
        for (TFakeTimer* timer : FTimers)
            if (timer->FActive && timer->FDue <= target &&
                (!next || timer->FDue < next->FDue || (timer->FDue == next->FDue && timer->FOrder < next->FOrder)))
                next = timer;
        if (!next)
            break;
        // A timer due at or before the current time fires without moving the clock.
        if (next->FDue > FSteadyMs)
            FSteadyMs = next->FDue;
        if (next->FSingleShot) {
            next->FActive = false;
        } else {
            // A zero interval still moves on, so that a repeating timer cannot stall virtual time.
            next->FDue += std::max(next->FInterval, 1);
            // A fresh sequence number puts it behind timers already waiting for the same due time.
            next->FOrder = ++FSequence;
        }
        // A copy: the handler may destroy its timer.
        const std::function<void()> handler = next->OnTimeout;
        if (handler)
            handler();
    }
    // After the last timeout the clock lands on the target even when no timer was due there.
    if (target > FSteadyMs)
        FSteadyMs = target;
}

// Unlike Advance, no timer fires at its own due time inside the gap.
void TFakeClock::Stall(qint64 ms) {
    const qint64 resume = FSteadyMs + std::max<qint64>(ms, 0);
    // Due at the resume, in the order they came due.
    std::vector<TFakeTimer*> due;
    for (TFakeTimer* timer : FTimers)
        if (timer->FActive && timer->FDue <= resume)
            due.push_back(timer);
    std::sort(due.begin(), due.end(), [](const TFakeTimer* a, const TFakeTimer* b) {
        return a->FDue != b->FDue ? a->FDue < b->FDue : a->FOrder < b->FOrder;
    });
    // Numbering in sorted order keeps the original due order as the tie-break at the resume
    // instant; e.g. of timers due at 30 and 10, the one from 10 fires first.
    for (TFakeTimer* timer : due) {
        timer->FDue = resume;
        timer->FOrder = ++FSequence;
    }
    FSteadyMs = resume;
    // Each overdue timer fires once here. A repeating one becomes due at least 1 ms after the
    // resume, which is past this call's target, so it does not fire again in this call.
    Advance(0);
}

void TFakeClock::SetNow(const QDateTime& now) {
    // Makes Now() equal to now at the current steady time; later steady movement carries it
    // forward from there.
    FWallOffsetMs = FStart.msecsTo(now) - FSteadyMs;
}

int TFakeClock::ActiveTimerCount() const {
    return int(std::count_if(FTimers.begin(), FTimers.end(), [](const TFakeTimer* t) { return t->FActive; }));
}
