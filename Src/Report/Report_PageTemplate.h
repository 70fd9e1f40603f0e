#pragma once
// The page template of the reports and its placeholder replacement. Replacement runs in one
// pass over each template line: a value is copied as it stands and never searched again, so a
// value holding a placeholder's spelling cannot pull another value into the page.
// Threads: window thread.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TReport_PageTemplate {
public:
    using TPairs = QList<QPair<QString, QString>>;

    // Reads the file's lines (any line end); false, with an empty template, when it cannot be read.
    bool Load(const QString& fileName);
    const QStringList& Lines() const { return FLines; }
    bool IsEmpty() const { return FLines.isEmpty(); }

    // Every template line with each placeholder replaced by its value, each line ended by CR LF.
    // Keys begin with "["; where two keys start at the same place, the first pair wins.
    QString Fill(const TPairs& pairs) const;

private:
    QStringList FLines;
};
