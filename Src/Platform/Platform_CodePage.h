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
    // The characters of the text that the code page cannot hold, each once, in the order of
    // their first appearance (a character outside the 16-bit range stays whole); empty when
    // the text encodes without loss.
    static QString Unencodable(const QString& text);
};
