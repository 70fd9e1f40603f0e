#pragma once
// A time in whole milliseconds with its two text forms, "mm:ss.zzz" and "hh:mm:ss.zzz"
// (hours wrap at 24; the short form leaves them out), and their parsers.
// Threads: any.

#include <QString>
#include <QtGlobal>

class TKVX_LapTime {
public:
    TKVX_LapTime() = default;
    explicit TKVX_LapTime(quint32 value) : FValue(value) {}

    quint32 Value() const { return FValue; }
    void SetValue(quint32 value) { FValue = value; }
    void Clear() { FValue = 0; }

    QString ToShortText() const;
    QString ToLongText() const;

    // Parse "m:s.ms" and "h:m:s.ms". A missing separator takes the whole rest as the field;
    // a field that is "-" or no number counts as 0; milliseconds are a count (".5" is 5 ms).
    // A field below 0 or above 65535 (or a total beyond 32 bits) is rejected: the result is
    // false and the value stays as it was.
    bool FromShortText(const QString& text);
    bool FromLongText(const QString& text);

    bool operator==(const TKVX_LapTime& other) const { return FValue == other.FValue; }

private:
    quint32 FValue = 0;
};
