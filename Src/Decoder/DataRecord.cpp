/*
 * Parses and builds AMB binary records. Parse unescapes the received bytes into FBytes, reads the
 * header words, and checks the length and CRC. It then walks the type-length-value fields, giving
 * each the kind KindOf finds in kKinds. Escape, Seal and RecordCrc serve the other direction: a
 * record is built unescaped, sealed with its length and CRC, then escaped. FBytes keeps the
 * unescaped copy and its buffer between parses.
 */
#include "DataRecord.h"

#include "Base_Decoder.h"

#include <QVarLengthArray>
#include <cstring>

namespace {
// Little-endian: the bytes 0x34 0x12 at pos give 0x1234; pos + 1 must lie inside b.
quint16 WordAt(const QByteArray& b, int pos) {
    return quint16(quint8(b[pos]) | (quint8(b[pos + 1]) << 8));
}

void PutWord(QByteArray& b, int pos, quint16 v) {
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char(v >> 8);
}

struct TKindEntry {
    quint16 RecordType;
    quint8 FieldType;
    TDataField::TKind Kind;
};
using K = TDataField;
// The value kinds by record type and field type; a pair not listed holds text.
constexpr TKindEntry kKinds[] = {
    {TDataRecord::kPassing, 0x01, K::vkU32}, {TDataRecord::kPassing, 0x03, K::vkU32},
    {TDataRecord::kPassing, 0x81, K::vkU32}, {TDataRecord::kPassing, 0x04, K::vkS64},
    {TDataRecord::kPassing, 0x10, K::vkS64}, {TDataRecord::kPassing, 0x85, K::vkS64},
    {TDataRecord::kPassing, 0x05, K::vkU16}, {TDataRecord::kPassing, 0x06, K::vkU16},
    {TDataRecord::kPassing, 0x08, K::vkU16}, {TDataRecord::kStatus, 0x01, K::vkU16},
    {TDataRecord::kStatus, 0x06, K::vkU8},   {TDataRecord::kStatus, 0x0A, K::vkU8},
    {TDataRecord::kStatus, 0x0B, K::vkU8},   {TDataRecord::kStatus, 0x0C, K::vkU8},
    {TDataRecord::kStatus, 0x07, K::vkS16},  {TDataRecord::kStatus, 0x81, K::vkU32},
    {TDataRecord::kStatus, 0x85, K::vkS64},  {TDataRecord::kTime, 0x01, K::vkS64},
    {TDataRecord::kTime, 0x05, K::vkS64},    {TDataRecord::kTime, 0x85, K::vkS64},
    {TDataRecord::kTime, 0x04, K::vkU16},    {TDataRecord::kTime, 0x81, K::vkU32},
    {TDataRecord::kError, 0x01, K::vkU16},   {TDataRecord::kError, 0x81, K::vkU32},
    {TDataRecord::kError, 0x85, K::vkS64},
};

bool Escaped(quint8 b) {
    return b == TDataRecord::kEscape || b == TDataRecord::kStart || b == TDataRecord::kEnd;
}
} // namespace

void TDataRecord::Clear() {
    FRawCount = 0;
    FVersion = 0;
    FLength = 0;
    FCrc = 0;
    FFlags = 0;
    FRecordType = 0;
    FFields.clear();
    FBytes.resize(0);
}

// A record type with no entries in the table reads every field as text.
TDataField::TKind TDataRecord::KindOf(quint16 recordType, quint8 fieldType) {
    for (const TKindEntry& e : kKinds)
        if (e.RecordType == recordType && e.FieldType == fieldType)
            return e.Kind;
    return TDataField::vkText;
}

bool TDataRecord::Unescape(const quint8* bytes, int n, QByteArray& out) {
    out.resize(0); // keeps its room for the next record
    out.reserve(n);
    // Fewer than two bytes cannot hold both a start and an end byte; out is already empty.
    if (n < 2)
        return false;
    out.append(char(bytes[0]));
    // The first and last byte are copied as they stand; only the bytes between them are unescaped.
    for (int i = 1; i < n - 1; ++i) {
        if (bytes[i] == kEscape) {
            // An escape byte directly before the end byte has nothing to unescape, and the record
            // fails.
            if (++i >= n - 1)
                return false;
            // The byte after an escape loses the offset: 0x8D 0xAE gives 0x8E.
            out.append(char(quint8(bytes[i] - kEscapeOffset)));
        } else {
            out.append(char(bytes[i]));
        }
    }
    out.append(char(bytes[n - 1]));
    return true;
}

QByteArray TDataRecord::Escape(const QByteArray& record) {
    QByteArray out;
    out.reserve(record.size() + 8);
    for (qsizetype i = 0; i < record.size(); ++i) {
        const quint8 b = quint8(record[i]);
        // The start and end bytes at either end stay literal. Any escape, start or end byte
        // between them becomes 0x8D followed by the byte plus 0x20.
        if (i > 0 && i < record.size() - 1 && Escaped(b)) {
            out.append(char(kEscape));
            out.append(char(quint8(b + kEscapeOffset)));
        } else {
            out.append(char(b));
        }
    }
    return out;
}

quint16 TDataRecord::RecordCrc(const QByteArray& unescaped) {
    QVarLengthArray<quint8, 256> copy(unescaped.size());
    std::memcpy(copy.data(), unescaped.constData(), size_t(unescaped.size()));
    // Bytes 4 and 5 are the CRC field; zeroing them keeps a record's stored CRC out of its own
    // sum.
    if (copy.size() >= 6) {
        copy[4] = 0;
        copy[5] = 0;
    }
    // The sum covers the start byte but not the end byte (size - 1).
    return TBase_Decoder::Crc16Bytes(copy.constData(), int(copy.size()) - 1);
}

void TDataRecord::Seal(QByteArray& unescaped, bool fillLength) {
    // Below 6 bytes there is no room for the length and CRC words, so the record is left
    // unchanged.
    if (unescaped.size() < 6)
        return;
    // The length goes in before the CRC is computed, because the CRC covers the length field.
    PutWord(unescaped, 2, fillLength ? quint16(unescaped.size()) : WordAt(unescaped, 2));
    PutWord(unescaped, 4, RecordCrc(unescaped));
}

bool TDataRecord::Parse(const quint8* bytes, int n) {
    Clear();
    // Set before any check, so RawCount reports the input size even for a rejected record.
    FRawCount = n;
    if (n < kMinSize || bytes[0] != kStart || bytes[n - 1] != kEnd)
        return false;
    // Unescaping can shrink the record below the minimum, so the size is checked again.
    if (!Unescape(bytes, n, FBytes) || FBytes.size() < kMinSize)
        return false;
    FVersion = quint8(FBytes[1]);
    FLength = WordAt(FBytes, 2);
    FCrc = WordAt(FBytes, 4);
    FFlags = WordAt(FBytes, 6);
    FRecordType = WordAt(FBytes, 8);
    // The length field counts unescaped bytes, start and end byte included.
    if (FLength != FBytes.size() || FCrc != RecordCrc(FBytes))
        return false;
    // last indexes the end byte; every field must end before it.
    const int last = int(FBytes.size()) - 1;
    const quint8* data = reinterpret_cast<const quint8*>(FBytes.constData());
    int pos = kHeaderSize;
    while (pos < last) {
        if (pos + 2 > last)
            return false;
        const quint8 type = data[pos];
        const int length = data[pos + 1];
        // With pos 10 and last 15, length 4 reaches 16 and fails the record; length 3 fits
        // exactly.
        if (pos + 2 + length > last)
            return false;
        // A zero-length field adds no entry but still advances pos by its two header bytes.
        if (length > 0) {
            TDataField& field = FFields.emplace_back(type);
            // A value longer than its kind's width fails the whole record. Fields read so far stay
            // until the next Parse clears them.
            if (!field.SetValue(KindOf(FRecordType, type), data + pos + 2, length))
                return false;
        }
        pos += length + 2;
    }
    // A record with only a header, or only zero-length fields, counts as failed.
    return !FFields.empty();
}

bool TDataRecord::HasField(quint8 type) const {
    for (const TDataField& field : FFields)
        if (field.Type() == type)
            return true;
    return false;
}

TDataField& TDataRecord::FieldByType(quint8 type) {
    for (TDataField& field : FFields)
        if (field.Type() == type)
            return field;
    // The added field is a U32 of length 4, whatever kind kKinds lists for its type.
    TDataField& added = FFields.emplace_back(type);
    added.SetInteger(TDataField::vkU32, 0);
    return added;
}
