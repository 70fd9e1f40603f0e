/*
 * Holds bytes in one QByteArray with a moving head. Consume advances FHead instead of shifting
 * bytes, Append moves the held bytes to the front only when the tail is out of room, and the array
 * at least doubles when it grows.
 */
#include "ByteBuffer.h"

#include <cstring>

void TByteBuffer::Clear() {
    FHead = 0;
    FCount = 0;
}

void TByteBuffer::Append(const void* bytes, int n) {
    if (n <= 0)
        return;
    // For example, with size 16, head 10, count 4 and 4 bytes to add, 18 > 16, so the 4 bytes move
    // to the front and the 8 now fit without growing.
    if (FHead > 0 && FHead + FCount + n > FData.size()) {
        // Move what is held to the front before growing.
        std::memmove(FData.data(), FData.constData() + FHead, size_t(FCount));
        FHead = 0;
    }
    if (FCount + n > FData.size())
        FData.resize(qMax<qsizetype>(FCount + n, FData.size() * 2));
    std::memcpy(FData.data() + FHead + FCount, bytes, size_t(n));
    FCount += n;
}

void TByteBuffer::Consume(int n) {
    if (n < 0 || n > FCount)
        return;
    if (n == FCount) {
        // Consuming everything resets the head, so the next Append starts at the front.
        Clear();
        return;
    }
    FHead += n;
    FCount -= n;
}

int TByteBuffer::FindWord(quint16 value, int start) const {
    for (int p = qMax(0, start); p <= FCount - 2; ++p)
        if (PeekWord(p) == value)
            return p + 2;
    return -1;
}

bool TByteBuffer::Peek(void* destination, int n) const {
    if (n < 0 || n > FCount)
        return false;
    std::memcpy(destination, Data(), size_t(n));
    return true;
}

quint8 TByteBuffer::PeekByte(int pos) const {
    if (pos < 0 || pos >= FCount)
        return 0;
    return Data()[pos];
}

quint16 TByteBuffer::PeekWord(int pos) const {
    if (pos < 0 || pos + 2 > FCount)
        return 0;
    // Little-endian: bytes 0x34 0x12 give 0x1234. Out of range gives 0.
    return quint16(Data()[pos] | (Data()[pos + 1] << 8));
}

void TByteBuffer::Cap(int maxBytes) {
    if (FCount > maxBytes)
        Consume(FCount - maxBytes);
}
