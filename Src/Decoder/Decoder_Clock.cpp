#include "Decoder_Clock.h"

#include <algorithm>

bool TDecoder_Clock::FitsClock(qint64 t, qint64 now, qint64 offset, qint64 last) {
    const qint64 ahead = (t - now) - offset; // > 0: its moment lies after its arrival
    return ahead <= kAheadMs && ahead >= -kLateMs && t >= last - kBackMs;
}

void TDecoder_Clock::Take(qint64 t, qint64 now) {
    if (!FKnown) {
        FKnown = true;
        FOffset = t - now;
        FLast = t;
        return;
    }
    // The least late arrival tells the clock best.
    FOffset = std::max(FOffset, t - now);
    FLast = std::max(FLast, t);
}

quint32 TDecoder_Clock::Hold(qint64 t, qint64 now, TResult& result) {
    if (int(FHeld.size()) >= kMaxHeld) {
        result.Decided.push_back({FHeld.front().Id, FHeld.front().Time, false, false});
        FHeld.erase(FHeld.begin());
    }
    const quint32 id = FNextHoldId++;
    if (FNextHoldId == 0)
        FNextHoldId = 1;
    FHeld.push_back({id, t, now});
    result.Doubtful = true;
    result.HoldId = id;
    return id;
}

void TDecoder_Clock::DropHeld(std::vector<TDecision>& decided) {
    for (const THeld& h : FHeld)
        decided.push_back({h.Id, h.Time, false, false});
    FHeld.clear();
}

void TDecoder_Clock::DecideHeld(TResult& result, qint64 confirming) {
    // The clock went on: a held time between its times that was not ahead of its arrival came
    // late; any other was a bad frame.
    for (const THeld& h : FHeld) {
        const bool between = h.Time >= FLast - kBackMs && h.Time <= confirming + kBackMs;
        const bool notAhead = h.Time - FOffset <= h.Arrival + kAheadMs;
        result.Decided.push_back({h.Id, h.Time, between && notAhead, false});
    }
    FHeld.clear();
}

TDecoder_Clock::TResult TDecoder_Clock::Offer(qint64 t, qint64 now) {
    TResult result;
    const bool suspect = std::exchange(FSuspect, false);
    if (FResetPending) {
        const qint64 since = now - FResetSteady;
        const bool oldClock = FKnown && FitsClock(t, now, FOffset, FLast);
        const bool beforeReset = oldClock && t - FOffset < FZeroSteady;
        // The new clock counts from about the reset on; a device back from an outage that no reset
        // reached started a clock of its own.
        const bool newClock = t >= since - kLateMs && t <= since + kAheadMs && (FResetSent || !suspect);
        if (newClock && !beforeReset) {
            DropHeld(result.Decided);
            FResetPending = false;
            FBaseAtReset = false;
            FKnown = false;
            FRestarted = true;
            Take(t, now);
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
            // again after the heat's start ignored only a later one.
            if (FResetSent && since > kResetWaitMs) {
                FResetPending = false;
                result.ResetIgnored = !FRestarted;
            }
            return result;
        }
        if (suspect) {
            // Back after an outage on a new clock before the heat had a base: the heat counts from
            // its zero on that clock.
            DropHeld(result.Decided);
            FResetPending = false;
            FRestarted = true;
            result.Changed = result.Outage = true;
            result.Shift = (t - now) - FOffset;
            FOffset = t - now;
            FLast = t;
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
    if (FitsClock(t, now, FOffset, FLast)) {
        if (!FHeld.empty())
            DecideHeld(result, t);
        Take(t, now);
        return result;
    }
    // Goes on from a held time: the device changed its clock there.
    for (size_t k = 0; k < FHeld.size(); ++k) {
        const THeld& first = FHeld[k];
        const qint64 candidate = first.Time - first.Arrival;
        if (!FitsClock(t, now, candidate, first.Time))
            continue;
        qint64 offset = std::max(candidate, t - now);
        std::vector<bool> onNew(FHeld.size(), false);
        qint64 last = first.Time;
        for (size_t j = k; j < FHeld.size(); ++j) {
            onNew[j] = j == k || FitsClock(FHeld[j].Time, FHeld[j].Arrival, candidate, last);
            if (onNew[j]) {
                offset = std::max(offset, FHeld[j].Time - FHeld[j].Arrival);
                last = std::max(last, FHeld[j].Time);
            }
        }
        for (size_t j = 0; j < FHeld.size(); ++j) {
            const THeld& h = FHeld[j];
            if (j < k) {
                const bool late = h.Time >= FLast - kBackMs && h.Time - FOffset <= h.Arrival + kAheadMs;
                result.Decided.push_back({h.Id, h.Time, late, false});
            } else {
                result.Decided.push_back({h.Id, h.Time, bool(onNew[j]), bool(onNew[j])});
            }
        }
        FHeld.clear();
        result.Changed = true;
        result.Shift = offset - FOffset;
        FOffset = offset;
        FLast = std::max(last, t);
        return result;
    }
    if (suspect) {
        // Back after an outage: one time is enough.
        DropHeld(result.Decided);
        result.Changed = result.Outage = true;
        result.Shift = (t - now) - FOffset;
        FOffset = t - now;
        FLast = t;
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

std::vector<TDecoder_Clock::TDecision> TDecoder_Clock::ResetConfirmed(qint64 now, qint64& base) {
    std::vector<TDecision> decided;
    DropHeld(decided);
    FResetPending = false;
    FBaseAtReset = false;
    FKnown = true;
    // The device restarted its clock as the reset reached it, not when its answer came in.
    const qint64 restart = FResetMarked && now - FResetSteady <= kLateMs ? FResetSteady : now;
    FOffset = -restart;
    FLast = 0;
    FRestarted = true;
    base = FResetMarked ? FZeroSteady - restart : 0;
    return decided;
}

bool TDecoder_Clock::ResetRefused(qint64& base) {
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
    FLast = 0;
    FSuspect = false;
    FResetPending = false;
    FBaseAtReset = false;
    FHeatMarked = false;
    FRestarted = false;
    FHeld.clear();
}
