/*
 * Turns one style class into the CSS rule the report pages use, and names the class through the
 * language texts by its TextKey.
 */
#include "StyleSheet.h"

QString TStyleSheet::DisplayName(const TReport_TextLookup& texts) const {
    return ReportText(texts, TextKey);
}

QString TStyleSheet::RuleText() const {
    const QString crlf = QStringLiteral("\r\n");
    // Each side gets a solid black border of 1pt when on and 0pt when off; for example, BorderTop
    // true gives "  border-top: 1pt solid black;".
    const auto border = [](const char* side, bool on) {
        return QStringLiteral("  border-%1: %2pt solid black;").arg(QLatin1String(side)).arg(on ? 1 : 0);
    };
    QString weight;
    // A weight other than 0 or 1 leaves this line empty, yet its CR LF is still added, so the rule
    // keeps its thirteen lines.
    if (FontWeight == 0)
        weight = QStringLiteral("  font-weight: normal;");
    else if (FontWeight == 1)
        weight = QStringLiteral("  font-weight: bold;");
    QString rule;
    rule += QLatin1Char('.') + ClassName + QStringLiteral(" {") + crlf;
    rule += QStringLiteral("  color: ") + Color + QLatin1Char(';') + crlf;
    rule += weight + crlf;
    rule += QStringLiteral("  font-size: %1pt;").arg(FontSize) + crlf;
    rule += QStringLiteral("  font-family: ") + FontFamiliy + QLatin1Char(';') + crlf;
    rule += border("top", BorderTop) + crlf;
    rule += border("bottom", BorderButtom) + crlf;
    rule += border("left", BorderLeft) + crlf;
    rule += border("right", BorderRight) + crlf;
    rule += QStringLiteral("\tbackground-color: ") + BackgroundColor + QLatin1Char(';') + crlf;
    rule += QStringLiteral("  text-indent: %1pt;").arg(TextIdent) + crlf;
    rule += QStringLiteral("  line-height: %1pt;").arg(LineHeight) + crlf;
    rule += QLatin1Char('}') + crlf;
    return rule;
}
