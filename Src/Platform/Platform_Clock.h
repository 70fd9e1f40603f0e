#pragma once
// The one clock and timer facility of the race logic: steady milliseconds, wall time, and timers.
// The program uses TSystemClock (QTimer underneath); tests install a TFakeClock and drive
// virtual time. Threads: timers are created, started and fired on the thread that owns the
// clock's users (the window thread); SteadyMs() and Now() may be read from any thread.

#include <QDateTime>
#include <functional>
#include <memory>

class TTimer {
public:
    virtual ~TTimer() = default;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    virtual void SetSingleShot(bool singleShot) = 0;
    // Starts, or restarts, counting the interval from now.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;

    std::function<void()> OnTimeout;
};

class TClock {
public:
    virtual ~TClock() = default;
    virtual qint64 SteadyMs() const = 0;
    virtual QDateTime Now() const = 0;
    // Now() as ms since 1970 UTC, without reading the time zone.
    virtual qint64 NowEpochMs() const { return Now().toMSecsSinceEpoch(); }
    virtual std::unique_ptr<TTimer> CreateTimer() = 0;

    // The installed clock; the system clock unless a test installed another.
    static TClock& Current();
    static void Install(TClock* clock); // nullptr restores the system clock
};

class TSystemClock : public TClock {
public:
    qint64 SteadyMs() const override;
    QDateTime Now() const override;
    qint64 NowEpochMs() const override;
    std::unique_ptr<TTimer> CreateTimer() override;
};

// Installs a clock for the lifetime of the scope.
class TClockScope {
public:
    explicit TClockScope(TClock& clock) { TClock::Install(&clock); }
    ~TClockScope() { TClock::Install(nullptr); }
};
