// Developer mode in the shipped program on the demo data: Alt+Backspace on
// the main menu switches it on, a developer key writes its report into the
// game directory and says so in a pop-up box, and Alt+Backspace switches it
// off again, after which the same key does nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GameSession.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "ui/PopupMessageBox.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 DEV_MAIN_MENU = 1;
constexpr UINT32 DEV_KEY_ESCAPE = 27;
constexpr UINT32 DEV_KEY_BACKSPACE = 8;
constexpr UINT32 DEV_KEY_ENTER = 13;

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
} // namespace
