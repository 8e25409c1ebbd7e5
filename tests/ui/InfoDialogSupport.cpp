/*
 * Prepares everything an information or quantity dialog needs to run in a test and takes it away
 * again afterwards. SetUp writes small single-coloured images to the test directory, starts mouse
 * regions and buttons, and then points the global item database and party at records owned by the
 * fixture. A test changes those records, opens a dialog, drives it with ClickIn and reads its text
 * through Lines. TearDown expects the dialogs to be closed by then and restores the globals before
 * the fixture's records are destroyed.
 */
#include "InfoDialogSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/MouseRegion.h"
#include "ui/Screens.h"
#include "ui/VideoObjectManager.h"

namespace infotest
{
namespace
{
using fixtures::SolidFrame;

// A sheet of frames of one size, frame f in FrameIndex(f).
std::vector<UINT8> Sheet(INT32 iFrames, UINT16 usWidth, UINT16 usHeight)
{
    std::vector<DvciFrameSource> frames;
    for (INT32 f = 0; f < iFrames; ++f)
        frames.push_back(SolidFrame(usWidth, usHeight, FrameIndex(f)));
    return WriteDvciFrames(fixtures::TestPalette(), frames);
}

// For sheets whose frames differ in size or need particular colours; Sheet covers the uniform
// ones.
std::vector<UINT8> Frames(const std::vector<DvciFrameSource>& frames)
{
    return WriteDvciFrames(fixtures::TestPalette(), frames);
}

// The disk name of an image of the image table.
std::string ImagePath(INT32 iImage)
{
    // Takes the path of the image's first part from the table, so the file written is the one the
    // program will look for.
    std::string path = ImageTableFile(ImageTableRow(static_cast<UINT32>(iImage)).uiFirstFile).zPath;
    for (char& c : path)
        c = c == '\\' ? '/' : c;
    return path;
}

void WriteDialogImages(const fixtures::TempDir& dir)
{
    // Eight 4 x 4 frames followed by a ninth of a single pixel in another index. The same set
    // serves the dialog border and the four button images.
    std::vector<DvciFrameSource> border(8, SolidFrame(4, 4, 20));
    border.push_back(SolidFrame(1, 1, 21));
    fixtures::WriteImageFile(dir, "Data/Dialogs/DialogBorder.DVG", Frames(border));
    for (const char* zName : {"Data/Message Box/GENBUTN.DVG", "Data/Message Box/GENBUTN2.DVG",
                              "Data/Message Box/GENBUTN3.DVG", "Data/Message Box/GENBUTN4.DVG"})
        fixtures::WriteImageFile(dir, zName, Frames(border));
    // The item page: tile, the two page backgrounds, the list frame, the track.
    fixtures::WriteImageFile(
        dir, "Data/Dialogs/popup_iteminfo.dvg",
        Frames({SolidFrame(8, 8, 22), SolidFrame(50, 260, FrameIndex(1)),
                SolidFrame(50, 260, FrameIndex(2)), SolidFrame(280, 170, FrameIndex(3)),
                SolidFrame(16, 165, FrameIndex(4))}));
    fixtures::WriteImageFile(dir, "Data/Dialogs/iteminfo_tabbutton.dvg", Sheet(10, 24, 24));
    fixtures::WriteImageFile(dir, "Data/Dialogs/popup_confirmationbuttons.dvg", Sheet(10, 30, 16));
    fixtures::WriteImageFile(dir, "Data/Dialogs/icons_profession.dvg", Sheet(30, 22, 26));
    // 32 frames are the most that FrameIndex keeps apart: frame 31 gets 8 * 31 + 4 = 252, and
    // frame 32 would give 260, which wraps to 4, the index of frame 0.
    fixtures::WriteImageFile(dir, "Data/Dialogs/icons_race.dvg", Sheet(32, 22, 26));
    // Frames 1 and 2 keep index 0. Frame 0 becomes the background tile, in the index GlyphOnWindow
    // compares with, and frames 3 to 13 get indices of their own.
    std::vector<DvciFrameSource> split(14, SolidFrame(20, 16, 0));
    for (INT32 f = 4; f < 14; ++f)
        split[static_cast<size_t>(f)] = SolidFrame(20, 16, FrameIndex(f));
    split[0] = SolidFrame(8, 8, 22);
    split[3] = SolidFrame(51, 12, FrameIndex(3));
    fixtures::WriteImageFile(dir, "Data/Dialogs/popup_splititem.dvg", Frames(split));
    for (const char* zName :
         {"Data/Dialogs/popup_monsterinfo.dvg", "Data/Dialogs/popup_spellinfo.dvg"})
        fixtures::WriteImageFile(
            dir, zName, Frames({SolidFrame(8, 8, 22), SolidFrame(16, 185, FrameIndex(1))}));
    // The name matches the cursor image given to every item record in SetUp, so each item finds a
    // picture.
    fixtures::WriteImageFile(dir, "Data/Items/testitem.dvg", Sheet(30, 30, 30));
    std::filesystem::create_directories(dir.Path() / "Data" / "Databases");
    fixtures::WriteImageFile(dir, ImagePath(283), Frames({SolidFrame(20, 20, FrameIndex(30))}));
    fixtures::WriteImageFile(dir, ImagePath(485), Sheet(22, 20, 20));
}
} // namespace

void InfoDialogTest::SetUp()
{
    UiTest::SetUp();
    InitMouseRegions();
    // The images are written before the buttons are started, so that a file needed from here on is
    // already on disk.
    WriteDialogImages(m_dir);
    ASSERT_TRUE(InitializeButtons());
    ScreenDevice device;
    // Clearing part of the frame buffer does nothing in these tests.
    device.ClearFrameBufferRect = [](INT32, INT32, INT32, INT32) {};
    SetScreenDevice(device);
    SetDialogDefaults(m_iFont, 1, 255, 0);
    m_iSavedTextFont = giGameFonts[FONT_KAR_TEXT];
    giGameFonts[FONT_KAR_TEXT] = m_iFont;

    m_pSavedItems = gpItemDB;
    m_uiSavedItemCount = gXStatus.uiItemsInDatabase;
    m_items.assign(ITEM_COUNT, ItemDBRecord{});
    for (ItemDBRecord& record : m_items)
    {
        // In a zeroed record these fields would read as index 0, a usable index. Setting them to
        // -1 gives each test an item without bonuses or requirements to which it adds its own.
        record.bSkill = -1;
        record.bDoubleDamageAgainst = -1;
        record.ubGender = 3;
        record.SkillBonus.bIndex = record.AttributeBonus.bIndex = -1;
        for (ItemRequirement& need : record.AttributeRequirement)
            need.bIndex = -1;
        for (ItemRequirement& need : record.SkillRequirement)
            need.bIndex = -1;
        record.ubType = 20;
        std::strcpy(record.zCursorImage, "testitem");
    }
    // Points into the vector's buffer, so a test may edit items but must not resize m_items.
    gpItemDB = m_items.data();
    gXStatus.uiItemsInDatabase = ITEM_COUNT;
    ItemCursorCacheCreate(ITEM_COUNT);

    m_pSavedChars = gStatus.Char;
    m_pSavedXChars = gStatus.XChar;
    gStatus.Char = m_chars;
    gStatus.XChar = m_xchars;
    // Slot 2 is the one occupied slot, so code that assumes the party begins at slot 0 would find
    // nobody.
    m_xchars[2].fOccupied = 1;
    m_chars[2].uiHP = m_chars[2].uiHPMax = 10;
    m_chars[2].uiExpLevel = 5;
}

void InfoDialogTest::TearDown()
{
    // EXPECT rather than ASSERT: a dialog left open is reported, but the globals below must still
    // be restored.
    EXPECT_EQ(GetOpenDialogCount(), 0);
    gStatus.Char = m_pSavedChars;
    gStatus.XChar = m_pSavedXChars;
    // These two party values are reset to zero instead of being saved, so that what a test puts
    // there does not reach the next one.
    std::fill(std::begin(gStatus.ubRecruitedNPCRace), std::end(gStatus.ubRecruitedNPCRace), 0);
    gStatus.uiPartyGold = 0;
    ItemCursorCacheDestroy();
    PCItemShutdown();
    gpItemDB = m_pSavedItems;
    gXStatus.uiItemsInDatabase = m_uiSavedItemCount;
    giGameFonts[FONT_KAR_TEXT] = m_iSavedTextFont;
    SetDialogDefaults(-1, 0, 0, 0);
    SetScreenDevice(ScreenDevice{});
    // Undone in the reverse order of SetUp: buttons, then their images, then the mouse regions.
    RemoveAllButtons();
    UnloadAllButtonImages();
    ShutdownMouseRegions();
    UiTest::TearDown();
}

std::vector<std::u16string> InfoDialogTest::Lines(const dvTextList& list)
{
    std::vector<std::u16string> lines;
    for (const dvTextLabel* pItem : list.items)
    {
        // A wrapped line reads as it was given.
        std::u16string line = pItem->LabelText() ? pItem->LabelText() : u"";
        std::replace(line.begin(), line.end(), u'\n', u' ');
        lines.push_back(line);
    }
    return lines;
}

// Moves, presses and releases, and lets the dialog take its input after each step so that it sees
// three separate states. The dialog may close on the way, so the object must outlive the call.
void InfoDialogTest::ClickIn(CDialog& dialog, INT32 x, INT32 y, bool fRight)
{
    MouseTo(x, y);
    dialog.ProcessInput();
    if (fRight)
        RightDown(x, y);
    else
        LeftDown(x, y);
    dialog.ProcessInput();
    if (fRight)
        RightUp(x, y);
    else
        LeftUp(x, y);
    dialog.ProcessInput();
}
} // namespace infotest
