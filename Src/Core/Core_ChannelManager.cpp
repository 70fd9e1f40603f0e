/*
 * Looks up channels by a linear scan of a frequency list: the one given at construction or, when
 * none was given, the master data's list. Each lookup records every element it examines in
 * FCurrent.
 */
#include "Core_ChannelManager.h"

#include "Core.h"
#include "Core_MasterData.h"
#include "KVX_FrequencyList.h"

const TKVX_FrequencyList* TCore_ChannelManager::List() const {
    if (FFrequencies)
        return FFrequencies;
    // Looked up again on every call, so a list that the master data replaces later is still found.
    return Core && Core->MasterData() ? Core->MasterData()->Frequencies() : nullptr;
}

TKVX_Frequency* TCore_ChannelManager::FindById(quint32 id) {
    if (const TKVX_FrequencyList* list = List())
        for (TKVX_Frequency* frequency : *list) {
            // FCurrent follows every element examined: after a miss it is the last element, and an
            // empty or absent list leaves the earlier value.
            FCurrent = frequency;
            if (frequency && frequency->ChannelId == id)
                return frequency;
        }
    return nullptr;
}

TKVX_Frequency* TCore_ChannelManager::FindByText(const QString& text) {
    if (const TKVX_FrequencyList* list = List())
        for (TKVX_Frequency* frequency : *list) {
            FCurrent = frequency;
            if (frequency && frequency->Text() == text)
                return frequency;
        }
    return nullptr;
}
