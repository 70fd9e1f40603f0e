#pragma once
// An AMBrc timing decoder for tests, built from the record layouts: it answers the start command
// with its identification, counts the commands it got and sends passing, status and
// identification records. It sits on a pseudo-terminal (PtyDevice) or, through Output and
// HostBytes, behind a fake USB device.

#include "PtyDevice.h"

#include <QList>
#include <atomic>

class TAmbRCSimulator : public TPtyDevice {
public:
    // A record of the kind with its fields after the kind letter, sealed with "x" and its CRC.
    static QByteArray Record(char kind, const QList<QByteArray>& fields);
    static QByteArray Passing(quint32 seq, const QByteArray& tx, const QByteArray& seconds, int hits, int strength,
                              int batteryLoop = 0);
    static QByteArray Status(quint16 value);
    static QByteArray Identification(quint32 decoderId);
    // The record with one hexadecimal digit of its CRC changed.
    static QByteArray WithWrongCrc(const QByteArray& record);

    TAmbRCSimulator();

    std::atomic<quint32> DecoderId{4711};
    std::atomic<bool> Identify{true};
    // Status records sent before the identification answer (the fault that hid the answer).
    std::atomic<int> StatusBeforeIdentification{0};
    std::atomic<int> StartCommands{0};
    std::atomic<int> AfterStartCommands{0};
    std::atomic<int> ResetCommands{0};
    std::atomic<int> Goodbyes{0};
    QList<quint32> StartIds; // under the device lock: read after the events settled

protected:
    void HandleHostBytes(const QByteArray& bytes) override;

private:
    QByteArray FPending;
};
