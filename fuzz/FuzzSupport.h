#pragma once
// Shared pieces of the fuzz targets: a temporary program folder for the process, quiet logging,
// input files written into that folder, and a check that aborts with a message.

#include "ByteBuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

// Created once per process; Qt messages are dropped from then on.
QString ProgramFolder();
// Writes the bytes to ProgramFolder() + relative (folders made as needed) and returns the path.
QString WriteInput(const QString& relative, const uint8_t* data, size_t size);
QByteArray Bytes(const uint8_t* data, size_t size);
// The application object, made once per process: the serial decoders' port threads run event
// loops. The calling thread is its thread, so passings are handed over at once.
void Application();
// Fails with the first line that differs when the two descriptions are not the same.
void CheckSame(const QStringList& before, const QStringList& after, const char* file, int line);
[[noreturn]] void Fail(const char* file, int line, const char* what);

// Appends the stream to a receive buffer in pieces of chunk bytes, as a receive loop does, and
// lets step parse and check the buffer after each piece.
template <typename Step> void FeedInPieces(const uint8_t* stream, int n, int chunk, Step step) {
    TByteBuffer buffer;
    for (int at = 0; at < n; at += chunk) {
        buffer.Append(stream + at, n - at < chunk ? n - at : chunk);
        step(buffer);
    }
}

// Values drawn one after another from a fuzz input, for building streams the device could have
// sent; zeros once the input is used up.
class TDraw {
public:
    TDraw(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    quint8 Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    quint16 Word() { return quint16(Byte() | Byte() << 8); }
    quint32 DWord() { return quint32(Word()) | quint32(Word()) << 16; }
    quint64 QWord() { return quint64(DWord()) | quint64(DWord()) << 32; }
    // 0 to n - 1.
    int Below(int n) { return n <= 1 ? 0 : int(Word() % quint32(n)); }
    bool UsedUp() const { return FAt >= FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

// The stream cut at places the draw picks: pieces of 1 to maxPiece bytes, so that any frame may
// be split anywhere and several may come in one piece.
QList<QByteArray> Pieces(const QByteArray& stream, TDraw& draw, int maxPiece = 48);
// The same, but no piece runs across a stream position in breaks (rising): the device was quiet
// there, and what it sent before came in before.
QList<QByteArray> Pieces(const QByteArray& stream, TDraw& draw, const QList<qsizetype>& breaks);
// For each stream position behind a record (ends, rising), the index of the piece that brings the
// record's last byte.
QList<int> PieceOf(const QList<QByteArray>& pieces, const QList<qsizetype>& ends);

} // namespace FuzzSupport

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzSupport::Fail(__FILE__, __LINE__, #condition);                                                         \
    } while (false)

#define FUZZ_CHECK_SAME(before, after) FuzzSupport::CheckSame((before), (after), __FILE__, __LINE__)
