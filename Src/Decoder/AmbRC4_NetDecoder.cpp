/*
 * Gives the AMBrc3 TCP decoder the AMBrc4 name; nothing else changes.
 */
#include "AmbRC4_NetDecoder.h"

#include "Core_TextIds.h"

QString TAmbRC4_NetDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmbRc4);
}
