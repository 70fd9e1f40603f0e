/*
 * Turns one column's settings into HTML table cells and into texts that describe those settings.
 * Cell is the one place cells are made: Mode chooses the width attribute and Align the alignment.
 * A value outside either known range gives an empty string, so such a column yields no cell at
 * all. The header and data cells only choose the CSS class and the content.
 */
#include "Report_ConfigItem.h"

#include "Core_TextIds.h"
#include "Platform_Format.h"

QString TReport_ConfigItem::Cell(const QString& cssClass, const QString& content) const {
    QString width;
    // Worked: Mode 2, Width 30, Align 1, class "tabledata1" and content "5" give <td
    // class="tabledata1" width="30%" align="center">5</td>.
    switch (Mode) {
    case 0:
        break;
    case 1:
        width = QStringLiteral(" width=\"%1\"").arg(Width);
        break;
    case 2:
        width = QStringLiteral(" width=\"%1%\"").arg(Width);
        break;
    default:
        return {};
    }
    const QString open = QStringLiteral("<td class=\"") + cssClass + QLatin1Char('"') + width;
    switch (Align) {
    case 0:
        return open + QLatin1Char('>') + content + QStringLiteral("</td>");
    case 1:
        return open + QStringLiteral(" align=\"center\">") + content + QStringLiteral("</td>");
    case 2:
        // Right-aligned content gets a trailing hard blank inside the cell, keeping it off the
        // cell's right edge.
        return open + QStringLiteral(" align=\"right\">") + content + QStringLiteral("&nbsp;</td>");
    default:
        return {};
    }
}

QString TReport_ConfigItem::HeaderCell(const TReport_TextLookup& texts) const {
    return Cell(QStringLiteral("tableheader"), ReportText(texts, TextKey).toHtmlEscaped());
}

QString TReport_ConfigItem::HeaderCellN(const TReport_TextLookup& texts, int n) const {
    // The caption is formatted with n first and escaped afterwards, so the inserted number passes
    // through the escaping too.
    return Cell(QStringLiteral("tableheader"), SafeFormat(ReportText(texts, TextKey), {n}).toHtmlEscaped());
}

QString TReport_ConfigItem::DataCell(const QString& rowClass, const QString& valueHtml) const {
    const QString trimmed = valueHtml.trimmed();
    // A value of blanks only stays empty; only a truly empty value becomes a hard blank.
    const QString v = valueHtml.isEmpty() ? QStringLiteral("&nbsp;") : trimmed;
    return Cell(rowClass, v);
}

QString TReport_ConfigItem::IntCell(const QString& rowClass, qint64 value) const {
    return DataCell(rowClass, QString::number(value));
}

QString TReport_ConfigItem::EnabledText(const TReport_TextLookup& texts) const {
    return ReportText(texts, Enabled ? TextId::kButtonYes : TextId::kButtonNo);
}

QString TReport_ConfigItem::ModeText(const TReport_TextLookup& texts) const {
    switch (Mode) {
    case 0:
        return ReportText(texts, TextId::kWidthModeAuto);
    case 1:
        return ReportText(texts, TextId::kWidthModePixels);
    case 2:
        return ReportText(texts, TextId::kWidthModePercent);
    default:
        return {};
    }
}

QString TReport_ConfigItem::AlignText(const TReport_TextLookup& texts) const {
    return AlignmentText(texts, Align);
}

QString TReport_ConfigItem::WidthText(const TReport_TextLookup& texts) const {
    switch (Mode) {
    case 0:
        return QStringLiteral("-");
    case 1:
        // Mode 1 with Width 120 gives "120 " followed by the pixels text; mode 2 with Width 30
        // gives "30 %".
        return QStringLiteral("%1 %2").arg(Width).arg(ReportText(texts, TextId::kWidthModePixels));
    case 2:
        return QStringLiteral("%1 %").arg(Width);
    default:
        return {};
    }
}
