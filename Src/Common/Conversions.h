#pragma once
// Free conversion routines used throughout the program: hexadecimal and colour texts, time codes,
// durations, file-name sanitising, the machine's addresses and the program folder.
// Threads: any, except Delay (window thread only).

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Sleeps in 5 ms steps (ms / 5 of them), processing pending events after each; below 5 ms it
// returns at once. Event handlers may run during the delay.
void Delay(quint32 ms);

// The local wall-clock time of the installed clock as milliseconds since 1970-01-01 00:00:00,
// without any time-zone conversion.
qint64 GetTimestampMs();

bool IsHexDigit(const QString& text);   // the first character
int HexDigitValue(const QString& text); // of the first character; -1 when it is no hex digit
// The hexadecimal digits of the text, read from the right; every other character is skipped.
// Digits beyond the eighth do not fit the 32 bits and are ignored.
quint32 HexToInt(const QString& text);

// Seconds to milliseconds in tenths of a second, the tenths rounded up only when the hundredths
// digit is 6 or more (2.55 gives 2500, 1.96 gives 2000). False, with ms untouched, when the
// result does not fit 16 bits.
bool SecondsToMs(float seconds, quint16& ms);

// "True"/"False" as words, otherwise "1"/"0".
QString BoolToText(bool value, bool asWords);

// "#RRGGBB"; missing digits count as 0.
QColor HtmlColorToColor(const QString& text);
QString ColorToHtmlColor(const QColor& color);

// "HHMMSSCC" to milliseconds; 0 unless the text has exactly 8 characters. A pair that is not
// a number counts as 0; a negative pair makes the whole time 0 (no time).
int TimeCodeToMs(const QString& text);

// Hours, minutes and seconds of the time of day, plus (day - 1) days when the month is January,
// so that a value made by SecondsToDateTime from under 31 days gives back its seconds.
int DateTimeToSeconds(const QDateTime& value);
// A duration held as a bare time of day.
int DateTimeToSeconds(const QTime& value);
// 1970-01-01 00:00:00 plus the seconds (a plain calendar value, free of time zones).
QDateTime SecondsToDateTime(quint32 seconds);
// Mode 0 "mm:ss", mode 1 "hh:mm:ss" (hours wrap at 24); any other mode gives an empty text.
QString FormatSeconds(int seconds, quint8 mode);

// The machine's own IPv4 addresses (not loopback), dotted, at most 11.
QStringList GetLocalIpList();

// Replaces the characters that cannot stand in a file name, in a fixed order.
QString MakeFileName(const QString& text);

// Race kind 2 (training) -> 1, 3 (qualifying) -> 2, 4 (final) -> 3, any other -> 0.
int RaceKindIndex(quint8 raceKind);

// Upper-cases a to z and ä, ö, ü; every other character, ß included, stays.
QString UpperCaseGerman(const QString& text);

// The program folder, ending with a separator.
QString GetApplicationDir();
