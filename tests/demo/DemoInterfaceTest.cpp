// The demo data set under the shipped interface wiring: the text palettes
// come out of the image table at start-up, every image the table names for
// start-up is in the set, and the whole start-up gets past the fonts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "demo/DemoData.h"
#include "demo/DemoInterface.h"
#include "fixtures/Fixtures.h"
#include "fixtures/PlainVideoHost.h"
#include "fixtures/StartStandIns.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/Library.h"
#include "platform/VideoObject.h"
#include "ui/VideoObjectManager.h"
#include "wiring/Wiring.h"

namespace
{
// On top of the file database and video objects, this fixture sets up fonts and the subsystem
// wiring for each test, and it moves the process into the data set's directory. All of that is
// state of the whole process, so TearDown has to put each piece back before another test runs.
class DemoInterface : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new fixtures::TempDir();
        s_fWritten = WriteDemoDataSet(s_pDirectory->Path(), DefaultDemoSources(), &s_error);
    }
    static void TearDownTestSuite()
    {
        delete s_pDirectory;
        s_pDirectory = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_fWritten) << s_error;
        // Remembered before the move, because TearDown needs it to leave the directory again.
        m_previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(s_pDirectory->Path());
        SetGameDirectory(s_pDirectory->Path().string().c_str());
        ASSERT_TRUE(InitializeFileDatabase());
        ASSERT_TRUE(InitializeVideoObjects());
        // The unique_ptr owns the built table and frees it when SetUp returns; InitializeFonts
        // gets only the raw pointer.
        std::unique_ptr<GlyphTable> pTable(BuildGlyphTable());
        ASSERT_TRUE(InitializeFonts(pTable.get()));
        WireSubsystems();
    }
    void TearDown() override
    {
        // The wiring was put in last, so it is taken out first, before the images and fonts go.
        UnwireSubsystems();
        UnloadAllVideoObjects();
        ResetImageTable();
        // The loop variable is a reference to the pointer, so the assignment clears the array
        // entry itself. Without that, the next test would start with pointers to freed palettes.
        for (UINT16*& pPalette : TextPalettes)
        {
            std::free(pPalette);
            pPalette = nullptr;
        }
        FreeFonts();
        FreeGlyphTable();
        ShutdownVideoObjects();
        ShutdownFileDatabase();
        SetGameDirectory(nullptr);
        // The process has to be out of the directory before TearDownTestSuite deletes it, as some
        // platforms refuse to remove a current directory.
        std::filesystem::current_path(m_previousDirectory);
        std::error_code error;
        // A test that starts the game may leave this file in the shared directory, where the next
        // test would find it. The error_code overload keeps a missing file from throwing.
        std::filesystem::remove(s_pDirectory->Path() / "Kar8.CFG", error);
    }

    fixtures::AssertionsThrow m_assertions;
    fixtures::CapturedDebugOutput m_debug;
    fixtures::PlainVideoHost m_host;

  private:
    static inline fixtures::TempDir* s_pDirectory = nullptr;
    static inline bool s_fWritten = false;
    static inline std::string s_error;
    std::filesystem::path m_previousDirectory;
};
} // namespace

TEST_F(DemoInterface, TheShippedWiringTakesTheTextPalettesFromTheImageTable)
{
    fixtures::StartStandIns services;
    // On failure the last captured debug line is printed as the likely reason. The check for an
    // empty list is needed because back() on an empty vector is undefined.
    ASSERT_TRUE(SetUpFonts()) << (m_debug.Lines().empty() ? "" : m_debug.Lines().back());
    for (UINT32 uiPart = 0; uiPart < TEXT_PALETTE_PARTS; ++uiPart)
    {
        // The parts of one image row lie in consecutive file entries, so part 2 is entry
        // uiFirstFile + 2. The flag shows that SetUpFonts loaded the entry itself, as it is read
        // before the GetVideoObjectPtr call below asks for the same image.
        EXPECT_TRUE(ImageTableFile(ImageTableRow(IMAGE_TEXT_PALETTES).uiFirstFile + uiPart).fLoaded)
            << uiPart;
        VideoObject* pObject = GetVideoObjectPtr(IMAGE_TEXT_PALETTES, static_cast<INT32>(uiPart));
        ASSERT_NE(pObject, nullptr);
        // Compares all 256 entries of 16 bits, 512 bytes, so the text palette has to equal the
        // image's palette in content and not merely be set.
        EXPECT_EQ(std::memcmp(TextPalettes[uiPart], pObject->pPalette16, 256 * sizeof(UINT16)), 0)
            << uiPart;
    }
    EXPECT_FALSE(m_debug.Contains("not built"));
}

TEST_F(DemoInterface, TheCursorSheetAndTheButtonSoundsAreInTheSet)
{
    VideoObject* pSheet = GetVideoObjectPtr(IMAGE_CURSOR_SHEET, 0);
    ASSERT_NE(pSheet, nullptr);
    EXPECT_EQ(pSheet->usNumberOfFrames, DEMO_CURSOR_FRAMES);
    // Every cursor row's first frame is a frame of the sheet.
    for (INT32 iImage = 0; iImage <= 16; ++iImage)
    {
        // Starting from 0 means that a call which leaves the sizes untouched still fails the width
        // check.
        INT32 w = 0, h = 0;
        EXPECT_TRUE(GetVideoObjectSize(iImage, 0, 0, &w, &h)) << iImage;
        EXPECT_GT(w, 0) << iImage;
    }
    for (const char* zSound :
         {"Data\\Sound\\Misc\\Interface Whoosh 01 Soft.wav",
          "Data\\Sound\\Misc\\Interface Click 01.wav", "Data\\Sound\\Misc\\Interface Click 02.wav"})
        EXPECT_TRUE(FileExists(zSound)) << zSound;
}

TEST_F(DemoInterface, StartUpUnderTheShippedWiringGetsPastTheFonts)
{
    ShutdownFileDatabase(); // InitializeGame sets the libraries up itself
    fixtures::StartStandIns services;
    bool fStarted = InitializeGame();
    // These three checks come before the one on fStarted and do not stop the test, so a failed
    // start also shows which of these steps reported trouble.
    EXPECT_FALSE(m_debug.Contains("SetUpFonts Failed"));
    EXPECT_FALSE(m_debug.Contains("Interface.GetVideoObjectPalette"));
    EXPECT_FALSE(m_debug.Contains("Interface.RestoreCursor"));
    EXPECT_TRUE(fStarted) << (m_debug.Lines().empty() ? "" : m_debug.Lines().back());
    EXPECT_EQ(gXStatus.iCurrentCursor, -1);
    // Only a start that succeeded is shut down.
    if (fStarted)
        ShutdownGame();
    ASSERT_TRUE(InitializeFileDatabase()); // for the fixture's own shutdown
}

// ---- every object row of the image table draws from the data set (the
// surfaces, level-loading and ending pictures, may be missing: their
// screens show nothing then)
TEST_F(DemoInterface, EveryObjectRowOfTheImageTableLoadsWithItsFirstFrame)
{
    // Faults are gathered as text, not asserted in the loop, so one run lists every bad row with
    // its number and path.
    std::string failures;
    INT32 iChecked = 0;
    for (UINT32 uiRow = 0; uiRow < BUILT_IN_IMAGE_ROWS; ++uiRow)
    {
        const ImageRow& row = ImageTableRow(uiRow);
        const ImageFileEntry& file = ImageTableFile(row.uiFirstFile);
        // A row with an empty path has no picture to load, and surfaces are not loaded as video
        // objects here. Neither counts towards iChecked.
        if (file.zPath[0] == '\0' || file.uiKind == IMAGE_KIND_SURFACE)
            continue;
        ++iChecked;
        INT32 iWidth = 0, iHeight = 0;
        // Loading and measuring are kept as separate results so the report can tell a file that
        // does not load from one that loads without a usable first frame.
        const bool fLoaded = LoadVideoObject(INT32(uiRow), 0);
        const bool fFrame =
            GetVideoObjectSize(INT32(uiRow), 0, 0, &iWidth, &iHeight) && iWidth > 0 && iHeight > 0;
        if (!fLoaded || !fFrame)
            failures += "\n  row " + std::to_string(uiRow) + " " + file.zPath +
                        (fLoaded ? " (no first frame)" : " (does not load)");
        // The pictures go again now and then, as screens free theirs.
        if (uiRow % 64 == 63)
            UnloadAllVideoObjects();
    }
    // Guards against an empty success: if the skip above ever passed over nearly all rows, the
    // failure list would be empty as well.
    EXPECT_GT(iChecked, 400);
    EXPECT_TRUE(failures.empty()) << failures;
}
