/*
 * Wraps a TKVX_UserAddsList of participant entries with index-based adding, moving, removing and
 * lookup, and can reorder the list by the current name order. Remove can also delete the
 * participant's row for the current event and section from the database.
 */
#include "Race_ParticipantManager.h"

#include "Core.h"
#include "Core_NameOrder.h"
#include "Core_RaceManager.h"
#include "FlashFiler_DataModule.h"
#include "KVX_Event.h"
#include "KVX_User.h"
#include "KVX_UserAdds.h"
#include "KVX_UserAddsList.h"

#include <algorithm>

TRace_ParticipantManager::TRace_ParticipantManager() : FList(std::make_unique<TKVX_UserAddsList>()) {}

TRace_ParticipantManager::~TRace_ParticipantManager() {
    FList->Clear();
}

int TRace_ParticipantManager::Add(TKVX_UserAdds* entry) {
    return FList->Add(entry);
}

// An invalid source or target leaves the list unchanged. The target is checked against the count
// before the delete, so with five entries a move to index 4 is allowed and lands at the end.
void TRace_ParticipantManager::Move(int from, int to) {
    TKVX_UserAdds* entry = FList->GetItem(from);
    if (!entry || to < 0 || to >= FList->Count())
        return;
    FList->Delete(from);
    FList->Insert(to, entry);
}

bool TRace_ParticipantManager::Remove(int index, quint32 sectionId, bool deleteRow) {
    TKVX_UserAdds* entry = FList->GetItem(index);
    if (!entry)
        return false;
    if (deleteRow) {
        // The installed database has no race-day table; the statement's failure is the caller's.
        const TCore_RaceManager* manager = Core ? Core->RaceManager() : nullptr;
        // Without a race manager or event, the statement is still run with an event key of 0.
        const quint32 eventKey = manager && manager->Event() ? manager->Event()->Key : 0;
        if (Core && Core->Client())
            Core->Client()->ExecSql(
                QStringLiteral("delete from participant where event_id = ? and section_id = ? and pilot_id = ?;"),
                {eventKey, sectionId, entry->Key});
    }
    // The entry leaves the list even when there is no client or the statement failed; true means
    // only that it left the list.
    FList->Delete(index);
    return true;
}

int TRace_ParticipantManager::Count() const {
    return FList->Count();
}

TKVX_UserAdds* TRace_ParticipantManager::GetEntry(int index) const {
    return FList->GetItem(index);
}

bool TRace_ParticipantManager::Contains(const TKVX_UserAdds* entry) const {
    return FList->IndexOf(entry) >= 0;
}

int TRace_ParticipantManager::IndexOf(const TKVX_UserAdds* entry) const {
    return FList->IndexOf(entry);
}

void TRace_ParticipantManager::SortByDriverName() {
    // A stable sort gives the same order as repeated neighbour swaps: equal names keep their order.
    std::vector<TKVX_UserAdds*> items(FList->begin(), FList->end());
    const auto nameOf = [](const TKVX_UserAdds* entry) {
        return entry && entry->User() ? entry->User()->FullName() : QString();
    };
    const TCore_NameOrder order = TCore_NameOrder::Current();
    std::stable_sort(items.begin(), items.end(),
                     [&](const TKVX_UserAdds* a, const TKVX_UserAdds* b) { return order.Less(nameOf(a), nameOf(b)); });
    FList->Clear();
    for (TKVX_UserAdds* entry : items)
        FList->Add(entry);
}
