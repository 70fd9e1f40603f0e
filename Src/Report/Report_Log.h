#pragma once
// Warnings of the report units: written to the unit's logging category and to the program's
// main log, so a race director's log shows why a template or footer value was not used.
// Threads: any (the main log locks).

#include <QLoggingCategory>
#include <QString>

void ReportWarning(const QLoggingCategory& category, const QString& text);
