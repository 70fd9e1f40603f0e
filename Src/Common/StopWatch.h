#pragma once
// A millisecond stopwatch on the steady time of the installed clock (virtual time in tests).
// Threads: one instance belongs to one thread; the clock itself may be read from any.

#include <QtGlobal>

class TStopWatch {
public:
    TStopWatch() = default;

    // Start and Restart are the same: counting begins anew from now.
    void Start();
    void Restart() { Start(); }
    // Milliseconds since the last Start; 64-bit, so a measurement may span any time.
    qint64 ElapsedMs() const;

private:
    qint64 FStartMs = 0;
};
