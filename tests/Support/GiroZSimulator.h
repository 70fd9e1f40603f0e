#pragma once
// A GiroZ timing decoder for tests, built from the stream layout: heartbeat records and pulse
// records whose stamp intervals vote for a tag. It sits on a pseudo-terminal (PtyDevice); GiroZ
// takes no commands, so what the host sends is only recorded.

#include "PtyDevice.h"

#include <QList>

class TGiroZSimulator : public TPtyDevice {
public:
    // 0x1111 and four unused bytes.
    static QByteArray Heartbeat();
    // 0x3333, four unused bytes, the stamps, 0x4444.
    static QByteArray PulseRecord(const QList<quint16>& stamps);
    // The pulse interval that votes for the tag (1 to 24).
    static int IntervalOf(int tag);
    // A record of stamps spaced by the tag's interval: count stamps give count - 1 votes.
    static QByteArray TagRecord(int tag, int stamps = 7);

    TGiroZSimulator();

protected:
    void HandleHostBytes(const QByteArray&) override {}
};
