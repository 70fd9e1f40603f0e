/*
 * Clears a radio channel and writes its kHz value as MHz text.
 */
#include "KVX_Frequency.h"

void TKVX_Frequency::Clear() {
    TBaseObject::Clear();
    ChannelId = 0;
    FrequencyKHz = 0;
}

QString TKVX_Frequency::Text() const {
    const QString digits = QString::number(FrequencyKHz);
    // A value of 0 (one digit) or a seven-digit value yields just the dot.
    if (digits.size() == 5 || digits.size() == 6)
        return digits.left(digits.size() - 3) + '.' + digits.right(3);
    return ".";
}
