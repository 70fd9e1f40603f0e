#pragma once
// The Kyosho IC-Tag decoder on a serial port: the start command makes the device send its alive
// byte and tag records; passing times on the PC's steady clock at the arrival of each record's
// bytes, with the dead time per tag; the stop command at the goodbye.
// Threads: see TBase_PcClockDecoder.

#include "Base_PcClockDecoder.h"
#include "KyoshoIcTag_Protocol.h"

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
    // Records count whatever the link's state: a device that comes back from a power cut or a
    // replug sends them before its next alive byte.
    void OnAlive() override { MarkAlive(); }
    void OnTag(quint32 tag) override;
};
