#pragma once
// The clock of one timing device, related to the PC's steady clock. While the device runs on one
// clock, device time minus steady time at arrival stays the same within drift, less any time the
// data was held on its way: a receive buffer, a stalled PC, a USB adapter or a TCP retransmission
// can hold it any time, so a time that arrives late is no fault. A time whose moment lies after
// its arrival (beyond drift), or clearly below the device's own last time, does not fit. Such a
// time is doubtful and held until the device's next times tell: when they fit the old clock it was
// a bad frame (or, lying between the old clock's times, a passing reported out of order); when
// they go on from it, the device changed its clock there. A port that was lost and opened again
// may bring a new clock: its first time decides at once, and there a time that came far later
// than the old clock says is of a new one. A clock reset at the heat start is judged the same way:
// a time of the new clock, or of the old one (a device that refused or ignored the reset). After a
// reset soon after another one a time may fit both, the new clock and the old one as a moment
// before the heat's zero: it is held until the next times show which clock the device runs. The
// heat's zero is the steady moment of its start; a reset sent later only tells where the device's
// clock may start again, and the times of either clock are counted from that zero.
// Pure logic: steady times come in as arguments. Threads: none; the owner guards it.

#include <QtGlobal>
#include <deque>
#include <vector>

class TDecoder_Clock {
public:
    // How far a time may lie after its arrival on the clock: serial and thread delay.
    static constexpr qint64 kAheadMs = 1000;
    // A device clock may run this much faster or slower than the PC's (1/50 = 2 %): a time may lie
    // ahead by that share of the steady time since the clock was last seen on time.
    static constexpr qint64 kDriftDivisor = 50;
    // Where the first times after a reopened port decide, and where a time continues a held one
    // rather than the old clock: a time this much later than the old clock says is of a new one.
    static constexpr qint64 kLateMs = 8000;
    // How far below a device time that arrived within the last kRecentMs a passing may lie:
    // passings of several cars are reported out of order.
    static constexpr qint64 kBackMs = 3000;
    static constexpr qint64 kRecentMs = 5000;
    // After a reset was sent: times of the old clock timed this long after it mean the device
    // kept it.
    static constexpr qint64 kResetWaitMs = 3000;
    static constexpr int kMaxHeld = 32;

    // A held time decided by later times.
    struct TDecision {
        quint32 HoldId = 0;
        qint64 Time = 0;       // the device time
        bool Counts = false;   // on a clock of the device after all; else it was a bad frame
        bool NewClock = false; // counts on the clock just taken (false: on the old one)
        // Fitted both the clock a reset started and the old one as a moment before the heat's
        // zero: counts on the reset's clock, or lies before the zero.
        bool AtReset = false;
    };

    struct TResult {
        bool Doubtful = false; // held under HoldId
        quint32 HoldId = 0;
        bool BeforeReset = false; // the old clock's time of a moment before the reset: never counts
        // Doubtful as well: it fits both the clock the reset starts and the old one before the
        // heat's zero (a reset soon after another one); the next times tell.
        bool EitherClock = false;
        bool Changed = false;     // the device changed its clock: the heat's base moves by Shift
        qint64 Shift = 0;
        bool Outage = false;  // the change was taken at once, the device having been away
        bool SetBase = false; // the heat's base is Base from now on (a reset was judged): the device
                              // time of the heat's zero on the clock (negative for a later restart)
        qint64 Base = 0;
        bool ResetTook = false;    // the first time of the clock that the reset started
        bool ResetIgnored = false; // the device kept its clock through the reset
        std::vector<TDecision> Decided;
    };

    // Relates a device time that arrived at steady time now.
    TResult Offer(qint64 t, qint64 now);
    // The device's port was opened again, or the device was away: its next time may take a new
    // clock at once.
    void MarkSuspect() { FSuspect = true; }
    // A heat starts at steady time now: its zero, and a reset of the device's clock to follow.
    void MarkHeatStart(qint64 now);
    // A reset of the device's clock was sent at steady time now. After a heat start was marked it
    // only says where the device's clock may start again (false). Without one it is the zero as
    // well (true), unless one was begun within the reset wait before.
    bool BeginReset(qint64 now);
    // The device confirmed at steady time now the reset sent before: its clock read 0 at the
    // reset (at now when none was sent). Held times are decided as bad frames (into decided);
    // base is the device time of the heat's zero on the new clock, known (true) when a zero was
    // marked; 0 is a base like any other then.
    bool ResetConfirmed(qint64 now, qint64& base, std::vector<TDecision>& decided);
    // The device refused the reset and keeps its clock; the base at the heat's zero when known
    // (true). Times held between the reset's clock and the old one lay before the zero (into
    // decided).
    bool ResetRefused(qint64& base, std::vector<TDecision>& decided);
    // Forgets the device's clock (a new connection, a new start).
    void Forget();

    bool ResetPending() const { return FResetPending; }

private:
    struct THeld {
        quint32 Id = 0;
        qint64 Time = 0;
        qint64 Arrival = 0;
        bool EitherClock = false; // fitted the reset's clock and the old one before the zero
    };
    struct TSeen {
        qint64 Time = 0;
        qint64 Arrival = 0;
    };
    // t at now lies on the clock with offset (last seen on time at steady onTime), not below
    // floor and at most maxLate behind.
    static bool FitsClock(qint64 t, qint64 now, qint64 offset, qint64 onTime, qint64 floor, qint64 maxLate);
    // The lowest time that still fits the clock at now: below the last one only when times arrived
    // lately.
    qint64 Floor(qint64 now);
    // A new clock from offset at steady onTime with last as its last time.
    void NewClock(qint64 offset, qint64 onTime, qint64 last);
    void Take(qint64 t, qint64 now);
    void DecideHeld(TResult& result, qint64 confirming);
    // Takes the clock that t continues from a held time, if one does.
    bool ContinueHeld(qint64 t, qint64 now, TResult& result);
    quint32 Hold(qint64 t, qint64 now, TResult& result, bool eitherClock = false);
    void DropHeld(std::vector<TDecision>& decided);
    // The reset's clock was taken: the times held between it and the old one count on it.
    void CountHeldAtReset(TResult& result);
    // The device keeps the old clock: the times held between it and the reset's lay before the
    // heat's zero.
    void HeldBeforeReset(std::vector<TDecision>& decided);
    // The heat's zero at now, a reset to follow (sent: already on its way).
    void SetZero(qint64 now, bool sent);

    bool FKnown = false;
    // The device time minus the steady time of its least late arrival; FOnTime is when a time last
    // arrived that close to it.
    qint64 FOffset = 0;
    qint64 FOnTime = 0;
    qint64 FLast = 0;          // the last device time on the clock
    std::deque<TSeen> FRecent; // the times on the clock that arrived within kRecentMs
    bool FSuspect = false;
    bool FResetPending = false;
    bool FResetMarked = false; // FZeroSteady and FResetSteady are set
    bool FResetSent = false;   // a reset was sent since the heat's zero, at FResetSteady
    qint64 FResetSteady = 0;   // where the device's clock starts again after the reset
    // A heat start marked the zero; resets sent after it keep it.
    bool FHeatMarked = false;
    qint64 FZeroSteady = 0;
    // The device's clock started again after the heat's zero; its base was given then.
    bool FRestarted = false;
    // The reset was refused before any time was known: the first time takes its base at the reset.
    bool FBaseAtReset = false;
    std::vector<THeld> FHeld;
    quint32 FNextHoldId = 1;
};
