/*
 * Enables and disables main-window menu entries and actions by name through a callback the caller
 * supplies; with no callback every call does nothing. The constructor applies the initial states
 * at once.
 */
#include "Core_SecurityManager.h"

TCore_SecurityManager::TCore_SecurityManager(TMenuAccess menuAccess) : FMenuAccess(std::move(menuAccess)) {
    InitMenus();
}

void TCore_SecurityManager::Set(const char* name, bool enabled) {
    if (FMenuAccess)
        FMenuAccess(QString::fromLatin1(name), enabled);
}

void TCore_SecurityManager::InitMenus() {
    for (const char* menu :
         {"dxBsiFile", "dxBsiRace", "dxBsiMainData", "dxBsiConfiguration", "dxBsiTools", "dxBsiWindows", "dxBsiHelp"})
        Set(menu, true);
    Set("dxBsiClassification", false);
    Set("actQualyRace", true);
    Set("actTrainingRace", false);
    Set("actFinalRace", false);
}

void TCore_SecurityManager::LockRaceTypes(bool racing) {
    for (const char* action : {"actTrainingRace", "actFinalRace", "actOnlineRace"})
        Set(action, !racing);
}
