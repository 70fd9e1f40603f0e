/*
 * Maps ranking columns to the items of a column template and builds the HTML rows of the ranking
 * pages. Find must succeed first: it stores each column's item in FItems and the column order in
 * FColumns. Row walks that order, skips disabled items and lets a caller's cell maker write each
 * cell; HeaderRow and PlaceholderRow are cell makers passed to Row. ValueCell fills the cells
 * every ranking shares, and callers add Rank and HeatInfo themselves.
 */
#include "Report_Standings.h"

#include "KVX_LapTime.h"
#include "Report_Base.h"
#include "Report_ConfigItem.h"
#include "Report_ConfigManager.h"
#include "Report_Configuration.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReportStandings, "quendra.report.standings")

QString TReport_RankingColumns::ColumnName(TColumn column) {
    // Spelled as the templates spell them.
    static const std::array<const char*, kColumnCount> names = {
        "Rank", "Liz", "LizAddOn", "LizCountryCode", "LizLicenser", "Name",      "Club",     "Sponsor",
        "Nat",  "Rnd", "EndTime",  "BestTimeN",      "Poits",       "PoitsInfo", "HeatInfo", "HeatCondition"};
    // The names are indexed by enum value, so their order must match TColumn; a value out of range
    // gives an empty name.
    return column >= 0 && column < kColumnCount ? QString::fromLatin1(names[size_t(column)]) : QString();
}

namespace {
QList<TReport_RankingColumns::TColumn> CommonColumns() {
    using C = TReport_RankingColumns;
    // Twelve shared columns. A final with points adds Poits and PoitsInfo, then HeatInfo and
    // HeatCondition, 16 in all; training adds HeatInfo only.
    return {C::Rank,    C::Liz, C::LizAddOn, C::LizCountryCode, C::LizLicenser, C::Name, C::Club,
            C::Sponsor, C::Nat, C::Rnd,      C::EndTime,        C::BestTimeN};
}
} // namespace

QList<TReport_RankingColumns::TColumn> TReport_RankingColumns::TrainingColumns() {
    return CommonColumns() << HeatInfo;
}

QList<TReport_RankingColumns::TColumn> TReport_RankingColumns::FinalColumns(bool withPoints) {
    QList<TColumn> columns = CommonColumns();
    if (withPoints)
        columns << Poits << PoitsInfo;
    return columns << HeatInfo << HeatCondition;
}

bool TReport_RankingColumns::Find(const TReport_ConfigManager* templates, int templateKey,
                                  const QList<TColumn>& columns) {
    FColumns.clear();
    // Earlier results are cleared first, so a failed lookup leaves no columns at all.
    FItems.fill(nullptr);
    const TReport_Configuration* layout =
        templates ? templates->Find(TReport_ConfigManager::kReports, templateKey) : nullptr;
    if (!layout) {
        qCWarning(lcReportStandings) << "the column template of the reports with key" << templateKey << "is missing";
        return false;
    }
    for (TColumn column : columns) {
        const TReport_ConfigItem* item = layout->FindItem(ColumnName(column));
        if (!item) {
            qCWarning(lcReportStandings).noquote()
                << "the column template" << templateKey << "lacks the column" << ColumnName(column);
            // All or nothing: the first missing column discards the ones already found.
            FColumns.clear();
            FItems.fill(nullptr);
            return false;
        }
        FItems[size_t(column)] = item;
    }
    // FColumns is set only when every item was found, so Row never dereferences a null item. After
    // a failed Find, rows are just "<tr></tr>".
    FColumns = columns;
    return true;
}

QString TReport_RankingColumns::HeaderRow(const TReport_TextLookup& texts, int bestNCount) const {
    return Row([&](TColumn column, const TReport_ConfigItem& item) {
        // A negative count uses the plain caption for BestTimeN as well.
        return column == BestTimeN && bestNCount >= 0 ? item.HeaderCellN(texts, bestNCount) : item.HeaderCell(texts);
    });
}

QString TReport_RankingColumns::Row(const TCellMaker& cell) const {
    QString row;
    TReport_Base::AppendLine(QStringLiteral("<tr>"), row);
    for (TColumn column : FColumns) {
        const TReport_ConfigItem* item = FItems[size_t(column)];
        // A disabled column is skipped in header and data rows alike, so the two stay aligned.
        if (!item->Enabled)
            continue;
        const QString html = cell(column, *item);
        // ValueCell returns an empty text for Rank and HeatInfo, so a maker that uses only
        // ValueCell drops those cells.
        if (!html.isEmpty())
            TReport_Base::AppendLine(html, row);
    }
    TReport_Base::AppendLine(QStringLiteral("</tr>"), row);
    return row;
}

QString TReport_RankingColumns::PlaceholderRow(const QString& rowClass, qint64 rank) const {
    return Row([&](TColumn column, const TReport_ConfigItem& item) {
        // The other enabled columns get a data cell with empty text rather than being left out.
        return column == Rank ? item.IntCell(rowClass, rank) : item.DataCell(rowClass, QString());
    });
}

QString TReport_RankingColumns::RowClass(int k) {
    // Even k gives tabledata1 and odd k gives tabledata2.
    return QStringLiteral("tabledata%1").arg(k % 2 + 1);
}

QString TReport_RankingColumns::ValueCell(TColumn column, const TReport_ConfigItem& item, const QString& rowClass,
                                          const TReport_StandingRow& row, const TReport_TextLookup& texts) {
    // Text values are escaped; number and time cells are written as they are.
    const auto text = [&](const QString& value) { return item.DataCell(rowClass, value.toHtmlEscaped()); };
    switch (column) {
    case Liz:
        return text(row.LicCode);
    case LizAddOn:
        return text(row.LicAddOn);
    case LizCountryCode:
        return text(row.LicCountryCode);
    case LizLicenser:
        return text(row.LicLicenser);
    case Name:
        return text(row.FullName);
    case Club:
        return text(row.ClubName.trimmed());
    case Sponsor:
        return text(row.Sponsor);
    case Nat:
        return text(row.Country);
    case Rnd:
        return item.IntCell(rowClass, row.Laps);
    case EndTime:
        // A time in milliseconds is shown in TKVX_LapTime's long text form.
        return item.DataCell(rowClass, TKVX_LapTime(row.TotalMs).ToLongText());
    case BestTimeN:
        return item.DataCell(rowClass, TKVX_LapTime(row.BestNMs).ToLongText());
    case Poits:
        return item.IntCell(rowClass, row.Points);
    case PoitsInfo:
        return text(row.RoundSummary);
    case HeatCondition:
        // Rating 0 shows dry and 1 shows wet; any other rating gives an empty text, so Row leaves
        // the cell out.
        if (row.Rating == 0)
            return text(ReportText(texts, TextId::kReportConditionDry));
        if (row.Rating == 1)
            return text(ReportText(texts, TextId::kReportConditionWet));
        return {};
    default:
        return {};
    }
}
