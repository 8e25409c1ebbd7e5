// The monster AI of the running game on the demo level: the level is loaded
// through the level table and the main game screen steps it frame by frame,
// as in play. A goblin of the demo database keeps the watch its script
// orders; one that sees the party closes in on it until the fight starts, one
// out of sight hears the party's footsteps and walks to where they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "WindowKeys.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSight.h"
#include "combat/MonsterAI.h"
#include "combat/SpellCasts.h"
#include "demo/DemoLevel.h"
#include "fixtures/Fixtures.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Clock.h"
#include "render/3dapi.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "world/PartyCamera.h"
#include "world/PartyMovement.h"

#include <SDL.h>

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kSensesUnits = 500.0f; // a metre
constexpr float kSensesHeadingNorth = 0.0f;
constexpr float kSensesHeadingEast = 1.5707964f;
constexpr INT32 kSensesFighter = 0;
// Frames of the main loop (one clock period each) the tests allow.
constexpr INT32 kSensesSettleSteps = 6;
constexpr INT32 kSensesOrdersSteps = 10;
constexpr INT32 kSensesChargeSteps = 600;
constexpr INT32 kSensesWalkSteps = 400;
constexpr INT32 kSensesSearchSteps = 300;
constexpr float kSensesEye = 2.0f;
// The game's random sequence starts here in each test, whatever ran before.
constexpr UINT32 kSensesSeed = 5606;

constexpr auto& PushSensesKey = e2e::PushWindowKey;

float PlaneDistance(const Vector3& a, const Vector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class DemoLevelMonsterSenses : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(m_session, Swordsman, &m_fLevel, 0));
        gConfig.fCombatPause = 0;
        gConfig.uiCombatDelay = 100;
        GameSeedRand(kSensesSeed);
    }

    void TearDown() override
    {
        e2e::EndDemoLevelFight();
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        m_session.Steps(2);
        m_session.Shutdown();
        // A fight reaches parts of later work.
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Swordsman()
    {
        e2e::MakeDemoSwordsman(kSensesFighter);
        gStatus.iSelectedCharacter = kSensesFighter;
    }

    void PlaceParty(float x, float floor, float z, float flHeading)
    {
        CameraPlacement placement;
        placement.position[0] = x * kSensesUnits;
        placement.position[1] = (floor + kSensesEye) * kSensesUnits;
        placement.position[2] = z * kSensesUnits;
        placement.heading[0] = flHeading;
        PlacePartyView(GetWorld(), nullptr, &placement);
        m_session.Steps(kSensesSettleSteps);
    }

    // A hostile goblin of the demo database at the point (metres), left to
    // the game: its script hands it its standing orders in its first frames.
    MonsterInfoEntry* Goblin(float x, float floor, float z)
    {
        return e2e::MakeDemoGoblin(
            Vector3{x * kSensesUnits, floor * kSensesUnits, z * kSensesUnits}, DISP_HOSTILE,
            &m_pGroup);
    }

    // A group laid out in formation stands frozen until the world next
    // resumes, as it does when a panel closes.
    static void ResumeAfterPlacing()
    {
        MGSPauseWorld();
        MGSResumeWorld();
    }

    static bool RunsScript(const MonsterInfoEntry* pGoblin)
    {
        return GetObjectServices().Monster3DGetState(pGoblin->p3D, MONSTER_QUERY_RUNS_SCRIPT) > 0;
    }

    static UINT8 Mode(const MonsterInfoEntry* pGoblin)
    {
        return pGoblin->ubMoveFlags & RT_AI_MODE_MASK;
    }

    static Vector3 Where(const MonsterInfoEntry* pGoblin)
    {
        Vector3 at{0, 0, 0};
        GetObjectServices().Monster3DGetPosition(pGoblin->p3D, &at);
        return at;
    }

    static Vector3 PartyAt()
    {
        float af[3] = {};
        GetWorldCameraPosition(GetWorld(), af);
        return Vector3{af[0], af[1], af[2]};
    }

    GameSession m_session;
    bool m_fLevel = false;
    MonsterGroupEntry* m_pGroup = nullptr;
};

TEST_F(DemoLevelMonsterSenses, AGoblinThatSeesThePartyBringsTheFightOnByItself)
{
    // The party in the hall's east doorway looking down the corridor, the
    // goblin at the corridor's far end.
    PlaceParty(8, 0, 5, kSensesHeadingEast);
    ASSERT_TRUE(MovementFlag10()) << "the party stands on the floor";
    MonsterInfoEntry* pGoblin = Goblin(15.5f, 0, 5);
    ASSERT_NE(pGoblin, nullptr);
    ResumeAfterPlacing();
    m_session.Steps(kSensesOrdersSteps);
    EXPECT_FALSE(RunsScript(pGoblin)) << "the script handed over its orders";
    ASSERT_EQ(gpCombat, nullptr);
    ASSERT_NE(pGoblin->PartySight.fSeesParty, SEEN_NOW) << "nothing has looked yet";

    // Real time: the goblin looks about until it sees the party; its group
    // then starts the fight without a script to hold it back.
    for (INT32 i = 0; i < kSensesChargeSteps && gpCombat == nullptr; ++i)
        m_session.Step();
    EXPECT_EQ(pGoblin->PartySight.fSeesParty, SEEN_NOW) << "the goblin saw the party";
    ASSERT_NE(gpCombat, nullptr) << "the goblin's group started the fight";
    EXPECT_EQ(m_pGroup->fInCombat, 1);
    EXPECT_NE(pGoblin->pCombat, nullptr);
}

// The group pass visits a group on the frames its counter picks; a level
// loaded after another (of this game or an earlier one) starts it again, so a
// goblin's watch does not hang on what was played before.
TEST_F(DemoLevelMonsterSenses, ALevelLoadStartsTheGroupPassFramesAgain)
{
    PlaceParty(8, 0, 5, kSensesHeadingEast);
    ASSERT_NE(Goblin(15.5f, 0, 5), nullptr);
    ResumeAfterPlacing();
    m_session.Steps(kSensesOrdersSteps + 3);
    ASSERT_GT(MonsterGroupPassFrame(), 0u) << "the pass ran over the goblin's group";

    SetPendingScreen(AUTOMAP_SCREEN);
    m_session.Steps(3);
    ASSERT_TRUE(UnloadLevel(""));
    m_pGroup = nullptr;
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
    EXPECT_EQ(MonsterGroupPassFrame(), 0u);
    SetPendingScreen(MAIN_GAME_SCREEN);
    m_session.Steps(3);
    ASSERT_TRUE(MGSIsCurrent());
}

TEST_F(DemoLevelMonsterSenses, AGoblinOutOfSightHearsTheFootstepsAndWalksToThem)
{
    // The goblin round the corridor's bend, the party in the hall: walls
    // between them.
    PlaceParty(7.5f, 0, 1, kSensesHeadingNorth);
    ASSERT_TRUE(MovementFlag10());
    MonsterInfoEntry* pGoblin = Goblin(15.5f, 0, 7.5f);
    ASSERT_NE(pGoblin, nullptr);
    ResumeAfterPlacing();
    m_session.Steps(kSensesOrdersSteps);
    EXPECT_FALSE(RunsScript(pGoblin));
    ASSERT_NE(pGoblin->PartySight.fSeesParty, SEEN_NOW) << "it cannot see the hall";
    const Vector3 post = Where(pGoblin);

    // The party walks north through the hall; each step is a noise. The
    // goblin's ears are keen: every hearing roll hears.
    {
        fixtures::ScriptedRandom hears({0});
        PushSensesKey(SDL_KEYDOWN, SDL_SCANCODE_UP);
        for (INT32 i = 0; i < kSensesWalkSteps && pGoblin->iNoiseLoudness == 0; ++i)
            m_session.Step();
        PushSensesKey(SDL_KEYUP, SDL_SCANCODE_UP);
        m_session.Step();
    }
    ASSERT_GT(e2e::Copy(pGoblin->iNoiseLoudness), 0) << "the goblin heard the footsteps";
    const Vector3 noise{pGoblin->vNoisePosition[0], pGoblin->vNoisePosition[1],
                        pGoblin->vNoisePosition[2]};
    EXPECT_LT(PlaneDistance(noise, PartyAt()), 3 * kSensesUnits) << "where the party walked";
    EXPECT_NE(pGoblin->PartySight.fSeesParty, SEEN_NOW);

    // Out of sight it goes to see: along the corridor toward the noise,
    // until it has the party in sight again.
    bool fWent = false;
    bool fCharged = false;
    float flNearest = PlaneDistance(post, noise);
    for (INT32 i = 0; i < kSensesSearchSteps && gpCombat == nullptr; ++i)
    {
        m_session.Step();
        fWent = fWent || (Mode(pGoblin) == RT_AI_MODE_GO_TO_NOISE &&
                          pGoblin->PartySight.fSeesParty != SEEN_NOW);
        fCharged = fCharged || (fWent && Mode(pGoblin) == RT_AI_MODE_CHARGE_PARTY);
        flNearest = std::min(flNearest, PlaneDistance(Where(pGoblin), noise));
    }
    EXPECT_TRUE(fWent) << "the goblin set out for the noise before it saw the party";
    EXPECT_LT(flNearest, PlaneDistance(post, noise) - kSensesUnits / 2)
        << "it walked toward where it heard the party";
    // Round the corner it has the party in sight, and it charges.
    EXPECT_TRUE(fCharged) << "it charged once it saw the party";
}
} // namespace
