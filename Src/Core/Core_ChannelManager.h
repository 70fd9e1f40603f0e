#pragma once
// Finds radio channels by id or by their text in a frequency list (the master data's list
// unless another is given). Threads: window thread only.

#include <QString>
#include <QtGlobal>

class TKVX_Frequency;
class TKVX_FrequencyList;

class TCore_ChannelManager {
public:
    explicit TCore_ChannelManager(const TKVX_FrequencyList* frequencies = nullptr) : FFrequencies(frequencies) {}

    // The first channel with the id, or nullptr.
    TKVX_Frequency* FindById(quint32 id);
    // The first channel whose text equals the text exactly, or nullptr.
    TKVX_Frequency* FindByText(const QString& text);
    // The channel last examined by a lookup.
    TKVX_Frequency* Current() const { return FCurrent; }

private:
    const TKVX_FrequencyList* List() const;

    const TKVX_FrequencyList* FFrequencies = nullptr; // not owned
    TKVX_Frequency* FCurrent = nullptr;
};
