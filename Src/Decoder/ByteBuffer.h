#pragma once
// A byte queue for decoder receive streams: append at the end, look at and consume from the front.
// Threads: one owner at a time (the caller serialises access).

#include <QByteArray>
#include <QtGlobal>

class TByteBuffer {
public:
    void Clear();
    void Append(const void* bytes, int n);
    void Append(const QByteArray& bytes) { Append(bytes.constData(), int(bytes.size())); }
    int Count() const { return FCount; }
    // Drops n bytes from the front; nothing when n exceeds Count().
    void Consume(int n);
    // The first position p from start up to Count() - 2 where the little-endian word at p equals
    // value, returned as p + 2; -1 when there is none.
    int FindWord(quint16 value, int start) const;
    // Copies the first n bytes when at least n are held.
    bool Peek(void* destination, int n) const;
    quint8 PeekByte(int pos) const;
    quint16 PeekWord(int pos) const;
    // The held bytes, oldest first; valid until the next change.
    const quint8* Data() const { return reinterpret_cast<const quint8*>(FData.constData()) + FHead; }
    // Keeps at most the newest maxBytes bytes.
    void Cap(int maxBytes);

private:
    QByteArray FData;
    int FHead = 0;
    int FCount = 0;
};
