#pragma once
// The game texts: one table of wide strings addressed by number, loaded once
// from the game-text file at start and kept unchanged until shutdown.
//
// The file stores every text scrambled. The scrambling is defined here once
// and used by both the loader and the writer (the demo data generator and the
// tests write the file through WriteStringTable).
//
// Layout, little-endian: u32 count N (not 0), then N times: u32 L (even, at
// least 2: the text's bytes including its terminating zero), then L bytes of
// scrambled 16-bit code units.

#include <string>
#include <vector>

#include "platform/Types.h"

inline constexpr const char* STRING_TABLE_DEFAULT_PATH = "Data\\Strings\\StringData.DAT";

extern WCHAR16** gppStringList;
extern UINT32 giStringListLen;

// Turns stored code units back into plain ones in place, and the reverse.
// uiLength counts code units (the terminating zero included).
void UnscrambleText(WCHAR16* pText, UINT32 uiLength);
void ScrambleText(WCHAR16* pText, UINT32 uiLength);

// Loads the table. Every failure (no file, an empty, truncated or corrupt
// file, no memory) raises an assertion; the table is then left empty and the
// result is false, so that start-up can stop cleanly.
bool LoadStringTable(const char* zPath);
void FreeStringTable();

// The text of a number, never null: "" for a number past the table or a text
// the data set leaves empty. Either is a text the game needs and the data set
// lacks, so the first lookup of each such number is reported on the debug
// output with its number and remembered until the list is cleared.
const WCHAR16* LookUpGameText(UINT32 uiText);
// The same for a signed number (the interface's help and caption numbers);
// a negative number is no text and is not reported.
const WCHAR16* LookUpGameText(INT32 iText);
// The numbers found missing since the list was last cleared, first seen first.
const std::vector<UINT32>& MissingGameTexts();
void ClearMissingGameTexts();

// The file image of a table of texts (scrambled), and that image written to a
// file through a temporary file renamed over the old one.
std::vector<UINT8> BuildStringTableImage(const std::vector<std::u16string>& texts);
bool WriteStringTable(const char* zPath, const std::vector<std::u16string>& texts);
