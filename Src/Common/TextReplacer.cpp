/*
 * AddPair collects the pairs, and Execute rebuilds Output from Template by applying the pairs to
 * each line in turn. SaveToFile joins Output into one text, encodes it and writes the file in one
 * piece.
 */
#include "TextReplacer.h"

#include "Platform_CodePage.h"
#include "Platform_SaveFile.h"

#include <QDebug>
#include <QStringEncoder>

void TTextReplacer::AddPair(const QString& key, const QString& value) {
    // A null value is stored as an empty string, so a pair added without a value removes its key
    // from the lines.
    FPairs.emplace_back(key, value.isNull() ? QString("") : value);
}

void TTextReplacer::Execute() {
    Output.clear();
    Output.reserve(Template.size());
    for (const QString& templateLine : Template) {
        QString line = templateLine;
        for (const TKeyValuePair& pair : FPairs)
            if (!pair.Key().isEmpty())
                line.replace(pair.Key(), pair.Value());
        Output.append(line);
    }
}

bool TTextReplacer::SaveToFile(const QString& fileName, const QString& charset) const {
    QString text;
    for (const QString& line : Output)
        text += line + "\r\n";
    QByteArray bytes;
    const QString name = charset.trimmed().toLower();
    // The name is trimmed and lower-cased first, so " UTF-8 " selects UTF-8. Any name other than
    // the four listed goes to TCodePage::Encode.
    if (name == "utf-8" || name == "utf8") {
        bytes = text.toUtf8();
    } else if (name == "iso-8859-1" || name == "latin1") {
        QStringEncoder encoder(QStringConverter::Latin1);
        bytes = encoder.encode(text);
    } else {
        bytes = TCodePage::Encode(text);
    }
    QString error;
    // On a write failure the warning carries the reason that SaveFileWhole reported.
    if (!SaveFileWhole(fileName, bytes, &error)) {
        qWarning().noquote() << "Cannot write" << fileName << ":" << error;
        return false;
    }
    return true;
}

void TTextReplacer::Clear() {
    Template.clear();
    Output.clear();
    FPairs.clear();
}
