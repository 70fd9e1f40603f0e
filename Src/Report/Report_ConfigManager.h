#pragma once
// The catalogue of report column templates of the four template folders, loaded once at
// start-up. Threads: window thread.

#include "Report_Configuration.h"

#include <QList>
#include <memory>
#include <vector>

class TReport_ConfigManager {
public:
    static constexpr quint8 kParticipants = 0;
    static constexpr quint8 kGroups = 1;
    static constexpr quint8 kReports = 2;
    static constexpr quint8 kRules = 5;

    ~TReport_ConfigManager();

    // Loads the ".ini" files of Config/Template/{Participants,Groups,Reports,Rules} in name order.
    void LoadAll();
    // Loads the ".ini" files of one folder (name order) into the given category.
    void LoadFolder(const QString& folder, quint8 category);
    TReport_Configuration* Find(quint8 category, int templateKey) const;
    void ListByKind(quint8 category, QList<TReport_Configuration*>& list) const;
    int Count() const { return int(FItems.size()); }
    TReport_Configuration* Item(int index) const;
    void Clear();

private:
    std::vector<std::unique_ptr<TReport_Configuration>> FItems;
};
