/*
 * Gives Board peers the security manager's Board lock list, or null.
 */
#include "Board_Client.h"

#include "Core.h"
#include "Core_SecurityManager.h"

const TCore_LockList* TBoard_Client::LockList() const {
    return Core && Core->SecurityManager() ? &Core->SecurityManager()->BoardLockList() : nullptr;
}
