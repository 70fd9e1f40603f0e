#pragma once
// Builds the final ranking of a section from its final standings list: ladder finals as one
// section, letter finals as a section with points and one without, in the order of the final
// scheme's two letter sets. Placeholder lines show only their rank. Threads: window thread.

#include "Report_Base.h"
#include "Report_Standings.h"

class TReport_ConfigManager;

struct TReport_FinalInput {
    TReport_PageInfo Page;
    int FinalType = 0;               // the F scheme's: 0 ladder finals, 2 letter finals, 3 no standings
    QString LastLetter;              // the last letter of the first letter set
    int Counting1 = 0;               // counting mode of letter set 1 (0 laps and time, 1 and 2 points)
    int Counting2 = 0;               // the same of set 2
    int FinalGroupCount = 0;         // groups of the section's final manager
    QList<TReport_StandingRow> Rows; // the final standings list in its order
};

// One section of the final ranking. A section that fails gives the empty text.
class TReport_FinalSection : public TReport_Base {
public:
    QString Build(const TReport_FinalInput& input);

    // The letter set (1 or 2) of a line; 0 when its letter or the last letter of set 1 is empty.
    static int SetOf(const TReport_StandingRow& row, const QString& lastLetter);

protected:
    enum TKind { kLadder, kWithPoints, kWithoutPoints };
    TReport_FinalSection(TKind kind, const TReport_ConfigManager* templates, TReport_TextLookup texts);

private:
    bool Shows(const TReport_StandingRow& row, const TReport_FinalInput& input, bool& ok) const;

    TKind FKind;
    const TReport_ConfigManager* FTemplates; // not owned
    TReport_RankingColumns FColumns;
};

// Ladder finals: every line, headed by stage and letter.
class TReport_SubFinal : public TReport_FinalSection {
public:
    TReport_SubFinal(const TReport_ConfigManager* templates, TReport_TextLookup texts)
        : TReport_FinalSection(kLadder, templates, std::move(texts)) {}
};

// Letter finals of a set that gives points, with the points columns.
class TReport_Final_Points : public TReport_FinalSection {
public:
    TReport_Final_Points(const TReport_ConfigManager* templates, TReport_TextLookup texts)
        : TReport_FinalSection(kWithPoints, templates, std::move(texts)) {}
};

// Letter finals of a set that gives none.
class TReport_Final_NoPoints : public TReport_FinalSection {
public:
    TReport_Final_NoPoints(const TReport_ConfigManager* templates, TReport_TextLookup texts)
        : TReport_FinalSection(kWithoutPoints, templates, std::move(texts)) {}
};

class TReport_FinalTable : public TReport_Base {
public:
    TReport_FinalTable(const TReport_ConfigManager* templates, TReport_TextLookup texts);

    QString ResultHtml; // the composed ranking

    // False when the header fails or the letter finals have no last letter for set 1.
    bool Build(const TReport_FinalInput& input);

private:
    TReport_SubFinal FSubFinal;
    TReport_Final_Points FPoints;
    TReport_Final_NoPoints FNoPoints;
};
