/*
 * Appends stamped, tagged lines to one file under a mutex. Text is encoded through the code page
 * before writing. Unless keep-open is set, the file is opened and closed for each line. With
 * keep-open set, the handle stays open between lines until keep-open is cleared or the object is
 * destroyed.
 */
#include "Core_Logfile.h"

#include "Platform_Clock.h"
#include "Platform_CodePage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

TCore_Logfile::TCore_Logfile(const QString& fileName)
    : FFileName(fileName), FFolder(QFileInfo(fileName).absolutePath()) {
    // The folder is created at once. OpenFile creates it again before each open, so a folder
    // removed in the meantime is made anew.
    QDir().mkpath(FFolder);
}

TCore_Logfile::~TCore_Logfile() {
    CloseFile();
}

void TCore_Logfile::SetKeepOpen(bool keepOpen) {
    QMutexLocker lock(&FMutex);
    FKeepOpen = keepOpen;
    if (!keepOpen)
        CloseFile();
}

void TCore_Logfile::Write(const QString& text, int kind) {
    WriteBytes(TCodePage::Encode(text), kind);
}

void TCore_Logfile::WriteData(const QByteArray& bytes, int mode, int kind) {
    if (mode == 0)
        WriteBytes(bytes, kind);
    else if (mode == 1)
        WriteBytes(HexText(bytes), kind);
}

QByteArray TCore_Logfile::HexText(const QByteArray& bytes) {
    return bytes.toHex().toUpper();
}

QByteArray TCore_Logfile::FormatLine(const QDateTime& stamp, const QByteArray& text, int kind) {
    static const char* const tags[] = {" [I] ", " [E] ", " [<] ", " [>] "};
    // An out-of-range kind would index past the tags array, so it yields an empty line.
    if (kind < 0 || kind > 3)
        return {};
    return stamp.toString("ddMMyyyyhhmmss.zzz").toLatin1() + tags[kind] + text;
}

// The stamp is taken and the line formatted before the lock. Writing and flushing under the lock
// keeps lines from different threads whole.
void TCore_Logfile::WriteBytes(const QByteArray& text, int kind) {
    if (kind < 0 || kind > 3)
        return;
    const QByteArray line = FormatLine(TClock::Current().Now(), text, kind) + "\r\n";
    QMutexLocker lock(&FMutex);
    if (!OpenFile())
        return;
    FFile.write(line);
    FFile.flush();
    if (!FKeepOpen)
        CloseFile();
}

bool TCore_Logfile::OpenFile() {
    if (FFile.isOpen())
        return true;
    QDir().mkpath(FFolder);
    FFile.setFileName(FFileName);
    // Append mode keeps earlier lines. A failed open makes WriteBytes drop the line without a
    // report.
    return FFile.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool TCore_Logfile::CloseFile() {
    if (FFile.isOpen())
        FFile.close();
    return true;
}
