#pragma once
// How the report units fetch their language texts: a function from text id to text, so the
// builders and managers work with the program's language object or with a test's table.
// Threads: window thread.

#include <QString>
#include <functional>

using TReport_TextLookup = std::function<QString(int textId)>;

// The text, or "#<id>" when no lookup is installed, so a missing language never crashes a page.
inline QString ReportText(const TReport_TextLookup& lookup, int textId) {
    return lookup ? lookup(textId) : QStringLiteral("#%1").arg(textId);
}
