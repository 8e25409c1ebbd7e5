#pragma once
// The game's one formatter, for narrow and for 16-bit texts.
//
// printf rules with the game's string conventions:
//   narrow format: %s narrow string, %S wide (char16_t*) string, %c char, %C wide char
//   wide format:   %s wide string,   %S narrow string,           %c wide char, %C narrow char
//   both:          %ls / %lc always wide, %hs / %hc always narrow
// Flags "-+ #0", widths and precisions (also "*"), the length modifiers
// hh h l ll z j t L I I32 I64, and the conversions d i u o x X c C s S f F
// e E g G a A p %. "%n" is refused (it writes nothing and prints nothing).
// A null string prints "(null)". Wide strings go into narrow text as UTF-8;
// narrow strings go into wide text decoded as UTF-8 (Latin-1 where invalid).

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/WideString.h"

// Each writes at most capacity - 1 units and a terminating zero (nothing when
// capacity is 0) and returns the length the whole text needs.
size_t FormatTextV(char* out, size_t capacity, const char* format, va_list args);
size_t FormatText(char* out, size_t capacity, const char* format, ...);
size_t FormatWideTextV(char16_t* out, size_t capacity, const char16_t* format, va_list args);
size_t FormatWideText(char16_t* out, size_t capacity, const char16_t* format, ...);

// Unbounded forms for code that owns its result.
std::string FormatToString(const char* format, ...);
WideString FormatToWideString(const char16_t* format, ...);
std::string FormatToStringV(const char* format, va_list args);
WideString FormatToWideStringV(const char16_t* format, va_list args);
