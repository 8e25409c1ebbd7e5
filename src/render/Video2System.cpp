// Screenshots, the routine every failed assertion ends in, and three small
// system queries.

#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/Gameloop.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "render/Video2.h"
#include "sr/srAssert.h"
#include "sr/srCore.h"
#include "sr/srGERD.h"
#include "sr/srSurfaceIO.h"

namespace
{
// Lower case because ScreenshotNumber lowers a name before comparing. The 8 belongs to the prefix
// and is not a digit of the number.
constexpr const char* SCREENSHOT_PREFIX = "kar8";
constexpr const char* SCREENSHOT_SUFFIX = ".jpg";
constexpr size_t SCREENSHOT_DIGITS = 5;
constexpr UINT64 ENOUGH_DISK_BYTES = 256ull * 1048576ull;

// uiCounter means something only once fCounted is true; until then the number to use has to come
// from a scan of the current directory.
struct ScreenshotState
{
    bool fCounted = false;
    UINT32 uiCounter = 0;
};

ScreenshotState s_shots;
// The routine to put back on removal; it holds a value only while s_fAssertInstalled is true.
srAssertFunc s_pPreviousAssert = nullptr;
bool s_fAssertInstalled = false;

// The number of a screenshot file name ("Kar8" five digits ".JPG", any
// case), or -1.
INT32 ScreenshotNumber(const std::string& name)
{
    size_t prefix = std::strlen(SCREENSHOT_PREFIX), suffix = std::strlen(SCREENSHOT_SUFFIX);
    // Only names of exactly 4 + 5 + 4 = 13 characters go on, so the fixed offsets used below stay
    // inside the string.
    if (name.size() != prefix + SCREENSHOT_DIGITS + suffix)
        return -1;
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.compare(0, prefix, SCREENSHOT_PREFIX) != 0 ||
        lower.compare(prefix + SCREENSHOT_DIGITS, suffix, SCREENSHOT_SUFFIX) != 0)
        return -1;
    INT32 value = 0;
    for (size_t i = prefix; i < prefix + SCREENSHOT_DIGITS; ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(lower[i])))
            return -1;
        // "Kar800012.JPG" leaves the digits 00012 after the prefix and gives 12. Five digits reach
        // 99999 at most, which fits an INT32.
        value = value * 10 + (lower[i] - '0');
    }
    return value;
}

// Screenshots of earlier runs are kept: numbering goes on after the highest.
UINT32 FirstFreeScreenshotNumber()
{
    // With no screenshot in the directory this stays -1, so the first number handed out is 0.
    INT32 highest = -1;
    std::error_code error;
    // A directory that can't be opened sets the error code instead of throwing and yields an empty
    // range, which also leads to 0. Other files count as -1 and never raise the maximum.
    for (const auto& entry : std::filesystem::directory_iterator(".", error))
        highest = std::max(highest, ScreenshotNumber(entry.path().filename().string()));
    return static_cast<UINT32>(highest + 1);
}

void GameAssertionRoutine(const char* zExpression, const char* zFile, int iLine,
                          const char* zMessage)
{
    std::string text = FormatAssertionText(zExpression, zFile, iLine, zMessage);
    gNextScreen.iScreenId = -1;
    // FormatAssertionText starts every text with ASSERT_PREAMBLE, so skipping its length leaves
    // just the detail for the debug output, while FatalError gets the whole text.
    DebugMessage(text.c_str() + std::strlen(ASSERT_PREAMBLE), __LINE__, __FILE__);
    FatalError(text.c_str());
}
} // namespace

// ---- screenshots -----------------------------------------------------------------------

bool TakeScreenshot()
{
    srExtension::load("JPEGImporter");
    srGERD* pDevice = GetRenderDevice();
    if (!pDevice)
        return false;
    // From here on the buffer is locked, and every path must reach unlockBuffer; the export reads
    // the frame while the lock is held.
    srColorSurface* pFrame = pDevice->lockBuffer();
    if (!pFrame)
        return false;
    // The directory is scanned once, at the first screenshot; later ones just count up.
    if (!s_shots.fCounted)
    {
        s_shots.uiCounter = FirstFreeScreenshotNumber();
        s_shots.fCounted = true;
    }
    char zName[32];
    std::snprintf(zName, sizeof(zName), "Kar8%5.5u.JPG", s_shots.uiCounter);
    // Counted before the export, so a failed write uses up its number too.
    ++s_shots.uiCounter;
    bool fWritten = srCore::getSurfaceIOManager()->exportSurface(
        zName, *pFrame, srSurfaceIOManager::getDefaultExportOptions());
    pDevice->unlockBuffer();
    if (!fWritten)
        DEBUG_MSG(FormatString("TakeScreenshot: ERROR - could not write %s", zName));
    return fWritten;
}

UINT32 GetScreenshotCounter()
{
    // Before the first screenshot this scans the directory on each call and doesn't store the
    // result.
    return s_shots.fCounted ? s_shots.uiCounter : FirstFreeScreenshotNumber();
}

void ResetScreenshotCounter()
{
    // Clears fCounted as well, so the next screenshot scans the directory again rather than
    // starting from 0.
    s_shots = ScreenshotState();
}

// ---- the assertion routine ----------------------------------------------------------------

std::string FormatAssertionText(const char* zExpression, const char* zFile, INT32 iLine,
                                const char* zMessage)
{
    const char* zExpr = zExpression ? zExpression : "";
    // The compiler names the file by its build path; the player needs only its name.
    const char* zModule = SourceFileName(zFile);
    // snprintf cuts a long detail at ASSERT_DETAIL_LIMIT characters and still terminates it. The
    // preamble is added afterwards and doesn't count toward that limit.
    char zDetail[ASSERT_DETAIL_LIMIT + 1];
    if (zMessage && zMessage[0])
        std::snprintf(zDetail, sizeof(zDetail),
                      "Debug assertion in module %s line %d failed:\n\nExpression [ %s ] "
                      "evaluates to false.\n\n%s\n",
                      zModule, iLine, zExpr, zMessage);
    else
        std::snprintf(zDetail, sizeof(zDetail),
                      "Debug assertion in module %s line %d failed:\n\nExpression [ %s ] "
                      "evaluates to false.\n",
                      zModule, iLine, zExpr);
    return std::string(ASSERT_PREAMBLE) + zDetail;
}

void InstallAssertionRoutine()
{
    // A second installation would save GameAssertionRoutine as its own predecessor, and removal
    // could then no longer restore the real one.
    if (s_fAssertInstalled)
        return;
    s_pPreviousAssert = srAssertGetFunc();
    srAssertSetFunc(GameAssertionRoutine);
    s_fAssertInstalled = true;
}

void RemoveAssertionRoutine()
{
    if (!s_fAssertInstalled)
        return;
    // If someone else has set another routine since, that one stays in place; the saved routine
    // returns only when ours is still current.
    if (srAssertGetFunc() == GameAssertionRoutine)
        srAssertSetFunc(s_pPreviousAssert);
    s_pPreviousAssert = nullptr;
    s_fAssertInstalled = false;
}

void AssertFailNoText(const char* zExpression, const char* zFile, INT32 iLine)
{
    srAssertFail(zExpression, zFile, iLine, nullptr);
}

// ---- system queries -------------------------------------------------------------------------

UINT64 GetUsedPageFile()
{
    // Swap in use, from the kernel's memory summary (kilobytes).
    std::ifstream info("/proc/meminfo");
    std::string key;
    UINT64 total = 0, free = 0, value = 0;
    std::string unit;
    while (info >> key >> value)
    {
        // Drops the rest of the line, such as the unit, so that the next key is read from the
        // start of a line. Lines without a unit pass as well.
        std::getline(info, unit);
        if (key == "SwapTotal:")
            total = value;
        else if (key == "SwapFree:")
            free = value;
    }
    // The comparison keeps the unsigned subtraction from wrapping and gives 0 when there is no
    // swap or the file can't be read. A total of 3072 and 1024 free give 2048 * 1024 = 2097152
    // bytes.
    return total > free ? (total - free) * 1024ull : 0;
}

bool HasEnoughDiskSpace()
{
    struct statvfs info
    {
    };
    // A failed query counts as too little space.
    if (statvfs(".", &info) != 0)
        return false;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are
    // widened before multiplying so the product is formed in 64 bits: 65536 blocks of 4096 bytes
    // are exactly 268435456, which is just enough.
    return UINT64(info.f_bavail) * UINT64(info.f_frsize) >= ENOUGH_DISK_BYTES;
}
