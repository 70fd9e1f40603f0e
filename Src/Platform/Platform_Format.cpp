#include "Platform_Format.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <optional>
#include <string>

namespace {
constexpr int kMaxWidth = 1024; // width and precision beyond this are taken as a malformed directive

struct TDirective {
    QString flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
};

bool IsFlag(QChar c) {
    return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#';
}

bool IsConversion(QChar c) {
    switch (c.unicode()) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 's':
    case 'f':
    case 'e':
    case 'g':
        return true;
    default:
        return false;
    }
}

// Reads a run of digits at pos; -1 when there is none or it is too large.
int ReadNumber(const QString& text, qsizetype& pos) {
    qint64 value = -1;
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
        value = (value < 0 ? 0 : value * 10) + (text.at(pos).unicode() - '0');
        if (value > kMaxWidth)
            value = kMaxWidth + 1;
        ++pos;
    }
    return value > kMaxWidth ? -2 : int(value);
}

// Numbers go through the C library with the "C" numeric locale, so the decimal point is always ".".
std::string CFormat(const std::string& spec, auto value) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const locale_t previous = cLocale ? uselocale(cLocale) : locale_t(nullptr);
    std::string out;
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n > 0) {
        out.resize(size_t(n) + 1);
        std::snprintf(out.data(), out.size(), spec.c_str(), value);
        out.resize(size_t(n));
    }
    if (previous)
        uselocale(previous);
    return out;
}

std::string Spec(const TDirective& d, const char* length, char conversion) {
    std::string spec = "%";
    for (const QChar flag : d.flags) {
        // Flags that C leaves undefined for a conversion are dropped: "#" for decimals, sign flags for unsigned.
        const bool decimal = conversion == 'd' || conversion == 'u';
        const bool isUnsigned = conversion == 'u' || conversion == 'X';
        if ((flag == '#' && decimal) || ((flag == '+' || flag == ' ') && isUnsigned))
            continue;
        spec += char(flag.unicode());
    }
    if (d.width >= 0)
        spec += std::to_string(d.width);
    if (d.precision >= 0) {
        spec += '.';
        spec += std::to_string(d.precision);
    }
    spec += length;
    spec += conversion;
    return spec;
}

QString Pad(const QString& text, const TDirective& d) {
    if (d.width <= text.size())
        return text;
    return d.flags.contains('-') ? text.leftJustified(d.width) : text.rightJustified(d.width);
}

// The formatted argument, or nothing when the argument does not suit the directive.
std::optional<QString> FormatOne(const TDirective& d, const TFormatArg& arg) {
    const auto& value = arg.Value();
    switch (d.conversion.unicode()) {
    case 'd':
    case 'i':
        if (const qint64* v = std::get_if<qint64>(&value))
            return QString::fromStdString(CFormat(Spec(d, "ll", 'd'), static_cast<long long>(*v)));
        return std::nullopt;
    case 'u':
    case 'x':
    case 'X':
        if (const qint64* v = std::get_if<qint64>(&value)) {
            // A negative 32-bit value shows as its 32-bit two's complement, as the program's integers are.
            const quint64 u = (*v < 0 && *v >= -0x80000000LL) ? quint64(quint32(qint32(*v))) : quint64(*v);
            // Hexadecimal digits are upper case with either letter.
            const char c = d.conversion == 'u' ? 'u' : 'X';
            return QString::fromStdString(CFormat(Spec(d, "ll", c), static_cast<unsigned long long>(u)));
        }
        return std::nullopt;
    case 'f':
    case 'e':
    case 'g':
        if (const double* v = std::get_if<double>(&value))
            return QString::fromStdString(CFormat(Spec(d, "", char(d.conversion.unicode())), *v));
        return std::nullopt;
    case 's':
        if (const QString* v = std::get_if<QString>(&value)) {
            return Pad(d.precision >= 0 ? v->left(d.precision) : *v, d);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
} // namespace

QString SafeFormat(const QString& format, const QList<TFormatArg>& args) {
    QString out;
    out.reserve(format.size() + 16);
    qsizetype argIndex = 0;
    qsizetype pos = 0;
    while (pos < format.size()) {
        const QChar c = format.at(pos);
        if (c != '%') {
            out += c;
            ++pos;
            continue;
        }
        const qsizetype start = pos++;
        if (pos < format.size() && format.at(pos) == '%') {
            out += '%';
            ++pos;
            continue;
        }
        TDirective d;
        while (pos < format.size() && IsFlag(format.at(pos)))
            d.flags += format.at(pos++);
        bool malformed = false;
        d.width = ReadNumber(format, pos);
        if (d.width == -2)
            malformed = true;
        if (!malformed && pos < format.size() && format.at(pos) == '.') {
            ++pos;
            d.precision = ReadNumber(format, pos);
            if (d.precision == -2)
                malformed = true;
            else if (d.precision < 0)
                d.precision = 0; // "%.d" means precision 0, as in C
        }
        if (malformed || pos >= format.size() || !IsConversion(format.at(pos))) {
            // Not a directive: its text so far stands as it is, and the scan goes on after it.
            out += format.mid(start, pos - start);
            continue;
        }
        d.conversion = format.at(pos++);
        const QString directive = format.mid(start, pos - start);
        if (argIndex >= args.size()) {
            out += directive;
            continue;
        }
        const std::optional<QString> text = FormatOne(d, args.at(argIndex++));
        out += text ? *text : directive;
    }
    return out;
}
