#pragma once
// One plain-text log file: lines of "ddmmyyyyhhnnss.zzz [I] text" (also [E], [<], [>]), each
// ended by CR LF. Threads: any; lines from several threads never interleave.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

class TCore_Logfile {
public:
    enum TKind { kInfo = 0, kError = 1, kReceived = 2, kSent = 3 };

    explicit TCore_Logfile(const QString& fileName);
    ~TCore_Logfile();
    TCore_Logfile(const TCore_Logfile&) = delete;
    TCore_Logfile& operator=(const TCore_Logfile&) = delete;

    // Appends one line; a file that cannot be opened or written loses the line silently.
    void Write(const QString& text, int kind);
    void Info(const QString& text) { Write(text, kInfo); }
    void Error(const QString& text) { Write(text, kError); }
    // Mode 0 writes the bytes as they are, mode 1 as upper-case hex pairs; other modes write nothing.
    void WriteData(const QByteArray& bytes, int mode, int kind);
    static QByteArray HexText(const QByteArray& bytes);
    // The line as written, without its CR LF; empty for a kind outside 0 to 3.
    static QByteArray FormatLine(const QDateTime& stamp, const QByteArray& text, int kind);

    QString FileName() const { return FFileName; }
    QString Folder() const { return FFolder; }
    bool KeepOpen() const { return FKeepOpen; }
    void SetKeepOpen(bool keepOpen);
    int Number() const { return FNumber; }
    void SetNumber(int number) { FNumber = number; }

private:
    void WriteBytes(const QByteArray& text, int kind);
    bool OpenFile();
    bool CloseFile();

    QMutex FMutex;
    QFile FFile;
    QString FFileName;
    QString FFolder;
    bool FKeepOpen = false;
    int FNumber = -1;
};
