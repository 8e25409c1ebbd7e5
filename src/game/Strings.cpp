#include "game/Strings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/FileReplace.h"
#include "platform/DebugOutput.h"
#include "platform/FileManager.h"
#include "platform/Library.h"
#include "sr/srAssert.h"

WCHAR16** gppStringList = nullptr;
UINT32 giStringListLen = 0;

namespace
{
// The scrambling is a keyed XOR stream over the code units: each text's key
// starts from its length, so equal texts of different lengths differ, and
// applying the step twice gives the text back.
constexpr UINT16 SCRAMBLE_SEED = 0x7A3D;
constexpr UINT16 SCRAMBLE_LENGTH_FACTOR = 0x1F31;
constexpr UINT16 SCRAMBLE_MULTIPLIER = 0x6255;
constexpr UINT16 SCRAMBLE_INCREMENT = 0x3619;

void ApplyScrambleStream(WCHAR16* pText, UINT32 uiLength)
{
    UINT16 usKey = static_cast<UINT16>(SCRAMBLE_SEED ^ (uiLength * SCRAMBLE_LENGTH_FACTOR));
    for (UINT32 i = 0; i < uiLength; ++i)
    {
        usKey = static_cast<UINT16>(usKey * SCRAMBLE_MULTIPLIER + SCRAMBLE_INCREMENT);
        pText[i] = static_cast<WCHAR16>(pText[i] ^ usKey);
    }
}

bool ReadU32(FileHandle hFile, UINT32* puiValue)
{
    UINT8 bytes[4];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, bytes, sizeof(bytes), &uiRead) || uiRead != sizeof(bytes))
        return false;
    *puiValue = static_cast<UINT32>(bytes[0]) | (static_cast<UINT32>(bytes[1]) << 8) |
                (static_cast<UINT32>(bytes[2]) << 16) | (static_cast<UINT32>(bytes[3]) << 24);
    return true;
}

void AssertFailed(const char* zExpression, const char* zMessage, int iLine)
{
    srAssertFail(zExpression, __FILE__, iLine, zMessage);
}

// A refusal of the table's contents names the file before the fault.
void TableRefused(const char* zPath, const char* zExpression, const char* zMessage, int iLine)
{
    const std::string message = std::string(zPath ? zPath : "") + ": " + zMessage;
    AssertFailed(zExpression, message.c_str(), iLine);
}

void AppendU32(std::vector<UINT8>& image, UINT32 uiValue)
{
    for (int i = 0; i < 4; ++i)
        image.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
}

// Why a text could not be loaded: the assertion it raises once the file is
// closed and the table freed (a test's assertion handler throws).
struct TextLoadFailure
{
    const char* zExpression = nullptr;
    const char* zMessage = nullptr;
};

// Reads one text of the table into a new block; a failure when its length is
// impossible or the file ends inside it.
bool LoadOneText(FileHandle hFile, UINT32 uiIndex, UINT32 uiFileSize, TextLoadFailure* pFailure)
{
    UINT32 uiLength = 0;
    if (!ReadU32(hFile, &uiLength))
    {
        *pFailure = {"FileRead",
                     FormatString("LoadStringTable: ERROR - text %u is missing", uiIndex)};
        return false;
    }
    // A text holds at least its terminating zero, in whole code units, and
    // cannot be longer than what is left of the file.
    INT32 iPosition = FileGetPos(hFile);
    UINT32 uiLeft = iPosition < 0 || static_cast<UINT32>(iPosition) > uiFileSize
                        ? 0
                        : uiFileSize - static_cast<UINT32>(iPosition);
    if (uiLength < 2 || uiLength % 2 != 0 || uiLength > uiLeft)
    {
        *pFailure = {"uiLength >= 2 && uiLength % 2 == 0 && uiLength <= uiLeft",
                     FormatString("LoadStringTable: ERROR - text %u has a bad length %u", uiIndex,
                                  uiLength)};
        return false;
    }

    auto* pText = static_cast<WCHAR16*>(std::malloc(uiLength));
    if (pText == nullptr)
    {
        *pFailure = {"gppStringList[iCount]", "Failed to allocate a localization string."};
        return false;
    }
    gppStringList[uiIndex] = pText;

    UINT32 uiRead = 0;
    if (!FileRead(hFile, pText, uiLength, &uiRead) || uiRead != uiLength)
    {
        *pFailure = {"FileRead",
                     FormatString("LoadStringTable: ERROR - text %u is truncated", uiIndex)};
        return false;
    }
    UINT32 uiUnits = uiLength / 2;
    UnscrambleText(pText, uiUnits);
    // Whatever the file held, the text ends inside its block.
    pText[uiUnits - 1] = 0;
    return true;
}
} // namespace

void UnscrambleText(WCHAR16* pText, UINT32 uiLength)
{
    ApplyScrambleStream(pText, uiLength);
}

void ScrambleText(WCHAR16* pText, UINT32 uiLength)
{
    ApplyScrambleStream(pText, uiLength);
}

bool LoadStringTable(const char* zPath)
{
    FreeStringTable();

    FileHandle hFile = FileOpen(zPath, FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
    {
        // The player learns which file is at fault, and why.
        const std::string damage = DescribeLibraryDamage(zPath);
        const std::string message =
            std::string("Failed to open localization string table.\n") + (zPath ? zPath : "") +
            (damage.empty() ? " was not found." : " cannot be read: " + damage + ".");
        AssertFailed("hFile", message.c_str(), __LINE__);
        return false;
    }
    UINT32 uiFileSize = FileGetSize(hFile);

    UINT32 uiCount = 0;
    if (!ReadU32(hFile, &uiCount) || uiCount == 0)
    {
        FileClose(hFile);
        TableRefused(zPath, "giStringListLen", "Localization string table is empty or truncated.",
                     __LINE__);
        return false;
    }
    // Every text takes at least 6 bytes (its length and its zero), which
    // bounds the count a corrupt file can claim before anything is allocated.
    if (uiCount > uiFileSize / 6)
    {
        FileClose(hFile);
        TableRefused(
            zPath, "giStringListLen",
            FormatString("LoadStringTable: ERROR - count %u does not fit the file", uiCount),
            __LINE__);
        return false;
    }

    gppStringList = static_cast<WCHAR16**>(std::calloc(uiCount, sizeof(WCHAR16*)));
    if (gppStringList == nullptr)
    {
        FileClose(hFile);
        AssertFailed("gppStringList", "Failed to allocate the localization string table.",
                     __LINE__);
        return false;
    }
    giStringListLen = uiCount;

    for (UINT32 i = 0; i < uiCount; ++i)
    {
        TextLoadFailure failure;
        if (!LoadOneText(hFile, i, uiFileSize, &failure))
        {
            FileClose(hFile);
            FreeStringTable();
            TableRefused(zPath, failure.zExpression, failure.zMessage, __LINE__);
            return false;
        }
    }
    FileClose(hFile);
    return true;
}

void FreeStringTable()
{
    if (gppStringList != nullptr)
    {
        for (UINT32 i = 0; i < giStringListLen; ++i)
            std::free(gppStringList[i]);
        std::free(gppStringList);
    }
    gppStringList = nullptr;
    giStringListLen = 0;
}

std::vector<UINT8> BuildStringTableImage(const std::vector<std::u16string>& texts)
{
    std::vector<UINT8> image;
    AppendU32(image, static_cast<UINT32>(texts.size()));
    for (const std::u16string& text : texts)
    {
        std::u16string stored(text.c_str()); // up to the first zero, then its terminator
        stored.push_back(u'\0');
        ScrambleText(stored.data(), static_cast<UINT32>(stored.size()));
        AppendU32(image, static_cast<UINT32>(stored.size() * 2));
        for (WCHAR16 unit : stored)
        {
            image.push_back(static_cast<UINT8>(unit & 0xFF));
            image.push_back(static_cast<UINT8>(unit >> 8));
        }
    }
    return image;
}

bool WriteStringTable(const char* zPath, const std::vector<std::u16string>& texts)
{
    std::vector<UINT8> image = BuildStringTableImage(texts);
    char zTemporary[512];
    TemporaryPathFor(zPath, zTemporary, sizeof(zTemporary));

    FileHandle hFile = FileOpen(zTemporary, FILE_ACCESS_WRITE | FILE_CREATE_ALWAYS, false);
    if (hFile == 0)
    {
        DEBUG_MSG(FormatString("WriteStringTable: ERROR - FileOpen failed on %s", zTemporary));
        return false;
    }
    UINT32 uiWritten = 0;
    bool fWritten = FileWrite(hFile, image.data(), static_cast<UINT32>(image.size()), &uiWritten) &&
                    uiWritten == image.size();
    FileClose(hFile);
    if (!fWritten)
    {
        FileDelete(zTemporary);
        DEBUG_MSG(FormatString("WriteStringTable: ERROR - FileWrite failed on %s", zTemporary));
        return false;
    }
    if (!ReplaceFileWithTemporary(zTemporary, zPath))
    {
        DEBUG_MSG(FormatString("WriteStringTable: ERROR - could not replace %s", zPath));
        return false;
    }
    return true;
}
