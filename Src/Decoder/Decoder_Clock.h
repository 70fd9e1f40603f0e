#pragma once
// The clock of one timing device, related to the PC's steady clock: while the device runs on one
// clock, device time = steady time of the moment + offset. The device's possible clocks:
// - the one it ran on;
// - one a reset started, at the moment the reset went out (a heat start marks where it will);
// - one it started at a power-on or on a reopened port, never before the silence that preceded its
//   first time and never before the last time it showed on the clock before.
// A reading of the waiting times puts each on one of these clocks: the first ones on the clock the
// device ran on, from one of them on, on a new one. A reading holds when every time fits its clock:
// - its moment lies not after its arrival, and
// - it is late by no more than serial and thread delay, plus the silence before its batch (what a
//   held line, a stalled program or a port read late kept; frames without a time end the silence as
//   they come, or, when no reading holds otherwise, as the batch before them came, for they may
//   have been held as well), plus 5 s when a later time of its clock arrived before it (a passing
//   reported out of order); and
// - the clock's times are not late together: two times of separate batches, reported in order, that
//   agree with each other but not with the clock show another clock.
// A time counts when every reading that holds puts it on the same clock at the same moment. A clock
// started at a restart has its offset from its times, settled once two of them agree. Anything else
// waits for later times; the heat's end decides what still waits by the reading that asks the
// fewest excuses. A time that fits none of the clocks is a bad frame. A batch whose least late time
// lies a little off the latest times of a clock known from its own may be on a clock that went on
// from another value (a device that kept its time through a power cut, roughly): it waits, and a
// later time lying off alike shows that clock.
// Pure logic: steady times come in as arguments. Threads: none; the owner guards it.

#include <QtGlobal>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

class TDecoder_Clock {
public:
    // Serial and thread delay a time may have without other excuse; a clock known from its times
    // may also show a time this far ahead of its arrival.
    static constexpr qint64 kOnTimeMs = 1000;
    // A passing reported after later ones may come this much later still.
    static constexpr qint64 kOutOfOrderMs = 5000;
    // A device clock may run this much faster or slower than the PC's (1/50 = 2 %).
    static constexpr qint64 kDriftDivisor = 50;
    // Arrivals this close to each other came together (a backlog read in pieces).
    static constexpr qint64 kTogetherMs = 250;
    // Two times of one clock whose device time minus arrival agree this closely came equally late:
    // on time, as most times come.
    static constexpr qint64 kAgreeMs = 100;
    // Times this late on a clock come now and then; two of separate batches, equally late, show
    // another clock.
    static constexpr qint64 kLateMs = 250;
    // Two readings that put a time at moments this close agree.
    static constexpr qint64 kNearMs = 100;
    // A heat's zero on a clock of unknown drift whose latest time lies more than this before it is
    // placed from its times after it as well, once they came kZeroSettleMs after it (or as long
    // after it as the latest time lay before). The passings on that clock wait for it.
    static constexpr qint64 kZeroSureMs = 500;
    static constexpr qint64 kZeroSettleMs = 3000;
    // A time after the zero that puts it this close to where the times before did settles it there.
    static constexpr qint64 kZeroAgreeMs = 5;
    // Times after the zero that came on time, the least late of which tell where it lies.
    static constexpr size_t kZeroTimes = 3;
    // A reset's clock starts this soon after the reset went out.
    static constexpr qint64 kResetDelayMs = 100;
    // Times of the clock before the reset, this long after it, show that the device kept it.
    static constexpr qint64 kResetWaitMs = 3000;
    // The offset of the clock the device runs on is taken from its times of this long.
    // The drift of the clock the device runs on is taken from its times of up to this long.
    static constexpr qint64 kHistoryMs = 120000;
    static constexpr int kMaxHeld = 256;
    // Times decided behind ones that still wait; beyond, those are decided by the likeliest reading.
    static constexpr int kMaxDecidedBehind = 32;

    // One of the device's clocks; Id 0 is none.
    struct TClockInfo {
        int Id = 0;
        qint64 Offset = 0; // device time minus steady time
        bool FromReset = false;
        qint64 ResetAt = 0; // FromReset: steady time it read 0
    };

    // A waiting time decided by later ones.
    struct TDecision {
        quint32 HoldId = 0;
        qint64 Time = 0;
        bool Counts = false; // on a clock of the device; else a bad frame
        int Clock = 0;
        bool Forced = false; // decided by the heat's end, not by the device's times
        bool Early = false;  // before the heat's start: no time of it
    };

    struct TResult {
        enum TVerdict { vCounts, vWaits, vBad, vEarly };
        TVerdict Verdict = vCounts;
        int Clock = 0;      // vCounts: the clock it is on
        quint32 HoldId = 0; // vWaits
        std::vector<TDecision> Decided;
        // Clocks the device changed to, in order; each with the one before and its offset then.
        struct TChange {
            TClockInfo From;
            TClockInfo To;
        };
        std::vector<TChange> Changes;
        bool ResetTook = false;    // the clock a reset started took over
        bool ResetIgnored = false; // the device kept its clock through the reset
        // A waiting time was a bad frame.
        bool BadDecided = false;
        // vWaits: the time waits for the heat's zero to be placed on its clock.
        bool ForZero = false;
        // The heat's zero placed on clock ZeroClock by times after it: that clock's time there.
        std::optional<qint64> ZeroAt;
        int ZeroClock = 0;
    };

    // A device time whose bytes arrived at steady time arrival; passing: it is a passing's (else a
    // status or time record's, which makes no passing).
    TResult Offer(qint64 t, qint64 arrival, bool passing = true);
    // Bytes of the device arrived at steady time arrival.
    void Heard(qint64 arrival);
    // The program listens to the device from steady time at on: nothing it sent before its
    // first times can have waited longer.
    void Listening(qint64 at);
    // The heat's zero at steady time zero: times count from there, so a clock's offset must be
    // known before its times count. On a clock of unknown drift last seen long before, or known
    // only from a reset long before, the zero waits for the clock's times after it, and so do the
    // times on that clock.
    void MarkZero(qint64 zero);
    // The reset went out at steady time at: its clock reads 0 from about then.
    void ResetSent(qint64 at);
    // The device confirmed the reset (at steady time at): its clock started at the reset, or at
    // its answer when none was sent. No time of the clock before lies after the reset.
    TResult ResetConfirmed(qint64 at);
    // The device refused the reset and keeps its clock.
    TResult ResetRefused();
    // Decides every waiting time by the reading that asks the fewest excuses (the heat's end).
    TResult DecideAll();
    // Forgets the device's clock (a new connection, a new start); the zero stays.
    void Forget();

    // A reset went out whose clock no time showed yet.
    bool ResetPending() const;
    std::optional<qint64> Zero() const { return FZero; }
    // The clock the device runs on, when known.
    std::optional<TClockInfo> Current() const;
    // The offset of the clock the device runs on at steady time at (the heat's zero), along its
    // drift, when known.
    std::optional<qint64> OffsetAt(qint64 at) const;
    // Times that wait for the device's later times.
    int WaitingCount() const;

private:
    struct TTime {
        quint32 HoldId = 0;
        qint64 T = 0;
        qint64 Arrival = 0;
        // The device was last heard here (frames without a time) before this time's batch; or here,
        // should those frames have been held on their way as well.
        qint64 Silent = 0;
        qint64 SilentIfHeld = 0;
        quint32 Batch = 0;
        bool Passing = true;
        bool Decided = false; // decided while times before it still wait
        int Clock = 0;        // decided: the clock it counts on
    };
    // A clock a reading puts times on.
    struct TCandidate {
        enum TKind {
            kCurrent, // the one the device ran on
            kReset,   // started by the reset at ResetAt
            kRestart, // started at 0 after the last time on the clock before
            kResumed, // went on from another value then (only when nothing else fits)
        };
        TKind Kind = kCurrent;
        qint64 Offset = 0; // at steady time OffsetAt; it moves by Rate per ms (drift)
        qint64 OffsetAt = 0;
        double Rate = 0;
        bool Settled = false;
        qint64 ResetAt = 0;
        qint64 OnTime = 0; // steady time it was last seen on time: unknown drift grows from there
        qint64 OffsetFor(qint64 arrival) const { return Offset + qint64(Rate * double(arrival - OffsetAt)); }
        // Steady time the clock began: a reset's, a restart's at 0, a resumed one's at its least
        // late time.
        qint64 Began() const {
            if (Kind == kReset)
                return ResetAt;
            if (Kind == kRestart)
                return qint64((Rate * double(OffsetAt) - double(Offset)) / (1 + Rate));
            return OnTime;
        }
    };
    // Times [0, Switch) on the current clock, [Switch, Switch2) on New, the rest on New2 (a
    // second restart, or the reset's clock after a restart). Before the device's first clock is
    // known, Current is the one its first times show.
    struct TReading {
        static constexpr size_t kNone = ~size_t(0);
        size_t Switch = 0;
        TCandidate New;
        size_t Switch2 = kNone;
        TCandidate New2;
        TCandidate Current;
        int Excuses = 0;              // times late beyond serial and thread delay
        int LateBatches = 0;          // batches none of whose times came without an excuse
        qint64 Lateness = 0;          // by how much in all
        int Restarts = 0;             // clocks started that no reset asked for
        bool CurrentSettled = false;  // the current clock's offset is known with its times here
        std::vector<bool> OnPrevious; // of the times before Switch: one the clock before took
        bool FramesHeld = false;      // frames without a time may have been held too
    };
    struct TPlace {
        bool Known = false; // the clock's offset is settled
        qint64 Moment = 0;
    };
    struct TFit {
        int Excuses = 0;
        qint64 Lateness = 0;
        int LateBatches = 0;
    };

    // The drift of a clock from its times (in arrival order) that came on time, 0 when they span
    // too short a while.
    static double RateOf(const std::vector<const TTime*>& times, qint64 span);
    // The current clock's times of the last minutes, in arrival order.
    std::vector<const TTime*> RecentTimes() const;
    // The highest offset the current clock's recent times show at steady time at along rate.
    qint64 LeastLateOffset(double rate, qint64 at) const;
    // The current clock as a candidate: its offset from its least late times, its drift from
    // times that came on time in the first and second half of them.
    TCandidate CurrentCandidate() const;
    // overtaken: a higher time of its clock came before it; fresh: the latest moment the device is
    // known to have sent something before it.
    bool Fits(const TTime& x, const TCandidate& c, bool overtaken, qint64 fresh, TFit& fit) const;
    // Whether times on c hold: each fits, and no two came equally late. priorMax: the highest time
    // of the clock before them; priorMoment: the latest moment of a time before them.
    bool Holds(const std::vector<const TTime*>& times, const TCandidate& c, qint64 priorMax, qint64 priorMoment,
               bool framesHeld, TFit& fit) const;
    // Two times of separate batches, each reported in order (no higher time, priorMax among them,
    // came before it), that agree: their offset.
    std::optional<qint64> AgreeingPair(const std::vector<const TTime*>& times, qint64 priorMax) const;
    // The readings of a level: 0 one change of clock, 1 two (the second a restart or the reset's),
    // 2 one to a clock that went on from another value, alone or beside the reset's clock.
    std::vector<TReading> Readings(const std::vector<TTime>& times, int level) const;
    bool ReadingHolds(const std::vector<TTime>& times, TReading& reading) const;
    // How a time lies against the latest batches of the clock the device runs on, along any drift
    // since: 1 ahead of all of them by more than kLateMs (a few seconds at most), -1 behind all of
    // them so, else 0.
    int OffRecent(const TTime& x) const;
    // The first waiting time of its batch, reported in order, whose batch lies off the latest
    // times of a clock known from its own: the clock may have gone on from another value there.
    std::optional<size_t> Jumped(const std::vector<TTime>& times) const;
    // The least late of the waiting times of the batch of the one at j, from it on.
    static size_t LeastLateOfBatch(const std::vector<TTime>& times, size_t j);
    // The readings of the times that hold, the strict ones when any (only those: strict).
    std::vector<TReading> Holding(const std::vector<TTime>& times, bool strict = false) const;
    TPlace Place(const TTime& x, size_t index, const TReading& reading) const;
    // Decides what the waiting times allow; forced: every one, by the reading with fewest excuses.
    void Decide(TResult& result, bool forced);
    // Decides the waiting time at index on the reading's clock for it.
    void DecideOne(TResult& result, const TReading& reading, size_t index, bool forced);
    // Takes the decided times at the front onto their clocks.
    void TakeDecided(TResult& result);
    void TakeOnCurrent(const TTime& x, TResult& result);
    // The clock a reading's new part (waiting times [from, to)) is on: one some of them or others
    // (within kNearMs) were decided on already, or a new one, known from now on.
    int PendingClock(const TCandidate& c, size_t from, size_t to, TResult& result);
    // The pending clock of id becomes the one the device runs on.
    void Adopt(int id, TResult& result);
    // The current clock's times after the zero, in order; those of them that came on time.
    std::vector<const TTime*> AfterZero() const;
    std::vector<const TTime*> OnTimeAfterZero() const;
    // The highest offset at the zero that a time before it (or the reset before it) and one of
    // after put there, and the drift between them.
    struct TAcross {
        qint64 Offset = 0;
        double Rate = 0;
    };
    std::optional<TAcross> AcrossZero(const std::vector<const TTime*>& after) const;
    // The offset at the zero from the times before it and those after it that came on time.
    qint64 OffsetAcrossZero(const std::vector<const TTime*>& onTime) const;
    // Opens the zero on the current clock: its place waits for the clock's times after it.
    void OpenZero(qint64 age, qint64 offset);
    // Places the open zero at offset, or higher where a time's lead demands, and decides the times
    // that waited for it.
    void SettleZero(TResult& result, qint64 offset);
    // Places the open zero, if any, where the times that came tell.
    void SettleZeroWithWhatCame(TResult& result);
    // A clock of times from their least late one along their drift; settled when two agree.
    TCandidate FromTimes(const std::vector<const TTime*>& times, TCandidate::TKind kind) const;
    TCandidate ResetCandidate() const;
    void NoteBatch(qint64 arrival, bool time);
    // Waiting times not decided yet.
    int Undecided() const;

    static constexpr qint64 kLongAgo = std::numeric_limits<qint64>::min() / 4;
    bool FKnown = false;
    TClockInfo FCurrent;
    int FNextId = 1;
    bool FCurrentSettled = false;
    std::deque<TTime> FRecent;     // the current clock's times of the last minutes, in arrival order
    TCandidate FCurrentCandidate;  // the current clock as judged from them
    qint64 FLastMoment = kLongAgo; // the latest moment of a time on the current clock
    qint64 FHighest = kLongAgo;    // the highest device time on it
    // Clocks times were decided on while times before them still wait, in the order they were
    // found.
    struct TPending {
        TClockInfo Info;
        TCandidate Candidate;
    };
    std::vector<TPending> FPending;
    // The clock before the current one: a passing of it reported late may still come, of a
    // moment before Until.
    struct TPrevious {
        TClockInfo Info;
        TCandidate Candidate;
        qint64 Until = 0;
    };
    std::optional<TPrevious> FPrevious;
    std::vector<TTime> FWaiting;
    quint32 FNextHoldId = 1;
    // Batches: arrivals less than kTogetherMs apart.
    qint64 FHeardLast = 0;
    bool FHeardAny = false;
    qint64 FHeard = kLongAgo;       // the last batch of frames without a time
    qint64 FHeardIfHeld = kLongAgo; // the same, should each such batch have been held
    qint64 FBatchBefore = kLongAgo; // the last arrival of the batch before the current one
    bool FBatchTimes = false;       // the current batch holds a time
    qint64 FBatchSilent = kLongAgo;
    qint64 FBatchSilentIfHeld = kLongAgo;
    quint32 FBatch = 0;
    std::optional<qint64> FZero;
    // A reset whose clock the device may take: where it reads 0; and whether the device confirmed it.
    std::optional<qint64> FReset;
    bool FResetConfirmed = false;
    // The device's clock started again after the heat's zero.
    bool FRestarted = false;
    // The zero waits for times after it on clock FZeroClock, whose latest time lay FZeroAge before
    // it and put its offset there at FZeroOffset; the times decided on that clock meanwhile.
    bool FZeroOpen = false;
    int FZeroClock = 0;
    qint64 FZeroAge = 0;
    qint64 FZeroOffset = 0;
    std::vector<TDecision> FZeroHeld;
    // No time of the zero's clock came before it, only a reset here: the clock read 0 there at the
    // earliest. Without a clock known at the zero, the first clock its times show opens the zero.
    std::optional<qint64> FZeroReset;
};
