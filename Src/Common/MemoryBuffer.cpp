/*
 * Holds the whole queue in one QByteArray whose index 0 is the oldest byte. Consume shifts the
 * remaining bytes forward, so offsets from IndexOf and pointers from Data are stale after each
 * Consume.
 */
#include "MemoryBuffer.h"

void TMemoryBuffer::Clear() {
    FData.clear();
}

void TMemoryBuffer::Append(const void* bytes, int count) {
    if (count <= 0 || !bytes)
        return;
    FData.append(static_cast<const char*>(bytes), count);
}

const quint8* TMemoryBuffer::Data(int offset) const {
    if (offset < 0 || offset >= FData.size())
        return nullptr;
    return reinterpret_cast<const quint8*>(FData.constData()) + offset;
}

void TMemoryBuffer::Consume(int count) {
    if (count <= 0)
        return;
    if (count >= FData.size())
        FData.clear();
    else
        FData.remove(0, count);
}

int TMemoryBuffer::IndexOf(quint8 value) const {
    return int(FData.indexOf(char(value)));
}
