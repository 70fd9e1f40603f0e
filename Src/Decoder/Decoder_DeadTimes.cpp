#include "Decoder_DeadTimes.h"

bool TDecoder_DeadTimes::PassesDeadTime(const QString& tag, qint64 nowMs) {
    const auto it = FMoments.constFind(tag);
    if (it != FMoments.constEnd() && nowMs - it.value() < kDeadTimeMs)
        return false;
    if (it == FMoments.constEnd() && FMoments.size() >= kMaxTags) {
        // A stream of ever new tags (noise read as tags) must not grow the table without end.
        for (auto i = FMoments.begin(); i != FMoments.end();)
            i = nowMs - i.value() >= kDeadTimeMs ? FMoments.erase(i) : std::next(i);
        if (FMoments.size() >= kMaxTags)
            FMoments.clear();
    }
    FMoments.insert(tag, nowMs);
    return true;
}
