#pragma once
// The AMBrc decoder on a serial port. Records are parsed on the port thread as they arrive; the
// decoder thread keeps the watchdog, reopens a lost port and runs the start sequence again after a
// reopen or a start that got no identification.
// Threads: see TBase_ComDecoder and TAmbRC_Link.

#include "AmbRC_Link.h"
#include "Base_ComDecoder.h"

#include <atomic>

class TAmbRC_ComDecoder : public TBase_ComDecoder {
public:
    static constexpr int kRestartPeriodMs = 6000;

    explicit TAmbRC_ComDecoder(TDecoderHost& host);
    ~TAmbRC_ComDecoder() override;

    QString GetDecoderName() const override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;
    bool ResetsDeviceClock() const override { return true; }

    TAmbRC_Link& Link() { return FLink; }

protected:
    void DoRxChar(const QByteArray& bytes) override;
    void OnTransportLost() override;
    void OnTransportReopened() override;
    void OnTurn(qint64 now) override;

private:
    void ScheduleStart(qint64 dueMs);

    TAmbRC_Link FLink;
    std::atomic<bool> FRestart{false};
    std::atomic<qint64> FRestartDueMs{0};
};
