#pragma once
// The RobiLap decoder on a serial port. Frames are parsed on the port thread as they arrive,
// whatever the link's state; the decoder thread sends the status requests while no heat runs,
// watches the answer time-out and the heartbeat, and reopens a lost port. A start that fails (no
// port, a device that stays silent) leaves an open port open, and the thread tries again every
// second until the device answers; a device taken up that way has its clock reset then, as a
// start would have. An offline decoder's
// port on which not one byte (the heartbeat included) came in kSilentReopenMs since it was opened
// is closed and opened again by its name, as often, until the device speaks: the name may have led
// to another, silent terminal when it was opened. A port the device spoke on stays open through a
// silence (a power cut, a line that holds the data back): it is the device's.
// Threads: see TBase_ComDecoder and TRobiLap_Link.

#include "Base_ComDecoder.h"
#include "RobiLap_Link.h"

class TRobiLap_ComDecoder : public TBase_ComDecoder {
public:
    static constexpr int kAnswerTimeoutMs = 400;
    static constexpr int kProbeMs = 1000;
    // The thread's pause between turns: its deadlines are hundreds of ms or seconds long.
    static constexpr int kTurnMs = 100;
    // While the device is online and its port settled, the thread sleeps until the link's next
    // deadline (the answer time-out, the 6 s turn), but at least once this often: each turn is
    // evidence that the program runs (TDecoder_Clock).
    static constexpr int kIdleTurnMs = 1000;
    static constexpr qint64 kSilentReopenMs = TRobiLap_Link::kHeartbeatMs;
    // A failed start is tried again this often.
    static constexpr qint64 kRetryMs = 1000;

    explicit TRobiLap_ComDecoder(TDecoderHost& host);
    ~TRobiLap_ComDecoder() override;

    QString GetDecoderName() const override;
    bool Connect() override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;
    bool ResetsDeviceClock() const override { return true; }

    TRobiLap_Link& Link() { return FLink; }
    // The start failed and the thread tries again.
    bool Retrying() const { return FRetry; }
    // The thread's tries finished so far, failed or not.
    int Tries() const { return FTries; }
    // One turn of the thread loop at steady time now.
    void Turn(qint64 now);
    // The thread's pause after a turn, at steady time now.
    int RestMs(qint64 now) const;

protected:
    void DoRxChar(const QByteArray& bytes) override;
    void OnTransportLost() override;
    void OnTransportReopened() override;
    void Execute() override;

private:
    // Synchronises and probes an open port; on failure leaves the retry to the thread.
    bool TakeUp(const TRobiLap_Link::TWait& wait);
    void StartRetrying();
    void Retry();
    // Reopens an open port that stayed silent since it was opened; offline only.
    void ReopenIfSilent(qint64 now);
    bool SilentSinceOpened(qint64 now) const;

    TRobiLap_Link FLink;
    std::atomic<bool> FResync{false};
    std::atomic<bool> FRetry{false};
    std::atomic<int> FTries{0};
    std::atomic<qint64> FOpenedMs{0}; // steady time the port was last opened
    qint64 FLastRetryMs = 0;          // decoder thread
    QMutex FInitLock;                 // one synchronisation at a time: the manager's start or the thread's retry
};
