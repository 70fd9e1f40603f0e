/*
 * Guards integer values at the database boundary: an unsigned value is clamped so it fits a signed
 * 32-bit column, and a read value is accepted only within a given range. Each problem is reported
 * through LogRecordError, naming the table and column.
 */
#include "KVX_DbValue.h"

#include "BaseObject.h"

#include <QVariant>
#include <limits>

void LogRecordError(const QString& text) {
    // The message goes to the client's error log when there is a client; otherwise it goes to
    // qWarning.
    if (TdmFFClient* client = TBaseObject::Client())
        client->LogError(text);
    else
        qWarning("%s", qPrintable(text));
}

TDbColumn UnsignedColumn(const char* table, const char* column, quint32 value) {
    // Example: 3000000000 is above 2147483647, so it is logged and written as 2147483647.
    constexpr quint32 kMax = quint32(std::numeric_limits<qint32>::max());
    if (value > kMax) {
        LogRecordError(QString("%1.%2: value %3 above %4 written as %4").arg(table, column).arg(value).arg(kMax));
        value = kMax;
    }
    return {column, qint64(value)};
}

bool ReadRanged(const QSqlRecord& row, const char* table, const char* column, qint64 min, qint64 max,
                qint64& value) {
    const QVariant raw = row.value(column);
    // A NULL reads as 0 and is accepted without a log only when 0 lies within [min, max].
    if (raw.isNull()) {
        value = 0;
        return min <= 0 && 0 <= max;
    }
    bool ok = false;
    const qint64 read = raw.toLongLong(&ok);
    // A value that is not a number or lies out of range is logged, and false is returned; value
    // keeps what it held before.
    if (!ok || read < min || read > max) {
        LogRecordError(QString("%1.%2: value %3 out of range, skipped").arg(table, column, raw.toString()));
        return false;
    }
    value = read;
    return true;
}
