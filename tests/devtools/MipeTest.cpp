// The placement editor's keys over small monster and item databases:
// opening and closing, the create pages' counts and creation methods, the
// list windows and their categories, Escape stepping back from every page,
// the speed increment's floor, and a generator's chance, interval and name.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "devtools/Mipe.h"
#include "fixtures/MeshWriter.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "level/MonGen.h"
#include "mainscreen/MGSTextBox.h"
#include "render/3dapi.h"
#include "sr/srClass.h"

namespace
{
// Each UTF-16 unit is cut down to one char, so only text in the single-byte range survives
// unchanged. A null pointer gives an empty string, not a crash.
std::string MipeNarrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

// Reads back the lines held by the text box's current buffer. The tests judge the editor by this
// text as well as by its page and count getters.
std::vector<std::string> Shown()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    std::vector<std::string> lines;
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
        lines.push_back(MipeNarrow(MGSTextLine(iBuffer, i).wString));
    return lines;
}

// Matches a whole line exactly, so leading indents and trailing padding count: "    Rat" is found,
// "Rat" is not. Text that the box has wrapped needs ShowsText instead.
bool ShowsLine(const std::string& text)
{
    const std::vector<std::string> lines = Shown();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The text shown, lines joined (the box wraps long lines).
bool ShowsText(const std::string& text)
{
    std::string all;
    for (const std::string& line : Shown())
        all += line;
    return all.find(text) != std::string::npos;
}

// Each test starts with both databases loaded from files written to the test's own directory, an
// empty world set as current and the editor reset. A fatal failure during SetUp makes gtest skip
// the test body, but TearDown still runs.
class Mipe : public mstest::MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // Type 2: Rat, Bat (deleted), Cat; type 5: Ogre (appears 2d4+1).
        std::vector<MonsterDBRecord> records(4);
        // The order fixes the database indexes which the tests compare with: Cat is 2 and Ogre is
        // 3. Inserting a record before them changes those expectations.
        const std::pair<const char16_t*, UINT8> names[] = {
            {u"Rat", 2}, {u"Bat", 2}, {u"Cat", 2}, {u"Ogre", 5}};
        for (size_t i = 0; i < records.size(); ++i)
        {
            // The length leaves out the terminator, hence the + 1; the factor 2 turns char16_t
            // units into bytes.
            std::memcpy(records[i].zName, names[i].first,
                        (std::char_traits<char16_t>::length(names[i].first) + 1) * 2);
            records[i].ubType = names[i].second;
            records[i].sPreviousDBIndex = -1;
        }
        records[1].fDeleted = 1;
        // The fields are the fixed addend, the number of dice and their sides. The largest group
        // is therefore 2 x 4 + 1 = 9, which the selection test expects as the count.
        records[3].NumberAppearing = {1, 2, 4};
        // The file is a four-byte record count followed by the raw records, so its layout follows
        // the in-memory struct.
        std::vector<UINT8> bytes(4 + records.size() * sizeof(MonsterDBRecord));
        const UINT32 uiCount = UINT32(records.size());
        std::memcpy(bytes.data(), &uiCount, 4);
        std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(MonsterDBRecord));
        m_dir.WriteFile("Data/Databases/Monsters.DBS", bytes);
        ASSERT_TRUE(LoadMonsterDatabase(nullptr));
        WriteItems();
        WriteGeneratorSign();
        SetWorld(&m_world);
        // The page, count and category are reached through free functions and are not part of the
        // fixture, so they would carry over from one test to the next without this.
        MipeReset();
    }
    void TearDown() override
    {
        MipeReset();
        // The generators are freed while m_world is still the current world; SetWorld(nullptr)
        // comes after, before the fixture and its world are destroyed.
        FreeWorldMonGens(&m_world);
        // The generators' sign models leave their materials to the pool.
        srClass::drainAutoReleasePool();
        SetWorld(nullptr);
        ResetMonGenGlobals();
        FreeItemDatabase();
        gXStatus.uiMonstersInDatabase = 0;
        MainScreenTest::TearDown();
    }
    // The sign model a generator shows in the editor.
    void WriteGeneratorSign()
    {
        // One leading byte, then a single mesh record.
        std::vector<UINT8> bytes = {2};
        const std::vector<UINT8> mesh = fixtures::WriteMeshRecord(fixtures::GridMesh(1, ""));
        bytes.insert(bytes.end(), mesh.begin(), mesh.end());
        m_dir.WriteFile("Data/Items3D/mongen.itm", bytes);
    }
    // Type 0: Dagger; type 25: Scroll, Wand (deleted), Rod.
    void WriteItems()
    {
        std::vector<ItemDBRecord> records(4);
        const std::pair<const char16_t*, UINT8> names[] = {
            {u"Dagger", 0}, {u"Scroll", 25}, {u"Wand", 25}, {u"Rod", 25}};
        for (size_t i = 0; i < records.size(); ++i)
        {
            std::memcpy(records[i].zName, names[i].first,
                        (std::char_traits<char16_t>::length(names[i].first) + 1) * 2);
            records[i].ubType = names[i].second;
        }
        // Wand keeps its place in the file, so Rod stays at index 3 although it is only the second
        // item of its type to be listed.
        records[2].fDeleted = 1;
        std::vector<UINT8> bytes(4 + records.size() * sizeof(ItemDBRecord));
        const UINT32 uiCount = UINT32(records.size());
        std::memcpy(bytes.data(), &uiCount, 4);
        std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(ItemDBRecord));
        m_dir.WriteFile("Data/Databases/Items.DBS", bytes);
        ASSERT_TRUE(LoadItemDatabase());
    }
    // Sends one full press and release per character, without modifiers. Letters are given in
    // upper case because the characters serve directly as key codes.
    static void Keys(const std::string& keys)
    {
        for (char c : keys)
            Key(UINT32(static_cast<unsigned char>(c)));
    }
    World m_world;
    // Sends the press and then the release, since the editor acts on the release. The result of
    // MipeHandleKey is dropped; a test that needs it builds its own event.
    static void Key(UINT32 uiKey, UINT16 usModifiers = 0)
    {
        for (UINT16 usType : {KEY_DOWN, KEY_UP})
        {
            InputEvent event{};
            event.usType = usType;
            event.usModifiers = usModifiers;
            event.uiParameter = uiKey;
            MipeHandleKey(event);
        }
    }
};

TEST_F(Mipe, OpeningShowsTheMainMenuAndEscapeThereCloses)
{
    MipeToggle();
    ASSERT_TRUE(IsMipeActive());
    EXPECT_TRUE(ShowsLine("What would you like to do?"));
    EXPECT_TRUE(ShowsLine("6) Handle triggers."));
    Key(27);
    EXPECT_FALSE(IsMipeActive());
    MipeToggle();
    // Ctrl+X is the second way to close, so the editor is opened again first.
    Key('X', CTRL_DOWN);
    EXPECT_FALSE(IsMipeActive());
}

TEST_F(Mipe, TheCountIsTypedAndTheMethodCycles)
{
    MipeToggle();
    Key('1');
    ASSERT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
    // The first '1' chose the menu entry; from here on digits extend the count, 1 and then 12. Key
    // 8, Backspace, takes the last digit off again and leaves 1.
    Key('1');
    Key('2');
    EXPECT_EQ(MipeCount(), 12u);
    EXPECT_TRUE(ShowsLine("How many: 12"));
    EXPECT_TRUE(ShowsLine("Monster:   Rat        "));
    Key(8);
    EXPECT_EQ(MipeCount(), 1u);
    // Three presses go through the methods in this order; the second one, Selection, is the method
    // that MipeCreationMethod reports as 2.
    for (const char* zMethod :
         {"Creation Method: Placeholder", "Creation Method: Selection", "Creation Method: Exact #"})
    {
        Key('O');
        EXPECT_TRUE(ShowsLine(zMethod)) << zMethod;
    }
}

TEST_F(Mipe, TheListSkipsDeletedSpeciesAndEmptyCategories)
{
    MipeToggle();
    Key('1');
    Key('C');
    ASSERT_EQ(MipePage(), MIPE_PAGE_MONSTER_LIST);
    // The title shows 1400 plus the category number: 1402 for type 2 here and 1405 for type 5
    // below.
    EXPECT_TRUE(ShowsLine("Category: Text 1402"));
    EXPECT_TRUE(ShowsLine("    Rat"));
    EXPECT_TRUE(ShowsLine("    Cat"));
    EXPECT_FALSE(ShowsLine("    Bat"));
    // One step is enough because the deleted Bat takes up no row. The choice is still reported as
    // the database index 2, not as row 1.
    Key(40); // Down to Cat
    Key(13);
    EXPECT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
    EXPECT_EQ(MipeCurrentMonster(), 2);
    // Right passes over the empty categories 3 and 4; Left comes back.
    Key('C');
    Key(39);
    EXPECT_TRUE(ShowsLine("Category: Text 1405"));
    Key(37);
    EXPECT_TRUE(ShowsLine("Category: Text 1402"));
}

TEST_F(Mipe, ChoosingBySelectionTakesTheLargestGroup)
{
    MipeToggle();
    Key('1');
    // Two presses reach Selection. The method has to be set before the species is chosen, because
    // it is the choice that fills in the count.
    Key('O');
    Key('O');
    ASSERT_EQ(MipeCreationMethod(), 2);
    Key('C');
    // Right moves from category 2 to 5, where Ogre is the only entry, so Enter needs no Down
    // before it.
    Key(39);
    Key(13);
    EXPECT_EQ(MipeCurrentMonster(), 3);
    EXPECT_EQ(MipeCount(), 9u); // 2 x 4 + 1
}

TEST_F(Mipe, EscapeStepsBackPageByPage)
{
    MipeToggle();
    Key('1');
    // The typed 5 is there to be lost: back on the create page after leaving the list, the count
    // is 0.
    Key('5');
    Key('C');
    Key(27);
    EXPECT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
    EXPECT_EQ(MipeCount(), 0u);
    Key(27);
    EXPECT_EQ(MipePage(), MIPE_PAGE_MAIN);
    EXPECT_TRUE(IsMipeActive());
    Key(27);
    EXPECT_FALSE(IsMipeActive());
}

TEST_F(Mipe, KeysDownAreTakenWithoutActingAndOthersAreLeft)
{
    MipeToggle();
    InputEvent down{};
    down.usType = KEY_DOWN;
    down.uiParameter = '1';
    // True means that the editor has taken the event, even though the page does not change until
    // the release. F1 below returns false and is left to the caller.
    EXPECT_TRUE(MipeHandleKey(down));
    EXPECT_EQ(MipePage(), MIPE_PAGE_MAIN);
    down.uiParameter = 112; // F1
    EXPECT_FALSE(MipeHandleKey(down));
    // Escape's press is the editor's too: the game would ask to leave.
    down.uiParameter = 27;
    EXPECT_TRUE(MipeHandleKey(down));
    EXPECT_TRUE(IsMipeActive()) << "the release steps back, not the press";
    // With the count 0, Enter on the create page creates nothing.
    Key('1');
    Key(13);
    EXPECT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
}

// One path through the menus. Each row is run from a freshly opened editor, so rows do not depend
// on one another.
struct MipeEscapeCase
{
    const char* zKeys; // from the main menu
    INT32 iPage;       // the page they open
    INT32 iBack;       // the page Escape goes back to
};

TEST_F(Mipe, EscapeStepsBackFromEveryPageAsItsRowSays)
{
    // Two rows are easy to misread: "34" goes back to the main menu although it was opened through
    // the edit menu, and "41" stays on the generators page because '1' adds a generator there,
    // which "413" then opens for editing.
    const MipeEscapeCase cases[] = {
        {"1", MIPE_PAGE_CREATE_MONSTER, MIPE_PAGE_MAIN},
        {"1C", MIPE_PAGE_MONSTER_LIST, MIPE_PAGE_CREATE_MONSTER},
        {"2", MIPE_PAGE_CREATE_ITEM, MIPE_PAGE_MAIN},
        {"2C", MIPE_PAGE_ITEM_LIST, MIPE_PAGE_CREATE_ITEM},
        {"3", MIPE_PAGE_EDIT_MENU, MIPE_PAGE_MAIN},
        {"31", MIPE_PAGE_EDIT_MONSTER, MIPE_PAGE_EDIT_MENU},
        {"32", MIPE_PAGE_PROP, MIPE_PAGE_EDIT_MENU},
        {"34", MIPE_PAGE_MOVE, MIPE_PAGE_MAIN},
        {"4", MIPE_PAGE_GENERATORS, MIPE_PAGE_MAIN},
        {"41", MIPE_PAGE_GENERATORS, MIPE_PAGE_MAIN},
        {"413", MIPE_PAGE_EDIT_GENERATOR, MIPE_PAGE_GENERATORS},
        {"4131", MIPE_PAGE_GENERATOR_NAME, MIPE_PAGE_EDIT_GENERATOR},
        {"4132", MIPE_PAGE_ENCOUNTER_LIST, MIPE_PAGE_EDIT_GENERATOR},
        {"5", MIPE_PAGE_SELECT, MIPE_PAGE_MAIN},
        {"6", MIPE_PAGE_TRIGGERS, MIPE_PAGE_MAIN},
        {"66", MIPE_PAGE_CUBE_MENU, MIPE_PAGE_TRIGGERS},
        {"666", MIPE_PAGE_SELECT_CUBE, MIPE_PAGE_CUBE_MENU},
    };
    for (const MipeEscapeCase& c : cases)
    {
        MipeReset();
        MipeToggle();
        Keys(c.zKeys);
        EXPECT_EQ(MipePage(), c.iPage) << c.zKeys;
        Key(27);
        EXPECT_EQ(MipePage(), c.iBack) << c.zKeys;
        EXPECT_TRUE(IsMipeActive()) << c.zKeys;
        EXPECT_EQ(MipeCount(), 0u) << c.zKeys;
        // The page number alone would not show that the menu text was put back in the box.
        if (c.iBack == MIPE_PAGE_MAIN)
        {
            EXPECT_TRUE(ShowsLine("What would you like to do?")) << "the menu printed again";
        }
        MipeToggle();
        // Rows beginning with "41" add a generator to the world; freeing it here, with the editor
        // closed, keeps them from piling up over the loop.
        FreeWorldMonGens(&m_world);
    }
}

TEST_F(Mipe, TheItemListSkipsDeletedItemsAndStopsAtTheLastCategory)
{
    MipeToggle();
    Keys("2C");
    ASSERT_EQ(MipePage(), MIPE_PAGE_ITEM_LIST);
    // One category byte serves both lists: the monsters' first filled one.
    EXPECT_EQ(MipeCategory(), 2);
    // Two presses cover the way from 2 to 0 even at one category per press; the 25 Rights below do
    // the same from 0 to 25.
    Key(37);
    Key(37);
    EXPECT_TRUE(ShowsLine("    Dagger"));
    Key(37); // Left at category 0 does nothing
    EXPECT_EQ(MipeCategory(), 0);
    for (INT32 i = 0; i < 25; ++i)
        Key(39);
    EXPECT_EQ(MipeCategory(), 25);
    EXPECT_TRUE(ShowsLine("    Scroll"));
    EXPECT_TRUE(ShowsLine("    Rod"));
    EXPECT_FALSE(ShowsLine("    Wand"));
    Key(39); // Right at the last category does nothing
    EXPECT_EQ(MipeCategory(), 25);
    // Down goes from Scroll straight to Rod, as the deleted Wand has no row, and Enter then
    // reports index 3.
    Key(40);
    Key(13);
    EXPECT_EQ(MipePage(), MIPE_PAGE_CREATE_ITEM);
    EXPECT_EQ(MipeCurrentItem(), 3);
    EXPECT_TRUE(ShowsLine("Item:   Rod        "));
    // H and A switch the page's two lines.
    EXPECT_TRUE(ShowsLine("H - Item will be visible."));
    Key('H');
    EXPECT_TRUE(ShowsText("H - Item will be hidden."));
    EXPECT_TRUE(ShowsText("A - All invisible items will be hidden."));
    Key('A');
    EXPECT_TRUE(ShowsText("A - All invisible items  will be blue."));
}

TEST_F(Mipe, EditMonsterCommandsNeedExactlyOneSelectedMonster)
{
    MipeToggle();
    Keys("31");
    ASSERT_EQ(MipePage(), MIPE_PAGE_EDIT_MONSTER);
    // The precondition of the loop: with nothing selected, none of the five commands may leave the
    // page.
    ASSERT_TRUE(MipeSelection().empty());
    for (UINT32 uiKey : {UINT32('1'), UINT32('2'), UINT32('3'), UINT32('4'), UINT32('5')})
    {
        Key(uiKey);
        EXPECT_EQ(MipePage(), MIPE_PAGE_EDIT_MONSTER) << char(uiKey);
    }
    EXPECT_FLOAT_EQ(MipeSpeedIncrement(), 0.02f);
}

TEST_F(Mipe, AGeneratorsChanceStaysWithinItsRangeAndItsNameIsTypedInLowerCase)
{
    MipeToggle();
    Keys("41");
    ASSERT_EQ(GetMonGenCount(), 1);
    MonGen* pGenerator = GetMonGen(0);
    // The fixed number 100 holds only if numbering starts afresh for this test, whichever tests
    // added generators before it.
    EXPECT_STREQ(pGenerator->zName, "MonGen100") << "the running generator number";
    Key('3');
    ASSERT_EQ(MipePage(), MIPE_PAGE_EDIT_GENERATOR);
    // Puts the generator on its own chance and interval, which are the values checked below.
    pGenerator->uiFlags &= ~MONGEN_USE_GLOBAL;
    pGenerator->ubChance = 80;
    // 80 goes to 90 and 100, and the other three presses change nothing. The twelve presses of '4'
    // need ten to reach 0; with an unsigned byte, one step further would wrap to 246.
    for (INT32 i = 0; i < 5; ++i)
        Key('5');
    EXPECT_EQ(INT32(pGenerator->ubChance), 100) << "at most 100";
    for (INT32 i = 0; i < 12; ++i)
        Key('4');
    EXPECT_EQ(INT32(pGenerator->ubChance), 0) << "at least 0, in steps of 10";
    pGenerator->usPeriod = 10;
    // The second press meets an interval of 0 already and must leave it there, since an unsigned
    // 16-bit value would wrap to 65526.
    Key('6');
    Key('6');
    EXPECT_EQ(INT32(pGenerator->usPeriod), 0);
    Key('7');
    EXPECT_EQ(INT32(pGenerator->usPeriod), 10);
    EXPECT_TRUE(ShowsText(" Custom: 0 (4-/5+) chance every 10 (6-/7+) s"));
    // Changes to the default values: the chance reads 100 although the generator's own is still 0.
    // Both intervals are 10, so only the chance tells the two lines apart.
    Key('8');
    EXPECT_TRUE(ShowsText(" Default: 100 (4-/5+) chance every 10 (6-/7+) s"));

    Key('1');
    ASSERT_EQ(MipePage(), MIPE_PAGE_GENERATOR_NAME);
    // Nine presses remove the nine characters of "MonGen100".
    for (INT32 i = 0; i < 9; ++i)
        Key(8);
    Keys("AB7");
    EXPECT_STREQ(pGenerator->zName, "ab7");
    Key('C', SHIFT_DOWN);
    EXPECT_STREQ(pGenerator->zName, "ab7C");
    // Four characters are already there, so 40 more would make 44; typing stops at 31.
    for (INT32 i = 0; i < 40; ++i)
        Key('Z');
    EXPECT_EQ(std::strlen(pGenerator->zName), 31u) << "31 characters at most";
}
} // namespace
