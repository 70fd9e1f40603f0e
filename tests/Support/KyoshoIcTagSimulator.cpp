/*
 * Emulates the decoder end of the stream. TagRecord builds the records tests send, and
 * HandleHostBytes reads what the host writes, counting start and stop commands and answering a
 * start with the alive byte while Answer is set.
 */
#include "KyoshoIcTagSimulator.h"

QByteArray TKyoshoIcTagSimulator::TagRecord(quint32 tag, int length) {
    QByteArray bytes;
    bytes.append(char(0xA3));
    bytes.append(char(length));
    for (int i = 0; i < 4; ++i)
        bytes.append(char((tag >> (8 * i)) & 0xFF));
    while (bytes.size() < length)
        bytes.append('\0');
    return bytes;
}

TKyoshoIcTagSimulator::TKyoshoIcTagSimulator() : TPtyDevice(QStringLiteral("ttyKyosho")) {}

void TKyoshoIcTagSimulator::HandleHostBytes(const QByteArray& bytes) {
    static const QByteArray start = QByteArray::fromHex("31040134");
    static const QByteArray stop = QByteArray::fromHex("320331");
    FPending += bytes;
    // Bytes that could still grow into a command are kept, so a command split across reads is
    // recognised. A leading byte that begins neither command is dropped.
    for (;;) {
        if (FPending.startsWith(start)) {
            FPending.remove(0, start.size());
            ++StartCommands;
            if (Answer)
                Send(Alive());
        } else if (FPending.startsWith(stop)) {
            FPending.remove(0, stop.size());
            ++StopCommands;
        } else if (!FPending.isEmpty() && !start.startsWith(FPending) && !stop.startsWith(FPending)) {
            FPending.remove(0, 1);
        } else {
            break;
        }
    }
}
