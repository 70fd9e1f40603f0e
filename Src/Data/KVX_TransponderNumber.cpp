#include "KVX_TransponderNumber.h"

namespace {
bool AllDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

QString TKVX_TransponderNumber::Normalized(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!AllDigits(trimmed))
        return trimmed;
    qsizetype zeros = 0;
    while (zeros < trimmed.size() - 1 && trimmed[zeros] == QLatin1Char('0'))
        ++zeros;
    return trimmed.mid(zeros);
}

bool TKVX_TransponderNumber::Same(const QString& a, const QString& b) {
    const QString left = Normalized(a);
    return !left.isEmpty() && left == Normalized(b);
}

bool TKVX_TransponderNumber::Valid(const QString& text) {
    const QString number = Normalized(text);
    return AllDigits(number) && number.size() <= kMaxDigits;
}
