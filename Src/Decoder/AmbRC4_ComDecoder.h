#pragma once
// The AMBrc4 decoder on a serial port: the AMBrc3 protocol under its own name.

#include "AmbRC3_ComDecoder.h"

class TAmbRC4_ComDecoder : public TAmbRC3_ComDecoder {
public:
    using TAmbRC3_ComDecoder::TAmbRC3_ComDecoder;
    QString GetDecoderName() const override;
};
