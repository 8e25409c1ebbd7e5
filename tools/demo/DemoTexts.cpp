/*
 * Turns the demo's text sources into a numbered list of strings and the bytes of the keyboard
 * file. Both parsers split their source into lines, and a bad line stops them with false and a
 * message giving its number. The string source must give its @count before any text, since that
 * line sizes the list which the numbered lines then fill.
 */
#include "demo/DemoTexts.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/InputMapper.h"
#include "platform/WideString.h"

namespace
{
constexpr UINT32 MAX_STRING_COUNT = 65536;

// Blank lines are kept, so an index plus one is the line number in the source; a newline at the
// very end adds no extra line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream(text);
    while (std::getline(stream, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The whole text must be digits that fit a UINT32: from_chars takes no plus sign or leading space,
// "12x" leaves a rest, and an overflow sets error.
bool ParseNumber(const std::string& text, UINT32* puiValue)
{
    if (text.empty())
        return false;
    auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), *puiValue);
    return error == std::errc() && pEnd == text.data() + text.size();
}

bool Unescape(const std::string& text, std::string* pOut)
{
    pOut->clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            pOut->push_back(text[i]);
            continue;
        }
        // Steps on to the character after the backslash; a text that ends in a lone backslash has
        // none and is refused.
        if (++i == text.size())
            return false;
        if (text[i] == 'n')
            pOut->push_back('\n');
        else if (text[i] == '\\')
            pOut->push_back('\\');
        else
            return false;
    }
    return true;
}

std::string LineError(size_t uiLine, const std::string& what)
{
    return "StringData.txt line " + std::to_string(uiLine + 1) + ": " + what;
}

} // namespace

bool ReadTextFile(const std::filesystem::path& path, std::string* pText, std::string* pError)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        *pError = "cannot read " + path.string();
        return false;
    }
    pText->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool ParseDemoStrings(const std::string& source, std::vector<std::u16string>* pTexts,
                      std::string* pError)
{
    std::vector<std::string> lines = SplitLines(source);
    std::vector<bool> given;
    pTexts->clear();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("@count ", 0) == 0)
        {
            UINT32 uiCount = 0;
            // A count of 0 is refused, so a non-empty list can serve as the sign that @count was
            // already seen.
            if (!pTexts->empty() || !ParseNumber(line.substr(7), &uiCount) || uiCount == 0 ||
                uiCount > MAX_STRING_COUNT)
            {
                *pError = LineError(i, "a count from 1 to 65536, given once, first");
                return false;
            }
            // A number no line gives stays empty: the game reports it when
            // it is looked up, where a stand-in text would hide the gap.
            pTexts->assign(uiCount, std::u16string());
            given.assign(uiCount, false);
            continue;
        }
        size_t tab = line.find('\t');
        UINT32 uiNumber = 0;
        if (tab == std::string::npos || !ParseNumber(line.substr(0, tab), &uiNumber))
        {
            *pError = LineError(i, "expected a text number, a tab and the text");
            return false;
        }
        // Before @count the list is empty, so any number fails here; with a count of 10 the last
        // valid number is 9.
        if (uiNumber >= pTexts->size())
        {
            *pError = LineError(i, "text number outside the @count given before it");
            return false;
        }
        // Tracked apart from the texts because a line may give an empty text, which must still
        // count as given.
        if (given[uiNumber])
        {
            *pError = LineError(i, "text " + std::to_string(uiNumber) + " given twice");
            return false;
        }
        std::string text;
        if (!Unescape(line.substr(tab + 1), &text))
        {
            *pError = LineError(i, "only \\n and \\\\ may follow a backslash");
            return false;
        }
        (*pTexts)[uiNumber] = FromUtf8(text);
        given[uiNumber] = true;
    }
    if (pTexts->empty())
    {
        *pError = "StringData.txt: no @count line";
        return false;
    }
    return true;
}

bool LoadDemoStrings(const std::filesystem::path& path, std::vector<std::u16string>* pTexts,
                     std::string* pError)
{
    std::string source;
    return ReadTextFile(path, &source, pError) && ParseDemoStrings(source, pTexts, pError);
}

bool BuildKeyboardIni(const std::string& source, std::vector<UINT8>* pBytes, std::string* pError)
{
    pBytes->clear();
    std::vector<std::string> lines = SplitLines(source);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::u16string line = FromUtf8(lines[i]);
        // Blank lines and those starting with * skip the parser but are still written; the length
        // limit holds for them too.
        bool fComment = line.empty() || line[0] == u'*';
        KeyBinding binding;
        if (line.size() >= KEYBOARD_INI_LINE_MAX ||
            (!fComment && !ParseKeyboardIniLine(line.c_str(), &binding)))
        {
            *pError = "MGSKeyboard.ini line " + std::to_string(i + 1) + " gives no key binding";
            return false;
        }
        line += u"\r\n";
        for (char16_t unit : line)
        {
            // UTF-16 with the low byte first: the letter A becomes 41 00 in hex. No byte order
            // mark is put in front.
            pBytes->push_back(static_cast<UINT8>(unit & 0xFF));
            pBytes->push_back(static_cast<UINT8>(unit >> 8));
        }
    }
    return true;
}
