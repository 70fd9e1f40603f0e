#pragma once
// The access manager: one address lock list per peer server, and which main-menu entries and
// race-kind actions of the main window are enabled. Threads: window thread; the lock lists are
// read by the server threads.

#include "Core_LockList.h"

#include <QString>
#include <functional>

class TCore_SecurityManager {
public:
    // Sets a main-menu entry or action, by name, enabled or disabled.
    using TMenuAccess = std::function<void(const QString& name, bool enabled)>;

    explicit TCore_SecurityManager(TMenuAccess menuAccess = {});

    void InitMenus();
    // Racing disables the training, final and online actions; not racing enables them.
    void LockRaceTypes(bool racing);

    TCore_LockList& VoiceLockList() { return FVoice; }
    TCore_LockList& BoardLockList() { return FBoard; }
    TCore_LockList& SignalLockList() { return FSignal; }
    TCore_LockList& PublisherLockList() { return FPublisher; }

private:
    void Set(const char* name, bool enabled);

    TMenuAccess FMenuAccess;
    TCore_LockList FVoice;
    TCore_LockList FBoard;
    TCore_LockList FSignal;
    TCore_LockList FPublisher;
};
