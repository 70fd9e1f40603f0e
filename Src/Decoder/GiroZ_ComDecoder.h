#pragma once
// The GiroZ decoder on a serial port: pulse records voted into tags 1 to 24, passing times on the
// PC's steady clock with the dead time per tag. GiroZ sends nothing to its device.
// Threads: see TBase_PcClockDecoder.

#include "Base_PcClockDecoder.h"
#include "GiroZ_Protocol.h"

class TGiroZ_ComDecoder : public TBase_PcClockDecoder, private TGiroZ_RecordHandler {
public:
    static constexpr quint16 kSource = 6;

    explicit TGiroZ_ComDecoder(TDecoderHost& host);
    ~TGiroZ_ComDecoder() override;

    QString GetDecoderName() const override;

protected:
    void Parse(TByteBuffer& buffer) override;

private:
    bool IsOnline() const override { return Online(); }
    void OnAlive() override { MarkAlive(); }
    void OnPulseRecord(const quint8* record, int d) override;
};
