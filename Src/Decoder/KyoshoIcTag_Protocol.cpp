/*
 * Turns the front of a receive buffer into alive and tag calls on a record handler, and formats
 * tag numbers as text.
 */
#include "KyoshoIcTag_Protocol.h"

QString TKyoshoIcTag_Protocol::TagText(quint32 tag) {
    // Width 8, base 16, zero-padded, then upper-cased: tag 0xA3 gives "000000A3".
    return QStringLiteral("%1").arg(tag, 8, 16, QLatin1Char('0')).toUpper();
}

int TKyoshoIcTag_Protocol::Parse(TByteBuffer& buffer, TKyoshoIcTag_RecordHandler& handler) {
    int handled = 0;
    while (buffer.Count() > 0) {
        const quint8 front = buffer.PeekByte(0);
        if (front == kAlive) {
            buffer.Consume(1);
            handler.OnAlive();
            continue;
        }
        if (front == kRecordStart) {
            if (buffer.Count() < 2)
                break;
            // The second byte is the whole record's length, start and length bytes included.
            const int length = buffer.PeekByte(1);
            if (length >= kMinRecord && length <= kMaxRecord) {
                // A record not yet whole stops the parse with all its bytes kept, so the next
                // receive completes it.
                if (buffer.Count() < length)
                    break;
                // The low word at offset 2 and the high word at offset 4 make the 32-bit tag.
                const quint32 tag = quint32(buffer.PeekWord(2)) | (quint32(buffer.PeekWord(4)) << 16);
                buffer.Consume(length);
                handler.OnTag(tag);
                ++handled;
                continue;
            }
        }
        buffer.Consume(1);
    }
    return handled;
}
