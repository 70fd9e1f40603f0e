#pragma once
// One section of a language file for the translation editor: its header line and its entries
// in file order. Threads: window thread only.

#include "Core_LanguageItem.h"

#include <QString>
#include <memory>
#include <vector>

class TCore_LanguageSection {
public:
    explicit TCore_LanguageSection(QString name) : FName(std::move(name)) {}

    // The whole header line, brackets included.
    QString Name() const { return FName; }
    // Appends an entry that takes the section's name; returns it.
    TCore_LanguageItem* AddItem(int id, const QString& keyName, const QString& text, const QString& name);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    // Null at or past the end.
    TCore_LanguageItem* Item(int index) const;

private:
    QString FName;
    std::vector<std::unique_ptr<TCore_LanguageItem>> FItems;
};
