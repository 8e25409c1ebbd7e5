// The placement editor's keys over a small monster database: opening and
// closing, the create-monster page's count and creation methods, the
// monster list's window and categories, and Escape stepping back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "devtools/Mipe.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSTextBox.h"

namespace
{
std::string MipeNarrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

std::vector<std::string> Shown()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    std::vector<std::string> lines;
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
        lines.push_back(MipeNarrow(MGSTextLine(iBuffer, i).wString));
    return lines;
}

bool ShowsLine(const std::string& text)
{
    const std::vector<std::string> lines = Shown();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class Mipe : public mstest::MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // Type 2: Rat, Bat (deleted), Cat; type 5: Ogre (appears 2d4+1).
        std::vector<MonsterDBRecord> records(4);
        const std::pair<const char16_t*, UINT8> names[] = {
            {u"Rat", 2}, {u"Bat", 2}, {u"Cat", 2}, {u"Ogre", 5}};
        for (size_t i = 0; i < records.size(); ++i)
        {
            std::memcpy(records[i].zName, names[i].first,
                        (std::char_traits<char16_t>::length(names[i].first) + 1) * 2);
            records[i].ubType = names[i].second;
            records[i].sPreviousDBIndex = -1;
        }
        records[1].fDeleted = 1;
        records[3].NumberAppearing = {1, 2, 4};
        std::vector<UINT8> bytes(4 + records.size() * sizeof(MonsterDBRecord));
        const UINT32 uiCount = UINT32(records.size());
        std::memcpy(bytes.data(), &uiCount, 4);
        std::memcpy(bytes.data() + 4, records.data(), records.size() * sizeof(MonsterDBRecord));
        m_dir.WriteFile("Data/Databases/Monsters.DBS", bytes);
        ASSERT_TRUE(LoadMonsterDatabase(nullptr));
        MipeReset();
    }
    void TearDown() override
    {
        MipeReset();
        gXStatus.uiMonstersInDatabase = 0;
        MainScreenTest::TearDown();
    }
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
    Key('X', CTRL_DOWN);
    EXPECT_FALSE(IsMipeActive());
}

TEST_F(Mipe, TheCountIsTypedAndTheMethodCycles)
{
    MipeToggle();
    Key('1');
    ASSERT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
    Key('1');
    Key('2');
    EXPECT_EQ(MipeCount(), 12u);
    EXPECT_TRUE(ShowsLine("How many: 12"));
    EXPECT_TRUE(ShowsLine("Monster:   Rat        "));
    Key(8);
    EXPECT_EQ(MipeCount(), 1u);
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
    EXPECT_TRUE(ShowsLine("Category: Text 1402"));
    EXPECT_TRUE(ShowsLine("    Rat"));
    EXPECT_TRUE(ShowsLine("    Cat"));
    EXPECT_FALSE(ShowsLine("    Bat"));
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
    Key('O');
    Key('O');
    ASSERT_EQ(MipeCreationMethod(), 2);
    Key('C');
    Key(39);
    Key(13);
    EXPECT_EQ(MipeCurrentMonster(), 3);
    EXPECT_EQ(MipeCount(), 9u); // 2 x 4 + 1
}

TEST_F(Mipe, EscapeStepsBackPageByPage)
{
    MipeToggle();
    Key('1');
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
    EXPECT_TRUE(MipeHandleKey(down));
    EXPECT_EQ(MipePage(), MIPE_PAGE_MAIN);
    down.uiParameter = 112; // F1
    EXPECT_FALSE(MipeHandleKey(down));
    // With the count 0, Enter on the create page creates nothing.
    Key('1');
    Key(13);
    EXPECT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
}
} // namespace
