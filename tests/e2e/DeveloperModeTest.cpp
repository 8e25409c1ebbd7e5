// Developer mode in the shipped program on the demo data: Alt+Backspace on
// the main menu switches it on, a developer key writes its report into the
// game directory and says so in a pop-up box (among them the full item and
// monster listings), and Alt+Backspace switches it off again, after which
// the same key does nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/Lists.h"
#include "platform/MouseRegion.h"
#include "services/DevToolsServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 DEV_MAIN_MENU = 1;
constexpr UINT32 DEV_KEY_ESCAPE = 27;
constexpr UINT32 DEV_KEY_BACKSPACE = 8;
constexpr UINT32 DEV_KEY_ENTER = 13;
constexpr UINT32 DEV_KEY_F2 = 113;
constexpr UINT32 DEV_KEY_F4 = 115;

void DevKey(UINT32 uiKey)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(320, 240));
}

void AltBackspace()
{
    KeyboardHookProc(0, VK_CODE_MENU, 0);
    DevKey(DEV_KEY_BACKSPACE);
    KeyboardHookProc(0, VK_CODE_MENU, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
}

size_t LineCount(const std::filesystem::path& path)
{
    std::ifstream in(path);
    size_t uiLines = 0;
    for (std::string line; std::getline(in, line);)
        ++uiLines;
    return uiLines;
}

TEST_F(GameTest, DeveloperModeOnTheMainMenuRunsTheReportsAndSwitchesOff)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(5);
    DevKey(DEV_KEY_ESCAPE);
    session.Steps(5);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), DEV_MAIN_MENU);
    ASSERT_FALSE(DeveloperMode());

    const std::filesystem::path report =
        std::filesystem::path(GetGameDirectory()) / "ProfessionChangeLevels.TXT";
    AltBackspace();
    session.Step();
    EXPECT_TRUE(DeveloperMode());
    DevKey('P');
    session.Step();
    ASSERT_TRUE(std::filesystem::exists(report));
    EXPECT_EQ(LineCount(report), 11u * 15u * 14u);
    EXPECT_TRUE(PopupMessageBoxActive()) << "the finished report says so";
    DevKey(DEV_KEY_ENTER);
    session.Steps(3);
    EXPECT_FALSE(PopupMessageBoxActive());
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), DEV_MAIN_MENU) << "P is not the menu's key then";

    AltBackspace();
    session.Step();
    EXPECT_FALSE(DeveloperMode());
    std::filesystem::remove(report);
    DevKey('P');
    session.Step();
    EXPECT_FALSE(std::filesystem::exists(report));
    session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

size_t CountLines(const std::filesystem::path& path, const std::string& text)
{
    std::ifstream in(path);
    size_t uiCount = 0;
    for (std::string line; std::getline(in, line);)
        uiCount += line == text;
    return uiCount;
}

TEST_F(GameTest, InDeveloperModeTheMainMenuListsTheWholeItemAndMonsterDatabases)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(5);
    DevKey(DEV_KEY_ESCAPE);
    session.Steps(5);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), DEV_MAIN_MENU);
    AltBackspace();
    session.Step();
    ASSERT_TRUE(DeveloperMode());

    // One record of the listing per living record of the database, each
    // closed by its rule.
    size_t uiItems = 0;
    for (UINT32 i = 0; i < gXStatus.uiItemsInDatabase; ++i)
        uiItems += gpItemDB[i].fDeleted == 0;
    MonsterDBRecord* pMonsters = nullptr;
    ASSERT_TRUE(LoadMonsterDatabase(&pMonsters));
    const std::vector<MonsterDBRecord> monsters(pMonsters,
                                                pMonsters + gXStatus.uiMonstersInDatabase);
    std::free(pMonsters);
    size_t uiSpecies = 0;
    for (const MonsterDBRecord& r : monsters)
        uiSpecies += r.fDeleted == 0;
    ASSERT_GT(uiItems, 0u);
    ASSERT_GT(uiSpecies, 0u);
    const std::string rule(85, '=');

    const std::filesystem::path directory = GetGameDirectory();
    const struct
    {
        UINT32 uiKey;
        const char* zFile;
        size_t uiRecords;
    } listings[] = {{DEV_KEY_F2, "ItemDBS.TXT", uiItems},
                    {DEV_KEY_F4, "MonsterDBS.TXT", uiSpecies}};
    for (const auto& listing : listings)
    {
        const std::filesystem::path file = directory / listing.zFile;
        std::filesystem::remove(file);
        DevKey(listing.uiKey);
        session.Step();
        ASSERT_TRUE(std::filesystem::exists(file)) << listing.zFile;
        EXPECT_EQ(CountLines(file, rule), listing.uiRecords) << listing.zFile;
        EXPECT_TRUE(PopupMessageBoxActive()) << listing.zFile;
        DevKey(DEV_KEY_ENTER);
        session.Steps(3);
        EXPECT_FALSE(PopupMessageBoxActive());
        std::filesystem::remove(file);
    }
    // The goblin's definition file names it in the listing.
    const std::string graphics(
        monsters[0].zGraphicsFile,
        strnlen(monsters[0].zGraphicsFile, sizeof(monsters[0].zGraphicsFile)));
    DevKey(DEV_KEY_F4);
    session.Step();
    EXPECT_EQ(CountLines(directory / "MonsterDBS.TXT", "Graphics File: " + graphics),
              monsters[0].fDeleted ? 0u : 1u);
    DevKey(DEV_KEY_ENTER);
    session.Steps(3);
    std::filesystem::remove(directory / "MonsterDBS.TXT");

    AltBackspace();
    session.Step();
    EXPECT_FALSE(DeveloperMode());
    session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

// A key of the shipped key map that no command holds.
UINT16 FreeKey()
{
    for (UINT16 usKey = 'A'; usKey <= 'Z'; ++usKey)
    {
        InputEvent event{};
        event.usType = KEY_DOWN;
        event.uiParameter = usKey;
        if (MGSGetKeyMap()->FindKeyCommand(event) < 0)
            return usKey;
    }
    return 0;
}

void DevKeyUp(UINT32 uiKey)
{
    QueueInputEvent(KEY_UP, uiKey, MakeEventPosition(320, 240));
}

// Reports of routines that later issues build, reached from the main screen.
bool IsLaterDevStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",
        "Conversation.LevelEntryEvents",
        "Conversation.NPCSpeechInProgress",
        "Conversation.IsQuotePlaying",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

TEST_F(GameTest, OnTheDemoLevelADeveloperKeyStartsTheNotesRecorderAndANoteIsWritten)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    auto props = std::make_unique<fixtures::ServiceFakes>(true);
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
    SetPendingScreen(MAIN_GAME_SCREEN);
    session.Steps(5);
    ASSERT_TRUE(MGSIsCurrent());

    gubDeveloperMode = 1;
    const UINT16 usKey = FreeKey();
    ASSERT_NE(usKey, 0);
    MGSGetKeyMap()->AddKeyBinding({usKey, 0, KEY_BINDING_EVENT_KEY_DOWN, 1616});
    DevKey(usKey);
    DevKeyUp(usKey);
    session.Step();
    for (UINT32 uiKey : {UINT32('H'), UINT32('I'), UINT32(DEV_KEY_ENTER)})
    {
        DevKey(uiKey);
        DevKeyUp(uiKey);
    }
    session.Step();
    std::ifstream in(std::filesystem::path(GetGameDirectory()) / "Data" / "notes.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0], "0.000000 0.000000 0.000000") << "the party camera's place";
    char zKey[8] = {};
    ASSERT_TRUE(TranslateLevelToString(DEMO_LEVEL_INDEX, zKey));
    EXPECT_EQ(lines[3], zKey);
    EXPECT_EQ(lines[4], "hi");
    gubDeveloperMode = 0;

    SetPendingScreen(AUTOMAP_SCREEN);
    session.Steps(3);
    EXPECT_TRUE(UnloadLevel(""));
    UnloadSky();
    props.reset();
    session.Steps(2);
    session.Shutdown();
    m_builtButNotBuilt.erase(
        std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterDevStep),
        m_builtButNotBuilt.end());
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

} // namespace
