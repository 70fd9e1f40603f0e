#pragma once
// How the report units fetch their language texts: a function from text id to text, so the
// builders and managers work with the program's language object or with a test's table.
// Threads: window thread.

#include "Core_TextIds.h"

#include <QString>
#include <functional>

using TReport_TextLookup = std::function<QString(int textId)>;

// The text, or "#<id>" when no lookup is installed, so a missing language never crashes a page.
inline QString ReportText(const TReport_TextLookup& lookup, int textId) {
    return lookup ? lookup(textId) : QStringLiteral("#%1").arg(textId);
}

// The name of an alignment: 0 left, 1 centre, 2 right; empty for any other value.
inline QString AlignmentText(const TReport_TextLookup& lookup, int align) {
    switch (align) {
    case 0:
        return ReportText(lookup, TextId::kAlignLeft);
    case 1:
        return ReportText(lookup, TextId::kAlignCenter);
    case 2:
        return ReportText(lookup, TextId::kAlignRight);
    default:
        return {};
    }
}
