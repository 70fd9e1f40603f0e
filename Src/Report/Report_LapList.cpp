/*
 * Builds the two HTML sections of one driver's lap list. Build resets the base page, fills the
 * common page values and the header table, then writes a title table into FTitleHtml and a lap
 * grid into FGridHtml. TitleHtml and GridSectionHtml only hand back what the last Build left. A
 * header that cannot be built, or laps that could not be read, leaves both sections empty and
 * returns false.
 */
#include "Report_LapList.h"

#include "Core_TextIds.h"
#include <algorithm>

// Negative sizes become 0, so the grid loops simply run zero times: no data rows, or rows with no
// cells.
TReport_LapList::TReport_LapList(TReport_TextLookup texts, int rows, int cols)
    : TReport_Base(std::move(texts)), FRows(std::max(rows, 0)), FCols(std::max(cols, 0)) {}

bool TReport_LapList::Build(const TReport_LapListInput& input) {
    TReport_Base::Reset();
    InitCommon(input.Page);
    // Cleared before the early return, so a failed Build never shows the previous driver's
    // sections.
    FTitleHtml.clear();
    FGridHtml.clear();
    if (!BuildHeaderTable(input.Page) || !input.LapsLoaded)
        return false;

    const QString t = input.Transponder;
    const QString n = input.FullName.trimmed();
    // The name appears only when it differs from the transponder: "4711" with "Doe John" gives
    // "4711 - Doe John", while "4711" with "4711" gives "4711".
    const QString title = t != n ? t + QStringLiteral(" - ") + n : t;
    AppendLine(
        QStringLiteral("<table class=\"tabledata\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"),
        FTitleHtml);
    AppendLine(QStringLiteral("<tr>"), FTitleHtml);
    // The whole caption is escaped at once, so markup in a name shows as plain text.
    AppendLine(QStringLiteral("<td width=\"100%\"><b>") +
                   (Text(TextId::kColumnTransponder) + QStringLiteral(" : ") + title).toHtmlEscaped() +
                   QStringLiteral("</b></td>"),
               FTitleHtml);
    AppendLine(QStringLiteral("</tr>"), FTitleHtml);
    AppendLine(QStringLiteral("</table>"), FTitleHtml);
    AppendLine(QStringLiteral("<br>"), FTitleHtml);

    QString grid;
    // A capacity hint of about 140 characters per cell pair plus 512 for the frame; the string
    // still grows past it if needed.
    grid.reserve(qsizetype(FRows) * FCols * 140 + 512);
    AppendLine(QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"), grid);
    // The header row: a printout that continues the grid on a new page repeats it there.
    AppendLine(QStringLiteral("<thead><tr>"), grid);
    for (int c = 0; c < FCols; ++c) {
        AppendLine(QStringLiteral("<td class=\"tableheader\" width=\"6%\" align=\"right\"># Nr.&nbsp;</td>"), grid);
        AppendLine(QStringLiteral("<td class=\"tableheader\" width=\"10%\" align=\"right\">&nbsp;</td>"), grid);
    }
    AppendLine(QStringLiteral("</tr></thead>"), grid);
    for (int i = 1; i <= FRows; ++i) {
        // The last row is always tabledata3; the others alternate, with row 1 giving tabledata2
        // and row 2 giving tabledata1.
        const QString cls = i == FRows ? QStringLiteral("tabledata3") : QStringLiteral("tabledata%1").arg(i % 2 + 1);
        const QString numberCell =
            QStringLiteral("<td class=\"") + cls + QStringLiteral("\" width=\"6%\" align=\"right\">");
        const QString timeCell =
            QStringLiteral("<td class=\"") + cls + QStringLiteral("\" width=\"10%\" align=\"right\">");
        AppendLine(QStringLiteral("<tr>"), grid);
        for (int c = 1; c <= FCols; ++c) {
            // Laps run down the columns: with 65 rows, column 2 row 1 is lap (2-1)*65+1 = 66. The
            // 64-bit product cannot overflow for large parameters.
            const qint64 h = qint64(c - 1) * FRows + i;
            // Cells past the last lap are written blank, so every row keeps all its columns.
            if (h <= input.LapTimes.size()) {
                AppendLine(numberCell + QString::number(h) + QStringLiteral("&nbsp;</td>"), grid);
                AppendLine(timeCell + FormatLapTime(input.LapTimes.at(h - 1)) + QStringLiteral("&nbsp;&nbsp;</td>"),
                           grid);
            } else {
                AppendLine(numberCell + QStringLiteral("&nbsp;</td>"), grid);
                AppendLine(timeCell + QStringLiteral("&nbsp;&nbsp;</td>"), grid);
            }
        }
        AppendLine(QStringLiteral("</tr>"), grid);
    }
    AppendLine(QStringLiteral("</table>"), grid);
    FGridHtml = grid;
    return true;
}

QString TReport_LapList::GridSectionHtml() const {
    return TitledBox(Text(TextId::kColumnLapTime).toHtmlEscaped(), FGridHtml);
}
