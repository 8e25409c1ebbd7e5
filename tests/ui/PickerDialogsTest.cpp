// The list box, the message dialog and the amount split dialog on the real
// platform: made by CreateDialog, drawn into the frame buffer by their first
// update, and driven by mouse and key events through the input hooks and the
// real queue to each of their results.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "game/Gameloop.h"
#include "platform/Button.h"
#include "platform/Library.h"
#include "platform/LibraryWriter.h"
#include "platform/MouseRegion.h"
#include "ui/Screens.h"
#include "ui/dialogs/DialogInterface.h"
#include "ui/dialogs/ListBox.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/NumberEntry.h"
#include "ui/dialogs/SplitAmountDialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using uitest::FONT_HEIGHT;
using uitest::GLYPH_INK;
using uitest::GLYPH_WIDTH;

// These are Windows virtual-key codes. KEY_PAGE_UP and KEY_DELETE also serve as the two ends of
// the navigation range in Flags, so changing either changes which keys are sent as extended.
constexpr UINT32 KEY_RETURN = 13;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr UINT32 KEY_PAGE_UP = 33;
constexpr UINT32 KEY_PAGE_DOWN = 34;
constexpr UINT32 KEY_END = 35;
constexpr UINT32 KEY_HOME = 36;
constexpr UINT32 KEY_DOWN_ARROW = 40;
constexpr UINT32 KEY_DELETE = 46;
constexpr UINT16 CONFIRM_W = 30;
constexpr UINT16 CONFIRM_H = 16;
constexpr UINT16 ARROW_SIZE = 16;

// The list box of CreateDialog (3) with the test font: title bar at y 109,
// 15 high; lines from y 130, one every 10 pixels, text from x 212; 21 lines
// a page; OK and Cancel on the bottom bar at y 351.
constexpr INT32 LIST_TEXT_X = 212;
constexpr INT32 LIST_FIRST_LINE_Y = 130;
// A page of 21 lines of 10 pixels runs from y 130 to 340, which ends above the buttons at y 351.
constexpr INT32 LIST_PAGE = 21;
constexpr INT32 CONFIRM_Y = 351;
// Cancel ends at x 431 and OK stands half a button width to its left: 431 - 30 = 401 for Cancel,
// then 401 - 15 - 30 = 356 for OK. The widths come from the confirmation image written in SetUp,
// so a change of CONFIRM_W moves both.
constexpr INT32 CANCEL_X = 431 - CONFIRM_W;
constexpr INT32 OK_X = CANCEL_X - CONFIRM_W / 2 - CONFIRM_W;

void WriteFrames(const fixtures::TempDir& dir, const char* zPath,
                 const std::vector<DvciFrameSource>& frames)
{
    fixtures::WriteImageFile(dir, zPath, WriteDvciFrames(fixtures::TestPalette(), frames));
}

std::vector<DvciFrameSource> Frames(int iCount, UINT16 usWidth, UINT16 usHeight, UINT8 ubIndex)
{
    // The parentheses pick the constructor that makes iCount copies of one solid frame.
    return std::vector<DvciFrameSource>(size_t(iCount),
                                        fixtures::SolidFrame(usWidth, usHeight, ubIndex));
}

class PickerDialogTest : public uitest::UiTest
{
  protected:
    // Builds the image files a dialog needs in the temporary directory, then starts the buttons
    // and points the fonts at the test font. The base class comes first because m_dir, m_iFont and
    // m_fakes are used below. Each kind of image has its own palette index, so a test can tell a
    // box from the background by comparing two pixels.
    void SetUp() override
    {
        UiTest::SetUp();
        InitMouseRegions();
        // Border, edge, inlay and the generic buttons share one set of nine frames: eight of 4 by
        // 4 pixels and a ninth of a single pixel in another index.
        std::vector<DvciFrameSource> edge = Frames(8, 4, 4, 20);
        edge.push_back(fixtures::SolidFrame(1, 1, 21));
        for (const char* zPath : {"Data/Dialogs/DialogBorder.DVG", "Data/Dialogs/DialogEdge.DVG",
                                  "Data/Dialogs/DialogInlay.DVG", "Data/Message Box/GENBUTN.DVG",
                                  "Data/Message Box/GENBUTN2.DVG", "Data/Message Box/GENBUTN3.DVG",
                                  "Data/Message Box/GENBUTN4.DVG"})
            WriteFrames(m_dir, zPath, edge);
        WriteFrames(m_dir, "Data/Dialogs/DialogBackground.dvg", Frames(1, 8, 8, 22));
        WriteFrames(m_dir, "Data/Dialogs/DialogBackground_dark.DVG", Frames(1, 8, 8, 27));
        WriteFrames(m_dir, "Data/Dialogs/DialogUpArrow.DVG", Frames(4, ARROW_SIZE, ARROW_SIZE, 25));
        WriteFrames(m_dir, "Data/Dialogs/DialogDownArrow.DVG",
                    Frames(4, ARROW_SIZE, ARROW_SIZE, 25));
        WriteFrames(m_dir, "Data/Dialogs/DialogSlideBar.DVG", Frames(1, ARROW_SIZE, 12, 26));
        WriteFrames(m_dir, "Data/Dialogs/DialogConfirmation.DVG",
                    Frames(8, CONFIRM_W, CONFIRM_H, 23));
        WriteFrames(m_dir, "Data/Dialogs/popup_confirmationbuttons.dvg",
                    Frames(10, CONFIRM_W, CONFIRM_H, 23));
        // The split dialog: frames 0-2 its tile, 3 the number boxes, 4-13 arrows.
        std::vector<DvciFrameSource> split = Frames(3, 8, 8, 22);
        // The order of the pushes sets the frame numbers: the three tile frames take 0 to 2, so
        // the number box becomes 3 and the ten arrows 4 to 13.
        split.push_back(fixtures::SolidFrame(54, 12, 24));
        for (const DvciFrameSource& arrow : Frames(10, 24, 16, 25))
            split.push_back(arrow);
        WriteFrames(m_dir, "Data/Dialogs/popup_splititem.dvg", split);
        WriteFrames(m_dir, "Data/NPC Interaction/Npc_gold.dvg", Frames(1, 40, 30, 28));
        ASSERT_TRUE(InitializeButtons());
        ScreenDevice device;
        // Clearing the frame buffer does nothing here, so the pixels of a dialog are what its own
        // drawing left.
        device.ClearFrameBufferRect = [](INT32, INT32, INT32, INT32) {};
        SetScreenDevice(device);
        SetDialogDefaults(m_iFont, 1, 255, 0);
        // The saved copy has to be taken before the fill, or TearDown would restore the test font
        // instead of the real table.
        std::copy(std::begin(giGameFonts), std::end(giGameFonts), m_savedFonts);
        std::fill(std::begin(giGameFonts), std::end(giGameFonts), m_iFont);
        m_fakes.mainScreen.onMGSHasModalDialog = [] { return false; };
    }
    // Undoes SetUp, with the base class last. The dialog count comes first and is an EXPECT, so a
    // test that forgot to delete its dialog fails but the buttons, regions and fonts are still put
    // back for the next one.
    void TearDown() override
    {
        EXPECT_EQ(GetOpenDialogCount(), 0);
        SetDialogDefaults(-1, 0, 0, 0);
        SetScreenDevice(ScreenDevice{});
        RemoveAllButtons();
        UnloadAllButtonImages();
        ShutdownMouseRegions();
        std::copy(std::begin(m_savedFonts), std::end(m_savedFonts), giGameFonts);
        UiTest::TearDown();
    }

    INT32 m_savedFonts[GAME_FONT_COUNT] = {};

    // Keys through the keyboard hook, which keeps the held-key state too;
    // the navigation keys are those beside the keypad.
    static UINT32 Flags(UINT32 uiKey)
    {
        // Codes 33 to 46 get the extended flag, so KEY_DOWN_ARROW (40) has it while KEY_RETURN
        // (13), KEY_ESCAPE (27) and the digits from 48 do not.
        return uiKey >= KEY_PAGE_UP && uiKey <= KEY_DELETE ? KEY_FLAG_EXTENDED : 0;
    }
    static void KeyDown(UINT32 uiKey) { KeyboardHookProc(0, uiKey, Flags(uiKey)); }
    static void KeyUp(UINT32 uiKey)
    {
        KeyboardHookProc(0, uiKey, Flags(uiKey) | KEY_FLAG_RELEASED);
    }
    // Press and release both go through the hook before the dialog next looks at its input. A test
    // that needs the key still held at that moment calls KeyDown and KeyUp itself, with
    // DialogIsActive between them.
    static void Key(UINT32 uiKey)
    {
        KeyDown(uiKey);
        KeyUp(uiKey);
    }
    // Empties the queue, so input left over from one table case can't answer the dialog of the
    // next.
    static void Drain()
    {
        InputEvent event{};
        while (GetInputEvent(&event))
        {
        }
    }
    // A click through the hooks, each step followed by the dialog's input.
    static bool ClickIn(CDialog* pDialog, INT32 x, INT32 y, bool fRight = false)
    {
        // The move, the press and the release are each handled by a DialogIsActive of their own.
        // Only the last answer is returned, so false means that the dialog was closed once the
        // release was handled.
        MouseTo(x, y);
        DialogIsActive(pDialog);
        fRight ? RightDown(x, y) : LeftDown(x, y);
        DialogIsActive(pDialog);
        fRight ? RightUp(x, y) : LeftUp(x, y);
        return DialogIsActive(pDialog);
    }
    // A glyph of the test font begins at (x, y): its ink, then the gap.
    bool TextAt(int x, int y) const
    {
        // Compares pixels with each other and not with a colour, so it holds for whatever colour
        // the text has. The two opposite corners of the ink must match, and the pixels just right
        // and just left of the ink must differ from it.
        const UINT16 usInk = m_host.Pixel(x, y);
        return usInk == m_host.Pixel(x + GLYPH_INK - 1, y + FONT_HEIGHT - 1) &&
               usInk != m_host.Pixel(x + GLYPH_INK, y) && usInk != m_host.Pixel(x - 1, y);
    }

    // The list clips its text to its area less 3 pixels: the first row of
    // each line's glyphs at the top stays hidden.
    bool ListTextAt(int x, int y) const
    {
        // Starts one row lower than TextAt because of the clipped row; the lower corner is the
        // same.
        const UINT16 usInk = m_host.Pixel(x, y + 1);
        return usInk == m_host.Pixel(x + GLYPH_INK - 1, y + FONT_HEIGHT - 1) &&
               usInk != m_host.Pixel(x + GLYPH_INK, y + 1) && usInk != m_host.Pixel(x - 1, y + 1);
    }

    dvListBox* NewListBox(INT32 iLines)
    {
        auto* pList = static_cast<dvListBox*>(CreateDialog(DIALOG_TYPE_LIST_BOX));
        for (INT32 i = 0; i < iLines; ++i)
            pList->AddItem(uitest::ToWide("Line " + std::to_string(i)).c_str(), 100 + i);
        return pList;
    }
};

// ---- the list box

TEST_F(PickerDialogTest, TheListBoxDrawsItsTitleAndLinesAndAClickOnTheSelectedLineClosesIt)
{
    dvListBox* pList = NewListBox(3);
    EXPECT_EQ(pList->GetDialogType(), DIALOG_TYPE_LIST_BOX);
    DialogProcess(pList);
    ASSERT_EQ(pList->uiStatus, DIALOG_OK);
    EXPECT_EQ(std::u16string(GetButton(pList->iTitleBar)->pText), u"ListBox Dialog");
    EXPECT_EQ(pList->Title(), nullptr) << "moved onto the title bar";
    EXPECT_EQ(pList->GetVisibleLineCount(), LIST_PAGE);
    for (INT32 i = 0; i < 3; ++i)
        EXPECT_TRUE(ListTextAt(LIST_TEXT_X, LIST_FIRST_LINE_Y + i * FONT_HEIGHT)) << i;
    // Three lines fit on the page of 21, so there is no scroll bar and the list area keeps the
    // full width of the title bar.
    EXPECT_FALSE(pList->fScrollBarShown);
    EXPECT_EQ(GetButtonWidth(pList->iListArea), GetButtonWidth(pList->iTitleBar));

    // The click is at y 130 + 10 + 3 = 143, inside the second line (140 to 149), so it selects
    // index 1. The line wasn't selected before, so the dialog stays open.
    EXPECT_TRUE(ClickIn(pList, LIST_TEXT_X + 20, LIST_FIRST_LINE_Y + FONT_HEIGHT + 3));
    EXPECT_EQ(DialogListBoxGetSelection(pList), 1);
    DialogProcess(pList);
    // Below the last line: the last line.
    EXPECT_TRUE(ClickIn(pList, LIST_TEXT_X + 20, LIST_FIRST_LINE_Y + 10 * FONT_HEIGHT));
    // The click at y 230 would be row 10 of a list of three, and the selection is held at index 2.
    // The dialog stays open because index 1 was selected until then.
    EXPECT_EQ(pList->GetSelection(), 2);
    // Index 2 is already selected, so this click on it closes the dialog and keeps the selection.
    EXPECT_FALSE(ClickIn(pList, LIST_TEXT_X + 20, LIST_FIRST_LINE_Y + 2 * FONT_HEIGHT + 3));
    EXPECT_EQ(DialogListBoxGetSelection(pList), 2);
    EXPECT_EQ(DialogListBoxGetItemValue(pList, 2), 102u);
    EXPECT_EQ(DialogListBoxGetItemValue(pList, 9), 100u) << "beyond the count: item 0";
    delete pList;
}

TEST_F(PickerDialogTest, OkKeepsTheSelectionAndCancelEscAndEnterCloseAsTheyShould)
{
    struct Case
    {
        const char* zWhat;
        INT32 iLines;
        INT32 iSelect;
        bool fKey;
        // A key code when fKey is set, otherwise the x of a click on the row of OK and Cancel.
        UINT32 uiKeyOrX;
        bool fOpen;
        INT32 iSelection;
    };
    // Cancel and Esc close and reset the selection to -1, while OK and Enter keep it. With nothing
    // selected, Enter leaves a filled list open, but OK on an empty list closes it with -1.
    const Case cases[] = {
        {"OK", 5, 3, false, OK_X + 5, false, 3},
        {"Cancel", 5, 3, false, CANCEL_X + 5, false, -1},
        {"Esc", 5, 3, true, KEY_ESCAPE, false, -1},
        {"Enter", 5, 3, true, KEY_RETURN, false, 3},
        {"Enter with nothing selected", 5, -1, true, KEY_RETURN, true, -1},
        {"OK of an empty list", 0, -1, false, OK_X + 5, false, -1},
    };
    for (const Case& c : cases)
    {
        Drain();
        dvListBox* pList = NewListBox(c.iLines);
        pList->SetSelection(c.iSelect);
        DialogProcess(pList);
        bool fOpen = true;
        if (c.fKey)
        {
            // One DialogIsActive call handles the queued key and gives the answer that is checked.
            Key(c.uiKeyOrX);
            fOpen = DialogIsActive(pList);
        }
        else
            fOpen = ClickIn(pList, static_cast<INT32>(c.uiKeyOrX), CONFIRM_Y + 5);
        EXPECT_EQ(fOpen, c.fOpen) << c.zWhat;
        EXPECT_EQ(pList->GetSelection(), c.iSelection) << c.zWhat;
        delete pList;
    }
}

TEST_F(PickerDialogTest, KeysAndTheWheelMoveTheSelectionAndTheViewFollows)
{
    dvListBox* pList = NewListBox(30);
    pList->SetSelection(0);
    DialogProcess(pList);
    // Thirty lines exceed the page of 21, so the scroll bar appears and the list area gives up 16
    // + 7 = 23 pixels of width to it.
    EXPECT_TRUE(pList->fScrollBarShown);
    EXPECT_EQ(GetButtonWidth(pList->iListArea), GetButtonWidth(pList->iTitleBar) - ARROW_SIZE - 7);
    struct Step
    {
        UINT32 uiKey; // 0: the wheel two notches up
        INT32 iSelection;
        INT32 iTop;
    };
    const Step steps[] = {
        {KEY_DOWN_ARROW, 1, 0}, {KEY_PAGE_DOWN, 1 + LIST_PAGE, 1 + LIST_PAGE - LIST_PAGE + 1},
        {KEY_PAGE_DOWN, 29, 9}, {KEY_HOME, 0, 0},
        {KEY_END, 29, 9},       {0, 27, 9},
    };
    for (const Step& step : steps)
    {
        // The wheel distance travels in the high word of the parameter. The multiplication binds
        // tighter than the shift, so this is two notches moved up by 16 bits; a positive value
        // scrolls towards the start.
        if (step.uiKey == 0)
            QueueInputEvent(MOUSE_WHEEL, 2 * WHEEL_DELTA << 16, 0);
        else
            KeyDown(step.uiKey);
        // The arrows count while they are held.
        EXPECT_TRUE(DialogIsActive(pList));
        // The release is sent only after the dialog has seen the key held. A wheel step has no key
        // to release.
        if (step.uiKey != 0)
            KeyUp(step.uiKey);
        EXPECT_EQ(pList->GetSelection(), step.iSelection) << step.uiKey;
        EXPECT_EQ(pList->GetTopLine(), step.iTop) << step.uiKey;
    }
    DialogProcess(pList);
    EXPECT_TRUE(ListTextAt(LIST_TEXT_X, LIST_FIRST_LINE_Y)) << "line 9 at the top";
    delete pList;
}

TEST_F(PickerDialogTest, AnEmptyListKeepsNoSelectionWhateverThePlayerDoes)
{
    dvListBox* pList = NewListBox(0);
    DialogProcess(pList);
    // None of these keys may turn the empty selection -1 into an index, since there is no line for
    // it to name.
    for (UINT32 uiKey : {KEY_DOWN_ARROW, KEY_PAGE_DOWN, KEY_END, KEY_HOME})
        Key(uiKey);
    QueueInputEvent(MOUSE_WHEEL, WHEEL_DELTA << 16, 0);
    EXPECT_TRUE(DialogIsActive(pList));
    // A click where the first line would be neither selects anything nor closes the dialog.
    EXPECT_TRUE(ClickIn(pList, LIST_TEXT_X + 20, LIST_FIRST_LINE_Y + 3));
    EXPECT_EQ(pList->GetSelection(), -1);
    EXPECT_EQ(pList->GetTopLine(), 0);
    // An index without a line gives a null text, so a caller has to check before using it.
    EXPECT_EQ(pList->GetItemText(0), nullptr);
    delete pList;
}

TEST_F(PickerDialogTest, TheTrackSelectsInProportionAndItsBottomSelectsTheLastLine)
{
    dvListBox* pList = NewListBox(40);
    pList->SetSelection(-1);
    DialogProcess(pList);
    ASSERT_TRUE(pList->fScrollBarShown);
    const INT32 iTrackX = GetButtonX(pList->iTrackButton) + 2;
    const INT32 iTrackTop = GetButtonY(pList->iTrackButton);
    // The track button covers both arrows as well, so the part between them is its height less two
    // arrow sizes.
    const INT32 iTrackHeight = GetButtonHeight(pList->iTrackButton);
    // With no selection the thumb sits one step above its top place.
    const INT32 iRange = iTrackHeight - 2 * ARROW_SIZE - 7;
    EXPECT_EQ(GetButtonY(pList->iThumbButton), iTrackTop + ARROW_SIZE + 3 - iRange / 40);

    // This point is the full distance between the arrows below the upper one. The proportion would
    // give 40, one past the end, so the expected 39 shows that the result is held at the last
    // line.
    EXPECT_TRUE(ClickIn(pList, iTrackX, iTrackTop + iTrackHeight - ARROW_SIZE));
    EXPECT_EQ(pList->GetSelection(), 39);
    const INT32 iMiddle = iTrackTop + ARROW_SIZE + (iTrackHeight - 2 * ARROW_SIZE) / 2;
    EXPECT_TRUE(ClickIn(pList, iTrackX, iMiddle));
    // The middle lies 185 / 2 = 92 pixels below the upper arrow, and 92 * 40 / 185 is 19 in whole
    // numbers.
    EXPECT_EQ(pList->GetSelection(), 92 * 40 / 185) << "92 of the 185 pixels between the arrows";
    delete pList;
}

TEST_F(PickerDialogTest, AddFilesListsTheNamesBelowTheGameDirectoryWithOrWithoutExtension)
{
    for (const char* zFile : {"Data/Monsters/Scripts/Guard.MSF", "Data/Monsters/Scripts/wolf.msf",
                              "Data/Monsters/Scripts/.msf", "Data/Monsters/Scripts/other.txt"})
        m_dir.WriteFile(zFile, std::string("x"));
    // A directory whose name fits the pattern, which must not appear among the files.
    std::filesystem::create_directories(m_dir.Path() / "Data/Monsters/Scripts/dir.msf");
    struct Case
    {
        const char* zPattern;
        bool fKeep;
        std::set<std::u16string> names;
    };
    // The pattern matches without regard to case, so *.MSF finds wolf.msf too, and other.txt stays
    // out. A file called just ".msf" has no name left without its extension and is listed only
    // when the extension is kept. A pattern that climbs out of the game directory lists nothing.
    const Case cases[] = {
        {"Data\\Monsters\\Scripts\\*.MSF", false, {u"Guard", u"wolf"}},
        {"Data\\Monsters\\Scripts\\*.MSF", true, {u"Guard.MSF", u"wolf.msf", u".msf"}},
        {"..\\*.MSF", false, {}},
    };
    for (const Case& c : cases)
    {
        dvListBox list;
        list.AddFiles(c.zPattern, c.fKeep);
        // Gathered in a set, so the order in which the directory yields its files doesn't matter.
        std::set<std::u16string> names;
        for (INT32 i = 0; i < list.GetCount(); ++i)
        {
            names.insert(list.GetItemText(i));
            // Rows added from files all carry the value 0, so a caller tells them apart by text.
            EXPECT_EQ(list.GetItemValue(i), 0);
        }
        EXPECT_EQ(names, c.names) << c.zPattern << " " << c.fKeep;
    }
}

TEST_F(PickerDialogTest, LibraryFilesFollowTheLooseFilesAndAreListedOnce)
{
    for (const char* zFile : {"Data/Monsters/Scripts/Guard.MSF", "Data/Monsters/Scripts/wolf.msf"})
        m_dir.WriteFile(zFile, std::string("x"));
    // The second argument is the path the library's entries hang from: "Scripts\\goblin.msf" is
    // found as Data\Monsters\Scripts\goblin.msf.
    LibraryWriter monsters("Monsters", "Data\\Monsters\\");
    // Only goblin.msf should be added. GUARD.msf equals the loose Guard.MSF but for case,
    // notes.txt has another extension, bat.msf lies one directory deeper and Bear.msf one higher.
    for (const char* zName : {"Scripts\\goblin.msf", "Scripts\\GUARD.msf", "Scripts\\notes.txt",
                              "Scripts\\Old\\bat.msf", "Bear.msf"})
        ASSERT_TRUE(monsters.AddFile(zName, {'y'}));
    // The library has to be on disk before the file database is started, so that it is found
    // there.
    m_dir.WriteFile("Data/Monsters/Monsters.dvl", monsters.Build());
    ASSERT_TRUE(InitializeFileDatabase());
    struct Case
    {
        bool fKeep;
        std::vector<std::u16string> rows;
    };
    const Case cases[] = {
        {true, {u"None", u"Guard.MSF", u"wolf.msf", u"goblin.msf"}},
        {false, {u"None", u"Guard", u"wolf", u"goblin"}},
    };
    for (const Case& c : cases)
    {
        dvListBox list;
        // A row that is there beforehand stays first, and the files are added after it.
        list.AddItem(u"None", -1);
        // Each call returns how many rows it added itself: two loose files, then one from the
        // library. The loose files go first, because the library call leaves out names that are
        // already listed, also when the extensions were cut off.
        EXPECT_EQ(list.AddFiles("Data\\Monsters\\Scripts\\*.MSF", c.fKeep), 2);
        EXPECT_EQ(list.AddLibraryFiles("Data\\Monsters\\Scripts\\*.MSF", c.fKeep), 1);
        std::vector<std::u16string> rows;
        for (INT32 i = 0; i < list.GetCount(); ++i)
            rows.push_back(list.GetItemText(i));
        // Here the order counts, so the rows are compared as a vector.
        EXPECT_EQ(rows, c.rows) << c.fKeep;
        EXPECT_EQ(list.GetItemValue(3), 0);
    }
    // Stopped within the test because SetUp and TearDown of this fixture don't handle the
    // database.
    ShutdownFileDatabase();
}

// ---- the message dialog

TEST_F(PickerDialogTest, AFittedMessageBoxSizesItselfAroundItsTextAndKeepsItsCentre)
{
    struct Case
    {
        const char* zText;
        INT32 iMaxHeight;
        size_t uiLines;
    };
    // 300 words of five characters make 1500 characters, enough to run into the line limit. The
    // string must not change after this loop, since the table holds a pointer into it.
    std::string words;
    for (int i = 0; i < 300; ++i)
        words += "word ";
    const Case cases[] = {
        {"Short", 0, 1},
        {words.c_str(), 350, MESSAGE_MAX_LINES},
    };
    for (const Case& c : cases)
    {
        auto* pBox = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
        pBox->SetSizeCentered(250, 200);
        // The centre is taken before SetMessage, which resizes the box and has to move its corner
        // to keep the centre in place.
        const INT32 iCentreX = pBox->x + pBox->w / 2;
        const INT32 iCentreY = pBox->y + pBox->h / 2;
        pBox->SetMessage(uitest::ToWide(c.zText).c_str(), 1, 50, 1, 1, 1, 1, 0, c.iMaxHeight);
        EXPECT_EQ(pBox->Lines().size(), c.uiLines) << c.zText;
        // For one line the height is the larger of 7 * 10 = 70 and 10 + 63 = 73, thus 73. The long
        // text fills all its lines and stops at the 350 passed as the greatest height.
        EXPECT_EQ(pBox->h, c.uiLines == 1 ? std::max(7 * FONT_HEIGHT, FONT_HEIGHT + 63) : 350);
        if (c.uiLines == 1)
        {
            EXPECT_EQ(pBox->w, 170);
        }
        // One pixel of tolerance covers halving in whole numbers: a height of 73 gives 36, not
        // 36.5.
        EXPECT_LE(std::abs(pBox->x + pBox->w / 2 - iCentreX), 1);
        EXPECT_LE(std::abs(pBox->y + pBox->h / 2 - iCentreY), 1);
        delete pBox;
    }
}

TEST_F(PickerDialogTest, WrappingKeepsWordsWholeAndStaysWithinItsLineBuffers)
{
    dvMessageDialog box;
    box.SetSize(100, 100); // 12 glyphs of 8 pixels, 15 of slack
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string wide(20, 'x');
    // "nowhitespace" is 12 glyphs, 96 pixels, and fits. The word of 20 glyphs is 160 pixels, wider
    // than the box, but gets a line to itself uncut. "one two three" is 104 pixels, over 100 but
    // within the slack; with " four" it would be 144, so "four" wraps.
    const Case cases[] = {
        {"nowhitespace", {"nowhitespace"}},
        {"aa " + wide + " bb", {"aa", wide, "bb"}},
        // 15 pixels of slack for every word but the last.
        {"one two three four", {"one two three", "four"}},
    };
    for (const Case& c : cases)
    {
        box.SplitIntoLines(uitest::ToWide(c.text).c_str());
        std::vector<std::string> lines;
        for (const std::u16string& line : box.Lines())
            lines.emplace_back(line.begin(), line.end());
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += wide + " ";
    // Each of the 100 words needs its own line, so wrapping ends at the line limit and the rest of
    // the text is dropped.
    EXPECT_EQ(box.SplitIntoLines(uitest::ToWide(many).c_str()), MESSAGE_MAX_LINES);
    // A word without a break is never split over two lines. It stays on one line and is cut at the
    // length limit.
    EXPECT_EQ(box.SplitIntoLines(uitest::ToWide(std::string(1000, 'y')).c_str()), 1u);
    EXPECT_EQ(box.Lines()[0].size(), MESSAGE_MAX_LINE_LENGTH);
    // Cut into counted lines, also inside a word.
    box.SetMessage(u"abcdefghij", 3, 4, 1, 0, 0, 0, 0, 0);
    // Three lines of four characters are asked for, so ten letters become 4, 4 and 2, with no
    // regard for word ends.
    EXPECT_EQ(box.Lines(), (std::vector<std::u16string>{u"abcd", u"efgh", u"ij"}));
}

TEST_F(PickerDialogTest, TheMessageBoxClosesWithItsResultByButtonsAndKeys)
{
    struct Case
    {
        const char* zWhat;
        UINT8 fSecond;
        bool fKey;
        UINT32 uiKey; // or 0 first button, 1 second button
        bool fOpen;
        UINT8 ubResult;
    };
    // With two buttons, only Enter and Esc among the tested keys answer, and 'A' leaves the box
    // open with result 0. With one button 'A' closes it with 1. Result 0 therefore means either No
    // or no answer yet; whether the box is still open tells which.
    const Case cases[] = {
        {"Yes", 1, false, 0, false, 1},
        {"No", 1, false, 1, false, 0},
        {"Enter in Yes/No", 1, true, KEY_RETURN, false, 1},
        {"Esc in Yes/No", 1, true, KEY_ESCAPE, false, 0},
        {"another key in Yes/No", 1, true, 'A', true, 0},
        {"any key in OK", 0, true, 'A', false, 1},
        {"OK", 0, false, 0, false, 1},
    };
    for (const Case& c : cases)
    {
        Drain();
        CDialog* pBox = CreateDialog(DIALOG_TYPE_MESSAGE);
        auto* pMessage = static_cast<dvMessageDialog*>(pBox);
        pMessage->SetMessage(u"Really?", 1, 50, 1, c.fSecond, 1, 1, 0, 0);
        DialogProcess(pBox);
        ASSERT_EQ(pBox->uiStatus, DIALOG_OK);
        // The message is centred in the height above the lowest 33 pixels. A Yes/No box of one
        // line is 73 high, so the text starts (73 - 33) / 2 - 5 = 15 pixels below its top.
        const INT32 iLineY = pBox->y + (pBox->h - 33) / 2 - FONT_HEIGHT / 2;
        // "Really?" has 7 glyphs of 8 pixels, 56 in all, so it starts 28 pixels left of the middle
        // of the box.
        EXPECT_TRUE(TextAt(pBox->x + pBox->w / 2 - 7 * GLYPH_WIDTH / 2, iLineY)) << c.zWhat;
        bool fOpen = true;
        if (c.fKey)
        {
            Key(c.uiKey);
            fOpen = DialogIsActive(pBox);
        }
        else
        {
            const INT32 iButton = c.uiKey == 0 ? pMessage->iFirstButton : pMessage->iSecondButton;
            fOpen = ClickIn(pBox, GetButtonX(iButton) + 5, GetButtonY(iButton) + 5);
        }
        EXPECT_EQ(fOpen, c.fOpen) << c.zWhat;
        EXPECT_EQ(DialogGetResult(pBox), c.ubResult) << c.zWhat;
        delete pBox;
    }
}

TEST_F(PickerDialogTest, AHiddenButtonIsNotDrawnButStillAnswersTheMouse)
{
    struct Case
    {
        const char* zWhat;
        UINT8 fFirst;
        UINT8 fSecond;
        bool fClickSecond;
        UINT8 ubResult;
    };
    // A second button without a first is not shown either, so the first two boxes look as if they
    // had none. Both buttons exist all the same and give their usual results, 1 for the first and
    // 0 for the second.
    const Case cases[] = {
        {"hidden first button of a box without buttons", 0, 1, false, 1},
        {"hidden second button of a box without buttons", 0, 1, true, 0},
        {"hidden second button of an OK box", 1, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        Drain();
        auto* pBox = static_cast<dvMessageDialog*>(CreateDialog(DIALOG_TYPE_MESSAGE));
        pBox->SetMessage(u"Look", 1, 50, c.fFirst, c.fSecond, 1, 1, 0, 0);
        DialogProcess(pBox);
        const INT32 iButton = c.fClickSecond ? pBox->iSecondButton : pBox->iFirstButton;
        const INT32 x = GetButtonX(iButton) + 5;
        const INT32 y = GetButtonY(iButton) + 5;
        // The background is one solid colour, so a pixel inside the button that equals one near
        // the left side of the box on the same row means no button was drawn over it.
        EXPECT_EQ(m_host.Pixel(x, y), m_host.Pixel(pBox->x + 20, y)) << c.zWhat << ": drawn";
        EXPECT_FALSE(ClickIn(pBox, x, y)) << c.zWhat;
        EXPECT_EQ(DialogGetResult(pBox), c.ubResult) << c.zWhat;
        delete pBox;
    }
}

TEST_F(PickerDialogTest, DialogSetMessageGivesAYesNoBoxOfOneLine)
{
    CDialog* pBox = CreateDialog(DIALOG_TYPE_MESSAGE);
    DialogSetMessage(pBox, uitest::ToWide(std::string(70, 'z')).c_str());
    auto* pMessage = static_cast<dvMessageDialog*>(pBox);
    // The message is limited to a single line of 50 characters, so 20 of the 70 are dropped.
    EXPECT_EQ(pMessage->Lines(), std::vector<std::u16string>{std::u16string(50, u'z')});
    EXPECT_TRUE(pMessage->fShowFirstButton && pMessage->fShowSecondButton);
    // The width is the text plus a quarter: 50 * 8 * 5 / 4 = 500. It is set together with the
    // message, before the dialog is first processed.
    EXPECT_EQ(pBox->w, 50 * GLYPH_WIDTH * 5 / 4);
    delete pBox;
}

// ---- the amount split dialog

class SplitDialogTest : public PickerDialogTest
{
  protected:
    // Builds the dialog directly, because CreateDialog takes no amount, and puts it where
    // CreateDialog would. It is processed once so that its buttons and labels can be used right
    // away. The caller deletes it.
    SplitAmountDialog* NewSplit(INT32 iAmount)
    {
        auto* pSplit = new SplitAmountDialog(iAmount);
        pSplit->SetPosition(159, 184);
        DialogProcess(pSplit);
        EXPECT_EQ(pSplit->uiStatus, DIALOG_OK);
        return pSplit;
    }
    // Clicks 5 pixels inside the button and then processes the dialog, which brings the labels up
    // to date with the new amounts. The result of the click is dropped, so a test that expects the
    // dialog to close asks DialogIsActive afterwards.
    static void ClickButton(SplitAmountDialog* pSplit, INT32 iButton, bool fRight = false)
    {
        dvButton* pButton = pSplit->GetButton(iButton);
        ClickIn(pSplit, pButton->GetX() + 5, pButton->GetY() + 5, fRight);
        DialogProcess(pSplit);
    }
    // The number as displayed, not the field iStays. It follows the amount only after a
    // DialogProcess.
    static std::u16string Stays(SplitAmountDialog* pSplit)
    {
        return pSplit->GetLabel(SplitAmountDialog::STAYS_NUMBER)->LabelText();
    }
};

TEST_F(SplitDialogTest, SevenSplitFromTwelveByTheButtons)
{
    SplitAmountDialog* pSplit = NewSplit(12);
    EXPECT_EQ(Stays(pSplit), u"12");
    // Nothing has been split off yet, so there is nothing to move back.
    EXPECT_FALSE(pSplit->GetButton(SplitAmountDialog::MOVE_BACK)->IsEnabled());
    // A right click moves five and a left click one: 5 + 1 + 1 + 1 = 8 across, then one back
    // leaves 7 split and 12 - 7 = 5 staying.
    ClickButton(pSplit, SplitAmountDialog::MOVE_ACROSS, true);
    ClickButton(pSplit, SplitAmountDialog::MOVE_ACROSS);
    ClickButton(pSplit, SplitAmountDialog::MOVE_ACROSS);
    ClickButton(pSplit, SplitAmountDialog::MOVE_ACROSS);
    ClickButton(pSplit, SplitAmountDialog::MOVE_BACK);
    EXPECT_EQ(pSplit->iSplit, 7);
    EXPECT_EQ(pSplit->iStays, 5);
    EXPECT_EQ(Stays(pSplit), u"5");
    EXPECT_EQ(pSplit->GetField()->Text(), u"7");
    ClickButton(pSplit, SplitAmountDialog::OK_BUTTON);
    EXPECT_FALSE(DialogIsActive(pSplit));
    EXPECT_EQ(pSplit->ubResult, SPLIT_OK);
    delete pSplit;
}

TEST_F(SplitDialogTest, SevenSplitFromTwelveByTyping)
{
    SplitAmountDialog* pSplit = NewSplit(12);
    dvButton* pBox = pSplit->GetButton(SplitAmountDialog::SPLIT_BOX);
    // At the field's right end the caret appends.
    ClickIn(pSplit, pBox->GetX() + pBox->GetWidth() - 1, pBox->GetY() + 5);
    // The digits below reach the field only while it is being edited, so the test stops here if
    // the click didn't start that.
    ASSERT_TRUE(pSplit->GetField()->fEditing);
    Key('7');
    EXPECT_TRUE(DialogIsActive(pSplit));
    // Handling the key updates both amounts at once. The label needs the DialogProcess below
    // before it shows the new rest.
    EXPECT_EQ(pSplit->iSplit, 7);
    EXPECT_EQ(pSplit->iStays, 5);
    DialogProcess(pSplit);
    EXPECT_EQ(Stays(pSplit), u"5");
    // More than the whole leaves a negative rest that OK refuses.
    Key('0');
    EXPECT_TRUE(DialogIsActive(pSplit));
    // The field now reads 70, and 12 - 70 = -58. The rest is not held at zero, so that OK can be
    // disabled by it; Backspace brings back 7 and 5.
    EXPECT_EQ(pSplit->iStays, -58);
    EXPECT_FALSE(pSplit->GetButton(SplitAmountDialog::OK_BUTTON)->IsEnabled());
    Key(8); // Backspace
    EXPECT_TRUE(DialogIsActive(pSplit));
    EXPECT_EQ(pSplit->iStays, 5);
    EXPECT_TRUE(pSplit->GetButton(SplitAmountDialog::OK_BUTTON)->IsEnabled());
    ClickButton(pSplit, SplitAmountDialog::CANCEL_BUTTON);
    EXPECT_EQ(pSplit->ubResult, SPLIT_CANCEL);
    delete pSplit;
}

TEST_F(SplitDialogTest, TheButtonsFollowTheAmountsAndTheKeysMoveOneUnit)
{
    SplitAmountDialog* pZero = NewSplit(0);
    // With an amount of zero neither direction has a unit to move, but a split of nothing is still
    // a valid answer, so OK stays enabled.
    EXPECT_FALSE(pZero->GetButton(SplitAmountDialog::MOVE_BACK)->IsEnabled());
    EXPECT_FALSE(pZero->GetButton(SplitAmountDialog::MOVE_ACROSS)->IsEnabled());
    EXPECT_TRUE(pZero->GetButton(SplitAmountDialog::OK_BUTTON)->IsEnabled());
    delete pZero;

    SplitAmountDialog* pSplit = NewSplit(8);
    // The first right click moves a full five, 8 - 5 = 3. The second moves only the three that are
    // left, so the buttons never make the rest negative, as typing can.
    ClickButton(pSplit, SplitAmountDialog::MOVE_ACROSS, true);
    EXPECT_EQ(pSplit->iStays, 3);
    ClickButton(pSplit, SplitAmountDialog::MOVE_ACROSS, true);
    EXPECT_EQ(pSplit->iStays, 0) << "five asked, three moved";
    EXPECT_EQ(pSplit->iSplit, 8);
    // All three presses are queued first and then handled by one DialogIsActive. Together they
    // turn 8 and 0 into 7 and 1.
    Key(45);
    Key(45);
    Key(43);
    EXPECT_TRUE(DialogIsActive(pSplit));
    EXPECT_EQ(pSplit->iSplit, 7);
    EXPECT_EQ(pSplit->iStays, 1);
    Key(KEY_ESCAPE);
    EXPECT_FALSE(DialogIsActive(pSplit));
    // Esc closes the dialog but leaves the result at SPLIT_OPEN, while the Cancel button sets
    // SPLIT_CANCEL. Code that looks for a refused split has to accept both.
    EXPECT_EQ(pSplit->ubResult, SPLIT_OPEN);
    delete pSplit;
}

TEST_F(SplitDialogTest, CreateDialogMakesTheSplitDialogWithItsOwnPlaceAndLook)
{
    CDialog* pDialog = CreateDialog(DIALOG_TYPE_SPLIT);
    ASSERT_NE(pDialog, nullptr);
    // The place centres the dialog on a 640 by 480 screen to within a pixel: 2 * 159 + 322 = 640
    // and 2 * 184 + 111 = 479.
    EXPECT_EQ((std::vector<INT32>{pDialog->x, pDialog->y, pDialog->w, pDialog->h}),
              (std::vector<INT32>{159, 184, 322, 111}));
    EXPECT_STREQ(pDialog->Background(), SPLIT_BACKGROUND_FILE);
    DialogProcess(pDialog);
    EXPECT_EQ(pDialog->uiStatus, DIALOG_OK);
    // The stays box is drawn where the table puts it, over the background.
    EXPECT_NE(m_host.Pixel(159 + 190 + 1, 184 + 15 + 1), m_host.Pixel(159 + 186, 184 + 15 + 1));
    delete pDialog;
}
} // namespace
