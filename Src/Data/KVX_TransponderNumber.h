#pragma once
// A transponder number in the form the decoders send it: decimal digits without leading zeros,
// at most ten of them (a 32-bit number). Typed numbers and older rows may carry leading zeros;
// "01001" and "1001" are the same transponder. A text with other characters (a tag text with
// letters) stands for itself, without surrounding blanks.
// Threads: any (no state).

#include <QString>

class TKVX_TransponderNumber {
public:
    static constexpr int kMaxDigits = 10;

    // "01001" -> "1001", "000" -> "0", " 7 " -> "7"; any other text trimmed.
    static QString Normalized(const QString& text);
    // Whether the two texts name the same transponder (an empty text names none).
    static bool Same(const QString& a, const QString& b);
    // A number a decoder can send: digits only, at most kMaxDigits of them once leading zeros go.
    static bool Valid(const QString& text);
};
