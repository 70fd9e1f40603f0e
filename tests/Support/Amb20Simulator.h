#pragma once
// An AMB 20 timing decoder for tests, built from the record layout: it sends passing records and
// counts the start and goodbye commands it got. It sits on a pseudo-terminal (PtyDevice).

#include "PtyDevice.h"

#include <atomic>

class TAmb20Simulator : public TPtyDevice {
public:
    // "@" transponder (two characters), the time of day as HHMMSSCC, hits (two digits), CR LF.
    static QByteArray Passing(const QByteArray& tx, qint64 timeOfDayMs, int hits);

    TAmb20Simulator();

    std::atomic<int> StartCommands{0};
    std::atomic<int> Goodbyes{0};

protected:
    void HandleHostBytes(const QByteArray& bytes) override;

private:
    QByteArray FPending;
};
