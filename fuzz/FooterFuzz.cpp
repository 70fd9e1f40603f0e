// Footer fields: any bytes load; the fields saved and loaded again are the same fields, and every
// field's text and cell are made without fault.

#include "FuzzSupport.h"
#include "Report_FooterManager.h"

#include <QDateTime>
#include <QStringList>

namespace {

QStringList Describe(const TReport_FooterManager& footers) {
    QStringList lines;
    for (int i = 0; i < footers.Count(); ++i) {
        const TReport_Footer* f = footers.Item(i);
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(f->Key)
                     .arg(f->FieldPos)
                     .arg(f->FieldName, f->FieldValue)
                     .arg(f->FieldWidth)
                     .arg(f->AlignMode);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSupport::WriteInput(QStringLiteral("Config/Report/Footer.ini"), data, size);
    const QDateTime moment(QDate(2026, 12, 12), QTime(17, 30));
    QStringList first;
    {
        TReport_FooterManager footers(path);
        footers.Load();
        for (int i = 0; i < footers.Count(); ++i)
            footers.Item(i)->CellHtml(moment);
        FUZZ_CHECK(footers.Save());
        first = Describe(footers);
    }
    TReport_FooterManager again(path);
    again.Load();
    FUZZ_CHECK_SAME(first, Describe(again));
    return 0;
}
