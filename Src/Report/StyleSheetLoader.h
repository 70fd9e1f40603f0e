#pragma once
// Reads and writes the style classes of Config/StyleSheets/StyleSheet.ini, one section each.
// Threads: window thread.

#include "StyleSheet.h"

#include <QStringList>
#include <memory>

class TIniFile;

class TStyleSheetLoader {
public:
    TStyleSheetLoader(); // the file of the program folder
    explicit TStyleSheetLoader(const QString& fileName);
    ~TStyleSheetLoader();

    // Reads the file; the classes are then loaded from what was read, not from the disk again.
    int ReadSections();
    QString SectionName(int index) const;
    std::unique_ptr<TStyleSheet> LoadClass(const QString& sectionName) const;
    // Writes the thirteen keys in place into the file as it is on the disk now; false when the
    // file could not be written.
    bool SaveClass(const TStyleSheet& style) const;
    QString FileName() const { return FFileName; }

private:
    QString FFileName;
    QStringList FSections;
    // The file as last read or saved here.
    mutable std::unique_ptr<TIniFile> FRead;
};
