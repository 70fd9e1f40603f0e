#include "Decoder_Clock.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// No bound on lateness: data may be held on its way any time.
constexpr qint64 kAnyLate = std::numeric_limits<qint64>::max() / 4;
// A time that arrives this close to the least late one shows the clock on time.
constexpr qint64 kOnTimeSlackMs = 100;
constexpr size_t kMaxRecent = 256;
} // namespace

bool TDecoder_Clock::FitsClock(qint64 t, qint64 now, qint64 offset, qint64 onTime, qint64 floor, qint64 maxLate) {
    const qint64 ahead = (t - now) - offset; // > 0: its moment lies after its arrival
    const qint64 drift = std::max<qint64>(0, now - onTime) / kDriftDivisor;
    return ahead <= kAheadMs + drift && ahead >= -(maxLate + drift) && t >= floor;
}

qint64 TDecoder_Clock::Floor(qint64 now) {
    while (!FRecent.empty() && now - FRecent.front().Arrival > kRecentMs)
        FRecent.pop_front();
    if (FRecent.empty())
        return FLast;
    qint64 lowest = FLast;
    for (const TSeen& seen : FRecent)
        lowest = std::min(lowest, seen.Time);
    return lowest - kBackMs;
}

void TDecoder_Clock::NewClock(qint64 offset, qint64 onTime, qint64 last) {
    FKnown = true;
    FOffset = offset;
    FOnTime = onTime;
    FLast = last;
    FRecent.clear();
}

void TDecoder_Clock::Take(qint64 t, qint64 now) {
    if (!FKnown) {
        NewClock(t - now, now, t);
    } else {
        // The least late arrival tells the clock best.
        if (t - now >= FOffset - kOnTimeSlackMs)
            FOnTime = now;
        FOffset = std::max(FOffset, t - now);
        FLast = std::max(FLast, t);
    }
    FRecent.push_back({t, now});
    if (FRecent.size() > kMaxRecent)
        FRecent.pop_front();
}

quint32 TDecoder_Clock::Hold(qint64 t, qint64 now, TResult& result, bool eitherClock) {
    if (int(FHeld.size()) >= kMaxHeld) {
        result.Decided.push_back({FHeld.front().Id, FHeld.front().Time, false, false, FHeld.front().EitherClock});
        FHeld.erase(FHeld.begin());
    }
    const quint32 id = FNextHoldId++;
    if (FNextHoldId == 0)
        FNextHoldId = 1;
    FHeld.push_back({id, t, now, eitherClock});
    result.Doubtful = true;
    result.HoldId = id;
    return id;
}

void TDecoder_Clock::DropHeld(std::vector<TDecision>& decided) {
    for (const THeld& h : FHeld)
        decided.push_back({h.Id, h.Time, false, false});
    FHeld.clear();
}

void TDecoder_Clock::CountHeldAtReset(TResult& result) {
    std::vector<THeld> rest;
    for (const THeld& h : FHeld) {
        if (!h.EitherClock) {
            rest.push_back(h);
            continue;
        }
        result.Decided.push_back({h.Id, h.Time, true, true, true});
        Take(h.Time, h.Arrival);
    }
    FHeld = std::move(rest);
}

void TDecoder_Clock::HeldBeforeReset(std::vector<TDecision>& decided) {
    std::vector<THeld> rest;
    for (const THeld& h : FHeld) {
        if (h.EitherClock)
            decided.push_back({h.Id, h.Time, false, false, true});
        else
            rest.push_back(h);
    }
    FHeld = std::move(rest);
}

void TDecoder_Clock::DecideHeld(TResult& result, qint64 confirming) {
    HeldBeforeReset(result.Decided);
    // The clock went on: a held time between its times that was not ahead of its arrival was
    // reported out of order; any other was a bad frame.
    for (const THeld& h : FHeld) {
        const bool between = h.Time >= FLast - kBackMs && h.Time <= confirming + kBackMs;
        const qint64 drift = std::max<qint64>(0, h.Arrival - FOnTime) / kDriftDivisor;
        const bool notAhead = h.Time - FOffset <= h.Arrival + kAheadMs + drift;
        result.Decided.push_back({h.Id, h.Time, between && notAhead, false});
    }
    FHeld.clear();
}

bool TDecoder_Clock::ContinueHeld(qint64 t, qint64 now, TResult& result) {
    for (size_t k = 0; k < FHeld.size(); ++k) {
        const THeld& first = FHeld[k];
        if (first.EitherClock)
            continue; // it fitted a clock of the device
        const qint64 candidate = first.Time - first.Arrival;
        if (!FitsClock(t, now, candidate, first.Arrival, first.Time - kBackMs, kLateMs))
            continue;
        qint64 offset = std::max(candidate, t - now);
        std::vector<bool> onNew(FHeld.size(), false);
        qint64 last = first.Time;
        for (size_t j = k; j < FHeld.size(); ++j) {
            const THeld& h = FHeld[j];
            onNew[j] = j == k || FitsClock(h.Time, h.Arrival, candidate, first.Arrival, last - kBackMs, kLateMs);
            if (onNew[j]) {
                offset = std::max(offset, h.Time - h.Arrival);
                last = std::max(last, h.Time);
            }
        }
        // Held times before the change are decided on the old clock.
        std::vector<THeld> before(FHeld.begin(), FHeld.begin() + qsizetype(k));
        std::vector<THeld> after(FHeld.begin() + qsizetype(k), FHeld.end());
        FHeld = std::move(before);
        DecideHeld(result, FLast);
        for (size_t j = 0; j < after.size(); ++j)
            result.Decided.push_back({after[j].Id, after[j].Time, bool(onNew[k + j]), bool(onNew[k + j])});
        result.Changed = true;
        result.Shift = offset - FOffset;
        NewClock(offset, now, std::max(last, t));
        FRecent.push_back({t, now});
        return true;
    }
    return false;
}

TDecoder_Clock::TResult TDecoder_Clock::Offer(qint64 t, qint64 now) {
    TResult result;
    const bool suspect = std::exchange(FSuspect, false);
    // After a reopened port its first time decides: one that came far later than the old clock
    // says is of a new clock, not data held on its way.
    const qint64 maxLate = suspect ? kLateMs : kAnyLate;
    if (FResetPending) {
        const qint64 since = now - FResetSteady;
        const bool oldClock = FKnown && FitsClock(t, now, FOffset, FOnTime, Floor(now), maxLate);
        const bool beforeReset = oldClock && t - FOffset < FZeroSteady;
        // The new clock counts from about the reset on, however late its times arrive; a device
        // back on a reopened port that no reset reached started a clock of its own.
        const bool newClock =
            t <= since + kAheadMs + since / kDriftDivisor && (!suspect || (FResetSent && t >= since - kLateMs));
        if (newClock && beforeReset) {
            // Late on the old clock and out of its zero, or on time on the new one: the next
            // times tell.
            Hold(t, now, result, true);
            result.EitherClock = true;
            return result;
        }
        if (newClock) {
            FKnown = false;
            CountHeldAtReset(result);
            DropHeld(result.Decided);
            FResetPending = false;
            FBaseAtReset = false;
            FRestarted = true;
            Take(t, now);
            // It read 0 about the reset: a first time that came late must not make the next ones
            // look ahead.
            FOffset = std::max(FOffset, -FResetSteady - kAheadMs);
            result.SetBase = result.ResetTook = true;
            result.Base = FZeroSteady - FResetSteady;
            return result;
        }
        if (oldClock || !FKnown) {
            // A time of the old clock (or of one never seen before the reset): the device has
            // not restarted its clock yet, or keeps it. A clock that started after the heat's
            // zero has its base already.
            if (beforeReset) {
                Take(t, now);
                result.BeforeReset = true;
                return result;
            }
            if (FKnown)
                DecideHeld(result, t);
            else
                DropHeld(result.Decided);
            Take(t, now);
            if (!FRestarted) {
                result.SetBase = true;
                result.Base = FZeroSteady + FOffset;
            }
            // Only a reset the device was sent can be ignored; a device that started its clock
            // again after the heat's start ignored only a later one. The time's moment tells,
            // not its arrival.
            if (FResetSent && (t - FOffset) - FResetSteady > kResetWaitMs) {
                FResetPending = false;
                result.ResetIgnored = !FRestarted;
            }
            return result;
        }
        if (suspect) {
            // Back on a reopened port on a new clock before the heat had a base: the heat counts
            // from its zero on that clock.
            DropHeld(result.Decided);
            FResetPending = false;
            FRestarted = true;
            result.Changed = result.Outage = true;
            result.Shift = (t - now) - FOffset;
            FKnown = false;
            Take(t, now);
            result.SetBase = true;
            result.Base = FZeroSteady + FOffset;
            return result;
        }
        // Fits neither clock: doubtful, as any other time.
    }
    if (!FKnown) {
        Take(t, now);
        if (std::exchange(FBaseAtReset, false)) {
            result.SetBase = true;
            result.Base = FZeroSteady + FOffset;
        }
        return result;
    }
    const qint64 floor = Floor(now);
    const bool onClock = FitsClock(t, now, FOffset, FOnTime, floor, maxLate);
    // A time that came far later than the clock says but goes on from a held time shows that the
    // device changed its clock there.
    const bool onTime = onClock && FitsClock(t, now, FOffset, FOnTime, floor, kLateMs);
    if (!(onClock && (onTime || FHeld.empty())) && ContinueHeld(t, now, result))
        return result;
    if (onClock) {
        if (!FHeld.empty())
            DecideHeld(result, t);
        Take(t, now);
        return result;
    }
    if (suspect) {
        // Back on a reopened port: one time is enough.
        DropHeld(result.Decided);
        result.Changed = result.Outage = true;
        result.Shift = (t - now) - FOffset;
        FKnown = false;
        Take(t, now);
        return result;
    }
    Hold(t, now, result);
    return result;
}

void TDecoder_Clock::SetZero(qint64 now, bool sent) {
    FResetMarked = true;
    FResetPending = true;
    FResetSent = sent;
    FRestarted = false;
    FZeroSteady = FResetSteady = now;
    FBaseAtReset = false;
}

void TDecoder_Clock::MarkHeatStart(qint64 now) {
    FHeatMarked = true;
    SetZero(now, false);
}

bool TDecoder_Clock::BeginReset(qint64 now) {
    if (FHeatMarked) {
        // The heat's zero stays: passings since it were counted from it.
        FResetPending = true;
        FResetSent = true;
        FResetSteady = now;
        return false;
    }
    if (FResetMarked && now - FResetSteady <= kResetWaitMs)
        return false;
    SetZero(now, true);
    return true;
}

bool TDecoder_Clock::ResetConfirmed(qint64 now, qint64& base, std::vector<TDecision>& decided) {
    DropHeld(decided);
    // The device restarted its clock as the reset reached it, not when its answer came in, however
    // late that was.
    const qint64 restart = FResetMarked && (FResetPending || now - FResetSteady <= kLateMs) ? FResetSteady : now;
    FResetPending = false;
    FBaseAtReset = false;
    NewClock(-restart, restart, 0);
    FRestarted = true;
    base = FResetMarked ? FZeroSteady - restart : 0;
    return FResetMarked;
}

bool TDecoder_Clock::ResetRefused(qint64& base, std::vector<TDecision>& decided) {
    HeldBeforeReset(decided);
    FResetPending = false;
    if (FKnown) {
        base = FZeroSteady + FOffset;
        return true;
    }
    FBaseAtReset = true;
    return false;
}

void TDecoder_Clock::Forget() {
    FKnown = false;
    FOffset = 0;
    FOnTime = 0;
    FLast = 0;
    FRecent.clear();
    FSuspect = false;
    FResetPending = false;
    FBaseAtReset = false;
    FHeatMarked = false;
    FRestarted = false;
    FHeld.clear();
}
