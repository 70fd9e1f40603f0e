#pragma once
// A Kyosho IC-Tag timing decoder for tests, built from the stream layout: after the start command
// it sends its alive byte; it sends tag records on demand and counts the start and stop commands.
// It sits on a pseudo-terminal (PtyDevice).

#include "PtyDevice.h"

#include <atomic>

class TKyoshoIcTagSimulator : public TPtyDevice {
public:
    static QByteArray Alive() { return QByteArray(1, '\x5F'); }
    // 0xA3, the length, the tag number little-endian, zeros up to the length.
    static QByteArray TagRecord(quint32 tag, int length = 8);

    TKyoshoIcTagSimulator();

    std::atomic<int> StartCommands{0};
    std::atomic<int> StopCommands{0};
    // Answers a start command with the alive byte.
    std::atomic<bool> Answer{true};

protected:
    void HandleHostBytes(const QByteArray& bytes) override;

private:
    QByteArray FPending;
};
