/*
 * Owns its items through unique pointers, so the pointers that AddItem and Item return stay valid
 * while more are appended, until Clear; each item copies the header line as its SectionName.
 */
#include "Core_LanguageSection.h"

TCore_LanguageItem* TCore_LanguageSection::AddItem(int id, const QString& keyName, const QString& text,
                                                   const QString& name) {
    auto item = std::make_unique<TCore_LanguageItem>();
    item->SectionName = FName;
    item->Id = id;
    item->KeyName = keyName;
    item->Text = text;
    item->Name = name;
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

TCore_LanguageItem* TCore_LanguageSection::Item(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}
