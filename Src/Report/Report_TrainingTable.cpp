/*
 * Build fills the box header and the two row strings once, and TopTenHtml and FullHtml only wrap
 * those stored strings, so both show the last successful Build. The ranking mode picks the column
 * template, each row's heat numbers become its heat cell, and every other cell comes from the
 * shared ranking columns.
 */
#include "Report_TrainingTable.h"

#include "Core_TextIds.h"
#include "Report_ConfigItem.h"

#include <QLoggingCategory>
#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcReportTraining, "quendra.report.training")

namespace {
// Keys of the column templates in the config manager. Ranking mode 1 takes 4; any other mode takes
// 3.
constexpr int kTemplateLapsAndTime = 3;
constexpr int kTemplateBestN = 4;
} // namespace

TReport_TrainingTable::TReport_TrainingTable(const TReport_ConfigManager* templates, TReport_TextLookup texts)
    : TReport_Base(std::move(texts)), FTemplates(templates) {}

QString TReport_TrainingTable::HeatsText(const TReport_TextLookup& texts, const QList<quint32>& runHeatNumbers,
                                         int counted) {
    QString text = ReportText(texts, TextId::kReportHeats);
    QString rest;
    // The numbers are joined without a separator. A counted of 0 puts every number in brackets,
    // and a counted at or above the list's size gives no brackets at all.
    for (qsizetype i = 0; i < runHeatNumbers.size(); ++i)
        (i < counted ? text : rest) += QString::number(runHeatNumbers[i]);
    return runHeatNumbers.size() > counted ? text + QStringLiteral(" [") + rest + QLatin1Char(']') : text;
}

bool TReport_TrainingTable::Build(const TReport_TrainingInput& input) {
    // The row strings are cleared first and set only at the end, so a false return leaves them
    // empty rather than holding an older section's rows.
    Reset();
    TopTenRowsHtml.clear();
    AllRowsHtml.clear();
    InitCommon(input.Page);
    const QString caption = Text(TextId::kReportPracticeRanking).toHtmlEscaped();
    Title = EventName + QStringLiteral("  /  ") + caption;
    InfoHtml = caption + QStringLiteral("&nbsp;&nbsp;-&nbsp;&nbsp;") + SectionText;
    const int key = input.RankingMode == 1 ? kTemplateBestN : kTemplateLapsAndTime;
    // The columns must be found before the header table and the header row are built from them.
    if (!FColumns.Find(FTemplates, key, TReport_RankingColumns::TrainingColumns()))
        return false;
    if (!BuildHeaderTable(input.Page))
        return false;
    if (input.BestNCount < 0 || input.BestNCount > std::numeric_limits<int>::max()) {
        qCWarning(lcReportTraining) << "best-n count" << input.BestNCount << "is out of range";
        return false;
    }
    if (input.CountedHeats < 0 || input.CountedHeats > 255) {
        qCWarning(lcReportTraining) << "counted heats" << input.CountedHeats << "is out of range 0 to 255";
        return false;
    }
    // Both counts are checked above, so the casts to int cannot overflow.
    BoxHeaderHtml = FColumns.HeaderRow(Texts(), int(input.BestNCount));
    const int counted = int(input.CountedHeats);
    // The top-ten box takes the first ten list entries, not the first ten rows. If three of those
    // entries have no laps, the box shows seven rows.
    TopTenRowsHtml = RowsHtml(input, std::min<qsizetype>(kTopTen, input.Rows.size()), counted);
    AllRowsHtml = RowsHtml(input, input.Rows.size(), counted);
    return true;
}

QString TReport_TrainingTable::RowsHtml(const TReport_TrainingInput& input, qsizetype count, int counted) const {
    QString rows;
    for (qsizetype i = 0; i < count; ++i) {
        const TReport_StandingRow& row = input.Rows[i];
        // A line without laps is left out; the next keeps its own rank and colour.
        if (row.Laps == 0)
            continue;
        const QString cls = TReport_RankingColumns::RowClass(int(i));
        rows += FColumns.Row([&](TReport_RankingColumns::TColumn column, const TReport_ConfigItem& item) {
            if (column == TReport_RankingColumns::Rank)
                return item.IntCell(cls, i + 1);
            if (column == TReport_RankingColumns::HeatInfo)
                return item.DataCell(cls, HeatsText(Texts(), row.RunHeatNumbers, counted).toHtmlEscaped());
            return TReport_RankingColumns::ValueCell(column, item, cls, row, Texts());
        });
    }
    return rows;
}

QString TReport_TrainingTable::TopTenHtml() const {
    return TitledBox(Text(TextId::kReportTopTen).toHtmlEscaped(), RowTable(BoxHeaderHtml, TopTenRowsHtml));
}

QString TReport_TrainingTable::FullHtml() const {
    return BorderedBox(RowTable(BoxHeaderHtml, AllRowsHtml));
}
