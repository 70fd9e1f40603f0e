#pragma once
// A transponder number in the form the decoders send it: decimal digits, at most ten of them once
// leading zeros go (a 32-bit number), or the Kyosho IC-Tag's tag of eight hexadecimal digits.
// Leading zeros never count and the letters a to f are the same as A to F: "01001" and "1001",
// "00a1b2c3" and "00A1B2C3" name the same transponder. A text with other characters stands for
// itself, without surrounding blanks.
// The rule for giving a number to an entry lives here too, so that every window that stores one
// refuses the same numbers with the same message.
// Threads: any (no state); Holder and Refusal on the thread that owns the entries.

#include <QString>
#include <functional>
#include <initializer_list>

class TKVX_UserAdds;
class TKVX_UserAddsList;

class TKVX_TransponderNumber {
public:
    static constexpr int kMaxDigits = 10;
    static constexpr int kMaxTagDigits = 8;
    // What a transponder edit lets the director type: decimal and hexadecimal digits.
    static constexpr const char* kTypingPattern = "[0-9A-Fa-f]*";

    // "01001" -> "1001", "000" -> "0", " 7 " -> "7", "00a1b2c3" -> "A1B2C3"; any other text
    // trimmed.
    static QString Normalized(const QString& text);
    // Whether the two texts name the same transponder (an empty text names none).
    static bool Same(const QString& a, const QString& b);
    // Normalized(text) == normalized, without building the normalized text; normalized is a
    // result of Normalized (a list lookup normalizes the wanted number once).
    static bool Matches(const QString& text, const QString& normalized);
    // A number a decoder can send, once leading zeros go: decimal digits only, at most kMaxDigits
    // of them, or hexadecimal digits, at most kMaxTagDigits of them.
    static bool Valid(const QString& text);

    // The first entry of the lists, other than self and the entries of the person userKey (0: no
    // person), whose person carries the number in any transponder slot, compared as numbers. "0"
    // and an empty text are no transponder: nobody holds them.
    static const TKVX_UserAdds* Holder(const QString& number, std::initializer_list<const TKVX_UserAddsList*> entries,
                                       quint32 userKey, const TKVX_UserAdds* self = nullptr);

    // The text of an id in the language in use.
    using TTextLookup = std::function<QString(int id)>;
    // Why the typed number may not become a transponder of the entry self of the person userKey:
    // empty when it may. Otherwise the message to tell, from the language's texts (their English
    // wording where the language lacks them): a number no decoder sends, or one that another
    // person's entry in the lists holds (his passings would go to whichever entry is found first).
    static QString Refusal(const QString& typed, std::initializer_list<const TKVX_UserAddsList*> entries,
                           quint32 userKey, const TKVX_UserAdds* self, const TTextLookup& text);
    // The second half of it, for a number a decoder sent (a tag text with letters among them):
    // the message when another person's entry holds it, or a driver who joined by his car (named
    // as the race grid names him), else empty.
    static QString HolderRefusal(const QString& number, std::initializer_list<const TKVX_UserAddsList*> entries,
                                 quint32 userKey, const TKVX_UserAdds* self, const TTextLookup& text);
    // The message when the number could not be stored for the driver's person (his entry could
    // not be written, or his person has none any more).
    static QString NotStored(const QString& number, const QString& driver, const TTextLookup& text);
};
