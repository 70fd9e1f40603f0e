#pragma once
// One column of a report column template: caption, width, alignment and whether it is shown,
// and the HTML cells it produces. Threads: window thread.

#include "Report_TextLookup.h"

#include <QString>

class TReport_ConfigItem {
public:
    QString Name;    // the name builders look the column up by, e.g. "Pos", "Bestzeit [N]"
    int TextKey = 0; // language text id of the caption
    quint8 Mode = 0; // width mode: 0 automatic, 1 pixels, 2 percent
    quint16 Width = 0;
    quint8 Align = 0; // 0 left, 1 centre, 2 right
    quint8 Pos = 0;
    bool AddOn = false;
    bool Enabled = true;

    // Header cell with the caption (the language text of TextKey, HTML-escaped).
    QString HeaderCell(const TReport_TextLookup& texts) const;
    // The same with the caption used as a format that receives n.
    QString HeaderCellN(const TReport_TextLookup& texts, int n) const;
    // A data cell; valueHtml is already HTML (escaped by the caller), trimmed here,
    // "&nbsp;" when empty.
    QString DataCell(const QString& rowClass, const QString& valueHtml) const;
    QString IntCell(const QString& rowClass, qint64 value) const;

    QString EnabledText(const TReport_TextLookup& texts) const;
    QString ModeText(const TReport_TextLookup& texts) const;
    QString AlignText(const TReport_TextLookup& texts) const;
    QString WidthText(const TReport_TextLookup& texts) const;

private:
    QString Cell(const QString& cssClass, const QString& content) const;
};
