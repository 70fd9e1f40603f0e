#pragma once
// Shared pieces of the fuzz targets: a temporary program folder for the process, quiet logging,
// input files written into that folder, and a check that aborts with a message.

#include "ByteBuffer.h"

#include <QByteArray>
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

} // namespace FuzzSupport

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzSupport::Fail(__FILE__, __LINE__, #condition);                                                         \
    } while (false)

#define FUZZ_CHECK_SAME(before, after) FuzzSupport::CheckSame((before), (after), __FILE__, __LINE__)
