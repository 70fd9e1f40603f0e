/*
 * Converts between text, numbers, colours, times and file names, and adds a few small helpers: a
 * delay that keeps events flowing, a millisecond timestamp from the program clock, and the list of
 * local IPv4 addresses. All hex parsing goes through one shared digit table, used by IsHexDigit,
 * HexDigitValue, HexToInt and HtmlColorToColor. Apart from that constant table, the functions keep
 * no state between calls.
 */
#include "Conversions.h"

#include "Platform_Clock.h"
#include "Platform_ProgramFolder.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QThread>

namespace {
const QString kHexDigits = QStringLiteral("0123456789ABCDEF");

// The digit's place in the table, after upper-casing, is its value: 'b' becomes 'B', which gives
// 11. A character that is not a hex digit gives -1.
int DigitValue(QChar c) {
    return int(kHexDigits.indexOf(c.toUpper()));
}

// A decimal integer as a 32-bit value, or fallback when the text is not one.
int ToIntOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : fallback;
}

int DigitOr0(const QString& text, qsizetype pos) {
    // isDigit also accepts non-ASCII digits, so the '9' bound keeps only 0 to 9. A position past
    // the end counts as 0.
    if (pos >= text.size() || !text.at(pos).isDigit() || text.at(pos).unicode() > '9')
        return 0;
    return text.at(pos).unicode() - '0';
}
} // namespace

void Delay(quint32 ms) {
    // Waits in 5 ms steps and handles events after each one. The remainder is dropped: 12 gives
    // two steps, so 10 ms, and anything under 5 gives no wait at all.
    for (quint32 i = 0; i < ms / 5; ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
}

qint64 GetTimestampMs() {
    const QDateTime now = TClock::Current().Now();
    // The clock's date and time are counted as UTC as they stand, with no zone conversion.
    return QDateTime(now.date(), now.time(), Qt::UTC).toMSecsSinceEpoch();
}

bool IsHexDigit(const QString& text) {
    return !text.isEmpty() && DigitValue(text.at(0)) >= 0;
}

int HexDigitValue(const QString& text) {
    return text.isEmpty() ? -1 : DigitValue(text.at(0));
}

quint32 HexToInt(const QString& text) {
    quint32 result = 0;
    int shift = 0;
    // Reads from the last character backwards, skips non-hex characters and stops after 8 digits.
    // For example, "1G2" gives 0x12, which is 18.
    for (qsizetype i = text.size() - 1; i >= 0 && shift < 32; --i) {
        const int digit = DigitValue(text.at(i));
        if (digit < 0)
            continue;
        result |= quint32(digit) << shift;
        shift += 4;
    }
    return result;
}

bool SecondsToMs(float seconds, quint16& ms) {
    // The general decimal text with 15 significant digits, as a single reads when widened.
    const QString text = QString::number(double(seconds), 'g', 15);
    // Splits at the first non-digit. The tenths digit sits just past it (after the point) and the
    // hundredths digit one further on.
    qsizetype split = 0;
    while (split < text.size() && text.at(split).isDigit() && text.at(split).unicode() <= '9')
        ++split;
    qint64 whole = 0;
    int tenths = 0;
    int hundredths = 0;
    if (split == text.size()) {
        whole = ToIntOr(text, 10);
    } else {
        whole = ToIntOr(text.left(split), 10);
        tenths = DigitOr0(text, split + 1);
        hundredths = DigitOr0(text, split + 2);
    }
    // Only a hundredths digit above 5 rounds up. For 0.07, the text "0.0700000002980232" gives
    // tenths 0 and hundredths 7, so the result is 100 ms. For 2.5, the result is 2500.
    if (hundredths > 5)
        ++tenths;
    const qint64 result = whole * 1000 + tenths * 100;
    // The result must fit in quint16; otherwise ms is left unchanged.
    if (result < 0 || result > 65535)
        return false;
    ms = quint16(result);
    return true;
}

QString BoolToText(bool value, bool asWords) {
    if (asWords)
        return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QColor HtmlColorToColor(const QString& text) {
    // Drops the first character (the '#') and reads three pairs: "#FF8000" gives 255, 128, 0.
    const QString digits = text.mid(1);
    return QColor(int(HexToInt(digits.mid(0, 2))), int(HexToInt(digits.mid(2, 2))), int(HexToInt(digits.mid(4, 2))));
}

QString ColorToHtmlColor(const QColor& color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QChar('0'))
        .arg(color.green(), 2, 16, QChar('0'))
        .arg(color.blue(), 2, 16, QChar('0'))
        .toUpper();
}

int TimeCodeToMs(const QString& text) {
    if (text.size() != 8)
        return 0;
    int parts[4];
    for (int i = 0; i < 4; ++i) {
        parts[i] = ToIntOr(text.mid(i * 2, 2), 0);
        if (parts[i] < 0)
            return 0; // a broken time code from the device is no time
    }
    // The eight characters are HHMMSSCC, with hundredths last: "01020304" gives 3723040.
    return (parts[0] * 3600 + parts[1] * 60 + parts[2]) * 1000 + parts[3] * 10;
}

int DateTimeToSeconds(const QDateTime& value) {
    const QTime time = value.time();
    int seconds = time.hour() * 3600 + time.minute() * 60 + time.second();
    // Only January dates add their day offset. For example, 3 January 00:00:10 gives 172810, which
    // SecondsToDateTime, counting from 1 January 1970, turns back into the same moment.
    if (value.date().month() == 1)
        seconds += (value.date().day() - 1) * 86400;
    return seconds;
}

int DateTimeToSeconds(const QTime& value) {
    return value.hour() * 3600 + value.minute() * 60 + value.second();
}

QDateTime SecondsToDateTime(quint32 seconds) {
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(seconds));
}

QString FormatSeconds(int seconds, quint8 mode) {
    // Only the time of day is used, so values wrap at 24 hours. In mode 0, 3725 gives "02:05".
    const QTime time = SecondsToDateTime(quint32(seconds)).time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar('0')); };
    switch (mode) {
    case 0:
        return two(time.minute()) + ":" + two(time.second());
    case 1:
        return two(time.hour()) + ":" + two(time.minute()) + ":" + two(time.second());
    default:
        return QString();
    }
}

QStringList GetLocalIpList() {
    // Returns at most 11 addresses, each one once, in interface order.
    constexpr int kMaxAddresses = 11;
    QStringList list;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
                continue;
            const QString text = address.toString();
            if (!list.contains(text))
                list.append(text);
            if (list.size() >= kMaxAddresses)
                return list;
        }
    }
    return list;
}

// For example, "a.b:c" becomes "a_b-c".
QString MakeFileName(const QString& text) {
    struct Step {
        QChar from;
        QChar to;
    };
    // The order matters: a double quote becomes a space only after spaces were replaced.
    static const Step steps[] = {{' ', '_'}, {'.', '_'}, {'\\', '-'}, {'/', '-'}, {':', '-'}, {'*', '_'},
                                 {'"', ' '}, {'<', '['}, {'>', ']'},  {'|', '_'}, {'&', '_'}, {'\'', '_'}};
    QString out = text;
    for (const Step& step : steps)
        out.replace(step.from, step.to);
    return out;
}

int RaceKindIndex(quint8 raceKind) {
    // Kinds 2, 3 and 4 map to 1, 2 and 3; every other kind maps to 0.
    switch (raceKind) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

QString UpperCaseGerman(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Only ASCII letters and ä, ö, ü change. Their capitals lie 0x20 lower; ß and other
        // letters stay as they are.
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 'a' + 'A');
        else if (u == u'ä' || u == u'ö' || u == u'ü')
            c = QChar(u - 0x20);
    }
    return out;
}

QString GetApplicationDir() {
    return TProgramFolder::Path();
}
