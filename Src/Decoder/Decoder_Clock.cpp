#include "Decoder_Clock.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// No bound on lateness: data held by a stall of the program.
constexpr qint64 kAnyLate = std::numeric_limits<qint64>::max() / 4;
// A port that was not reopened: what comes after it was kept for no one.
constexpr qint64 kLongAgo = std::numeric_limits<qint64>::min() / 4;
// A time that arrives this close to the least late one shows the clock on time.
constexpr qint64 kOnTimeSlackMs = 100;
constexpr size_t kMaxRecent = 256;
} // namespace

bool TDecoder_Clock::FitsClock(qint64 t, qint64 now, qint64 offset, qint64 onTime, qint64 floor, qint64 maxLate) {
    const qint64 ahead = (t - now) - offset; // > 0: its moment lies after its arrival
    const qint64 drift = std::max<qint64>(0, now - onTime) / kDriftDivisor;
    return ahead <= kAheadMs + drift && ahead >= -(maxLate + drift) && t >= floor;
}

bool TDecoder_Clock::OnClock(qint64 t, qint64 now) {
    const qint64 floor = Floor(now);
    if (FitsClock(t, now, FOffset, FOnTime, floor, kOnTimeMs))
        return true;
    // Later still: held by the program itself, its moment in the stall that ended as it arrived.
    const qint64 moment = t - FOffset;
    return FStallTo > FStallFrom && moment >= FStallFrom - kOnTimeSlackMs && now <= FStallTo + kAheadMs &&
           FitsClock(t, now, FOffset, FOnTime, floor, kAnyLate);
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

void TDecoder_Clock::GiveBase(TResult& result) {
    if (!std::exchange(FBaseDue, false))
        return;
    result.SetBase = true;
    result.Base = FZeroSteady + FOffset;
}

quint32 TDecoder_Clock::Hold(qint64 t, qint64 now, TResult& result, bool eitherClock) {
    if (int(FHeld.size()) >= kMaxHeld) {
        result.Decided.push_back({FHeld.front().Id, FHeld.front().Time, false, false, FHeld.front().EitherClock});
        FHeld.erase(FHeld.begin());
    }
    const quint32 id = FNextHoldId++;
    if (FNextHoldId == 0)
        FNextHoldId = 1;
    FHeld.push_back({id, t, now, FBatch, FHeardBefore, eitherClock});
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
    // held on its way or reported out of order; any other was a bad frame.
    for (const THeld& h : FHeld) {
        const bool between = h.Time >= FLast - kBackMs && h.Time <= confirming + kBackMs;
        const qint64 drift = std::max<qint64>(0, h.Arrival - FOnTime) / kDriftDivisor;
        const bool notAhead = h.Time - FOffset <= h.Arrival + kAheadMs + drift;
        result.Decided.push_back({h.Id, h.Time, between && notAhead, false});
    }
    FHeld.clear();
}

bool TDecoder_Clock::ContinueHeld(qint64 t, qint64 now, TResult& result) {
    // Data held on its way on the clock, still to catch up: its batch or a later one tells.
    const bool overtaken = (t - FOffset) + kOnTimeMs < FHeardBefore;
    if (!overtaken && FitsClock(t, now, FOffset, FOnTime, Floor(now), kAnyLate))
        return false;
    for (size_t k = 0; k < FHeld.size(); ++k) {
        const quint32 batch = FHeld[k].Batch;
        // A batch is judged from its first held time; t's own batch only by later times.
        if (batch == FBatch || (k > 0 && FHeld[k - 1].Batch == batch))
            continue;
        // The batch's least late time sets its clock.
        size_t end = k;
        qint64 candidate = 0;
        qint64 onTime = 0;
        qint64 top = 0;
        bool any = false;
        for (; end < FHeld.size() && FHeld[end].Batch == batch; ++end) {
            const THeld& h = FHeld[end];
            if (h.EitherClock)
                continue; // it fitted a clock of the device
            if (!any || h.Time - h.Arrival > candidate) {
                candidate = h.Time - h.Arrival;
                onTime = h.Arrival;
            }
            top = any ? std::max(top, h.Time) : h.Time;
            any = true;
        }
        // t lies on the batch's clock, ahead of it at most by as long as the line was silent before
        // the batch: its newest may have been held that long.
        const qint64 held = std::max<qint64>(0, onTime - FHeld[k].Silent);
        const qint64 shift = std::clamp<qint64>((t - now) - candidate, 0, held);
        if (!any || !FitsClock(t, now, candidate + shift, onTime, top - kBackMs, kOnTimeMs))
            continue;
        qint64 offset = std::max(candidate, t - now);
        std::vector<bool> onNew(FHeld.size(), false);
        qint64 last = top;
        for (size_t j = k; j < FHeld.size(); ++j) {
            const THeld& h = FHeld[j];
            if (h.EitherClock)
                continue;
            // What arrived with the batch is on its clock; later times when they fit it.
            onNew[j] = j < end || FitsClock(h.Time, h.Arrival, candidate, onTime, last - kBackMs, kOnTimeMs);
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

void TDecoder_Clock::MarkRan(qint64 now) {
    if (FRan && now - *FRan > kStallMs) {
        FStallFrom = *FRan;
        FStallTo = now;
    }
    if (!FRan || now > *FRan)
        FRan = now;
}

void TDecoder_Clock::MarkHeard(qint64 now) {
    MarkRan(now);
    if (now - FHeardLast > kTogetherMs)
        FHeardBefore = FHeardLast;
    FHeardLast = std::max(FHeardLast, now);
}

void TDecoder_Clock::MarkSuspect(std::optional<qint64> reopened) {
    FSuspect = reopened.value_or(kLongAgo);
}

TDecoder_Clock::TResult TDecoder_Clock::Offer(qint64 t, qint64 now) {
    TResult result;
    MarkHeard(now);
    if (FBatch == 0 || std::abs(now - FBatchArrival) > kTogetherMs)
        ++FBatch;
    FBatchArrival = now;
    const std::optional<qint64> reopened = std::exchange(FSuspect, std::nullopt);
    // After a reopened port one time decides, unless it came with the opening: what the line kept
    // meanwhile is a batch like any other.
    const bool suspect = reopened && now - *reopened > kOpeningMs;
    if (FResetPending) {
        const qint64 since = now - FResetSteady;
        const bool oldClock = FKnown && OnClock(t, now);
        const bool beforeReset = oldClock && t - FOffset < FZeroSteady;
        // The new clock counts from about the reset on, however late its times arrive; a device
        // back on a reopened port that no reset reached started a clock of its own.
        const bool newClock =
            t <= since + kAheadMs + since / kDriftDivisor && (!reopened || (FResetSent && t >= since - kLateMs));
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
            FRestarted = true;
            FBaseDue = false;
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
            // not restarted its clock yet, or keeps it. The heat's base on it is given once.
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
            GiveBase(result);
            // Back on a reopened port that no reset reached: the device runs a clock of its own,
            // and the heat counts on it. A reset sent later is pending again.
            if (reopened && !FResetSent)
                FResetPending = false;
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
            FBaseDue = true;
            result.Changed = true;
            result.Shift = (t - now) - FOffset;
            FKnown = false;
            Take(t, now);
            GiveBase(result);
            return result;
        }
        // Fits neither clock: doubtful, as any other time.
    }
    if (!FKnown) {
        Take(t, now);
        GiveBase(result);
        return result;
    }
    if (OnClock(t, now)) {
        if (!FHeld.empty())
            DecideHeld(result, t);
        Take(t, now);
        return result;
    }
    if (ContinueHeld(t, now, result))
        return result;
    if (suspect) {
        // Back on a reopened port: one time is enough.
        DropHeld(result.Decided);
        result.Changed = true;
        result.Shift = (t - now) - FOffset;
        FKnown = false;
        Take(t, now);
        return result;
    }
    Hold(t, now, result);
    return result;
}

void TDecoder_Clock::SetZero(qint64 now, bool sent) {
    FZeroSet = true;
    FResetPending = true;
    FResetSent = sent;
    FRestarted = false;
    FBaseDue = true;
    FZeroSteady = FResetSteady = now;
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
    if (FZeroSet && now - FResetSteady <= kResetWaitMs)
        return false;
    SetZero(now, true);
    return true;
}

bool TDecoder_Clock::ResetConfirmed(qint64 now, qint64& base, std::vector<TDecision>& decided) {
    DropHeld(decided);
    // The device restarted its clock as the reset reached it, not when its answer came in, however
    // late that was.
    const qint64 restart = FZeroSet && (FResetPending || now - FResetSteady <= kLateMs) ? FResetSteady : now;
    FResetPending = false;
    FBaseDue = false;
    NewClock(-restart, restart, 0);
    FRestarted = true;
    base = FZeroSet ? FZeroSteady - restart : 0;
    return FZeroSet;
}

bool TDecoder_Clock::ResetRefused(qint64& base, std::vector<TDecision>& decided) {
    HeldBeforeReset(decided);
    FResetPending = false;
    // A base given on the kept clock already stays; without a time the first one gives it.
    if (!FBaseDue || !FKnown)
        return false;
    FBaseDue = false;
    base = FZeroSteady + FOffset;
    return true;
}

void TDecoder_Clock::Forget() {
    FKnown = false;
    FOffset = 0;
    FOnTime = 0;
    FLast = 0;
    FRecent.clear();
    FSuspect.reset();
    FResetPending = false;
    FBaseDue = false;
    FHeatMarked = false;
    FRestarted = false;
    FHeld.clear();
}
