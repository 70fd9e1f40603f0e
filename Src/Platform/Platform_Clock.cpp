/*
 * Provides the system clock, its QTimer-backed timers, and the process-wide switch that lets
 * another clock replace it. Current reads an atomic pointer that Install sets, and falls back to a
 * lazily built TSystemClock. Steady time counts from one QElapsedTimer started on first use. Each
 * TSystemTimer wraps a heap QTimer whose timeout calls OnTimeout through Fire, guarded so that the
 * handler may destroy the timer.
 */
#include "Platform_Clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>

namespace {
// Null means the system clock. Release on store and acquire on load make a clock installed on one
// thread fully visible to readers on others.
std::atomic<TClock*> gInstalled{nullptr};

TSystemClock& SystemClock() {
    static TSystemClock clock;
    return clock;
}

// Started on the first call, so SteadyMs counts from the first use of steady time, not from
// program start.
const QElapsedTimer& SteadyBase() {
    static const QElapsedTimer base = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return base;
}

class TSystemTimer : public TTimer {
public:
    TSystemTimer() : FTimer(new QTimer) {
        QObject::connect(FTimer, &QTimer::timeout, [this] { Fire(); });
    }
    // FAlive is shared with any Fire still on the stack, so clearing it tells that Fire not to
    // touch this destroyed object afterwards.
    ~TSystemTimer() override {
        *FAlive = false;
        FTimer->stop();
        QObject::disconnect(FTimer, nullptr, nullptr, nullptr);
        // Destroyed from inside its own timeout: the QTimer is still emitting, so the event loop frees it.
        if (FFiring)
            FTimer->deleteLater();
        else
            delete FTimer;
    }
    void SetInterval(int ms) override { FTimer->setInterval(ms < 0 ? 0 : ms); }
    int Interval() const override { return FTimer->interval(); }
    void SetSingleShot(bool singleShot) override { FTimer->setSingleShot(singleShot); }
    void Start() override { FTimer->start(); }
    void Stop() override { FTimer->stop(); }
    bool IsActive() const override { return FTimer->isActive(); }

private:
    void Fire() {
        // Copies, so that the handler may destroy this timer or replace its own handler.
        const std::function<void()> handler = OnTimeout;
        // Holding its own reference keeps the flag readable after the handler deletes this timer.
        const std::shared_ptr<bool> alive = FAlive;
        if (!handler)
            return;
        FFiring = true;
        handler();
        // Checking the copied flag, not a member, is what makes this line safe to reach after the
        // handler destroyed the timer.
        if (*alive)
            FFiring = false;
    }

    QTimer* FTimer; // owned; see the destructor
    bool FFiring = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
} // namespace

qint64 TSystemClock::SteadyMs() const {
    return SteadyBase().elapsed();
}

QDateTime TSystemClock::Now() const {
    return QDateTime::currentDateTime();
}

qint64 TSystemClock::NowEpochMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<TTimer> TSystemClock::CreateTimer() {
    return std::make_unique<TSystemTimer>();
}

TClock& TClock::Current() {
    TClock* clock = gInstalled.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

void TClock::Install(TClock* clock) {
    gInstalled.store(clock, std::memory_order_release);
}
