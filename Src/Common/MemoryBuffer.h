#pragma once
// A byte queue: bytes are appended at the end and consumed from the front, oldest first.
// Threads: one instance belongs to one thread.

#include <QByteArray>

class TMemoryBuffer {
public:
    void Clear();
    // Nothing when count <= 0.
    void Append(const void* bytes, int count);
    int Size() const { return int(FData.size()); }
    // The byte at the offset (0 = the oldest), or null when the offset lies outside the buffered bytes.
    // Valid until the next change of the buffer.
    const quint8* Data(int offset = 0) const;
    // Drops the count oldest bytes; a count at or beyond the size empties the buffer.
    void Consume(int count);
    // The offset of the oldest byte equal to value, or -1.
    int IndexOf(quint8 value) const;

private:
    QByteArray FData;
};
