/*
 * Carries out the row persistence that every record shares. Each operation first takes the core's
 * client and refuses, logging "not connected", when the client cannot be used. Insert may write a
 * fresh stamp from the master data, and Update can later recover a missing key through that stamp.
 * Key 0 always means the record has no row.
 */
#include "BaseObject.h"

#include "Core.h"
#include "Core_MasterData.h"

#include <limits>

void TBaseObject::Clear() {
    Key = 0;
    FKey = 0;
    Locked = false;
}

TdmFFClient* TBaseObject::Client() {
    return Core ? Core->Client() : nullptr;
}

namespace {
// Without a core or client there is nowhere to log, so the failure is silent.
TdmFFClient* ConnectedClient(const QString& table, const char* operation) {
    TdmFFClient* client = TBaseObject::Client();
    if (!client || !client->Connected()) {
        if (client)
            client->LogError(QString("%1 on %2: not connected").arg(operation, table));
        return nullptr;
    }
    return client;
}
} // namespace

quint32 TBaseObject::InsertRow(const QString& table, const TDbColumns& columns, bool withStamp) {
    TdmFFClient* client = ConnectedClient(table, "Insert");
    if (!client)
        return 0;
    TDbColumns all;
    if (withStamp) {
        TCore_MasterData* masterData = Core ? Core->MasterData() : nullptr;
        // The stamp is set before the insert, so it stays on the record even when the insert
        // fails. UpdateRow relies on this to find the row later.
        FKey = masterData ? masterData->NewUniqueKey() : 0;
        // The stamp column goes first, followed by the caller's columns.
        all.append({"f_key", FKey});
    }
    all.append(columns);
    const std::optional<qint64> key = client->InsertRow(table, all);
    if (!key)
        return 0;
    // The key must be positive and fit in quint32, because 0 means "no row".
    if (*key <= 0 || *key > std::numeric_limits<quint32>::max()) {
        client->LogError(QString("Insert on %1: key %2 out of range").arg(table).arg(*key));
        return 0;
    }
    Key = quint32(*key);
    return Key;
}

bool TBaseObject::UpdateRow(const QString& table, const TDbColumns& columns, bool readKeyByStamp) {
    // The lookup by stamp runs only when the key is missing and a stamp exists.
    if (Key == 0 && readKeyByStamp && FKey != 0) {
        if (!ReadKeyByFKey(table))
            return false;
        // Stamped but without a row: its insert failed, so there is nothing to update.
        if (Key == 0) {
            // Here the lookup succeeded but found no row, so the earlier insert never stored one.
            if (TdmFFClient* client = Client())
                client->LogError(QString("Update on %1: no row with stamp %2").arg(table).arg(FKey));
            return false;
        }
    }
    // With no key and no usable stamp there is nothing to rewrite, and this counts as success.
    if (Key == 0)
        return true;
    TdmFFClient* client = ConnectedClient(table, "Update");
    return client && client->UpdateRow(table, Key, columns);
}

bool TBaseObject::DeleteRow(const QString& table) {
    // A record without a key has no row, so nothing is deleted and the call succeeds.
    if (Key == 0)
        return true;
    TdmFFClient* client = ConnectedClient(table, "Delete");
    return client && client->DeleteRow(table, Key);
}

bool TBaseObject::ReadKeyByFKey(const QString& table) {
    if (FKey == 0)
        return true;
    TdmFFClient* client = ConnectedClient(table, "Key lookup");
    if (!client)
        return false;
    // ok reports only database failure. A missing row, or a key out of range, leaves Key unchanged
    // and still returns true.
    bool ok = true;
    const std::optional<qint64> key = client->KeyByFKey(table, FKey, &ok);
    if (key && *key > 0 && *key <= std::numeric_limits<quint32>::max())
        Key = quint32(*key);
    return ok;
}
