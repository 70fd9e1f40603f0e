#pragma once
// A RobiLap timing decoder for tests, built from the frame layouts: it answers status requests
// (0x81) and clock resets (0x82), sends identification frames and passings, and counts the
// commands it got. It sits on a pseudo-terminal (PtyDevice) or, through Output and HostBytes,
// behind the fake HID bridge, which uses the frame builders as well.

#include "PtyDevice.h"

#include <QByteArray>
#include <atomic>
#include <functional>

class TRobiLapSimulator : public TPtyDevice {
public:
    static QByteArray Identification(quint16 decoderId);
    static QByteArray Passing(quint32 transponder, quint32 timeMs, quint8 hits, quint8 strength);
    static QByteArray Answer(quint8 code, quint8 flag);
    static QByteArray LongRecord();

    TRobiLapSimulator();

    std::atomic<int> StatusRequests{0};
    std::atomic<int> ResetRequests{0};
    std::atomic<bool> AnswerStatus{true};
    std::atomic<bool> AnswerReset{true};
    std::atomic<quint8> StatusFlag{0};
    std::atomic<quint8> ResetFlag{0};
    // Bytes that start no frame sent before and after each answer (a noisy line).
    std::atomic<int> StrayAroundAnswers{0};

protected:
    void HandleHostBytes(const QByteArray& bytes) override;

private:
    QByteArray FPending;
};

// Processes events until the condition holds or timeoutMs of real time passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 8000);
