/*
 * Converts a millisecond count to and from its "mm:ss.zzz" and "hh:mm:ss.zzz" texts. Split breaks
 * the value into clock parts for both printers. The parsers peel fields off the front of a working
 * copy with NextToken and read each field with Field. FValue is written only through Store, after
 * every field and the total have passed, so a rejected text leaves the value as it was.
 */
#include "KVX_LapTime.h"

#include <limits>
#include <optional>

namespace {
struct TParts {
    int Hours, Minutes, Seconds, Millis;
};

TParts Split(quint32 value) {
    const quint32 seconds = value / 1000;
    // Hours wrap at 24: 90,061,001 ms is 90061 s, which gives hours 25 % 24 = 1, minutes 1,
    // seconds 1 and millis 1.
    return {int((seconds / 3600) % 24), int((seconds / 60) % 60), int(seconds % 60), int(value % 1000)};
}

// Takes the text up to the separator (or all of it) off the front of rest.
QString NextToken(QString& rest, QChar separator) {
    const int at = rest.indexOf(separator);
    QString token;
    if (at < 0) {
        token = rest;
        rest.clear();
    } else {
        token = rest.left(at);
        rest = rest.mid(at + 1);
    }
    return token;
}

// The field's number: 0 for "-" or no number, nullopt when out of 0..65535.
std::optional<qint64> Field(const QString& token) {
    bool ok = false;
    const qint64 value = token.trimmed().toLongLong(&ok);
    // A failed conversion (empty text, "-" or letters) yields 0 rather than a rejection.
    if (!ok)
        return 0;
    // Checking each field's range before the multiplications keeps the totals well inside qint64.
    if (value < 0 || value > 65535)
        return std::nullopt;
    return value;
}

bool Store(std::optional<qint64> total, quint32& value) {
    // Fields within range can still overflow 32 bits, for example 65535 hours is about 2.36e11 ms,
    // so the total is checked before it is stored.
    if (!total || *total > std::numeric_limits<quint32>::max())
        return false;
    value = quint32(*total);
    return true;
}
} // namespace

QString TKVX_LapTime::ToShortText() const {
    const TParts p = Split(FValue);
    return QString::asprintf("%.2d:%.2d.%.3d", p.Minutes, p.Seconds, p.Millis);
}

QString TKVX_LapTime::ToLongText() const {
    const TParts p = Split(FValue);
    return QString::asprintf("%.2d:%.2d:%.2d.%.3d", p.Hours, p.Minutes, p.Seconds, p.Millis);
}

bool TKVX_LapTime::FromShortText(const QString& text) {
    QString rest = text;
    const auto minutes = Field(NextToken(rest, ':'));
    const auto seconds = Field(NextToken(rest, '.'));
    // Millis are read up to a second '.', so any text after it is ignored: "1:2.3.4" gives millis
    // 3.
    const auto millis = Field(NextToken(rest, '.'));
    if (!minutes || !seconds || !millis)
        return false;
    // Example: "1:02.5" gives 60000 + 2000 + 5 = 62005.
    return Store(*minutes * 60000 + *seconds * 1000 + *millis, FValue);
}

bool TKVX_LapTime::FromLongText(const QString& text) {
    QString rest = text;
    const auto hours = Field(NextToken(rest, ':'));
    const auto minutes = Field(NextToken(rest, ':'));
    const auto seconds = Field(NextToken(rest, '.'));
    const auto millis = Field(NextToken(rest, '.'));
    if (!hours || !minutes || !seconds || !millis)
        return false;
    return Store(*hours * 3600000 + *minutes * 60000 + *seconds * 1000 + *millis, FValue);
}
