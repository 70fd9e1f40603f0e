#pragma once
// The peer text message: ordered name/value pairs, sent as name "=" value "|" per pair and CR LF
// at the end, with "/", "=", "|", LF and CR escaped. Every message starts with "@MessageId" and a
// program-wide running number. Threads: one message belongs to one thread at a time; the
// running number is shared and atomic.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TNet_TextMessage {
public:
    // Escaping on; the first pair is "@MessageId" with the next running number.
    TNet_TextMessage();

    void Clear();
    void Add(const QString& name, const QString& value);
    void AddInt(const QString& name, qint32 value);
    void AddInt64(const QString& name, qint64 value);
    void AddBool(const QString& name, bool value);

    // The value of the first pair whose name matches ignoring the case of ASCII letters.
    QString GetValue(const QString& name, const QString& defaultValue = {}) const;
    // The value read as a decimal integer; the default when missing or not a number.
    qint32 GetInt(const QString& name, qint32 defaultValue) const;

    QString ToText() const;
    // The text form in the peers' 8-bit code page.
    QByteArray ToBytes() const;
    // Replaces every pair by those read from the text.
    void Parse(const QString& text);

    int Count() const { return int(FNames.size()); }
    const QString& Name(int i) const { return FNames[i]; }
    const QString& Value(int i) const { return FValues[i]; }
    bool Encode() const { return FEncode; }
    void SetEncode(bool encode) { FEncode = encode; }

    static QString Escape(const QString& text);
    // The receiving side's reading of the escapes (not a strict inverse: "/s" gives a "/" that
    // joins with a following s, e, i, c or n).
    static QString Unescape(const QString& text);

private:
    void ReadPair(const QString& part);

    QStringList FNames;
    QStringList FValues;
    bool FEncode = true;
};
