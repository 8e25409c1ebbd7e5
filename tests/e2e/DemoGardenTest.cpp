// The demo garden and its meadow in the running game: the meadow's monster
// generator, which the garden's static status file brings, makes its goblins
// on the party's first visit and again on its timer while the party is in
// its distance band out of sight of the spot (and not when the party stands
// too near); the party's steps on the garden's grass play the demo's
// footstep sounds.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameSession.h"
#include "combat/Combat.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "level/Levels.h"
#include "level/MonGen.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Sound.h"
#include "render/3dapi.h"
#include "ui/Screens.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kGardenUnits = 500.0f; // world units a metre
constexpr INT32 kGardenSteps = 400;
constexpr UINT32 kGardenGoblin = 0;
// The meadow's generator, as Spare15.txt places it (metres).
constexpr float kGardenGeneratorX = 7.0f;
constexpr float kGardenGeneratorZ = 104.0f;
// Longer than the generator's longest wait (120 % of its 60 s).
constexpr UINT32 kGardenGeneratorWaitMs = 75000;
constexpr float kGardenHeadingNorth = 0.0f;

void GardenKey(Uint32 uiType, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = uiType;
    event.key.type = uiType;
    event.key.state = uiType == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The generated groups alive, and the one nearest the generator's spot.
INT32 GardenGeneratedGroups(MonsterGroupEntry** ppGroup)
{
    const std::vector<UINT32>& ids = GetMonGenGlobals().generatedGroups;
    *ppGroup = ids.empty() ? nullptr : GroupFromID(ids.back());
    return static_cast<INT32>(ids.size());
}

float GardenPlaneDistance(const float* pflAt, float x, float z)
{
    return std::hypot(pflAt[0] - x, pflAt[2] - z);
}

class DemoGarden : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        m_session.Steps(3);
        ASSERT_TRUE(InitNewGameStatus());
        PartyXChar(0)->fOccupied = 1;
        gStatus.iSelectedCharacter = 0;
        ASSERT_TRUE(LoadLevel(DEMO_SECOND_LEVEL_INDEX, 1, false));
        m_fLevel = true;
        SetPendingScreen(MAIN_GAME_SCREEN);
        for (INT32 i = 0; i < kGardenSteps && !(MGSIsCurrent() && !ScreenChangePending()); ++i)
            m_session.Step();
        ASSERT_TRUE(MGSIsCurrent());
    }

    void TearDown() override
    {
        if (m_fLevel && GetWorld() != nullptr)
        {
            SetPendingScreen(AUTOMAP_SCREEN);
            m_session.Steps(3);
            EXPECT_TRUE(UnloadLevel(""));
            UnloadSky();
        }
        ResetMonGenGlobals();
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    // The party's eye at the point (metres), looking north.
    void PlaceParty(float x, float z)
    {
        CameraPlacement placement;
        placement.position[0] = x * kGardenUnits;
        placement.position[1] = 1.0f * kGardenUnits;
        placement.position[2] = z * kGardenUnits;
        placement.heading[0] = kGardenHeadingNorth;
        PlacePartyView(GetWorld(), GetSkyWorld(), &placement);
        m_session.Steps(5);
    }

    GameSession m_session;
    bool m_fLevel = false;
};

TEST_F(DemoGarden, TheMeadowsGeneratorMakesItsGoblinsOnTheFirstVisit)
{
    ASSERT_EQ(GetMonGenCount(), 1) << "the garden's status file brings the generator";
    MonGen* pGenerator = FindMonGenByName("MEADOWGEN");
    ASSERT_NE(pGenerator, nullptr);
    EXPECT_EQ(pGenerator->iTable, FindEncounterTable("Demo Meadow"));
    EXPECT_NEAR(pGenerator->position.z, kGardenGeneratorZ * kGardenUnits, 1.0f);
    EXPECT_EQ(pGenerator->usPeriod, 60);
    EXPECT_EQ(GetMonGenGlobals().iCap, 2) << "the garden's limits of the level database";

    MonsterGroupEntry* pGroup = nullptr;
    ASSERT_EQ(GardenGeneratedGroups(&pGroup), 1) << "a first visit populates the level";
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->fGenerated, 1);
    ASSERT_GE(GroupMemberCount(pGroup), 1);
    MonsterInfoEntry* pGoblin = GroupMember(pGroup, 0);
    ASSERT_NE(pGoblin, nullptr);
    EXPECT_EQ(pGoblin->uiSpecies, kGardenGoblin);
    EXPECT_LT(GardenPlaneDistance(pGroup->vCentre, kGardenGeneratorX * kGardenUnits,
                                  kGardenGeneratorZ * kGardenUnits),
              3 * kGardenUnits)
        << "at the generator, behind the hedge";
    EXPECT_EQ(gpCombat, nullptr) << "too far off to see the party in the garden";
}

TEST_F(DemoGarden, TheGeneratorFiresOnItsTimerInItsBandOutOfSightAndNotWithThePartyNear)
{
    RemoveSpawnedGroups();
    MonsterGroupEntry* pGroup = nullptr;
    ASSERT_EQ(GardenGeneratedGroups(&pGroup), 0);

    // Too near: the party in the meadow, 9 m short of the spot.
    PlaceParty(kGardenGeneratorX, kGardenGeneratorZ - 9.0f);
    m_session.Clock().Advance(kGardenGeneratorWaitMs);
    m_session.Steps(3);
    EXPECT_EQ(GardenGeneratedGroups(&pGroup), 0) << "the party stands too near";

    // In the garden: 100 m off, the spot behind the wall and the hedge.
    PlaceParty(kGardenGeneratorX, 4.0f);
    m_session.Clock().Advance(kGardenGeneratorWaitMs);
    m_session.Steps(3);
    ASSERT_EQ(GardenGeneratedGroups(&pGroup), 1) << "the timer ran out with the party in the band";
    ASSERT_NE(pGroup, nullptr);
    EXPECT_LT(GardenPlaneDistance(pGroup->vCentre, kGardenGeneratorX * kGardenUnits,
                                  kGardenGeneratorZ * kGardenUnits),
              3 * kGardenUnits);
}

TEST_F(DemoGarden, StepsOnTheGardensGrassPlayTheDemosFootstepSounds)
{
    PlaceParty(7.0f, 3.0f);
    UINT8 ubAcoustics = 0, ubFloorSound = 0;
    GetPartyFloorSounds(&ubAcoustics, &ubFloorSound);
    EXPECT_EQ(ubAcoustics, 7) << "OutdoorsFlat";
    EXPECT_EQ(ubFloorSound, 2) << "Grass";
    auto stepLoaded = []
    {
        for (INT32 n = 1; n <= 4; ++n)
        {
            const std::string path =
                "Data\\Sound\\Footsteps\\Grass\\Step_OutdoorsFlat_Grass_0" + std::to_string(n) +
                ".WAV";
            if (FindSoundCacheEntry(path.c_str()) >= 0)
                return true;
        }
        return false;
    };
    ASSERT_FALSE(stepLoaded());
    GardenKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
    for (INT32 i = 0; i < kGardenSteps && !stepLoaded(); ++i)
        m_session.Step();
    GardenKey(SDL_KEYUP, SDL_SCANCODE_UP);
    m_session.Step();
    EXPECT_TRUE(stepLoaded()) << "a step on the grass played its sound";
}
} // namespace
