/*
 * Stores and converts the value of one record field. SetValue decodes little-endian wire bytes
 * into an integer kind, or takes them as text. SetInteger and SetText overwrite kind, value and
 * length together. The As getters go through ToInt64, which parses text as decimal.
 */
#include "DataField.h"

int TDataField::Width(TKind kind) {
    switch (kind) {
    case vkU8:
        return 1;
    case vkU16:
    case vkS16:
        return 2;
    case vkU32:
        return 4;
    case vkS64:
        return 8;
    default:
        return 0;
    }
}

bool TDataField::SetValue(TKind kind, const quint8* bytes, int n) {
    if (n < 0)
        return false;
    if (kind == vkText) {
        SetText(QByteArray(reinterpret_cast<const char*>(bytes), n));
        return true;
    }
    if (n > Width(kind))
        return false;
    quint64 raw = 0;
    // Byte i lands at bit 8*i: the bytes 0x34 0x12 give 0x1234.
    for (int i = 0; i < n; ++i)
        raw |= quint64(bytes[i]) << (8 * i);
    qint64 value = qint64(raw);
    // Only a full two-byte S16 is sign-extended, so 0xFF 0xFF gives -1; a one-byte S16 of 0xFF
    // stays 255.
    if (kind == vkS16 && n == 2)
        value = qint16(quint16(raw));
    SetInteger(kind, value);
    // SetInteger set the length to the kind's width; this puts back the count actually read, so a
    // one-byte U32 keeps length 1.
    FLength = n;
    return true;
}

void TDataField::SetInteger(TKind kind, qint64 value) {
    FKind = kind;
    FValue = value;
    FText.clear();
    FLength = Width(kind);
}

void TDataField::SetText(const QByteArray& text) {
    FKind = vkText;
    FValue = 0;
    FText = text;
    FLength = int(text.size());
}

QString TDataField::AsString(const QString& fallback) const {
    if (FKind != vkText)
        return QString::number(FValue);
    // Latin-1 maps each byte to one character, so no byte is dropped or rejected.
    return FText.isEmpty() ? fallback : QString::fromLatin1(FText);
}

bool TDataField::ToInt64(qint64& value) const {
    if (FKind != vkText) {
        value = FValue;
        return true;
    }
    bool ok = false;
    value = FText.trimmed().toLongLong(&ok, 10);
    return ok;
}

qint64 TDataField::AsInt64(qint64 fallback) const {
    qint64 value = 0;
    return ToInt64(value) ? value : fallback;
}

qint32 TDataField::AsInteger(qint32 fallback) const {
    qint64 value = 0;
    // A value outside the 32-bit range yields the fallback rather than a truncated number.
    if (!ToInt64(value) || value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return qint32(value);
}
