/*
 * Finds a transponder's position in the assigned list by its number.
 */
#include "Core_TxManager.h"

#include "KVX_TransponderList.h"

quint16 TCore_TxManager::Lookup(const QString& text) {
    if (!FList)
        return 0;
    bool ok = false;
    qint32 number = text.trimmed().toInt(&ok);
    if (!ok)
        number = 0;
    for (TKVX_Transponder* transponder : *FList) {
        // Set for each one visited, so after a miss it holds the last.
        FCurrent = transponder;
        if (transponder && number >= 0 && number == transponder->Number)
            return transponder->Position;
    }
    return 0;
}
