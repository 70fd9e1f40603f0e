#include "KyoshoIcTag_Protocol.h"

QString TKyoshoIcTag_Protocol::TagText(quint32 tag) {
    return QStringLiteral("%1").arg(tag, 8, 16, QLatin1Char('0')).toUpper();
}

namespace {
enum class TVerdict { Yes, No, Wait };

// Whether a unit starts at pos: an alive byte, or a record start with a length a record can have;
// its length.
TVerdict StartAt(const TByteBuffer& buffer, int pos, int& length) {
    if (pos >= buffer.Count())
        return TVerdict::Wait;
    const quint8 b = buffer.PeekByte(pos);
    if (b == TKyoshoIcTag_Protocol::kAlive) {
        length = 1;
        return TVerdict::Yes;
    }
    if (b != TKyoshoIcTag_Protocol::kRecordStart)
        return TVerdict::No;
    if (pos + 1 >= buffer.Count())
        return TVerdict::Wait;
    length = buffer.PeekByte(pos + 1);
    return length >= TKyoshoIcTag_Protocol::kMinRecord && length <= TKyoshoIcTag_Protocol::kMaxRecord ? TVerdict::Yes
                                                                                                      : TVerdict::No;
}

// Whether a whole unit stands at pos; its length.
TVerdict UnitAt(const TByteBuffer& buffer, int pos, int& length) {
    const TVerdict start = StartAt(buffer, pos, length);
    if (start != TVerdict::Yes)
        return start;
    return pos + length <= buffer.Count() ? TVerdict::Yes : TVerdict::Wait;
}

// Whether an alive byte stands at pos.
TVerdict AliveAt(const TByteBuffer& buffer, int pos) {
    if (pos >= buffer.Count())
        return TVerdict::Wait;
    return buffer.PeekByte(pos) == TKyoshoIcTag_Protocol::kAlive ? TVerdict::Yes : TVerdict::No;
}

// Whether the whole record of the given length at the front is overrun by a record that starts
// inside it and reaches past its end, and that record is the one to take: nothing starts where
// the front record ends, and the overrunning one is whole. Sets start to where it begins.
TVerdict Overrun(const TByteBuffer& buffer, int length, int& start) {
    int first = -1;
    for (int p = 2; p < length && first < 0; ++p) {
        if (buffer.PeekByte(p) != TKyoshoIcTag_Protocol::kRecordStart)
            continue;
        int inner = 0;
        const TVerdict v = StartAt(buffer, p, inner);
        if (v == TVerdict::Wait)
            return TVerdict::Wait;
        if (v == TVerdict::Yes && p + inner > length)
            first = p;
    }
    if (first < 0)
        return TVerdict::No;
    // A tag number may hold such bytes: the unit right behind the record tells it is one.
    int behindLength = 0;
    const TVerdict behind = StartAt(buffer, length, behindLength);
    if (behind != TVerdict::No)
        return behind == TVerdict::Yes ? TVerdict::No : TVerdict::Wait;
    start = first;
    int overrunLength = 0;
    return UnitAt(buffer, first, overrunLength);
}

// Whether count units follow one another directly from pos on.
TVerdict UnitsFrom(const TByteBuffer& buffer, int pos, int count) {
    for (; count > 0; --count) {
        int length = 0;
        const TVerdict v = UnitAt(buffer, pos, length);
        if (v != TVerdict::Yes)
            return v;
        pos += length;
    }
    return TVerdict::Yes;
}
} // namespace

int TKyoshoIcTag_Protocol::Parse(TByteBuffer& buffer, TKyoshoIcTag_RecordHandler& handler, bool& inStep) {
    int handled = 0;
    while (buffer.Count() > 0) {
        const quint8 front = buffer.PeekByte(0);
        if (!handler.IsOnline()) {
            buffer.Consume(1);
            if (front == kAlive) {
                handler.OnAlive();
                inStep = true;
            }
            continue;
        }
        int length = 0;
        const TVerdict unit = UnitAt(buffer, 0, length);
        if (unit == TVerdict::Wait)
            break;
        if (unit == TVerdict::No) {
            inStep = false;
            buffer.Consume(1);
            continue;
        }
        if (!inStep) {
            // An alive byte is confirmed by a second one; a record, which has no check of its own,
            // by two units behind it.
            const TVerdict confirmed = front == kAlive ? AliveAt(buffer, 1) : UnitsFrom(buffer, length, 2);
            if (confirmed == TVerdict::Wait)
                break;
            if (confirmed == TVerdict::No) {
                buffer.Consume(1);
                continue;
            }
            inStep = true;
        } else if (front == kRecordStart) {
            int start = 0;
            const TVerdict overrun = Overrun(buffer, length, start);
            if (overrun == TVerdict::Wait)
                break;
            if (overrun == TVerdict::Yes) {
                // A record cut short by lost bytes, with the next one's start inside it.
                buffer.Consume(start);
                continue;
            }
        }
        if (front == kAlive) {
            buffer.Consume(1);
            handler.OnAlive();
            continue;
        }
        const quint32 tag = quint32(buffer.PeekWord(2)) | (quint32(buffer.PeekWord(4)) << 16);
        buffer.Consume(length);
        handler.OnTag(tag);
        ++handled;
    }
    return handled;
}
