#pragma once
// Frames read head first, for a connection whose frames count only by their header and the
// first bytes of their payload (a peer whose login is not accepted yet): each frame keeps at most
// a given number of payload bytes, and the rest of its payload is counted off as it arrives.
// Wanted() never reaches past the frame at hand, so a reader holds at most one frame's head,
// however large the frame and however much the peer sends after it.
// Threads: one instance belongs to one thread.

#include "NetMessage.h"

#include <QByteArray>

class TNetFrameHeads {
public:
    explicit TNetFrameHeads(int keep) : FKeep(keep) {}

    // The bytes to the end of the frame at hand (to the end of its header while that is not in);
    // 0 once it is whole and waits to be taken, or its header is bad.
    qint64 Wanted() const;
    // Takes at most Wanted() of the size bytes, and none past a bad header; returns how many.
    qint64 Feed(const char* data, qint64 size);
    // Takes the frame at hand when it is whole: its header as sent, but with the length of the
    // payload kept. kBadStream for a header that is not valid (nothing after it can be read).
    TNetMessage::TTake Take(TNetMessage& frame);
    // Nothing of a frame has come since the last one was taken.
    bool Idle() const { return FHead.isEmpty(); }
    // The bytes held: the head of the frame at hand.
    int Size() const { return int(FHead.size()); }
    // A frame is whole and waits to be taken.
    bool FrameReady() const { return !FBad && FHead.size() >= TNetMessage::kHeaderSize && Wanted() == 0; }

private:
    const int FKeep;
    QByteArray FHead; // header and the payload kept
    qint32 FKept = 0; // payload bytes kept of the frame at hand, known once its header is in
    qint64 FSkip = 0; // payload bytes still to count off
    bool FBad = false;
};
