/*
 * Logs the text to its category and, when the core and its main log exist, to the main log as
 * well.
 */
#include "Report_Log.h"

#include "Core.h"
#include "Core_Logfile.h"

void ReportWarning(const QLoggingCategory& category, const QString& text) {
    qCWarning(category).noquote() << text;
    if (Core && Core->MainLog())
        Core->MainLog()->Error(QStringLiteral("Report: ") + text);
}
