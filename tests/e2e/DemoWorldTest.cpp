// The demo's world as a new party meets it in the running game, moved by
// keys and the pointer alone once it stands on a level: Old Tobin stands by
// the monastery's well as a figure that a click in the 3D view talks to;
// Ysolde the Warden stands in the garden, and the way north from the
// garden's arrival point runs through the gap in its wall onto the meadow;
// the hall's arrival point looks north over a clear floor, a goblin keeps
// watch at the top of the corridor's ramp, and whoever falls into the pit
// is taken back to the arrival point.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DemoLevelSteps.h"
#include "DemoTalk.h"
#include "GameSession.h"
#include "WindowKeys.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "mainscreen/MGSDialogs.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/NPCInteraction.h"
#include "platform/Input.h"
#include "platform/Lists.h"
#include "ui/Screens.h"
#include "world/PartyCamera.h"


namespace
{
constexpr float kWorldUnits = 500.0f; // a metre
constexpr INT32 kWorldMonastery = 8;
constexpr UINT32 kWorldGoblinSpecies = 0;
constexpr UINT32 kWorldTobinSpecies = 3;
constexpr UINT32 kWorldWardenSpecies = 5;
constexpr INT32 kWorldTobin = 1;
constexpr INT32 kWorldWarden = 3;
constexpr INT32 kWorldWalkLimit = 600;
constexpr INT32 kWorldGridStep = 16;
// The party's eye stands 2 m over the floor it walks on.
constexpr float kWorldEyeHeight = 2.0f;

// The party's eye in metres.
Vector3 WorldEye()
{
    Vector3 eye;
    GetGDCameraPosition(&eye);
    return {eye.x / kWorldUnits, eye.y / kWorldUnits, eye.z / kWorldUnits};
}

// The first live monster of the species, or null.
MonsterInfoEntry* WorldMonsterOf(UINT32 uiSpecies)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        if (pMonster != nullptr && pMonster->uiSpecies == uiSpecies)
            return pMonster;
    }
    return nullptr;
}

class DemoWorld : public e2e::DemoTalkTest
{
  protected:
    void TearDown() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            for (SDL_Scancode key :
                 {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_A, SDL_SCANCODE_D})
                e2e::PushWindowKey(SDL_KEYUP, key);
        if (m_session.IsStarted())
        {
            m_session.Steps(2);
            m_session.Shutdown();
        }
        FinishDemoTalk();
        GameTest::TearDown();
    }

    // A new game onto another of the demo's levels at its entry, as a level
    // exit brings the party there.
    void NewGameOn(INT32 iLevel, INT32 iEntry)
    {
        ASSERT_NO_FATAL_FAILURE(NewGame());
        MGSRequestLevelChange(iLevel, iEntry, false);
        StepUntilScreen(LEVEL_LOADING_SCREEN);
        StepUntilScreen(MAIN_GAME_SCREEN);
        ASSERT_EQ(GetCurrentLevel(), iLevel);
        m_session.Steps(4);
    }

    // The key held down until done or the limit, then let go.
    void HoldKeyUntil(SDL_Scancode key, const std::function<bool()>& done,
                      INT32 iLimit = kWorldWalkLimit)
    {
        e2e::PushWindowKey(SDL_KEYDOWN, key);
        for (INT32 i = 0; i < iLimit && !done(); ++i)
            m_session.Step();
        e2e::PushWindowKey(SDL_KEYUP, key);
        m_session.Steps(3);
    }

    // The key held down until the party stops moving.
    void HoldKeyUntilStopped(SDL_Scancode key)
    {
        Vector3 last = WorldEye();
        INT32 iStill = 0;
        HoldKeyUntil(key,
                     [&]
                     {
                         const Vector3 now = WorldEye();
                         const bool fStill = std::hypot(now.x - last.x, now.z - last.z) < 1e-3f;
                         last = now;
                         iStill = fStill ? iStill + 1 : 0;
                         return iStill > 10;
                     });
    }

    // The pointer walks the 3D view's grid until the view holds the monster
    // hovered there; false when it never does.
    bool PointAtMonster(const MonsterInfoEntry* pMonster, INT32* px, INT32* py)
    {
        const ViewportRect view = ViewportTable[gpMGSV->iViewport];
        const INT32 iID = static_cast<INT32>(pMonster->uiMonsterID);
        for (INT32 y = view.iTop + kWorldGridStep / 2; y < view.iBottom; y += kWorldGridStep)
            for (INT32 x = view.iLeft + kWorldGridStep / 2; x < view.iRight; x += kWorldGridStep)
            {
                e2e::GameScreenMouse(MSG_MOUSEMOVE, x, y);
                m_session.Steps(2);
                if (gpMGSV->iHoverMonster != iID)
                    continue;
                // A little into the body, where the figure's idle sway keeps
                // it under the pointer.
                const INT32 yBody = y + kWorldGridStep;
                e2e::GameScreenMouse(MSG_MOUSEMOVE, x, yBody);
                m_session.Steps(2);
                *px = x;
                *py = gpMGSV->iHoverMonster == iID ? yBody : y;
                e2e::GameScreenMouse(MSG_MOUSEMOVE, *px, *py);
                m_session.Steps(2);
                return gpMGSV->iHoverMonster == iID;
            }
        return false;
    }

    // The NPC's figure stands in the level, bound to its node.
    static void ExpectNPCFigure(UINT32 uiSpecies, INT32 iNPC, float x, float z)
    {
        MonsterInfoEntry* pFigure = WorldMonsterOf(uiSpecies);
        ASSERT_NE(pFigure, nullptr) << "the NPC's figure stands in the level";
        EXPECT_NE(pFigure->p3D, nullptr) << "with its model";
        EXPECT_EQ(e2e::Copy(pFigure->fActive), 1);
        EXPECT_NEAR(pFigure->vPosition[0] / kWorldUnits, x, 0.5f);
        EXPECT_NEAR(pFigure->vPosition[2] / kWorldUnits, z, 0.5f);
        const NPCNode* pNode = NPCNodeFromID(iNPC);
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(e2e::Copy(pNode->fBound), 1);
        EXPECT_EQ(e2e::Copy(pNode->fHasMonster), 1);
        EXPECT_EQ(e2e::Copy(pNode->uiMonsterID), e2e::Copy(pFigure->uiMonsterID));
    }

    // A click on the figure in the view opens the NPC's conversation.
    void ClickFigureAndExpectTalk(UINT32 uiSpecies, INT32 iNPC)
    {
        MonsterInfoEntry* pFigure = WorldMonsterOf(uiSpecies);
        ASSERT_NE(pFigure, nullptr);
        INT32 x = 0, y = 0;
        ASSERT_TRUE(PointAtMonster(pFigure, &x, &y)) << "the figure shows in the 3D view";
        ASSERT_FALSE(NPCInteractionOpen());
        TalkPressAt(x, y);
        ASSERT_TRUE(TurnUntil([] { return NPCInteractionOpen(); }))
            << "the click opened the conversation";
        EXPECT_EQ(GetNPCInteractionState().pNPC, NPCNodeFromID(iNPC));
    }
};

TEST_F(DemoWorld, OldTobinStandsByTheMonasterysWellAndAClickOnHisFigureTalksToHim)
{
    ASSERT_NO_FATAL_FAILURE(NewGame());
    ASSERT_EQ(GetCurrentLevel(), kWorldMonastery);
    ASSERT_NO_FATAL_FAILURE(ExpectNPCFigure(kWorldTobinSpecies, kWorldTobin, 6, 7.8f));
    // From the way in, north until the well stops the party: Tobin stands
    // ahead to the left, within a word's reach.
    const Vector3 start = WorldEye();
    EXPECT_NEAR(start.x, 6, 0.3f);
    EXPECT_NEAR(start.z, 2, 0.3f);
    HoldKeyUntilStopped(SDL_SCANCODE_UP);
    EXPECT_GT(WorldEye().z, 4.0f) << "walked up to the well";
    ASSERT_NO_FATAL_FAILURE(ClickFigureAndExpectTalk(kWorldTobinSpecies, kWorldTobin));
}

TEST_F(DemoWorld, TheWardenStandsInTheGardenAndTheWayNorthRunsThroughTheGapOntoTheMeadow)
{
    ASSERT_NO_FATAL_FAILURE(NewGameOn(DEMO_SECOND_LEVEL_INDEX, 1));
    ASSERT_NO_FATAL_FAILURE(ExpectNPCFigure(kWorldWardenSpecies, kWorldWarden, 10.5f, 10));
    const Vector3 start = WorldEye();
    EXPECT_NEAR(start.x, 7, 0.3f);
    EXPECT_NEAR(start.z, 1.5f, 0.3f);
    // Straight on from the arrival point: through the 3 m gap (z 14) and
    // well out onto the meadow.
    HoldKeyUntil(SDL_SCANCODE_UP, [] { return WorldEye().z > 24.0f; });
    const Vector3 meadow = WorldEye();
    EXPECT_GT(meadow.z, 24.0f) << "the party walked through the gap";
    EXPECT_NEAR(meadow.x, 7, 0.3f);
    EXPECT_NEAR(meadow.y, kWorldEyeHeight, 0.2f) << "on the meadow's floor";
}

TEST_F(DemoWorld, AClickOnTheWardensFigureTalksToHer)
{
    ASSERT_NO_FATAL_FAILURE(NewGameOn(DEMO_SECOND_LEVEL_INDEX, 1));
    // Up the garden and sideways to the right until she stands a few
    // metres ahead.
    HoldKeyUntil(SDL_SCANCODE_UP, [] { return WorldEye().z > 6.8f; });
    HoldKeyUntil(SDL_SCANCODE_D, [] { return WorldEye().x > 10.0f; });
    ASSERT_NO_FATAL_FAILURE(ClickFigureAndExpectTalk(kWorldWardenSpecies, kWorldWarden));
}

TEST_F(DemoWorld, TheHallsArrivalIsSafeAGoblinWatchesTheCorridorAndThePitLeadsBack)
{
    ASSERT_NO_FATAL_FAILURE(NewGameOn(DEMO_LEVEL_INDEX, 1));
    MonsterInfoEntry* pGoblin = WorldMonsterOf(kWorldGoblinSpecies);
    ASSERT_NE(pGoblin, nullptr) << "a goblin stands in the hall's level";
    EXPECT_NE(pGoblin->p3D, nullptr);
    EXPECT_NEAR(pGoblin->vPosition[0] / kWorldUnits, 15.5f, 1.0f);
    EXPECT_NEAR(pGoblin->vPosition[2] / kWorldUnits, 14.0f, 1.0f);
    EXPECT_EQ(gXStatus.fCombatMode, 0) << "out of the hall's sight";

    const Vector3 arrival = WorldEye();
    EXPECT_NEAR(arrival.x, 7, 0.3f);
    EXPECT_NEAR(arrival.z, 2.5f, 0.3f);
    // Straight on the party walks over the hall's floor, east of the pit,
    // to its north wall.
    HoldKeyUntilStopped(SDL_SCANCODE_UP);
    const Vector3 north = WorldEye();
    EXPECT_GT(north.z, 9.0f) << "up to the north wall";
    EXPECT_NEAR(north.y, kWorldEyeHeight, 0.2f) << "still on the floor";
    EXPECT_EQ(gXStatus.fCombatMode, 0);

    // Back to the pit's middle row (the party's body, a metre round, rests
    // on a rim it is nearer), then west: over the pit's middle the floor
    // ends, the party falls, and the pit's way out takes it back.
    HoldKeyUntil(SDL_SCANCODE_DOWN, [] { return WorldEye().z < 7.8f; });
    bool fFell = false;
    HoldKeyUntil(SDL_SCANCODE_A,
                 [&]
                 {
                     fFell = fFell || WorldEye().y < 0.0f;
                     return fFell;
                 });
    ASSERT_TRUE(fFell) << "fell into the pit";
    m_session.Steps(3);
    StepUntilScreen(MAIN_GAME_SCREEN);
    bool fBack = false;
    for (INT32 i = 0; i < kWorldWalkLimit && !fBack; ++i)
    {
        m_session.Step();
        const Vector3 eye = WorldEye();
        fBack = std::hypot(eye.x - arrival.x, eye.z - arrival.z) < 0.5f && eye.y > 0.0f;
    }
    EXPECT_TRUE(fBack) << "taken back to the arrival point";
}
} // namespace
