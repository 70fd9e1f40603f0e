/*
 * Builds RobiLap frames and plays a decoder that answers the host's commands. Each frame builder
 * writes the length into byte 0 and a code into byte 2 and leaves sealing to
 * TRobiLap_Protocol::SealFrame. HandleHostBytes buffers bytes across calls and scans for 3-byte
 * frames whose first byte is 3, dropping bytes until one is found and skipping frames whose CRC
 * fails. It answers the status and reset-time commands, surrounded by the configured stray bytes.
 */
#include "RobiLapSimulator.h"

#include "RobiLap_Protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
// Least significant byte first: 0x12345678 at pos 3 puts 0x78, 0x56, 0x34 and 0x12 into bytes 3 to
// 6.
void PutDWord(QByteArray& f, int pos, quint32 v) {
    for (int i = 0; i < 4; ++i)
        f[pos + i] = char((v >> (8 * i)) & 0xFF);
}
} // namespace

QByteArray TRobiLapSimulator::Identification(quint16 decoderId) {
    QByteArray f(11, '\0');
    f[0] = 11;
    f[2] = 0x03;
    // The decoder id is stored low byte first, so 0x0102 gives f[7] = 0x02 and f[8] = 0x01.
    f[7] = char(decoderId & 0xFF);
    f[8] = char(decoderId >> 8);
    TRobiLap_Protocol::SealFrame(f);
    return f;
}

QByteArray TRobiLapSimulator::Passing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength) {
    QByteArray f(13, '\0');
    f[0] = 13;
    f[2] = 0x10;
    PutDWord(f, 3, transponder);
    PutDWord(f, 7, timeMs);
    f[11] = char(hits);
    f[12] = char(strength);
    TRobiLap_Protocol::SealFrame(f);
    return f;
}

QByteArray TRobiLapSimulator::Answer(quint8 code, quint8 flag) {
    QByteArray f(4, '\0');
    f[0] = 4;
    f[2] = char(code);
    f[3] = char(flag);
    TRobiLap_Protocol::SealFrame(f);
    return f;
}

QByteArray TRobiLapSimulator::LongRecord() {
    QByteArray f(35, '\x55');
    f[0] = 35;
    f[2] = 0x20;
    TRobiLap_Protocol::SealFrame(f);
    return f;
}

TRobiLapSimulator::TRobiLapSimulator() : TPtyDevice(QStringLiteral("ttyRobiLap")) {}

void TRobiLapSimulator::HandleHostBytes(const QByteArray& bytes) {
    FPending += bytes;
    while (FPending.size() >= 3) {
        // Resynchronises one byte at a time. With pending bytes EE 03 00 xx, the EE is dropped and
        // the next round starts at 03.
        if (quint8(FPending[0]) != 3) {
            FPending.remove(0, 1);
            continue;
        }
        const QByteArray frame = FPending.left(3);
        FPending.remove(0, 3);
        if (!TRobiLap_Protocol::CheckCrc(reinterpret_cast<const quint8*>(frame.constData()), 3))
            continue;
        const QByteArray stray(StrayAroundAnswers, '\xEE');
        if (frame[2] == TRobiLap_Protocol::kCmdStatus) {
            ++StatusRequests;
            // A request is counted even when no answer is sent, so tests can see commands the
            // device ignored.
            if (AnswerStatus)
                Send(stray + Answer(TRobiLap_Protocol::kAnswerStatus, StatusFlag) + stray);
        } else if (frame[2] == TRobiLap_Protocol::kCmdResetTime) {
            ++ResetRequests;
            if (AnswerReset)
                Send(stray + Answer(TRobiLap_Protocol::kAnswerResetTime, ResetFlag) + stray);
        }
    }
}

// Unlike TPeerServerFixture::WaitFor, this measures elapsed real time, sleeps 2 ms per round and
// gives up only once the elapsed time exceeds the bound.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
