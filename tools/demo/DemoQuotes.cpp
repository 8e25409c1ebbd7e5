/*
 * Turns the readable PartyQuotes.txt into the quote files of nine personalities. The source is
 * read once but parsed anew for each personality, since its {idle} and {answer} marks stand for
 * texts that differ between them. Each parsed set is encoded once and stored under four names, two
 * genders by two voices, which makes 36 files.
 */
#include "demo/DemoQuotes.h"

#include <cstdio>
#include <sstream>

#include "demo/DemoTexts.h"
#include "platform/WideString.h"
#include "ui/TextDatabase.h"

namespace
{
constexpr INT32 QUOTE_KINDS = 146;
constexpr const char* PERSONALITIES[] = {"aggr", "intell", "burly", "chaos", "cun",
                                         "ecc",  "kind",   "laid",  "loner"};
constexpr const char* IDLE_MARK = "{idle}";
constexpr const char* ANSWER_MARK = "{answer}";
// The game drops the last stored unit of a quote.
constexpr char16_t QUOTE_END = u'\n';

// A trailing tab adds no empty field, so a kind followed by a tab and no text counts as one field
// and is refused by the parser.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

bool ParseKind(const std::string& text, INT32* piKind)
{
    // Checking for digits and length first means stoi cannot throw. "145" passes, while "146" and
    // "0145" fail.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 3)
        return false;
    *piKind = std::stoi(text);
    return *piKind < QUOTE_KINDS;
}
} // namespace

bool ParseDemoQuotes(const std::string& source, INT32 iPersonality,
                     std::vector<std::u16string>* pTexts, std::string* pError)
{
    // Kinds the source does not list keep an empty text.
    pTexts->assign(QUOTE_KINDS, std::u16string());
    std::string idle;
    std::string answer;
    std::vector<std::pair<INT32, std::string>> lines;
    std::istringstream in(source);
    std::string line;
    for (INT32 iLine = 1; std::getline(in, line); ++iLine)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = SplitTabs(line);
        INT32 iKind = 0;
        if (fields.size() == 2 && ParseKind(fields[0], &iKind))
            lines.emplace_back(iKind, fields[1]);
        else if (fields.size() == 3 && (fields[1] == "idle" || fields[1] == "answer"))
        {
            // A line for another personality is valid but skipped. If one repeats, the last
            // counts.
            if (fields[0] == PERSONALITIES[iPersonality])
                (fields[1] == "idle" ? idle : answer) = fields[2];
        }
        else
        {
            *pError = "PartyQuotes.txt: line " + std::to_string(iLine) + " does not parse";
            return false;
        }
    }
    // Marks are replaced after the whole source is read, so an idle or answer line may follow its
    // use. A mark must be the entire text, and a later line for the same kind wins.
    for (auto& [iKind, text] : lines)
    {
        const std::string& shown = text == IDLE_MARK ? idle : text == ANSWER_MARK ? answer : text;
        (*pTexts)[static_cast<size_t>(iKind)] = FromUtf8(shown);
    }
    return true;
}

bool BuildDemoQuoteFiles(const std::filesystem::path& dataDirectory, std::vector<DemoFile>* pFiles,
                         std::string* pError)
{
    std::string source;
    if (!ReadTextFile(dataDirectory / "PartyQuotes.txt", &source, pError))
        return false;
    for (INT32 iPersonality = 0; iPersonality < static_cast<INT32>(std::size(PERSONALITIES));
         ++iPersonality)
    {
        std::vector<std::u16string> texts;
        if (!ParseDemoQuotes(source, iPersonality, &texts, pError))
            return false;
        for (std::u16string& text : texts)
            text.push_back(QUOTE_END);
        const std::vector<UINT8> image = BuildMSGStringFileImage(texts, true);
        for (const char cGender : {'f', 'm'})
            for (INT32 iVoice = 1; iVoice <= 2; ++iVoice)
            {
                char zPath[64];
                // Personality 0, female, voice 1 gives f_aggr10.MSG.
                std::snprintf(zPath, sizeof(zPath), "Data\\Quotes\\PCs\\%c_%s%d0.MSG", cGender,
                              PERSONALITIES[iPersonality], iVoice);
                pFiles->push_back({zPath, image});
            }
    }
    return true;
}
