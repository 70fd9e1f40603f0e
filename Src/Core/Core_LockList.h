#pragma once
// The address lock list of one peer server: a login from an address that a locked item names
// exactly is refused. Threads: built on the window thread before the servers start; IsLocked is
// called from the server threads and the list does not change after that.

#include <QString>
#include <memory>
#include <vector>

class TCore_LockList {
public:
    struct TItem {
        QString Name; // an IPv4 address in dotted form
        bool Locked = false;
    };

    // True when a locked item's name equals the address exactly (case counts).
    bool IsLocked(const QString& address) const;
    int Count() const { return int(FItems.size()); }
    const TItem* GetItem(int index) const;
    void Add(const QString& name, bool locked);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TItem>> FItems;
};
