#include "demo/DemoImageTableFill.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <string>

#include "platform/ImageWriters.h"
#include "ui/VideoObjectManager.h"
#include "ui/VideoObjectTableData.h"

namespace
{
constexpr UINT16 kFillPlateSide = 32;
// The level-loading and ending pictures: a small picture in the corner of
// the screen (full-screen 16-bit pictures would weigh 600 KB each).
constexpr UINT16 kFillScreenWidth = 160;
constexpr UINT16 kFillScreenHeight = 120;
// Frames past the last a row starts at: buttons and bars draw a few states
// from their row's first frame.
constexpr UINT16 kFillSpareFrames = 8;
// Pictures whose frames the game picks past their row's first frame: the
// party-movement panel's end sprite runs through 12 frames in each of its
// three states at two speeds.
struct FillFrameNeed
{
    const char* zKey;
    UINT16 usFrames;
};
constexpr FillFrameNeed kFillFrameNeeds[] = {
    {"data\\main interface\\partymovement_man.dvg", 72},
};
constexpr UINT8 kFillIndex = 1;
constexpr UINT8 kFillRimIndex = 2;
constexpr UINT8 kFillMarkIndex = 3;

std::string FillKey(const std::string& path)
{
    std::string key = path;
    for (char& c : key)
        c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool FillIsScreenPicture(const std::string& key)
{
    return key.find("\\level load\\") != std::string::npos;
}

// A colour of its own for each file, from its name.
Palette256 FillPalette(const std::string& key)
{
    const size_t uiHash = std::hash<std::string>{}(key);
    Palette256 palette{};
    palette[kFillIndex] = PaletteEntry{UINT8(40 + uiHash % 80), UINT8(40 + (uiHash >> 8) % 80),
                                       UINT8(40 + (uiHash >> 16) % 80), 0};
    palette[kFillRimIndex] = PaletteEntry{170, 150, 110, 0};
    palette[kFillMarkIndex] = PaletteEntry{230, 210, 150, 0};
    return palette;
}

// A plate with a rim; frame n carries n + 1 marks along its top so that
// the frames tell apart.
std::vector<UINT8> FillPlate(UINT16 usWidth, UINT16 usHeight, UINT16 usFrame)
{
    std::vector<UINT8> indexes(size_t(usWidth) * usHeight, kFillIndex);
    for (UINT16 y = 0; y < usHeight; ++y)
        for (UINT16 x = 0; x < usWidth; ++x)
        {
            const bool fRim = x == 0 || y == 0 || x + 1 == usWidth || y + 1 == usHeight;
            const bool fMark = y >= 2 && y < 4 && x >= 2 && (x - 2) / 3 <= usFrame &&
                               (x - 2) % 3 < 2 && x + 2 < usWidth;
            if (fRim)
                indexes[size_t(y) * usWidth + x] = kFillRimIndex;
            else if (fMark)
                indexes[size_t(y) * usWidth + x] = kFillMarkIndex;
        }
    return indexes;
}

std::vector<UINT8> FillPicture(const std::string& key, UINT32 uiKind, UINT16 usFrames)
{
    const bool fScreen = FillIsScreenPicture(key);
    const UINT16 usWidth = fScreen ? kFillScreenWidth : kFillPlateSide;
    const UINT16 usHeight = fScreen ? kFillScreenHeight : kFillPlateSide;
    const Palette256 palette = FillPalette(key);
    if (uiKind == IMAGE_KIND_SURFACE)
        return WriteDvciIndexedPicture(palette, usWidth, usHeight, FillPlate(usWidth, usHeight, 0),
                                       true);
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < usFrames; ++f)
        frames.push_back({0, 0, usWidth, usHeight, FillPlate(usWidth, usHeight, f)});
    return WriteDvciFrames(palette, frames, true);
}
} // namespace

std::vector<DemoFile> BuildDemoImageTableFill(const std::vector<DemoFile>& written)
{
    std::set<std::string> have;
    for (const DemoFile& file : written)
        have.insert(FillKey(file.gamePath));
    auto pFiles = std::make_unique<ImageFileEntry[]>(IMAGE_FILE_ENTRIES);
    auto pRows = std::make_unique<ImageRow[]>(IMAGE_ROWS);
    const BuiltInTableCounts counts = BuildImageTable(pFiles.get(), pRows.get());
    std::vector<UINT16> lastFrame(counts.uiFiles, 0);
    for (UINT32 r = 0; r < counts.uiRows; ++r)
        if (pRows[r].uiFirstFile < counts.uiFiles)
            lastFrame[pRows[r].uiFirstFile] =
                std::max(lastFrame[pRows[r].uiFirstFile], pRows[r].usFirstFrame);
    std::vector<DemoFile> files;
    for (UINT32 i = 0; i < counts.uiFiles; ++i)
    {
        const std::string path = pFiles[i].zPath;
        const std::string key = FillKey(path);
        // Surfaces (the level-loading and ending pictures) stay out: the
        // demo's screens draw them (DemoScreens.cpp).
        if (path.empty() || pFiles[i].uiKind == IMAGE_KIND_SURFACE || !have.insert(key).second)
            continue;
        UINT16 usFrames = UINT16(lastFrame[i] + 1 + kFillSpareFrames);
        for (const FillFrameNeed& need : kFillFrameNeeds)
            if (key == need.zKey)
                usFrames = std::max(usFrames, need.usFrames);
        files.push_back({path, FillPicture(key, pFiles[i].uiKind, usFrames)});
    }
    return files;
}
