/*
 * Expands printf-style formats into narrow or 16-bit text through one template, FormatCore, so
 * both kinds follow the same rules. FormatCore walks the format, parses each % directive into a
 * Spec, and hands it with the argument list to a helper for integers, floats, strings or
 * characters. Those helpers build a sign or base prefix and a body, and PadAndPut applies the
 * width and sends them to a BoundedWriter. The writer goes on counting after the buffer is full,
 * which lets the string-returning functions measure with no buffer first and then format again
 * into an exact fit. The helpers share one argument list by reference, so each directive must
 * consume exactly the arguments it names, in order.
 */
#include "platform/Format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace
{
// Collects output into a bounded buffer, counting what would not fit.
template <typename CharT> class BoundedWriter
{
  public:
    // A null buffer or a capacity of 0 is allowed: nothing is stored and only the length is
    // counted.
    BoundedWriter(CharT* out, size_t capacity) : m_pOut(out), m_capacity(capacity) {}

    // One slot is held back for the terminator. With capacity 4 and the text "hello", h, e and l
    // are stored, the other two are only counted, and the length ends at 5.
    void Put(CharT c)
    {
        if (m_pOut && m_length + 1 < m_capacity)
            m_pOut[m_length] = c;
        ++m_length;
    }
    void Repeat(CharT c, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Put(c);
    }
    // Puts the terminator after the text, or in the last slot if the text was cut, and returns the
    // uncut length. A caller sees truncation when the result is not less than the capacity.
    size_t Finish()
    {
        if (m_pOut && m_capacity > 0)
            m_pOut[m_length < m_capacity ? m_length : m_capacity - 1] = 0;
        return m_length;
    }

  private:
    CharT* m_pOut;
    size_t m_capacity;
    size_t m_length = 0;
};

enum class LengthModifier
{
    None,
    Char,
    Short,
    Long,
    LongLong,
    Size,
    IntMax,
    PtrDiff,
    LongDouble,
    Int32,
    Int64
};

// One parsed % directive. Width 0 means no padding, while precision -1 means none was given;
// precision 0 is a real value that changes how numbers and strings print.
struct Spec
{
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
    LengthModifier length = LengthModifier::None;
    char conversion = 0;
};

template <typename CharT> bool IsDigit(CharT c) { return c >= '0' && c <= '9'; }

// Reads decimal digits and leaves p on the first non-digit; with no digits the result is 0, so
// "%.f" means precision 0. Once the value reaches 100000 further digits are skipped but still
// consumed: "1234567" yields 123456, which rules out int overflow.
template <typename CharT> int ReadNumber(const CharT*& p)
{
    int value = 0;
    while (IsDigit(*p))
    {
        if (value < 100000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return value;
}

// Consumes an optional length modifier and leaves p on the conversion character. Without a
// modifier neither p nor the spec changes.
template <typename CharT> void ParseLength(const CharT*& p, Spec& spec)
{
    switch (*p)
    {
    case 'h':
        ++p;
        spec.length = LengthModifier::Short;
        if (*p == 'h')
        {
            ++p;
            spec.length = LengthModifier::Char;
        }
        break;
    case 'l':
        ++p;
        spec.length = LengthModifier::Long;
        if (*p == 'l')
        {
            ++p;
            spec.length = LengthModifier::LongLong;
        }
        break;
    case 'z':
        ++p;
        spec.length = LengthModifier::Size;
        break;
    case 'j':
        ++p;
        spec.length = LengthModifier::IntMax;
        break;
    case 't':
        ++p;
        spec.length = LengthModifier::PtrDiff;
        break;
    case 'L':
        ++p;
        spec.length = LengthModifier::LongDouble;
        break;
    case 'I':
        ++p;
        if (p[0] == '6' && p[1] == '4')
        {
            p += 2;
            spec.length = LengthModifier::Int64;
        }
        else if (p[0] == '3' && p[1] == '2')
        {
            p += 2;
            spec.length = LengthModifier::Int32;
        }
        else
        {
            spec.length = LengthModifier::Size;
        }
        break;
    default:
        break;
    }
}

// Writes spaces, prefix, zeros, body and trailing spaces in that order, with at most one kind of
// padding used. For -42, "%6d" gives three spaces and "-42", while "%06d" gives "-00042" because
// the zeros go between prefix and body. Width counts output units, so in narrow text it counts
// UTF-8 bytes, not characters.
template <typename CharT> void PadAndPut(BoundedWriter<CharT>& w, const Spec& spec,
                                         std::u32string_view prefix, std::u32string_view body,
                                         bool zeroPadAllowed)
{
    size_t total = prefix.size() + body.size();
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > total
                     ? static_cast<size_t>(spec.width) - total
                     : 0;
    // Left alignment overrides the zero flag, since zeros after a number would change its value.
    bool zeros = spec.zeroPad && !spec.leftAlign && zeroPadAllowed;
    if (!spec.leftAlign && !zeros)
        w.Repeat(' ', pad);
    for (char32_t c : prefix)
        w.Put(static_cast<CharT>(c));
    if (zeros)
        w.Repeat('0', pad);
    for (char32_t c : body)
        w.Put(static_cast<CharT>(c));
    if (spec.leftAlign)
        w.Repeat(' ', pad);
}

// Peels off the lowest digit and inserts it in front. The loop runs at least once so that 0
// becomes "0" and not an empty string.
std::u32string DigitsOf(uint64_t value, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u32string out;
    do
    {
        out.insert(out.begin(), static_cast<char32_t>(digits[value % base]));
        value /= base;
    } while (value != 0);
    return out;
}

// Fetches one integer as a sign and a 64-bit magnitude, then builds digits, precision zeros and
// prefix from those, so signed and unsigned conversions share the rest of the path.
template <typename CharT> void FormatInteger(BoundedWriter<CharT>& w, const Spec& spec,
                                             va_list& args)
{
    bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    uint64_t magnitude = 0;
    bool negative = false;
    if (isSigned)
    {
        int64_t value;
        // The type named in va_arg must have the size the caller passed, or later arguments would
        // be misread. char and short arrive promoted to int and are cut back here: "%hhd" with 300
        // prints 44.
        switch (spec.length)
        {
        case LengthModifier::Char: value = static_cast<signed char>(va_arg(args, int)); break;
        case LengthModifier::Short: value = static_cast<short>(va_arg(args, int)); break;
        case LengthModifier::Long: value = va_arg(args, long); break;
        case LengthModifier::LongLong:
        case LengthModifier::Int64: value = va_arg(args, long long); break;
        case LengthModifier::Size:
        case LengthModifier::PtrDiff: value = va_arg(args, ptrdiff_t); break;
        case LengthModifier::IntMax: value = va_arg(args, intmax_t); break;
        default: value = va_arg(args, int); break;
        }
        negative = value < 0;
        // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
        // value does not fit a signed 64-bit integer.
        magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    }
    else
    {
        switch (spec.length)
        {
        case LengthModifier::Char:
            magnitude = static_cast<unsigned char>(va_arg(args, unsigned));
            break;
        case LengthModifier::Short:
            magnitude = static_cast<unsigned short>(va_arg(args, unsigned));
            break;
        case LengthModifier::Long: magnitude = va_arg(args, unsigned long); break;
        case LengthModifier::LongLong:
        case LengthModifier::Int64: magnitude = va_arg(args, unsigned long long); break;
        case LengthModifier::Size:
        case LengthModifier::PtrDiff: magnitude = va_arg(args, size_t); break;
        case LengthModifier::IntMax: magnitude = va_arg(args, uintmax_t); break;
        default: magnitude = va_arg(args, unsigned); break;
        }
    }

    unsigned base = spec.conversion == 'o' ? 8 : (spec.conversion == 'x' || spec.conversion == 'X') ? 16 : 10;
    // An explicit precision of 0 prints no digits at all for the value 0, as in standard printf.
    std::u32string body;
    if (!(spec.precision == 0 && magnitude == 0))
        body = DigitsOf(magnitude, base, spec.conversion == 'X');
    // Precision is a minimum number of digits and does not count the sign: "%.5d" with -42 gives
    // "-00042".
    if (spec.precision > 0 && body.size() < static_cast<size_t>(spec.precision))
        body.insert(body.begin(), static_cast<size_t>(spec.precision) - body.size(), U'0');

    std::u32string prefix;
    if (negative)
        prefix = U"-";
    else if (isSigned && spec.plusSign)
        prefix = U"+";
    else if (isSigned && spec.spaceSign)
        prefix = U" ";
    // The base marker belongs to the prefix so that zero padding lands behind it: "%#06x" with 255
    // gives "0x00ff".
    if (spec.alternate && magnitude != 0 && base == 16)
        prefix += spec.conversion == 'X' ? U"0X" : U"0x";
    // For octal the marker is a leading zero of the digits, added only if there is none yet: 8
    // gives "010" and 0 stays "0". This runs after the precision step, whose zeros may already
    // supply it.
    if (spec.alternate && base == 8 && (body.empty() || body[0] != U'0'))
        body.insert(body.begin(), U'0');
    // A given precision switches zero padding off, so "%08.3d" with 5 gives five spaces and "005".
    PadAndPut(w, spec, prefix, body, spec.precision < 0);
}

template <typename CharT> void FormatFloat(BoundedWriter<CharT>& w, const Spec& spec,
                                           va_list& args)
{
    // The C library formats the number itself; only the conversion is rebuilt, so
    // no text from outside ever reaches its format string.
    char format[32];
    // At most 12 characters go into the array: the percent sign, five flags, "*.*", L, the
    // conversion and the terminator.
    size_t n = 0;
    format[n++] = '%';
    if (spec.leftAlign)
        format[n++] = '-';
    if (spec.plusSign)
        format[n++] = '+';
    if (spec.spaceSign)
        format[n++] = ' ';
    if (spec.alternate)
        format[n++] = '#';
    if (spec.zeroPad)
        format[n++] = '0';
    // Width and precision are passed as arguments. The width is always 0 here because PadAndPut
    // does the padding later.
    n += static_cast<size_t>(std::snprintf(format + n, sizeof(format) - n, "*.*"));
    if (spec.length == LengthModifier::LongDouble)
        format[n++] = 'L';
    format[n++] = spec.conversion;
    format[n] = 0;

    // 6 is the usual printf default. The cap limits how many digits a format can ask for.
    int precision = spec.precision < 0 ? 6 : spec.precision;
    if (precision > 400)
        precision = 400;
    char buffer[512];
    int written;
    // long double and double are passed differently in a variable argument list, so the fetch must
    // follow the L modifier.
    if (spec.length == LengthModifier::LongDouble)
        written = std::snprintf(buffer, sizeof(buffer), format, 0, precision,
                                va_arg(args, long double));
    else
        written = std::snprintf(buffer, sizeof(buffer), format, 0, precision,
                                va_arg(args, double));
    std::u32string body;
    // snprintf returns the length it needed, which can exceed the buffer, or a negative value on
    // error. Both bounds keep the loop within what was written.
    for (int i = 0; i < written && i < static_cast<int>(sizeof(buffer)) - 1; ++i)
        body += static_cast<char32_t>(static_cast<unsigned char>(buffer[i]));
    // Padding with zeros must go after the sign: split it off.
    std::u32string prefix;
    if (!body.empty() && (body[0] == U'-' || body[0] == U'+' || body[0] == U' '))
    {
        prefix = body.substr(0, 1);
        body.erase(0, 1);
    }
    // Infinity and NaN start with a letter and are padded with spaces even under the zero flag.
    bool finite = !body.empty() && body[0] >= U'0' && body[0] <= U'9';
    PadAndPut(w, spec, prefix, body, finite);
}

// Decodes a string argument into code units of the output type.
template <typename CharT> std::u32string StringUnits(const char* text, int precision);
// Narrow to narrow copies bytes unchanged, going through unsigned char so that bytes above 127 do
// not turn into huge 32-bit values.
template <> std::u32string StringUnits<char>(const char* text, int precision)
{
    std::u32string out;
    for (size_t i = 0; text[i] != 0 && (precision < 0 || out.size() < static_cast<size_t>(precision)); ++i)
        out += static_cast<char32_t>(static_cast<unsigned char>(text[i]));
    return out;
}
// Precision limits the input bytes before decoding, not the 16-bit units produced. strnlen stops
// at that limit, so a text with a precision needs no terminator within it.
template <> std::u32string StringUnits<char16_t>(const char* text, int precision)
{
    size_t length = precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(precision));
    WideString wide = FromUtf8(std::string_view(text, length));
    return std::u32string(wide.begin(), wide.end());
}
template <typename CharT> std::u32string StringUnits(const char16_t* text, int precision);
template <> std::u32string StringUnits<char16_t>(const char16_t* text, int precision)
{
    std::u32string out;
    for (size_t i = 0; text[i] != 0 && (precision < 0 || out.size() < static_cast<size_t>(precision)); ++i)
        out += text[i];
    return out;
}
// Precision counts 16-bit input units here, while width later counts the UTF-8 bytes. One é under
// "%5.1S" is a single unit but two bytes, so three spaces are added.
template <> std::u32string StringUnits<char>(const char16_t* text, int precision)
{
    size_t length = 0;
    while (text[length] != 0 && (precision < 0 || length < static_cast<size_t>(precision)))
        ++length;
    std::string narrow = ToUtf8(WideStringView(text, length));
    std::u32string out;
    for (char c : narrow)
        out += static_cast<char32_t>(static_cast<unsigned char>(c));
    return out;
}

// Converts a string argument to output units and pads it with spaces only; the zero flag has no
// effect. The precision cuts the null text too, so "%.3s" with a null pointer prints "(nu".
template <typename CharT> void FormatString(BoundedWriter<CharT>& w, const Spec& spec, bool wide,
                                            va_list& args)
{
    static const char kNull[] = "(null)";
    std::u32string body;
    if (wide)
    {
        const char16_t* text = va_arg(args, const char16_t*);
        body = text ? StringUnits<CharT>(text, spec.precision) : StringUnits<CharT>(kNull, spec.precision);
    }
    else
    {
        const char* text = va_arg(args, const char*);
        body = StringUnits<CharT>(text ? text : kNull, spec.precision);
    }
    PadAndPut(w, spec, U"", body, false);
}

template <typename CharT> void FormatCharacter(BoundedWriter<CharT>& w, const Spec& spec,
                                               bool wide, va_list& args)
{
    // Narrow and 16-bit characters are both promoted to int when passed as variable arguments, so
    // one fetch serves both.
    int value = va_arg(args, int);
    std::u32string body;
    if (wide)
    {
        char16_t unit[2] = {static_cast<char16_t>(value), 0};
        // Going through StringUnits gives a wide character in narrow text its UTF-8 form, which
        // can be several bytes.
        body = StringUnits<CharT>(unit, -1);
        if (body.empty())
            body = U"";
        // StringUnits stops at a zero, so a zero character would vanish. It is put back and counts
        // as one unit of output.
        if (unit[0] == 0)
            body.assign(1, U'\0');
    }
    else
    {
        // The byte value is used directly as the unit, without UTF-8 decoding: 0xE9 in wide text
        // becomes U+00E9.
        body.assign(1, static_cast<char32_t>(static_cast<unsigned char>(value)));
    }
    PadAndPut(w, spec, U"", body, false);
}

// True when a %s of this format, with its length modifier, takes a wide string.
template <typename CharT> bool TakesWide(const Spec& spec, bool upper)
{
    if (spec.length == LengthModifier::Long)
        return true;
    if (spec.length == LengthModifier::Short)
        return false;
    bool wideFormat = sizeof(CharT) == 2;
    return upper ? !wideFormat : wideFormat;
}

// Runs the whole format in one pass and returns the full length. A null format gives an empty
// text.
template <typename CharT> size_t FormatCore(CharT* out, size_t capacity, const CharT* format,
                                            va_list args)
{
    BoundedWriter<CharT> w(out, capacity);
    if (!format)
        return w.Finish();
    va_list ap;
    // va_list can be an array type, which decays to a pointer as a parameter. The local copy is a
    // true va_list that helpers can take by reference, and the caller's list is left where it was.
    va_copy(ap, args);
    for (const CharT* p = format; *p != 0;)
    {
        if (*p != '%')
        {
            w.Put(*p++);
            continue;
        }
        // The start is kept so that a directive that cannot be used can be printed back unchanged.
        const CharT* start = p++;
        if (*p == '%')
        {
            w.Put('%');
            ++p;
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, before the width, so
        // "%08d" yields the zero flag and width 8.
        for (bool flags = true; flags;)
        {
            switch (*p)
            {
            case '-': spec.leftAlign = true; ++p; break;
            case '+': spec.plusSign = true; ++p; break;
            case ' ': spec.spaceSign = true; ++p; break;
            case '#': spec.alternate = true; ++p; break;
            case '0': spec.zeroPad = true; ++p; break;
            default: flags = false; break;
            }
        }
        if (*p == '*')
        {
            ++p;
            spec.width = va_arg(ap, int);
            // A negative width argument means left alignment with its absolute value. INT32_MIN
            // has no positive counterpart in int and becomes 0.
            if (spec.width < 0)
            {
                spec.leftAlign = true;
                spec.width = spec.width == INT32_MIN ? 0 : -spec.width;
            }
            if (spec.width > 100000)
                spec.width = 100000;
        }
        else
        {
            spec.width = ReadNumber(p);
        }
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                ++p;
                spec.precision = va_arg(ap, int);
                // A negative precision argument counts as no precision given.
                if (spec.precision < 0)
                    spec.precision = -1;
            }
            else
            {
                spec.precision = ReadNumber(p);
            }
        }
        ParseLength(p, spec);
        CharT conversion = *p;
        if (conversion == 0)
        {
            // A lone '%' at the end is printed as it stands.
            for (const CharT* q = start; q < p; ++q)
                w.Put(*q);
            break;
        }
        ++p;
        // A unit outside ASCII could turn into a valid letter when cut to char. The '?' sends it
        // to the default case instead.
        spec.conversion = conversion < 128 ? static_cast<char>(conversion) : '?';
        switch (spec.conversion)
        {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            FormatInteger(w, spec, ap);
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            FormatFloat(w, spec, ap);
            break;
        case 's': case 'S':
            FormatString(w, spec, TakesWide<CharT>(spec, spec.conversion == 'S'), ap);
            break;
        case 'c': case 'C':
            FormatCharacter(w, spec, TakesWide<CharT>(spec, spec.conversion == 'C'), ap);
            break;
        // Pointers print as upper-case hex without a base marker, filled with zeros to the full
        // pointer size: 0x1234 gives 0000000000001234 where pointers have 8 bytes.
        case 'p':
        {
            Spec pointerSpec = spec;
            pointerSpec.conversion = 'X';
            pointerSpec.length = LengthModifier::Size;
            pointerSpec.precision = static_cast<int>(sizeof(void*) * 2);
            uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
            PadAndPut(w, pointerSpec, U"",
                      [&] {
                          std::u32string digits = DigitsOf(value, 16, true);
                          digits.insert(digits.begin(), sizeof(void*) * 2 - digits.size(), U'0');
                          return digits;
                      }(),
                      false);
            break;
        }
        // The pointer is still fetched, so the directives after it read their own arguments.
        case 'n':
            (void)va_arg(ap, void*);
            break;
        default:
            // An unknown conversion is printed as it stands.
            for (const CharT* q = start; q < p; ++q)
                w.Put(*q);
            break;
        }
    }
    va_end(ap);
    return w.Finish();
}
} // namespace

size_t FormatTextV(char* out, size_t capacity, const char* format, va_list args)
{
    return FormatCore<char>(out, capacity, format, args);
}

size_t FormatText(char* out, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t length = FormatTextV(out, capacity, format, args);
    va_end(args);
    return length;
}

size_t FormatWideTextV(char16_t* out, size_t capacity, const char16_t* format, va_list args)
{
    return FormatCore<char16_t>(out, capacity, format, args);
}

size_t FormatWideText(char16_t* out, size_t capacity, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t length = FormatWideTextV(out, capacity, format, args);
    va_end(args);
    return length;
}

// Formats twice: the first pass has no buffer and yields the length, the second fills a string of
// exactly that size. The first pass works on a copy so that args is still at its start for the
// second.
std::string FormatToStringV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    size_t length = FormatTextV(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(length, '\0');
    // The capacity includes the terminator, which lands on the string's own closing zero: "abc"
    // has length 3 and is written with capacity 4.
    FormatTextV(out.data(), length + 1, format, args);
    return out;
}

// Same two passes as the narrow form, with the length counted in 16-bit units.
WideString FormatToWideStringV(const char16_t* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    size_t length = FormatWideTextV(nullptr, 0, format, copy);
    va_end(copy);
    WideString out(length, u'\0');
    FormatWideTextV(out.data(), length + 1, format, args);
    return out;
}

std::string FormatToString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatToStringV(format, args);
    va_end(args);
    return out;
}

WideString FormatToWideString(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    WideString out = FormatToWideStringV(format, args);
    va_end(args);
    return out;
}
