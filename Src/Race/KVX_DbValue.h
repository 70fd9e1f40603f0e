#pragma once
// Column values of the race records that keep one bad value from failing a whole write or
// load: an unsigned field above the signed 32-bit range of its column is written clamped, and
// a value read back that does not fit its field is skipped. Each case is logged to the
// database event log.
// Threads: window thread only.

#include "FlashFiler_DataModule.h"

#include <QSqlRecord>
#include <QString>
#include <QtGlobal>

// Writes a range error of a record to the database event log.
void LogRecordError(const QString& text);

// The column with the value, clamped to 2147483647.
TDbColumn UnsignedColumn(const char* table, const char* column, quint32 value);

// Reads an integer column into a field of the given range; false (field unchanged, logged)
// when the value is outside it.
bool ReadRanged(const QSqlRecord& row, const char* table, const char* column, qint64 min, qint64 max,
                qint64& value);
template <class T>
bool ReadInto(const QSqlRecord& row, const char* table, const char* column, T& field, qint64 min, qint64 max) {
    qint64 value = 0;
    if (!ReadRanged(row, table, column, min, max, value))
        return false;
    field = T(value);
    return true;
}
