/*
 * Measures the spoken lines of the conversation scripts and writes two text files from the result.
 * WriteNPCScriptReport walks the script folder, loads one script at a time, lets CheckScript add
 * to the totals and to two growing texts, and frees the script before the next. Both texts stay in
 * memory until the walk ends and are then written whole. Line counts come from the message box
 * unless SetReportLineCounter has put in a counter, which must happen before the run.
 */
#include "npc/NPCScriptReport.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "mainscreen/MGSTextBox.h"
#include "npc/NPCScript.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/WideString.h"

namespace
{
constexpr const char* SCRIPT_PATTERN = "Data\\NPC Scripts\\*.nsf";
constexpr const char* SCRIPT_FOLDER_FORMAT = "Data\\NPC Scripts\\%s";
constexpr UINT32 MESSAGE_PALETTE = 0;
constexpr UINT32 DATE_SIZE = 128;
constexpr UINT32 PATH_SIZE = 300;

// Empty by default. When set, it replaces the message box altogether, including the closing
// message of the run.
ReportLineCounter s_counter;

UINT32 MessageBoxLines(const char16_t* wzText)
{
    const INT32 iBuffer = MGSTextBoxDefaultBuffer();
    const UINT32 uiBefore = MGSTextBoxLinesUsed(iBuffer);
    MGSTextBoxAddMessage(MESSAGE_PALETTE, wzText, iBuffer, MGSTextBoxWidth(), false);
    const UINT32 uiAfter = MGSTextBoxLinesUsed(iBuffer);
    // The box reports only its total, so the difference is the height of this text: 40 before and
    // 43 after gives 3. If the total did not rise, the text still counts as one line.
    return uiAfter > uiBefore ? uiAfter - uiBefore : 1;
}

UINT32 CountLines(const char16_t* wzText)
{
    return s_counter ? s_counter(wzText) : MessageBoxLines(wzText);
}

bool IsMarkerLine(const std::string& line)
{
    static const char* const MARKERS[] = {"EMPTY", "BLANK", "UNKNOWN", "CLASSIFIED"};
    for (const char* zMarker : MARKERS)
    {
        // Only a whole line matches, in either case: "Blank" is a marker, "BLANK." is not.
        if (line.size() != std::strlen(zMarker))
            continue;
        bool fSame = true;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which bytes above 127 can be.
        for (size_t i = 0; i < line.size() && fSame; ++i)
            fSame = std::toupper(static_cast<unsigned char>(line[i])) == zMarker[i];
        if (fSame)
            return true;
    }
    return false;
}

WideString Widen(const std::string& text)
{
    WideString wide;
    for (char c : text)
        wide.push_back(static_cast<char16_t>(static_cast<UINT8>(c)));
    return wide;
}

bool WriteWholeFile(const char* zPath, const std::string& text)
{
    const FileHandle file = FileOpen(zPath, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (file == 0)
        return false;
    UINT32 uiWritten = 0;
    // An empty text needs no write and counts as success, as when no quote was too long.
    const bool fOk = text.empty() ||
                     (FileWrite(file, text.data(), static_cast<UINT32>(text.size()), &uiWritten) &&
                      uiWritten == text.size());
    FileClose(file);
    return fOk;
}

std::string Today()
{
    char zDate[DATE_SIZE] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(zDate, sizeof(zDate), "%A, %B %d, %Y", &local);
    return zDate;
}

struct ReportTotals
{
    UINT32 uiLines = 0;
    UINT32 uiQuotes = 0;
    UINT32 uiScripts = 0;
};

// Adds one script's section to the report and its sums to the totals. Blank and marker lines count
// neither as quotes nor as lines.
void CheckScript(const char* zFile, const NPCScript& script, ReportTotals* pTotals,
                 std::string* pReport, std::string* pLongQuotes)
{
    DEBUG_MSG(FormatString("Testing Quote File: %s", zFile));
    UINT32 uiLines = 0;
    UINT32 uiQuotes = 0;
    for (size_t n = 0; n < script.Nodes.size(); ++n)
    {
        const NPCScriptNode& node = script.Nodes[n];
        for (size_t i = 0; i < node.Lines.size(); ++i)
        {
            const std::string& line = node.Lines[i];
            if (line.empty() || IsMarkerLine(line))
                continue;
            // The leading space and the quotation marks are measured too, so they can push a text
            // onto one more line.
            const WideString text = u" \"" + Widen(line) + u"\"";
            const UINT32 uiCount = CountLines(text.c_str());
            // Exactly 7 lines still pass and 8 are listed. Both numbers in the entry start at 0,
            // and the subquote number also counts the skipped lines. A listed quote still enters
            // the totals.
            if (uiCount > LONG_QUOTE_LINES)
                *pLongQuotes += FormatString("Long Quote: #%d, subquote: #%d, script file: %s \n",
                                             static_cast<int>(n), static_cast<int>(i), zFile) +
                                std::string("\n");
            uiLines += uiCount;
            ++uiQuotes;
        }
    }
    *pReport += FormatString("Script: %s\n", zFile);
    *pReport += FormatString("  #quotes: %d\n  #lines: %d\n", static_cast<int>(uiQuotes),
                             static_cast<int>(uiLines));
    pTotals->uiLines += uiLines;
    pTotals->uiQuotes += uiQuotes;
    ++pTotals->uiScripts;
}
} // namespace

void SetReportLineCounter(ReportLineCounter counter)
{
    s_counter = std::move(counter);
}

bool WriteNPCScriptReport()
{
    std::string report = FormatString("Script Report File: %s\n", Today().c_str());
    report += std::string(49, '-') + "\n";
    std::string longQuotes;
    ReportTotals totals;
    FileFindRecord record{};
    if (FileFindFirst(SCRIPT_PATTERN, &record))
    {
        do
        {
            char zPath[PATH_SIZE];
            std::snprintf(zPath, sizeof(zPath), SCRIPT_FOLDER_FORMAT, record.zName);
            NPCScript* pScript = ReadNPCScriptFile(zPath);
            // In a do-while, continue jumps to the condition, so the search still moves on to the
            // next file. A refused script is left out of the totals.
            if (pScript == nullptr)
                continue;
            CheckScript(record.zName, *pScript, &totals, &report, &longQuotes);
            FreeNPCScript(pScript);
        } while (FileFindNext(&record));
        FileFindClose(&record);
    }
    if (!s_counter)
        MGSTextBoxAddMessage(MESSAGE_PALETTE, u"Quote test complete. See log file for results",
                             MGSTextBoxDefaultBuffer(), MGSTextBoxWidth(), false);
    report += FormatString("Total lines: %d\nTotal Quotes: %d\nTotal Scripts: %d",
                           static_cast<int>(totals.uiLines), static_cast<int>(totals.uiQuotes),
                           static_cast<int>(totals.uiScripts));
    // Written in a statement of its own so that a failure here does not keep the main report from
    // being written.
    const bool fLong = WriteWholeFile(LONG_QUOTES_PATH, longQuotes);
    return WriteWholeFile(QUOTE_REPORT_PATH, report) && fLong;
}
