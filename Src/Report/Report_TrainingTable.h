#pragma once
// Builds the practice ranking of a section from its training standings list: a top-ten box
// for the training heat page and the full table for the practice ranking page. Entries
// without laps get no row but keep their place (rank and row colour). Threads: window thread.

#include "Report_Base.h"
#include "Report_Standings.h"

class TReport_ConfigManager;

struct TReport_TrainingInput {
    TReport_PageInfo Page;
    int RankingMode = 0;             // the T scheme's: 0 laps and time (template 3), 1 best n laps (template 4)
    qint64 CountedHeats = 0;         // the T scheme's counted heats; outside 0 to 255 the rows fail
    qint64 BestNCount = 0;           // the T scheme's n, the caption of the best-n column; negative fails
    QList<TReport_StandingRow> Rows; // the training standings list in its order
};

class TReport_TrainingTable : public TReport_Base {
public:
    static constexpr int kTopTen = 10;

    TReport_TrainingTable(const TReport_ConfigManager* templates, TReport_TextLookup texts);

    QString TopTenRowsHtml;
    QString AllRowsHtml;

    // False (nothing usable) when the template or a column is missing or a count is out of range.
    bool Build(const TReport_TrainingInput& input);
    QString TopTenHtml() const;
    QString FullHtml() const;

    // Text 12438 and the numbers of the first counted heats run, the rest in brackets:
    // heats 1, 2, 3 with 2 counted give "<text>12 [3]".
    static QString HeatsText(const TReport_TextLookup& texts, const QList<quint32>& runHeatNumbers, int counted);

private:
    QString RowsHtml(const TReport_TrainingInput& input, qsizetype count, int counted) const;

    const TReport_ConfigManager* FTemplates; // not owned
    TReport_RankingColumns FColumns;
};
