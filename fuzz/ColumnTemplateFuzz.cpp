// Report column templates: any bytes load, with no more columns than the file has sections for;
// the template saved and loaded again has the same keys and the same columns.

#include "FuzzSupport.h"
#include "Report_Configuration.h"

#include <QStringList>

namespace {

QStringList Describe(const TReport_Configuration& t) {
    QStringList lines{QStringLiteral("%1|%2|%3|%4").arg(t.Name).arg(t.TextKey).arg(t.FieldCount).arg(t.SaveReport)};
    for (int i = 0; i < t.Count(); ++i) {
        const TReport_ConfigItem* c = t.GetItem(i);
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(c->Name)
                     .arg(c->TextKey)
                     .arg(c->Mode)
                     .arg(c->Width)
                     .arg(c->Align)
                     .arg(c->Pos)
                     .arg(c->AddOn)
                     .arg(c->Enabled);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Config/Template/Reports/Fuzz.ini"), data, size);
    QStringList first;
    {
        TReport_Configuration t;
        t.LoadFromFile(path);
        FUZZ_CHECK(t.Count() == t.FieldCount);
        FUZZ_CHECK(t.Count() <= int(size / 8) + 1); // every column needs a "[FieldN]" header of its own
        FUZZ_CHECK(t.SaveToFile());
        first = Describe(t);
    }
    TReport_Configuration again;
    again.LoadFromFile(path);
    FUZZ_CHECK_SAME(first, Describe(again));
    return 0;
}
