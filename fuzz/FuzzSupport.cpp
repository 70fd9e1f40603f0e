/*
 * Gives the fuzz targets their shared helpers: a temporary folder for the process, which becomes
 * the program folder and silences Qt messages on first use; input files written below it; one
 * application object; a line-by-line compare of descriptions; and Fail, which prints the place and
 * aborts. WriteInput goes through ProgramFolder, so the first write sets up the folder before any
 * target code reads it. Pieces and PieceOf cut a stream where a TDraw says and find the piece that
 * completes each record, so targets can time records by the piece that brought them.
 */
#include "FuzzSupport.h"

#include "Platform_ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// Installed as the Qt message handler, so every Qt log message is thrown away.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// In memory where the machine has a tmpfs: saves sync their files, and the targets save a lot.
QTemporaryDir& Folder() {
    // Static, so the folder is made on the first call and removed when the process ends;
    // QTemporaryDir fills in the XXXXXX part.
    static QTemporaryDir folder(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm/quendra-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/quendra-fuzz-XXXXXX"));
    return folder;
}

} // namespace

namespace FuzzSupport {

QString ProgramFolder() {
    // The lambda runs once, on the first call; later calls return the stored path with its
    // trailing slash.
    static const QString path = [] {
        qInstallMessageHandler(DropMessage);
        const QString p = Folder().path() + QLatin1Char('/');
        TProgramFolder::SetPath(p);
        return p;
    }();
    return path;
}

QString WriteInput(const QString& relative, const uint8_t* data, size_t size) {
    const QString path = ProgramFolder() + relative;
    // Makes the folders a relative path such as "Config/Help/help.ini" needs before the file is
    // opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail(__FILE__, __LINE__, "cannot write the input file");
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void Application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Made only when no application exists yet; argc and argv are static because the application
    // keeps referring to them.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

void CheckSame(const QStringList& before, const QStringList& after, const char* file, int line) {
    if (before == after)
        return;
    for (qsizetype i = 0; i < qMax(before.size(), after.size()); ++i) {
        const QString a = before.value(i, QStringLiteral("<none>"));
        const QString b = after.value(i, QStringLiteral("<none>"));
        if (a != b) {
            std::fprintf(stderr, "line %lld before: %s\nline %lld after:  %s\n", qlonglong(i), qPrintable(a),
                         qlonglong(i), qPrintable(b));
            break;
        }
    }
    Fail(file, line, "the reloaded values differ from the saved ones");
}

QList<QByteArray> Pieces(const QByteArray& stream, TDraw& draw, int maxPiece) {
    QList<QByteArray> pieces;
    // With maxPiece 48, Below gives 0 to 47, so pieces are 1 to 48 bytes and mid clips the last
    // one. Once the draw is used up, every piece is one byte.
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = 1 + draw.Below(maxPiece);
        pieces.append(stream.mid(at, n));
        at += n;
    }
    return pieces;
}

QList<QByteArray> Pieces(const QByteArray& stream, TDraw& draw, const QList<qsizetype>& breaks) {
    QList<QByteArray> pieces;
    qsizetype from = 0;
    // One pass more than there are breaks, so the span after the last break runs to the stream
    // end. Spans of zero or negative length are skipped, and from never moves back. Example: size
    // 10, breaks {4}: spans 0-4 and 4-10.
    for (qsizetype i = 0; i <= breaks.size(); ++i) {
        const qsizetype to = i < breaks.size() ? breaks[i] : stream.size();
        if (to > from)
            pieces += Pieces(stream.mid(from, to - from), draw);
        from = qMax(from, to);
    }
    return pieces;
}

QList<int> PieceOf(const QList<QByteArray>& pieces, const QList<qsizetype>& ends) {
    QList<int> of;
    qsizetype at = 0;
    int piece = 0;
    for (qsizetype end : ends) {
        // A piece ending exactly at end brings the byte at end - 1 and is not skipped. Example:
        // pieces of 3 and 3 bytes: end 3 gives 0, end 4 gives 1. An end past the stream gives
        // pieces.size().
        while (piece < pieces.size() && at + pieces[piece].size() < end)
            at += pieces[piece++].size();
        of.append(piece);
    }
    return of;
}

void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    // Flushed before abort, which raises SIGABRT.
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzSupport
