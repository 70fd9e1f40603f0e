/*
 * Builds the HTML of a section's final ranking. TReport_FinalTable::Build sets the title and info
 * line and builds the header. By FinalType it then fills ResultHtml either from one ladder section
 * or from the letter sections: first the section matching set 1's counting mode, then the other
 * only when a second set exists and counts differently. Each TReport_FinalSection finds its column
 * template, walks the standings rows in order and skips rows meant for the other letter section. A
 * row with no letter set empties that whole section.
 */
#include "Report_FinalTable.h"

#include "Core_TextIds.h"
#include "Race_Utils.h"
#include "Report_ConfigItem.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReportFinal, "quendra.report.final")

namespace {
// Column template keys: the points section uses kTemplatePoints; the ladder and no-points sections
// use kTemplatePlain.
constexpr int kTemplatePoints = 2;
constexpr int kTemplatePlain = 3;
// Finals count the best lap as their best-n time (n = 1, as their heat pages do); the column's
// caption is a format of n and would otherwise show its "%d".
constexpr int kFinalBestN = 1;

// Counting modes 1 and 2 give points and 0 gives none; with any other mode for set 1,
// TReport_FinalTable::Build leaves ResultHtml empty.
bool GivesPoints(int counting) {
    return counting == 1 || counting == 2;
}
} // namespace

TReport_FinalSection::TReport_FinalSection(TKind kind, const TReport_ConfigManager* templates, TReport_TextLookup texts)
    : TReport_Base(std::move(texts)), FKind(kind), FTemplates(templates) {}

// Compares only the first character of the row's letter with set 1's last letter. With last letter
// "C", a row letter "D" gives 2 and "B" gives 1; "-" always counts as set 1.
int TReport_FinalSection::SetOf(const TReport_StandingRow& row, const QString& lastLetter) {
    const QString letter = FinalLetter(row.FinalLetterIndex);
    if (letter.isEmpty() || lastLetter.isEmpty())
        return 0;
    if (letter == QStringLiteral("-"))
        return 1;
    return letter.at(0) > lastLetter.at(0) ? 2 : 1;
}

// A ladder section shows every line. A letter section shows a line when the line's set has a
// nonzero counting mode exactly when the section is the points section. ok is written only when
// the set is 0, so the caller must start it at true.
bool TReport_FinalSection::Shows(const TReport_StandingRow& row, const TReport_FinalInput& input, bool& ok) const {
    if (FKind == kLadder)
        return true;
    const int set = SetOf(row, input.LastLetter);
    if (set == 0) {
        ok = false;
        return false;
    }
    const bool points = (set == 2 ? input.Counting2 : input.Counting1) != 0;
    return points == (FKind == kWithPoints);
}

QString TReport_FinalSection::Build(const TReport_FinalInput& input) {
    Reset();
    InitCommon(input.Page);
    const bool withPoints = FKind == kWithPoints;
    if (!FColumns.Find(FTemplates, withPoints ? kTemplatePoints : kTemplatePlain,
                       TReport_RankingColumns::FinalColumns(withPoints)))
        return {};
    BoxHeaderHtml = FColumns.HeaderRow(Texts(), kFinalBestN);
    // Passed to FinalGroupHeading as the heading type: 0 for ladder finals, 2 for letter finals.
    const int headingType = FKind == kLadder ? 0 : 2;
    int shown = 0;
    for (qsizetype i = 0; i < input.Rows.size(); ++i) {
        const TReport_StandingRow& row = input.Rows[i];
        bool ok = true;
        const bool show = Shows(row, input, ok);
        // Rows already built are dropped, so a section with any unassignable line gives the empty
        // text rather than a partial table.
        if (!ok) {
            qCWarning(lcReportFinal) << "a final line without a letter set: the section is left out";
            BoxRowsHtml.clear();
            return {};
        }
        if (!show)
            continue;
        // Ladder finals colour every line, the letter sections only the lines they show.
        const QString cls = TReport_RankingColumns::RowClass(FKind == kLadder ? int(i) : shown);
        ++shown;
        // A placeholder still takes a row class and counts as shown, so the colour alternation
        // continues past it.
        if (row.Placeholder) {
            BoxRowsHtml += FColumns.PlaceholderRow(cls, row.Position);
            continue;
        }
        BoxRowsHtml += FColumns.Row([&](TReport_RankingColumns::TColumn column, const TReport_ConfigItem& item) {
            if (column == TReport_RankingColumns::Rank)
                return item.IntCell(cls, row.Position);
            if (column == TReport_RankingColumns::HeatInfo)
                return item.DataCell(
                    cls, FinalGroupHeading(Texts(), row.FinalLevel, row.FinalLetterIndex, row.RoundSummary, headingType)
                             .toHtmlEscaped());
            return TReport_RankingColumns::ValueCell(column, item, cls, row, Texts());
        });
    }
    return BoxHtml();
}

TReport_FinalTable::TReport_FinalTable(const TReport_ConfigManager* templates, TReport_TextLookup texts)
    : TReport_Base(texts), FSubFinal(templates, texts), FPoints(templates, texts), FNoPoints(templates, texts) {}

// ResultHtml is cleared first, so every false return leaves it empty.
bool TReport_FinalTable::Build(const TReport_FinalInput& input) {
    Reset();
    ResultHtml.clear();
    InitCommon(input.Page);
    const QString caption = Text(TextId::kReportFinalRanking).toHtmlEscaped();
    Title = EventName + QStringLiteral("  /  ") + caption;
    InfoHtml = caption + QStringLiteral("&nbsp;&nbsp;-&nbsp;&nbsp;") + SectionText;
    if (!BuildHeaderTable(input.Page))
        return false;
    if (input.FinalType == 0) {
        ResultHtml = FSubFinal.Build(input);
        return true;
    }
    // FinalType 3 or any value other than 0 and 2 succeeds with no ranking.
    if (input.FinalType != 2)
        return true;
    if (input.LastLetter.isEmpty()) {
        qCWarning(lcReportFinal) << "the letter finals have no last letter for their first set";
        return false;
    }
    const QChar last = input.LastLetter.at(0);
    const int p1 = input.Counting1;
    // A second set exists when the last letter is not 'Z' and its code lies below 64 plus the
    // group count ('A' is 65). With 4 groups, a last letter 'C' (67 < 68) leaves set 2 as 'D',
    // while 'D' leaves none. The second section is only added when the two sets count differently.
    const bool bothSides =
        last != QLatin1Char('Z') && last.unicode() < 64 + input.FinalGroupCount && input.Counting1 != input.Counting2;
    if (p1 == 0)
        ResultHtml = FNoPoints.Build(input) + (bothSides ? FPoints.Build(input) : QString());
    else if (GivesPoints(p1))
        ResultHtml = FPoints.Build(input) + (bothSides ? FNoPoints.Build(input) : QString());
    return true;
}
