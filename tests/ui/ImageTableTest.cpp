// The 2D image table: its built-in rows against the list it is made from,
// images loaded on first use, drawn, measured and released through their
// ids, the text palettes, and the item cursor images added at run time.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "platform/Fatal.h"
#include "sr/srAssert.h"
#include "ui/VideoObjectTableData.h"

namespace
{
// Images 0, 3 and 16 start at frames 0, 7 and 37 of the cursor sheet, so 38 frames (0 to 37) are
// the fewest that let image 16 be drawn. With a shorter sheet its first frame would not exist.
constexpr UINT16 CURSOR_FRAMES = 38;

// One expected row: an image id with a part picks a file entry, which holds path and kind, while
// the first frame belongs to the row and is the same for each of its parts.
struct RowCase
{
    INT32 iImage;
    // Offset from the row's first file entry. Image 19 with part 79 is the last of that row's 80
    // portraits.
    INT32 iPart;
    const char* zPath;
    UINT32 uiKind;
    UINT16 usFirstFrame;
};

// A sample of the table that covers several images sharing one file and images with many parts.
// Images 360 and 379 name the same automap file, and 379 - 360 = 19 is the first frame expected
// for the second.
const RowCase ROWS[] = {
    {0, 0, "Data\\Cursors\\2D-Cursors.dvg", IMAGE_KIND_OBJECT, 0},
    {3, 0, "Data\\Cursors\\2D-Cursors.dvg", IMAGE_KIND_OBJECT, 7},
    {16, 0, "Data\\Cursors\\2D-Cursors.dvg", IMAGE_KIND_OBJECT, 37},
    {17, 0, "Data\\Portraits\\Large\\Lhummd.dvg", IMAGE_KIND_SURFACE, 0},
    {18, 2, "Data\\Portraits\\Medium\\Mhummf.dvg", IMAGE_KIND_OBJECT, 0},
    {19, 79, "Data\\Portraits\\Small\\SRecruit14.dvg", IMAGE_KIND_SURFACE, 0},
    {20, 0, "Data\\Portraits\\Small\\SSkull.dvg", IMAGE_KIND_SURFACE, 0},
    {30, 0, "Data\\Portraits\\Small\\SSkull_and.dvg", IMAGE_KIND_SURFACE, 0},
    {32, 0, "Data\\Portraits\\Medium\\MSkull_wyrm.dvg", IMAGE_KIND_OBJECT, 0},
    {42, 0, "Data\\Main Interface\\roof.dvg", IMAGE_KIND_OBJECT, 0},
    {53, 0, "Data\\Main Interface\\option2N.dvg", IMAGE_KIND_OBJECT, 0},
    {64, 0, "Data\\Main Interface\\camp2G.dvg", IMAGE_KIND_OBJECT, 0},
    {84, 0, "Data\\Main Interface\\MagicBarWide.dvg", IMAGE_KIND_OBJECT, 0},
    {122, 0, "Data\\Main Interface\\ViewCone.dvg", IMAGE_KIND_OBJECT, 0},
    {123, 0, "Data\\Flics\\FormationSymbol.dvg", IMAGE_KIND_OBJECT, 0},
    {152, 0, "Data\\Main Interface\\item_inventorypool.dvg", IMAGE_KIND_OBJECT, 0},
    {160, 0, "Data\\Party Formation\\large_formation_jewels.dvg", IMAGE_KIND_OBJECT, 0},
    {169, 0, "Data\\Main Interface\\paused_background.dvg", IMAGE_KIND_OBJECT, 0},
    {182, 0, "Data\\Spells\\Bitmaps\\divine_negative.dvg", IMAGE_KIND_OBJECT, 0},
    {201, 0, "Data\\Icons\\Conditions\\Missing.dvg", IMAGE_KIND_OBJECT, 0},
    {227, 0, "Data\\Icons\\PartySpells\\Ring_Of_Fire.dvg", IMAGE_KIND_OBJECT, 0},
    {229, 0, "Data\\Options\\intro_bg_menu.dvg", IMAGE_KIND_SURFACE, 0},
    {230, 0, "Data\\Options\\intro_menu.dvg", IMAGE_KIND_OBJECT, 0},
    {233, 0, "Data\\Options\\intro_bg_credits.dvg", IMAGE_KIND_SURFACE, 0},
    {249, 0, "Data\\Options\\save_load_gamelists.dvg", IMAGE_KIND_OBJECT, 0},
    {270, 0, "Data\\Char Generation\\CG_Icons_Base.dvg", IMAGE_KIND_OBJECT, 0},
    {293, 0, "Data\\Review\\statue_human_m.dvg", IMAGE_KIND_OBJECT, 0},
    {319, 0, "Data\\Review\\statue_Android.dvg", IMAGE_KIND_OBJECT, 0},
    {329, 0, "Data\\Review\\ButtonHighlight.dvg", IMAGE_KIND_OBJECT, 0},
    {360, 0, "Data\\Automap\\map_movementbuttons.dvg", IMAGE_KIND_OBJECT, 0},
    {379, 0, "Data\\Automap\\map_movementbuttons.dvg", IMAGE_KIND_OBJECT, 19},
    {399, 0, "Data\\Automap\\map_zoombuttons.dvg", IMAGE_KIND_OBJECT, 11},
    {410, 0, "Data\\Spell Casting\\ReviewSpellCast.dvg", IMAGE_KIND_OBJECT, 0},
    {412, 0, "Data\\Spell Casting\\SmallPowerBalls.dvg", IMAGE_KIND_OBJECT, 8},
    {415, 0, "Data\\Spell Casting\\LargePowerBalls.dvg", IMAGE_KIND_OBJECT, 8},
    {422, 0, "Data\\Spell Casting\\CastCancelButtons.dvg", IMAGE_KIND_OBJECT, 5},
    {424, 0, "Data\\Spell Casting\\RealmHighlight.dvg", IMAGE_KIND_OBJECT, 1},
    {428, 0, "Data\\NPC Interaction\\Npc_gold.dvg", IMAGE_KIND_OBJECT, 0},
    {437, 0, "Data\\Locks And Traps\\inspecting_bar.dvg", IMAGE_KIND_OBJECT, 0},
    {438, 0, "Data\\Main Interface\\basic_fill_texture.pcx", IMAGE_KIND_SURFACE, 0},
    {443, 0, "Data\\Journal\\Faction_ratings_button.dvg", IMAGE_KIND_OBJECT, 0},
    {444, 0, "Data\\Level Load\\Place01.dvg", IMAGE_KIND_SURFACE, 0},
    {477, 0, "Data\\Level Load\\levelload_gears.dvg", IMAGE_KIND_OBJECT, 0},
    {480, 0, "Data\\Level Load\\Camping Screen.dvg", IMAGE_KIND_SURFACE, 0},
    {481, 0, "Data\\Level Load\\DarkLord.dvg", IMAGE_KIND_SURFACE, 0},
    {483, 0, "Data\\Level Load\\BlowOut.dvg", IMAGE_KIND_SURFACE, 0},
    {484, 0, "Data\\Fonts\\PaletteRed.dvg", IMAGE_KIND_OBJECT, 0},
    {484, 14, "Data\\Fonts\\PaletteOptWhite.dvg", IMAGE_KIND_OBJECT, 0},
    {490, 0, "Data\\Flics\\Realms\\Divine.dvg", IMAGE_KIND_OBJECT, 0},
};

// Resolves an id and a part in two steps: the row gives the index of its first file entry and the
// part is added to it. The part is not checked against the row's own parts, so a part that is too
// large reads an entry of a following row.
const ImageFileEntry& EntryOf(INT32 iImage, INT32 iPart)
{
    return ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile +
                          static_cast<UINT32>(iPart));
}

// The table spells its paths with backslashes, while the test directory is written with forward
// slashes. Each backslash is replaced and the rest, including the case of the letters, stays as it
// is.
std::string DiskName(const char* zGamePath)
{
    std::string path = zGamePath;
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}

// Frame f of the sheet is 4 + f wide, 3 high, in index 1 + f.
std::vector<UINT8> CursorSheet()
{
    // Width and index both differ per frame, so a measured width or a drawn colour tells which
    // frame was used. Frame 37 is 41 wide in index 38.
    std::vector<DvciFrameSource> frames;
    for (UINT16 f = 0; f < CURSOR_FRAMES; ++f)
        frames.push_back(
            fixtures::SolidFrame(static_cast<UINT16>(4 + f), 3, static_cast<UINT8>(1 + f)));
    return WriteDvciFrames(fixtures::TestPalette(), frames);
}

std::string s_lastAssertMessage;
// Carries the text of a fatal error out of the code under test, so that a test can catch it and
// compare the message.
struct ImageTableFatal
{
    std::string text;
};
// Stands in for the end of the program. The handler must not return to its caller, and a throw
// keeps that promise while the test goes on. A null text becomes an empty one, because a
// std::string must not be built from a null pointer.
[[noreturn]] void ImageTableThrowFatal(const char* zText)
{
    throw ImageTableFatal{zText ? zText : ""};
}
// Turns a failed assertion into an exception, so the code after the assertion does not run and
// EXPECT_THROW can see the refusal. Null arguments become empty strings before they reach a
// std::string.
void RecordAndThrow(const char* zExpression, const char* zFile, int iLine, const char* zMessage)
{
    s_lastAssertMessage = zMessage ? zMessage : "";
    throw fixtures::AssertionFailure(zExpression ? zExpression : "", zFile ? zFile : "", iLine);
}

// Replaces three pieces of global state for each test: the assertion handler, the fatal error
// handler and the item database with its count. Whatever SetUp saves, TearDown must put back, or
// later tests would run with this fixture's handlers and records.
class ImageTableTest : public uitest::UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        s_lastAssertMessage.clear();
        m_previousAssert = srAssertGetFunc();
        srAssertSetFunc(RecordAndThrow);
        m_previousFatal = SetFatalErrorHandler(ImageTableThrowFatal);
        // The cursor sheet is the one image this fixture writes itself. A test that loads another
        // file has to write it first, or the load ends in the fatal handler.
        fixtures::WriteImageFile(m_dir, "Data/Cursors/2D-Cursors.dvg", CursorSheet());
        // Saved even though many tests leave the items alone, so that TearDown can restore them
        // without knowing whether MakeItems ran.
        m_pSavedItems = gpItemDB;
        m_uiSavedItemCount = gXStatus.uiItemsInDatabase;
    }
    void TearDown() override
    {
        // The cursor cache goes first, while the records it was created for are still in place.
        // The global pointer must then leave m_items, which is destroyed together with the
        // fixture.
        ItemCursorCacheDestroy();
        gpItemDB = m_pSavedItems;
        gXStatus.uiItemsInDatabase = m_uiSavedItemCount;
        srAssertSetFunc(m_previousAssert);
        SetFatalErrorHandler(m_previousFatal);
        UiTest::TearDown();
    }
    // Takes the path as the table spells it and converts it, so a test can pass EntryOf(...).zPath
    // directly.
    void WriteImage(const char* zGamePath, const std::vector<DvciFrameSource>& frames)
    {
        fixtures::WriteImageFile(m_dir, DiskName(zGamePath),
                                 WriteDvciFrames(fixtures::TestPalette(), frames));
    }
    // An item database of uiCount records, all of subtype 0 without a name.
    void MakeItems(UINT32 uiCount)
    {
        // The global pointer refers to the vector's own buffer. Records may be edited in place
        // afterwards, but resizing m_items without setting gpItemDB again would leave it dangling.
        m_items.assign(uiCount, ItemDBRecord{});
        gpItemDB = m_items.data();
        gXStatus.uiItemsInDatabase = uiCount;
        ItemCursorCacheCreate(uiCount);
    }
    void NameItem(UINT32 uiItem, const char* zName)
    {
        // The field has a fixed size and needs no terminator. It is cleared first so that a
        // shorter name ends in zeros, and the copy is cut at the field size, so a name of exactly
        // that length leaves no zero at all.
        std::memset(m_items[uiItem].zCursorImage, 0, sizeof(m_items[uiItem].zCursorImage));
        std::memcpy(m_items[uiItem].zCursorImage, zName,
                    std::min(std::strlen(zName), sizeof(m_items[uiItem].zCursorImage)));
    }

    srAssertFunc m_previousAssert = nullptr;
    FatalErrorHandler m_previousFatal = nullptr;
    std::vector<ItemDBRecord> m_items;
    ItemDBRecord* m_pSavedItems = nullptr;
    UINT32 m_uiSavedItemCount = 0;
};
} // namespace

TEST_F(ImageTableTest, TheBuiltInRowsNameTheirFilesKindsAndFirstFrames)
{
    for (const RowCase& c : ROWS)
    {
        const ImageFileEntry& entry = EntryOf(c.iImage, c.iPart);
        EXPECT_STREQ(entry.zPath, c.zPath) << c.iImage << " part " << c.iPart;
        EXPECT_EQ(entry.uiKind, c.uiKind) << c.iImage;
        // First frame and reserved field are read from the row, not from the file entry, because
        // several rows can share one entry with different frames.
        EXPECT_EQ(ImageTableRow(c.iImage).usFirstFrame, c.usFirstFrame) << c.iImage;
        EXPECT_EQ(ImageTableRow(c.iImage).usReserved, 0) << c.iImage;
    }
}

TEST_F(ImageTableTest, TheBuiltInListFillsExactlyItsRowsAndFileEntries)
{
    // The last built-in row must own exactly the last built-in file entry. If an image or a part
    // were added to the list without adjusting both constants, this would no longer match.
    EXPECT_EQ(ImageTableRow(BUILT_IN_IMAGE_ROWS - 1).uiFirstFile, BUILT_IN_FILE_ENTRIES - 1);
    EXPECT_NE(ImageTableFile(BUILT_IN_FILE_ENTRIES - 1).zPath[0], '\0');
    // The entries from here on are kept for item cursor images and have an empty path until one is
    // added.
    EXPECT_EQ(ImageTableFile(BUILT_IN_FILE_ENTRIES).zPath[0], '\0');
    EXPECT_EQ(ImageTableFile(IMAGE_FILE_ENTRIES - 1).zPath[0], '\0');
    // Every automap movement button is a frame of one file; the portraits
    // are 80 consecutive parts.
    for (INT32 i = 360; i <= 379; ++i)
        EXPECT_EQ(ImageTableRow(i).uiFirstFile, ImageTableRow(360).uiFirstFile);
    // The distance between the first entries of two neighbouring rows is the number of parts of
    // the earlier row: 80 for images 17 and 19, TEXT_PALETTE_PARTS for image 484.
    EXPECT_EQ(ImageTableRow(18).uiFirstFile, ImageTableRow(17).uiFirstFile + 80);
    EXPECT_EQ(ImageTableRow(20).uiFirstFile, ImageTableRow(19).uiFirstFile + 80);
    EXPECT_EQ(ImageTableRow(485).uiFirstFile, ImageTableRow(484).uiFirstFile + TEXT_PALETTE_PARTS);
}

TEST_F(ImageTableTest, AnImageLoadsOnFirstDrawDrawsItsFrameAndLoadsAgainAfterTheUnload)
{
    // The entry has to start unloaded, or the loaded flag after the draw would prove nothing.
    EXPECT_FALSE(EntryOf(16, 0).fLoaded);
    m_host.ClearDirty();
    // Image 16 starts at frame 37 of the sheet: 41 x 3 pixels in index 38.
    ASSERT_TRUE(BltVideoObjectEx(FRAME_BUFFER, 16, 0, 0, 100, 200, BLT_TRANSPARENT, 0));
    EXPECT_TRUE(EntryOf(16, 0).fLoaded);
    // Frame 37 is 4 + 37 = 41 wide and 3 high, so drawn at (100, 200) it covers x 100 to 140 and y
    // 200 to 202. The four pixels are two opposite corners and the first positions beyond the
    // right and bottom edges.
    EXPECT_NE(m_host.Pixel(100, 200), uitest::BACKGROUND);
    EXPECT_NE(m_host.Pixel(140, 202), uitest::BACKGROUND);
    EXPECT_EQ(m_host.Pixel(141, 200), uitest::BACKGROUND);
    EXPECT_EQ(m_host.Pixel(100, 203), uitest::BACKGROUND);
    ASSERT_FALSE(m_host.Dirty().empty());
    const fixtures::DirtyRect& rect = m_host.Dirty().back();
    // Right and bottom are exclusive: 100 + 41 = 141 and 200 + 3 = 203.
    EXPECT_EQ((std::vector<INT32>{rect.iLeft, rect.iTop, rect.iRight, rect.iBottom}),
              (std::vector<INT32>{100, 200, 141, 203}));
    EXPECT_EQ(rect.uiFlags, 1u);

    // Another id over the same file uses the loaded object.
    UINT32 uiHandle = EntryOf(16, 0).uiHandle;
    INT32 w = 0, h = 0;
    // The frame argument counts from the image's own first frame: image 3 starts at 7, so frame 1
    // is sheet frame 8, which is 4 + 8 = 12 wide.
    ASSERT_TRUE(GetVideoObjectSize(3, 0, 1, &w, &h));
    EXPECT_EQ(std::vector<INT32>({w, h}), std::vector<INT32>({4 + 8, 3}));
    EXPECT_EQ(EntryOf(3, 0).uiHandle, uiHandle);
    EXPECT_EQ(GetVideoObjectFrame(3), 7);
    UINT16 usFirst = 0;
    EXPECT_NE(GetVideoObjectPtr(5, 0, &usFirst), nullptr);
    EXPECT_EQ(usFirst, 13);

    UnloadAllVideoObjects();
    EXPECT_FALSE(EntryOf(16, 0).fLoaded);
    VideoObject* pObject = nullptr;
    // A handle kept from before the unload must no longer find an object.
    EXPECT_FALSE(GetVideoObjectById(&pObject, uiHandle));
    // Drawn through image 0, but checked through image 16: both rows lead to the same file entry,
    // so loading one loads the other.
    ASSERT_TRUE(BltVideoObject(FRAME_BUFFER, 0, 0, 0, 0, 0, BLT_TRANSPARENT, 0));
    EXPECT_TRUE(EntryOf(16, 0).fLoaded);
}

TEST_F(ImageTableTest, ADrawOfAnyOtherFlagsFlagsItsRectangleInModeZero)
{
    m_host.ClearDirty();
    // The extra bit is the difference that counts: BLT_TRANSPARENT alone marks the rectangle with
    // 1 in the test above, and with another bit beside it the mark is 0.
    ASSERT_TRUE(BltVideoObjectEx(FRAME_BUFFER, 0, 0, 0, 10, 10, BLT_TRANSPARENT | 0x1000, 0));
    ASSERT_FALSE(m_host.Dirty().empty());
    EXPECT_EQ(m_host.Dirty().back().uiFlags, 0u);
}

TEST_F(ImageTableTest, APortraitPartLoadsOnlyItsOwnFile)
{
    // The path comes from the table, so the test does not depend on which portrait is part 5. The
    // other 79 files are not written here, and a load reaching for one of them would end in the
    // fatal handler.
    const char* zPath = EntryOf(18, 5).zPath;
    WriteImage(zPath, {fixtures::SolidFrame(20, 30, 9)});
    INT32 w = 0, h = 0;
    ASSERT_TRUE(GetVideoObjectSize(18, 5, 0, &w, &h));
    EXPECT_EQ(std::vector<INT32>({w, h}), std::vector<INT32>({20, 30}));
    for (INT32 iPart = 0; iPart < 80; ++iPart)
        EXPECT_EQ(EntryOf(18, iPart).fLoaded != 0, iPart == 5) << iPart;
}

TEST_F(ImageTableTest, ASurfacePartLoadsAsASurfaceAndIsNotMeasuredAsAnObject)
{
    const char* zPath = EntryOf(17, 5).zPath;
    fixtures::WriteImageFile(
        m_dir, DiskName(zPath),
        WriteDvciIndexedPicture(fixtures::TestPalette(), 6, 4, std::vector<UINT8>(24, 3)));
    // The value -7 cannot be a size, so finding it unchanged shows that a refused measurement
    // leaves the caller's variables alone.
    INT32 w = -7, h = -7;
    EXPECT_FALSE(GetVideoObjectSize(17, 5, 0, &w, &h));
    EXPECT_EQ(std::vector<INT32>({w, h}), std::vector<INT32>({-7, -7}));
    // The refusal comes after the load: the file is now held as a surface, which is why it can be
    // locked below but gives no object pointer.
    EXPECT_TRUE(EntryOf(17, 5).fLoaded);
    EXPECT_EQ(GetVideoObjectPtr(17, 5), nullptr);
    UINT32 uiPitch = 0;
    ASSERT_NE(LockImageSurface(17, 5, &uiPitch), nullptr);
    UnlockImageSurface(17, 5);
    m_host.ClearDirty();
    // The rectangle takes its size from the 6 x 4 surface: 30 + 6 = 36 and 40 + 4 = 44.
    InvalidateVideoObjectRect(17, 5, 0, 30, 40, 0);
    ASSERT_EQ(m_host.Dirty().size(), 1u);
    EXPECT_EQ(m_host.Dirty()[0].iRight, 36);
    EXPECT_EQ(m_host.Dirty()[0].iBottom, 44);
    UnloadAllVideoObjects();
    EXPECT_FALSE(EntryOf(17, 5).fLoaded);
}

TEST_F(ImageTableTest, AMissingFileEndsTheGameNamingTheFile)
{
    try
    {
        // Image 42 + 11 = 53 is option2N.dvg. The failure line after the draw is reached only when
        // the draw returns instead of throwing.
        BltVideoObject(FRAME_BUFFER, 42 + 11, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
        ADD_FAILURE() << "no fatal error";
    }
    catch (const ImageTableFatal& fatal)
    {
        EXPECT_EQ(fatal.text, "Data\\Main Interface\\option2N.dvg: the image file is missing");
    }
    // A file that is there but is no image says so.
    m_dir.WriteFile("Data/Main Interface/option2N.dvg", std::string("DVCI\x02junk", 9));
    try
    {
        BltVideoObject(FRAME_BUFFER, 42 + 11, 0, 0, 0, 0, BLT_TRANSPARENT, 0);
        ADD_FAILURE() << "no fatal error for the damaged file";
    }
    catch (const ImageTableFatal& fatal)
    {
        EXPECT_EQ(fatal.text, "Data\\Main Interface\\option2N.dvg: the image is damaged: it is "
                              "not a readable image file");
    }
    // A failed load must leave the entry unloaded. That is also what let the second draw try the
    // file again and report a different error.
    EXPECT_FALSE(EntryOf(53, 0).fLoaded);
}

TEST_F(ImageTableTest, AnIdOrPartOutsideTheTableIsRefused)
{
    EXPECT_THROW(LoadVideoObject(IMAGE_ROWS, 0), fixtures::AssertionFailure);
    EXPECT_THROW(LoadVideoObject(-1, 0), fixtures::AssertionFailure);
    // Image 490 has one part; the entry after it is an empty item slot.
    EXPECT_THROW(LoadVideoObject(490, 1), fixtures::AssertionFailure);
    // This id lies inside the table, unlike IMAGE_ROWS above, but its row belongs to an item image
    // that has not been added, so it is refused as well.
    EXPECT_THROW(LoadVideoObject(BUILT_IN_IMAGE_ROWS, 0), fixtures::AssertionFailure);
}

TEST_F(ImageTableTest, ATextPaletteIsCopiedFromItsPartAndAMissingPaletteAnswersNone)
{
    WriteImage("Data\\Fonts\\PaletteBlue.dvg", {fixtures::SolidFrame(2, 2, 1)});
    // The result is a new array that belongs to the caller, hence the delete[] below. The object
    // keeps its own palette, and the two are compared over all 256 entries.
    UINT16* pPalette = GetVideoObjectPalette(IMAGE_TEXT_PALETTES, 3);
    ASSERT_NE(pPalette, nullptr);
    VideoObject* pObject = GetVideoObjectPtr(IMAGE_TEXT_PALETTES, 3);
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(std::memcmp(pPalette, pObject->pPalette16, 256 * sizeof(UINT16)), 0);
    // Guards the comparison above: two palettes filled with one value would match without showing
    // that the file's colours were read.
    EXPECT_NE(pPalette[200], pPalette[100]);
    delete[] pPalette;
    // A missing palette file ends the game naming it.
    EXPECT_THROW(GetVideoObjectPalette(IMAGE_TEXT_PALETTES, 4), ImageTableFatal);
}

TEST_F(ImageTableTest, ItemCursorImagesAreAddedOnceWithTheirNamesOrTheSubtypeDefault)
{
    // Five items make 0 to 4 valid, so the requests for 5 and -1 further down test both ends of
    // the range.
    MakeItems(5);
    NameItem(0, "Sword");
    // Already has its extension, which must not be added twice, while "Sword" gets it appended.
    NameItem(1, "Axe.dvg");
    m_items[2].usSubtype = 1;
    // The first subtype beyond the default names. The item has no name of its own either, so
    // nothing is left to build a path from.
    m_items[3].usSubtype = DEFAULT_ITEM_IMAGE_COUNT;
    // A name filling the whole field (no terminator in the record).
    NameItem(4, "ABCDEFGHIJKLMNOPQRSTUVWX");
    // The files must exist before the requests, because asking for an item's image already loads
    // it.
    for (const char* zPath :
         {"Data\\Items\\Sword.dvg", "Data\\Items\\Axe.dvg", "Data\\Items\\LongSword.dvg",
          "Data\\Items\\ABCDEFGHIJKLMNOPQRSTUVWX.dvg"})
        WriteImage(zPath, {fixtures::SolidFrame(8, 8, 5)});

    // Ids are handed out in the order of the requests, starting after the last built-in image,
    // 490. A repeated request returns the id given before.
    EXPECT_EQ(GetItemCursorImage(0), 491);
    EXPECT_EQ(GetItemCursorImage(1), 492);
    EXPECT_EQ(GetItemCursorImage(2), 493);
    EXPECT_EQ(GetItemCursorImage(0), 491);
    // A subtype outside the default names is refused and adds nothing.
    EXPECT_EQ(GetItemCursorImage(3), 0);
    // The refused item 3 used up no id, so the next one after 493 is 494.
    EXPECT_EQ(GetItemCursorImage(4), 494);
    EXPECT_EQ(GetItemCursorImage(5), 0);
    EXPECT_EQ(GetItemCursorImage(-1), 0);
    EXPECT_STREQ(EntryOf(491, 0).zPath, "Data\\Items\\Sword.dvg");
    EXPECT_STREQ(EntryOf(492, 0).zPath, "Data\\Items\\Axe.dvg");
    EXPECT_STREQ(EntryOf(493, 0).zPath, "Data\\Items\\LongSword.dvg");
    EXPECT_STREQ(EntryOf(494, 0).zPath, "Data\\Items\\ABCDEFGHIJKLMNOPQRSTUVWX.dvg");
    // Each added image takes one row and one file entry, so the second one sits one entry after
    // the first free one.
    EXPECT_EQ(ImageTableRow(492).uiFirstFile, BUILT_IN_FILE_ENTRIES + 1);
    EXPECT_TRUE(EntryOf(492, 0).fLoaded);
    // After the unload the rows stay and load again on use.
    UnloadAllVideoObjects();
    EXPECT_EQ(GetItemCursorImage(1), 492);
    EXPECT_TRUE(BltVideoObject(FRAME_BUFFER, 492, 0, 0, 0, 0, BLT_TRANSPARENT, 0));
}

TEST_F(ImageTableTest, TheThousandAndFirstItemCursorImageAnswersTheCursorSheet)
{
    MakeItems(ITEM_CURSOR_IMAGE_LIMIT + 1);
    WriteImage("Data\\Items\\Dagger.dvg", {fixtures::SolidFrame(2, 2, 5)});
    // All these items share the default image Dagger.dvg and still receive an id each, because the
    // images are kept per item and not per path. The files are loaded here a thousand times, and
    // ASSERT stops at the first wrong id.
    for (UINT32 i = 0; i < ITEM_CURSOR_IMAGE_LIMIT; ++i)
        ASSERT_EQ(GetItemCursorImage(static_cast<INT32>(i)), static_cast<INT32>(491 + i));
    // With the rows used up the answer is 0, which is the id of the cursor sheet and so still an
    // image that can be drawn.
    EXPECT_EQ(GetItemCursorImage(static_cast<INT32>(ITEM_CURSOR_IMAGE_LIMIT)), 0);
    // A full table must keep answering for items added earlier: 491 + 999 = 1490.
    EXPECT_EQ(GetItemCursorImage(999), 1490);
}

TEST_F(ImageTableTest, AMissingItemImageEndsTheGameNamingTheFile)
{
    MakeItems(1);
    NameItem(0, "Nothing");
    try
    {
        // The error arises in the request itself; no draw is needed to find the missing file.
        GetItemCursorImage(0);
        ADD_FAILURE() << "no fatal error";
    }
    catch (const ImageTableFatal& fatal)
    {
        EXPECT_EQ(fatal.text, "Data\\Items\\Nothing.dvg: the image file is missing");
    }
}
