#pragma once
// Maps a club transponder's number to its position in an assigned transponder list.
// Threads: window thread only.

#include <QString>
#include <QtGlobal>

class TKVX_Transponder;
class TKVX_TransponderList;

class TCore_TxManager {
public:
    // The list to search (not owned); none by default.
    void SetList(const TKVX_TransponderList* list) { FList = list; }
    // The position of the first transponder whose number equals the text's integer (0 when
    // the text is no number; negative numbers never match); 0 without a list or a match.
    quint16 Lookup(const QString& text);
    TKVX_Transponder* Current() const { return FCurrent; }

private:
    TKVX_Transponder* FCurrent = nullptr;
    const TKVX_TransponderList* FList = nullptr; // not owned
};
