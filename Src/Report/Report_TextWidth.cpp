#include "Report_TextWidth.h"

#include <QString>
#include <iterator>

namespace {

// Arial Bold from the space (32) to the tilde (126).
constexpr short kAscii[] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, // 0 to ?
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778, // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556, // P to _
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611, // ` to o
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,      // p to ~
};
static_assert(std::size(kAscii) == 127 - 32);

// Letters that are no base letter with a mark, or are wider than their base letter.
struct TLetter {
    char16_t Code;
    short Width;
};
constexpr TLetter kLetters[] = {
    {0x00AA, 370}, {0x00B5, 576}, {0x00BA, 365}, {0x00C6, 1000}, {0x00D0, 722}, {0x00D8, 778},
    {0x00DE, 667}, {0x00DF, 611}, {0x00E6, 889}, {0x00F0, 611},  {0x00F8, 611}, {0x00FE, 611},
    {0x010F, 719}, {0x0110, 722}, {0x0111, 611}, {0x0126, 722},  {0x0127, 611}, {0x0131, 278},
    {0x013E, 385}, {0x0141, 611}, {0x0142, 278}, {0x0152, 1000}, {0x0153, 944}, {0x0165, 479},
};

constexpr int kNoBreakSpace = 278;
// A letter of another script: as wide as a capital M.
constexpr int kOtherLetter = 833;

} // namespace

int TReport_TextWidth::BoldMilliEm(QChar c) {
    const char16_t code = c.unicode();
    if (code >= 32 && code < 127)
        return kAscii[code - 32];
    if (code == 0x00A0)
        return kNoBreakSpace;
    for (const TLetter& letter : kLetters)
        if (letter.Code == code)
            return letter.Width;
    const QChar::Category category = c.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Format)
        return 0;
    if (c.decompositionTag() == QChar::Canonical) {
        const QString parts = c.decomposition();
        if (!parts.isEmpty() && parts[0] != c)
            return BoldMilliEm(parts[0]);
    }
    return kOtherLetter;
}

int TReport_TextWidth::BoldMilliEm(QStringView text) {
    int width = 0;
    for (const QChar c : text)
        width += BoldMilliEm(c);
    return width;
}
