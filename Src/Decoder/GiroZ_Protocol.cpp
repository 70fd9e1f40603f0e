#include "GiroZ_Protocol.h"

#include <cmath>

int TGiroZ_Protocol::Parse(TByteBuffer& buffer, TGiroZ_RecordHandler& handler) {
    int handled = 0;
    while (buffer.Count() >= 2) {
        const quint16 front = buffer.PeekWord(0);
        if (front != kHeartbeat && front != kRecordStart) {
            // Byte by byte, so a stream that lost one byte finds its markers again.
            buffer.Consume(1);
            continue;
        }
        if (!handler.IsOnline())
            handler.OnAlive();
        if (front == kHeartbeat) {
            if (buffer.Count() < kHeartbeatBytes)
                break;
            handler.OnAlive();
            buffer.Consume(kHeartbeatBytes);
            ++handled;
            continue;
        }
        const int d = RecordLength(buffer);
        if (d < 0 && buffer.Count() < kMaxRecord)
            break; // the end may still come
        if (d < 0 || d > kMaxRecord) {
            buffer.Consume(2); // no end within a record's length: not a record start
            continue;
        }
        quint8 record[kMaxRecord];
        buffer.Peek(record, d);
        buffer.Consume(d);
        handler.OnAlive();
        handler.OnPulseRecord(record, d);
        ++handled;
    }
    return handled;
}

int TGiroZ_Protocol::RecordLength(const TByteBuffer& buffer) {
    // The record is words: its end marker stands at an even offset. A stamp whose high byte is 0x44
    // followed by the marker must not end it a byte early.
    for (int p = 2; p + 2 <= buffer.Count() && p + 2 <= kMaxRecord + 2; p += 2)
        if (buffer.PeekWord(p) == kRecordEnd)
            return p + 2;
    return -1;
}

int TGiroZ_Protocol::TagOfWindow(int sum) {
    if (sum < kMinWindow || sum > kMaxWindow)
        return 0;
    const double w = 346.0 - 41.5 * std::log(double(sum));
    // Rounded in single precision, halves up: the whole part, plus 1 from a first decimal of 5.
    const float wf = float(w);
    const int whole = int(wf);
    const int k = whole + (int((wf - float(whole)) * 10.0f) >= 5 ? 1 : 0);
    if (k < 1 || k > kMaxTag || w < k - 0.25 || w > k + 0.25)
        return 0;
    return k;
}

std::array<int, TGiroZ_Protocol::kMaxTag + 1> TGiroZ_Protocol::Votes(const quint8* record, int d) {
    std::array<int, kMaxTag + 1> votes{};
    const int n = (d - 8) / 2;
    if (n <= 0 || d > kMaxRecord)
        return votes;
    constexpr int kEndInterval = 9999;
    std::array<int, kMaxRecord / 2 + 2> intervals{};
    const auto stamp = [record](int i) { return int(record[6 + 2 * i] | (record[7 + 2 * i] << 8)); };
    for (int i = 0; i <= n - 2; ++i)
        intervals[i] = stamp(i + 1) - stamp(i);
    intervals[n - 1] = intervals[n] = intervals[n + 1] = kEndInterval;
    for (int f = 0; f <= n; ++f) {
        int sum = 0;
        for (int j = 0; j < 4 && f + j <= n + 1; ++j) {
            sum += intervals[f + j];
            if (sum > kMaxWindow)
                break;
            if (const int k = TagOfWindow(sum))
                ++votes[k];
        }
    }
    return votes;
}

QList<int> TGiroZ_Protocol::Tags(const quint8* record, int d) {
    const auto votes = Votes(record, d);
    QList<int> tags;
    for (int k = 1; k <= kMaxTag; ++k)
        if (votes[k] >= kVotesForPassing)
            tags << k;
    return tags;
}
