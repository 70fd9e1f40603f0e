#include "RobiLapSimulator.h"

#include "RobiLap_Protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
void PutDWord(QByteArray& f, int pos, quint32 v) {
    for (int i = 0; i < 4; ++i)
        f[pos + i] = char((v >> (8 * i)) & 0xFF);
}
} // namespace

QByteArray TRobiLapSimulator::Identification(quint16 decoderId) {
    QByteArray f(11, '\0');
    f[0] = 11;
    f[2] = 0x03;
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

TRobiLapSimulator::TRobiLapSimulator() {
    Output = [this](const QByteArray& bytes) {
        if (FMaster >= 0) {
            const ssize_t written = ::write(FMaster, bytes.constData(), size_t(bytes.size()));
            (void)written;
        }
    };
    Plug();
}

TRobiLapSimulator::~TRobiLapSimulator() {
    Unplug();
}

QString TRobiLapSimulator::PortPath() const {
    return FDir.filePath(QStringLiteral("ttyRobiLap"));
}

bool TRobiLapSimulator::Plug() {
    if (FMaster >= 0)
        return true;
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
        Unplug();
        return false;
    }
    const QString slave = QString::fromLocal8Bit(::ptsname(FMaster));
    // Keep the slave open in raw mode, so the line never echoes and stays up between opens.
    FSlave = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (FSlave >= 0) {
        termios tio{};
        ::tcgetattr(FSlave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(FSlave, TCSANOW, &tio);
    }
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    QFile::remove(PortPath());
    QFile::link(slave, PortPath());
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadMaster(); });
    return true;
}

void TRobiLapSimulator::Unplug() {
    // The name goes with the device, as a USB adapter's does: a reopen must not follow the old link
    // to a pseudo-terminal that another test got meanwhile.
    QFile::remove(PortPath());
    FNotifier.reset();
    if (FSlave >= 0)
        ::close(FSlave);
    if (FMaster >= 0)
        ::close(FMaster);
    FSlave = -1;
    FMaster = -1;
    FPending.clear();
}

unsigned TRobiLapSimulator::LineControlFlags() const {
    termios tio{};
    if (FSlave < 0 || ::tcgetattr(FSlave, &tio) != 0)
        return 0;
    return unsigned(tio.c_cflag);
}

unsigned TRobiLapSimulator::LineInputFlags() const {
    termios tio{};
    if (FSlave < 0 || ::tcgetattr(FSlave, &tio) != 0)
        return 0;
    return unsigned(tio.c_iflag);
}

void TRobiLapSimulator::Send(const QByteArray& bytes) {
    Output(bytes);
}

void TRobiLapSimulator::ReadMaster() {
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n <= 0)
            break;
        HandleHostBytes(QByteArray(buf, int(n)));
    }
}

void TRobiLapSimulator::HandleHostBytes(const QByteArray& bytes) {
    QMutexLocker lock(&FHostLock);
    Received += bytes;
    FPending += bytes;
    while (FPending.size() >= 3) {
        if (quint8(FPending[0]) != 3) {
            FPending.remove(0, 1);
            continue;
        }
        const QByteArray frame = FPending.left(3);
        FPending.remove(0, 3);
        if (!TRobiLap_Protocol::CheckCrc(reinterpret_cast<const quint8*>(frame.constData()), 3))
            continue;
        if (frame[2] == TRobiLap_Protocol::kCmdStatus) {
            ++StatusRequests;
            if (AnswerStatus)
                Send(Answer(TRobiLap_Protocol::kAnswerStatus, StatusFlag));
        } else if (frame[2] == TRobiLap_Protocol::kCmdResetTime) {
            ++ResetRequests;
            if (AnswerReset)
                Send(Answer(TRobiLap_Protocol::kAnswerResetTime, ResetFlag));
        }
    }
}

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
