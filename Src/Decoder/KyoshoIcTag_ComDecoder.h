#pragma once
// The Kyosho IC-Tag decoder on a serial port: the start command makes the device send its alive
// byte and tag records; passing times on the PC's steady clock at the arrival of each record's
// bytes, with the dead time per tag; the stop command at the goodbye.
// Threads: see TBase_PcClockDecoder.

#include "Base_PcClockDecoder.h"
#include "KyoshoIcTag_Protocol.h"

#include <atomic>

class TKyoshoIcTag_ComDecoder : public TBase_PcClockDecoder, private TKyoshoIcTag_RecordHandler {
public:
    static constexpr quint16 kSource = 5;

    explicit TKyoshoIcTag_ComDecoder(TDecoderHost& host);
    ~TKyoshoIcTag_ComDecoder() override;

    QString GetDecoderName() const override;

protected:
    void Parse(TByteBuffer& buffer) override;
    void Greet() override;
    void SayGoodbye() override;

private:
    // Records count once the device was heard, whatever the link's state since (a replugged
    // device's records come before its next alive byte).
    bool IsOnline() const override { return FHeard; }
    void OnAlive() override {
        FHeard = true;
        MarkAlive();
    }
    void OnTag(quint32 tag) override;

    std::atomic<bool> FHeard{false};
};
