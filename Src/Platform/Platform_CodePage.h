#pragma once
// Windows-1252 text for ini files, language files and peer text messages.
// Threads: any.

#include <QByteArray>
#include <QString>

class TCodePage {
public:
    static QString Decode(const QByteArray& bytes);
    // Characters outside the code page become '?'.
    static QByteArray Encode(const QString& text);
    static bool CanEncode(QChar c);
};
