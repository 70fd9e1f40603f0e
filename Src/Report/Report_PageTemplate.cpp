/*
 * Load reads a template file into lines with unified line ends, and Fill rebuilds the page from
 * those lines with the placeholder keys replaced. Fill works on whatever the last Load left, so
 * after a failed load it returns an empty page.
 */
#include "Report_PageTemplate.h"

#include "Platform_CodePage.h"

#include <QFile>

bool TReport_PageTemplate::Load(const QString& fileName) {
    FLines.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // The template is ASCII markup in practice; UTF-8 when it decodes as such, else Windows-1252.
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = TCodePage::Decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The final line end is dropped so it does not yield an extra empty line: "a\nb\n" gives the
    // lines "a" and "b".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line; an empty file gives none instead.
    if (!text.isEmpty())
        FLines = text.split(QLatin1Char('\n'));
    return true;
}

QString TReport_PageTemplate::Fill(const TPairs& pairs) const {
    QString out;
    qsizetype size = 0;
    // Each line plus 2 for its CR LF, plus each value once; this is a hint, not a bound.
    for (const QString& line : FLines)
        size += line.size() + 2;
    for (const auto& pair : pairs)
        size += pair.second.size();
    out.reserve(size);

    for (const QString& line : FLines) {
        qsizetype copied = 0;
        qsizetype at = 0;
        while (at < line.size()) {
            const qsizetype open = line.indexOf(QLatin1Char('['), at);
            if (open < 0)
                break;
            const QPair<QString, QString>* hit = nullptr;
            for (const auto& pair : pairs) {
                // Empty keys are skipped: one would match at every "[" and, advancing by its
                // length 0, never leave that position.
                if (!pair.first.isEmpty() && QStringView(line).mid(open).startsWith(pair.first)) {
                    hit = &pair;
                    break;
                }
            }
            if (!hit) {
                // No key starts here, so the scan resumes one character after this "[" and the
                // bracket stays in the text.
                at = open + 1;
                continue;
            }
            out += QStringView(line).mid(copied, open - copied);
            out += hit->second;
            // The scan continues after the key, so the value just copied is never searched for
            // keys.
            copied = at = open + hit->first.size();
        }
        out += QStringView(line).mid(copied);
        out += QLatin1String("\r\n");
    }
    return out;
}
