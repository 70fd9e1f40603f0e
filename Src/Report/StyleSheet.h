#pragma once
// One style class of the report pages and its CSS rule. Threads: window thread.

#include "Report_TextLookup.h"

#include <QString>

class TStyleSheet {
public:
    QString SectionName; // its section in StyleSheet.ini
    int TextKey = 0;
    QString ClassName;
    QString Color = QStringLiteral("black");
    int FontWeight = 0; // 0 normal, 1 bold
    int FontSize = 10;
    QString FontFamiliy = QStringLiteral("Arial, Helvetica, Geneva, Swiss, SunSans-Regular");
    bool BorderTop = false;
    bool BorderButtom = false;
    bool BorderLeft = false;
    bool BorderRight = false;
    QString BackgroundColor = QStringLiteral("#FFFFFF");
    int TextIdent = 0;
    int LineHeight = 10;

    QString DisplayName(const TReport_TextLookup& texts) const;
    // Thirteen lines, each ended by CR LF.
    QString RuleText() const;
};
