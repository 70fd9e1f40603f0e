/*
 * Elapsed time is the difference of two readings of the installed clock's steady time.
 */
#include "StopWatch.h"

#include "Platform_Clock.h"

void TStopWatch::Start() {
    FStartMs = TClock::Current().SteadyMs();
}

qint64 TStopWatch::ElapsedMs() const {
    return TClock::Current().SteadyMs() - FStartMs;
}
