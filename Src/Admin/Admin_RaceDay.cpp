#include "Admin_RaceDay.h"

#include "Core.h"
#include "Core_RaceManager.h"
#include "KVX_Group.h"
#include "KVX_Section.h"
#include "KVX_UserAdds.h"
#include "Race_GroupManager.h"
#include "Race_ParticipantManager.h"
#include "Race_SectionManager.h"
#include "Race_Utils.h"

namespace {
constexpr int kQualifying = 3;

TCore_RaceManager* Manager() {
    return Core ? Core->RaceManager() : nullptr;
}
} // namespace

bool TAdmin_RaceDay::Locked() {
    const TCore_RaceManager* manager = Manager();
    if (!manager)
        return false;
    const quint8 state = manager->HeatState();
    return state == TCore_RaceManager::kRunning || state == TCore_RaceManager::kTimeOver;
}

TKVX_Section* TAdmin_RaceDay::FirstSection() {
    const TCore_RaceManager* manager = Manager();
    return manager ? manager->SectionManager()->GetSection(0) : nullptr;
}

bool TAdmin_RaceDay::Add(TKVX_Section* section, TKVX_UserAdds* entry) {
    if (Locked() || !section || !entry)
        return false;
    TRace_GroupManager* groups = section->QualyGroupManager();
    TKVX_Group* group = groups ? groups->GetGroup(0) : nullptr;
    // His person drives in the group already, under another entry of his.
    if (group && group->MemberOfPerson(entry))
        return false;
    if (!AddParticipantToSection(section, entry, nullptr, false))
        return false;
    // A car of his that passed before he was added joined as a provisional driver.
    TKVX_UserAdds* provisional = group ? group->ProvisionalOf(entry) : nullptr;
    const bool joined = group && group->AddParticipant(-1, entry) && AddPilotToGroup(group, entry, kQualifying);
    section->PrepareQualyEntry(entry);
    // He takes the provisional driver's place, with his laps: his passings find one driver.
    if (joined && provisional && !group->TakeOverProvisional(provisional, entry))
        if (TCore_RaceManager* manager = Manager())
            manager->ReportError(QStringLiteral("The laps of provisional driver %1 could not be handed to the person "
                                                "added for him; he stays in the group.")
                                     .arg(provisional->Transponder1));
    Refresh();
    return true;
}

bool TAdmin_RaceDay::Remove(TKVX_Section* section, TKVX_UserAdds* entry) {
    TRace_ParticipantManager* participants = section ? section->ParticipantManager() : nullptr;
    if (Locked() || !participants || !entry)
        return false;
    const int index = participants->IndexOf(entry);
    if (index < 0)
        return false;
    participants->Remove(index, section->Key, false);
    if (TRace_GroupManager* groups = section->QualyGroupManager())
        groups->RemoveParticipant(entry, true);
    // The race grid and the overview refer to the members they show: neither may keep one that left.
    Refresh();
    return true;
}

bool TAdmin_RaceDay::Forget(TKVX_UserAdds* entry) {
    if (Locked())
        return false;
    const TCore_RaceManager* manager = Manager();
    if (!manager || !entry)
        return true;
    for (TKVX_Section* section : manager->SectionManager()->Sections()) {
        if (!section)
            continue;
        Remove(section, entry);
        // A member that joined the group some other way still leaves it.
        if (TRace_GroupManager* groups = section->QualyGroupManager())
            groups->RemoveParticipant(entry, true);
        section->QualyStandings().Remove(entry);
    }
    Refresh();
    return true;
}

void TAdmin_RaceDay::Refresh() {
    TCore_RaceManager* manager = Manager();
    if (!manager)
        return;
    manager->RefreshDisplay(true);
    // The main window's participant overview keeps its own list of the group's members.
    manager->TellParticipantsChanged();
}
