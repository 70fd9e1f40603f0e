#pragma once
// Builds the sections of one heat's report page: the result table of the group's current heat
// and the lap grids of ten drivers each (as many as the heat needs), with the fastest lap or the
// best n laps marked. Each driver's column is headed by his car number and name. Where the names
// of ten drivers are too long to stand whole side by side on the printed page (TReport_GridPage),
// the grids hold fewer drivers each, alike but the last.
// The builder works on plain rows gathered from the race data (TReport_HeatInput) and writes
// nothing. Threads: window thread.

#include "Report_Base.h"

#include <QList>
#include <QStringList>

class TReport_ConfigManager;
class TReport_Configuration;

// The printed page a lap grid is counted for, in pixels at 96 dpi (the printout's layout units):
// the width between the page's margins and the font sizes of the grid's header cells and of its
// lap times. The default is the shipped page: A4 portrait within 15 mm of margins, 9 pt fonts.
struct TReport_GridPage {
    static constexpr double PointsPx(double points) { return points / 72.0 * 96.0; }
    static constexpr double CmPx(double cm) { return cm / 2.54 * 96.0; }

    double WidthPx = CmPx(21.0 - 1.5);
    double HeaderFontPx = PointsPx(9);
    double TimeFontPx = PointsPx(9);
};

struct TReport_HeatLap {
    quint32 TimeMs = 0;
    bool Manual = false;
    bool Marked = false; // set by the marking, in memory only
};

// One member of the group with his entry, person, current results and valid laps of the heat.
struct TReport_HeatDriver {
    int CarNumber = 0;
    QString FullName; // last name, blank, first name
    QString LicCode, LicAddOn, LicCountryCode, LicLicenser;
    bool HasResults = true;
    quint32 Laps = 0;
    quint32 TotalMs = 0;
    quint32 BestMs = 0;
    quint32 BestNMs = 0;
    quint32 BestNAverageMs = 0;
    quint32 AverageMs = 0;
    QString CorrectionText;
    bool LapsLoaded = true;         // false when the laps could not be read: the grid fails
    QList<TReport_HeatLap> LapList; // valid laps of the heat, in row-key order
};

struct TReport_HeatInput {
    TReport_PageInfo Page;
    int RaceKind = 3;
    QString GroupTitleText;            // TReport_Base::GroupTitleText of the group
    int BestNCount = 1;                // n of the best-n table and marking
    int BestNVariant = 0;              // 0 best n laps, 1 n consecutive laps
    int BestNColumn = 0;               // best-n column: 0 best-n time, 1 best-n average, other none
    bool FirstPassingIsLap = false;    // final groups: the first lap is never marked
    QList<TReport_HeatDriver> Members; // the group's member list (grid order)
    QList<int> DisplayOrder;           // indexes into Members, result table order
};

class TReport_Heat : public TReport_Base {
public:
    TReport_Heat(const TReport_ConfigManager* templates, TReport_TextLookup texts, TReport_GridPage gridPage = {});

    static constexpr int kGridColumns = 10;

    QString ResultTableHtml;
    // One grid per block of members (GridColumns), in member-list order.
    QStringList LapGridHtml;

    void Reset();
    // Report mode 0 the best-lap table, 1 the best-n table. False, with nothing usable, when the
    // column template or a column is missing, a driver has no results, or a lap grid fails.
    bool Build(const TReport_HeatInput& input, quint8 reportMode);

    QString DataHtml() const;
    QString LapGridsHtml() const;
    QString AddOn3Html() const { return {}; }
    QString AddOn4Html() const;

    // The drivers of one lap grid: kGridColumns while the grids of that many keep every word of the
    // names whole on the page; else as many as do in the fewest grids, and a word too wide for
    // a grid of five breaks in any of them. The last grid fills up with empty columns.
    static int GridColumns(const TReport_HeatInput& input, const TReport_GridPage& page = {});

    static void MarkBestLap(QList<TReport_HeatLap>& laps, bool skipFirstLap);
    static void MarkBestN(QList<TReport_HeatLap>& laps, int n, int variant);

private:
    bool BuildBestLapTable(const TReport_HeatInput& input);
    bool BuildBestNTable(const TReport_HeatInput& input, int n);
    bool BuildTable(const TReport_HeatInput& input, bool bestN, int n);
    bool BuildLapGrid(const TReport_HeatInput& input, const QList<QList<TReport_HeatLap>>& lists, int firstColumn,
                      int columns, QString& html) const;
    static QString ColumnHeader(const TReport_HeatDriver& driver);
    QList<QList<TReport_HeatLap>> MarkedLapLists(const TReport_HeatInput& input, quint8 reportMode) const;

    const TReport_ConfigManager* FTemplates; // not owned
    TReport_GridPage FGridPage;
};
