#pragma once
// Base of every record of the data model: the row key, the insert stamp and the locked flag,
// and the persistence pattern of the records that have a table.
// Threads: window thread only (a lap is filled by one decoder thread before it is handed over).
//
// How records reach the database: through the client installed in the global core
// (Core->Client(), a TdmFFClient). A test installs a connected client into a bare TCore
// with TCore::SetClient. Insert stamps come from Core->MasterData()->NewUniqueKey(); without
// installed master data the stamp is 0, which only disables the stamp fallback of Update.
//
// Persistence rules of a record with a table:
//  - Insert writes every column plus the stamp "f_key", and takes the new row's key as the
//    last insert id of the database. It returns Key, 0 when the insert failed.
//  - Update rewrites the row with Key. With Key 0 it first looks the key up by the stamp; with
//    neither a key nor a stamp (a record that was never inserted) it does nothing.
//  - Delete removes the row with Key; a record without a key deletes nothing.
//  - A row that is not found is no error. Update and Delete return false only when the
//    database failed; every failure is written to the engine's event log.

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "FlashFiler_DataModule.h"

class TBaseObject {
public:
    TBaseObject() = default;
    virtual ~TBaseObject() = default;
    TBaseObject(const TBaseObject&) = default;
    TBaseObject& operator=(const TBaseObject&) = default;

    // Resets the fields to their defaults; the base resets Key, FKey and Locked.
    virtual void Clear();
    virtual void Reset() = 0;
    virtual bool Update() = 0;
    virtual quint32 Insert() = 0;
    virtual bool Delete() = 0;

    // The database client of the installed core, or nullptr.
    static TdmFFClient* Client();

    quint32 Key = 0; // row key; 0 while the record has no row
    qint64 FKey = 0; // stamp written on insert
    bool Locked = false;

protected:
    // Appends a row with the columns (and "f_key" when withStamp) and reads its key back.
    quint32 InsertRow(const QString& table, const TDbColumns& columns, bool withStamp = true);
    // Rewrites the row with Key (looking the key up by FKey first when Key is 0 and
    // readKeyByStamp is set). Nothing happens for a record without key and stamp.
    bool UpdateRow(const QString& table, const TDbColumns& columns, bool readKeyByStamp = true);
    bool DeleteRow(const QString& table);
    // Key := the key of the first row whose "f_key" is FKey; unchanged when there is none.
    bool ReadKeyByFKey(const QString& table);
};
