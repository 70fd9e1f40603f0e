/*
 * Gives Voice peers the core security manager's Voice lock list, or none when either is absent.
 */
#include "Voice_Client.h"

#include "Core.h"
#include "Core_SecurityManager.h"

const TCore_LockList* TVoice_Client::LockList() const {
    return Core && Core->SecurityManager() ? &Core->SecurityManager()->VoiceLockList() : nullptr;
}
