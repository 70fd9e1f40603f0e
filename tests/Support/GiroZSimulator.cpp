/*
 * Builds GiroZ byte records for tests and puts the simulator on a pseudo-terminal named
 * "ttyGiroZ".
 */
#include "GiroZSimulator.h"

#include <cmath>

namespace {
void PutWord(QByteArray& bytes, quint16 word) {
    // Words go out little-endian: 0x1234 becomes 34 12.
    bytes.append(char(word & 0xFF));
    bytes.append(char(word >> 8));
}
} // namespace

QByteArray TGiroZSimulator::Heartbeat() {
    QByteArray bytes;
    PutWord(bytes, 0x1111);
    bytes.append(4, '\0');
    return bytes;
}

QByteArray TGiroZSimulator::PulseRecord(const QList<quint16>& stamps) {
    QByteArray bytes;
    PutWord(bytes, 0x3333);
    bytes.append(4, '\0');
    for (quint16 stamp : stamps)
        PutWord(bytes, stamp);
    PutWord(bytes, 0x4444);
    return bytes;
}

int TGiroZSimulator::IntervalOf(int tag) {
    // The window sum whose logarithm rule gives exactly the tag.
    return int(std::lround(std::exp((346.0 - tag) / 41.5)));
}

QByteArray TGiroZSimulator::TagRecord(int tag, int stamps) {
    QList<quint16> list;
    const int interval = IntervalOf(tag);
    for (int i = 0; i < stamps; ++i)
        list << quint16(1000 + i * interval);
    return PulseRecord(list);
}

TGiroZSimulator::TGiroZSimulator() : TPtyDevice(QStringLiteral("ttyGiroZ")) {}
