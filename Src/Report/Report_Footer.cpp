/*
 * Turns one footer field into its text and its HTML table cell. ValueText decides by FieldName: a
 * "%s" format is filled with the value, a "%d" format with the value as an integer, and otherwise
 * the label and value are joined by a space and a date or time token is replaced. CellHtml trims
 * and escapes that text and wraps it in a cell of FieldWidth percent. The overloads without a time
 * use the clock's present moment.
 */
#include "Report_Footer.h"

#include "Core_TextIds.h"
#include "Platform_Clock.h"
#include "Platform_Format.h"

namespace {
QString TwoDigits(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// Day and month take two digits and the year four, all separated by colons.
QString DateText(const QDate& d) {
    return TwoDigits(d.day()) + QLatin1Char(':') + TwoDigits(d.month()) + QLatin1Char(':') +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString TimeText(const QTime& t) {
    return TwoDigits(t.hour()) + QLatin1Char(':') + TwoDigits(t.minute()) + QLatin1Char(':') + TwoDigits(t.second());
}
} // namespace

QString TReport_Footer::ValueText() const {
    return ValueText(TClock::Current().Now());
}

// "%s" is checked before "%d". Tokens are searched only in FieldName, but they are replaced in the
// joined text, so a token inside FieldValue is replaced too. Only the first token found of DATE,
// TIME and DATETIME is replaced.
QString TReport_Footer::ValueText(const QDateTime& now) const {
    if (FieldName.contains(QLatin1String("%s")))
        return SafeFormat(FieldName, {FieldValue});
    if (FieldName.contains(QLatin1String("%d"))) {
        bool ok = false;
        const int value = FieldValue.trimmed().toInt(&ok);
        // An empty or non-numeric value fills the format with 0.
        return SafeFormat(FieldName, {ok ? value : 0});
    }
    const QString joined = FieldName + QLatin1Char(' ') + FieldValue;
    const QString date = DateText(now.date());
    const QString time = TimeText(now.time());
    if (FieldName.contains(QLatin1String("[DATE]")))
        return QString(joined).replace(QLatin1String("[DATE]"), date);
    if (FieldName.contains(QLatin1String("[TIME]")))
        return QString(joined).replace(QLatin1String("[TIME]"), time);
    if (FieldName.contains(QLatin1String("[DATETIME]")))
        return QString(joined).replace(QLatin1String("[DATETIME]"), time + QLatin1Char(' ') + date);
    return joined;
}

QString TReport_Footer::CellHtml() const {
    return CellHtml(TClock::Current().Now());
}

QString TReport_Footer::CellHtml(const QDateTime& now) const {
    const QString text = ValueText(now).trimmed();
    // A blank text becomes a non-breaking space, so the cell still holds content.
    const QString v = text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped();
    const QString open = QStringLiteral("<td class=\"footer\" width=\"%1%\"").arg(FieldWidth);
    switch (AlignMode) {
    case 0:
        return open + QLatin1Char('>') + v + QStringLiteral("</td>");
    case 1:
        return open + QStringLiteral(" align=\"center\">") + v + QStringLiteral("</td>");
    case 2:
        // Right alignment adds a trailing space to keep the text off the cell edge. An AlignMode
        // above 2 gives no cell at all.
        return open + QStringLiteral(" align=\"right\">") + v + QStringLiteral("&nbsp;</td>");
    default:
        return {};
    }
}

QString TReport_Footer::WidthText() const {
    return QStringLiteral("%1 %").arg(FieldWidth);
}

QString TReport_Footer::AlignText(const TReport_TextLookup& texts) const {
    return AlignmentText(texts, AlignMode);
}
