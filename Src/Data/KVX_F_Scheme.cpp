/*
 * Resets a final scheme and maps a ladder level or a letter index to its heat length, qualifier
 * count or letter set. Levels 1, 2 and 4 have their own fields. Other levels split at
 * ThresholdLevel. Letters split at FirstSetLastLetter.
 */
#include "KVX_F_Scheme.h"

#include <algorithm>

TKVX_F_Scheme::TKVX_F_Scheme() {
    Clear();
}

void TKVX_F_Scheme::Clear() {
    TKVX_Scheme::Clear();
    SchemeId = 0;
    FinalTypeValue = 0;
    StartModeValue = 0;
    ExtraTime = QTime(0, 0);
    LaterRoundOrder = 0;
    QualifiersMain = QualifiersHalf = QualifiersQuarter = 0;
    QualifiersUpToThreshold = QualifiersBeyondThreshold = ThresholdLevel = 0;
    DurationMain = DurationHalf = DurationQuarter = QTime(0, 0);
    DurationUpToThreshold = DurationBeyondThreshold = QTime(0, 0);
    WinnerPoints = 0;
    FirstSetLastLetter = QStringLiteral("Z");
    FirstSet = TLetterSet();
    SecondSet = TLetterSet();
    TieBreakMode = 0;
    StandingsMode = 0;
}

QTime TKVX_F_Scheme::LevelDuration(int level) const {
    switch (level) {
    case 1:
        return DurationMain;
    case 2:
        return DurationHalf;
    case 4:
        return DurationQuarter;
    default:
        // Other levels, 8 included, use the threshold split. With ThresholdLevel 16, levels 8 and
        // 16 get DurationUpToThreshold and level 32 gets DurationBeyondThreshold.
        return quint32(level) > ThresholdLevel ? DurationBeyondThreshold : DurationUpToThreshold;
    }
}

quint32 TKVX_F_Scheme::LevelQualifiers(int level) const {
    switch (level) {
    case 1:
        return QualifiersMain;
    case 2:
        return QualifiersHalf;
    case 4:
        return QualifiersQuarter;
    // Level 8 returns the up-to-threshold count even when ThresholdLevel is below 8.
    case 8:
        return QualifiersUpToThreshold;
    default:
        return quint32(level) > ThresholdLevel ? QualifiersBeyondThreshold : QualifiersUpToThreshold;
    }
}

int TKVX_F_Scheme::FirstSetLastIndex() const {
    if (FirstSetLastLetter.isEmpty())
        return -1;
    const QChar c = FirstSetLastLetter.at(0);
    // Only the first character counts: "Dx" gives 3, and lower-case "d" gives -1.
    return c >= QChar('A') && c <= QChar('Z') ? c.unicode() - 'A' : -1;
}

int TKVX_F_Scheme::LetterSetOf(int letterIndex) const {
    const int last = FirstSetLastIndex();
    // With last letter "D" (index 3), index 4 ("E") falls in set 2 and indices 0 to 3 stay in set
    // 1.
    return last >= 0 && letterIndex > last ? 2 : 1;
}

QTime TKVX_F_Scheme::LetterDuration(int letterIndex) const {
    return LetterSet(LetterSetOf(letterIndex)).Duration;
}

int TKVX_F_Scheme::LetterHeatCount(int letterIndex) const {
    return int(std::min<quint32>(LetterSet(LetterSetOf(letterIndex)).HeatCount, 255));
}

int TKVX_F_Scheme::WinnerPointsUsed() const {
    return std::min<int>(WinnerPoints, 255);
}
