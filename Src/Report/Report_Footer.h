#pragma once
// One footer field of the printed report pages: a label or a user-typed format with a value,
// in a cell of a given width (percent) and alignment. Threads: window thread.

#include "Report_TextLookup.h"

#include <QDateTime>
#include <QString>

class TReport_Footer {
public:
    QString Key; // the section name in Footer.ini; empty until first saved
    int FieldPos = 0;
    QString FieldName; // a label, or a format with "%s" / "%d", or a "[DATE]"/"[TIME]"/"[DATETIME]" token
    QString FieldValue;
    quint16 FieldWidth = 0;
    quint8 AlignMode = 0; // 0 left, 1 centre, 2 right
    bool Deleted = false;

    // The text of the field at the given moment (the present one of the clock by default).
    QString ValueText() const;
    QString ValueText(const QDateTime& now) const;
    // The footer cell; the text is HTML-escaped.
    QString CellHtml() const;
    QString CellHtml(const QDateTime& now) const;
    QString WidthText() const;
    QString AlignText(const TReport_TextLookup& texts) const;
};
