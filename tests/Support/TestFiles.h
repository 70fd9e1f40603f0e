#pragma once
// Small file helpers for tests: write a file as raw bytes, read one back.

#include <QByteArray>
#include <QString>

// Writes the bytes to the file, creating its folder; fails the test when the file cannot be opened.
void WriteFile(const QString& path, const QByteArray& text);
// The whole file, or empty when it cannot be read.
QByteArray ReadAll(const QString& path);
