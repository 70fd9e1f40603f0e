/*
 * The decoder is its own host and its own settings source; notices are kept as title and text
 * joined by a bar.
 */
#include "FuzzDecoder.h"

TFuzzDecoder::TFuzzDecoder() : TBase_Decoder(static_cast<TDecoderHost&>(*this)) {
    Config = &Settings;
}

void TFuzzDecoder::Notify(int, const QString& title, const QString& text, int) {
    Notices << title + QLatin1Char('|') + text;
}

bool TFuzzDecoder::NoticeOpen(const QString& title, const QString& text) const {
    return Notices.contains(title + QLatin1Char('|') + text);
}
