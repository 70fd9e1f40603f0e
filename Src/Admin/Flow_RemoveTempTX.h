#pragma once
// Clears the temporary transponder of every participant entry, after a confirmation: the
// table and the entries in memory both end up empty. Threads: window thread only.

#include <QString>
#include <functional>

class TFlow_RemoveTempTX {
public:
    // Asks first; anything but OK ends the command. False when nothing was cleared.
    bool Execute();
    // Clears table and memory; when the table cannot be written, memory is left as it is.
    static bool ClearTemporaryTransponders();

    // The message box; tests answer it themselves.
    std::function<quint8(const QString& text, quint8 kind, quint16 buttons)> Ask;
};
