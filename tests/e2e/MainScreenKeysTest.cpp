// The main game screen's keys in the running game over the demo level: the
// shipped key file binds every command to a key of its own, a key pressed
// through the window system reaches its command (the cancel key's leave
// question, the quick-save key's saved game), the pause key and a modal
// dialog hold the game's time still until a click, and the rest's fade
// darkens and clears over the game's clock.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "WindowKeys.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/InputMapper.h"
#include "level/Levels.h"
#include "mainscreen/MGSActions.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSKeys.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSWorldPause.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "npc/StoryEvents.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/MessageDialog.h"
#include "world/PartyCamera.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

// The game text a found-gold report prints with its amount.
constexpr UINT32 kKeysGoldFoundText = 561;
// A place for the pointer off the 3D view.
constexpr INT32 kKeysPointerRestX = 630, kKeysPointerRestY = 470;

constexpr auto& PushKey = e2e::PushWindowKey;

void Press(GameSession& session, SDL_Scancode scancode)
{
    PushKey(SDL_KEYDOWN, scancode);
    session.Step();
    PushKey(SDL_KEYUP, scancode);
    session.Step();
}

// Reports of routines that later issues build, reached from the main screen.
bool IsLaterStep(const std::string& call)
{
    static const char* const steps[] = {
        "FrontEnd.AutomapResetForLevel",    "Conversation.LevelEntryEvents",
        "Conversation.NPCSpeechInProgress", "Conversation.IsQuotePlaying",
        "FrontEnd.SetCurrentSaveName",
    };
    return std::find_if(std::begin(steps), std::end(steps),
                        [&](const char* z) { return call == z; }) != std::end(steps);
}

class MainScreenKeys : public GameTest
{
  protected:
    // The demo level on the main screen, a party of one.
    void Enter()
    {
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_props = std::make_unique<fixtures::ServiceFakes>(true);
                PartyXChar(0)->fOccupied = 1;
                // A member of the first level: a blank record (level 0, its
                // goal 0) would announce a level-up on arrival.
                SetCharacterLevel(&gStatus.Char[0], 1);
                ASSERT_GT(Copy(gStatus.Char[0].uiExpGoal), Copy(gStatus.Char[0].uiExperience));
            },
            nullptr));
    }
    void Leave()
    {
        delete gpMGSModalDialog;
        gpMGSModalDialog = nullptr;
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
        ExpectOnlyLaterCalls(IsLaterStep);
    }
    static UINT32 GameTime() { return gStatus.uiGameSeconds * 1000 + gStatus.uiGameMsRemainder; }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_props;
};

TEST_F(MainScreenKeys, TheShippedKeyFileBindsEveryCommandToAKeyOfItsOwn)
{
    Enter();
    KeyMap* pKeys = MGSGetKeyMap();
    ASSERT_NE(pKeys, nullptr);
    std::map<std::pair<UINT16, UINT16>, INT32> byKey;
    for (INT32 i = 0; i < pKeys->BindingCount(); ++i)
    {
        // A packed record: its fields by value.
        const KeyBinding binding = *pKeys->GetKeyBinding(i);
        const INT32 iCommand = binding.iCommand;
        const std::pair<UINT16, UINT16> key{binding.usKeyCode, binding.usModifiers};
        EXPECT_EQ(byKey.count(key), 0u) << "command " << iCommand << " shares a key";
        byKey[key] = iCommand;
        InputEvent event{};
        event.usType = KEY_DOWN;
        event.uiParameter = binding.usKeyCode;
        event.usModifiers = binding.usModifiers;
        EXPECT_EQ(pKeys->FindKeyCommand(event), iCommand);
    }
    const INT32 commands[] = {0,   100, 101, 102, 103, 104, 105, 106,  107,  108,  214,  300,
                              301, 302, 303, 304, 305, 306, 307, 308,  309,  310,  311,  312,
                              313, 314, 315, 316, 317, 318, 319, 400,  407,  500,  501,  502,
                              503, 504, 600, 601, 603, 604, 614, 5002, 5003, 5004, 5005, 5007};
    for (INT32 iCommand : commands)
        EXPECT_GE(pKeys->FindKeyBinding(iCommand), 0) << "command " << iCommand << " has no key";
    // Developer mode's commands, with the linking key its message names.
    std::vector<INT32> developer = {1008, 1009, 5008, 5009};
    for (const auto& [iFirst, iLast] :
         {std::pair{1100, 1108}, std::pair{1200, 1215}, std::pair{1300, 1310},
          std::pair{1400, 1405}, std::pair{1500, 1512}, std::pair{1600, 1618},
          std::pair{1700, 1726}, std::pair{5011, 5021}})
        for (INT32 iCommand = iFirst; iCommand <= iLast; ++iCommand)
            developer.push_back(iCommand);
    for (INT32 iCommand : developer)
        EXPECT_GE(pKeys->FindKeyBinding(iCommand), 0) << "command " << iCommand << " has no key";
    const INT32 iLink = pKeys->FindKeyBinding(1210);
    ASSERT_GE(iLink, 0);
    const KeyBinding link = *pKeys->GetKeyBinding(iLink);
    EXPECT_EQ(link.usKeyCode, UINT16('J'));
    EXPECT_EQ(link.usModifiers, UINT16(ALT_DOWN));
    Leave();
}

TEST_F(MainScreenKeys, TheCancelKeyThroughTheWindowSystemAsksTheLeaveQuestion)
{
    Enter();
    // The cancel key first cuts short a member's remark on arrival.
    GetConversationServices().StopPlayingQuotes();
    Press(m_session, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(MGSLastDispatchedCommand(), CMD_CANCEL);
    auto* pDialog = dynamic_cast<dvMessageDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_MESSAGE);
    m_session.Steps(3);
    EXPECT_TRUE(gMGSModes.fWorldPaused) << "the dialog holds the world";

    // No: the dialog closes in a frame and the world runs again.
    pDialog->ubResult = 0;
    pDialog->fMessageOpen = 0;
    m_session.Steps(2);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_FALSE(gMGSModes.fWorldPaused);
    EXPECT_TRUE(MGSIsCurrent());
    Leave();
}

// A timed message, such as the story's reports, takes the cancel key first.
TEST_F(MainScreenKeys, TheCancelKeyFirstCutsShortAShownReportThenAsksTheLeaveQuestion)
{
    Enter();
    GetConversationServices().StopPlayingQuotes();
    const UINT8 gold[] = {25, 0, 0, 0, 1}; // 25, found
    QueueScriptTextEvent(STORY_AMOUNT_TEXT, u"The party finds gold.", gold, sizeof(gold));
    for (INT32 i = 0; i < 20 && !IsNPCSpeechBoxShown(); ++i)
        m_session.Step();
    ASSERT_TRUE(IsNPCSpeechBoxShown());
    ASSERT_TRUE(GetConversationServices().NPCSpeechInProgress()) << "a timed message";
    const UINT32 uiLines = MGSTextBoxLinesUsed(EXPLORATION_BUFFER);

    Press(m_session, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(MGSLastDispatchedCommand(), CMD_CANCEL);
    m_session.Steps(2);
    EXPECT_EQ(gpMGSModalDialog, nullptr) << "nothing is asked while the report shows";
    EXPECT_FALSE(IsNPCSpeechBoxShown());
    EXPECT_FALSE(GetConversationServices().NPCSpeechInProgress());
    ASSERT_GT(MGSTextBoxLinesUsed(EXPLORATION_BUFFER), uiLines) << "the report is printed";
    const std::u16string report(
        FormatToWideString(GameTextOrEmpty(kKeysGoldFoundText), 25L).c_str());
    // A long line wraps, its blank at the break dropped: compared without blanks.
    std::u16string printed;
    for (UINT32 i = uiLines; i < MGSTextBoxLinesUsed(EXPLORATION_BUFFER); ++i)
        if (const TextLine& line = MGSTextLine(EXPLORATION_BUFFER, i); line.wString != nullptr)
            printed += line.wString;
    std::u16string expected = report;
    std::erase(printed, u' ');
    std::erase(expected, u' ');
    EXPECT_EQ(printed, expected) << "the report is printed";

    Press(m_session, SDL_SCANCODE_ESCAPE);
    auto* pDialog = dynamic_cast<dvMessageDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr) << "then the leave question";
    pDialog->ubResult = 0;
    pDialog->fMessageOpen = 0;
    m_session.Steps(2);
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    Leave();
}

TEST_F(MainScreenKeys, TheLevelViewKeyLevelsThePartysViewAndKeepsItsHeading)
{
    Enter();
    // The pointer off the view (where an earlier game left it, over the
    // view's edge, it would turn the party while the key's frames run): in
    // the corner, over the message box's lines and over its frame.
    struct PointerRest
    {
        INT32 x, y;
    };
    for (const PointerRest rest : {PointerRest{kKeysPointerRestX, kKeysPointerRestY},
                                   PointerRest{300, 400}, PointerRest{480, 447}})
    {
        SCOPED_TRACE(testing::Message() << "pointer at " << rest.x << ", " << rest.y);
        e2e::GameScreenMouse(MSG_MOUSEMOVE, rest.x, rest.y);
        m_session.Step();
        float flHeading = 1.0f;
        float flPitch = 0.3f;
        SetGDCameraAngles(&flHeading, &flPitch, nullptr);
        ASSERT_NEAR(GetGDCameraPitch(), 0.3f, 1e-4f);
        Press(m_session, SDL_SCANCODE_HOME);
        EXPECT_EQ(MGSLastDispatchedCommand(), CMD_LEVEL_VIEW);
        EXPECT_NEAR(GetGDCameraPitch(), 0.0f, 1e-4f);
        EXPECT_NEAR(GetGDCameraHeading(), 1.0f, 1e-4f);
    }
    Leave();
}

TEST_F(MainScreenKeys, AModalDialogAndThePauseKeyHoldTheGameTimeUntilAClick)
{
    Enter();
    const UINT32 uiBefore = GameTime();
    m_session.Steps(50);
    const UINT32 uiRunning = GameTime();
    EXPECT_GT(uiRunning, uiBefore) << "the day clock runs on the main screen";

    MGSMessageDialog(u"Still", nullptr, true, false);
    m_session.Steps(50);
    EXPECT_EQ(GameTime(), uiRunning) << "no time passes under the dialog";
    static_cast<dvMessageDialog*>(gpMGSModalDialog)->fMessageOpen = 0;
    m_session.Steps(50);
    const UINT32 uiAfterDialog = GameTime();
    EXPECT_GT(uiAfterDialog, uiRunning);

    Press(m_session, SDL_SCANCODE_PAUSE);
    EXPECT_TRUE(gMGSModes.fWorldPaused);
    EXPECT_TRUE(gMGSModes.fViewCaptured);
    const UINT32 uiPaused = GameTime();
    m_session.Steps(50);
    EXPECT_EQ(GameTime(), uiPaused);

    QueueInputEvent(LEFT_BUTTON_DOWN, 0, (240u << 16) | 320u);
    QueueInputEvent(LEFT_BUTTON_UP, 0, (240u << 16) | 320u);
    m_session.Steps(2);
    EXPECT_FALSE(gMGSModes.fWorldPaused) << "the click resumed";
    m_session.Steps(50);
    EXPECT_GT(GameTime(), uiPaused);
    Leave();
}

TEST_F(MainScreenKeys, TheQuickSaveKeyWritesTheFirstFreeQuickSlot)
{
    Enter();
    Press(m_session, SDL_SCANCODE_F5);
    EXPECT_EQ(MGSLastDispatchedCommand(), CMD_QUICK_SAVE);
    EXPECT_TRUE(Directory().Exists("Saves/Quick 1.KGM"));
    Leave();
}

TEST_F(MainScreenKeys, AClickOnAPortraitSelectsTheMember)
{
    Enter();
    gStatus.iSelectedCharacter = -1;
    const UINT32 uiPortrait = (50u << 16) | 60u;
    QueueInputEvent(MOUSE_POS, 0, uiPortrait);
    m_session.Step();
    QueueInputEvent(LEFT_BUTTON_DOWN, 0, uiPortrait);
    QueueInputEvent(LEFT_BUTTON_UP, 0, uiPortrait);
    m_session.Steps(2);
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), 0);
    Leave();
}

// Frames of 10 ms until the fade reports its end, at most uiLimit.
INT32 FramesUntilFadeEnds(GameSession& session, INT32 iLimit)
{
    for (INT32 i = 1; i <= iLimit; ++i)
    {
        session.Step();
        if (MGSStepTimeFade())
            return i;
    }
    return -1;
}

TEST_F(MainScreenKeys, ARestBrokenOffWhileItDarkensLightensFromWhereItStood)
{
    Enter();
    gXStatus.sRestPhase = REST_PHASE_FADE_OUT;
    MGSStartTimeFade();
    MGSToggleTimeFade();
    ASSERT_TRUE(MGSTimeFadeExists());
    EXPECT_TRUE(MGSTimeFadeDarkening());
    m_session.Steps(20);
    EXPECT_FALSE(MGSStepTimeFade());
    EXPECT_NEAR(MGSTimeFadeOpacity(), 0.4f, 0.03f) << "200 ms into the darkening";
    MGSToggleTimeFade();
    EXPECT_FALSE(MGSTimeFadeDarkening());
    m_session.Steps(10);
    MGSStepTimeFade();
    EXPECT_NEAR(MGSTimeFadeOpacity(), 0.2f, 0.03f);
    EXPECT_NEAR(FramesUntilFadeEnds(m_session, 50), 11, 2) << "clear 200 ms after the turn";
    EXPECT_FALSE(MGSRestPictureShown());
    MGSReleaseTimeFade();
    Leave();
}

TEST_F(MainScreenKeys, TheRestFadeShowsTheCampingPictureAndGivesTheViewBackAtTheEnd)
{
    Enter();
    gXStatus.sRestPhase = REST_PHASE_FADE_OUT;
    MGSStartTimeFade();
    MGSToggleTimeFade();
    // Dark after 500 ms, the camping picture in place, clear again after 500 more.
    EXPECT_NEAR(FramesUntilFadeEnds(m_session, 200), 101, 3);
    EXPECT_TRUE(MGSRestPictureShown());
    EXPECT_TRUE(MGSTimeFadeExists()) << "kept for the rest's end";

    gXStatus.sRestPhase = REST_PHASE_FADE_IN;
    MGSToggleTimeFade();
    EXPECT_TRUE(MGSTimeFadeDarkening());
    EXPECT_NEAR(FramesUntilFadeEnds(m_session, 200), 101, 3);
    EXPECT_FALSE(MGSRestPictureShown());
    EXPECT_FALSE(MGSTimeFadeExists()) << "the rest's end releases the fade";
    Leave();
}
} // namespace
