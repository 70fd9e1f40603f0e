#pragma once
// The footer fields of the printed report pages, kept in Config/Report/Footer.ini, one section
// per field named by a unique decimal number. Threads: window thread.

#include "Report_Footer.h"

#include <memory>
#include <vector>

class TReport_FooterManager {
public:
    TReport_FooterManager(); // Config/Report/Footer.ini of the program folder
    explicit TReport_FooterManager(const QString& fileName);
    ~TReport_FooterManager();

    // Appends one field per section of the file, in file order. A width or alignment out of
    // range is logged and left at its default; the rest loads.
    void Load();
    void Reload();
    // Writes the fields in place (other keys and sections stay), erases deleted fields' sections
    // and drops them from the list. False when the file could not be written.
    bool Save();
    // A new field, as wide as the visible fields leave free of the line (1 to 100 %).
    TReport_Footer* Add();
    static constexpr int kMinFieldWidth = 1;
    static constexpr int kMaxFieldWidth = 100;
    int Count() const { return int(FItems.size()); }
    TReport_Footer* Item(int index) const;
    int VisibleCount() const;
    TReport_Footer* VisibleItem(int n) const;
    void Clear();
    QString FileName() const { return FFileName; }

private:
    QString NewKey() const;
    bool KeyInUse(const QString& key) const;

    QString FFileName;
    std::vector<std::unique_ptr<TReport_Footer>> FItems;
};
