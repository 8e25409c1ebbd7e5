// The demo adventure's props and levels in the running game: the hall's
// lever opens the gate that no click on the gate itself opens, its wall
// switch puts the torch out and lights it again, its trapped chest opens the
// trap panel and, disarmed there, gives a treasure that the party takes; its
// level exit takes the party to the second level, where a save and a load
// come back. The props' triggers are set off as a click on them would set
// them off; the panels and the dialog go through the mouse.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/LoadSaveGame.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSTrapPanel.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/dvLight.h"
#include "screens/PleaseWaitScreen.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "ui/Screens.h"
#include "ui/dialogs/ChestDialog.h"
#include "ui/dialogs/dvButton.h"
#include "world/PartyMovement.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// Party slots: slot 0 is the selected member, whose skill the chest test raises, and slot 1 fills
// the party up to two.
constexpr INT32 kAdventureDisarmer = 0;
constexpr INT32 kAdventureSecond = 1;
// Upper limit in steps for each wait, so that something that never happens ends the wait instead
// of hanging the run.
constexpr INT32 kAdventureSteps = 400;
constexpr UINT32 kAdventureTrapSkillSlot = 10;
constexpr float kAdventureUnits = 500.0f; // world units a metre

// Lets the tests give positions in metres: (7.25, 1.5, -1.5) becomes (3625, 750, -750) in world
// units.
Vector3 AdventureMetres(float x, float y, float z)
{
    return {x * kAdventureUnits, y * kAdventureUnits, z * kAdventureUnits};
}

// Searches the world's prop list in order and returns the first prop whose name matches, ignoring
// case. Null means no world or no such prop, so callers assert on it first. The pointer refers to
// the world's own prop and must not be kept past the unloading of the level.
Prop* AdventureProp(const char* zName)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return nullptr;
    for (auto* pClass : pWorld->plsProps)
    {
        // The cast is unchecked and relies on the list holding nothing but props.
        auto* pProp = static_cast<Prop*>(pClass);
        if (strcasecmp(pProp->GetName(), zName) == 0)
            return pProp;
    }
    return nullptr;
}

// Whether the named light of the level shines; -1 when it has none.
INT32 AdventureLightOn(const char* zName)
{
    std::vector<srClass*> lights;
    // Asks the class registry for the lights instead of walking the world's nodes.
    srRegistry::collectInstances(dvLight::sGetClassNode(), lights);
    for (srClass* pClass : lights)
    {
        auto* pLight = static_cast<dvLight*>(pClass);
        // The node flag says hidden, so the answer is inverted: flag set gives 0. A missing light
        // gives -1, so a check for 0 cannot pass merely because the name is wrong.
        if (strcasecmp(pLight->getName(), zName) == 0)
            return pLight->isFlagSet(SR_NODE_HIDDEN) ? 0 : 1;
    }
    return -1;
}

// Puts a party of two into the demo level for each prop test and takes everything down again
// afterwards. The tests fire triggers directly and then step the session until the props have
// finished moving.
class DemoAdventureProps : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be asked for here before the game is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        // The wrapper is needed because a fatal failure inside the helper would otherwise only
        // leave the helper. The helper reports through m_fLevel, which tells TearDown whether
        // there is a level to leave.
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pStandIns = std::make_unique<fixtures::ServiceFakes>(true);
                Member(kAdventureDisarmer);
                Member(kAdventureSecond);
                gStatus.iSelectedCharacter = kAdventureDisarmer;
                gConfig.uiDifficulty = 1;
            },
            &m_fLevel, 2));
    }

    void TearDown() override
    {
        PrintDebugOnFailure();
        m_random.reset();
        if (m_fLevel && GetWorld() != nullptr)
            e2e::LeaveDemoLevel(m_session);
        m_pStandIns.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Member(INT32 iSlot)
    {
        PCRecord& pc = e2e::MakeDemoMember(iSlot);
        // Base and current value are set together so that the member has neither a bonus nor a
        // loss on this attribute.
        pc.Attribute[0].uiBase = pc.Attribute[0].uiCurrent = 40;
    }

    void Click(INT32 x, INT32 y) { e2e::GameScreenClickAway(m_session, x, y); }
    void Click(const ControlRect& r)
    {
        // An empty rectangle stands for a control that is not there. The assertion leaves only
        // this helper, so the calling test goes on after the failure. Otherwise the click lands in
        // the middle: x from 100 to 140 gives 120.
        ASSERT_LT(r.x1, r.x2) << "no such control";
        Click((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }

    // As a click on the prop uses its trigger: the use is answered or the
    // generic no-effect message follows.
    static void Use(Trigger* pTrigger)
    {
        // Cleared first, so that a set flag afterwards can only come from this firing and not from
        // an earlier one.
        gfTriggerUseHandled = false;
        pTrigger->Fire(-1);
    }

    void StepUntil(const std::function<bool()>& done, const char* zWhat)
    {
        e2e::StepSessionUntil(m_session, done, zWhat, kAdventureSteps);
    }

    // True while no animation of the prop runs. It does not tell which end position the prop is
    // in, so the waits pair it with the door state or a frame number where that matters.
    static bool Resting(const Prop* pProp) { return !pProp->Rep()->fRunning; }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pStandIns;
    std::unique_ptr<fixtures::ScriptedRandom> m_random;
    bool m_fLevel = false;
};

TEST_F(DemoAdventureProps, TheLeverOpensTheGateThatNoClickOnTheGateOpens)
{
    Trigger* pLever = FindTrigger("lever");
    Trigger* pGate = FindTrigger("gate");
    Prop* pGateProp = AdventureProp("GATE");
    ASSERT_NE(pLever, nullptr);
    ASSERT_NE(pGate, nullptr);
    ASSERT_NE(pGateProp, nullptr);
    // The gate's trigger is inactive while the lever's is active, which is the precondition for
    // the rest of the test.
    EXPECT_EQ(pGate->ulFlags & TF_ACTIVE, 0u) << "the gate answers no click";
    EXPECT_NE(pLever->ulFlags & TF_ACTIVE, 0u);
    ASSERT_NE(pGate->Door(), nullptr);
    EXPECT_FALSE(pGate->IsDoorOpen());
    WorldServices& world = GetWorldServices();
    // The two points differ only in z, 500 and -750 world units, so the line between them runs
    // straight through the gateway at a height of 750.
    const Vector3 hall = AdventureMetres(7.25f, 1.5f, 1.0f);
    const Vector3 alcove = AdventureMetres(7.25f, 1.5f, -1.5f);
    EXPECT_FALSE(world.IsLineClear(&hall.x, &alcove.x, true)) << "the shut gate bars the alcove";

    Use(pLever);
    EXPECT_TRUE(gfTriggerUseHandled);
    // Both conditions are needed: a resting prop may still be shut, and an open door may still be
    // swinging.
    StepUntil([&] { return Resting(pGateProp) && pGate->IsDoorOpen(); }, "the gate swings open");
    EXPECT_TRUE(world.IsLineClear(&hall.x, &alcove.x, true)) << "the way to the exit is open";

    // Thrown back, the lever shuts the gate again.
    Prop* pLeverProp = AdventureProp("LEVER");
    ASSERT_NE(pLeverProp, nullptr);
    // The lever has an animation of its own, apart from the gate's, and must finish it before it
    // is thrown again.
    StepUntil([&] { return Resting(pLeverProp); }, "the lever comes to rest");
    Use(pLever);
    StepUntil([&] { return Resting(pGateProp) && !pGate->IsDoorOpen(); }, "the gate swings shut");
    EXPECT_FALSE(world.IsLineClear(&hall.x, &alcove.x, true));
}

TEST_F(DemoAdventureProps, TheWallSwitchPutsTheTorchOutAndLightsItAgain)
{
    Trigger* pSwitch = FindTrigger("torchswitch");
    ASSERT_NE(pSwitch, nullptr);
    // The torch has to be lit at the start, or the switch would work the other way round in the
    // checks below.
    ASSERT_EQ(AdventureLightOn("Torch"), 1);
    EXPECT_EQ(AdventureLightOn("Sun"), 1);
    Use(pSwitch);
    EXPECT_TRUE(gfTriggerUseHandled);
    // No step is taken between the use and this check, so the light must change within the firing
    // itself; only the plate's movement takes frames.
    EXPECT_EQ(AdventureLightOn("Torch"), 0);
    EXPECT_EQ(AdventureLightOn("Sun"), 1) << "only the light it names";
    Prop* pProp = AdventureProp("TORCHSWITCH");
    ASSERT_NE(pProp, nullptr);
    StepUntil([&] { return Resting(pProp); }, "the plate comes to rest");
    Use(pSwitch);
    EXPECT_EQ(AdventureLightOn("Torch"), 1);
}

TEST_F(DemoAdventureProps, TheTrappedChestIsDisarmedInThePanelAndItsTreasureTaken)
{
    Trigger* pChest = FindTrigger("chest");
    ASSERT_NE(pChest, nullptr);
    EXPECT_EQ(pChest->lock.iKind, LOCK_TRAP);
    EXPECT_EQ(pChest->lock.iDifficulty, 2);
    EXPECT_STREQ(pChest->zTreasureTable, "TRADER GOODS");
    ASSERT_GE(FindDropTableByName(pChest->zTreasureTable), 0) << "the demo has the table";
    // A reference into the party's record, so the changes below reach the member who works on the
    // trap.
    SkillRecord& skill = gStatus.Char[kAdventureDisarmer].Skill[kAdventureTrapSkillSlot];
    skill.fUsable = 1;
    skill.uiBase = skill.uiCurrent = 100;

    // Every draw 0: trap type 0 (devices 1 and 5), every roll succeeds.
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{0});
    Use(pChest);
    ASSERT_TRUE(gXStatus.fTrapDisarmMode) << "the trap panel opens first";
    // Passing false asks for the container without having one made, so the check does not itself
    // create what it looks for.
    EXPECT_EQ(pChest->GetContainer(false), nullptr) << "nothing is rolled before";
    m_session.Steps(2);
    for (INT32 d : {1, 5})
    {
        // The rectangle is fetched anew for each device, just before the click.
        Click(TrapDeviceScreenRect(d));
        StepUntil(
            []
            {
                // An attempt is over when the bar has stopped and the panel is back in state 0.
                // The panel being gone also counts, because the last device may close it before
                // the next look.
                const TrapPanelView v = GetTrapPanelView();
                return !v.fExists || (!v.fBarActive && v.iState == 0);
            },
            "the disarm attempt ends");
    }
    StepUntil([] { return !GetTrapPanelView().fExists; }, "the disarmed trap closes its panel");
    m_random.reset();
    EXPECT_EQ(pChest->lock.fOpened, 1);

    // The panel fired the chest: the lid lifts and the dialog shows the
    // treasure once it is up.
    StepUntil([] { return dynamic_cast<ChestDialog*>(gpMGSModalDialog) != nullptr; },
              "the chest dialog opens");
    auto* pDialog = dynamic_cast<ChestDialog*>(gpMGSModalDialog);
    ASSERT_NE(pDialog, nullptr);
    m_session.Steps(2);
    ASSERT_NE(pDialog->GetButton(ChestDialog::SELECT_ALL), nullptr) << "the dialog is made";
    // Read before anything is taken, since the dialog may be gone when the count is needed again
    // below.
    const INT32 iCount = pDialog->GetCount();
    EXPECT_GE(iCount, 2) << "the table rolls three to five items";
    const UINT32 uiBefore = gStatus.uiPartyItemCount;
    // Three pixels in from the top left corner, enough to lie inside the button.
    Click(pDialog->GetButton(ChestDialog::SELECT_ALL)->GetX() + 3,
          pDialog->GetButton(ChestDialog::SELECT_ALL)->GetY() + 3);
    for (INT32 i = 0; i < iCount && pDialog != nullptr; ++i)
        EXPECT_TRUE(pDialog->IsSelected(i)) << "item " << i << " ticked";
    Click(pDialog->GetButton(ChestDialog::TAKE_FOR_PARTY)->GetX() + 3,
          pDialog->GetButton(ChestDialog::TAKE_FOR_PARTY)->GetY() + 3);
    // With 5 items in the party's inventory and 4 in the chest, 9 are expected here.
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + static_cast<UINT32>(iCount))
        << "every item went into the party's inventory";
    // Emptied, the dialog closes for good: the chest is no longer opening.
    m_session.Steps(3);
    EXPECT_EQ(dynamic_cast<ChestDialog*>(gpMGSModalDialog), nullptr);
    EXPECT_EQ(pChest->ulFlags & TF_CONTAINER_OPENING, 0u);
    ASSERT_NE(pChest->GetContainer(false), nullptr);
    EXPECT_EQ(ItemInfoGetNumInGroup(pChest->GetContainer(false)), 1u) << "only the pile is left";

    // Used again, the empty chest shuts its lid and opens no dialog.
    Prop* pLid = AdventureProp("CHEST");
    ASSERT_NE(pLid, nullptr);
    StepUntil([&] { return Resting(pLid); }, "the lid is up");
    // The lid rests both when open and when shut, so the open frame is kept to prove below that it
    // has really moved.
    const UINT8 ubOpenFrame = pLid->Rep()->ubFrame;
    Use(pChest);
    EXPECT_TRUE(gfTriggerUseHandled);
    StepUntil([&] { return Resting(pLid) && pLid->Rep()->ubFrame != ubOpenFrame; },
              "the lid comes down");
    EXPECT_EQ(dynamic_cast<ChestDialog*>(gpMGSModalDialog), nullptr);
    // The second use must not hand out the treasure again.
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiBefore + static_cast<UINT32>(iCount));
}

class DemoAdventureLevels : public GameTest
{
  protected:
    // Waits until the screen is current and no change is pending, so a screen about to be replaced
    // does not count. It gives up silently after the step limit, which is why the test asserts the
    // screen or its results afterwards.
    void StepUntilScreen(INT32 iScreen)
    {
        for (INT32 i = 0; i < kAdventureSteps; ++i)
        {
            if (gCurrentScreen.iScreenId == iScreen && !ScreenChangePending())
                return;
            m_session.Step();
        }
    }
    // Stops at the first step that shows the screen, even with a change pending. The loading
    // screen moves on by itself, so a wait for a settled screen could miss it.
    void StepUntilEntered(INT32 iScreen)
    {
        for (INT32 i = 0; i < kAdventureSteps && gCurrentScreen.iScreenId != iScreen; ++i)
            m_session.Step();
    }

    GameSession m_session;
};

TEST_F(DemoAdventureLevels, TheHallsExitLeadsToTheSecondLevelWhereASaveAndALoadComeBack)
{
    ASSERT_EQ(m_session.Start(), "");
    m_session.Steps(3);
    ASSERT_TRUE(InitNewGameStatus());
    ResetNPCTable(); // the nodes a new game makes for its people
    PartyXChar(0)->fOccupied = 1;
    gStatus.iSelectedCharacter = 0;
    // The status, the people's nodes and the party member are set up before the level is loaded,
    // and the main game screen is asked for only once the level is there.
    ASSERT_TRUE(LoadLevel(DEMO_LEVEL_INDEX, 1, false));
    SetPendingScreen(MAIN_GAME_SCREEN);
    StepUntilScreen(MAIN_GAME_SCREEN);
    ASSERT_TRUE(MGSIsCurrent());
    ASSERT_EQ(GetCurrentLevel(), DEMO_LEVEL_INDEX);
    float at[3] = {};
    GetWorldCameraPosition(GetWorld(), at);
    // Entry 1 lies at x 3500 and z 1250; the tolerance of one unit is 2 mm.
    EXPECT_NEAR(at[0], 7 * kAdventureUnits, 1.0f) << "the hall's entry 1";
    EXPECT_NEAR(at[2], 2.5f * kAdventureUnits, 1.0f);

    // The party walks into the exit's ring at the back of the alcove.
    Trigger* pExit = FindTrigger("hallexit");
    ASSERT_NE(pExit, nullptr);
    EXPECT_STREQ(pExit->m_pacRecipients, "SPF01");
    // The exit is set off by position and not by a click: with walk mode on, the camera is put at
    // the trigger's own position and the following steps let the game notice it.
    gfWalkMode = 1;
    const Vector3 ring = pExit->position;
    const float position[3] = {ring.x, ring.y, ring.z};
    SetWorldCameraPosition(GetWorld(), position);
    // The loading screen is awaited first, because the main game screen is still current here and
    // a wait for it alone would return at once.
    StepUntilEntered(LEVEL_LOADING_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), LEVEL_LOADING_SCREEN);
    StepUntilScreen(MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    ASSERT_EQ(GetCurrentLevel(), DEMO_SECOND_LEVEL_INDEX);
    ASSERT_NE(GetWorld(), nullptr);
    ASSERT_NE(GetSkyWorld(), nullptr) << "the garden lies under its sky";
    GetWorldCameraPosition(GetWorld(), at);
    EXPECT_NEAR(at[0], 7 * kAdventureUnits, 1.0f) << "at the second level's entry 1";
    // The x is the same as at the hall's entry, so it is z, now 750 instead of 1250, that tells
    // the two places apart.
    EXPECT_NEAR(at[2], 1.5f * kAdventureUnits, 1.0f);
    // Copied because the array is filled again after the load.
    const float entry[3] = {at[0], at[1], at[2]};

    // A save there, a walk, and the load brings the party back to it.
    gNextScreen.iOperation = PLEASE_WAIT_SAVE;
    // The request is filled in before the screen change is asked for, since operation, level and
    // file name are handed over through this shared structure.
    gNextScreen.iLevelId = 0;
    std::snprintf(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s", "Garden");
    SetPendingScreen(LEVEL_LOADING_SCREEN);
    StepUntilEntered(LEVEL_LOADING_SCREEN);
    StepUntilScreen(MAIN_GAME_SCREEN);
    ASSERT_TRUE(FileExistsOnDisk("Saves\\Garden.KGM"));
    EXPECT_EQ(GetSaveGameLevel("Garden"), DEMO_SECOND_LEVEL_INDEX);
    // Far from the entry at (3500, 750): x and z are both 5000, so a load that left the party
    // where it was would fail the checks below.
    const float elsewhere[3] = {10 * kAdventureUnits, entry[1], 10 * kAdventureUnits};
    SetWorldCameraPosition(GetWorld(), elsewhere);
    m_session.Steps(2);

    gNextScreen.iOperation = PLEASE_WAIT_LOAD;
    // The level to load comes from the saved game itself, not from the level the party is in.
    gNextScreen.iLevelId = GetSaveGameLevel("Garden");
    std::snprintf(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s", "Garden");
    SetPendingScreen(LEVEL_LOADING_SCREEN);
    StepUntilEntered(LEVEL_LOADING_SCREEN);
    StepUntilScreen(MAIN_GAME_SCREEN);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    EXPECT_EQ(GetCurrentLevel(), DEMO_SECOND_LEVEL_INDEX);
    ASSERT_NE(GetWorld(), nullptr);
    GetWorldCameraPosition(GetWorld(), at);
    // Compared almost exactly, without the one unit allowed above, because a saved position should
    // come back as it was written.
    EXPECT_FLOAT_EQ(at[0], entry[0]) << "where the party stood at the save";
    EXPECT_FLOAT_EQ(at[2], entry[2]);
    // This fixture has no TearDown of its own, so the test unloads the level and then the sky
    // before it shuts the session down.
    ASSERT_TRUE(UnloadLevel(""));
    UnloadSky();
    m_session.Shutdown();
    m_builtButNotBuilt.clear();
}
} // namespace
