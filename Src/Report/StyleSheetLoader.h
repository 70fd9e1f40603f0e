#pragma once
// Reads and writes the style classes of Config/StyleSheets/StyleSheet.ini, one section each.
// Threads: window thread.

#include "StyleSheet.h"

#include <QStringList>
#include <memory>

class TStyleSheetLoader {
public:
    TStyleSheetLoader(); // the file of the program folder
    explicit TStyleSheetLoader(const QString& fileName);

    int ReadSections();
    QString SectionName(int index) const;
    std::unique_ptr<TStyleSheet> LoadClass(const QString& sectionName) const;
    // Writes the thirteen keys in place; false when the file could not be written.
    bool SaveClass(const TStyleSheet& style) const;
    QString FileName() const { return FFileName; }

private:
    QString FFileName;
    QStringList FSections;
};
