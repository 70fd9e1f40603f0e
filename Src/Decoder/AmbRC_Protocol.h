#pragma once
// The AMBrc text protocol: commands [SOH "?;" id suffix CR LF] and records [SOH kind TAB fields
// ... TAB "x" CRC CR LF] with the kinds "@" passing, "#" status and "$" identification. Parse cuts
// every complete record from a receive stream; a record runs from SOH to the next CR LF, and one
// that a new SOH cuts short is dropped. Threads: whichever thread receives; no shared state.

#include "ByteBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct TAmbRC_Passing {
    quint32 SeqNr = 0;
    QString TxNr;
    qint64 TimeMs = 0;
    qint32 Hits = 0;
    qint32 Strength = 0;
    qint32 BatteryLoop = 0;
};

class TAmbRC_RecordHandler {
public:
    virtual ~TAmbRC_RecordHandler() = default;
    // A whole record from SOH through CR LF; kind is its second character.
    virtual void OnRecord(char kind, const QByteArray& record) = 0;
};

class TAmbRC_Protocol {
public:
    static constexpr char kSoh = 0x01;
    static constexpr char kPassing = '@';
    static constexpr char kStatus = '#';
    static constexpr char kIdentification = '$';
    // A passing record of this length or less (CR LF included) carries no passing.
    static constexpr int kMinPassingLength = 31;
    // A record longer than this without its CR LF is no record.
    static constexpr int kMaxRecord = 512;
    static constexpr int kMaxBuffered = 64 * 1024;
    // Fields of a record that are looked at; more are not split off.
    static constexpr int kMaxFields = 12;

    static constexpr const char* kStartAmb20 = ";0;37;2;";
    static constexpr const char* kStart = ";0;37;0;";
    static constexpr const char* kAfterStart = ";0;33;";
    static constexpr const char* kResetTime = ";0;11;";
    static constexpr const char* kGoodbye = ";0;0;";

    // SOH "?;" id suffix CR LF.
    static QByteArray Command(quint32 decoderId, const char* suffix);
    // The fields of a record between its TABs, without SOH and CR LF ("@" is the first), as views
    // into the record, at most kMaxFields; returns their number.
    static int FieldViews(const QByteArray& record, QByteArrayView* fields);
    // The CRC-16 over the kind letter up to the character before the first "x".
    static quint16 Crc(const QByteArray& record);
    // The hexadecimal digits after the first "x".
    static quint16 StatedCrc(const QByteArray& record);
    static bool CheckCrc(const QByteArray& record) { return Crc(record) == StatedCrc(record); }
    // Seconds with "." as decimal separator, to whole milliseconds from the digits (truncated). A
    // time is digits and a point only: a sign or an exponent makes it no time.
    static bool ParseSeconds(QByteArrayView text, qint64& ms);
    // False when the passing time is not a number or the passing number is negative.
    static bool ParsePassing(const QByteArray& record, TAmbRC_Passing& passing);
    static quint16 StatusValue(const QByteArray& record);
    // The decoder id of an identification record; 0 when it is not a number.
    static quint32 IdentificationId(const QByteArray& record);

    // Handles every complete record in the buffer; returns how many.
    static int Parse(TByteBuffer& buffer, TAmbRC_RecordHandler& handler);
};
