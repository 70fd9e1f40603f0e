#pragma once
// Builds the sections of one driver's lap list: a title with transponder and name, and a grid
// of his valid laps numbered down the columns. Threads: window thread.

#include "Report_Base.h"

#include <QList>

struct TReport_LapListInput {
    TReport_PageInfo Page;   // no heat: the date row shows "-"
    QString Transponder;     // the entry's first transponder number
    QString FullName;        // the person's full name
    QString GroupTitleText;  // the group's name, for the print title
    QList<quint32> LapTimes; // valid laps of the group's current heat, in row-key order
    bool LapsLoaded = true;  // false when the laps could not be read: no page
};

class TReport_LapList : public TReport_Base {
public:
    static constexpr int kDefaultRows = 65;
    static constexpr int kDefaultCols = 6;

    // rows and cols: [LapReport] of the parameters; negative values count as 0.
    TReport_LapList(TReport_TextLookup texts, int rows = kDefaultRows, int cols = kDefaultCols);

    bool Build(const TReport_LapListInput& input);
    QString TitleHtml() const { return FTitleHtml; }
    QString GridSectionHtml() const;
    int Rows() const { return FRows; }
    int Cols() const { return FCols; }

private:
    int FRows;
    int FCols;
    QString FTitleHtml;
    QString FGridHtml;
};
