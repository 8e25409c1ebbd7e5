/*
 * Builds the image files and global state the main screen tests run on, and puts the shared state
 * back afterwards. Solid-colour images go into the test's temporary directory at the paths the
 * image table names, so a pixel read back tells which frame was drawn. SetUp runs the base fixture
 * first, since the directory and the font come from there, then gives the game's globals known
 * values. TearDown resets the text box and screen modules before it restores the saved palettes
 * and screen and hands over to the base.
 */
#include "MainScreenTestSupport.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "game/GameplayInit.h"
#include "mainscreen/MGSTextBox.h"
#include "ui/RegionManager.h"

namespace mstest
{
namespace
{
// The images the screen draws, at their table paths: every frame solid
// in colour index 100 + frame, so that what was drawn can be read back.
constexpr INT32 SCREEN_IMAGES[] = {126, 131, 132, 133, 134, 135, 136, 141};
constexpr UINT16 IMAGE_SIDE = 16;
constexpr UINT32 EXTRA_FRAMES = 16;

void WriteScreenImages(const fixtures::TempDir& dir)
{
    // Images can share one file, so the frame count is gathered per path and each file is written
    // once. Two images of one path with first frames 0 and 4 need 16 and 20 frames, and the file
    // gets 20.
    std::map<std::string, UINT32> frames;
    for (INT32 iImage : SCREEN_IMAGES)
    {
        const ImageRow& row = ImageTableRow(static_cast<UINT32>(iImage));
        std::string path = ImageTableFile(row.uiFirstFile).zPath;
        // On hosts where a backslash is an ordinary name character, the table's path would
        // otherwise not split into directories.
        std::replace(path.begin(), path.end(), '\\', '/');
        frames[path] = std::max<UINT32>(frames[path], row.usFirstFrame + EXTRA_FRAMES);
    }
    for (const auto& [path, uiCount] : frames)
    {
        // The colour counts from the start of the file, not from the image's first frame: an image
        // whose first frame is 4 begins with colour 104. The UINT8 cast would wrap to 0 at frame
        // 156.
        std::vector<DvciFrameSource> solid;
        for (UINT32 i = 0; i < uiCount; ++i)
            solid.push_back(
                fixtures::SolidFrame(IMAGE_SIDE, IMAGE_SIDE, static_cast<UINT8>(100 + i)));
        fixtures::WriteImageFile(dir, path, WriteDvciFrames(fixtures::TestPalette(), solid));
    }
}

// The formation section's rim, cone and badges, and the radar's compass
// rim, cages and cage badges, at their sizes: the badges are drawn onto the
// rim and the large cage, and a blit outside them would fail.
void WriteFormationImages(const fixtures::TempDir& dir)
{
    constexpr UINT16 RIM_SIDE = 78;
    constexpr UINT16 BADGE_SIDE = 10;
    constexpr UINT32 BADGE_FRAMES = 24;
    constexpr UINT16 RADAR_SIDE = 90;
    constexpr UINT16 CAGE_BADGE_SIDE = 3;
    constexpr UINT32 CAGE_BADGE_FRAMES = 8;
    // Image number, then the side in pixels and the frames to write from the image's first one on.
    const std::pair<INT32, std::pair<UINT16, UINT32>> IMAGES[] = {
        {153, {RIM_SIDE, 1}},
        {154, {RIM_SIDE, 1}},
        {155, {RIM_SIDE, 1}},
        {156, {BADGE_SIDE, BADGE_FRAMES}},
        {157, {BADGE_SIDE, BADGE_FRAMES}},
        {161, {RADAR_SIDE, 1}},
        {162, {RADAR_SIDE, 1}},
        {163, {RADAR_SIDE, 1}},
        {164, {RADAR_SIDE, 1}},
        {165, {CAGE_BADGE_SIDE, CAGE_BADGE_FRAMES}}};
    for (const auto& [iImage, look] : IMAGES)
    {
        const ImageRow& row = ImageTableRow(static_cast<UINT32>(iImage));
        std::string path = ImageTableFile(row.uiFirstFile).zPath;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::vector<DvciFrameSource> solid;
        // The frames before the image's first are filled too, so that its own frames keep their
        // index in the file.
        for (UINT32 i = 0; i < row.usFirstFrame + look.second; ++i)
            solid.push_back(
                fixtures::SolidFrame(look.first, look.first, static_cast<UINT8>(100 + i)));
        fixtures::WriteImageFile(dir, path, WriteDvciFrames(fixtures::TestPalette(), solid));
    }
}
} // namespace

void WriteSolidImages(const fixtures::TempDir& dir, const std::vector<INT32>& images,
                      UINT32 uiFrames)
{
    std::map<std::string, UINT32> frames;
    for (INT32 iImage : images)
    {
        const ImageRow& row = ImageTableRow(static_cast<UINT32>(iImage));
        std::string path = ImageTableFile(row.uiFirstFile).zPath;
        std::replace(path.begin(), path.end(), '\\', '/');
        frames[path] = std::max<UINT32>(frames[path], row.usFirstFrame + uiFrames);
    }
    for (const auto& [path, uiCount] : frames)
    {
        std::vector<DvciFrameSource> solid;
        for (UINT32 i = 0; i < uiCount; ++i)
            solid.push_back(
                fixtures::SolidFrame(IMAGE_SIDE, IMAGE_SIDE, static_cast<UINT8>(100 + i)));
        fixtures::WriteImageFile(dir, path, WriteDvciFrames(fixtures::TestPalette(), solid));
    }
}

std::vector<INT32> PortraitImages()
{
    std::vector<INT32> images = {49,  52,  130, 128, 47,  48,  50,  51,  94,  95,
                                 96,  97,  98,  99,  100, 101, 115, 112, 113, 114,
                                 144, 145, 146, 170, 171, 172, 173, 181, 182};
    // Both ends of a span belong to it: {79, 84} adds six images.
    const std::pair<INT32, INT32> spans[] = {
        {79, 84}, {102, 111}, {31, 36}, {183, 208}, {403, 408}};
    for (const auto& [iFirst, iLast] : spans)
        for (INT32 i = iFirst; i <= iLast; ++i)
            images.push_back(i);
    return images;
}

void MainScreenTest::SetUp()
{
    UiTest::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be checked
    // here.
    if (HasFatalFailure())
        return;
    WriteScreenImages(m_dir);
    WriteFormationImages(m_dir);
    m_savedScreen = gCurrentScreen;
    gCurrentScreen.iScreenId = MAIN_GAME_SCREEN;
    // Only the glyph's index has a colour, so text drawn with palette 4 shows as 0x0104.
    for (UINT32 p = 0; p < PALETTES; ++p)
        for (UINT32 i = 0; i < TEXT_PALETTE_ENTRIES; ++i)
            m_palettes[p][i] = i == uitest::GLYPH_INDEX ? static_cast<UINT16>(PALETTE_INK + p) : 0;
    // The game's table points into this fixture until TearDown, so the old pointers are kept.
    // TEXT_PALETTE_COUNT must not exceed PALETTES, as it indexes m_palettes here.
    for (UINT32 p = 0; p < TEXT_PALETTE_COUNT; ++p)
    {
        m_savedPalettes[p] = TextPalettes[p];
        TextPalettes[p] = m_palettes[p];
    }
    gpMGSV = new MGSVars();
    // The zeroing has to come before the fields below are set.
    std::memset(gpMGSV, 0, sizeof(MGSVars));
    gpMGSV->iTextFont = m_iFont;
    gpMGSV->pTextPalette = m_palettes[PALETTES - 1];
    gpMGSV->fFollowNewest = 1;
    gpMGSV->iViewport = 7;
    gpMGSV->iHoverName = gpMGSV->iFormationHover = NO_SLOT;
    MGSTextBoxSetRect(TEXT_BOX_LEFT, TEXT_BOX_TOP, TEXT_BOX_RIGHT, TEXT_BOX_BOTTOM);
    MGSTextBoxResetViews();
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        gStatus.uiTextBoxLinesUsed[b] = gStatus.uiTextBoxLinesShown[b] = 0;
    gStatus.usTextBoxState = 0;
    gStatus.flVersion = GAME_STATUS_VERSION;
    gXStatus.fCombatMode = 0;
    gConfig.uiMessageDelay = 2500;
}

void MainScreenTest::TearDown()
{
    MGSTextBoxResetModule();
    MGSResetScreenState();
    for (INT32 b = 0; b < TEXT_BUFFER_COUNT; ++b)
        gStatus.uiTextBoxLinesUsed[b] = gStatus.uiTextBoxLinesShown[b] = 0;
    // These pointers must be put back before the fixture, which owns m_palettes, is destroyed.
    for (UINT32 p = 0; p < TEXT_PALETTE_COUNT; ++p)
        TextPalettes[p] = m_savedPalettes[p];
    gCurrentScreen = m_savedScreen;
    UiTest::TearDown();
}

UINT16 MainScreenTest::Pixel(INT32 x, INT32 y) const
{
    return m_host.Pixel(x, y);
}

// Scans one pixel row from left to right with x1 left out, so y has to cross the glyphs. A pixel
// of 0x0105 gives 5, and colours outside the ink range are passed over.
INT32 MainScreenTest::InkPaletteInRow(INT32 y, INT32 x0, INT32 x1) const
{
    for (INT32 x = x0; x < x1; ++x)
    {
        const UINT16 usPixel = Pixel(x, y);
        if (usPixel >= PALETTE_INK && usPixel < PALETTE_INK + PALETTES)
            return usPixel - PALETTE_INK;
    }
    return -1;
}
} // namespace mstest
