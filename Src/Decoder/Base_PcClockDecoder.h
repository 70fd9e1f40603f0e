#pragma once
// What the serial decoders share whose devices send no time of their own (GiroZ, Kyosho IC-Tag):
// the passing time is the PC's steady clock at reception, a tag seen again within its dead time is
// ignored, any record is a sign of life, only a lost port shows Offline (these devices are quiet
// while no tag passes), and a lost port is reopened by the thread, which greets the device again.
// Threads: Connect, InitDecoder, ResetDecoderTime and Disconnect on the manager's control thread;
// DoRxChar, the parsing and the hand-over of passings on the port thread; Execute on the decoder
// thread. The receive buffer and the dead times belong to the port thread.

#include "Base_ComDecoder.h"
#include "ByteBuffer.h"
#include "Decoder_DeadTimes.h"

class TBase_PcClockDecoder : public TBase_ComDecoder {
public:
    static constexpr int kAliveWaitMs = 5000;
    static constexpr int kGreetPeriodMs = 6000;
    static constexpr int kMaxBuffered = 64 * 1024;

    explicit TBase_PcClockDecoder(TDecoderHost& host);

    // Greets the device, starts the thread and waits up to 5 s for a sign of life. A quiet device
    // on an open port is no failed start: true whenever the port is open (the thread goes on
    // listening, and greets a device not heard since the port opened).
    bool InitDecoder() override;
    // These devices send only when a tag passes: silence is no sign of a missing device.
    bool SilenceMeansOffline() const override { return false; }
    // Timed by the PC: there is no device clock to judge.
    bool HasDeviceClock() const override { return false; }
    // The PC time of now becomes the time base when none is taken yet.
    bool ResetDecoderTime() override;
    // Says goodbye where the device has a goodbye and closes the port.
    bool Disconnect() override;

    // Passing times: steady milliseconds of the PC.
    static qint64 PcTime();

protected:
    // Parses the receive buffer; port thread.
    virtual void Parse(TByteBuffer& buffer) = 0;
    // The device's start and stop commands, where it has them.
    virtual void Greet() {}
    virtual void SayGoodbye() {}
    // Hands over a passing of the tag at PC time t unless the tag is within its dead time.
    void DeliverTag(const QString& tag, quint16 source, qint64 t);

    void DoRxChar(const QByteArray& bytes) override;
    void OnTransportLost() override;
    void OnTransportReopened() override;
    void Execute() override;

private:
    TByteBuffer FRxBuffer;
    TDecoder_DeadTimes FDeadTimes;
};
