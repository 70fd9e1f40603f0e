/*
 * Cuts AMBrc records out of a receive buffer and reads single records. Parse takes each whole
 * record off the buffer's front and hands it to a handler together with its kind letter. The
 * static readers split one record with FieldViews into views that point into that record, then
 * convert single fields. A field that is not a number reads as 0 or false rather than throwing. No
 * state is kept between calls.
 */
#include "AmbRC_Protocol.h"

#include "Base_Decoder.h"

#include "RecordCutter.h"

namespace {
// Empty or non-numeric text gives 0, so a missing or malformed count field never fails the record.
qint32 IntOr0(QByteArrayView text) {
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

QByteArray TAmbRC_Protocol::Command(quint32 decoderId, const char* suffix) {
    return QByteArray(1, kSoh) + "?;" + QByteArray::number(decoderId) + suffix + "\r\n";
}

int TAmbRC_Protocol::FieldViews(const QByteArray& record, QByteArrayView* fields) {
    QByteArrayView body(record);
    if (body.endsWith("\r\n"))
        body.chop(2);
    if (body.startsWith(kSoh))
        body = body.sliced(1);
    int n = 0;
    qsizetype start = 0;
    // i runs one past the end so the last field, which has no TAB after it, is emitted too:
    // "@\t5\t" gives "@", "5" and "", capped at kMaxFields.
    for (qsizetype i = 0; i <= body.size() && n < kMaxFields; ++i)
        if (i == body.size() || body[i] == '\t') {
            fields[n++] = body.sliced(start, i - start);
            start = i + 1;
        }
    return n;
}

quint16 TAmbRC_Protocol::Crc(const QByteArray& record) {
    const qsizetype x = record.indexOf('x');
    // The range starts one byte after SOH and is end - 2 bytes long, so it stops two bytes before
    // the "x" and leaves out the byte just before it; with no "x" it stops two bytes short of the
    // record's end.
    const qsizetype end = x < 0 ? record.size() : x;
    if (end < 2)
        return TBase_Decoder::Crc16Bytes(nullptr, -1);
    return TBase_Decoder::Crc16Bytes(reinterpret_cast<const quint8*>(record.constData()) + 1, int(end) - 2);
}

quint16 TAmbRC_Protocol::StatedCrc(const QByteArray& record) {
    const qsizetype x = record.indexOf('x');
    if (x < 0)
        return 0;
    // The hexadecimal digits behind the "x", others skipped, as HexToInt reads them.
    quint32 value = 0;
    int shift = 0;
    // Digits are taken from the end back toward the "x", four bits each, so "x1A2B\r\n" skips CR
    // LF and gives 0x1A2B; only the last eight digits count, and the low 16 bits are returned.
    for (qsizetype i = record.size() - 1; i > x && shift < 32; --i) {
        const char c = record[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0)
            continue;
        value |= quint32(digit) << shift;
        shift += 4;
    }
    return quint16(value);
}

bool TAmbRC_Protocol::ParseSeconds(QByteArrayView text, qint64& ms) {
    const QByteArrayView t = text.trimmed();
    int pos = 0;
    qint64 whole = 0;
    int wholeDigits = 0;
    // More than 12 whole digits is refused, which keeps whole * 1000 well inside qint64.
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
        if (++wholeDigits > 12)
            return false;
        whole = whole * 10 + (t[pos++] - '0');
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
            // Fraction digits past the third are still checked but dropped: "1.23456" gives 1234
            // ms.
            if (fractionDigits < 3)
                fraction = fraction * 10 + (t[pos] - '0');
            ++fractionDigits;
            ++pos;
        }
    }
    if (pos != t.size() || wholeDigits + fractionDigits == 0)
        return false;
    // Pads the fraction to milliseconds: "2.5" gives 500 and 2500 ms in all; "." alone fails on
    // the digit count above.
    for (int d = fractionDigits; d < 3; ++d)
        fraction *= 10;
    ms = whole * 1000 + fraction;
    return true;
}

bool TAmbRC_Protocol::ParsePassing(const QByteArray& record, TAmbRC_Passing& passing) {
    QByteArrayView f[kMaxFields];
    const int n = FieldViews(record, f);
    // Missing fields read as empty views, so a short record fails on its time field and its counts
    // become 0.
    const auto field = [&](int i) { return i < n ? f[i] : QByteArrayView(); };
    if (!ParseSeconds(field(4), passing.TimeMs))
        return false;
    bool ok = false;
    // A non-numeric sequence field is taken as 0; only a parsed negative value refuses the record.
    const qint64 seq = field(2).trimmed().toLongLong(&ok, 10);
    if (ok && seq < 0)
        return false;
    passing.SeqNr = ok ? quint32(seq) : 0;
    passing.TxNr = QString::fromLatin1(field(3));
    passing.Hits = IntOr0(field(5));
    passing.Strength = IntOr0(field(6));
    passing.BatteryLoop = IntOr0(field(7));
    return true;
}

quint16 TAmbRC_Protocol::StatusValue(const QByteArray& record) {
    QByteArrayView f[kMaxFields];
    // Field 3 counts "#" as field 0; a record with fewer than four fields gives 0.
    return FieldViews(record, f) > 3 ? quint16(IntOr0(f[3])) : 0;
}

quint32 TAmbRC_Protocol::IdentificationId(const QByteArray& record) {
    QByteArrayView f[kMaxFields];
    if (FieldViews(record, f) < 2)
        return 0;
    bool ok = false;
    const quint32 id = f[1].trimmed().toUInt(&ok, 10);
    return ok ? id : 0;
}

int TAmbRC_Protocol::Parse(TByteBuffer& buffer, TAmbRC_RecordHandler& handler) {
    int handled = 0;
    TRecordCutter cutter(kSoh, QByteArrayView("\r\n"), kMaxRecord);
    // Next gives the length of the next whole record at the buffer's front, or 0 when there is
    // none. Each record is copied before Consume drops its bytes, because the handler keeps
    // working on the copy.
    for (int n = cutter.Next(buffer); n > 0; n = cutter.Next(buffer)) {
        const QByteArray record(reinterpret_cast<const char*>(buffer.Data()), n);
        buffer.Consume(n);
        ++handled;
        handler.OnRecord(record.size() > 1 ? record[1] : '\0', record);
    }
    // The cap is applied only after every whole record has been taken out.
    buffer.Cap(kMaxBuffered);
    return handled;
}
