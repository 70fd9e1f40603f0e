#pragma once
// The width of text in the report's table font, without a display: the pages name Arial, and the
// printed page sets them in a font of the same letter widths, so the widths of Arial Bold (the
// table headers) are known here letter by letter. Accented Latin letters are as wide as their base
// letter; a letter of another script counts as a wide capital. Bold is never narrower than regular
// in this font, so the bold width is an upper bound for any cell of a table.
// Threads: any.

#include <QStringView>

class TReport_TextWidth {
public:
    // The width of text set on one line in Arial Bold, in thousandths of the font's size.
    static int BoldMilliEm(QStringView text);
    // The width of one character, as above.
    static int BoldMilliEm(QChar c);
};
