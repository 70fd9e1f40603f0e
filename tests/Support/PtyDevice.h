#pragma once
// A device on the master side of a pseudo-terminal, for the decoder simulators. The slave is
// reached through a stable link path (PortPath), so Unplug() and Plug() pull the device and bring
// it back under the same name; the link is gone while unplugged. Bytes the host sends are read on
// the test's thread while events are processed and go to HandleHostBytes; Output carries the
// device's bytes (to the pseudo-terminal unless a test routes them elsewhere, e.g. a fake USB device).

#include <QByteArray>
#include <QMutex>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TPtyDevice {
public:
    explicit TPtyDevice(const QString& linkName);
    virtual ~TPtyDevice();
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    bool Plug();
    void Unplug();
    bool Plugged() const { return FMaster >= 0; }
    QString PortPath() const;
    // The line settings the host side applied (parity, flow control ...), as termios c_cflag and
    // c_iflag; 0 when unplugged.
    unsigned LineControlFlags() const;
    unsigned LineInputFlags() const;

    void Send(const QByteArray& bytes) { Output(bytes); }
    // Waits until the host read everything sent to the pseudo-terminal (the slave's input queue is
    // empty) and then until taken holds: the program's count of what it read and stamped, when it
    // keeps one; without it a short grace lets the reader finish the stamp. A test moves its fake
    // clock only after this. False when the bound (real ms) passed first: no one reads the port.
    bool WaitTaken(int boundMs = 8000, const std::function<bool()>& taken = {});
    // Reads what the host sent without running the event loop.
    void ReadPending() { ReadMaster(); }
    // Bytes from the host, from any transport; recorded, then handed to the device.
    void HostBytes(const QByteArray& bytes);
    QByteArray Received() const;
    void ClearReceived();

    std::function<void(const QByteArray&)> Output;

protected:
    // The device's own processing of the host's bytes; called under the device's lock.
    virtual void HandleHostBytes(const QByteArray& bytes) = 0;

private:
    void ReadMaster();

    QString FLinkName;
    QTemporaryDir FDir;
    int FMaster = -1;
    int FSlave = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    mutable QMutex FLock;
    QByteArray FReceived;
};
