#pragma once
// The party's quote files of the demo: one scrambled quote file for every
// voice a created character can have (gender, personality, voice 1 or 2),
// from the readable lines of data/PartyQuotes.txt.

#include <filesystem>
#include <string>
#include <vector>

#include "demo/DemoData.h"

// The texts of one personality (0 to 8), indexed by quote kind; false with a
// message when the source does not parse.
bool ParseDemoQuotes(const std::string& source, INT32 iPersonality,
                     std::vector<std::u16string>* pTexts, std::string* pError);

bool BuildDemoQuoteFiles(const std::filesystem::path& dataDirectory, std::vector<DemoFile>* pFiles,
                         std::string* pError);
