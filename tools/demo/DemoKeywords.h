#pragma once
// The demo's talk keyword files (Data\Strings\English_Keywords.txt and
// translated_Keywords.txt): the words of Tobin's script and their German
// counterparts, which the game turns into the script's words when typed.

#include <string>
#include <vector>

#include "demo/DemoData.h"

// The groups of the two files, line by line (the files' first line, their
// title, is not among them).
const std::vector<std::u16string>& DemoEnglishKeywordLines();
const std::vector<std::u16string>& DemoTranslatedKeywordLines();
// A keyword file's bytes: UTF-16 little-endian with a byte-order mark, CR LF.
std::vector<UINT8> BuildKeywordFile(const std::u16string& title,
                                    const std::vector<std::u16string>& lines);
std::vector<DemoFile> BuildDemoKeywordFiles();
// The keyword files stay loose: the game reads them from disk only.
bool IsDemoKeywordFile(const std::string& gamePath);
