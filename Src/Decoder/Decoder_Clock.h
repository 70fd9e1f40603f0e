#pragma once
// The clock of one timing device, related to the PC's steady clock. While the device runs on one
// clock, device time minus steady time at arrival stays at most the clock's offset (within drift):
// the offset is that of its least late times. The evidence for each time: its device time, its
// arrival, the times that arrived with it (a batch: arrivals less than kTogetherMs apart), whether
// the program ran meanwhile (its threads' turns; a gap is a stall), a reopened port and a reset.
// The rule:
// - A time fits the clock when it is not ahead of its arrival (beyond drift), not clearly below
//   the device's recent times and on time: at most as late as a passing reported out of order,
//   or held by the program itself (its moment lies in a stall that ended just before it arrived).
//   It counts at once.
// - Any other time is held until a time of a later batch tells. One that fits the clock makes the
//   held times data held on its way (those between the clock's times; held data arrives at once
//   and catches up) or bad frames. One that goes on from a held batch's clock shows the device
//   changed its clock there: times that arrive together are related by their device times, the
//   newest is the least late, so the batch's newest sets the new clock and its times count on it.
//   That newest may itself have been held as long as the line was silent before the batch.
//   A restarted device sends its times one by one, each as late as the one before, so its second
//   time goes on from its first. Only a time that cannot itself be held data goes on from a batch:
//   one the device's own traffic overtook (something of it arrived after the time's moment on the
//   clock), or one off the clock.
// - After a reopened port the first time decides at once: off the clock it starts a new one.
//   What came with the port's opening (an adapter's backlog) is a batch like any other.
// - A reset is a clock the device may change to: a time on it takes it, a time of the old clock
//   after the heat's zero keeps the old one, a time that fits both (the old clock's moment before
//   the zero) is held until the next times tell. A device back on a reopened port that was sent
//   no reset runs the clock it came back on.
// The heat's zero is the steady moment of its start; its base, the device time at the zero, is
// given once per clock the heat counts on.
// Pure logic: steady times come in as arguments. Threads: none; the owner guards it.

#include <QtGlobal>
#include <deque>
#include <optional>
#include <vector>

class TDecoder_Clock {
public:
    // How far a time may lie after its arrival on the clock: serial and thread delay.
    static constexpr qint64 kAheadMs = 1000;
    // A device clock may run this much faster or slower than the PC's (1/50 = 2 %): a time may lie
    // ahead or late by that share of the steady time since the clock was last seen on time.
    static constexpr qint64 kDriftDivisor = 50;
    // Where a reset's clock is told from a clock of its own on a reopened port, and how late a
    // reset's confirmation may come.
    static constexpr qint64 kLateMs = 8000;
    // How far below a device time that arrived within the last kRecentMs a passing may lie:
    // passings of several cars are reported out of order.
    static constexpr qint64 kBackMs = 3000;
    static constexpr qint64 kRecentMs = 5000;
    // A time this late is on time: reported out of order, plus serial and thread delay.
    static constexpr qint64 kOnTimeMs = kBackMs + kAheadMs;
    // Arrivals this close to each other came together (a backlog is read in pieces).
    static constexpr qint64 kTogetherMs = 500;
    // What arrives this soon after a port opened again was kept for it.
    static constexpr qint64 kOpeningMs = 100;
    // The decoder's threads turn at least every 5 s (the watchdog's period): a longer gap in which
    // nothing of the program ran is a stall.
    static constexpr qint64 kStallMs = 6000;
    // After a reset was sent: times of the old clock timed this long after it mean the device
    // kept it.
    static constexpr qint64 kResetWaitMs = 3000;
    // Held times: a line held back a minute with many cars.
    static constexpr int kMaxHeld = 256;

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
        bool Changed = false; // the device changed its clock: the heat's base moves by Shift
        qint64 Shift = 0;
        bool SetBase = false; // the heat's base is Base from now on (a reset was judged): the device
                              // time of the heat's zero on the clock (negative for a later restart)
        qint64 Base = 0;
        bool ResetTook = false;    // the first time of the clock that the reset started
        bool ResetIgnored = false; // the device kept its clock through the reset
        std::vector<TDecision> Decided;
    };

    // Relates a device time whose bytes arrived at steady time arrival.
    TResult Offer(qint64 t, qint64 arrival);
    // The program ran at steady time now: a turn of the decoder's thread.
    void MarkRan(qint64 now);
    // Bytes of the device arrived at steady time now (the program ran then too).
    void MarkHeard(qint64 now);
    // The device's port was opened again at steady time reopened, or the device was away (no
    // time: nothing can have been kept for it): its next time may take a new clock at once.
    void MarkSuspect(std::optional<qint64> reopened = std::nullopt);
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
        quint32 Batch = 0;
        qint64 Silent = 0;        // the line was silent from here to the time's batch
        bool EitherClock = false; // fitted the reset's clock and the old one before the zero
    };
    struct TSeen {
        qint64 Time = 0;
        qint64 Arrival = 0;
    };
    // t at now lies on the clock with offset (last seen on time at steady onTime), not below
    // floor and at most maxLate behind.
    static bool FitsClock(qint64 t, qint64 now, qint64 offset, qint64 onTime, qint64 floor, qint64 maxLate);
    // t at now fits the device's clock by the rule above.
    bool OnClock(qint64 t, qint64 now);
    // The lowest time that still fits the clock at now: below the last one only when times arrived
    // lately.
    qint64 Floor(qint64 now);
    // A new clock from offset at steady onTime with last as its last time.
    void NewClock(qint64 offset, qint64 onTime, qint64 last);
    void Take(qint64 t, qint64 now);
    void DecideHeld(TResult& result, qint64 confirming);
    // Takes the clock that t continues from a held batch, if one does.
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
    // Gives the heat's base on the current clock when it is still due.
    void GiveBase(TResult& result);

    bool FKnown = false;
    // The device time minus the steady time of its least late arrival; FOnTime is when a time last
    // arrived that close to it.
    qint64 FOffset = 0;
    qint64 FOnTime = 0;
    qint64 FLast = 0;          // the last device time on the clock
    std::deque<TSeen> FRecent; // the times on the clock that arrived within kRecentMs
    // The batch of the last time and its last arrival.
    quint32 FBatch = 0;
    qint64 FBatchArrival = 0;
    // The device's bytes arrive in clusters (arrivals less than kTogetherMs apart): the current
    // one's last arrival, and the last arrival before it.
    qint64 FHeardLast = 0;
    qint64 FHeardBefore = 0;
    // The program's last sign of running, and its last stall.
    std::optional<qint64> FRan;
    qint64 FStallFrom = 0;
    qint64 FStallTo = 0;
    // Set while the next time may take a new clock at once: the moment the port opened again (far
    // in the past when the device was only away).
    std::optional<qint64> FSuspect;
    bool FResetPending = false;
    bool FResetSent = false; // a reset was sent since the heat's zero, at FResetSteady
    qint64 FResetSteady = 0; // where the device's clock starts again after the reset
    // A zero was set (FZeroSteady and FResetSteady hold it); a heat start marked it, and resets
    // sent after it keep it.
    bool FZeroSet = false;
    bool FHeatMarked = false;
    qint64 FZeroSteady = 0;
    // The device's clock started again after the heat's zero.
    bool FRestarted = false;
    // The heat's base is still to be taken from the device's clock at its next time.
    bool FBaseDue = false;
    std::vector<THeld> FHeld;
    quint32 FNextHoldId = 1;
};
