/*
 * Gives Signal peers the Signal lock list, or null without a core or security manager.
 */
#include "Signal_Client.h"

#include "Core.h"
#include "Core_SecurityManager.h"

const TCore_LockList* TSignal_Client::LockList() const {
    return Core && Core->SecurityManager() ? &Core->SecurityManager()->SignalLockList() : nullptr;
}
