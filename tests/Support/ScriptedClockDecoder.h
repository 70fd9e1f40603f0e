#pragma once
// A decoder without a device: a test hands it each passing as the device would have sent it, so
// that its clock judgement can be driven in virtual time. Its reset restarts the device's clock or
// not, as the test says.

#include "Base_Decoder.h"

class TScriptedClockDecoder : public TBase_Decoder {
public:
    TScriptedClockDecoder(TDecoderHost& host, bool resets) : TBase_Decoder(host), FResets(resets) { ResetState(); }
    QString GetDecoderName() const override { return QStringLiteral("Scripted"); }
    bool Connect() override { return true; }
    bool Disconnect() override { return true; }
    bool InitDecoder() override { return true; }
    bool ResetDecoderTime() override { return true; }
    bool ResetsDeviceClock() const override { return FResets; }
    void Deliver(const TDecoderPassing& p) { HandOverPassing(p); }

private:
    bool FResets;
};
