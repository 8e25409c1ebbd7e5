#pragma once
// The game texts and the default key map, from their readable sources.
//
// StringData.txt (UTF-8): "@count N" gives the size of the table; every
// other line that is neither empty nor a comment ("#" first) is a text
// number, a tab and the text, with "\n" for a line break and "\\" for a
// backslash. Numbers without a line get a visible placeholder ("<1234>")
// so that a missing text shows where it is used.
//
// MGSKeyboard.ini (UTF-8) is the key file as the game reads it; it is
// written as 16-bit little-endian characters, each line ended by CR LF.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Types.h"

bool ParseDemoStrings(const std::string& source, std::vector<std::u16string>* pTexts,
                      std::string* pError);
bool LoadDemoStrings(const std::filesystem::path& path, std::vector<std::u16string>* pTexts,
                     std::string* pError);

// The key file's bytes; false when a line that is not a comment gives no
// binding (a mistyped key name would otherwise be dropped silently).
bool BuildKeyboardIni(const std::string& source, std::vector<UINT8>* pBytes, std::string* pError);

bool ReadTextFile(const std::filesystem::path& path, std::string* pText, std::string* pError);
