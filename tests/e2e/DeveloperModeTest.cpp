// Developer mode in the shipped program on the demo data: Alt+Backspace on
// the main menu switches it on, a developer key writes its report into the
// game directory and says so in a pop-up box (among them the full item and
// monster listings), and Alt+Backspace switches it off again, after which
// the same key does nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "combat/MonsterAI.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/DeveloperMode.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "level/TriggerVariables.h"
#include "mainscreen/MGSDeveloperKeys.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/FileManager.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/Lists.h"
#include "platform/MouseRegion.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/quad.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/DevToolsServices.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "ui/PopupMessageBox.h"
#include "ui/Screens.h"
#include "ui/dialogs/ListBox.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// The screen id is compared with gCurrentScreen.iScreenId; the DEV_KEY values are virtual-key
// codes, the same numbering in which letters equal their capital ASCII codes, so DevKey('P') needs
// no constant.
constexpr INT32 DEV_MAIN_MENU = 1;
constexpr UINT32 DEV_KEY_ESCAPE = 27;
constexpr UINT32 DEV_KEY_BACKSPACE = 8;
constexpr UINT32 DEV_KEY_ENTER = 13;
constexpr UINT32 DEV_KEY_F2 = 113;
constexpr UINT32 DEV_KEY_F4 = 115;

// Queues a key-down only. The game acts on it when the session next steps, so callers step before
// they look at the result.
void DevKey(UINT32 uiKey)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(320, 240));
}

// Alt goes through the keyboard hook while Backspace goes through the event queue. Alt is released
// again before any frame runs, so the modifier has to be held at the moment Backspace is queued;
// moving the DevKey call outside the two hook calls would send a plain Backspace.
void AltBackspace()
{
    KeyboardHookProc(0, VK_CODE_MENU, 0);
    DevKey(DEV_KEY_BACKSPACE);
    KeyboardHookProc(0, VK_CODE_MENU, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
}

// Counts blank lines and a last line without a newline too. A file that can't be opened gives 0.
size_t LineCount(const std::filesystem::path& path)
{
    std::ifstream in(path);
    size_t uiLines = 0;
    for (std::string line; std::getline(in, line);)
        ++uiLines;
    return uiLines;
}

// One report key is pressed twice, with the mode on and then off, so the second press shows that
// the switch alone decides whether P does anything.
TEST_F(GameTest, DeveloperModeOnTheMainMenuRunsTheReportsAndSwitchesOff)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(5);
    DevKey(DEV_KEY_ESCAPE);
    session.Steps(5);
    // The rest of the test depends on the menu being up, so a wrong screen ends it here instead of
    // failing later on a missing report.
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
    // The product is 2310. LineCount takes every line, so a heading or blank line added to the
    // report would break this match.
    EXPECT_EQ(LineCount(report), 11u * 15u * 14u);
    EXPECT_TRUE(PopupMessageBoxActive()) << "the finished report says so";
    // The box has to be closed before the screen id and the second Alt+Backspace can be checked
    // without it in the way.
    DevKey(DEV_KEY_ENTER);
    session.Steps(3);
    EXPECT_FALSE(PopupMessageBoxActive());
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), DEV_MAIN_MENU) << "P is not the menu's key then";

    AltBackspace();
    session.Step();
    EXPECT_FALSE(DeveloperMode());
    // The first report is deleted so that a file found after the next P could only have been
    // written by that key press.
    std::filesystem::remove(report);
    DevKey('P');
    session.Step();
    EXPECT_FALSE(std::filesystem::exists(report));
    session.Shutdown();
    // The streamed front() is evaluated only when the expectation fails, which means the vector
    // has an element, so an empty list never reaches it.
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

// Counts lines equal to the text as a whole, not lines that contain it: the comparison adds 1 or
// 0. A file that can't be opened gives 0.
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
    // Deleted records keep their slot in the array, so the database size alone would be too high:
    // 10 slots with 2 deleted must give 8 listed items.
    for (UINT32 i = 0; i < gXStatus.uiItemsInDatabase; ++i)
        uiItems += gpItemDB[i].fDeleted == 0;
    MonsterDBRecord* pMonsters = nullptr;
    ASSERT_TRUE(LoadMonsterDatabase(&pMonsters));
    // The records are copied so that the loaded buffer can be freed at once. Later assertions may
    // then leave the test early without leaking it, and monsters[0] stays readable to the end.
    const std::vector<MonsterDBRecord> monsters(pMonsters,
                                                pMonsters + gXStatus.uiMonstersInDatabase);
    std::free(pMonsters);
    size_t uiSpecies = 0;
    for (const MonsterDBRecord& r : monsters)
        uiSpecies += r.fDeleted == 0;
    // With a count of zero, a listing without any records would match as well, so both databases
    // must hold something.
    ASSERT_GT(uiItems, 0u);
    ASSERT_GT(uiSpecies, 0u);
    // The line that closes a record in both listings; counting its exact copies counts the
    // records.
    const std::string rule(85, '=');

    const std::filesystem::path directory = GetGameDirectory();
    // Each row pairs a key with the file it writes and the number of living records expected in
    // it.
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
        // A listing left by an earlier run would satisfy the exists check below, so it goes first.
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
    // The loop above deleted its listing, so F4 is pressed once more to write a fresh one. The
    // name searched for was measured with strnlen, which stops at the field's size if no
    // terminator is found.
    DevKey(DEV_KEY_F4);
    session.Step();
    // The whole line must match exactly once, so this also relies on no other living species
    // sharing the first record's graphics file. A deleted first record must not appear at all.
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
    // The event carries no modifiers, so a letter used only with Shift, Ctrl or Alt may still
    // count as free. A negative result from the key map means no command; 0 is returned when all
    // letters are taken, and the caller must check for it.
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

// The counterpart of DevKey, for tests on the main game screen, where each press is followed by
// its release.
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
    // Comparing a std::string with a char pointer compares the characters, so a call is matched by
    // its full name, not by prefix.
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

TEST_F(GameTest, OnTheDemoLevelADeveloperKeyStartsTheNotesRecorderAndANoteIsWritten)
{
    GameSession session;
    ASSERT_EQ(session.Start(), "");
    session.Steps(3);
    // Held by pointer so that the test can choose when it goes: after the level is unloaded and
    // before the session shuts down.
    auto props = std::make_unique<fixtures::ServiceFakes>(true);
    // The party records are allocated before the next line marks the first member as occupied, and
    // both happen before the level is loaded.
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    PartyXChar(0)->fOccupied = 1;
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
    // This only requests the screen; the change takes place during the steps that follow.
    SetPendingScreen(MAIN_GAME_SCREEN);
    session.Steps(5);
    ASSERT_TRUE(MGSIsCurrent());

    // The flag is set directly because the Alt+Backspace switch is used on the main menu, and this
    // test is already on the main game screen.
    gubDeveloperMode = 1;
    const UINT16 usKey = FreeKey();
    ASSERT_NE(usKey, 0);
    // The command is bound at run time to a letter nothing else uses, without modifiers, so the
    // plain key press below reaches it and no other command.
    MGSGetKeyMap()->AddKeyBinding({usKey, 0, KEY_BINDING_EVENT_KEY_DOWN, 1616});
    // This press gets a frame of its own, so the recorder is already open when the text is typed.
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
    // Five lines are one note: the place comes first, the level's key is at index 3 and the typed
    // text is last. The count is asserted because the checks below index into the vector.
    ASSERT_EQ(lines.size(), 5u);
    // Only a place at the origin is refused, which is what an unfilled position would print; the
    // exact coordinates are not fixed here.
    EXPECT_NE(lines[0], "0.000000 0.000000 0.000000") << "the party camera's place";
    char zKey[8] = {};
    ASSERT_TRUE(TranslateLevelToString(DEMO_LEVEL_INDEX, zKey));
    EXPECT_EQ(lines[3], zKey);
    EXPECT_EQ(lines[4], "hi");
    gubDeveloperMode = 0;

    // Another screen takes over before the level is unloaded, so no frame of the main game screen
    // runs on a level that is gone. The fakes are dropped after the unload.
    SetPendingScreen(AUTOMAP_SCREEN);
    session.Steps(3);
    EXPECT_TRUE(UnloadLevel(""));
    UnloadSky();
    props.reset();
    session.Steps(2);
    session.Shutdown();
    // Drops the reports that are expected from the main screen, so that whatever remains is a real
    // failure.
    m_builtButNotBuilt.erase(
        std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterDevStep),
        m_builtButNotBuilt.end());
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

} // namespace

// ---- the main game screen's developer keys, through the shipped key file
namespace
{
// Positions are given in metres and multiplied by kDevUnitsPerMetre for the world; the heading is
// in radians, a quarter turn.
constexpr UINT32 kDevGoblinSpecies = 0;
constexpr float kDevGoblinMetres = 2.0f;
constexpr float kDevUnitsPerMetre = 500.0f;
constexpr float kDevPartyX = 6.0f;
constexpr float kDevPartyEye = 2.0f;
constexpr float kDevPartyZ = 1.5f;
constexpr float kDevHeadingEast = 1.5707964f;

// The modifiers are a bit mask, so several can be pressed or released in one call. Every call with
// true needs one with false, or the key stays held for later input.
void HoldModifiers(UINT16 usModifiers, bool fDown)
{
    const UINT32 uiFlags = fDown ? 0 : KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN;
    if (usModifiers & SHIFT_DOWN)
        KeyboardHookProc(0, VK_CODE_SHIFT, uiFlags);
    if (usModifiers & CTRL_DOWN)
        KeyboardHookProc(0, VK_CODE_CONTROL, uiFlags);
    if (usModifiers & ALT_DOWN)
        KeyboardHookProc(0, VK_CODE_MENU, uiFlags);
}

// Presses the key the shipped key file gives the command, with its modifiers.
void PressCommandKey(GameSession& session, INT32 iCommand)
{
    // The key is looked up by command, so the tests don't depend on which key the file assigns. A
    // failed assertion here returns from this helper only; the calling test goes on.
    const INT32 iBinding = MGSGetKeyMap()->FindKeyBinding(iCommand);
    ASSERT_GE(iBinding, 0) << "command " << iCommand << " has no key";
    const KeyBinding binding = *MGSGetKeyMap()->GetKeyBinding(iBinding);
    HoldModifiers(binding.usModifiers, true);
    DevKey(binding.usKeyCode);
    // The modifiers stay held for the frame that handles the key and are released after it,
    // followed by one more frame for the releases.
    session.Step();
    DevKeyUp(binding.usKeyCode);
    HoldModifiers(binding.usModifiers, false);
    session.Step();
}

// The same key handed straight to the screen's key dispatch, within one
// frame: the frame's hover pass would forget a monster set as hovered.
void DispatchCommandKey(INT32 iCommand)
{
    const INT32 iBinding = MGSGetKeyMap()->FindKeyBinding(iCommand);
    ASSERT_GE(iBinding, 0) << "command " << iCommand << " has no key";
    const KeyBinding binding = *MGSGetKeyMap()->GetKeyBinding(iBinding);
    InputEvent event{};
    event.usType = KEY_DOWN;
    event.usModifiers = binding.usModifiers;
    event.uiParameter = binding.usKeyCode;
    MGSDispatchKey(event);
}

// Keeps the low byte of each UTF-16 unit, so only plain ASCII text comes through unchanged. A null
// pointer gives an empty string.
std::string DevNarrow(const char16_t* wz)
{
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

// The last message lines, joined.
std::string RecentMessages()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    std::string text;
    // Starts at most 12 lines back: 20 used lines give indexes 8 to 19, and 5 give 0 to 4. The
    // comparison keeps the unsigned subtraction from wrapping. Lines are joined with newlines, so
    // a text broken over two lines would not be found by a plain search.
    for (UINT32 i = uiUsed >= 12 ? uiUsed - 12 : 0; i < uiUsed; ++i)
        text += DevNarrow(MGSTextLine(iBuffer, i).wString) + "\n";
    return text;
}

std::vector<std::string> ModalRows()
{
    std::vector<std::string> rows;
    // The cast gives null both when no dialog is open and when the open one is not a list box;
    // either way the result is an empty list.
    auto* pList = dynamic_cast<dvListBox*>(gpMGSModalDialog);
    for (INT32 i = 0; pList != nullptr && i < pList->GetCount(); ++i)
        rows.push_back(DevNarrow(pList->GetItemText(i)));
    return rows;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Tests call Enter first and Leave last. Between them the session runs the demo level with
// developer mode on, and Leave puts back the global switches the tests may have turned.
class DemoDeveloperKeys : public GameTest
{
  protected:
    void Enter()
    {
        ASSERT_EQ(m_session.Start(), "");
        // The callback sets up the fakes and the first party member from inside EnterDemoLevel.
        // The wrapper ends Enter if an assertion fails in there.
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_props = std::make_unique<fixtures::ServiceFakes>(true);
                PartyXChar(0)->fOccupied = 1;
                // The nodes a new game makes for the demo's people, whom the
                // size report's figures bind.
                ResetNPCTable();
            },
            nullptr));
        gubDeveloperMode = 1;
    }
    void Leave()
    {
        gubDeveloperMode = 0;
        // A test may end with a chooser still open. Deleting null does nothing, and clearing the
        // global keeps later frames from using a deleted dialog.
        delete gpMGSModalDialog;
        gpMGSModalDialog = nullptr;
        // There is only a toggle for this switch, so its state is read first; an unconditional
        // call would turn the AI off when it is already on.
        if (!MonsterRealTimeAIOn())
            ToggleMonsterRealTimeAI();
        GetCombatServices().SetAutoBackfire(false);
        GetConversationServices().SetNPCDebugMode(false);
        GetRenderServices().SetViewConeCulling(true);
        GetRenderServices().SetUnloadMaterials(true);
        MGSResetDeveloperKeys();
        // The main game screen is left before its level is unloaded; when another screen is
        // already current there is nothing to wait for.
        if (MGSIsCurrent())
        {
            SetPendingScreen(AUTOMAP_SCREEN);
            m_session.Steps(3);
        }
        EXPECT_TRUE(UnloadLevel(""));
        UnloadSky();
        m_props.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.erase(
            std::remove_if(m_builtButNotBuilt.begin(), m_builtButNotBuilt.end(), IsLaterDevStep),
            m_builtButNotBuilt.end());
        EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
    }
    // The party in the hall looking east and a neutral goblin two metres
    // before it, held still.
    MonsterInfoEntry* QuietGoblin()
    {
        // In world units the party stands at x 3000, eye height 1000 and z 750. The goblin is
        // placed at x 4000 with the same z, which is 1000 units or two metres straight ahead.
        CameraPlacement placement;
        placement.position[0] = kDevPartyX * kDevUnitsPerMetre;
        placement.position[1] = kDevPartyEye * kDevUnitsPerMetre;
        placement.position[2] = kDevPartyZ * kDevUnitsPerMetre;
        placement.heading[0] = kDevHeadingEast;
        SetCameraView(GetWorld(), nullptr, &placement);
        m_session.Steps(6);
        const Vector3 at{(kDevPartyX + kDevGoblinMetres) * kDevUnitsPerMetre, 0,
                         kDevPartyZ * kDevUnitsPerMetre};
        MonsterGroupEntry* pGroup = CreateGroup(kDevGoblinSpecies, 1, at, true, false, true);
        if (pGroup == nullptr)
            return nullptr;
        MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
        // A member without its 3D object is treated as a failure too, because the callers go on to
        // use p3D. Callers must check for null.
        if (pGoblin == nullptr || pGoblin->p3D == nullptr)
            return nullptr;
        // The monster and its group each carry their own active flag and disposition, so both are
        // set to keep them in agreement.
        pGoblin->fActive = 1;
        pGroup->fActive = 1;
        pGoblin->ubDisposition = DISP_NEUTRAL;
        pGroup->ubDisposition = DISP_NEUTRAL;
        MonsterInfoSetMotionless(pGoblin, true);
        m_session.Steps(4);
        return pGoblin;
    }
    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_props;
};

TEST_F(DemoDeveloperKeys, TheShippedKeysReachTheirActionsOnTheDemoLevel)
{
    Enter();
    // The level cheat on the selected member.
    PCRecord* pPC = PartyPC(0);
    // The goal is well above the current experience, so landing on exactly 900 shows that the
    // cheat raised it to the goal.
    pPC->uiExperience = 100;
    pPC->uiExpGoal = 900;
    gStatus.iSelectedCharacter = 0;
    PressCommandKey(m_session, 1103);
    EXPECT_EQ(UINT32(pPC->uiExperience), 900u);
    EXPECT_NE(RecentMessages().find("gained a level (Cheater!)"), std::string::npos)
        << RecentMessages();

    // The fog switch turns the level's fog over and back.
    const bool fFog = IsFogEnabled();
    PressCommandKey(m_session, 1506);
    EXPECT_NE(IsFogEnabled(), fFog);
    PressCommandKey(m_session, 1506);
    EXPECT_EQ(IsFogEnabled(), fFog);

    // The groups' list names the goblin's group.
    MonsterInfoEntry* pGoblin = QuietGoblin();
    ASSERT_NE(pGoblin, nullptr);
    PressCommandKey(m_session, 1309);
    // The blank after the 1 matters: without it a group line reading "12" would match as well.
    EXPECT_NE(RecentMessages().find(FormatToString("ID %d: 1 ", INT32(pGoblin->uiGroupID))),
              std::string::npos)
        << RecentMessages();

    // The script chooser on the goblin: "None" takes its script away, the
    // goblin's own file (in the demo's monster library) gives it back.
    gpMGSV->iHoverMonster = INT32(pGoblin->uiMonsterID);
    DispatchCommandKey(1212);
    ASSERT_NE(dynamic_cast<dvListBox*>(gpMGSModalDialog), nullptr)
        << RecentMessages() << gpMGSV->iHoverMonster;
    const std::vector<std::string> scripts = ModalRows();
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts[0], "None");
    const auto itGoblin =
        std::find_if(scripts.begin(), scripts.end(),
                     [](const std::string& row) { return Lower(row) == "goblin.msf"; });
    ASSERT_NE(itGoblin, scripts.end()) << ::testing::PrintToString(scripts);
    DevKey(DEV_KEY_ENTER);
    m_session.Steps(3);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_EQ(GetObjectServices().MonsterScriptName(pGoblin->p3D), nullptr);
    // The frames run since the first dispatch have cleared the hovered monster, so it is set again
    // before the chooser is opened a second time.
    gpMGSV->iHoverMonster = INT32(pGoblin->uiMonsterID);
    DispatchCommandKey(1212);
    auto* pList = dynamic_cast<dvListBox*>(gpMGSModalDialog);
    ASSERT_NE(pList, nullptr);
    // The row's position in the first listing serves as the list index, which relies on the
    // chooser offering the same rows in the same order both times.
    pList->SetSelection(INT32(itGoblin - scripts.begin()));
    DevKey(DEV_KEY_ENTER);
    m_session.Steps(3);
    const char* zScript = GetObjectServices().MonsterScriptName(pGoblin->p3D);
    ASSERT_NE(zScript, nullptr);
    EXPECT_EQ(Lower(zScript), "goblin.msf");

    // A game saved into slot 1 through its chooser, then offered by the
    // load chooser.
    const std::filesystem::path slot =
        std::filesystem::path(GetGameDirectory()) / "Saves" / "Slot 1.KGM";
    // With any earlier save removed, the file found after Enter must come from this key press.
    std::filesystem::remove(slot);
    PressCommandKey(m_session, 5021);
    ASSERT_EQ(ModalRows().size(), 10u);
    DevKey(DEV_KEY_ENTER);
    m_session.Steps(3);
    EXPECT_TRUE(std::filesystem::exists(slot));
    EXPECT_NE(RecentMessages().find("Game saved into slot 1."), std::string::npos)
        << RecentMessages();
    PressCommandKey(m_session, 5020);
    // The comparison is with the whole list, so a save in any other slot of the game directory
    // would make it fail.
    EXPECT_EQ(ModalRows(), std::vector<std::string>{"Slot 1"});
    DevKey(DEV_KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_TRUE(MGSIsCurrent()) << "a cancelled load stays";
    std::filesystem::remove(slot);

    // The song chooser lists the playlist of the demo's music library.
    PressCommandKey(m_session, 1605);
    EXPECT_EQ(ModalRows(), (std::vector<std::string>{"Stop", "Spare14.MPL"}));
    DevKey(DEV_KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_EQ(gpMGSModalDialog, nullptr);

    // The level and trigger-variable lists open as the modal dialog.
    PressCommandKey(m_session, 1601);
    ASSERT_NE(dynamic_cast<dvListBox*>(gpMGSModalDialog), nullptr);
    // LevelSelectEntries fills the array up to the given size and returns how many it wrote; the
    // dialog must show the same number of rows.
    INT32 levels[TEST_LEVEL_COUNT] = {};
    EXPECT_EQ(ModalRows().size(), size_t(LevelSelectEntries(levels, TEST_LEVEL_COUNT)));
    EXPECT_FALSE(ModalRows().empty());
    DevKey(DEV_KEY_ESCAPE);
    m_session.Steps(3);
    PressCommandKey(m_session, 1617);
    ASSERT_NE(dynamic_cast<dvListBox*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(ModalRows().size(), size_t(TriggerVariableCount()));
    DevKey(DEV_KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_TRUE(MGSIsCurrent());

    // The generated encounters restocked; the level prepared for lighting:
    // no fog, the camera light's range and the day clock stopped.
    PressCommandKey(m_session, 1211);
    EXPECT_NE(RecentMessages().find("Generated encouters restocked."), std::string::npos);
    // The clock has to be running beforehand, or finding it stopped afterwards would prove
    // nothing.
    ASSERT_TRUE(IsDayClockRunning());
    PressCommandKey(m_session, 1402);
    EXPECT_FALSE(IsFogEnabled());
    EXPECT_FALSE(IsDayClockRunning());
    SetDayClockRunning(true);

    // A sample point at the party camera, once; the relink deletes it with
    // the region's links, samples again and says what it deleted.
    ASSERT_NE(gpOctree, nullptr);
    // Only differences from the starting count are checked: 40 points would become 41, stay 41 at
    // the second press, and be 41 again after the relink.
    const size_t uiPoints = gpOctree->samplePoints.size();
    PressCommandKey(m_session, 1401);
    EXPECT_EQ(gpOctree->samplePoints.size(), uiPoints + 1);
    PressCommandKey(m_session, 1401);
    EXPECT_EQ(gpOctree->samplePoints.size(), uiPoints + 1) << "a point lies close by";
    PressCommandKey(m_session, 1400);
    EXPECT_EQ(gpOctree->samplePoints.size(), uiPoints + 1);
    EXPECT_TRUE(PopupMessageBoxActive());
    DevKey(DEV_KEY_ENTER);
    m_session.Steps(3);
    EXPECT_FALSE(PopupMessageBoxActive());

    // The monsters' real-time AI off and on again.
    PressCommandKey(m_session, 1203);
    EXPECT_FALSE(MonsterRealTimeAIOn());
    EXPECT_NE(RecentMessages().find("Monster Real-Time AI is now OFF"), std::string::npos);
    PressCommandKey(m_session, 1203);
    EXPECT_TRUE(MonsterRealTimeAIOn());
    Leave();
}

// The polygons the level node drew in the last frame.
UINT32 DevDrawnLevelPolygons()
{
    // Gives 0 when there is no world or level node, so a caller that compares two counts should
    // also check that one is above 0.
    World* pWorld = GetWorld();
    return pWorld != nullptr && pWorld->pLevelNode != nullptr ? pWorld->pLevelNode->uiDrawnPolygons
                                                              : 0;
}

// Keeps blank lines, so an index is the line's place in the file. A file that can't be opened
// gives an empty vector.
std::vector<std::string> DevFileLines(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(DemoDeveloperKeys, TheSwitchKeysReachTheirSubsystemsAndTheSizeReportMeasuresTheGoblin)
{
    Enter();
    // The four switches over and back, each saying its new state.
    const struct
    {
        INT32 iCommand;
        // The lambdas capture nothing and so convert to plain function pointers; each call reads
        // the service's state at that moment.
        bool (*pState)();
        const char* zOff;
        const char* zOn;
    } switches[] = {
        {1608, [] { return GetCombatServices().AutoBackfire(); }, "auto-backfiring OFF",
         "auto-backfiring ON"},
        {1613, [] { return GetConversationServices().NPCDebugMode(); }, "NPC Debug Mode Off.",
         "NPC Debug Mode On."},
        {1507, [] { return GetRenderServices().ViewConeCullingOn(); },
         "View-cone culling disabled.", "View-cone culling enabled."},
        {5008, [] { return GetRenderServices().UnloadMaterialsOn(); },
         "Materials will not be unloaded.", "Materials will be unloaded."},
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.iCommand);
        const bool fBefore = s.pState();
        PressCommandKey(m_session, s.iCommand);
        EXPECT_NE(s.pState(), fBefore);
        // The text is chosen from the state before the press: culling that was on must report
        // "View-cone culling disabled."
        EXPECT_NE(RecentMessages().find(fBefore ? s.zOff : s.zOn), std::string::npos)
            << RecentMessages();
        PressCommandKey(m_session, s.iCommand);
        EXPECT_EQ(s.pState(), fBefore);
    }

    // Without view-cone culling the level node draws at least what it drew.
    m_session.Steps(3);
    const UINT32 uiCulled = DevDrawnLevelPolygons();
    PressCommandKey(m_session, 1507);
    m_session.Steps(3);
    // Equality is allowed because the view may already take in everything the node has. The check
    // for more than 0 rules out a node that drew nothing both times.
    EXPECT_GE(DevDrawnLevelPolygons(), uiCulled);
    EXPECT_GT(DevDrawnLevelPolygons(), 0u);
    PressCommandKey(m_session, 1507);
    m_session.Steps(3);
    // An exact match is possible because the camera has not moved between the two culled frames.
    EXPECT_EQ(DevDrawnLevelPolygons(), uiCulled);

    // The reload request is only set.
    PressCommandKey(m_session, 1405);
    EXPECT_TRUE(GetLevelServices().LevelReloadRequested());

    // The size report: the level's monsters go, the species with a
    // definition (the goblin and the figures of Tobin and the warden) are
    // measured, the goblin's sizes saved with the database.
    ASSERT_NE(QuietGoblin(), nullptr);
    const std::filesystem::path report =
        std::filesystem::path(GetGameDirectory()) / "MonsterList.TXT";
    PressCommandKey(m_session, 1202);
    EXPECT_NE(RecentMessages().find("Report complete"), std::string::npos)
        << RecentMessages();
    EXPECT_EQ(NextMonsterInfo(true), nullptr);
    const std::vector<std::string> lines = DevFileLines(report);
    constexpr size_t kMeasuredSpecies = 3;
    // Two heading lines and three species make five lines, so the search below starts at index 2.
    ASSERT_EQ(lines.size(), 2 + kMeasuredSpecies) << ::testing::PrintToString(lines);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind("Num: Database Name", 0), 0u);
    INT32 iSpecies = -1, iLow = -1, iHigh = -1;
    char zName[64] = {}, zFile[64] = {};
    size_t uiGoblinLine = 0;
    // Index 0 is a heading line and can stand for "not found". The blanks around the name keep a
    // longer word that merely contains it from matching.
    for (size_t i = 2; i < lines.size() && uiGoblinLine == 0; ++i)
        if (Lower(lines[i]).find(" goblin ") != std::string::npos)
            uiGoblinLine = i;
    ASSERT_NE(uiGoblinLine, 0u) << ::testing::PrintToString(lines);
    // All five fields must be read. A line such as "0: Goblin goblin 12K 34K" gives species 0, low
    // 12 and high 34; the width 63 leaves room for the terminator in the 64-byte arrays.
    ASSERT_EQ(std::sscanf(lines[uiGoblinLine].c_str(), "%d: %63s %63s %dK %dK", &iSpecies, zName,
                          zFile, &iLow, &iHigh),
              5)
        << lines[uiGoblinLine];
    EXPECT_EQ(Lower(zFile), "goblin");
    EXPECT_GE(iLow, 0);
    MonsterDBRecord saved{};
    // The record is loaded again by the number printed in the report, so the comparison shows that
    // the sizes reached the stored database. They are saved in the same unit as printed, without
    // scaling.
    ASSERT_TRUE(LoadMonsterRecord(UINT32(iSpecies), &saved));
    EXPECT_EQ(INT32(saved.iLoadCost), iLow);
    EXPECT_EQ(INT32(saved.iLoadCostQuality), iHigh);
    Leave();
}
} // namespace
