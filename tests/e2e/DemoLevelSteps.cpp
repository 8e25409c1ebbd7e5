/*
 * Drives the running game for the demo-level tests by the routes play uses: pointer messages
 * through the input hook, pending screen changes, and main-loop turns that let each of them take
 * effect. Tests in a running game enter with EnterDemoLevel or StartOnDemoLevel and leave with
 * LeaveDemoLevel. DemoHallTest instead makes the world itself and steps the clock, movement and
 * combat by hand. Nearly everything here works on the game's global state (gStatus, gXStatus,
 * gpCombat), so party records must be allocated before members are made, and a fight must be ended
 * before its world goes.
 */
#include "DemoLevelSteps.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "combat/Combat.h"
#include "combat/SpellCasts.h"
#include "demo/DemoLevel.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Screens.h"
#include "world/GameData.h"
#include "world/PartyMovement.h"

namespace e2e
{
namespace
{
constexpr INT32 kDemoPictureWidth = 640;
constexpr INT32 kDemoPictureHeight = 480;
constexpr INT32 kDemoEnterSteps = 3;
constexpr INT32 kDemoLeaveSteps = 3;
// The most turns StartOnDemoLevel waits for the main screen; it stops as soon as the screen is
// there.
constexpr INT32 kDemoStartSteps = 400;
constexpr UINT32 kDemoMemberLevel = 3;
constexpr UINT32 kDemoMemberHealth = 40;
constexpr UINT32 kDemoMemberStamina = 100;
constexpr UINT32 kDemoSwordsmanStamina = 40;
constexpr UINT32 kDemoGoblinHealth = 50;
constexpr float kDemoHallEyeMetres = 2.0f;
// A quarter turn in radians.
constexpr float kDemoHallHeadingEast = 1.5707964f;
constexpr INT32 kDemoHallSettleFrames = 6;
// At 50 ms a frame this caps a round at 100 seconds of game time.
constexpr UINT32 kDemoHallRoundFrames = 2000;
} // namespace

bool OfCompletelyBuiltSubsystem(const std::string& name)
{
    // A name without a dot is taken whole, since substr then runs to the end. "World.X" gives
    // "World" and passes at once, while "Octree.X" passes only if render/Octree.cpp or
    // world/Octree.cpp exists, so the answer depends on the source tree being present at run time.
    const std::string module = name.substr(0, name.find('.'));
    if (module == "Render" || module == "World")
        return true;
    for (const char* zFolder : {"render", "world"})
        if (std::filesystem::exists(std::filesystem::path(KAR8_SOURCE_DIR) / zFolder /
                                    (module + ".cpp")))
            return true;
    return false;
}

void GameScreenMouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    // Without an input host the picture maps onto itself, so the coordinates pass through
    // unchanged.
    ScreenRect screen{0, 0, kDemoPictureWidth, kDemoPictureHeight};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    // Multiplying before dividing keeps the integer scaling exact to a pixel: on a screen
    // rectangle from 100 to 1380, x 320 becomes 100 + 320 * 1280 / 640 = 740.
    const INT32 sx = screen.iLeft + x * (screen.iRight - screen.iLeft) / kDemoPictureWidth;
    const INT32 sy = screen.iTop + y * (screen.iBottom - screen.iTop) / kDemoPictureHeight;
    MouseHookProc(0, uiMessage, sx, sy);
}

void GameScreenClick(GameSession& session, INT32 x, INT32 y, bool fRight)
{
    // The move gets a turn of its own so that the control under the pointer is entered before the
    // button goes down.
    GameScreenMouse(MSG_MOUSEMOVE, x, y);
    session.Step();
    GameScreenMouse(fRight ? MSG_RBUTTONDOWN : MSG_LBUTTONDOWN, x, y);
    session.Step();
    GameScreenMouse(fRight ? MSG_RBUTTONUP : MSG_LBUTTONUP, x, y);
    session.Steps(2);
}

void GameScreenClickAway(GameSession& session, INT32 x, INT32 y, INT32 iRestX, INT32 iRestY)
{
    GameScreenMouse(MSG_MOUSEMOVE, x, y);
    session.Step();
    GameScreenMouse(MSG_LBUTTONDOWN, x, y);
    session.Step();
    GameScreenMouse(MSG_LBUTTONUP, x, y);
    session.Step();
    GameScreenMouse(MSG_MOUSEMOVE, iRestX, iRestY);
    session.Step();
}

void StepSessionUntil(GameSession& session, const std::function<bool()>& done, const char* zWhat,
                      INT32 iLimit)
{
    // The condition is asked before each turn and once more after the loop, so it must give the
    // same answer when asked again and have no side effects. One that comes true on the very last
    // turn still passes.
    for (INT32 i = 0; i < iLimit && !done(); ++i)
        session.Step();
    EXPECT_TRUE(done()) << zWhat;
}

// Needs gStatus.Char allocated already, as EnterDemoLevel does before it calls makeParty. The slot
// is not range-checked.
PCRecord& MakeDemoMember(INT32 iSlot)
{
    gStatus.XChar[iSlot].fOccupied = 1;
    PCRecord& pc = gStatus.Char[iSlot];
    InitBlankCharacter(&pc);
    pc.uiExpLevel = kDemoMemberLevel;
    pc.uiHP = pc.uiHPMax = kDemoMemberHealth;
    pc.uiStamina = pc.uiStaminaMax = kDemoMemberStamina;
    for (PCItem& item : pc.EquippedItem)
        ClearPCItemRecord(&item);
    return pc;
}

PCRecord& MakeDemoSwordsman(INT32 iSlot)
{
    PCRecord& pc = MakeDemoMember(iSlot);
    // Replaces the 100 stamina MakeDemoMember gave.
    pc.uiStamina = pc.uiStaminaMax = kDemoSwordsmanStamina;
    PCItem sword;
    ClearPCItemRecord(&sword);
    sword.iItemNo = kDemoLevelLongSword;
    sword.ubCount = 1;
    pc.EquippedItem[kDemoLevelFirstHand] = sword;
    // Must follow the equipping, as the attacks are worked out from what the member holds.
    CalcAttacks(&pc);
    return pc;
}

// A failed ASSERT returns from this function only, so the caller has to look for a fatal failure
// before going on.
void EnterDemoLevel(GameSession& session, const std::function<void()>& makeParty, bool* pfLevel,
                    INT32 iSettleSteps)
{
    session.Steps(kDemoEnterSteps);
    ASSERT_TRUE(AllocateStatusChars(&gStatus));
    if (makeParty)
        makeParty();
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
    // Set before the screen change, so a caller's cleanup knows of the loaded level even if a
    // later assertion returns early.
    if (pfLevel != nullptr)
        *pfLevel = true;
    SetPendingScreen(MAIN_GAME_SCREEN);
    session.Steps(kDemoEnterSteps);
    ASSERT_TRUE(MGSIsCurrent());
    session.Steps(iSettleSteps);
}

void StartOnDemoLevel(GameSession& session, INT32 iLevel, bool* pfLevel)
{
    ASSERT_EQ(session.Start(), "");
    session.Steps(kDemoEnterSteps);
    ASSERT_TRUE(InitNewGameStatus());
    ResetNPCTable(); // the nodes a new game makes for its people
    PartyXChar(0)->fOccupied = 1;
    gStatus.iSelectedCharacter = 0;
    ASSERT_TRUE(LoadLevel(iLevel, 1, false));
    *pfLevel = true;
    SetPendingScreen(MAIN_GAME_SCREEN);
    // Being current is not enough to end the wait: while another change is pending, the main
    // screen could still be replaced on the next turn.
    for (INT32 i = 0; i < kDemoStartSteps && !(MGSIsCurrent() && !ScreenChangePending()); ++i)
        session.Step();
    ASSERT_TRUE(MGSIsCurrent());
}

void PlaceDemoPartyEye(GameSession& session, float xMetres, float yMetres, float zMetres,
                       float flHeading, INT32 iSteps)
{
    CameraPlacement placement;
    // Metres become world units at 500 to the metre, so a height of 2 m is 1000.
    placement.position[0] = xMetres * kDemoLevelUnits;
    placement.position[1] = yMetres * kDemoLevelUnits;
    placement.position[2] = zMetres * kDemoLevelUnits;
    placement.heading[0] = flHeading;
    PlacePartyView(GetWorld(), GetSkyWorld(), &placement);
    session.Steps(iSteps);
}

void LeaveDemoLevel(GameSession& session)
{
    // The main screen is left first, and given turns to go, so that it no longer runs on the level
    // when that is unloaded.
    SetPendingScreen(AUTOMAP_SCREEN);
    session.Steps(kDemoLeaveSteps);
    EXPECT_TRUE(UnloadLevel(""));
    UnloadSky();
}

void EndDemoLevelFight()
{
    if (gpCombat != nullptr)
        EndCombat(true);
    // A level's unload drops the casts still in flight; their effects go with
    // the world.
    DeletePendingSpellCasts();
    gXStatus.uiHostileMonsters = 0;
}

MonsterInfoEntry* MakeDemoGoblin(const Vector3& at, UINT8 ubDisposition,
                                 MonsterGroupEntry** ppGroup)
{
    // The group is handed out even when the goblin turns out unusable, so a null return can still
    // come with a group in *ppGroup.
    MonsterGroupEntry* pGroup = CreateGroup(kDemoLevelGoblin, 1, at, true, false, true);
    *ppGroup = pGroup;
    MonsterInfoEntry* pGoblin = pGroup != nullptr ? GroupMember(pGroup, 0) : nullptr;
    if (pGoblin == nullptr || pGoblin->p3D == nullptr)
        return nullptr;
    pGoblin->uiHP = pGoblin->uiHPMax = kDemoGoblinHealth;
    pGoblin->fActive = 1;
    pGoblin->ubDisposition = ubDisposition;
    pGroup->fActive = 1;
    pGroup->ubDisposition = ubDisposition;
    return pGoblin;
}

bool PutMemberBeforeMonster(const MonsterInfoEntry* pMonster, INT32 iMember)
{
    // A negative index or one from QUADRANT_CENTER up names no outer quadrant; the formation is
    // then left untouched.
    const INT32 iFront = MonsterPositionIndex(pMonster);
    if (iFront < 0 || iFront >= INT32(QUADRANT_CENTER))
        return false;
    PartyFormation& formation = gStatus.Formation;
    // Filling every byte with 0xFF makes each signed entry -1, an empty place, so nobody else
    // stands in any quadrant.
    std::memset(formation.bOccupantChar, -1, sizeof(formation.bOccupantChar));
    formation.bOccupantChar[iFront][0] = INT8(iMember);
    formation.SlotEntry[iMember].bQuadrant = INT8(iFront);
    return true;
}

void DemoHallTest::SetUp()
{
    GameTest::SetUp();
    // A skip or fatal failure in the base's SetUp returns only from there, so it has to be checked
    // here.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(m_session.Start(), "");
    m_pWorld = CreateWorld();
    ASSERT_NE(m_pWorld, nullptr);
    SetWorld(m_pWorld);
    ASSERT_TRUE(
        LoadWorld(m_pWorld, "Spare14.lvl", "Levels\\Spare14", "Levels\\Spare14\\Bitmaps", true));
    ASSERT_TRUE(InitItemLists());
    // Each flag is raised only once its list exists, so TearDown after a partial SetUp releases
    // just what was made.
    m_fItemLists = true;
    ASSERT_TRUE(InitMonsterLists());
    m_fMonsterLists = true;
    if (gStatus.Char == nullptr)
    {
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
    }
    m_iSavedScreen = gCurrentScreen.iScreenId;
}

void DemoHallTest::TearDown()
{
    // Comes first, while the monsters and the world that the fight refers to still exist.
    EndDemoLevelFight();
    if (m_fMonsterLists)
    {
        EXPECT_TRUE(ReleaseMonsterLists());
    }
    if (m_fItemLists)
    {
        EXPECT_TRUE(ReleaseItemLists());
    }
    if (m_pWorld != nullptr)
    {
        FreePartyMovement();
        // The global world is cleared before the object is destroyed, so nothing reaches a freed
        // world through it.
        SetWorld(nullptr);
        DestroyWorld(m_pWorld);
    }
    gCurrentScreen.iScreenId = m_iSavedScreen;
    m_session.Shutdown();
    // The fights and the monsters run through subsystems with parts still to
    // be built (the main screen, conversations, animation cycles,
    // hostility): their not-built answers are expected.
    std::erase_if(m_builtButNotBuilt,
                  [](const std::string& call) { return !OfCompletelyBuiltSubsystem(call); });
    // Runs last, so that the base sees the list already reduced to calls from complete subsystems.
    GameTest::TearDown();
}

void DemoHallTest::PlaceParty(float xMetres, float zMetres)
{
    CameraPlacement placement;
    placement.position[0] = xMetres * kDemoLevelUnits;
    placement.position[1] = kDemoHallEyeMetres * kDemoLevelUnits;
    placement.position[2] = zMetres * kDemoLevelUnits;
    placement.heading[0] = kDemoHallHeadingEast;
    SetCameraView(m_pWorld, nullptr, &placement);
    gfWalkMode = 1;
    // Clears the movement state an earlier placement or test left behind, so that the settling
    // starts afresh.
    gfPartySettled = gfPartyAirborne = gfPartyRunState = gfFirstPartyStep = 0;
    Vector3 eye{placement.position[0], placement.position[1], placement.position[2]};
    for (INT32 i = 0; i < kDemoHallSettleFrames; ++i)
    {
        // The clock moves before the frame timer steps, so each frame measures 50 ms; six of them
        // give the party 300 ms to come down.
        m_session.Clock().Advance(kDemoLevelFrameMs);
        StepFrameTimer();
        float aflHeading[9];
        Matrix3 rotation;
        rotation.SetIdentity();
        TrackRotation(0, &rotation, aflHeading);
        Vector3 d{0, 0, 0};
        if (TrackMovement(gpGameData, 0, eye, &d, aflHeading))
            eye.AddInPlace(d);
    }
}

void DemoHallTest::RunRound()
{
    // gpCombat is checked anew each frame because UpdateCombat may end the fight. Reaching the
    // frame cap raises no failure, so a test that needs the round finished must check that itself.
    for (UINT32 uiFrames = 0;
         gpCombat != nullptr && gpCombat->fRoundInProgress != 0 && uiFrames < kDemoHallRoundFrames;
         ++uiFrames)
    {
        m_session.Clock().Advance(kDemoLevelFrameMs);
        UpdateCombat();
        // The rest of the main screen's frame: the camera's turn toward what
        // it looks at, monster cycles, missiles in flight.
        GetRenderServices().UpdateGDCamera(float(kDemoLevelFrameMs) / 1000.0f);
        UpdateWorld(m_pWorld);
    }
}
} // namespace e2e
