#include "GiroZ_Protocol.h"

#include <cmath>

namespace {
// The start of the longest pulse record that ends at end (its end marker the two bytes before):
// a start marker on a word boundary of it, at most a record buffer in all. Bytes in front of a
// record only add windows that start before its stamps, so its own votes stay, while a start
// marker among its unused bytes or stamps would cut some off.
bool RecordEndingAt(const TByteBuffer& buffer, int end, int& start) {
    for (int q = qMax(0, end - TGiroZ_Protocol::kMaxRecord); q <= end - 4; ++q) {
        if ((end - q) % 2 == 0 && buffer.PeekWord(q) == TGiroZ_Protocol::kRecordStart) {
            start = q;
            return true;
        }
    }
    return false;
}

// The whole pulse record that ends first in the buffer, [start, end): its end marker is the first
// on a word boundary of it. A record is taken as soon as it is whole, whatever stands in front of
// it: a start marker that no end followed, or a stray 0x33 that reads as a start a byte early.
bool FirstWholeRecord(const TByteBuffer& buffer, int& start, int& end) {
    for (int p = 2; p + 2 <= buffer.Count(); ++p) {
        if (buffer.PeekWord(p) == TGiroZ_Protocol::kRecordEnd && RecordEndingAt(buffer, p + 2, start)) {
            end = p + 2;
            return true;
        }
    }
    return false;
}

bool VotesForNoTag(const TByteBuffer& buffer, int start, int end) {
    quint8 record[TGiroZ_Protocol::kMaxRecord];
    for (int i = start; i < end; ++i)
        record[i - start] = buffer.PeekByte(i);
    return TGiroZ_Protocol::Tags(record, end - start).isEmpty();
}
} // namespace

int TGiroZ_Protocol::Parse(TByteBuffer& buffer, TGiroZ_RecordHandler& handler) {
    int handled = 0;
    bool noWholeRecord = false;
    while (buffer.Count() >= 2) {
        const quint16 front = buffer.PeekWord(0);
        if (front != kHeartbeat && front != kRecordStart) {
            // Byte by byte, so a stream that lost or gained a byte finds its markers again.
            buffer.Consume(1);
            continue;
        }
        if (!handler.IsOnline())
            handler.OnAlive();
        if (front == kHeartbeat) {
            // Its four unused bytes are read as any others: a stray 11 11 may stand right in front
            // of a record, and a record found ahead may run through a heartbeat's marker, so that
            // taking six bytes would depend on where the stream was cut.
            handler.OnAlive();
            buffer.Consume(2);
            continue;
        }
        int start = 0;
        int end = 0;
        // Dropping bytes at the front makes no record whole: one search per parse is enough.
        if (noWholeRecord || !FirstWholeRecord(buffer, start, end)) {
            noWholeRecord = true;
            if (buffer.Count() < kMaxRecord)
                break;         // the end may still come
            buffer.Consume(1); // no end within a record's length: not a record start
            continue;
        }
        // 44 44 44 reads the end a byte later as well. When the record that ends first votes for
        // no tag and a start fits the later end, that is the record: one whose last stamp has the
        // high byte 0x44, after a stray byte that read as its start a byte early. The byte behind
        // tells; a record that gives no tag loses no time waiting for it.
        bool waiting = false;
        for (int later = 0; VotesForNoTag(buffer, start, end) && RecordEndingAt(buffer, end + 1, later);) {
            if (end == buffer.Count()) {
                buffer.Consume(qMin(start, later));
                waiting = true;
                break;
            }
            if (buffer.PeekByte(end) != 0x44)
                break;
            start = later;
            ++end;
        }
        if (waiting)
            break;
        buffer.Consume(start);
        const int d = end - start;
        quint8 record[kMaxRecord];
        buffer.Peek(record, d);
        buffer.Consume(d);
        handler.OnAlive();
        handler.OnPulseRecord(record, d);
        ++handled;
    }
    return handled;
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
