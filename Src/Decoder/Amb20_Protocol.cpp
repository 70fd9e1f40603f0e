/*
 * Cuts AMB 20 passing records out of a receive buffer and reads transponder, time code and hits
 * from each one by fixed positions.
 */
#include "Amb20_Protocol.h"

#include "Conversions.h"

#include "RecordCutter.h"

bool TAmb20_Protocol::ParsePassing(const QByteArray& record, TAmb20_Passing& passing) {
    if (record.size() < kRecordLength || record[0] != kStart)
        return false;
    const QByteArray time = record.mid(3, 8);
    for (char c : time)
        if (c < '0' || c > '9')
            return false;
    passing.TxNr = QString::fromLatin1(record.mid(1, 2));
    passing.TimeMs = TimeCodeToMs(QString::fromLatin1(time));
    bool ok = false;
    // Hits that are not two decimal digits give 0, and the record still counts as parsed.
    const int hits = record.mid(11, 2).toInt(&ok, 10);
    passing.Hits = ok ? hits : 0;
    return true;
}

int TAmb20_Protocol::Parse(TByteBuffer& buffer, TAmb20_RecordHandler& handler) {
    int handled = 0;
    TRecordCutter cutter(kStart, QByteArrayView("\r\n"), kMaxRecord);
    for (int n = cutter.Next(buffer); n > 0; n = cutter.Next(buffer)) {
        // n counts the CR LF as well, and the record handed on leaves those two bytes off: an n of
        // 15 gives 13 bytes.
        const QByteArray record(reinterpret_cast<const char*>(buffer.Data()), n - 2);
        buffer.Consume(n);
        ++handled;
        handler.OnRecord(record);
    }
    buffer.Cap(kMaxBuffered);
    return handled;
}
