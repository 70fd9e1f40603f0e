// Style sheets: any bytes load; every class saved and loaded again has the same values, and its
// CSS rule is made without fault.

#include "FuzzSupport.h"
#include "StyleSheetLoader.h"

#include <QStringList>

namespace {

// Joins the fourteen fields of a class into one '|'-separated line, so that a class as first
// loaded and as loaded again after saving can be compared as plain strings.
QString Describe(const TStyleSheet& s) {
    return QStringList{s.SectionName,
                       s.ClassName,
                       QString::number(s.TextKey),
                       s.Color,
                       QString::number(s.FontWeight),
                       QString::number(s.FontSize),
                       s.FontFamiliy,
                       QString::number(s.BorderTop),
                       QString::number(s.BorderButtom),
                       QString::number(s.BorderLeft),
                       QString::number(s.BorderRight),
                       s.BackgroundColor,
                       QString::number(s.TextIdent),
                       QString::number(s.LineHeight)}
        .join(QLatin1Char('|'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fuzz input is written to the style sheet file's path, so the loader reads arbitrary
    // bytes as its ini file.
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Config/StyleSheets/StyleSheet.ini"), data, size);
    TStyleSheetLoader loader(path);
    const int count = loader.ReadSections();
    QStringList first;
    for (int i = 0; i < count; ++i) {
        const auto style = loader.LoadClass(loader.SectionName(i));
        // The rule text is thrown away; the call only has to get through any values the loader
        // accepted.
        style->RuleText();
        // Each class is written back into the same file before the second loader opens it, so the
        // second pass reads what was saved.
        FUZZ_CHECK(loader.SaveClass(*style));
        first << Describe(*style);
    }
    // A fresh loader reads the saved file, and it must find the same number of sections, in the
    // same order.
    TStyleSheetLoader again(path);
    FUZZ_CHECK(again.ReadSections() == count);
    QStringList second;
    for (int i = 0; i < count; ++i)
        second << Describe(*again.LoadClass(again.SectionName(i)));
    FUZZ_CHECK_SAME(first, second);
    return 0;
}
