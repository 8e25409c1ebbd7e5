/*
 * Turns a text file into an ordered list of stored lines plus a list of labels that point into it
 * by index. LoadFile drops blank and comment lines and takes label lines out, so a line's index
 * differs from its number in the file, which is kept beside the text. The script owns its records
 * and their text, and Clear, run by the destructor and before a copy, releases them.
 */
#include "objects/dvScript.h"

#include <cstring>
#include <new>

#include "game/ReadFileLine.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "sr/srAssert.h"

namespace
{
constexpr char COMMENT_MARK = '*';
constexpr char LABEL_MARK = ':';

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Compares at most 31 characters and folds only the letters A to Z. Names that agree that far
// count as equal, which matches the cut LoadFile makes when it stores a label.
bool SameLabel(const char* zA, const char* zB)
{
    for (size_t i = 0; i < SCRIPT_LABEL_SIZE - 1; ++i)
    {
        const char a = zA[i] >= 'A' && zA[i] <= 'Z' ? char(zA[i] - 'A' + 'a') : zA[i];
        const char b = zB[i] >= 'A' && zB[i] <= 'Z' ? char(zB[i] - 'A' + 'a') : zB[i];
        if (a != b)
            return false;
        if (a == '\0')
            return true;
    }
    return true;
}

// The caller owns the result and must release it with delete[]; null means the allocation failed.
char* CopyText(const char* zText)
{
    char* pCopy = new (std::nothrow) char[std::strlen(zText) + 1];
    if (pCopy == nullptr)
    {
        srAssertFail("pNewLine", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    std::strcpy(pCopy, zText);
    return pCopy;
}

// The first word of the line: where it starts and how long it is.
bool FirstWord(const char* zLine, const char** ppWord, size_t* puiLength)
{
    const char* p = zLine;
    while (IsBlank(*p))
        ++p;
    const char* pEnd = p;
    while (*pEnd != '\0' && !IsBlank(*pEnd))
        ++pEnd;
    *ppWord = p;
    *puiLength = static_cast<size_t>(pEnd - p);
    return *puiLength > 0;
}
} // namespace

dvScript::dvScript()
{
    m_plsLines.reserve(5);
    m_plsLabels.reserve(5);
}

dvScript::~dvScript()
{
    Clear();
}

void dvScript::copyFields(const dvScript& source)
{
    CopyFrom(source);
}

// Clears this script before reading the source, so the source must be a different object. Label
// indexes are taken over unchanged, which relies on the lines being copied in the same order.
void dvScript::CopyFrom(const dvScript& source)
{
    Clear();
    for (const ScriptLine* pLine : source.m_plsLines)
    {
        auto* pCopy = new (std::nothrow) ScriptLine();
        if (pCopy == nullptr)
            continue;
        pCopy->pacText = CopyText(pLine->pacText);
        pCopy->iFileLine = pLine->iFileLine;
        if (pCopy->pacText == nullptr)
        {
            delete pCopy;
            continue;
        }
        m_plsLines.push_back(pCopy);
    }
    for (const ScriptLabel* pLabel : source.m_plsLabels)
        if (auto* pCopy = new (std::nothrow) ScriptLabel(*pLabel))
            m_plsLabels.push_back(pCopy);
}

void dvScript::Clear()
{
    for (ScriptLine* pLine : m_plsLines)
    {
        delete[] pLine->pacText;
        delete pLine;
    }
    m_plsLines.clear();
    for (ScriptLabel* pLabel : m_plsLabels)
        delete pLabel;
    m_plsLabels.clear();
}

// Sorts each line into one of three: ignored, label or stored text. A record that cannot be
// allocated is left out and loading goes on, so true means the file was opened and read to its
// end, not that each line was kept.
bool dvScript::LoadFile(const char* zPath)
{
    if (zPath == nullptr)
        return false;
    const FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        return false;
    char zLine[SCRIPT_LINE_SIZE];
    INT32 iFileLine = 0;
    INT32 iStored = 0;
    UINT8 fMore = 0;
    bool fRestOfLong = false;
    for (;;)
    {
        const bool fLine = ReadFileLine(hFile, zLine, sizeof(zLine), &fMore);
        if (!fLine && !fMore)
            break;
        // A line longer than the buffer comes back in pieces: its first
        // piece is kept, the rest dropped, so that no piece reads as a line.
        const bool fLong = !fLine && fMore;
        const bool fSkip = fRestOfLong;
        // Updated before the skip below, so the closing piece of a long line is dropped but lets
        // the next line through. Dropped pieces do not advance the file line number.
        fRestOfLong = fLong;
        if (fSkip)
            continue;
        ++iFileLine;
        if (fLong)
            DebugMessage(FormatString("dvScript::LoadFile: WARNING - %s line %d is longer than %d "
                                      "characters; the rest is ignored",
                                      zPath, iFileLine, SCRIPT_LINE_SIZE - 1),
                         __LINE__, __FILE__);
        if (zLine[0] == '\0')
            continue;
        const char* pWord = nullptr;
        size_t uiLength = 0;
        if (!FirstWord(zLine, &pWord, &uiLength) || pWord[0] == COMMENT_MARK)
            continue;
        // Only the first word decides, and text after it on a label line is ignored: "  Start: x"
        // gives the label "Start". FirstWord guarantees at least one character, so the index is in
        // range.
        if (pWord[uiLength - 1] == LABEL_MARK)
        {
            char acName[SCRIPT_LABEL_SIZE] = {};
            const size_t uiName = uiLength - 1;
            // A longer name is cut to 31 characters; the zero-filled buffer keeps it terminated.
            std::memcpy(acName, pWord, uiName < SCRIPT_LABEL_SIZE - 1 ? uiName : SCRIPT_LABEL_SIZE - 1);
            // The first label of a name wins; later ones, also those that differ only in case or
            // after 31 characters, are ignored.
            if (FindLabel(acName) >= 0)
                continue;
            if (auto* pLabel = new (std::nothrow) ScriptLabel())
            {
                std::memcpy(pLabel->acName, acName, sizeof(acName));
                // In a script that was empty before the load, a label after two stored lines gets
                // 2, the index of the line that follows. A label at the end of the file gets the
                // line count, for which LineText returns null.
                pLabel->iLine = iStored;
                m_plsLabels.push_back(pLabel);
            }
            continue;
        }
        char* pText = CopyText(zLine);
        if (pText == nullptr)
            continue;
        auto* pLine = new (std::nothrow) ScriptLine();
        if (pLine == nullptr)
        {
            delete[] pText;
            continue;
        }
        pLine->pacText = pText;
        pLine->iFileLine = iFileLine;
        m_plsLines.push_back(pLine);
        ++iStored;
    }
    FileClose(hFile);
    return true;
}

INT32 dvScript::FindLabel(const char* zName) const
{
    if (zName == nullptr)
        return -1;
    for (const ScriptLabel* pLabel : m_plsLabels)
        if (SameLabel(pLabel->acName, zName))
            return pLabel->iLine;
    return -1;
}

INT32 dvScript::LineNumber(INT32 iIndex) const
{
    if (iIndex < 0 || iIndex >= LineCount())
        return -1;
    return m_plsLines[static_cast<size_t>(iIndex)]->iFileLine;
}

const char* dvScript::LineText(INT32 iIndex) const
{
    if (iIndex < 0 || iIndex >= LineCount())
        return nullptr;
    return m_plsLines[static_cast<size_t>(iIndex)]->pacText;
}

const ScriptLabel* dvScript::Label(INT32 iIndex) const
{
    if (iIndex < 0 || iIndex >= LabelCount())
        return nullptr;
    return m_plsLabels[static_cast<size_t>(iIndex)];
}

// Only looks the name up among the registered objects of this class, which is what makes the cast
// valid; it does not load a file.
dvScript* FindScript(const char* zName)
{
    if (zName == nullptr)
        return nullptr;
    return static_cast<dvScript*>(srRegistry::find(dvScript::sGetClassNode(), zName));
}
