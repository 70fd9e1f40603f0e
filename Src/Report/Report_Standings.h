#pragma once
// What the ranking pages (practice ranking, final ranking) show of one line of a section's
// standings list: the entry, its person and club and its standings aggregate as plain values;
// and the ranking columns of a column template with their header row and cells.
// Threads: window thread.

#include "Report_TextLookup.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>

class TReport_ConfigItem;
class TReport_ConfigManager;

struct TReport_StandingRow {
    bool Placeholder = false; // a place still to be run: only its rank is shown
    QString LicCode, LicAddOn, LicCountryCode, LicLicenser;
    QString FullName; // last name, blank, first name
    QString ClubName; // empty without a club
    QString Sponsor;
    QString Country; // the person's country
    qint32 Laps = 0;
    quint32 TotalMs = 0;
    quint32 BestNMs = 0;
    qint32 Position = 0;
    quint32 Points = 0;
    QString RoundSummary;
    int Rating = 0;
    QList<quint32> RunHeatNumbers; // training: heats run, in the standings' heat order
    int FinalLevel = 0;
    int FinalLetterIndex = 26; // 0 "A" .. 25 "Z", else "-"
};

class TReport_RankingColumns {
public:
    enum TColumn {
        Rank,
        Liz,
        LizAddOn,
        LizCountryCode,
        LizLicenser,
        Name,
        Club,
        Sponsor,
        Nat,
        Rnd,
        EndTime,
        BestTimeN,
        Poits,
        PoitsInfo,
        HeatInfo,
        HeatCondition,
        kColumnCount
    };
    // The column's name in the templates.
    static QString ColumnName(TColumn column);
    // The columns of the practice ranking and of the final sections, in header and row order.
    static QList<TColumn> TrainingColumns();
    static QList<TColumn> FinalColumns(bool withPoints);

    // Looks the columns up in the template of the reports category with that key; false (logged)
    // when the template or a column is missing.
    bool Find(const TReport_ConfigManager* templates, int templateKey, const QList<TColumn>& columns);

    // "<tr>", the header cell of every enabled column, "</tr>"; bestNCount >= 0 gives the
    // BestTimeN caption as a format of that count.
    QString HeaderRow(const TReport_TextLookup& texts, int bestNCount) const;
    // "<tr>", the cells of every enabled column made by cell (an empty text leaves the column's
    // cell out), "</tr>".
    using TCellMaker = std::function<QString(TColumn, const TReport_ConfigItem&)>;
    QString Row(const TCellMaker& cell) const;
    // A placeholder's row: its rank and an empty cell in every other enabled column.
    QString PlaceholderRow(const QString& rowClass, qint64 rank) const;

    static QString RowClass(int k);
    // The cell of the row's values that every ranking shows alike: every column but Rank and
    // HeatInfo (empty for those, and for a condition other than dry or wet).
    static QString ValueCell(TColumn column, const TReport_ConfigItem& item, const QString& rowClass,
                             const TReport_StandingRow& row, const TReport_TextLookup& texts);

private:
    QList<TColumn> FColumns;
    std::array<const TReport_ConfigItem*, kColumnCount> FItems{};
};
