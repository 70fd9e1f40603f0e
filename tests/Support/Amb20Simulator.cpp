/*
 * Builds AMB 20 passing lines for tests and reads the host's command lines, counting the start and
 * goodbye commands.
 */
#include "Amb20Simulator.h"

#include "AmbRC_Protocol.h"

TAmb20Simulator::TAmb20Simulator() : TPtyDevice(QStringLiteral("ttyAmb20")) {}

// 3723456 ms gives 372345 cs, shown as hours 01, minutes 02, seconds 03, hundredths 45, so
// "01020345". Hours are not wrapped at 24.
QByteArray TAmb20Simulator::Passing(const QByteArray& tx, qint64 timeOfDayMs, int hits) {
    const auto two = [](qint64 v) { return QByteArray::number(v).rightJustified(2, '0'); };
    const qint64 cs = timeOfDayMs / 10;
    return "@" + tx.left(2).rightJustified(2, '0') + two(cs / 360000) + two(cs / 6000 % 60) + two(cs / 100 % 60) +
           two(cs % 100) + two(hits) + "\r\n";
}

void TAmb20Simulator::HandleHostBytes(const QByteArray& bytes) {
    FPending += bytes;
    // Handles each complete CR LF line. A partial line stays in FPending until a later call
    // completes it.
    for (qsizetype end = FPending.indexOf("\r\n"); end >= 0; end = FPending.indexOf("\r\n")) {
        const QByteArray line = FPending.left(end);
        FPending.remove(0, end + 2);
        if (line.endsWith(TAmbRC_Protocol::kStartAmb20))
            ++StartCommands;
        else if (line.endsWith(TAmbRC_Protocol::kGoodbye))
            ++Goodbyes;
    }
}
