#pragma once
// Safe formatting of the program's format strings ("%s", "%d", "%x", "%.2d", "%.3d", "%5.2f",
// "%%" ...) with C-like flags, width and precision. Never throws and never reads an argument
// that is not there: a directive without a matching argument, of the wrong kind, or malformed
// comes out as its literal text. Used for every format that users can edit (language texts,
// footer fields). Threads: any.

#include <QList>
#include <QString>
#include <variant>

class TFormatArg {
public:
    TFormatArg(int v) : FValue(qint64(v)) {}
    TFormatArg(unsigned v) : FValue(qint64(v)) {}
    TFormatArg(long v) : FValue(qint64(v)) {}
    TFormatArg(long long v) : FValue(qint64(v)) {}
    TFormatArg(unsigned long v) : FValue(qint64(v)) {}
    TFormatArg(unsigned long long v) : FValue(qint64(v)) {}
    TFormatArg(double v) : FValue(v) {}
    TFormatArg(const QString& v) : FValue(v) {}
    TFormatArg(const char* v) : FValue(QString::fromUtf8(v)) {}

    const std::variant<qint64, double, QString>& Value() const { return FValue; }

private:
    std::variant<qint64, double, QString> FValue;
};

QString SafeFormat(const QString& format, const QList<TFormatArg>& args = {});
