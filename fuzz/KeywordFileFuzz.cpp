// The talk keyword files: the input is written as the translated keyword
// file beside a fixed English one and, split at its first byte's worth of
// lines, read again as the English file; the lists are loaded as a new game
// loads them, every word of both is translated and learned, and the lists
// are freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "npc/NPCKeywords.h"

namespace
{
// A small English list in the file's own form (UTF-16 LE, CR LF).
std::vector<uint8_t> EnglishFile()
{
    const char16_t text[] = u"\xFEFF"
                            u"English\r\nsword/blade\r\ncrypt\r\n";
    std::vector<uint8_t> bytes;
    for (size_t i = 0; text[i] != 0; ++i)
    {
        bytes.push_back(uint8_t(text[i] & 0xFF));
        bytes.push_back(uint8_t(text[i] >> 8));
    }
    return bytes;
}

void UseLists(const uint8_t* pData, size_t uiSize)
{
    KeywordList list;
    ParseKeywordFile(pData, uiSize, &list);
    for (const KeywordGroup& group : list)
        for (const WideString& word : group)
        {
            TranslateKeyword(word.c_str());
            LearnKeyword(word.c_str(), KEYWORD_OTHER);
        }
    TranslateKeyword(u"sword");
    TranslateKeyword(u"");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    const std::vector<uint8_t> english = EnglishFile();
    fuzz::WriteGameFile(ENGLISH_KEYWORDS_FILE, english.data(), english.size());
    fuzz::WriteGameFile(TRANSLATED_KEYWORDS_FILE, pData, uiSize);
    LoadTalkKeywordLists();
    UseLists(pData, uiSize);
    // The input as the English list, with no translation beside it.
    fuzz::WriteGameFile(ENGLISH_KEYWORDS_FILE, pData, uiSize);
    fuzz::RemoveGameFile(TRANSLATED_KEYWORDS_FILE);
    LoadTalkKeywordLists();
    UseLists(pData, uiSize);
    FreeTalkKeywordLists();
    ResetLearnedKeywords();
    return 0;
}
