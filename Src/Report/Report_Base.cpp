/*
 * Fills the texts a report page shows above its data and supplies the HTML pieces every builder
 * shares. A builder starts from Reset, sets event and section with InitCommon, then
 * BuildHeatHeader sets the heat start text, builds the header table from it and finishes the
 * titles. The order matters because the header table's date row and the info line both read
 * HeatStartText as it stands. Fields that already hold escaped HTML are inserted without escaping
 * again, and every line the helpers emit ends in CR LF.
 */
#include "Report_Base.h"

#include "Conversions.h"
#include "Core_TextIds.h"
#include "Race_Utils.h"

#include <algorithm>

namespace {
const QString kNbsp = QStringLiteral("&nbsp;");
const QString kCrLf = QStringLiteral("\r\n");

QString Pad(qint64 v, int width) {
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}
} // namespace

TReport_Base::TReport_Base(TReport_TextLookup texts) : FTexts(std::move(texts)) {
    Reset();
}

// Each title field starts as a hard blank, so a page whose builder fills none of them still gets a
// non-empty placeholder value.
void TReport_Base::Reset() {
    HeaderHtml.clear();
    BoxHeaderHtml.clear();
    BoxRowsHtml.clear();
    Title = GroupTitle = InfoHtml = EventName = HeatStartText = kNbsp;
    CreditText = QStringLiteral("Powered by Trexlin");
    SectionText.clear();
}

void TReport_Base::InitCommon(const TReport_PageInfo& page) {
    EventName = page.EventName.toHtmlEscaped();
    SectionText = page.SectionText.toHtmlEscaped();
    // Stays "-" until SetHeatData runs, so a page without a heat keeps it.
    HeatStartText = QStringLiteral("-");
}

void TReport_Base::SetHeatData(const std::optional<QDateTime>& heatStart) {
    // Without a start, HeatStartLine gives an empty string, so the "-" of InitCommon is replaced
    // by nothing rather than kept.
    HeatStartText = HeatStartLine(heatStart).toHtmlEscaped();
}

QString TReport_Base::HeatStartLine(const std::optional<QDateTime>& heatStart) const {
    if (!heatStart)
        return {};
    return Text(TextId::kReportHeatStart) + QLatin1Char(' ') +
           heatStart->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString TReport_Base::HeatTimeLine(qint64 elapsedSeconds) const {
    return Text(TextId::kReportHeatTime) + QLatin1Char(' ') + ::FormatSeconds(int(elapsedSeconds), 1);
}

bool TReport_Base::BuildHeaderTable(const TReport_PageInfo& page) {
    HeaderHtml.clear();
    const auto row = [this](const QString& label, const QString& value) {
        AppendLine(QStringLiteral("<tr>"), HeaderHtml);
        AppendLine(QStringLiteral("<td width=\"100\">") + label + QStringLiteral("</td>"), HeaderHtml);
        AppendLine(QStringLiteral("<td>") + value + QStringLiteral("</td>"), HeaderHtml);
        AppendLine(QStringLiteral("</tr>"), HeaderHtml);
    };
    AppendLine(
        QStringLiteral("<table class=\"tabledata\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"),
        HeaderHtml);
    // The labels are escaped here, but the date row takes HeatStartText as HTML, so SetHeatData
    // must run before this table is built. The fourth row is an empty spacer.
    row(Text(TextId::kReportHost).toHtmlEscaped(), page.HostName.toHtmlEscaped());
    row(Text(TextId::kReportDate).toHtmlEscaped(), HeatStartText);
    row(Text(TextId::kReportTrack).toHtmlEscaped(), page.TrackName.toHtmlEscaped());
    row(kNbsp, kNbsp);
    AppendLine(QStringLiteral("</table>"), HeaderHtml);
    return true;
}

bool TReport_Base::BuildHeatHeader(const TReport_PageInfo& page, const QString& groupTitleText) {
    SetHeatData(page.HeatStart);
    if (!BuildHeaderTable(page))
        return false;
    return BuildTitles(page, groupTitleText);
}

bool TReport_Base::BuildTitles(const TReport_PageInfo& page, const QString& groupTitleText) {
    // Setting the heat data again lets BuildTitles be called without BuildHeatHeader; called from
    // BuildHeatHeader, it only recomputes the same text.
    SetHeatData(page.HeatStart);
    SectionText = page.SectionText.toHtmlEscaped();
    GroupTitle = QStringLiteral("<b>") + groupTitleText.toHtmlEscaped() + QStringLiteral("</b>");
    Title = EventName;
    // The escaped heat time line and the already escaped start line are joined by " - " in bold;
    // with no heat start, the line ends in " - ".
    InfoHtml = QStringLiteral("<b>") + HeatTimeLine(page.HeatElapsedSeconds).toHtmlEscaped() + QStringLiteral(" - ") +
               HeatStartText + QStringLiteral("</b><BR><BR>");
    return true;
}

QString TReport_Base::GroupTitleText(const TReport_TextLookup& texts, int raceKind, const QString& displayName,
                                     const QString& finalName, int finalType, int heatNumber) {
    // Race kind 1 and any kind above 4 give an empty title, as does kind 4 with a final type other
    // than 0, 2 or 3. In the heat forms, the first arg call fills %1 and %2, and the heat number
    // fills %3.
    switch (raceKind) {
    case 0:
        return QStringLiteral("Online Report");
    case 2:
        return QStringLiteral("%1 - %2 %3").arg(displayName, ReportText(texts, TextId::kReportHeat)).arg(heatNumber);
    case 3:
        return displayName;
    case 4:
        if (finalType == 0 || finalType == 3)
            return finalName;
        if (finalType == 2)
            return QStringLiteral("%1 - %2 %3").arg(finalName, ReportText(texts, TextId::kReportFinal)).arg(heatNumber);
        return {};
    default:
        return {};
    }
}

QString TReport_Base::SectionTitleText(const TReport_TextLookup& texts, const QString& name, const QString& shortText) {
    return ReportText(texts, TextId::kReportClass) + QLatin1Char(' ') + name + QStringLiteral(" [") + shortText +
           QLatin1Char(']');
}

void TReport_Base::AppendLine(const QString& text, QString& buffer) {
    buffer += text;
    buffer += kCrLf;
}

// Unlike TReport_ConfigItem::DataCell, a value of blanks only also becomes "&nbsp;" here, because
// the test runs on the trimmed text.
QString TReport_Base::CellText(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? kNbsp : trimmed;
}

// Worked: 125123 ms gives s 125, m 2, sec 5, t 123, so "02:05.123"; 65123 ms gives "1:05.123" with
// an unpadded minute; 5123 ms gives "05.123". Minutes are taken modulo 60, so 3725000 ms also
// gives "02:05.000".
QString TReport_Base::FormatLapTime(quint32 milliseconds) {
    const quint32 s = milliseconds / 1000;
    const quint32 m = (s / 60) % 60;
    const quint32 sec = s % 60;
    const quint32 t = milliseconds % 1000;
    if (m == 0)
        return Pad(sec, 2) + QLatin1Char('.') + Pad(t, 3);
    if (m == 1)
        return QStringLiteral("1:") + Pad(sec, 2) + QLatin1Char('.') + Pad(t, 3);
    return Pad(m, 2) + QLatin1Char(':') + Pad(sec, 2) + QLatin1Char('.') + Pad(t, 3);
}

QString TReport_Base::BorderedBox(const QString& contentHtml) {
    QString out;
    AppendLine(QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"), out);
    AppendLine(QStringLiteral("<tr>"), out);
    AppendLine(QStringLiteral("<td class=\"tableborder\" width=\"100%\">"), out);
    out += contentHtml;
    // Content built with AppendLine already ends in CR LF; other content gets one so that "</td>"
    // always starts its own line.
    if (!contentHtml.endsWith(kCrLf))
        out += kCrLf;
    AppendLine(QStringLiteral("</td>"), out);
    AppendLine(QStringLiteral("</tr>"), out);
    AppendLine(QStringLiteral("</table>"), out);
    AppendLine(QStringLiteral("<br>"), out);
    return out;
}

QString TReport_Base::TitledBox(const QString& titleHtml, const QString& contentHtml) {
    QString out;
    AppendLine(
        QStringLiteral("<table class=\"tabledata\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"),
        out);
    AppendLine(QStringLiteral("<tr>"), out);
    // The title goes in as HTML without escaping, so callers pass escaped text.
    AppendLine(QStringLiteral("<td width=\"100%\"><b>") + titleHtml + QStringLiteral("</b></td>"), out);
    AppendLine(QStringLiteral("</tr>"), out);
    AppendLine(QStringLiteral("</table>"), out);
    return out + BorderedBox(contentHtml);
}

QString TReport_Base::RowTable(const QString& headerRowHtml, const QString& rowsHtml) {
    QString out;
    AppendLine(QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"), out);
    out += headerRowHtml;
    out += rowsHtml;
    AppendLine(QStringLiteral("</table>"), out);
    return out;
}

QString TReport_Base::FinalGroupHeading(const TReport_TextLookup& texts, int finalLevel, int letterIndex,
                                        const QString& roundSummary, int type) {
    // The level is clamped to 0..65535 before the narrowing cast, so -1 becomes 0 and 70000
    // becomes 65535 instead of wrapping.
    if (type == 0)
        return FinalStageName(quint16(std::clamp(finalLevel, 0, 0xFFFF)), ReportText(texts, TextId::kReportFinal)) +
               QStringLiteral(" - ") + FinalLetter(letterIndex);
    if (type == 2)
        return FinalLetter(letterIndex) + QLatin1Char(' ') + roundSummary;
    return {};
}
