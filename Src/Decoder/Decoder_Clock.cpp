#include "Decoder_Clock.h"

#include <QDebug>
#include <algorithm>
#include <map>
#include <utility>

namespace {
constexpr size_t kMaxRecent = 256;
// Drift is read from times this far apart at least.
constexpr qint64 kDriftSpanMs = 20000;
// The offset at a moment this close to the clock's latest time follows a rough drift, read from
// times this far apart at least: along none, its oldest times would set it.
constexpr qint64 kZeroNearMs = 5000;
constexpr qint64 kZeroDriftSpanMs = 10000;
// The latest batches of a clock that tell where a time of it should lie.
constexpr size_t kJumpYardstick = 4;
// A clock may go on from another value this near where the one before reads.
constexpr qint64 kJumpMs = 5000;
} // namespace

std::optional<TDecoder_Clock::TClockInfo> TDecoder_Clock::Current() const {
    if (!FKnown)
        return std::nullopt;
    TClockInfo info = FCurrent;
    info.Offset = FCurrentCandidate.Offset;
    return info;
}

std::optional<qint64> TDecoder_Clock::OffsetAt(qint64 at) const {
    if (!FKnown)
        return std::nullopt;
    if (FCurrentCandidate.Rate != 0 || FRecent.empty() || std::abs(at - FRecent.back().Arrival) > kZeroNearMs)
        return FCurrentCandidate.OffsetFor(at);
    const double rate = RateOf(RecentTimes(), kZeroDriftSpanMs);
    if (rate == 0)
        return FCurrentCandidate.OffsetFor(at);
    return LeastLateOffset(rate, at);
}

std::vector<const TDecoder_Clock::TTime*> TDecoder_Clock::RecentTimes() const {
    std::vector<const TTime*> recent;
    for (const TTime& x : FRecent)
        recent.push_back(&x);
    return recent;
}

qint64 TDecoder_Clock::LeastLateOffset(double rate, qint64 at) const {
    qint64 offset = std::numeric_limits<qint64>::min();
    for (const TTime& x : FRecent)
        offset = std::max(offset, x.T - x.Arrival + qint64(rate * double(at - x.Arrival)));
    return offset;
}

bool TDecoder_Clock::ResetPending() const {
    return FReset && std::none_of(FPending.begin(), FPending.end(), [](const TPending& p) { return p.Info.FromReset; });
}

int TDecoder_Clock::Undecided() const {
    return int(std::count_if(FWaiting.begin(), FWaiting.end(), [](const TTime& x) { return !x.Decided; }));
}

int TDecoder_Clock::WaitingCount() const {
    return Undecided() + int(FZeroHeld.size());
}

double TDecoder_Clock::RateOf(const std::vector<const TTime*>& times, qint64 span) {
    // Times that came on time: two in a row, of separate batches and in order, that agree.
    std::vector<const TTime*> onTime;
    const TTime* previous = nullptr;
    qint64 highest = kLongAgo;
    for (const TTime* x : times) {
        if (x->T < highest)
            continue;
        highest = x->T;
        if (previous && previous->Batch != x->Batch &&
            std::abs((x->T - x->Arrival) - (previous->T - previous->Arrival)) <=
                kAgreeMs + (x->Arrival - previous->Arrival) / kDriftDivisor) {
            if (onTime.empty() || onTime.back() != previous)
                onTime.push_back(previous);
            onTime.push_back(x);
        }
        previous = x;
    }
    // The drift: between the least late of them in the first and in the last third, a third of
    // the span apart at least.
    if (onTime.size() < 2 || onTime.back()->Arrival - onTime.front()->Arrival < span)
        return 0;
    const qint64 third = (onTime.back()->Arrival - onTime.front()->Arrival) / 3;
    const TTime* early = nullptr;
    const TTime* late = nullptr;
    for (const TTime* x : onTime) {
        if (x->Arrival > onTime.front()->Arrival + third && x->Arrival < onTime.back()->Arrival - third)
            continue;
        const TTime*& best = x->Arrival <= onTime.front()->Arrival + third ? early : late;
        if (!best || x->T - x->Arrival > best->T - best->Arrival)
            best = x;
    }
    if (!early || !late || late->Arrival <= early->Arrival)
        return 0;
    const double rate =
        double((late->T - late->Arrival) - (early->T - early->Arrival)) / double(late->Arrival - early->Arrival);
    const double most = 1.0 / double(kDriftDivisor);
    return std::clamp(rate, -most, most);
}

TDecoder_Clock::TCandidate TDecoder_Clock::CurrentCandidate() const {
    TCandidate c = FCurrentCandidate;
    if (FRecent.empty())
        return c;
    const qint64 latest = FRecent.back().Arrival;
    c.Rate = RateOf(RecentTimes(), kDriftSpanMs);
    // The offset now: that of the least late time, carried on by the drift; never below what was
    // known of the clock before (a reset's moment, an earlier least late time).
    c.Offset = std::max(FCurrentCandidate.Offset + qint64(c.Rate * double(latest - FCurrentCandidate.OffsetAt)),
                        LeastLateOffset(c.Rate, latest));
    c.OffsetAt = latest;
    return c;
}

std::optional<qint64> TDecoder_Clock::AgreeingPair(const std::vector<const TTime*>& times, qint64 priorMax) const {
    // The times reported in order (none of the clock with a higher device time came before),
    // by their device time minus arrival.
    std::vector<std::pair<qint64, quint32>> inOrder;
    qint64 highest = priorMax;
    for (const TTime* x : times) {
        if (x->T >= highest)
            inOrder.emplace_back(x->T - x->Arrival, x->Batch);
        highest = std::max(highest, x->T);
    }
    std::sort(inOrder.begin(), inOrder.end());
    for (size_t i = 0; i < inOrder.size(); ++i)
        for (size_t k = i + 1; k < inOrder.size() && inOrder[k].first - inOrder[i].first <= kAgreeMs; ++k)
            if (inOrder[k].second != inOrder[i].second)
                return inOrder[k].first;
    return std::nullopt;
}

bool TDecoder_Clock::Fits(const TTime& x, const TCandidate& c, bool overtaken, qint64 fresh, TFit& fit) const {
    const qint64 late = x.Arrival - (x.T - c.OffsetFor(x.Arrival));
    const qint64 drift = std::max<qint64>(0, x.Arrival - c.OnTime) / kDriftDivisor;
    // A clock known from its times may show one a little ahead: its least late time came a little
    // late. A reset's clock starts no sooner than the reset goes out (its moment is taken then), a
    // restart's at its least late time.
    const qint64 ahead = c.Kind == TCandidate::kCurrent ? kOnTimeMs : 0;
    if (late < -(ahead + drift))
        return false;
    const qint64 onTime = kOnTimeMs + drift;
    if (late <= onTime)
        return true;
    // Held on its way: nothing the device sent after it came before it.
    const qint64 held = std::max<qint64>(0, x.Arrival - fresh);
    const qint64 outOfOrder = overtaken ? kOutOfOrderMs : 0;
    if (late > onTime + held + outOfOrder)
        return false;
    ++fit.Excuses;
    fit.Lateness += late - onTime;
    return true;
}

bool TDecoder_Clock::Holds(const std::vector<const TTime*>& times, const TCandidate& c, qint64 priorMax,
                           qint64 priorMoment, bool framesHeld, TFit& fit) const {
    qint64 highest = priorMax;
    qint64 lastMoment = priorMoment; // of a time of an earlier batch: the device sent it then at least
    qint64 batchMoment = kLongAgo;
    std::optional<quint32> batch;
    // Batches whose least late time, reported in order, came later than times usually are. The
    // others of a batch may have waited behind it on a held line: only that one tells the clock.
    std::vector<const TTime*> late;
    const TTime* least = nullptr;
    qint64 leastLate = 0;
    bool leastLateIsLate = false;
    bool excused = false; // every time of the batch so far needed an excuse
    const auto endBatch = [&] {
        if (least && leastLateIsLate)
            late.push_back(least);
        least = nullptr;
        fit.LateBatches += excused ? 1 : 0;
    };
    for (const TTime* x : times) {
        if (x->Batch != batch) {
            endBatch();
            lastMoment = std::max(lastMoment, batchMoment);
            batchMoment = kLongAgo;
            batch = x->Batch;
            excused = true;
        }
        const bool overtaken = highest > x->T;
        const int excuses = fit.Excuses;
        if (!Fits(*x, c, overtaken, std::max(framesHeld ? x->SilentIfHeld : x->Silent, lastMoment), fit))
            return false;
        excused = excused && fit.Excuses > excuses;
        if (!overtaken) {
            // Drift as a good crystal shows it, not as much as a time may show.
            const qint64 drift = std::max<qint64>(0, x->Arrival - c.OnTime) / (4 * kDriftDivisor);
            const qint64 lateness = x->Arrival - (x->T - c.OffsetFor(x->Arrival));
            if (!least || lateness < leastLate) {
                least = x;
                leastLate = lateness;
                leastLateIsLate = lateness > kLateMs + drift;
            }
        }
        highest = std::max(highest, x->T);
        batchMoment = std::max(batchMoment, x->T - c.OffsetFor(x->Arrival));
    }
    endBatch();
    // Batches that came equally late, one after another, are on another clock.
    return !AgreeingPair(late, kLongAgo);
}

TDecoder_Clock::TCandidate TDecoder_Clock::ResetCandidate() const {
    TCandidate reset;
    reset.Kind = TCandidate::kReset;
    reset.Offset = -*FReset;
    reset.OffsetAt = *FReset;
    reset.ResetAt = *FReset;
    reset.OnTime = *FReset;
    reset.Settled = true;
    return reset;
}

std::vector<TDecoder_Clock::TReading> TDecoder_Clock::Readings(const std::vector<TTime>& times, int level) const {
    std::vector<TReading> readings;
    const size_t n = times.size();
    TCandidate restart;
    restart.Kind = TCandidate::kRestart;
    const auto add = [&](size_t at, const TCandidate& c, size_t at2, const TCandidate& c2) {
        TReading reading;
        reading.Switch = at;
        reading.New = c;
        reading.Switch2 = at2;
        reading.New2 = c2;
        readings.push_back(reading);
    };
    TCandidate resumed;
    resumed.Kind = TCandidate::kResumed;
    if (level == 0)
        add(n, {}, TReading::kNone, restart);
    // The second of two changes is looked for among the last times only.
    constexpr size_t kMaxTwice = 32;
    const size_t second = n > kMaxTwice ? n - kMaxTwice : 0;
    for (size_t j = 0; j < n; ++j) {
        // Without a clock yet the first time starts one: a restart at it is that one.
        std::vector<TCandidate> news;
        if (FReset)
            news.push_back(ResetCandidate());
        if (FKnown || j > 0)
            news.push_back(restart);
        if (level == 2) {
            // Alone, or after the reset's clock, or before it with two times at least (one was a
            // bad frame rather).
            add(j, resumed, TReading::kNone, restart);
            for (size_t k = std::max(j + 1, second); FReset && k < n; ++k) {
                if (k > j + 1)
                    add(j, resumed, k, ResetCandidate());
                add(j, ResetCandidate(), k, resumed);
            }
            continue;
        }
        for (const TCandidate& c : news) {
            if (level == 0) {
                add(j, c, TReading::kNone, restart);
                continue;
            }
            // The second a restart, or the reset's clock after a restart before it.
            for (size_t k = std::max(j + 1, second); k < n; ++k) {
                add(j, c, k, restart);
                if (FReset && c.Kind == TCandidate::kRestart)
                    add(j, c, k, ResetCandidate());
            }
        }
    }
    return readings;
}

bool TDecoder_Clock::ReadingHolds(const std::vector<TTime>& times, TReading& reading) const {
    TFit fit;
    std::vector<const TTime*> onCurrent;
    std::vector<const TTime*> onNew;
    std::vector<const TTime*> onNew2;
    reading.OnPrevious.assign(times.size(), false);
    for (size_t i = 0; i < times.size(); ++i) {
        const TTime& x = times[i];
        // A late passing of the clock before, that the current one cannot take.
        if (i < reading.Switch && FPrevious && x.Arrival <= FPrevious->Until + kOutOfOrderMs + 2 * kOnTimeMs &&
            x.T - FPrevious->Candidate.OffsetFor(x.Arrival) < FPrevious->Until + kOnTimeMs) {
            TFit none;
            if (Fits(x, FPrevious->Candidate, true, x.Silent, none) &&
                !Fits(x, FCurrentCandidate, true, x.Silent, none)) {
                reading.OnPrevious[i] = true;
                continue;
            }
        }
        (i < reading.Switch ? onCurrent : i < reading.Switch2 ? onNew : onNew2).push_back(&x);
    }
    qint64 lastMoment = FLastMoment;
    reading.Current = FCurrentCandidate;
    reading.CurrentSettled = FCurrentSettled;
    if (!FCurrentSettled && !onCurrent.empty()) {
        // Not known well yet: its offset from all its times, these among them.
        std::vector<const TTime*> all = RecentTimes();
        all.insert(all.end(), onCurrent.begin(), onCurrent.end());
        reading.Current = FromTimes(all, TCandidate::kRestart);
        reading.CurrentSettled = reading.Current.Settled;
    }
    if (!onCurrent.empty()) {
        const TCandidate& current = reading.Current;
        if (!Holds(onCurrent, current, FHighest, FLastMoment, reading.FramesHeld, fit))
            return false;
        // A reset the device took ends the clock before it.
        const bool resetTook =
            FReset && (FResetConfirmed || (!onNew.empty() && reading.New.Kind == TCandidate::kReset));
        for (const TTime* x : onCurrent) {
            const qint64 moment = x->T - current.OffsetFor(x->Arrival);
            if (resetTook && moment >= *FReset + kOnTimeMs)
                return false;
            lastMoment = std::max(lastMoment, moment);
        }
    }
    // The new clocks: each started after the last time on the clock before.
    bool after = FKnown || !onCurrent.empty(); // a clock ran before the part
    std::optional<qint64> began;               // where the new clock before the part began
    const auto holdsOn = [&](const std::vector<const TTime*>& part, TCandidate& c) {
        if (part.empty())
            return true;
        const bool constrained = std::exchange(after, true);
        // A reset's clock after a restart: the restart began before the reset, and its times
        // came before the reset's clock.
        if (c.Kind == TCandidate::kReset && began && (*began > c.ResetAt || lastMoment >= c.ResetAt + kOnTimeMs))
            return false;
        if (c.Kind == TCandidate::kRestart || c.Kind == TCandidate::kResumed) {
            // From 0 then, or from where it went on.
            c = FromTimes(part, c.Kind);
            if (constrained) {
                const qint64 from = lastMoment - kAgreeMs;
                if (c.Kind == TCandidate::kRestart && c.Began() < from)
                    return false;
                for (const TTime* x : part)
                    if (x->T - c.OffsetFor(x->Arrival) < from)
                        return false;
            }
        }
        if (std::any_of(part.begin(), part.end(), [](const TTime* x) { return x->T < 0; }))
            return false;
        if (!Holds(part, c, kLongAgo, lastMoment, reading.FramesHeld, fit))
            return false;
        for (const TTime* x : part)
            lastMoment = std::max(lastMoment, x->T - c.OffsetFor(x->Arrival));
        if (c.Kind != TCandidate::kReset)
            ++reading.Restarts;
        began = c.Began();
        return true;
    };
    if (!holdsOn(onNew, reading.New) || !holdsOn(onNew2, reading.New2))
        return false;
    reading.Excuses = fit.Excuses;
    reading.Lateness = fit.Lateness;
    reading.LateBatches = fit.LateBatches;
    return true;
}

TDecoder_Clock::TCandidate TDecoder_Clock::FromTimes(const std::vector<const TTime*>& times,
                                                     TCandidate::TKind kind) const {
    TCandidate c;
    c.Kind = kind;
    // The least late time, its lateness carried along the clock's drift.
    c.Rate = RateOf(times, kDriftSpanMs);
    const qint64 at = times.back()->Arrival;
    const auto lead = [&](const TTime* x) { return x->T - x->Arrival + qint64(c.Rate * double(at - x->Arrival)); };
    const TTime* best = times.front();
    for (const TTime* x : times)
        if (lead(x) > lead(best))
            best = x;
    c.Offset = best->T - best->Arrival;
    c.OnTime = best->Arrival;
    c.OffsetAt = c.OnTime;
    c.Settled = AgreeingPair(times, kLongAgo).has_value();
    return c;
}

int TDecoder_Clock::OffRecent(const TTime& x) const {
    // The least late time of each of the latest batches; not of one whose times lie more than
    // kOnTimeMs apart (a held line or a stalled program kept it).
    bool ahead = true;
    bool behind = true;
    size_t seen = 0;
    for (size_t end = FRecent.size(); end > 0 && seen < kJumpYardstick;) {
        size_t begin = end - 1;
        while (begin > 0 && FRecent[begin - 1].Batch == FRecent[end - 1].Batch)
            --begin;
        const auto [low, high] =
            std::minmax_element(FRecent.begin() + qsizetype(begin), FRecent.begin() + qsizetype(end),
                                [](const TTime& a, const TTime& b) { return a.T < b.T; });
        const auto r =
            std::max_element(FRecent.begin() + qsizetype(begin), FRecent.begin() + qsizetype(end),
                             [](const TTime& a, const TTime& b) { return a.T - a.Arrival < b.T - b.Arrival; });
        end = begin;
        if (high->T - low->T > kOnTimeMs)
            continue;
        ++seen;
        const qint64 lead = (x.T - x.Arrival) - (r->T - r->Arrival);
        const qint64 margin = kLateMs + std::abs(x.Arrival - r->Arrival) / kDriftDivisor;
        ahead = ahead && lead > margin && lead < kJumpMs;
        behind = behind && lead < -margin && lead > -kJumpMs;
    }
    return seen < kJumpYardstick ? 0 : ahead ? 1 : behind ? -1 : 0;
}

std::optional<size_t> TDecoder_Clock::Jumped(const std::vector<TTime>& times) const {
    // Only a clock whose own times agree tells; a reset's known from its answer alone does not.
    if (!FKnown || FRecent.size() < kJumpYardstick || FZeroOpen || !FPending.empty() ||
        !AgreeingPair(RecentTimes(), kLongAgo))
        return std::nullopt;
    // The first of its batch, by the least late time of it: of a held line's, the first is late
    // by the hold only.
    qint64 highest = FHighest;
    for (size_t j = 0; j < times.size(); ++j) {
        const TTime& x = times[j];
        if ((j == 0 ? FRecent.back().Batch : times[j - 1].Batch) != x.Batch && x.T > highest &&
            OffRecent(times[LeastLateOfBatch(times, j)]) != 0)
            return j;
        highest = std::max(highest, x.T);
    }
    return std::nullopt;
}

size_t TDecoder_Clock::LeastLateOfBatch(const std::vector<TTime>& times, size_t j) {
    size_t least = j;
    for (size_t k = j + 1; k < times.size() && times[k].Batch == times[j].Batch; ++k)
        if (times[k].T - times[k].Arrival > times[least].T - times[least].Arrival)
            least = k;
    return least;
}

std::vector<TDecoder_Clock::TReading> TDecoder_Clock::Holding(const std::vector<TTime>& times, bool strict) const {
    // One change of clock or two are read alike; one that went on from another value only when
    // nothing else reads, or from a time that lies off the clock's latest times: then two times
    // of separate batches that lie off alike show the clock went on from another value. Frames
    // without a time held on their way as well are read only when nothing else reads.
    const size_t jumped = strict ? TReading::kNone : Jumped(times).value_or(TReading::kNone);
    const auto offAlike = [&](const TReading& reading) {
        const TTime& y = times[LeastLateOfBatch(times, jumped)];
        const int off = OffRecent(y);
        for (size_t k = jumped + 1; k < std::min(reading.Switch, times.size()); ++k) {
            const TTime& x = times[k];
            const qint64 apart = std::abs((x.T - x.Arrival) - (y.T - y.Arrival));
            if (x.Batch != y.Batch && x.T > y.T && OffRecent(x) == off &&
                apart <= kAgreeMs + (x.Arrival - y.Arrival) / (4 * kDriftDivisor))
                return true;
        }
        return false;
    };
    std::vector<TReading> holding;
    for (int level = 0; level < (strict ? 2 : 4) && (holding.empty() || level == 1); ++level) {
        std::vector<TReading> readings = Readings(times, level == 3 ? 0 : level);
        if (level == 0 && jumped != TReading::kNone) {
            TReading resumed;
            resumed.Switch = jumped;
            resumed.New.Kind = TCandidate::kResumed;
            readings.push_back(resumed);
        }
        for (TReading& reading : readings) {
            // A first clock of one time that another follows at once is a bad frame rather.
            if (level == 2 && !FKnown && reading.Switch == 1)
                continue;
            if (jumped != TReading::kNone && reading.New.Kind != TCandidate::kResumed && offAlike(reading))
                continue;
            reading.FramesHeld = level == 3;
            // A clock that went on from another value is believed only for times that came on it
            // on time, or waited in their batch behind one that did.
            if (ReadingHolds(times, reading) && (level != 2 || reading.LateBatches == 0) &&
                (level == 2 || reading.New.Kind != TCandidate::kResumed || reading.Excuses == 0))
                holding.push_back(reading);
        }
    }
    return holding;
}

TDecoder_Clock::TPlace TDecoder_Clock::Place(const TTime& x, size_t index, const TReading& reading) const {
    TPlace place;
    if (index < reading.OnPrevious.size() && reading.OnPrevious[index]) {
        place.Known = true;
        place.Moment = x.T - FPrevious->Candidate.OffsetFor(x.Arrival);
    } else if (index < reading.Switch) {
        // Without a zero the times count from a base taken on the clock itself.
        place.Known = reading.CurrentSettled || (!FZero && (FKnown || reading.Switch == FWaiting.size()));
        place.Moment = x.T - reading.Current.OffsetFor(x.Arrival);
    } else {
        const TCandidate& c = index < reading.Switch2 ? reading.New : reading.New2;
        place.Known = c.Settled;
        place.Moment = x.T - c.OffsetFor(x.Arrival);
    }
    return place;
}

void TDecoder_Clock::NoteBatch(qint64 arrival, bool time) {
    if (!FHeardAny || arrival - FHeardLast > kTogetherMs) {
        // A batch of frames without a time shows the device heard as it came; one with times only
        // as late as their moments show (it may have been held on its way). Held itself, such a
        // batch shows the device heard only as the batch before it came.
        if (FHeardAny && !FBatchTimes) {
            FHeard = FHeardLast;
            FHeardIfHeld = std::max(FHeardIfHeld, FBatchBefore);
        }
        FBatchSilent = FHeard;
        FBatchSilentIfHeld = FHeardIfHeld;
        if (FHeardAny)
            FBatchBefore = FHeardLast;
        FBatchTimes = false;
        ++FBatch;
    }
    FHeardLast = FHeardAny ? std::max(FHeardLast, arrival) : arrival;
    FHeardAny = true;
    FBatchTimes = FBatchTimes || time;
}

void TDecoder_Clock::Heard(qint64 arrival) {
    NoteBatch(arrival, false);
}

void TDecoder_Clock::Listening(qint64 at) {
    if (!FHeardAny) {
        FHeard = std::max(FHeard, at);
        FHeardIfHeld = std::max(FHeardIfHeld, at);
    }
}

void TDecoder_Clock::TakeOnCurrent(const TTime& x, TResult& result) {
    FRecent.push_back(x);
    while (FRecent.size() > kMaxRecent || x.Arrival - FRecent.front().Arrival > kHistoryMs)
        FRecent.pop_front();
    const qint64 onTime = FCurrentCandidate.OnTime;
    FCurrentCandidate = CurrentCandidate();
    if (x.T - x.Arrival >= FCurrentCandidate.OffsetFor(x.Arrival) - kAgreeMs)
        FCurrentCandidate.OnTime = std::max(onTime, x.Arrival);
    FLastMoment = std::max(FLastMoment, x.T - FCurrentCandidate.OffsetFor(x.Arrival));
    FHighest = std::max(FHighest, x.T);
    if (!FCurrentSettled)
        FCurrentSettled = AgreeingPair(RecentTimes(), kLongAgo).has_value();
    if (!FZeroOpen || x.Arrival < *FZero)
        return;
    // A time after the zero that agrees with where the times before put it leaves it there. Else
    // once the times after the zero span as long as the silence before it (or kZeroSettleMs) and
    // kZeroTimes of them came on time (two, kZeroDriftSpanMs after it), the least late of them
    // show the drift.
    const std::optional<TAcross> any = AcrossZero(AfterZero());
    if (any && std::abs(any->Offset - FZeroOffset) <= kZeroAgreeMs) {
        SettleZero(result, FZeroOffset);
    } else if (x.Arrival >= *FZero + std::min(FZeroAge, kZeroSettleMs)) {
        const std::vector<const TTime*> told = OnTimeAfterZero();
        if (told.size() >= kZeroTimes || (!told.empty() && x.Arrival >= *FZero + kZeroDriftSpanMs))
            SettleZero(result, OffsetAcrossZero(told));
    }
}

std::vector<const TDecoder_Clock::TTime*> TDecoder_Clock::AfterZero() const {
    std::vector<const TTime*> after;
    qint64 highest = kLongAgo;
    for (const TTime& x : FRecent) {
        if (x.Arrival >= *FZero && x.T >= highest)
            after.push_back(&x);
        highest = std::max(highest, x.T);
    }
    return after;
}

std::vector<const TDecoder_Clock::TTime*> TDecoder_Clock::OnTimeAfterZero() const {
    // Not of a batch whose times lie more than kOnTimeMs apart (a held line or a stalled program
    // kept it), not later than the least late of them along any drift a clock may have, and
    // agreeing with one of another batch along the drift of a good crystal.
    const std::vector<const TTime*> after = AfterZero();
    std::map<quint32, std::pair<qint64, qint64>> spans; // batch: its lowest and highest time
    for (const TTime* x : after) {
        const auto [it, added] = spans.try_emplace(x->Batch, x->T, x->T);
        it->second = {std::min(it->second.first, x->T), std::max(it->second.second, x->T)};
    }
    const auto held = [&spans](const TTime* x) {
        const auto& [lowest, highest] = spans.at(x->Batch);
        return highest - lowest > kOnTimeMs;
    };
    const auto lead = [](const TTime* a, const TTime* b) { return (a->T - a->Arrival) - (b->T - b->Arrival); };
    std::vector<const TTime*> onTime;
    for (const TTime* x : after) {
        const bool least = std::none_of(after.begin(), after.end(), [&](const TTime* y) {
            return lead(y, x) > kAgreeMs + std::abs(y->Arrival - x->Arrival) / kDriftDivisor;
        });
        const bool agrees = std::any_of(after.begin(), after.end(), [&](const TTime* y) {
            return y->Batch != x->Batch && !held(y) &&
                   std::abs(lead(y, x)) <= kAgreeMs + std::abs(y->Arrival - x->Arrival) / (4 * kDriftDivisor);
        });
        if (!held(x) && least && agrees)
            onTime.push_back(x);
    }
    return onTime;
}

void TDecoder_Clock::OpenZero(qint64 age, qint64 offset) {
    FZeroOpen = true;
    FZeroClock = FCurrent.Id;
    FZeroAge = age;
    FZeroOffset = offset;
}

void TDecoder_Clock::SettleZeroWithWhatCame(TResult& result) {
    if (FZeroOpen)
        SettleZero(result, OffsetAcrossZero(OnTimeAfterZero()));
}

void TDecoder_Clock::SettleZero(TResult& result, qint64 offset) {
    if (!FZeroOpen)
        return;
    FZeroOpen = false;
    // No time came before it was sent: its lead, carried to the zero along any drift a clock may
    // have, is the least the offset there can be.
    for (const TTime& x : FRecent)
        offset = std::max(offset, x.T - x.Arrival - std::abs(x.Arrival - *FZero) / kDriftDivisor);
    result.ZeroAt = *FZero + offset;
    result.ZeroClock = FZeroClock;
    result.Decided.insert(result.Decided.end(), FZeroHeld.begin(), FZeroHeld.end());
    FZeroHeld.clear();
}

std::optional<TDecoder_Clock::TAcross> TDecoder_Clock::AcrossZero(const std::vector<const TTime*>& after) const {
    // Each time's offset (device time minus arrival) is at most the clock's offset then: it came
    // late, if at all. Along a steady drift the offset at the zero is then the highest that a
    // time before it and one after it put there, within the drift a clock may have.
    // A reset the clock started at stands for a time before the zero: the clock read 0 there or a
    // little later.
    const qint64 zero = *FZero;
    std::vector<std::pair<qint64, qint64>> before; // arrival, offset
    if (FZeroReset)
        before.emplace_back(*FZeroReset, -*FZeroReset);
    for (const TTime& b : FRecent) {
        if (b.Arrival >= zero)
            break;
        before.emplace_back(b.Arrival, b.T - b.Arrival);
    }
    std::optional<TAcross> best;
    for (const auto& [at, lead] : before) {
        for (const TTime* a : after) {
            const double rate = double((a->T - a->Arrival) - lead) / double(a->Arrival - at);
            if (std::abs(rate) > 1.0 / double(kDriftDivisor))
                continue;
            const qint64 offset = lead + qint64(rate * double(zero - at));
            if (!best || offset > best->Offset)
                best = TAcross{offset, rate};
        }
    }
    return best;
}

qint64 TDecoder_Clock::OffsetAcrossZero(const std::vector<const TTime*>& onTime) const {
    const std::optional<TAcross> best = AcrossZero(onTime);
    if (!best)
        return FZeroOffset;
    // The zero stays where the times before it put it when the drift moves it less than the usual
    // lateness of the times that were not held (their median along it): the times after the zero
    // may only have come later.
    std::vector<qint64> lateness;
    qint64 highest = kLongAgo;
    for (const TTime& x : FRecent) {
        const qint64 late = best->Offset + qint64(best->Rate * double(x.Arrival - *FZero)) - (x.T - x.Arrival);
        if (x.T >= highest && late <= kLateMs)
            lateness.push_back(late);
        highest = std::max(highest, x.T);
    }
    if (lateness.empty())
        return FZeroOffset;
    const auto middle = lateness.begin() + qsizetype(lateness.size() / 2);
    std::nth_element(lateness.begin(), middle, lateness.end());
    return std::abs(best->Offset - FZeroOffset) > *middle ? best->Offset : FZeroOffset;
}

int TDecoder_Clock::PendingClock(const TCandidate& c, size_t from, size_t to, TResult& result) {
    // The clock some of the part's times were decided on already is the part's.
    for (size_t i = from; i < std::min(to, FWaiting.size()); ++i)
        if (FWaiting[i].Decided && FWaiting[i].Clock != FCurrent.Id)
            return FWaiting[i].Clock;
    for (const TPending& p : FPending)
        if (p.Info.FromReset == (c.Kind == TCandidate::kReset) &&
            std::abs(p.Candidate.OffsetFor(c.OffsetAt) - c.Offset) <= kNearMs)
            return p.Info.Id;
    TResult::TChange change;
    // Both clocks as they read where the new one began: the heat's times go on from there.
    const qint64 began = c.Began();
    if (FKnown) {
        change.From = FCurrent;
        change.From.Offset = FCurrentCandidate.OffsetFor(began);
    }
    TPending p;
    p.Info = TClockInfo{FNextId++, c.OffsetFor(began), c.Kind == TCandidate::kReset, c.ResetAt};
    p.Candidate = c;
    FPending.push_back(p);
    change.To = p.Info;
    result.Changes.push_back(change);
    if (c.Kind == TCandidate::kReset)
        result.ResetTook = true;
    return p.Info.Id;
}

void TDecoder_Clock::Adopt(int id, TResult& result) {
    const auto it = std::find_if(FPending.begin(), FPending.end(), [id](const TPending& p) { return p.Info.Id == id; });
    if (it == FPending.end())
        return;
    const TPending p = *it;
    FPending.erase(it);
    // The clock the zero lies on ends: it is placed with what its times told.
    SettleZeroWithWhatCame(result);
    const bool changed = FKnown;
    if (changed) {
        const TCandidate& c = p.Candidate;
        FPrevious = TPrevious{FCurrent, FCurrentCandidate, c.Began()};
    }
    FKnown = true;
    FCurrent = p.Info;
    FCurrentCandidate = p.Candidate;
    FCurrentCandidate.Kind = TCandidate::kCurrent;
    FCurrentSettled = p.Candidate.Settled;
    FRecent.clear();
    FLastMoment = kLongAgo;
    FHighest = kLongAgo;
    // A reset taken is done; a clock of the device's own since the reset went out means the reset
    // did not reach it.
    if (p.Info.FromReset || changed) {
        FReset.reset();
        FResetConfirmed = false;
    }
    if (FZero && changed)
        FRestarted = true;
}

void TDecoder_Clock::DecideOne(TResult& result, const TReading& reading, size_t index, bool forced) {
    TTime& x = FWaiting[index];
    // The device's first clock is known from its first decided time on.
    if (index < reading.Switch && !FKnown) {
        FKnown = true;
        FCurrent = TClockInfo{FNextId++, reading.Current.Offset, false, 0};
        FCurrentCandidate = reading.Current;
        FCurrentCandidate.Kind = TCandidate::kCurrent;
        FCurrentSettled = reading.Current.Settled;
        result.Changes.push_back({TClockInfo{}, FCurrent});
        // A reset before the zero that this clock may have started: its times after the zero
        // place the zero.
        if (FZeroReset && FZero && !FZeroOpen) {
            const qint64 since = x.Arrival - *FZeroReset;
            const qint64 past = FCurrentCandidate.OffsetFor(x.Arrival) + *FZeroReset;
            if (past <= since / kDriftDivisor && past >= -(kResetDelayMs + since / kDriftDivisor))
                OpenZero(*FZero - *FZeroReset, FCurrentCandidate.OffsetFor(*FZero));
            else
                FZeroReset.reset();
        }
    }
    const bool previous = index < reading.OnPrevious.size() && reading.OnPrevious[index];
    x.Clock = previous                  ? FPrevious->Info.Id
              : index < reading.Switch  ? FCurrent.Id
              : index < reading.Switch2 ? PendingClock(reading.New, reading.Switch, reading.Switch2, result)
                                        : PendingClock(reading.New2, reading.Switch2, FWaiting.size(), result);
    x.Decided = true;
    (FZeroOpen && x.Clock == FZeroClock ? FZeroHeld : result.Decided).push_back({x.HoldId, x.T, true, x.Clock, forced});
    // The device's clock ran on well past the reset: it kept its clock.
    if (x.Clock == FCurrent.Id && FReset && !FResetConfirmed &&
        x.T - FCurrentCandidate.OffsetFor(x.Arrival) > *FReset + kResetWaitMs) {
        result.ResetIgnored = !FRestarted;
        FReset.reset();
    }
}

void TDecoder_Clock::TakeDecided(TResult& result) {
    while (!FWaiting.empty() && FWaiting.front().Decided) {
        const TTime x = FWaiting.front();
        FWaiting.erase(FWaiting.begin());
        if (FPrevious && x.Clock == FPrevious->Info.Id)
            continue;
        if (x.Clock != FCurrent.Id)
            Adopt(x.Clock, result);
        if (x.Clock == FCurrent.Id)
            TakeOnCurrent(x, result);
    }
}

void TDecoder_Clock::Decide(TResult& result, bool forced) {
    while (!FWaiting.empty()) {
        const std::vector<TReading> holding = Holding(FWaiting);
        if (holding.empty()) {
            // Some of them fit no clock together with the others: the fewest (one or two) whose
            // leaving out lets the rest be read, by the device's usual clocks if they can be,
            // were bad frames. When those could be either of several, the next times tell (the
            // heat's end takes the oldest).
            std::vector<size_t> undecided;
            for (size_t k = 0; k < FWaiting.size(); ++k)
                if (!FWaiting[k].Decided)
                    undecided.push_back(k);
            std::optional<std::vector<size_t>> bads;
            bool which = false; // several could be
            const auto leaveOut = [&](const std::vector<size_t>& out, bool strict) {
                std::vector<TTime> rest;
                for (size_t k = 0; k < FWaiting.size(); ++k)
                    if (std::find(out.begin(), out.end(), k) == out.end())
                        rest.push_back(FWaiting[k]);
                return !Holding(rest, strict).empty();
            };
            for (const auto& [count, strict] : {std::pair{1, true}, std::pair{2, true}, std::pair{1, false}}) {
                if (bads || which)
                    break;
                for (size_t a = 0; a < undecided.size(); ++a) {
                    for (size_t b = a + 1; b < (count == 2 ? undecided.size() : a + 2); ++b) {
                        std::vector<size_t> out{undecided[a]};
                        if (count == 2)
                            out.push_back(undecided[b]);
                        if (!leaveOut(out, strict))
                            continue;
                        if (bads)
                            which = true;
                        else
                            bads = out;
                    }
                }
            }
            if (which && !forced)
                return;
            if (!bads && !undecided.empty())
                bads = std::vector<size_t>{undecided.back()}; // the newest when none lets the others be read
            if (!bads) {
                // Only times decided already, and they no longer fit together: take them as they
                // were decided.
                for (TTime& x : FWaiting)
                    x.Decided = true;
                TakeDecided(result);
                return;
            }
            std::sort(bads->rbegin(), bads->rend());
            for (const size_t bad : *bads) {
                result.Decided.push_back({FWaiting[bad].HoldId, FWaiting[bad].T, false, 0, forced});
                FWaiting.erase(FWaiting.begin() + qsizetype(bad));
            }
            result.BadDecided = true;
            TakeDecided(result);
            continue;
        }
        // The device went on on a later clock in every reading, settled there, and long enough
        // that no late time of a clock before can still come: nothing will tell the waiting ones.
        bool movedOn = !forced;
        for (const TReading& r : holding) {
            const size_t from = r.Switch2 != TReading::kNone ? r.Switch2 : r.Switch;
            const TCandidate& last = r.Switch2 != TReading::kNone ? r.New2 : r.New;
            movedOn = movedOn && from < FWaiting.size() && last.Settled &&
                      FWaiting.back().Arrival - FWaiting[from].Arrival > kOutOfOrderMs + 2 * kOnTimeMs;
        }
        if (forced || movedOn) {
            // The reading that asks for the fewest clocks nobody asked for, the fewest excuses, the
            // least lateness; of those, the one that keeps the clock longest.
            const auto best =
                std::min_element(holding.begin(), holding.end(), [](const TReading& a, const TReading& b) {
                    if (a.Restarts != b.Restarts)
                        return a.Restarts < b.Restarts;
                    if (a.Excuses != b.Excuses)
                        return a.Excuses < b.Excuses;
                    if (a.Lateness != b.Lateness)
                        return a.Lateness < b.Lateness;
                    return a.Switch > b.Switch;
                });
            // A lone time on a clock that went on from another value was a bad frame rather.
            const bool twice = best->Switch2 != TReading::kNone;
            if ((twice ? best->New2 : best->New).Kind == TCandidate::kResumed &&
                (twice ? best->Switch2 : best->Switch) + 1 == FWaiting.size() && !FWaiting.back().Decided) {
                result.Decided.push_back({FWaiting.back().HoldId, FWaiting.back().T, false, 0, true});
                result.BadDecided = true;
                FWaiting.pop_back();
                continue;
            }
            for (size_t i = 0; i < FWaiting.size(); ++i)
                if (!FWaiting[i].Decided)
                    DecideOne(result, *best, i, true);
            TakeDecided(result);
            return;
        }
        // A waiting time that every holding reading puts at one moment, on a clock whose offset
        // is known in one of them, is decided by that one: the one that keeps the clock longest,
        // a reset's before a restart's.
        bool progress = false;
        for (size_t i = 0; i < FWaiting.size(); ++i) {
            if (FWaiting[i].Decided)
                continue;
            std::optional<qint64> moment;
            bool agree = true;
            const TReading* by = nullptr;
            for (const TReading& reading : holding) {
                const TPlace place = Place(FWaiting[i], i, reading);
                agree = agree && (!moment || std::abs(*moment - place.Moment) <= kNearMs);
                moment = moment.value_or(place.Moment);
                // A clock that went on from another value, after the reset's, known from one time
                // tells nothing yet: that one was a bad frame rather.
                const bool lone = reading.New2.Kind == TCandidate::kResumed && reading.Switch2 + 1 == FWaiting.size();
                if (place.Known && !lone &&
                    (!by || reading.Switch > by->Switch ||
                     (reading.Switch == by->Switch && reading.New.Kind < by->New.Kind)))
                    by = &reading;
            }
            if ((!agree || !by) && FZero && FWaiting[i].Arrival < *FZero) {
                // Come before the heat began: on whichever clock, no time of the heat.
                result.Decided.push_back({FWaiting[i].HoldId, FWaiting[i].T, false, 0, forced, true});
                FWaiting.erase(FWaiting.begin() + qsizetype(i));
                progress = true;
                break;
            }
            if (!agree || !by)
                continue;
            DecideOne(result, *by, i, false);
            progress = true;
        }
        if (!progress)
            return;
        TakeDecided(result);
    }
}

TDecoder_Clock::TResult TDecoder_Clock::Offer(qint64 t, qint64 arrival, bool passing) {
    TResult result;
    NoteBatch(arrival, true);
    TTime x;
    x.T = t;
    x.Arrival = arrival;
    x.Silent = FBatchSilent;
    x.SilentIfHeld = FBatchSilentIfHeld;
    x.Batch = FBatch;
    x.Passing = passing;
    x.HoldId = FNextHoldId++;
    if (FNextHoldId == 0)
        FNextHoldId = 1;
    FWaiting.push_back(x);
    // A line this long undecided, or the device gone on long on another clock than the one it was
    // on before the times that wait: what it sent is read as best it can be.
    const int undecided = Undecided();
    Decide(result, undecided > kMaxHeld || int(FWaiting.size()) - undecided > kMaxDecidedBehind);
    const auto own = std::find_if(result.Decided.begin(), result.Decided.end(),
                                  [&](const TDecision& d) { return d.HoldId == x.HoldId; });
    if (own == result.Decided.end()) {
        result.Verdict = TResult::vWaits;
        result.HoldId = x.HoldId;
        result.ForZero =
            std::any_of(FZeroHeld.begin(), FZeroHeld.end(), [&](const TDecision& d) { return d.HoldId == x.HoldId; });
        return result;
    }
    result.Verdict = own->Counts ? TResult::vCounts : own->Early ? TResult::vEarly : TResult::vBad;
    result.Clock = own->Clock;
    result.Decided.erase(own);
    return result;
}

void TDecoder_Clock::MarkZero(qint64 zero) {
    FZero = zero;
    FRestarted = false;
    FZeroOpen = false;
    FZeroHeld.clear();
    FZeroReset.reset();
    // A clock known only from a reset: where the reset went out, or, none known yet, a reset that
    // no time showed yet.
    if (FRecent.empty() && (FKnown ? FCurrent.FromReset : FReset.has_value())) {
        const qint64 reset = FKnown ? FCurrent.ResetAt : *FReset;
        if (zero - reset > kZeroSureMs && zero - reset < kHistoryMs - kZeroSettleMs)
            FZeroReset = reset;
    }
    // Along an unknown drift the clock's offset is known only near its latest time.
    // Times older than the history are gone before times after the zero could tell the drift.
    qint64 age = 0;
    if (!FRecent.empty())
        age = zero - FRecent.back().Arrival;
    else if (FZeroReset)
        age = zero - *FZeroReset;
    if (FKnown && FCurrentCandidate.Rate == 0 && age > kZeroSureMs && age < kHistoryMs - kZeroSettleMs)
        OpenZero(age, *OffsetAt(zero));
}

void TDecoder_Clock::ResetSent(qint64 at) {
    FReset = at;
    FResetConfirmed = false;
}

TDecoder_Clock::TResult TDecoder_Clock::ResetConfirmed(qint64 at) {
    TResult result;
    // The reset's clock may have shown itself before the answer came: nothing more to do then.
    if (!FReset && FKnown && FCurrent.FromReset && FPending.empty())
        return result;
    if (!FReset)
        FReset = at;
    FResetConfirmed = true;
    Decide(result, false);
    // Nothing waits that the clock before could take: the device runs the reset's clock now.
    if (FWaiting.empty() && FReset)
        Adopt(PendingClock(ResetCandidate(), 0, 0, result), result);
    return result;
}

TDecoder_Clock::TResult TDecoder_Clock::ResetRefused() {
    TResult result;
    FReset.reset();
    FResetConfirmed = false;
    Decide(result, false);
    return result;
}

TDecoder_Clock::TResult TDecoder_Clock::DecideAll() {
    TResult result;
    Decide(result, true);
    SettleZeroWithWhatCame(result);
    return result;
}

void TDecoder_Clock::Forget() {
    FKnown = false;
    FCurrent = {};
    FCurrentCandidate = {};
    FCurrentSettled = false;
    FPending.clear();
    FPrevious.reset();
    FRecent.clear();
    FLastMoment = kLongAgo;
    FHighest = kLongAgo;
    FWaiting.clear();
    FReset.reset();
    FResetConfirmed = false;
    FRestarted = false;
    FZeroOpen = false;
    FZeroHeld.clear();
    FZeroReset.reset();
}
