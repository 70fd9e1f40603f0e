#pragma once
// The passings of an AMB binary heat that started at steady time start, at 1.5 s and 31.5 s into
// it: each is handed over fresh with its heat time, whatever the transport.
#include "AmbBinarySimulator.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <functional>
#include <gtest/gtest.h>

inline void ExpectHeatTimesFromItsStart(TFakeClock& clock, TAmbBinarySimulator& sim, TFakeDecoderHost& host,
                                        qint64 start, const std::function<qint64()>& deviceUs, quint32& seq,
                                        qint64 startAfter) {
    for (const qint64 heatMs : {1500, 31500}) {
        clock.Advance(start + heatMs - clock.SteadyMs());
        const int count = host.PassingCount();
        sim.Send(TAmbBinarySimulator::Passing(seq++, 4711, deviceUs(), 90, 4));
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() == count + 1; }));
        EXPECT_FALSE(host.Passings().back().Stale);
        EXPECT_EQ(host.Passings().back().Time, quint32(heatMs)) << "heat " << startAfter << " ms after the decoder";
    }
}
