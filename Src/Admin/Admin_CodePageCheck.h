#pragma once
// Typed text bound for a Windows-1252 file (settings and language files): which characters the
// file cannot hold, and the message that tells the race director so before anything is stored,
// so that no character is ever changed silently into '?'. Threads: window thread only.

#include <QString>
#include <QStringList>

class TAdmin_CodePageCheck {
public:
    // The characters of the texts that the file cannot hold, each once, in order.
    static QString Unencodable(const QStringList& texts);
    // The message for the file (named as the director knows it) that lists those characters;
    // empty when every text fits.
    static QString Refusal(const QString& fileName, const QStringList& texts);
};
