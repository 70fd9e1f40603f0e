#pragma once
// Fills text templates: every line of Template, with each pair's key replaced by its value in
// the order the pairs were added, goes to Output. A later pair also replaces keys that earlier
// values brought in. Threads: one instance belongs to one thread.

#include "KeyValuePair.h"

#include <QString>
#include <QStringList>
#include <vector>

class TTextReplacer {
public:
    QStringList Template;
    QStringList Output;

    void AddPair(const QString& key, const QString& value = QString());
    void Execute();
    // Writes Output as lines ending in CR LF, in the named character set (Windows-1252 when empty
    // or unknown); false when the file cannot be written.
    bool SaveToFile(const QString& fileName, const QString& charset = QString()) const;
    // Empties Template and Output and drops every pair.
    void Clear();
    int PairCount() const { return int(FPairs.size()); }

private:
    std::vector<TKeyValuePair> FPairs;
};
