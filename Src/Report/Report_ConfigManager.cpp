/*
 * Owns every loaded column template through unique pointers, while Find, ListByKind and Item hand
 * out raw pointers that stay valid until Clear or destruction. Each ".ini" file of a folder
 * becomes one configuration tagged with that folder's category, in case-insensitive name order.
 */
#include "Report_ConfigManager.h"

#include "Platform_ProgramFolder.h"

#include <QDir>

TReport_ConfigManager::~TReport_ConfigManager() {
    Clear();
}

void TReport_ConfigManager::LoadAll() {
    LoadFolder(TProgramFolder::File(QStringLiteral("Config\\Template\\Participants")), kParticipants);
    LoadFolder(TProgramFolder::File(QStringLiteral("Config\\Template\\Groups")), kGroups);
    LoadFolder(TProgramFolder::File(QStringLiteral("Config\\Template\\Reports")), kReports);
    LoadFolder(TProgramFolder::File(QStringLiteral("Config\\Template\\Rules")), kRules);
}

void TReport_ConfigManager::LoadFolder(const QString& folder, quint8 category) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto configuration = std::make_unique<TReport_Configuration>();
        configuration->Category = category;
        configuration->LoadFromFile(dir.filePath(name));
        FItems.push_back(std::move(configuration));
    }
}

TReport_Configuration* TReport_ConfigManager::Find(quint8 category, int templateKey) const {
    // With two templates of the same category and key, the one loaded first wins: the earlier
    // folder in LoadAll, then the earlier file name.
    for (const auto& item : FItems)
        if (item->Category == category && item->TemplateKey == templateKey)
            return item.get();
    return nullptr;
}

void TReport_ConfigManager::ListByKind(quint8 category, QList<TReport_Configuration*>& list) const {
    // The list is cleared first, so it holds only this call's matches, in loading order.
    list.clear();
    for (const auto& item : FItems)
        if (item->Category == category)
            list.append(item.get());
}

TReport_Configuration* TReport_ConfigManager::Item(int index) const {
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

void TReport_ConfigManager::Clear() {
    while (!FItems.empty())
        FItems.pop_back();
}
