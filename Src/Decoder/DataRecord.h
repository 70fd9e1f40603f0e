#pragma once
// One AMB binary record: [0x8E, version, length, CRC, flags, record type, fields..., 0x8F], all
// multi-byte values little-endian, with 0x8D escaping inside. Parse unescapes the record, checks
// its length and CRC-16 and reads its typed fields by the kinds of its record type.
// Threads: a record belongs to the thread that parses it.

#include "DataField.h"

#include <QByteArray>
#include <deque>

class TDataRecord {
public:
    static constexpr quint8 kStart = 0x8E;
    static constexpr quint8 kEnd = 0x8F;
    static constexpr quint8 kEscape = 0x8D;
    static constexpr quint8 kEscapeOffset = 0x20;
    static constexpr int kHeaderSize = 10; // start byte through record type
    static constexpr int kMinSize = kHeaderSize + 1;

    static constexpr quint16 kPassing = 0x0001;
    static constexpr quint16 kStatus = 0x0002;
    static constexpr quint16 kTime = 0x0024;
    static constexpr quint16 kError = 0xFFFF;

    // Parses one record from its start byte through its end byte as received. False when it is
    // not a whole record: a bad escape, a length field that does not match its bytes, a wrong
    // CRC, a field reaching past the end or longer than its kind, or no field at all.
    bool Parse(const quint8* bytes, int n);
    bool Parse(const QByteArray& bytes) {
        return Parse(reinterpret_cast<const quint8*>(bytes.constData()), int(bytes.size()));
    }

    // The first field of the type; an absent field is appended with the value 0.
    TDataField& FieldByType(quint8 type);
    bool HasField(quint8 type) const;

    int RawCount() const { return FRawCount; }
    quint8 Version() const { return FVersion; }
    quint16 Length() const { return FLength; }
    quint16 Crc() const { return FCrc; }
    quint16 Flags() const { return FFlags; }
    quint16 RecordType() const { return FRecordType; }
    int FieldCount() const { return int(FFields.size()); }
    const QByteArray& Unescaped() const { return FBytes; }

    // The kind of a field type in a record type; text for the types the table does not list.
    static TDataField::TKind KindOf(quint16 recordType, quint8 fieldType);
    // Drops each escape byte and takes 0x20 off the byte after it. False when an escape byte has
    // no byte after it inside the record.
    static bool Unescape(const quint8* bytes, int n, QByteArray& out);
    // Escapes every byte between the start and end bytes that is an escape, start or end byte.
    static QByteArray Escape(const QByteArray& record);
    // The CRC-16 of an unescaped record, its CRC field taken as 0.
    static quint16 RecordCrc(const QByteArray& unescaped);
    // Writes the length (when fillLength) and the CRC into an unescaped record.
    static void Seal(QByteArray& unescaped, bool fillLength = true);

private:
    void Clear();

    int FRawCount = 0;
    quint8 FVersion = 0;
    quint16 FLength = 0;
    quint16 FCrc = 0;
    quint16 FFlags = 0;
    quint16 FRecordType = 0;
    // A deque: a field handed out by FieldByType stays where it is when another is appended.
    std::deque<TDataField> FFields;
    QByteArray FBytes;
};
