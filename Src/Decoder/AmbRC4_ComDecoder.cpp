/*
 * Gives the AMBrc3 serial decoder the AMBrc4 name; nothing else changes.
 */
#include "AmbRC4_ComDecoder.h"

#include "Core_TextIds.h"

QString TAmbRC4_ComDecoder::GetDecoderName() const {
    return Host().Text(TextId::kDecoderNameAmbRc4);
}
