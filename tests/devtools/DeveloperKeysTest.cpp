// The main game screen's developer keys through the key map, the notes
// recorder that one of them starts (typing, the notes file across runs, the
// delete command), and developer mode switched off: no key then acts.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "combat/CombatServicesImpl.h"
#include "combat/MonsterAI.h"
#include "combat/SpellCasting.h"
#include "devtools/DevToolsServicesImpl.h"
#include "devtools/Mipe.h"
#include "devtools/NotesRecorder.h"
#include "game/CharacterRecord.h"
#include "game/DeveloperMode.h"
#include "game/GameplayInit.h"
#include "game/InputMapper.h"
#include "level/LevelServicesImpl.h"
#include "level/Levels.h"
#include "mainscreen/MGSDeveloperChoosers.h"
#include "mainscreen/MGSDeveloperKeys.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/ConversationServicesImpl.h"
#include "npc/NPCScripting.h"
#include "render/Environment.h"
#include "render/ReadMesh.h"
#include "render/RenderServicesImpl.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/quad.h"
#include "services/ServiceRegistry.h"
#include "ui/dialogs/ListBox.h"

namespace
{
// Drives the developer commands as a user would, by sending key events through the screen's key
// map, and checks the message box, the game state or the files that result. The base fixture puts
// its own character arrays into the global status and turns developer mode on; its Command helper
// binds one command to a letter and presses it. A derived fixture installs the shipped combat,
// conversation, render and level services for the switches those layers keep. The notes tests type
// through the same dispatcher, which hands the keys to the recorder while it is active.
constexpr UINT16 DEVKEY_FIRST = 'A';
constexpr UINT16 DEVKEY_CTRL = 2;
constexpr UINT16 DEVKEY_SHIFT = 1;

std::string Narrow(const char16_t* wz)
{
    // Keeps the low byte of each UTF-16 unit, which is enough for the ASCII messages compared
    // here. A null pointer gives an empty string.
    std::string text;
    for (; wz != nullptr && *wz != 0; ++wz)
        text.push_back(static_cast<char>(*wz));
    return text;
}

// The last lines of the message box as one text (a long message wraps).
std::string RecentText()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    std::string text;
    for (UINT32 i = uiUsed >= 3 ? uiUsed - 3 : 0; i < uiUsed; ++i)
        text += Narrow(MGSTextLine(iBuffer, i).wString);
    return text;
}

std::string LastLine()
{
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    // Gives one physical line, so a message that wrapped shows just its tail; RecentText suits
    // those better.
    return uiUsed == 0 ? std::string() : Narrow(MGSTextLine(iBuffer, uiUsed - 1).wString);
}

InputEvent KeyEvent(UINT16 usKey, UINT16 usType, UINT16 usModifiers = 0)
{
    // Value-initialised, so the fields not set below are zero. The key code travels in
    // uiParameter.
    InputEvent event{};
    event.usType = usType;
    event.usModifiers = usModifiers;
    event.uiParameter = usKey;
    return event;
}

std::vector<std::string> FileLines(const std::vector<UINT8>& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // A newline at the end of the file adds no empty entry: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives a test eight empty character slots of its own and a key map to bind commands in. The
// global status points into this object while a test runs, so TearDown must put the old pointers
// back before the object goes.
class DeveloperKeys : public mstest::MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this one has to
        // ask before it builds on it.
        if (HasFatalFailure())
            return;
        // One binding is enough to get a key map loaded; Command replaces it. The file holds
        // UTF-16 with the low byte first, so '0' is written as 30 00.
        const std::string ini = "0 ESC\r\n";
        std::vector<UINT8> bytes;
        for (char c : ini)
        {
            bytes.push_back(static_cast<UINT8>(c));
            bytes.push_back(0);
        }
        m_dir.WriteFile("Data/Strings/MGSKeyboard.ini", bytes);
        ASSERT_TRUE(MGSLoadKeyboardMap());
        SetDevToolsServices(&m_tools);
        gXStatus = {};
        // Nobody is selected at the start; a test that needs a selected member sets the slot
        // itself.
        gStatus.iSelectedCharacter = -1;
        gStatus.uiPartyGold = 0;
        gStatus.fGodMode = 0;
        m_pSavedChars = gStatus.Char;
        m_pSavedXChars = gStatus.XChar;
        gStatus.Char = m_chars;
        gStatus.XChar = m_xchars;
        gubDeveloperMode = 1;
        MGSResetDeveloperKeys();
    }
    void TearDown() override
    {
        gubDeveloperMode = 0;
        // The recorder outlives the fixture, so a test that stopped halfway could leave it taking
        // keys. Escape ends it without writing the note.
        while (NoteRecorderActive())
        {
            NoteRecorderKey(KeyEvent(27, KEY_DOWN), nullptr);
            NoteRecorderKey(KeyEvent(27, KEY_UP), nullptr);
        }
        // The arrays are members of this fixture, and the global pointers would dangle if they
        // still named them after it is destroyed.
        gStatus.Char = m_pSavedChars;
        gStatus.XChar = m_pSavedXChars;
        gStatus.fGodMode = 0;
        gStatus.uiPartyGold = 0;
        SetDevToolsServices(nullptr);
        MGSFreeKeyboardMap();
        gXStatus = {};
        MainScreenTest::TearDown();
    }

    // Binds the command to a key of its own and presses it.
    void Command(INT32 iCommand)
    {
        // Steps through the alphabet and begins again: the first command gets 'A', the 26th 'Z',
        // the 27th 'A' again. Just the press is sent, never a release, so a run of commands goes
        // on to a new letter each time.
        const UINT16 usKey = static_cast<UINT16>(DEVKEY_FIRST + m_uiBound++ % 26);
        // Without this a letter used a second time would still carry its earlier command.
        MGSGetKeyMap()->ClearKeyBindings();
        MGSGetKeyMap()->AddKeyBinding({usKey, 0, KEY_BINDING_EVENT_KEY_DOWN, iCommand});
        MGSDispatchKey(KeyEvent(usKey, KEY_DOWN));
    }
    // Sends a press and its release and leaves the bindings alone, so the key goes to whatever is
    // bound or active at the moment.
    static void Press(UINT16 usKey, UINT16 usModifiers = 0)
    {
        MGSDispatchKey(KeyEvent(usKey, KEY_DOWN, usModifiers));
        MGSDispatchKey(KeyEvent(usKey, KEY_UP, usModifiers));
    }
    void Type(const std::string& text, UINT16 usModifiers = 0)
    {
        for (char c : text)
        {
            // Key codes are the capital letters whatever the case of the text; the modifiers
            // decide what is typed. "hall" sent with Shift is noted as "HALL", "door" without it
            // as "door". The cast keeps a negative char out of toupper, which is undefined for
            // one.
            const UINT16 usKey = static_cast<UINT16>(std::toupper(static_cast<unsigned char>(c)));
            MGSDispatchKey(KeyEvent(usKey, KEY_DOWN, usModifiers));
            MGSDispatchKey(KeyEvent(usKey, KEY_UP, usModifiers));
        }
    }
    void Occupy(INT32 iSlot, const std::u16string& name)
    {
        m_xchars[iSlot].fOccupied = 1;
        // Copies the terminator too, two bytes a unit: "Ann" takes 8 bytes. The name must fit
        // wszName, since its length is not checked here.
        std::memcpy(m_chars[iSlot].wszName, name.c_str(), (name.size() + 1) * 2);
        m_chars[iSlot].uiHP = m_chars[iSlot].uiHPMax = 10;
    }

    DevToolsServicesImpl m_tools;
    UINT32 m_uiBound = 0;
    PCRecord m_chars[8] = {};
    XCharRecord m_xchars[8] = {};
    PCRecord* m_pSavedChars = nullptr;
    XCharRecord* m_pSavedXChars = nullptr;
};

struct DeveloperKeyCase
{
    INT32 iCommand;
    const char* zMessage; // the message box's last line after it
};

TEST_F(DeveloperKeys, EveryCarriedCommandReachesItsAction)
{
    // An index of -1 stands for no monster, or no group, under the mouse; the last rows of the
    // table depend on it.
    gpMGSV->iHoverMonster = -1;
    gpMGSV->iHoverGroup = -1;
    // The rows run in order on one shared state. A switch therefore stands twice, first with its
    // message for the new state and then with the one for going back.
    const DeveloperKeyCase cases[] = {
        {CMD_DEV_GOD_MODE, "GOD Mode On."},
        {CMD_DEV_GOD_MODE, "GOD Mode Off."},
        {CMD_DEV_SPELL_ANIM_FLAG, "Test Spell Anims: Negative Effect"},
        {CMD_DEV_SPELL_ANIM_FLAG, "Test Spell Anims: Positive Effect"},
        {CMD_DEV_PLAY_INTRO, "Play Intro On level Load ON"},
        {CMD_DEV_PLAY_INTRO, "Play Intro On level Load OFF"},
        // Without the level's game data the option cannot be switched on.
        {CMD_DEV_COLLISIONS, "Collisions OFF"},
        {CMD_DEV_SUPER_REST, "Super-Rest...  Everyone's rested and healed!"},
        {CMD_DEV_EXPORT_CHARS, "Characters Exported to Saves directory..."},
        // Without a monster under the mouse or any group.
        {1200, "Must highlight monster group"},
        {1205, "You must first highlight a monster!"},
        {1208, "You must first highlight a monster!"},
        {5014, "You must first HIGHLIGHT a monster!"},
        {5009, "You must first HIGHLIGHT a monster! Append some text"},
    };
    for (const DeveloperKeyCase& c : cases)
    {
        SCOPED_TRACE(c.iCommand);
        Command(c.iCommand);
        const std::string recent = RecentText();
        // Compares the end of the text with the message. Taking the smaller length makes a short
        // text fail the comparison; otherwise the start would wrap to a huge index and substr
        // would throw.
        EXPECT_EQ(recent.substr(recent.size() - std::min(recent.size(), std::strlen(c.zMessage))),
                  c.zMessage);
    }
}

TEST_F(DeveloperKeys, GoldTimeAndConditionsChangeAsTheCommandsSay)
{
    Command(CMD_DEV_ADD_GOLD);
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 250u);
    Command(CMD_DEV_REMOVE_GOLD);
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 0u);

    // The time of day counts milliseconds, so this is three in the morning. The command goes to
    // noon, 43,200,000, and from noon to midnight, 0.
    gStatus.uiTimeOfDay = 3 * 3600000;
    Command(CMD_DEV_NOON_MIDNIGHT);
    EXPECT_EQ(UINT32(gStatus.uiTimeOfDay), 12u * 3600000u);
    Command(CMD_DEV_NOON_MIDNIGHT);
    EXPECT_EQ(UINT32(gStatus.uiTimeOfDay), 0u);
    gStatus.uiGameSeconds = 77;
    Command(CMD_DEV_PRINT_TIME);
    EXPECT_EQ(LastLine(), "Time Played 77, Time of Day 0");

    // The afflictions act on occupied slots only: slot 2 is empty here.
    Occupy(0, u"Ann");
    Command(CMD_DEV_AFFLICT_PARTY);
    Command(CMD_DEV_CONDITION_15);
    EXPECT_EQ(UINT32(m_chars[2].uiCondition[15]), 0u);
    EXPECT_EQ(UINT32(m_chars[1].uiCondition[11]), 0u);
    gStatus.iSelectedCharacter = 0;
    // With a member selected the command is a toggle on that member: the first press sets the
    // condition, the second clears it.
    Command(CMD_DEV_CONDITION_17);
    EXPECT_NE(UINT32(m_chars[0].uiCondition[17]), 0u);
    Command(CMD_DEV_CONDITION_17);
    EXPECT_EQ(UINT32(m_chars[0].uiCondition[17]), 0u);
}

TEST_F(DeveloperKeys, PortraitNumbersWrapAndMonsterCommandsNeedAMonster)
{
    Occupy(0, u"Ann");
    gStatus.iSelectedCharacter = 0;
    m_chars[0].iPortrait = 0;
    Command(CMD_DEV_PORTRAIT_DOWN);
    // Portrait numbers run from 0 to 79 and wrap both ways: one step down from 0 gives 79, and two
    // steps up from there give 0 and then 1.
    EXPECT_EQ(INT32(m_chars[0].iPortrait), 79);
    Command(CMD_DEV_PORTRAIT_UP);
    Command(CMD_DEV_PORTRAIT_UP);
    EXPECT_EQ(INT32(m_chars[0].iPortrait), 1);

    gpMGSV->iHoverMonster = -1;
    Command(CMD_DEV_KILL_HOVERED);
    EXPECT_TRUE(RecentText().ends_with("Highlight the monster to be killed!"));
    Command(CMD_DEV_MOTIONLESS);
    EXPECT_TRUE(RecentText().ends_with("You must first highlight a monster!"));
    // The quote command asks for a selected character, not a monster, so the selection is taken
    // away first.
    gStatus.iSelectedCharacter = -1;
    Command(CMD_DEV_NEXT_QUOTE);
    EXPECT_TRUE(RecentText().ends_with("You must first select a character!"));
    // The missile tests between a member and a monster need the monster.
    for (INT32 iCommand : {1709, 1717, 1718, 1726})
    {
        // These commands share one message, so without clearing the box the text of the one before
        // could satisfy the check.
        MGSTextBoxClear(-1);
        Command(iCommand);
        EXPECT_TRUE(RecentText().ends_with("You must first highlight a monster!")) << iCommand;
    }
}

TEST_F(DeveloperKeys, TheMissileAndRemovalCommandsAreCarried)
{
    // Without a missile table or a 3D cursor they do nothing, and say
    // nothing is missing.
    for (INT32 iCommand : {1214, 1215, 1700, 1708})
        Command(iCommand);
    // Looks just for calls recorded under the developer keys' own prefix; entries from other
    // modules do not fail this test.
    for (const std::string& call : NotBuiltSeen())
        EXPECT_EQ(call.find("MGSDeveloperKeys."), std::string::npos) << call;
}

TEST_F(DeveloperKeys, ExportWritesEachMembersRecordIntoTheSavesDirectory)
{
    // Slot 1 with slot 0 left empty shows that empty slots are skipped and that the file takes the
    // member's name.
    Occupy(1, u"Bob");
    m_chars[1].uiHPMax = 33;
    std::filesystem::create_directories(m_dir / "Saves");
    Command(CMD_DEV_EXPORT_CHARS);
    const std::vector<UINT8> bytes = m_dir.ReadFile("Saves/Bob.CHR");
    ASSERT_EQ(bytes.size(), sizeof(PCRecord));
    // The file is the bare memory image of the record, so a change to the layout of PCRecord
    // changes the exported file too.
    EXPECT_EQ(std::memcmp(bytes.data(), &m_chars[1], sizeof(PCRecord)), 0);
}

TEST_F(DeveloperKeys, ANameThatWouldLeaveTheSavesDirectoryFailsTheExport)
{
    // Put below Saves, this name would resolve to Saves\..\x.CHR, which is x.CHR in the game
    // directory itself. The last check looks for it there.
    Occupy(0, u"..\\x");
    Command(CMD_DEV_EXPORT_CHARS);
    EXPECT_NE(RecentText().find("Exporting Characters FAILED!"), std::string::npos);
    EXPECT_FALSE(m_dir.Exists("x.CHR"));
}

// The switches the combat rules, the conversations and the rendering layer
// keep, each flipped over and back by its key through the shipped services.
class DeveloperSwitchKeys : public DeveloperKeys
{
  protected:
    void SetUp() override
    {
        // The base comes first because it builds the screen and the key map; TearDown runs in the
        // opposite order and calls the base last.
        DeveloperKeys::SetUp();
        SetCombatServices(&m_combat);
        SetConversationServices(&m_conversation);
        SetRenderServices(&m_render);
        SetLevelServices(&m_level);
    }
    void TearDown() override
    {
        // These settings are not kept in the fixture, so a test that fails between two flips would
        // pass its setting on to the next one. They are put back while the services are still
        // installed.
        SetSpellsAlwaysFail(false);
        SetNPCDebugMode(false);
        SetViewConeCulling(true);
        SetUnloadMaterials(true);
        ResetLevelState();
        SetLevelServices(nullptr);
        SetRenderServices(nullptr);
        SetConversationServices(nullptr);
        SetCombatServices(nullptr);
        DeveloperKeys::TearDown();
    }
    CombatServicesImpl m_combat;
    ConversationServicesImpl m_conversation;
    RenderServicesImpl m_render;
    LevelServicesImpl m_level;
};

// One switch with the function that reads it back from the layer that keeps it, so that the state
// is checked apart from the message. The palette is the font palette expected on the message line.
struct DeveloperSwitchCase
{
    INT32 iCommand;
    bool (*pState)();
    const char* zTurnedOn;
    const char* zTurnedOff;
    UINT8 ubPalette;
};

TEST_F(DeveloperSwitchKeys, EachSwitchFlipsOverAndBackAndSaysItsNewState)
{
    const DeveloperSwitchCase cases[] = {
        {CMD_DEV_AUTO_BACKFIRE, SpellsAlwaysFail, "Debug mode auto-backfiring ON",
         "Debug mode auto-backfiring OFF", 12},
        {CMD_DEV_NPC_DEBUG, NPCDebugMode, "NPC Debug Mode On.", "NPC Debug Mode Off.", 7},
        {CMD_DEV_VIEW_CONE_CULLING, ViewConeCullingOn, "View-cone culling enabled.",
         "View-cone culling disabled.", 7},
        {CMD_DEV_UNLOAD_MATERIALS, UnloadMaterialsOn, "Materials will be unloaded.",
         "Materials will not be unloaded.", 7},
    };
    for (const DeveloperSwitchCase& c : cases)
    {
        SCOPED_TRACE(c.iCommand);
        const bool fBefore = c.pState();
        // Derived from the state found, so the order fits either default: a switch that starts on
        // expects off and then on. Both ways it ends where it began.
        for (bool fExpected : {!fBefore, fBefore})
        {
            Command(c.iCommand);
            EXPECT_EQ(c.pState(), fExpected);
            EXPECT_EQ(LastLine(), fExpected ? c.zTurnedOn : c.zTurnedOff);
            const INT32 iBuffer = MGSTextBoxCurrentBuffer();
            EXPECT_EQ(MGSTextLine(iBuffer, MGSTextBoxLinesUsed(iBuffer) - 1).ubFontPalette,
                      c.ubPalette);
        }
    }
    // The streamed text is evaluated just when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(NotBuiltSeen().empty()) << NotBuiltSeen().front();
}

TEST_F(DeveloperSwitchKeys, TheReloadRequestIsSetSilentlyAndForgottenWithTheLevelState)
{
    // The line count is taken before the first command, so that the comparison below can show that
    // neither press prints anything.
    const UINT32 uiLines = MGSTextBoxLinesUsed(MGSTextBoxCurrentBuffer());
    EXPECT_FALSE(LevelReloadRequested());
    Command(CMD_DEV_RELOAD_LEVEL);
    EXPECT_TRUE(LevelReloadRequested());
    Command(CMD_DEV_RELOAD_LEVEL);
    EXPECT_TRUE(LevelReloadRequested()) << "a request, not a switch";
    EXPECT_EQ(MGSTextBoxLinesUsed(MGSTextBoxCurrentBuffer()), uiLines);
    ResetLevelState();
    EXPECT_FALSE(LevelReloadRequested());
}

TEST_F(DeveloperKeys, ThePlacementEditorKeyOpensTheEditorWhichThenTakesTheKeys)
{
    Command(CMD_DEV_PLACEMENT_EDITOR);
    ASSERT_TRUE(IsMipeActive());
    // The editor prints its menu on opening, and this is the menu's last line.
    EXPECT_EQ(LastLine(), "6) Handle triggers.");
    // Bound to the god mode, the key now goes to the editor instead.
    MGSGetKeyMap()->ClearKeyBindings();
    MGSGetKeyMap()->AddKeyBinding({'1', 0, KEY_BINDING_EVENT_KEY_DOWN, CMD_DEV_GOD_MODE});
    Press('1');
    // God mode staying off shows that the binding was passed over; the page below shows that the
    // editor took the same key.
    EXPECT_EQ(INT32(gStatus.fGodMode), 0);
    EXPECT_EQ(MipePage(), MIPE_PAGE_CREATE_MONSTER);
    Press('X', DEVKEY_CTRL);
    EXPECT_FALSE(IsMipeActive());
    MipeReset();
}

TEST_F(DeveloperKeys, OutsideDeveloperModeNoCommandActs)
{
    gubDeveloperMode = 0;
    Command(CMD_DEV_GOD_MODE);
    Command(CMD_DEV_ADD_GOLD);
    Command(CMD_DEV_NOTES);
    EXPECT_EQ(INT32(gStatus.fGodMode), 0);
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 0u);
    // Had the notes command got through, the recorder would be active and would swallow the keys
    // that follow.
    EXPECT_FALSE(NoteRecorderActive());
}

TEST_F(DeveloperKeys, LeavingDeveloperModeSaysSoAndStopsTheKeys)
{
    Command(CMD_DEV_LEAVE);
    EXPECT_EQ(LastLine(), "Developer mode disabled.");
    EXPECT_FALSE(DeveloperMode());
    // The command is bound and dispatched just as before; what stops it is the mode, not the key
    // map.
    Command(CMD_DEV_GOD_MODE);
    EXPECT_EQ(INT32(gStatus.fGodMode), 0);
}

// ---- the commands that act on the party, the screen and the lists
struct DeveloperMessageCase
{
    INT32 iCommand;
    const char* zMessage; // the end of the message box's recent text after it
};

TEST_F(DeveloperKeys, EachCommandWithoutItsTargetSaysWhatItNeeds)
{
    gpMGSV->iHoverMonster = -1;
    gpMGSV->iHoverGroup = -1;
    // No monster or group is highlighted, the monsters directory has no parameter file yet and
    // there is no saved game, so several rows report what they lack. The waypoint rows print their
    // message without a target, and the combat chances flip on and off again.
    const DeveloperMessageCase cases[] = {
        {CMD_DEV_CLEAR_SPELL_EFFECT, "You must first highlight a monster!"},
        {CMD_DEV_LINK_FIRST, "You must first highlight a monster!"},
        {CMD_DEV_LINK_SECOND, "You must first highlight a monster!"},
        {CMD_DEV_MONSTER_SCRIPT, "You must first highlight a monster!"},
        {CMD_DEV_PATH_PARAMS, "Failed to read pathing params!"},
        {CMD_DEV_DELETE_WAYPOINT, "Deleting waypoint."},
        {CMD_DEV_DELETE_LINK, "Deleting waypoint link."},
        {CMD_DEV_ADD_LINK, "Add new waypoint link."},
        {CMD_DEV_COMBAT_CHANCES, "Show combat chances ON."},
        {CMD_DEV_COMBAT_CHANCES, "Show combat chances OFF."},
        {CMD_DEV_LOAD_SLOT, "No saved games available."},
    };
    for (const DeveloperMessageCase& c : cases)
    {
        SCOPED_TRACE(c.iCommand);
        MGSTextBoxClear(-1);
        Command(c.iCommand);
        EXPECT_TRUE(RecentText().ends_with(c.zMessage)) << RecentText();
    }
    EXPECT_EQ(gpMGSModalDialog, nullptr) << "no chooser opens without its target";
    // The path parameters are read once the file is there.
    m_dir.WriteFile("Data/Monsters/pathparms.txt", std::string("\n"));
    // The same command that failed in the table now succeeds, so the file is looked for again at
    // each press.
    Command(CMD_DEV_PATH_PARAMS);
    EXPECT_EQ(LastLine(), "Pathing params read successfully.");
}

TEST_F(DeveloperKeys, TheLevelCheatRaisesTheSelectedMemberOrTheHiredSlots)
{
    // Four members stand 250 points short of their goal. Slot 1 is occupied but lies below the
    // hired slots, and slot 3 is a gap between two occupied ones, so both kinds of skipping are
    // covered.
    for (INT32 s : {0, 1, 2, 4})
    {
        Occupy(s, u"Ann");
        m_chars[s].uiExperience = 100;
        m_chars[s].uiExpGoal = 350;
    }
    gStatus.iSelectedCharacter = 0;
    Command(CMD_DEV_LEVEL_UP);
    // Experience is raised to the goal itself, from 100 to 350, and the level-up flag is set for
    // the slot.
    EXPECT_EQ(UINT32(m_chars[0].uiExperience), 350u);
    EXPECT_EQ(gXStatus.RPC[0].fLevelUpAvailable, 1);
    EXPECT_TRUE(RecentText().ends_with("gained a level (Cheater!)")) << RecentText();
    EXPECT_EQ(UINT32(m_chars[1].uiExperience), 100u);

    // Without a selection: slots 2 to 7, and only those that hold someone.
    gStatus.iSelectedCharacter = -1;
    Command(CMD_DEV_LEVEL_UP);
    EXPECT_EQ(UINT32(m_chars[1].uiExperience), 100u);
    EXPECT_EQ(gXStatus.RPC[1].fLevelUpAvailable, 0);
    for (INT32 s : {2, 4})
    {
        EXPECT_EQ(UINT32(m_chars[s].uiExperience), 350u) << s;
        EXPECT_EQ(gXStatus.RPC[s].fLevelUpAvailable, 1) << s;
    }
    for (INT32 s : {3, 5, 6, 7})
        EXPECT_EQ(gXStatus.RPC[s].fLevelUpAvailable, 0) << "empty slot " << s;
}

TEST_F(DeveloperKeys, TheDisplaySwitchesStepTheirStates)
{
    gpMGSV->fShowLookAngles = 0;
    Command(CMD_DEV_LOOK_ANGLES);
    EXPECT_EQ(gpMGSV->fShowLookAngles, 1);
    Command(CMD_DEV_LOOK_ANGLES);
    EXPECT_EQ(gpMGSV->fShowLookAngles, 0);

    SetStatisticsMode(0);
    // The statistics pages go round: 0, 1, 2, 3 and back to 0. The display flag follows, on for
    // any page but 0.
    for (INT32 iPage : {1, 2, 3, 0})
    {
        Command(CMD_DEV_VIDEO_STATS);
        EXPECT_EQ(GetStatisticsMode(), iPage);
        EXPECT_EQ(gpMGSV->fShowVideoStats, iPage != 0 ? 1 : 0);
    }

    Command(CMD_DEV_OVERLAYS);
    // With the overlays off the view covers the whole screen from its corner, hence the lower
    // bounds on the right and bottom edges.
    const VideoRect whole = GetViewportRect();
    EXPECT_EQ(whole.x0, 0);
    EXPECT_EQ(whole.y0, 0);
    EXPECT_GE(whole.x1, 640);
    EXPECT_GE(whole.y1, 480);
    Command(CMD_DEV_OVERLAYS);
    EXPECT_EQ(GetViewportRect().y0, 18) << "the main screen's view again";

    ASSERT_FALSE(IsPlainInstances());
    Command(CMD_DEV_FLAT_DRAWING);
    EXPECT_TRUE(IsPlainInstances()) << "flat drawing until a linking run ends";
    // The command switches flat drawing on and is not used to switch it off, so the test does that
    // for the ones after it.
    SetPlainInstances(false);

    EXPECT_TRUE(MonsterRealTimeAIOn());
    Command(CMD_DEV_REAL_TIME_AI);
    EXPECT_FALSE(MonsterRealTimeAIOn());
    Command(CMD_DEV_REAL_TIME_AI);
    EXPECT_TRUE(MonsterRealTimeAIOn());

    // The rate is global. It is remembered here, set to the default so that the toggle starts from
    // a known value, and put back at the end.
    const float flRate = GetDayClockRate();
    SetDayClockRate(DEFAULT_DAY_CLOCK_RATE);
    Command(CMD_DEV_FAST_TIME);
    EXPECT_EQ(GetDayClockRate(), 2880.0f);
    Command(CMD_DEV_FAST_TIME);
    EXPECT_EQ(GetDayClockRate(), DEFAULT_DAY_CLOCK_RATE);
    SetDayClockRate(flRate);
}

// The modal chooser's rows, by text.
std::vector<std::string> ChooserRows()
{
    std::vector<std::string> rows;
    // The cast gives null both for no dialog and for one that is not a list, and the result is
    // then empty. An empty result does not prove that a list is open; tests check for that
    // separately.
    auto* pList = dynamic_cast<dvListBox*>(gpMGSModalDialog);
    for (INT32 i = 0; pList != nullptr && i < pList->GetCount(); ++i)
        rows.push_back(Narrow(pList->GetItemText(i)));
    return rows;
}

// Picks a row of the modal chooser and closes it, as OK does.
void ChooseRow(INT32 iRow)
{
    auto* pList = dynamic_cast<dvListBox*>(gpMGSModalDialog);
    // Returns from this helper alone; the calling test carries on after the failure.
    ASSERT_NE(pList, nullptr);
    pList->SetSelection(iRow);
    // The global is cleared before the delete, so nothing that runs during destruction can reach
    // the dying list through it. A row of -1 leaves no selection, which the tests use as a cancel.
    gpMGSModalDialog = nullptr;
    delete pList;
}

TEST_F(DeveloperKeys, TheSpellTestChoosersSetTheTestTypeAndSpell)
{
    Command(CMD_DEV_SPELL_TEST_TYPE);
    auto* pList = dynamic_cast<dvListBox*>(gpMGSModalDialog);
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(Narrow(pList->Title()), "Select Animation Type:");
    EXPECT_EQ(ChooserRows(), (std::vector<std::string>{"Flash", "Explosion", "Target", "Cone"}));
    // Rows count from 0, so 3 is "Cone", the last of the four.
    ChooseRow(3);
    EXPECT_EQ(MGSDevSpellTestType(), DEV_SPELL_TEST_CONE);
    // A cancelled list changes nothing.
    Command(CMD_DEV_SPELL_TEST_TYPE);
    ChooseRow(-1);
    EXPECT_EQ(MGSDevSpellTestType(), DEV_SPELL_TEST_CONE);
    // Without a spell table the spell list is empty.
    Command(CMD_DEV_SPELL_TEST_SPELL);
    // Checked first because ChooserRows would also return nothing if no list had opened.
    ASSERT_NE(dynamic_cast<dvListBox*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(Narrow(gpMGSModalDialog->Title()), "Select Spell:");
    EXPECT_TRUE(ChooserRows().empty());
    ChooseRow(-1);
}

TEST_F(DeveloperKeys, TheSongChooserListsStopThePlaylistsAndTheTracks)
{
    m_dir.WriteFile("Data/Music/Tavern.MPL", std::string("x\n"));
    m_dir.WriteFile("Data/Music/Theme.MP3", std::string("x"));
    // Neither a playlist nor a track; it is there to be left out of the list.
    m_dir.WriteFile("Data/Music/notes.txt", std::string("x"));
    Command(CMD_DEV_SONG_CHOOSER);
    ASSERT_NE(dynamic_cast<dvListBox*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(Narrow(gpMGSModalDialog->Title()), "Select Song:");
    EXPECT_EQ(ChooserRows(), (std::vector<std::string>{"Stop", "Tavern.MPL", "Theme.MP3"}));
    ChooseRow(0);
}

TEST_F(DeveloperKeys, TheSlotChoosersListTheSlotsAndMarkTheSavedOnes)
{
    m_dir.WriteFile("Saves/Slot 3.KGM", std::string("x"));
    m_dir.WriteFile("Saves/Slot 10.KGM", std::string("x"));
    Command(CMD_DEV_SAVE_SLOT);
    ASSERT_NE(dynamic_cast<dvListBox*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(Narrow(gpMGSModalDialog->Title()), "Select Game Slot:");
    // The save list shows ten slots, used or not, and stars the two that have a file.
    EXPECT_EQ(ChooserRows(),
              (std::vector<std::string>{"Slot 1", "Slot 2", "Slot 3*", "Slot 4", "Slot 5", "Slot 6",
                                        "Slot 7", "Slot 8", "Slot 9", "Slot 10*"}));
    ChooseRow(-1);
    Command(CMD_DEV_LOAD_SLOT);
    // The load list holds just the saved slots, so its rows are not slot numbers: row 1 is slot
    // 10. The order is numeric; sorted as text, "Slot 10" would come before "Slot 3".
    EXPECT_EQ(ChooserRows(), (std::vector<std::string>{"Slot 3", "Slot 10"}));
    ChooseRow(-1);
}

TEST_F(DeveloperKeys, TheFactFileIsWrittenAndSaidSo)
{
    std::filesystem::create_directories(m_dir / "Data");
    Command(CMD_DEV_FACT_FILE);
    EXPECT_EQ(LastLine(), "NPC Fact file created.");
    EXPECT_TRUE(m_dir.Exists("Data/Facts.txt"));
}

// ---- the notes recorder
TEST_F(DeveloperKeys, NotesAreAppendedAcrossRunsWithThePlaceAndTheLevel)
{
    std::filesystem::create_directories(m_dir / "Data");
    gStatus.iCurrentLevel = 0;
    Command(CMD_DEV_NOTES);
    ASSERT_TRUE(NoteRecorderActive());
    EXPECT_EQ(RecentText(), "Type in your text, then ENTER or ESC.");
    Type("door");
    EXPECT_EQ(LastLine(), "door");
    // Key 13 is Enter, which writes the note and ends the recorder.
    Press(13);
    EXPECT_FALSE(NoteRecorderActive());

    // A second run of the game, somewhere without a level key: the first
    // note stays.
    gStatus.iCurrentLevel = -1;
    Command(CMD_DEV_NOTES);
    Type("hall", DEVKEY_SHIFT);
    Press(13);
    const std::vector<std::string> lines = FileLines(m_dir.ReadFile("Data/notes.txt"));
    // Five lines a note: the position, a line of six numbers, one line not checked here, the level
    // key and the text. The second note therefore has its key at index 8 and its text at 9.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "0.000000 0.000000 0.000000");
    EXPECT_EQ(lines[1], "0.000000 0.000000 0.000000 0.000000 0.000000 0");
    char zKey[8] = {};
    ASSERT_TRUE(TranslateLevelToString(0, zKey));
    EXPECT_EQ(lines[3], zKey);
    EXPECT_EQ(lines[4], "door");
    EXPECT_EQ(lines[8], "tst");
    EXPECT_EQ(lines[9], "HALL");
}

TEST_F(DeveloperKeys, TheRecorderTakesEditsAndLeavesCtrlKeysAlone)
{
    Command(CMD_DEV_NOTES);
    Type("ab");
    const size_t uiLinesBefore = MGSTextBoxLinesUsed(MGSTextBoxCurrentBuffer());
    Press('C', DEVKEY_CTRL);
    EXPECT_STREQ(NoteRecorderText(), "ab") << "Ctrl keys type nothing";
    // Key 8 is Backspace; two presses take back "b" and then "a".
    Press(8);
    Press(8);
    EXPECT_STREQ(NoteRecorderText(), "");
    // With 1 added to the left side, this says that there are no fewer lines than before: editing
    // the note takes none out of the box.
    EXPECT_GT(MGSTextBoxLinesUsed(MGSTextBoxCurrentBuffer()) + 1, uiLinesBefore);
    // Backspace on an empty note prints nothing.
    const std::string last = LastLine();
    Press(8);
    EXPECT_EQ(LastLine(), last);
    // Releasing Shift types nothing; nor does the release of a key pressed
    // before record mode began.
    MGSDispatchKey(KeyEvent(16, KEY_DOWN));
    MGSDispatchKey(KeyEvent(16, KEY_UP));
    MGSDispatchKey(KeyEvent('Q', KEY_UP));
    EXPECT_STREQ(NoteRecorderText(), "");
    // Escape drops the note: nothing is written.
    Type("x");
    // Key 27 is Escape. The note has a character by now, so the absent file shows that the text
    // was dropped, not that there was nothing to write.
    Press(27);
    EXPECT_FALSE(NoteRecorderActive());
    EXPECT_FALSE(m_dir.Exists("Data/notes.txt"));
}

TEST_F(DeveloperKeys, DeleteLogInAnyCaseDeletesTheNotesFile)
{
    m_dir.WriteFile("Data/notes.txt", std::string("old note\n"));
    Command(CMD_DEV_NOTES);
    Type("delete log");
    Press(13);
    EXPECT_FALSE(m_dir.Exists("Data/notes.txt"));
    EXPECT_EQ(LastLine(), "Exiting record mode.");
    EXPECT_FALSE(NoteRecorderActive());
    // The file is already gone this time, so the command is recognised in capitals too but the
    // deletion fails.
    Command(CMD_DEV_NOTES);
    Type("DELETE LOG", DEVKEY_SHIFT);
    Press(13);
    EXPECT_EQ(LastLine(), "Exiting record mode.");
    const INT32 iBuffer = MGSTextBoxCurrentBuffer();
    const UINT32 uiUsed = MGSTextBoxLinesUsed(iBuffer);
    // Stops the test before the index below could wrap. The error is printed just ahead of the
    // exit message, so it is the second line from the end.
    ASSERT_GE(uiUsed, 2u);
    EXPECT_EQ(Narrow(MGSTextLine(iBuffer, uiUsed - 2).wString), "Error deleting log file.");
}
} // namespace
