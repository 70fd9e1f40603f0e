#pragma once
// A final scheme: ladder finals (main final, 1/2, 1/4 ... finals, possibly double) or letter
// finals ("A", "B", ... in two sets with their own settings) and how their standings count.
// No table. Threads: window thread only.

#include "KVX_Scheme.h"

#include <QString>
#include <QTime>

class TKVX_F_Scheme : public TKVX_Scheme {
public:
    // Letter-set counting modes.
    enum TCounting : int { kLapsAndTime = 0, kFewerPointsBetter = 1, kMorePointsBetter = 2 };

    struct TLetterSet {
        quint32 HeatCount = 0;
        quint32 CountedHeats = 0;
        QTime Duration = QTime(0, 0);
        quint8 Counting = 0;
    };

    TKVX_F_Scheme();

    // Every field 0, durations 00:00:00, the first set ending at "Z".
    void Clear() override;

    // 2 letter finals, 3 no final standings, else 0 (ladder finals).
    int FinalType() const { return FinalTypeValue == 1 ? 2 : FinalTypeValue == 2 ? 3 : 0; }
    // 0 common start, 1 individual start, any other value 4.
    int StartMode() const { return StartModeValue <= 1 ? StartModeValue : 4; }
    // The heat length of a ladder level.
    QTime LevelDuration(int level) const;
    // The qualifiers of a ladder level (1, 2, 4 and 8 have their own values).
    quint32 LevelQualifiers(int level) const;
    // Letter index (0 "A") of the first set's last letter; -1 when the text is empty or does
    // not start with a letter "A" to "Z".
    int FirstSetLastIndex() const;
    bool LetterSetsValid() const { return FirstSetLastIndex() >= 0; }
    // The set a letter index belongs to: 1 or 2. A scheme without a valid last letter keeps
    // every letter in the first set.
    int LetterSetOf(int letterIndex) const;
    const TLetterSet& LetterSet(int set) const { return set == 2 ? SecondSet : FirstSet; }
    QTime LetterDuration(int letterIndex) const;
    // At most 255.
    int LetterHeatCount(int letterIndex) const;
    // At most 255.
    int WinnerPointsUsed() const;

    quint32 SchemeId = 0;
    quint8 FinalTypeValue = 0;
    quint8 StartModeValue = 0;
    QTime ExtraTime = QTime(0, 0); // after a participant's time; 00:00:00 no limit
    quint8 LaterRoundOrder = 0;    // letter finals: 1 by the previous heat, 2 by the standings
    quint32 QualifiersMain = 0;
    quint32 QualifiersHalf = 0;
    quint32 QualifiersQuarter = 0;
    quint32 QualifiersUpToThreshold = 0; // the 1/8 final and every level up to the threshold
    quint32 QualifiersBeyondThreshold = 0;
    quint32 ThresholdLevel = 0;
    QTime DurationMain = QTime(0, 0);
    QTime DurationHalf = QTime(0, 0);
    QTime DurationQuarter = QTime(0, 0);
    QTime DurationUpToThreshold = QTime(0, 0);
    QTime DurationBeyondThreshold = QTime(0, 0);
    quint16 WinnerPoints = 0;
    QString FirstSetLastLetter = QStringLiteral("Z");
    TLetterSet FirstSet;
    TLetterSet SecondSet;
    quint8 TieBreakMode = 0;
    quint8 StandingsMode = 0; // 0 group by group, 1 one list for laps and time
};
