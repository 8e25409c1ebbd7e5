/*
 * Turns two fixed word lists into the bytes of the keyword files: BuildDemoKeywordFiles passes
 * each list with its title through BuildKeywordFile.
 */
#include "demo/DemoKeywords.h"

#include "npc/NPCKeywords.h"

namespace
{
constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;
} // namespace

const std::vector<std::u16string>& DemoEnglishKeywordLines()
{
    static const std::vector<std::u16string> lines = {
        u"rumours/rumors/news", u"crypt/tomb", u"yes/no", u"bye/farewell", u"trade/wares",
    };
    return lines;
}

// The groups stand in the order of the English list, Gruft/Grab at the place of crypt/tomb; keep
// both lists in step when adding one.
const std::vector<std::u16string>& DemoTranslatedKeywordLines()
{
    static const std::vector<std::u16string> lines = {
        u"Gerüchte/Geruechte/Neuigkeiten",
        u"Gruft/Grab",
        u"ja/nein",
        u"tschüss/lebwohl",
        u"Handel/Waren",
    };
    return lines;
}

std::vector<UINT8> BuildKeywordFile(const std::u16string& title,
                                    const std::vector<std::u16string>& lines)
{
    std::u16string text(1, BYTE_ORDER_MARK);
    text += title + u"\r\n";
    for (const std::u16string& line : lines)
        text += line + u"\r\n";
    std::vector<UINT8> bytes;
    bytes.reserve(text.size() * 2);
    // Each 16-bit unit goes out low byte first: ü, 0x00FC, becomes FC 00, and the leading mark
    // becomes FF FE.
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<UINT8>(c & 0xFF));
        bytes.push_back(static_cast<UINT8>(c >> 8));
    }
    return bytes;
}

std::vector<DemoFile> BuildDemoKeywordFiles()
{
    return {
        {ENGLISH_KEYWORDS_FILE, BuildKeywordFile(u"English keywords", DemoEnglishKeywordLines())},
        {TRANSLATED_KEYWORDS_FILE,
         BuildKeywordFile(u"Deutsche Schlüsselwörter", DemoTranslatedKeywordLines())}};
}

// The match is exact, so a path with other letter case or separators gives false.
bool IsDemoKeywordFile(const std::string& gamePath)
{
    return gamePath == ENGLISH_KEYWORDS_FILE || gamePath == TRANSLATED_KEYWORDS_FILE;
}
