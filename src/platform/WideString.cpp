/*
 * Converts text between 16-bit strings and UTF-8, and measures and copies 16-bit strings that may
 * be null. ToUtf8 joins surrogate pairs into code points and hands them to AppendUtf8. FromUtf8
 * goes the other way, asking Utf8SequenceAt for a checked sequence at each position and widening a
 * single byte when there is none.
 */
#include "platform/WideString.h"

size_t WideLength(const char16_t* text)
{
    if (!text)
        return 0;
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// A null source gives an empty string, so the destination is terminated whenever it has room for
// one character.
void WideCopy(char16_t* destination, size_t capacity, const char16_t* source)
{
    if (!destination || capacity == 0)
        return;
    size_t i = 0;
    if (source)
    {
        // Testing i + 1 keeps the last slot for the terminator: with capacity 4, "abcdef" is cut
        // to "abc".
        for (; i + 1 < capacity && source[i] != 0; ++i)
            destination[i] = source[i];
    }
    destination[i] = 0;
}

namespace
{
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8SequenceAt(std::string_view text, size_t i, char32_t& code)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // The top bits of the lead byte give the length: 110 means 2, 1110 means 3, 11110 means 4. A
    // lone continuation byte (10) fits none and gives 0.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                  : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    if (length == 1)
    {
        code = lead;
        return 1;
    }
    // Masks off the length bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    code = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, the least code that needs that many bytes. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

std::string ToUtf8(WideStringView text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            unit = 0xFFFD;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

WideString FromUtf8(std::string_view text)
{
    WideString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        char32_t code = 0;
        size_t length = Utf8SequenceAt(text, i, code);
        if (length == 0)
        {
            // Steps over one byte, not the whole failed sequence, so a valid one starting at the
            // next byte is still found.
            out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
        {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

WideString WidenAscii(std::string_view text)
{
    WideString out;
    out.reserve(text.size());
    for (char c : text)
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}
