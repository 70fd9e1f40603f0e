/*
 * Compares a text, as UTF-8 bytes, with a golden file under the source tree's tests folder, or
 * rewrites the file when QUENDRA_UPDATE_GOLDEN is 1.
 */
#include "GoldenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

::testing::AssertionResult MatchesGolden(const QString& relativePath, const QString& actual) {
    const QString path = QStringLiteral(QUENDRA_SOURCE_DIR "/tests/") + relativePath;
    const QByteArray bytes = actual.toUtf8();
    // Update mode succeeds whenever the file can be written, so a run with it set compares
    // nothing.
    if (qEnvironmentVariableIntValue("QUENDRA_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "missing golden file " << path.toStdString();
    const QByteArray expected = in.readAll();
    if (expected == bytes)
        return ::testing::AssertionSuccess();
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = bytes.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<end>");
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<end>");
        if (el != al)
            return ::testing::AssertionFailure()
                   << relativePath.toStdString() << " differs at line " << i + 1 << "\n  expected: " << el.toStdString()
                   << "\n  actual:   " << al.toStdString();
    }
    return ::testing::AssertionFailure() << relativePath.toStdString() << " differs";
}
