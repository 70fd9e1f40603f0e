/*
 * Cuts start-to-end-mark records from the front of a byte buffer: memchr finds start bytes and the
 * mark's first byte, memcmp checks the rest of the mark.
 */
#include "RecordCutter.h"

#include <cstring>

int TRecordCutter::IndexOf(const quint8* data, int count, char value, int from) {
    if (from >= count)
        return -1;
    const void* hit = std::memchr(data + from, value, size_t(count - from));
    return hit ? int(static_cast<const quint8*>(hit) - data) : -1;
}

int TRecordCutter::IndexOfEnd(const quint8* data, int count) const {
    const int tail = int(FEnd.size()) - 1;
    // The search begins at 1 because the start byte sits at 0, and a hit counts only when the
    // whole mark fits in count.
    for (int p = IndexOf(data, count, FEnd[0], 1); p >= 0; p = IndexOf(data, count, FEnd[0], p + 1))
        if (p + tail < count && std::memcmp(data + p, FEnd.data(), size_t(FEnd.size())) == 0)
            return p;
    return -1;
}

int TRecordCutter::Next(TByteBuffer& buffer) {
    while (buffer.Count() > 0) {
        const quint8* data = buffer.Data();
        const int count = buffer.Count();
        const int start = IndexOf(data, count, FStart, 0);
        if (start < 0) {
            buffer.Clear();
            return 0;
        }
        if (start > 0) {
            buffer.Consume(start);
            continue;
        }
        const int end = IndexOfEnd(data, count);
        // With no end mark seen, a later start byte anywhere in the held bytes marks the front
        // record as cut short.
        const int nextStart = IndexOf(data, end < 0 ? count : end, FStart, 1);
        if (nextStart > 0) {
            ++FDropped;
            buffer.Consume(nextStart);
            continue;
        }
        // An end mark beyond the longest record counts as none, as it would have if the bytes had
        // come in smaller pieces.
        const int length = end < 0 ? -1 : end + int(FEnd.size());
        if (length < 0 || length > FMaxRecord) {
            // Without an end mark and within FMaxRecord bytes, more may come: with a limit of 50
            // and 30 bytes held, 0 is returned.
            if (length < 0 && count <= FMaxRecord)
                return 0;
            ++FDropped;
            // Only the start byte goes, so a start byte behind it is found on the next pass.
            buffer.Consume(1);
            continue;
        }
        return length;
    }
    return 0;
}
