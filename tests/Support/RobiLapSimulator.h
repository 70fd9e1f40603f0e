#pragma once
// A RobiLap timing decoder for tests, built from the frame layouts: it answers status requests
// (0x81) and clock resets (0x82), sends identification frames and passings, and counts the
// commands it got. It sits on the master side of a pseudo-terminal whose slave is reached through
// a stable link path (PortPath), so Unplug() and Plug() can pull the device and bring it back under
// the same name; the link is gone while unplugged. Bytes are read on the test's thread while events are processed.
// The frame builders serve the fake HID bridge as well.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>

class TRobiLapSimulator {
public:
    static QByteArray Identification(quint16 decoderId);
    static QByteArray Passing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength);
    static QByteArray Answer(quint8 code, quint8 flag);
    static QByteArray LongRecord();

    TRobiLapSimulator();
    ~TRobiLapSimulator();

    bool Plug();
    void Unplug();
    bool Plugged() const { return FMaster >= 0; }
    QString PortPath() const;
    // The line settings the host side applied (parity, flow control ...), as termios c_cflag and
    // c_iflag; 0 when unplugged.
    unsigned LineControlFlags() const;
    unsigned LineInputFlags() const;

    void Send(const QByteArray& bytes);
    // Reads what the host sent without running the event loop.
    void ReadPending() { ReadMaster(); }
    // Feeds the device's own processing with bytes the host sent (used by the HID bridge too).
    void HandleHostBytes(const QByteArray& bytes);
    // Where the device's output goes; the pseudo-terminal by default.
    std::function<void(const QByteArray&)> Output;

    std::atomic<int> StatusRequests{0};
    std::atomic<int> ResetRequests{0};
    std::atomic<bool> AnswerStatus{true};
    std::atomic<bool> AnswerReset{true};
    std::atomic<quint8> StatusFlag{0};
    std::atomic<quint8> ResetFlag{0};
    QByteArray Received;

private:
    void ReadMaster();

    QTemporaryDir FDir;
    int FMaster = -1;
    int FSlave = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    QByteArray FPending;
    QMutex FHostLock;
};

// Processes events until the condition holds or timeoutMs of real time passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 8000);
