#pragma once
// The AMBrc4 decoder over TCP: the AMBrc3 protocol under its own name.

#include "AmbRC3_NetDecoder.h"

class TAmbRC4_NetDecoder : public TAmbRC3_NetDecoder {
public:
    using TAmbRC3_NetDecoder::TAmbRC3_NetDecoder;
    QString GetDecoderName() const override;
};
