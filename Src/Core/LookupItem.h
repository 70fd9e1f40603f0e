#pragma once
// A number with a text. Threads: as its owner.

#include <QString>
#include <QtGlobal>

class TLookupItem {
public:
    quint32 Number = 0;
    QString Text;
};
