/*
 * Simulates a serial device on the master side of a pseudo-terminal. Plug opens the master, opens
 * the slave in raw mode and keeps it open, makes the master non-blocking and links the slave's
 * name to PortPath inside a temporary directory. From then on, a socket notifier calls ReadMaster
 * whenever the host writes. ReadMaster drains the master through HostBytes, which records the
 * bytes under the lock and passes them to the subclass. Unplug reverses Plug, removing the link
 * first.
 */
#include "PtyDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// The default output writes to the master only while plugged, so bytes sent while unplugged are
// dropped. The count written is not checked.
TPtyDevice::TPtyDevice(const QString& linkName) : FLinkName(linkName) {
    Output = [this](const QByteArray& bytes) {
        if (FMaster >= 0) {
            const ssize_t written = ::write(FMaster, bytes.constData(), size_t(bytes.size()));
            (void)written;
        }
    };
    Plug();
}

TPtyDevice::~TPtyDevice() {
    Unplug();
}

QString TPtyDevice::PortPath() const {
    return FDir.filePath(FLinkName);
}

// Calling Plug while already plugged does nothing and returns true.
bool TPtyDevice::Plug() {
    if (FMaster >= 0)
        return true;
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure, Unplug tears down whatever was opened and also removes a link left from
    // earlier.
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
    // Any existing link is removed first, because QFile::link does not overwrite an existing file.
    QFile::remove(PortPath());
    QFile::link(slave, PortPath());
    FNotifier = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { ReadMaster(); });
    return true;
}

void TPtyDevice::Unplug() {
    // The name goes with the device, as a USB adapter's does: a reopen must not follow the old link
    // to a pseudo-terminal that another test got meanwhile.
    if (!FLinkName.isEmpty())
        QFile::remove(PortPath());
    FNotifier.reset();
    if (FSlave >= 0)
        ::close(FSlave);
    if (FMaster >= 0)
        ::close(FMaster);
    FSlave = -1;
    FMaster = -1;
}

// queued returns -1 when unplugged or when the ioctl fails. Since -1 is not 0, waiting on an
// unplugged device runs until the bound and then returns false.
bool TPtyDevice::WaitTaken(int boundMs, const std::function<bool()>& taken) {
    QElapsedTimer timer;
    timer.start();
    const auto queued = [this] {
        int n = 0;
        return FSlave >= 0 && ::ioctl(FSlave, FIONREAD, &n) == 0 ? n : -1;
    };
    while (queued() != 0 || (taken && !taken())) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    if (!taken) {
        // The reader emptied the queue; its stamp follows within microseconds, unless the
        // scheduler takes it away in between.
        QThread::msleep(20);
    }
    return true;
}

unsigned TPtyDevice::LineControlFlags() const {
    termios tio{};
    if (FSlave < 0 || ::tcgetattr(FSlave, &tio) != 0)
        return 0;
    return unsigned(tio.c_cflag);
}

unsigned TPtyDevice::LineInputFlags() const {
    termios tio{};
    if (FSlave < 0 || ::tcgetattr(FSlave, &tio) != 0)
        return 0;
    return unsigned(tio.c_iflag);
}

void TPtyDevice::ReadMaster() {
    char buf[256];
    // Reads in 256-byte chunks until a read returns 0 or an error. A 600-byte burst therefore
    // reaches HostBytes as calls of 256, 256 and 88 bytes.
    while (FMaster >= 0) {
        const ssize_t n = ::read(FMaster, buf, sizeof buf);
        if (n <= 0)
            break;
        HostBytes(QByteArray(buf, int(n)));
    }
}

// HandleHostBytes runs with FLock held, so it must not call Received or ClearReceived, which take
// the same non-recursive mutex.
void TPtyDevice::HostBytes(const QByteArray& bytes) {
    QMutexLocker lock(&FLock);
    FReceived += bytes;
    HandleHostBytes(bytes);
}

QByteArray TPtyDevice::Received() const {
    QMutexLocker lock(&FLock);
    return FReceived;
}

void TPtyDevice::ClearReceived() {
    QMutexLocker lock(&FLock);
    FReceived.clear();
}
