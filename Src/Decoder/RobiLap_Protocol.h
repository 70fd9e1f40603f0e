#pragma once
// The RobiLap wire format: length-prefixed frames [length, CRC-8, code, data...] and the parser
// that cuts them from a receive stream. Threads: whichever thread receives; no shared state.

#include "ByteBuffer.h"

#include <QByteArray>
#include <QtGlobal>

class TRobiLap_FrameHandler {
public:
    virtual ~TRobiLap_FrameHandler() = default;
    // A 4-byte answer: code 0x81 status, 0x82 time reset; flag 0 = good.
    virtual void OnAnswer(quint8 code, quint8 flag) = 0;
    // The identification and heartbeat frame.
    virtual void OnIdentification(quint16 decoderId) = 0;
    virtual void OnPassing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength) = 0;
    enum class TClockFit { Unknown, Fits, Off };
    // Whether a passing of this device time fits the decoder's clock as the stream has shown it;
    // Unknown before the stream has shown it.
    virtual TClockFit FitClock(quint32 /*timeMs*/) const { return TClockFit::Unknown; }
};

class TRobiLap_Protocol {
public:
    static constexpr quint8 kCmdStatus = 0x01;
    static constexpr quint8 kCmdResetTime = 0x02;
    static constexpr quint8 kAnswerStatus = 0x81;
    static constexpr quint8 kAnswerResetTime = 0x82;
    static constexpr int kLenAnswer = 4;
    static constexpr int kLenIdentification = 11;
    static constexpr int kLenPassing = 13;
    static constexpr int kLenRecord = 35;
    static constexpr int kMaxFrame = 35;

    static bool IsFrameLength(quint8 n) {
        return n == kLenAnswer || n == kLenIdentification || n == kLenPassing || n == kLenRecord;
    }
    // CRC-8 (polynomial 0x07, start 0, MSB first) over n bytes with byte 1 taken as 0x14.
    static quint8 Crc8(const quint8* frame, int n);
    // Stores the CRC into byte 1 of a complete frame.
    static void SealFrame(QByteArray& frame);
    static bool CheckCrc(const quint8* frame, int n) { return n >= 2 && Crc8(frame, n) == frame[1]; }
    // A 3-byte command frame.
    static QByteArray Command(quint8 command);

    // How far behind a frame found after dropped bytes the frames that confirm it may start: room
    // for the stray bytes of a line that garbles both ends of each frame.
    static constexpr int kConfirmReach = 96;

    // Handles every complete frame at the front of buffer and consumes it; returns their number.
    // inStep tells that the front of the buffer follows a frame taken (or a quiet line); the caller
    // keeps it from one call to the next. In step, a frame whose CRC checks is taken at once. A byte
    // that cannot start a frame, or a frame whose CRC does not match, drops one byte and puts the
    // stream out of step. Out of step, a frame is taken only when the stream behind it confirms it:
    // a good frame starts right where it ends, or two more follow, each within kConfirmReach bytes
    // of the end of the one before; until those bytes have come it waits. Once the decoder's clock
    // is known (FitClock), a passing counts when its time fits it, so a passing amid long noise
    // still counts; one whose time is off only when a good frame starts right where it ends; and
    // no other frame counts that would swallow a passing whose time fits. So random bytes pass for
    // a frame about once in a few hundred million positions (a CRC-8 alone: one in 16 thousand),
    // while random bytes between real frames cost none of them.
    static int Parse(TByteBuffer& buffer, TRobiLap_FrameHandler& handler, bool& inStep);

    struct TResult {
        int Handled = 0;
        // Bytes consumed that belong to no frame taken.
        int Dropped = 0;
    };
    // Parse, counting the bytes dropped. lineQuiet tells that the line fell quiet after the held
    // bytes: a frame that ends where they end is confirmed by the quiet as by a frame behind it (and
    // one that the line ends behind, stray bytes at most, as the last of two), an unfinished frame
    // at the front will not be finished, and when no complete frame whose CRC
    // checks is left among the held bytes they are dropped and the next byte starts a frame. A
    // complete frame whose CRC checks stays held while the bytes to confirm it may still come.
    static TResult Cut(TByteBuffer& buffer, TRobiLap_FrameHandler& handler, bool& inStep, bool lineQuiet);
    // Whether a complete answer frame with this code whose CRC checks starts anywhere among the held
    // bytes (held while the bytes that confirm it have not come).
    static bool HoldsAnswer(const TByteBuffer& buffer, quint8 code);
};
