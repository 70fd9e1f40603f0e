/*
 * Builds AMBrc text records: SOH, a kind letter, tab-separated fields, "\tx", then a four-digit
 * hex CRC and CR LF. HandleHostBytes reads host command lines of the form SOH "?;" id suffix. It
 * counts each known suffix, and answers a start with status records and then the identification.
 */
#include "AmbRCSimulator.h"

#include "AmbRC_Protocol.h"

TAmbRCSimulator::TAmbRCSimulator() : TPtyDevice(QStringLiteral("ttyAmbRC")) {}

QByteArray TAmbRCSimulator::Record(char kind, const QList<QByteArray>& fields) {
    QByteArray r(1, TAmbRC_Protocol::kSoh);
    r += kind;
    for (const QByteArray& f : fields)
        r += '\t' + f;
    r += "\tx";
    // The CRC covers everything from SOH through "x". It is written in upper-case hex padded to
    // four digits, so 0xA5 becomes "00A5".
    const quint16 crc = TAmbRC_Protocol::Crc(r);
    r += QByteArray::number(crc, 16).toUpper().rightJustified(4, '0') + "\r\n";
    return r;
}

QByteArray TAmbRCSimulator::Passing(quint32 seq, const QByteArray& tx, const QByteArray& seconds, int hits,
                                    int strength, int batteryLoop) {
    // Field 2 carries a device word the decoder does not read; it gives the record its usual length.
    return Record('@', {"20070201", QByteArray::number(seq), tx, seconds, QByteArray::number(hits),
                        QByteArray::number(strength), QByteArray::number(batteryLoop)});
}

QByteArray TAmbRCSimulator::Status(quint16 value) {
    return Record('#', {"0", "0", QByteArray::number(value)});
}

QByteArray TAmbRCSimulator::Identification(quint32 decoderId) {
    return Record('$', {QByteArray::number(decoderId), "1.0"});
}

QByteArray TAmbRCSimulator::WithWrongCrc(const QByteArray& record) {
    QByteArray r = record;
    const qsizetype digit = r.indexOf('x') + 1;
    // The first CRC digit after the first 'x' becomes '1' if it was '0', and '0' otherwise, so the
    // CRC no longer matches.
    r[digit] = r[digit] == '0' ? '1' : '0';
    return r;
}

void TAmbRCSimulator::HandleHostBytes(const QByteArray& bytes) {
    FPending += bytes;
    for (qsizetype end = FPending.indexOf("\r\n"); end >= 0; end = FPending.indexOf("\r\n")) {
        const QByteArray line = FPending.left(end);
        FPending.remove(0, end + 2);
        const qsizetype soh = line.indexOf(TAmbRC_Protocol::kSoh);
        if (soh < 0 || line.mid(soh + 1, 2) != "?;")
            continue;
        const QByteArray command = line.mid(soh + 3);
        const qsizetype semi = command.indexOf(';');
        // The id is the text before the first ';' after "?;". The suffix starts at that ';' and is
        // compared whole with the protocol's constants.
        const quint32 id = command.left(semi).toUInt();
        const QByteArray suffix = command.mid(semi);
        if (suffix == TAmbRC_Protocol::kStart) {
            ++StartCommands;
            StartIds << id;
            // The status records go out before the identification, so a test sees them ahead of
            // the answer.
            for (int i = 0; i < StatusBeforeIdentification; ++i)
                Send(Status(quint16(100 + i)));
            if (Identify)
                Send(Identification(DecoderId));
        } else if (suffix == TAmbRC_Protocol::kAfterStart) {
            ++AfterStartCommands;
        } else if (suffix == TAmbRC_Protocol::kResetTime) {
            ++ResetCommands;
        } else if (suffix == TAmbRC_Protocol::kGoodbye) {
            ++Goodbyes;
        }
    }
}
