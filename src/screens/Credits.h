#pragma once
// The credits screen (row 9 of the screen table): the lines of
// "Data\Options\Credits.txt" scroll up over a picture, one pixel every
// 35 ms, until the last has left the screen or a key or click ends it.

#include <string>
#include <vector>

#include "platform/Types.h"

inline constexpr const char* CREDITS_FILE = "Data\\Options\\Credits.txt";
inline constexpr INT32 CREDITS_LINE_SIZE = 128;
inline constexpr INT32 CREDITS_STEP_MS = 35;
inline constexpr INT32 CREDITS_START_Y = 479;
inline constexpr INT32 CREDITS_LEFT_COLUMN_END = 310;
inline constexpr INT32 CREDITS_RIGHT_COLUMN = 330;

enum class CreditKind : UINT8
{
    Heading,
    TwoColumns,
    Single,
    Blank,
};

struct CreditLine
{
    CreditKind kind;
    INT32 iWidth; // of the (left) text in its font
    INT32 iHeight;
    std::u16string text;
    std::u16string right;
};

// The kept lines of a credits file; an empty list when it cannot be opened.
std::vector<CreditLine> ReadCreditLines(const char* zPath);
// One line as the table of kinds keeps it; false for a comment.
bool MakeCreditLine(const std::u16string& line, CreditLine* pLine);

bool CreditsScreenLoad();
void CreditsScreenHandle();
bool CreditsScreenUnload(bool fFinish);
const std::vector<CreditLine>& CreditsLines();
// The y of the first line on screen and its index.
INT32 CreditsTopY();
size_t CreditsFirstLine();
