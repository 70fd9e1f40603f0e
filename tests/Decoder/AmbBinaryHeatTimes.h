#pragma once
// The passings of an AMB binary heat that started at steady time start, at 1.5 s and 31.5 s into
// it: each is handed over fresh with its heat time, whatever the transport. The clock moves only
// once the device's bytes before were parsed; a passing is waited for in its two steps (parsed by
// the link, then handed over to this thread), so a failure tells which one did not happen.
#include "AmbBinarySimulator.h"
#include "Base_Decoder.h"
#include "FakeDecoderHost.h"
#include "Platform_FakeClock.h"
#include "RobiLapSimulator.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

template <class TAmbBinaryDecoder>
std::string AmbBinaryState(TAmbBinaryDecoder& decoder, TFakeDecoderHost& host) {
    return "handled " + std::to_string(decoder.Link().Handled()) + ", dropped " +
           std::to_string(decoder.Link().Dropped()) + ", connected " + std::to_string(decoder.Connected()) +
           ", online " + std::to_string(decoder.Online()) + ", waiting times " +
           std::to_string(decoder.WaitingTimes()) + ", passings " + std::to_string(host.PassingCount()) +
           ", log " + host.LogLines().join(" | ").toStdString();
}

template <class TAmbBinaryDecoder>
void ExpectHeatTimesFromItsStart(TFakeClock& clock, TAmbBinarySimulator& sim, TFakeDecoderHost& host,
                                 TAmbBinaryDecoder& decoder, qint64 start, const std::function<qint64()>& deviceUs,
                                 quint32& seq, qint64 startAfter) {
    for (const qint64 heatMs : {1500, 31500}) {
        clock.Advance(start + heatMs - clock.SteadyMs());
        const int count = host.PassingCount();
        const int handled = decoder.Link().Handled();
        sim.Send(TAmbBinarySimulator::Passing(seq++, 4711, deviceUs(), 90, 4));
        ASSERT_TRUE(WaitUntil([&] { return decoder.Link().Handled() > handled; }))
            << "not parsed, heat " << heatMs << ": " << AmbBinaryState(decoder, host);
        ASSERT_TRUE(WaitUntil([&] { return host.PassingCount() > count; }))
            << "not handed over, heat " << heatMs << ": " << AmbBinaryState(decoder, host);
        ASSERT_EQ(host.PassingCount(), count + 1) << "heat " << heatMs << ": " << AmbBinaryState(decoder, host);
        EXPECT_FALSE(host.Passings().back().Stale);
        EXPECT_EQ(host.Passings().back().Time, quint32(heatMs)) << "heat " << startAfter << " ms after the decoder";
    }
}
