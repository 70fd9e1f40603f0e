/*
 * Checks TDataRecord, which reads and builds decoder records framed by start and end bytes, with
 * escaped bytes in between and a header holding version, length, CRC, flags and record type.
 * TAmbBinarySimulator builds records in unescaped or wire form, and Escape and Parse convert
 * between the two. A recorded passing anchors the header and field readers, and the CRC cases pin
 * the checksum. An exhaustive round trip puts each escaped value at every inner position. Last
 * come value kinds per record type, absent fields, and records that must be rejected.
 */
#include "DataRecord.h"
#include "AmbBinarySimulator.h"

#include <gtest/gtest.h>

namespace {

using TSim = TAmbBinarySimulator;

// A passing as a decoder put it on the wire: passing 1, transponder 1234, 10 s, strength 90, 5 hits.
const QByteArray kRecordedPassing =
    QByteArray::fromHex("8e0229005136000001000104010000000304d20400000408809698000000000005025a00060205008f");

// Returns Parse's success flag, so good and broken records are checked the same way.
bool Parse(TDataRecord& r, const QByteArray& wire) {
    return r.Parse(wire);
}

// Works on a copy of an unescaped record. Seal recomputes the CRC, and the length too unless
// fillLength is false, so a test can change a byte and keep the record consistent, or keep a
// deliberately wrong length.
QByteArray Sealed(QByteArray r, bool fillLength = true) {
    TDataRecord::Seal(r, fillLength);
    return r;
}

} // namespace

TEST(DataRecordTest, RecordedPassingParsesWithItsCrcAndFields) {
    TDataRecord r;
    ASSERT_TRUE(Parse(r, kRecordedPassing));
    EXPECT_EQ(r.Version(), 2);
    // Length, RawCount and the CRC test all count 41 bytes for the same constant, so none of its
    // inner bytes needed escaping.
    EXPECT_EQ(r.Length(), 41);
    EXPECT_EQ(r.Crc(), 0x3651);
    EXPECT_EQ(r.RecordType(), TDataRecord::kPassing);
    EXPECT_EQ(r.RawCount(), 41);
    EXPECT_EQ(r.FieldCount(), 5);
    // Only field 0x03 is read as text. The 10 s from the constant's comment arrives as 10000000, a
    // count of microseconds.
    EXPECT_EQ(r.FieldByType(0x01).AsInt64(), 1);
    EXPECT_EQ(r.FieldByType(0x03).AsString(), "1234");
    EXPECT_EQ(r.FieldByType(0x04).AsInt64(), 10000000);
    EXPECT_EQ(r.FieldByType(0x05).AsInteger(), 90);
    EXPECT_EQ(r.FieldByType(0x06).AsInteger(), 5);
    // The simulator builds the same bytes from the layout.
    EXPECT_EQ(TSim::Record(TDataRecord::kPassing,
                           {TSim::IntField(1, 1, 4), TSim::IntField(3, 1234, 4), TSim::IntField(4, 10000000, 8),
                            TSim::IntField(5, 90, 2), TSim::IntField(6, 5, 2)}),
              kRecordedPassing);
}

// The first two cases differ only in bytes 4 and 5 yet share a CRC, so RecordCrc can run on a
// record that already holds its CRC.
TEST(DataRecordTest, Crc16CheckValuesOfRecords) {
    struct Case {
        const char* Name;
        QByteArray Unescaped;
        quint16 Crc;
    };
    // Computed bit by bit, apart from the table: the register shifts left with the message fed in
    // at its low end, start 0xFFFF, the CRC field taken as 0.
    const Case cases[] = {
        {"time request", QByteArray::fromHex("8e00000000000000240001008f"), 0xB874},
        {"CRC field ignored", QByteArray::fromHex("8e00000012340000240001008f"), 0xB874},
        {"recorded passing", kRecordedPassing, 0x3651},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDataRecord::RecordCrc(c.Unescaped), c.Crc) << c.Name;
}

TEST(DataRecordTest, EscapedValueAtEveryPositionParsesBack) {
    // Every byte between start and end takes, in turn, each value that travels escaped; the
    // record is built so that it stays whole (the length's high byte cannot reach 0x8D within a
    // record's size, so it is the one position left out).
    const QList<TSim::TField> fields = {TSim::IntField(0x01, 7, 4), TSim::IntField(0x04, 123456789, 8), {0x0A, "ab"}};
    // Positions 1 to size-2 of base are the ones that must each hold v at least once across the
    // variants built below.
    const QByteArray base = TSim::Unescaped(TDataRecord::kPassing, fields);
    // These are the three values Escape rewrites. Each pass puts v into the version, length, CRC,
    // flags, record type, field type, field length and value bytes in turn.
    for (quint8 v : {TDataRecord::kEscape, TDataRecord::kStart, TDataRecord::kEnd}) {
        QList<QByteArray> records;
        QByteArray r = base;
        r[1] = char(v); // version
        records << Sealed(r);
        // Length low byte: a text field padded to a record of v bytes.
        const int unpadded =
            int(TSim::Unescaped(TDataRecord::kPassing, {TSim::IntField(0x01, 7, 4), {0x0A, ""}}).size());
        records << TSim::Unescaped(TDataRecord::kPassing,
                                   {TSim::IntField(0x01, 7, 4), {0x0A, QByteArray(v - unpadded, 'p')}});
        // CRC bytes: flags chosen so that the CRC's low, then its high byte is v.
        for (int crcByte : {4, 5})
            for (int flags = 0; flags < 0x10000; ++flags) {
                const QByteArray f = TSim::Unescaped(TDataRecord::kPassing, fields, quint16(flags));
                if (quint8(f[crcByte]) == v) {
                    records << f;
                    break;
                }
            }
        records << TSim::Unescaped(TDataRecord::kPassing, fields, quint16(v | (v << 8)));    // flags
        records << TSim::Unescaped(quint16(v | (v << 8)), fields);                           // record type
        records << TSim::Unescaped(TDataRecord::kPassing, {{v, "t"}});                       // field type
        records << TSim::Unescaped(TDataRecord::kPassing, {{0x0A, QByteArray(v, char(v))}}); // field length, text
        // Values are little-endian, so shifting by 8 * byte places v in each of the eight value
        // bytes in turn.
        for (int byte = 0; byte < 8; ++byte)                                                 // integer value bytes
            records << TSim::Unescaped(TDataRecord::kPassing, {TSim::IntField(0x04, quint64(v) << (8 * byte), 8)});

        // Variants may be longer than base. Their extra positions are collected but never checked.
        QList<int> covered;
        for (const QByteArray& plain : records) {
            for (int p = 1; p < plain.size() - 1; ++p)
                if (quint8(plain[p]) == v && !covered.contains(p))
                    covered << p;
            // Exactly one start and one end byte on the wire means every inner v was rewritten.
            // Parse must then restore the exact unescaped bytes.
            const QByteArray wire = TDataRecord::Escape(plain);
            ASSERT_EQ(wire.count(char(TDataRecord::kStart)), 1) << plain.toHex().constData();
            ASSERT_EQ(wire.count(char(TDataRecord::kEnd)), 1) << plain.toHex().constData();
            TDataRecord record;
            ASSERT_TRUE(Parse(record, wire)) << plain.toHex().constData();
            EXPECT_EQ(record.Unescaped(), plain);
        }
        for (int p = 1; p < base.size() - 1; ++p)
            if (p != 3) {
                EXPECT_TRUE(covered.contains(p)) << "position " << p << " value " << int(v);
            }
    }
}

TEST(DataRecordTest, ValueKindsByRecordType) {
    struct Case {
        quint16 RecordType;
        quint8 FieldType;
        QByteArray Value;
        qint64 Expected;
    };
    // The same field type reads differently per record type. Passing 0x04 is signed 64-bit, so all
    // ff gives -1, yet a 2-byte value is zero-extended to 65535. Passing 0x01 is unsigned 32-bit.
    const Case cases[] = {
        {TDataRecord::kPassing, 0x01, QByteArray::fromHex("ffffffff"), 4294967295LL}, // unsigned 32
        {TDataRecord::kPassing, 0x04, QByteArray::fromHex("ffffffffffffffff"), -1},   // signed 64
        {TDataRecord::kPassing, 0x04, QByteArray::fromHex("ffff"), 65535},            // zero-extended
        {TDataRecord::kPassing, 0x05, QByteArray::fromHex("3412"), 0x1234},           // unsigned 16
        {TDataRecord::kPassing, 0x08, QByteArray::fromHex("01"), 1},
        {TDataRecord::kStatus, 0x07, QByteArray::fromHex("f4ff"), -12}, // signed 16
        {TDataRecord::kStatus, 0x06, QByteArray::fromHex("fe"), 254},   // unsigned 8
        {TDataRecord::kStatus, 0x85, QByteArray::fromHex("0100000000000080"), qint64(0x8000000000000001ULL)},
        {TDataRecord::kTime, 0x01, QByteArray::fromHex("00e1f50500000000"), 100000000},
        {TDataRecord::kTime, 0x04, QByteArray::fromHex("ffff"), 65535},
        {TDataRecord::kError, 0x01, QByteArray::fromHex("0700"), 7},
    };
    for (const Case& c : cases) {
        TDataRecord r;
        ASSERT_TRUE(Parse(r, TSim::Record(c.RecordType, {{c.FieldType, c.Value}})));
        EXPECT_EQ(r.FieldByType(c.FieldType).AsInt64(), c.Expected)
            << c.RecordType << "/" << int(c.FieldType) << " " << c.Value.toHex().constData();
    }
    TDataRecord text;
    ASSERT_TRUE(Parse(text, TSim::Record(TDataRecord::kPassing, {{0x0A, "TX-17"}})));
    EXPECT_EQ(text.FieldByType(0x0A).AsString(), "TX-17");
    // A text field gives the fallback passed to AsInteger.
    EXPECT_EQ(text.FieldByType(0x0A).AsInteger(-3), -3);
    TDataRecord unlisted; // a field type the table leaves out keeps its bytes as text
    ASSERT_TRUE(Parse(unlisted, TSim::Record(TDataRecord::kStatus, {{0x42, "42"}})));
    // The kept text "42" converts to the integer 42.
    EXPECT_EQ(unlisted.FieldByType(0x42).AsInteger(), 42);
}

TEST(DataRecordTest, AbsentAndEmptyFieldsReadZero) {
    TDataRecord r;
    ASSERT_TRUE(Parse(r, TSim::Record(TDataRecord::kPassing, {TSim::IntField(0x01, 9, 4), {0x06, QByteArray()}})));
    EXPECT_EQ(r.FieldCount(), 1); // an empty value makes no field
    EXPECT_FALSE(r.HasField(0x06));
    // Lookups of absent types read 0 and "0" but add fields: the count goes from 1 to 3 after the
    // two lookups.
    EXPECT_EQ(r.FieldByType(0x06).AsInteger(), 0);
    EXPECT_EQ(r.FieldByType(0x03).AsString(), "0");
    EXPECT_EQ(r.FieldCount(), 3);
}

TEST(DataRecordTest, BrokenRecordsDoNotParse) {
    const QByteArray good =
        TSim::Unescaped(TDataRecord::kPassing, {TSim::IntField(0x01, 9, 4), TSim::IntField(0x03, 5, 4)});
    // Only the length is wrong here: it is one too large and kept by Sealed(…, false), while the
    // CRC is recomputed over it.
    QByteArray wrongLength = good;
    wrongLength[2] = char(good.size() + 1);
    wrongLength = Sealed(wrongLength, false);
    QByteArray wrongCrc = good;
    // Flipping bit 0 of byte 5 changes only the stored CRC's high byte.
    wrongCrc[5] = char(wrongCrc[5] ^ 0x01);
    QByteArray flippedBit = good;
    // Byte 12 follows the 10-byte header, field type and field length, so it is the first value
    // byte. No reseal means the CRC no longer matches.
    flippedBit[12] = char(flippedBit[12] ^ 0x10);
    QByteArray danglingEscape = TDataRecord::Escape(good);
    // An escape right before the end byte has nothing left to escape.
    danglingEscape.insert(danglingEscape.size() - 1, char(TDataRecord::kEscape));
    struct Case {
        const char* Name;
        QByteArray Wire;
    };
    // In the past-the-end case, cutting three bytes leaves the last field's declared length longer
    // than its remaining bytes, even after resealing.
    const Case cases[] = {
        {"length field one more than the bytes", TDataRecord::Escape(wrongLength)},
        {"length field sent as 0",
         TDataRecord::Escape(Sealed(QByteArray(good).replace(2, 2, QByteArray(2, '\0')), false))},
        {"CRC off by one bit", TDataRecord::Escape(wrongCrc)},
        {"value bit flipped", TDataRecord::Escape(flippedBit)},
        {"escape before the end byte", danglingEscape},
        {"field longer than its kind (5 bytes for 32 bits)",
         TSim::Record(TDataRecord::kPassing, {{0x03, QByteArray(5, '\1')}})},
        {"9 bytes for 64 bits", TSim::Record(TDataRecord::kTime, {{0x01, QByteArray(9, '\1')}})},
        {"3 bytes for 16 bits", TSim::Record(TDataRecord::kStatus, {{0x01, QByteArray(3, '\1')}})},
        {"field reaching past the end", TDataRecord::Escape(Sealed(good.left(good.size() - 3) + char(0x8F)))},
        {"no field at all", TSim::Record(TDataRecord::kStatus, {})},
        {"header only", QByteArray::fromHex("8e8f")},
        {"no start byte", good.mid(1)},
    };
    for (const Case& c : cases) {
        TDataRecord r;
        EXPECT_FALSE(Parse(r, c.Wire)) << c.Name;
    }
}
