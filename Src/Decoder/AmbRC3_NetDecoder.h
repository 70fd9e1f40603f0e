#pragma once
// The AMBrc3 decoder over TCP: binary records, the time request at the start, at each heat
// start and after a reconnect. The AMBrc4 decoder is the same with its own name.
// Threads: see TBase_NetDecoder and TAmbBinary_Link.

#include "AmbBinary_Link.h"
#include "Base_NetDecoder.h"

class TAmbRC3_NetDecoder : public TBase_NetDecoder {
public:
    explicit TAmbRC3_NetDecoder(TDecoderHost& host);
    ~TAmbRC3_NetDecoder() override;

    QString GetDecoderName() const override;
    bool Disconnect() override;
    bool InitDecoder() override;
    bool ResetDecoderTime() override;

    TAmbBinary_Link& Link() { return FLink; }

protected:
    void ProcessRxBuffer(TByteBuffer& buffer) override;
    void OnTransportLost() override;
    void OnTransportReopened() override;

private:
    TAmbBinary_Link FLink;
};
