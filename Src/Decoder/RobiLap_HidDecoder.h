#pragma once
// The RobiLap decoder behind the HID-to-UART bridge. Its thread polls the bridge and parses,
// sends the status requests while no heat runs, takes the decoder offline when its identification
// heartbeat stays away for 7.5 s, and reopens and resynchronises the bridge every 6 s while
// offline, so that a pulled bridge comes back by itself.
// Threads: see TBase_HidDecoder and TRobiLap_Link.

#include "Base_HidDecoder.h"
#include "RobiLap_Link.h"

#include <atomic>

class TRobiLap_HidDecoder : public TBase_HidDecoder {
public:
    static constexpr int kAnswerTimeoutMs = 2000;
    static constexpr int kProbeMs = 2000;

    explicit TRobiLap_HidDecoder(TDecoderHost& host);
    ~TRobiLap_HidDecoder() override;

    QString GetDecoderName() const override;
    bool Connect() override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;
    bool ResetsDeviceClock() const override { return true; }

    TRobiLap_Link& Link() { return FLink; }
    // One turn of the thread loop at steady time now.
    void Turn(qint64 now);

protected:
    void ProcessRxBuffer(const QByteArray& bytes) override;
    void OnDeviceLost() override;
    void Execute() override;

private:
    bool Synchronise();
    void Wait(int ms);

    TRobiLap_Link FLink;
    std::atomic<bool> FInitialising{false};
};
