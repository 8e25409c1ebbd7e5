// The story's fixed scenes in the running game over the demo level, queued
// as the conversations, facts and the main screen queue them and carried out
// by the main screen's frame: the companions' travel question, the fade to
// the ending movie, the fade into a camera path, and the choice of the
// ascending member with the ascension and the templar's arrival after it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "level/scripts/MasterFunctionList.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCScripting.h"
#include "npc/StoryEvents.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "screens/IntroScreen.h"
#include "screens/ScreenFade.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "ui/dialogs/MessageDialog.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// A level in a region that the companion refuses.
constexpr UINT32 kStoryFarLevel = 1;
constexpr INT32 kStoryHero = 0;
constexpr INT32 kStoryHeroine = 1;
constexpr INT32 kStoryStepLimit = 600;
constexpr UINT32 kStoryMsPerStep = 40;

// A name of a packed record, read unit by unit.
std::u16string WideOf(const void* pName, size_t uiUnits)
{
    std::u16string text;
    for (size_t i = 0; i < uiUnits; ++i)
    {
        char16_t c = 0;
        std::memcpy(&c, static_cast<const char*>(pName) + i * sizeof(c), sizeof(c));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

class StoryScenes : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                Member(kStoryHero, 0, u"Arn");
                Member(kStoryHeroine, 1, u"Bea");
                gStatus.iSelectedCharacter = kStoryHero;
            },
            &m_fLevel, 2));
    }

    void TearDown() override
    {
        if (m_fLevel)
        {
            if (MGSIsCurrent())
            {
                SetPendingScreen(AUTOMAP_SCREEN);
                m_session.Steps(3);
            }
            EXPECT_TRUE(UnloadLevel(""));
            UnloadSky();
        }
        m_session.Steps(2);
        m_session.Shutdown();
        // The story queue outlives a run of the program; the next test's
        // game starts without what this one left.
        ClearNPCScriptState();
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_EQ(call.find("StoryEvent"), std::string::npos) << call;
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Member(INT32 iSlot, INT32 iGender, const char16_t* wzName)
    {
        gStatus.XChar[iSlot].fOccupied = 1;
        gStatus.XChar[iSlot].iNPCIndex = -1;
        PCRecord& pc = gStatus.Char[iSlot];
        InitBlankCharacter(&pc);
        pc.iGender = iGender;
        pc.uiExpLevel = 3;
        pc.uiHP = pc.uiHPMax = 40;
        pc.uiStamina = pc.uiStaminaMax = 100;
        const std::u16string name = wzName;
        std::memset(pc.wszName, 0, sizeof(pc.wszName));
        std::memcpy(pc.wszName, name.data(), name.size() * sizeof(char16_t));
        for (PCItem& item : pc.EquippedItem)
            ClearPCItemRecord(&item);
        for (PCItem& item : pc.CarriedItem)
            ClearPCItemRecord(&item);
    }

    void Step()
    {
        m_session.Clock().Advance(kStoryMsPerStep);
        m_session.Step();
    }

    // The ascension's swoon (condition 17) lies on the member.
    static bool Fallen(INT32 iSlot) { return gStatus.Char[iSlot].uiCondition[17] != 0; }

    bool StepUntil(const std::function<bool()>& done)
    {
        for (INT32 i = 0; i < kStoryStepLimit && !done(); ++i)
            Step();
        return done();
    }

    // The demo's NPC as a recruited member of the second slot, who will go
    // nowhere.
    void RecruitCompanion()
    {
        NPCNode* pNode = NPCNodeFromID(1);
        if (pNode == nullptr)
            pNode = CreateNPCNode(1);
        ASSERT_NE(pNode, nullptr);
        ASSERT_NE(pNode->pNPCData, nullptr);
        pNode->pNPCData->uiRegionMask = ~0u;
        for (INT32 i = 0; i < NPCTableCount(); ++i)
            if (NPCTableEntry(i) == pNode)
                m_iCompanionIndex = i;
        ASSERT_GE(m_iCompanionIndex, 0);
        PartyXChar(kStoryHeroine)->iNPCIndex = m_iCompanionIndex;
        // The demo carries no body for him: he leaves without one.
        for (UINT32 uiSpecies = 0; uiSpecies < gXStatus.uiMonstersInDatabase; ++uiSpecies)
            if (MonsterDBRecord* pSpecies = MonsterDBFromSpecies(uiSpecies))
                if (pSpecies->ubNPCIndex == 1)
                    pSpecies->ubFlags &= static_cast<UINT8>(~MONSTER_FLAG_IS_NPC);
    }

    GameSession m_session;
    bool m_fLevel = false;
    INT32 m_iCompanionIndex = -1;
};

TEST_F(StoryScenes, TheTravelQuestionLetsTheCompanionsWhoWillNotGoLeaveOnYes)
{
    // The demo's innkeeper rides along in the second slot and dislikes every
    // region.
    RecruitCompanion();
    GetConversationServices().QueueScriptCommand(56, kStoryFarLevel);
    ASSERT_TRUE(StepUntil([] { return gpMGSModalDialog != nullptr; }));
    auto* pDialog = dynamic_cast<dvMessageDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_MESSAGE);
    EXPECT_EQ(e2e::Copy(PartyXChar(kStoryHeroine)->iNPCIndex), m_iCompanionIndex)
        << "the dialog waits";

    pDialog->ubResult = 1;
    pDialog->fMessageOpen = 0;
    ASSERT_TRUE(StepUntil([] { return PartyXChar(kStoryHeroine)->iNPCIndex < 0; }))
        << "the companion left the party";
    EXPECT_TRUE(CharOccupied(kStoryHero));
    m_session.Steps(3);
    EXPECT_FALSE(GetConversationServices().IsPlayerInputLocked());
}

TEST_F(StoryScenes, TheTravelQuestionAnsweredNoKeepsTheCompanion)
{
    RecruitCompanion();
    GetConversationServices().QueueScriptCommand(56, kStoryFarLevel);
    ASSERT_TRUE(StepUntil([] { return gpMGSModalDialog != nullptr; }));
    auto* pDialog = dynamic_cast<dvMessageDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    pDialog->ubResult = 0;
    pDialog->fMessageOpen = 0;
    for (INT32 i = 0; i < 40; ++i)
        Step();
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_EQ(e2e::Copy(PartyXChar(kStoryHeroine)->iNPCIndex), m_iCompanionIndex);
    EXPECT_TRUE(StoryQueueEmpty());
}

TEST_F(StoryScenes, TheLastSceneFadesToBlackAndTheEndingMovieLeadsToTheEndOfTheGame)
{
    const INT32 iMovieBefore = GetMovieToPlay();
    GetConversationServices().QueueScriptCommand(66, 0);
    // The fade takes half a second; the movie screen is asked for at its end.
    Step();
    EXPECT_TRUE(MGSIsCurrent()) << "the screen stays while the fade runs";
    ASSERT_TRUE(StepUntil([] { return !MGSIsCurrent(); }));
    EXPECT_EQ(GetMovieToPlay(), 5);
    // The demo has no such movie: its screen ends at once, and its end
    // starts the end of the game back on the main game screen.
    ASSERT_TRUE(StepUntil([] { return MGSIsCurrent() && EndSequenceActive(); }));
    EXPECT_EQ(e2e::Copy(gStatus.fGameEnded), 1) << "the game is finished";
    // The next run of the program starts with its own first movie.
    SetMovieToPlay(iMovieBefore);
    m_fLevel = false;
    EXPECT_TRUE(UnloadLevel(""));
    UnloadSky();
}

TEST_F(StoryScenes, TheCameraSceneFadesOutAndInAndItsConversationWaitsOnTheLevelsFlags)
{
    // Without the level's flags nobody is asked to talk after the fades.
    gfStorySceneTalks = false;
    gfStorySceneTalksWithNPC = false;
    GetConversationServices().QueueScriptCommand(61, 0);
    // The queue waits for the members' arrival remarks.
    ASSERT_TRUE(StepUntil([] { return StoryQueueEmpty(); }));
    for (INT32 i = 0; i < 60; ++i)
        Step();
    EXPECT_TRUE(MGSIsCurrent());
    std::string queued;
    for (const auto& pEvent : GetNPCScriptState().Queue)
        queued += std::to_string(pEvent->uiType) + " ";
    EXPECT_TRUE(StoryQueueEmpty()) << "no conversation request was queued: " << queued;
}

TEST_F(StoryScenes, TheChosenMemberAscendsAndTheTemplarsArrivalEndsTheDarkness)
{
    // The ascension items in the chosen member's pack.
    PCRecord& hero = gStatus.Char[kStoryHero];
    for (INT32 i = 0; i < 3; ++i)
    {
        hero.CarriedItem[i].iItemNo = 509 + i;
        hero.CarriedItem[i].ubCount = 1;
        hero.CarriedItem[i].fIdentified = 1;
    }

    // The fact that begins the choice halts the story and the party.
    SetFact(447, 1);
    ConversationServices& talk = GetConversationServices();
    EXPECT_TRUE(talk.CharacterChoiceOpen());
    EXPECT_TRUE(IsPartyMovementHalted());
    EXPECT_NE(GetNPCScriptState().fStoryHalted, 0);
    // Nothing of the queue runs meanwhile.
    talk.QueueScriptCommand(13, 1);
    m_session.Steps(5);
    EXPECT_FALSE(talk.IsPlayerInputLocked());

    // The player picks the first member, who carries all three items.
    talk.EndCharacterChoice(kStoryHero);
    EXPECT_FALSE(talk.CharacterChoiceOpen());
    EXPECT_FALSE(IsPartyMovementHalted());
    EXPECT_EQ(WideOf(hero.wszFullName, 40), u"Al-Arn");
    EXPECT_EQ(e2e::Copy(gStatus.iStorySlot), kStoryHero);
    EXPECT_NE(e2e::Copy(gStatus.fAscension), 0);
    EXPECT_FALSE(CheckFact(449));
    EXPECT_FALSE(CheckFact(448));
    EXPECT_FALSE(CheckFact(551));
    EXPECT_TRUE(StepUntil([&] { return talk.IsPlayerInputLocked(); }))
        << "the held-back event ran after the choice";
    talk.QueueScriptCommand(13, 0);
    EXPECT_TRUE(StepUntil([&] { return !talk.IsPlayerInputLocked(); }));

    // The ascension darkens the world; everyone but the chosen one falls.
    SetFact(450, 1);
    EXPECT_TRUE(IsSceneDimmed());
    EXPECT_TRUE(talk.IsPlayerInputLocked());
    EXPECT_TRUE(Fallen(kStoryHeroine));
    EXPECT_FALSE(Fallen(kStoryHero));
    EXPECT_NE(GetNPCScriptState().fStoryHalted, 0) << "the story waits while the light fades";
    // Once dark, the story goes on; the world stays dim.
    ASSERT_TRUE(StepUntil([] { return GetNPCScriptState().fSceneStart == 0; }));
    EXPECT_EQ(GetNPCScriptState().fStoryHalted, 0);
    EXPECT_TRUE(IsSceneDimmed());
    EXPECT_TRUE(talk.IsPlayerInputLocked());

    // Clearing the fact brings the templar: the light returns, the fallen
    // rise and the player has the party back.
    SetFact(450, 0);
    ASSERT_TRUE(StepUntil([] { return !IsSceneDimmed(); }));
    EXPECT_EQ(GetNPCScriptState().fSceneEnd, 0);
    EXPECT_EQ(GetNPCScriptState().fStoryHalted, 0);
    EXPECT_FALSE(talk.IsPlayerInputLocked());
    EXPECT_FALSE(Fallen(kStoryHeroine));
}

TEST_F(StoryScenes, AChoiceWithoutTheItemsOrOfACompanionTellsTheStorySo)
{
    ConversationServices& talk = GetConversationServices();
    // Without the items.
    SetFact(447, 1);
    talk.EndCharacterChoice(kStoryHero);
    EXPECT_TRUE(CheckFact(449));
    EXPECT_EQ(WideOf(gStatus.Char[kStoryHero].wszFullName, 40), u"");
    EXPECT_EQ(e2e::Copy(gStatus.fAscension), 0);

    // The second member is a woman while a man is in the party: refused.
    SetFact(447, 1);
    talk.EndCharacterChoice(kStoryHeroine);
    EXPECT_TRUE(CheckFact(448));
    EXPECT_FALSE(CheckFact(449)) << "each choice starts its facts afresh";

    // A recruited companion cannot ascend.
    gStatus.XChar[kStoryHero].iNPCIndex = 3;
    SetFact(447, 1);
    talk.EndCharacterChoice(kStoryHero);
    EXPECT_TRUE(CheckFact(551));
    gStatus.XChar[kStoryHero].iNPCIndex = -1;

    // A portrait click with no choice open changes nothing.
    talk.EndCharacterChoice(kStoryHero);
    EXPECT_TRUE(CheckFact(551));
}
} // namespace
