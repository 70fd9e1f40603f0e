#pragma once
// Waits until a serial decoder read and stamped what its device sent: the line is empty, then a
// turn of the port thread runs behind the read that emptied it (the port thread reads, stamps and
// parses in one go). A test moves its fake clock only after this. False when the bound (real ms)
// passed first.

#include "Base_ComDecoder.h"
#include "PtyDevice.h"

inline bool WaitTaken(TPtyDevice& device, TBase_ComDecoder& decoder, int boundMs = 8000) {
    return device.WaitTaken(boundMs, [&] {
        decoder.TakeBuffered();
        return true;
    });
}
