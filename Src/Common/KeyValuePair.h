#pragma once
// A key and its value, both fixed at construction. Threads: any.

#include <QString>

class TKeyValuePair {
public:
    TKeyValuePair(const QString& key, const QString& value) : FKey(key), FValue(value) {}
    const QString& Key() const { return FKey; }
    const QString& Value() const { return FValue; }

private:
    QString FKey;
    QString FValue;
};
