#pragma once
// 16-bit strings: the game's texts are char16_t throughout. UTF-8 appears
// only at the edges (log lines, window title, message boxes).

#include <cstddef>
#include <string>
#include <string_view>

using WideString = std::u16string;
using WideStringView = std::u16string_view;

size_t WideLength(const char16_t* text);

// Copies at most capacity - 1 characters and always terminates (capacity > 0).
void WideCopy(char16_t* destination, size_t capacity, const char16_t* source);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(WideStringView text);

// UTF-8 to UTF-16; a byte that does not start a valid sequence is taken as
// Latin-1, so any narrow file name converts without loss of length.
WideString FromUtf8(std::string_view text);

// Narrow to wide, byte by byte (Latin-1), as for the game's ASCII names.
WideString WidenAscii(std::string_view text);
