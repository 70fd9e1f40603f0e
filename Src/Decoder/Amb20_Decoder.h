#pragma once
// The AMB 20 decoder on a serial port. Passing records are parsed on the port thread as they
// arrive; every record marks the decoder alive, and only a lost port shows Offline (the device is
// quiet while no car passes). The decoder thread reopens a lost port and starts the device again.
// A heat start pulses DTR and RTS, which restarts the device's clock.
// Threads: see TBase_ComDecoder; the buffer is guarded, passings are handed over outside it.

#include "Amb20_Protocol.h"
#include "Base_ComDecoder.h"
#include "ByteBuffer.h"

#include <QMutex>
#include <atomic>

class TAmb20_Decoder : public TBase_ComDecoder, private TAmb20_RecordHandler {
public:
    static constexpr int kStartWaitMs = 5000;
    static constexpr int kPulseMs = 50;

    explicit TAmb20_Decoder(TDecoderHost& host);
    ~TAmb20_Decoder() override;

    QString GetDecoderName() const override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;
    bool ResetsDeviceClock() const override { return true; }
    // The device sends only passings: a quiet track is no sign of a missing device.
    bool SilenceMeansOffline() const override { return false; }

    int DroppedRecords() const { return FDropped; }

protected:
    void DoRxChar(const QByteArray& bytes) override;
    void OnTransportLost() override;
    // A replugged device is started again.
    void OnTransportReopened() override;
    // DTR and RTS together: on to run, off and on again to restart the device's clock.
    virtual void SetModemLines(bool on);

private:
    void OnRecord(const QByteArray& record) override;

    QMutex FLock;
    TByteBuffer FRxBuffer;
    std::vector<TDecoderPassing>* FPending = nullptr; // while parsing, under FLock
    std::atomic<int> FDropped{0};
};
