/*
 * Brings the platform layer up on fakes for each interface test and takes it down again. SetUp
 * writes the sound and font files, starts video, fonts, input, clock and sound, and swaps the
 * global configuration and string list for test values, which TearDown restores. The mouse helpers
 * feed the input hooks, and nothing reaches the regions until Frame passes the position and the
 * queued buttons on. Region callbacks land in one static list, emptied by SetUp, while PlayCount
 * and GlyphAt read back what was played and drawn.
 */
#include "UiTestSupport.h"

namespace uitest
{
namespace
{
constexpr UINT32 TEST_TEXT_COUNT = 2400;

// Builds a font whose glyphs all look alike, so tests can find where text stands but not which
// letter it is. Pixels go in row by row: index 40 in columns 0 to 5, 0 in the last two.
std::vector<UINT8> FontFile()
{
    std::vector<DvciFrameSource> glyphs;
    for (int g = 0; g < GLYPH_TABLE_SIZE; ++g)
    {
        DvciFrameSource frame{0, 0, GLYPH_WIDTH, FONT_HEIGHT, {}};
        for (int y = 0; y < FONT_HEIGHT; ++y)
            for (int x = 0; x < GLYPH_WIDTH; ++x)
                frame.indexes.push_back(x < GLYPH_INK ? GLYPH_INDEX : 0);
        glyphs.push_back(frame);
    }
    return WriteDvciFrames(fixtures::TestPalette(), glyphs);
}

// Game paths use backslashes, which are turned into slashes to write the file on disk.
std::string DiskPath(const char* zGamePath)
{
    std::string path = zGamePath;
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}
} // namespace

// Static because Record, a plain callback without an object, writes to it.
std::vector<Call> UiTest::s_calls;

void UiTest::SetUp()
{
    s_calls.clear();
    SetGameDirectory(m_dir.Path().c_str());
    for (const char* zSound : {SOUND_ENTER, SOUND_PRESS, SOUND_RELEASE})
        m_dir.WriteFile(DiskPath(zSound), fixtures::MakePcmWav(fixtures::ToneSpec{}, 16));
    fixtures::WriteImageFile(m_dir, "font.dvg", FontFile());

    ClipRect clip{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SetClipRect(&clip);
    ASSERT_TRUE(InitializeVideoObjects());
    ASSERT_TRUE(InitializeVideoSurfaces());
    SetShadeTableFactor(0.5f);
    BuildShadeTable();
    // The caller owns the built table and deletes it once the fonts are initialized.
    GlyphTable* pTable = BuildGlyphTable();
    ASSERT_TRUE(InitializeFonts(pTable, 8));
    delete pTable;
    m_iFont = LoadFont("font.dvg");
    ASSERT_GE(m_iFont, 0);
    SetFontDestination(FRAME_BUFFER, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false);
    // Filled with the value GlyphAt takes for "no ink", so anything different was drawn by the
    // test.
    m_host.Fill(BACKGROUND);

    InitializeInput();
    SetApplicationActive(true);
    SetInputHost(&m_window);
    StartClock();
    // Shutting the sound down must not wait in real time.
    SetSoundShutdownSleep([](UINT32) {});
    AIL_install_backend(&m_audio);
    SetSoundEnabled(true);
    ASSERT_TRUE(StartSound());
    SetMouseRegionHost(&m_help);

    m_savedConfig = gConfig;
    gConfig.fShowHelp = 1;
    gConfig.uiHelpDelay = 600;
    gConfig.ubSoundVolume = 64;
    m_pSavedStrings = gppStringList;
    m_uiSavedStringCount = giStringListLen;
    for (UINT32 i = 0; i < TEST_TEXT_COUNT; ++i)
    {
        std::string text = "Text " + std::to_string(i);
        m_texts.emplace_back(text.begin(), text.end());
    }
    // Pointers are taken in a second loop, once m_texts has stopped growing. Growth moves the
    // strings, and a short one such as "Text 7" may keep its characters inside the string object,
    // so earlier pointers would dangle.
    for (std::u16string& text : m_texts)
        m_textPointers.push_back(text.data());
    gppStringList = m_textPointers.data();
    giStringListLen = TEST_TEXT_COUNT;

    InitRegionManager();
    ResetButtonSounds();
}

// The globals and hosts that point into this fixture are reset here, before its members are
// destroyed. Sound shuts down while its back end and the empty sleep function are still installed.
void UiTest::TearDown()
{
    ShutdownRegionManager();
    gppStringList = m_pSavedStrings;
    giStringListLen = m_uiSavedStringCount;
    gConfig = m_savedConfig;
    SetMouseRegionHost(nullptr);
    ShutdownSound();
    AIL_install_backend(nullptr);
    SetSoundShutdownSleep(nullptr);
    SetInputHost(nullptr);
    SetApplicationActive(false);
    ShutdownInput();
    StopClock();
    FreeGlyphTable();
    FreeFonts();
    ShutdownVideoSurfaces();
    ShutdownVideoObjects();
    SetGameDirectory(nullptr);
    // Each lock taken on the frame buffer during the test must have been released.
    EXPECT_EQ(m_host.OpenLocks(), 0);
}

void UiTest::MouseTo(INT32 x, INT32 y)
{
    MouseHookProc(0, MSG_MOUSEMOVE, x, y);
}

void UiTest::LeftDown(INT32 x, INT32 y)
{
    MouseHookProc(0, MSG_LBUTTONDOWN, x, y);
}

void UiTest::LeftUp(INT32 x, INT32 y)
{
    MouseHookProc(0, MSG_LBUTTONUP, x, y);
}

void UiTest::RightDown(INT32 x, INT32 y)
{
    MouseHookProc(0, MSG_RBUTTONDOWN, x, y);
}

void UiTest::RightUp(INT32 x, INT32 y)
{
    MouseHookProc(0, MSG_RBUTTONUP, x, y);
}

int UiTest::Frame()
{
    ClockTimerProc();
    INT32 x = 0, y = 0;
    GetHookMousePosition(x, y);
    // The move goes first, so the regions know where the mouse is before they see a button. Queued
    // position events are then skipped, as the position has been delivered.
    RegionMouseMove(x, y);
    int iButtons = 0;
    InputEvent event{};
    while (GetInputEvent(&event))
    {
        if (event.usType == MOUSE_POS)
            continue;
        RegionMouseButton(&event);
        ++iButtons;
    }
    return iButtons;
}

// The timer procedure runs once for the whole interval, not once per tick.
void UiTest::Advance(UINT32 uiMilliseconds)
{
    m_clock.Advance(uiMilliseconds);
    ClockTimerProc();
}

UINT32 UiTest::AddRecordedRegion(UINT32 uiSet, INT32 x1, INT32 y1, INT32 x2, INT32 y2)
{
    UINT32 uiRegion = AddRegionToSet(uiSet);
    SetRegionRect(uiRegion, x1, y1, x2, y2);
    SetRegionCallback(uiRegion, Record, 0);
    return uiRegion;
}

bool UiTest::Record(const RegionEvent* pEvent, ScreenRegion* pRegion)
{
    // The entering and leaving flags are copied at the moment of the call, since they can change
    // afterwards.
    s_calls.push_back(Call{RegionNumber(pRegion), pEvent->usType,
                           pRegion->flags & (REGION_ENTERING | REGION_LEAVING)});
    return true;
}

INT32 UiTest::PlayCount(const char* zPath) const
{
    // A sound without a cache entry counts as played zero times.
    INT32 iEntry = FindSoundCacheEntry(zPath);
    return iEntry >= 0 ? GetSoundCacheEntry(iEntry)->iPlayCount : 0;
}

// Tests two opposite ink corners, (x, y) and (x + 5, y + 9), and background to the right, left and
// above. The colour does not matter, and x and y must be at least 1.
bool UiTest::GlyphAt(int x, int y) const
{
    auto ink = [this](int px, int py) { return m_host.Pixel(px, py) != BACKGROUND; };
    return ink(x, y) && ink(x + GLYPH_INK - 1, y + FONT_HEIGHT - 1) && !ink(x + GLYPH_INK, y) &&
           !ink(x - 1, y) && !ink(x, y - 1);
}
} // namespace uitest
