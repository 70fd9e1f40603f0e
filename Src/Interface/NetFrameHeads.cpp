/*
 * Implements the head-first reader: Feed appends the header and at most FKeep payload bytes to
 * FHead and counts the rest off in FSkip. Wanted keeps each Feed inside the frame at hand. Take
 * hands over the head with its length field rewritten to the kept count, then resets for the next
 * frame.
 */
#include "NetFrameHeads.h"

#include <QtEndian>

#include <algorithm>

qint64 TNetFrameHeads::Wanted() const {
    if (FBad)
        return 0;
    if (FHead.size() < TNetMessage::kHeaderSize)
        return TNetMessage::kHeaderSize - FHead.size();
    // Once the header is in, what remains is the kept payload not yet appended plus the skip; e.g.
    // keep 16, length 100, header in: 8 + 16 - 8 + 84 = 100.
    return TNetMessage::kHeaderSize + FKept - FHead.size() + FSkip;
}

qint64 TNetFrameHeads::Feed(const char* data, qint64 size) {
    size = std::min(size, Wanted());
    qint64 taken = 0;
    while (taken < size) {
        const qint64 head =
            FHead.size() < TNetMessage::kHeaderSize ? TNetMessage::kHeaderSize : TNetMessage::kHeaderSize + FKept;
        if (FHead.size() < head) {
            const qint64 n = std::min(head - FHead.size(), size - taken);
            FHead.append(data + taken, n);
            taken += n;
            if (FHead.size() == TNetMessage::kHeaderSize) {
                const TNetMessage::THeader header =
                    TNetMessage::ReadHeader(reinterpret_cast<const quint8*>(FHead.constData()));
                FBad = !header.Valid();
                // A negative keep counts as 0, so the head is then the header alone.
                FKept = FBad ? 0 : std::min(header.Length, qint32(std::max(FKeep, 0)));
                FSkip = FBad ? 0 : header.Length - FKept;
            }
        } else {
            const qint64 n = std::min(FSkip, size - taken);
            FSkip -= n;
            taken += n;
        }
    }
    return taken;
}

TNetMessage::TTake TNetFrameHeads::Take(TNetMessage& frame) {
    if (FBad)
        return TNetMessage::kBadStream;
    if (!FrameReady())
        return TNetMessage::kNeedMore;
    frame.Bytes = FHead;
    qToLittleEndian<qint32>(FKept, frame.Bytes.data() + 4);
    FHead.clear();
    FKept = 0;
    return TNetMessage::kFrame;
}
