#pragma once
// The AMBrc3 decoder on a serial port: binary records parsed on the port thread as they arrive;
// the decoder thread keeps the watchdog and reopens a lost port. The AMBrc4 decoder is the same
// with its own name. Threads: see TBase_ComDecoder and TAmbBinary_Link.

#include "AmbBinary_Link.h"
#include "Base_ComDecoder.h"

class TAmbRC3_ComDecoder : public TBase_ComDecoder {
public:
    explicit TAmbRC3_ComDecoder(TDecoderHost& host);
    ~TAmbRC3_ComDecoder() override;

    QString GetDecoderName() const override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;

    TAmbBinary_Link& Link() { return FLink; }

protected:
    void DoRxChar(const QByteArray& bytes) override;
    void OnTransportLost() override;
    void OnTransportReopened() override;

private:
    TAmbBinary_Link FLink;
};
