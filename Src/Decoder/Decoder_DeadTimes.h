#pragma once
// The dead time of the PC-clock decoders: a tag detected again within 2,000 ms of its last
// accepted passing is ignored, and an ignored detection does not move that moment. Moments are
// steady milliseconds, so setting the wall clock or a change of daylight saving time moves nothing.
// Threads: one receiving thread at a time.

#include <QHash>
#include <QString>

class TDecoder_DeadTimes {
public:
    static constexpr qint64 kDeadTimeMs = 2000;
    // Tags remembered at most; past it the ones whose dead time is over are forgotten.
    static constexpr int kMaxTags = 4096;

    // True when the tag is not within its dead time at steady time nowMs; then nowMs is stored.
    bool PassesDeadTime(const QString& tag, qint64 nowMs);
    void Clear() { FMoments.clear(); }
    int Count() const { return int(FMoments.size()); }

private:
    QHash<QString, qint64> FMoments;
};
