#pragma once
// One typed field of an AMB binary record: its type, the length of its value on the wire and the
// value in one of the record's value kinds. Threads: a field belongs to its record's thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TDataField {
public:
    enum TKind : quint8 { vkText, vkU8, vkU16, vkU32, vkS16, vkS64 };

    TDataField() = default;
    explicit TDataField(quint8 type) : FType(type) {}

    // The number of value bytes a kind holds; 0 for text (any length).
    static int Width(TKind kind);

    // Reads the value from n little-endian bytes; a value shorter than its kind is zero-extended.
    // False (and the field unchanged) when n exceeds the kind's width.
    bool SetValue(TKind kind, const quint8* bytes, int n);
    void SetInteger(TKind kind, qint64 value);
    void SetText(const QByteArray& text);

    quint8 Type() const { return FType; }
    int Length() const { return FLength; }
    TKind Kind() const { return FKind; }

    // The value as a 32-bit integer, a 64-bit integer (by way of its decimal text) or a text; the
    // default when the value does not convert (an empty text does not).
    qint32 AsInteger(qint32 fallback = 0) const;
    qint64 AsInt64(qint64 fallback = 0) const;
    QString AsString(const QString& fallback = QString()) const;

private:
    bool ToInt64(qint64& value) const;

    quint8 FType = 0;
    int FLength = 0;
    TKind FKind = vkText;
    qint64 FValue = 0;
    QByteArray FText;
};
