#pragma once
// One report column template: an ini file with a [Template] section and [Field1]..[FieldN]
// sections, one per column. Threads: window thread.

#include "Report_ConfigItem.h"

#include <QString>
#include <memory>
#include <vector>

class TReport_Configuration {
public:
    QString Name;
    int TemplateKey = 0;
    int TextKey = 0;
    int FieldCount = 0;
    bool SaveReport = true;
    quint8 Category = 7; // 0 participants, 1 groups, 2 reports, 5 rules; set by the catalogue

    // Reads the file; a value out of range is logged and left at its default, the rest loads.
    void LoadFromFile(const QString& fileName);
    // Writes the template keys back in place (TemplateKey is kept as the file has it);
    // every other key and section of the file stays. False when the file could not be written.
    bool SaveToFile();
    // Drops the items and loads the file again.
    void Reload();

    QString FileName() const { return FFileName; }
    int Count() const { return int(FItems.size()); }
    TReport_ConfigItem* GetItem(int index) const;
    TReport_ConfigItem* FindItem(const QString& name) const; // exact, case-sensitive
    TReport_ConfigItem* AddItem();                           // appended, enabled
    QString Caption(const TReport_TextLookup& texts) const;

private:
    QString FFileName;
    std::vector<std::unique_ptr<TReport_ConfigItem>> FItems;
};
