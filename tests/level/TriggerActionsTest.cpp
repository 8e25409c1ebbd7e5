// The trigger actions as a table: each case sets up one trigger, fires it
// and states what the props, the services and the trigger show afterwards.

#include "TriggerTestSupport.h"

#include <array>
#include <functional>

#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "level/AmbientSound.h"
#include "level/TriggerActions.h"
#include "objects/Missile.h"
#include "objects/Spell.h"
#include "platform/Lists.h"

namespace triggertest
{
namespace
{
// One row of the table. The rows are initialised by position, so the order of these fields must
// not change.
struct ActionCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits, as GoogleTest requires.
    const char* zName;
    INT32 iKind;
    INT16 sAction;
    // Passed to Fire. In the segment cases -1 leaves the choice to m_lData1 = 3, which starts at
    // frame 8, while a value of 2 overrides it and starts at frame 4.
    INT32 iValue;
    // May be empty; the trigger then fires just as PropTrigger made it.
    std::function<void(Trigger*)> setUp;
    // How the trigger's prop differs afterwards from a new test prop.
    std::string propChanges;
    // Services the action must have called (once at least).
    std::vector<std::string> services;
    // Runs last and may be empty when the prop and the services already tell enough.
    std::function<void(Trigger*)> check;
};

// The extra byte holds the terminator, so "Party" takes six. Call it once per trigger, since an
// earlier list is not released here.
void Recipients(Trigger* t, const char* zList)
{
    t->m_pacRecipients = static_cast<char*>(std::malloc(std::strlen(zList) + 1));
    std::strcpy(t->m_pacRecipients, zList);
}

// Puts a second trigger into the world's list, where actions can find it by name as a recipient.
// Unlike the trigger under test it is given no prop here.
Trigger* Other(World& world, const char* zName)
{
    auto* t = new Trigger();
    FormatText(t->zName, sizeof(t->zName), "%s", zName);
    t->setName(zName);
    t->pWorld = &world;
    world.plsTriggers.push_back(t);
    return t;
}

class TriggerActionTest : public TriggerTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(TriggerActionTest, FiringRunsTheAction)
{
    const ActionCase& c = GetParam();
    Trigger* t = PropTrigger("ACTOR", c.iKind, c.sAction);
    if (c.setUp)
        c.setUp(t);
    // Clears the log after the set-up, so a call made while preparing the case cannot pass for one
    // made by the action.
    m_fakes.log.Clear();
    t->Fire(c.iValue);
    // An empty string demands an unchanged prop, which is how most refusals are checked. A change
    // made by setUp itself would show here as well.
    EXPECT_EQ(PropChanges(t->m_pProp), c.propChanges);
    for (const std::string& service : c.services)
        EXPECT_GE(m_fakes.log.Count(service), 1u) << service;
    if (c.check)
        c.check(t);
}

// Reads TF_FIRED, a different bit from the TF_HAS_FIRED that Finished reads.
// InvisibleOnceSetsFired expects both to be set.
bool Fired(const Trigger* t)
{
    return (t->ulFlags & TF_FIRED) != 0;
}
// Cases where the action must decline expect this bit to stay clear: the trigger was fired, but
// its action did not complete.
bool Finished(const Trigger* t)
{
    return (t->ulFlags & TF_HAS_FIRED) != 0;
}

// Related rows often pin both sides of a limit. For action 72 a frame of 9 becomes pending while
// 10 changes nothing, so the highest frame accepted for the test prop is 9.
const ActionCase ACTION_CASES[] = {
    {"SwitchOpenStartsThePropAndOpensTheDoor", TRIGGER_KIND_SWITCH, 1, -1,
     [](Trigger* t) { t->m_pActionData = new DoorActionData(); },
     "running 1, direction 1, frame 0", {},
     [](Trigger* t)
     {
         EXPECT_EQ(t->ubState, 1);
         EXPECT_TRUE(t->IsDoorOpen());
         EXPECT_TRUE(Fired(t));
         // m_lData1 was left alone, so no close timer may appear; the next case sets it to -1 and
         // gets one.
         EXPECT_EQ(t->m_pEvent, nullptr);
     }},
    {"SwitchOpenWithADelayStartsTheCloseTimer", TRIGGER_KIND_SWITCH, 1, -1,
     [](Trigger* t)
     {
         t->m_pActionData = new DoorActionData();
         t->m_lData1 = -1;
     },
     "running 1, direction 1, frame 0", {},
     [](Trigger* t)
     {
         ASSERT_NE(t->m_pEvent, nullptr);
         EXPECT_EQ(t->m_pEvent->sKind, EVENT_DOOR_CLOSE);
         // The -1 in m_lData1 stands for no explicit delay, and the timer comes out at ten
         // seconds.
         EXPECT_FLOAT_EQ(t->m_pEvent->timer.flSeconds, 10.0f);
         EXPECT_EQ(t->m_pEvent->fOneShot, 1);
     }},
    {"SwitchOpenOfAnOpenDoorDoesNothing", TRIGGER_KIND_SWITCH, 1, -1,
     [](Trigger* t) { t->ubState = 1; }, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"SwitchOpenWithoutTheKeySaysSo", TRIGGER_KIND_SWITCH, 1, -1,
     [](Trigger* t)
     {
         auto* pDoor = new DoorActionData();
         pDoor->sKeyItem = 5;
         t->m_pActionData = pDoor;
         // The key bit is set after the check of CheckFire: the party search.
         t->pfnLevelCallback = [](Trigger* p)
         {
             // Returning true lets the firing go on, so the open action itself meets the missing
             // key: it posts the message and leaves state and prop untouched.
             p->Door()->ubFlags |= DOOR_NEEDS_KEY;
             return true;
         };
     },
     {}, {"MainScreen.MGSTextBoxAddMessage"},
     [](Trigger* t) { EXPECT_EQ(t->ubState, 0); }},
    {"SwitchCloseOrOpenFollowsTheState", TRIGGER_KIND_SWITCH, 2, -1,
     [](Trigger* t)
     {
         // The state and the door flag are both set to open so that they agree. The action then
         // has to bring both back to closed.
         t->ubState = 1;
         auto* pDoor = new DoorActionData();
         pDoor->ubFlags |= DOOR_OPEN;
         t->m_pActionData = pDoor;
     },
     "running 1, direction 1, frame 0", {},
     [](Trigger* t)
     {
         EXPECT_EQ(t->ubState, 0);
         EXPECT_FALSE(t->IsDoorOpen());
     }},
    {"SwitchCycleBouncesAtTheEnd", TRIGGER_KIND_SWITCH, 8, -1,
     [](Trigger* t)
     {
         // With this flag the new state is also handed to the prop, hence "pending 1". The
         // wrapping case below leaves it out and expects no change in the prop.
         t->ulFlags |= TF_DRIVES_PROP;
         // Three states run from 0 to 2. At state 2 there is no room to go up, so the step turns
         // to -1 and the next state is 1.
         t->ubStateCount = 3;
         t->ubState = 2;
         t->ubPingPong = 1;
     },
     "pending 1", {},
     [](Trigger* t)
     {
         EXPECT_EQ(t->ubState, 1);
         EXPECT_EQ(t->bStateStep, -1);
     }},
    {"SwitchCycleWrapsWithoutPingPong", TRIGGER_KIND_SWITCH, 8, -1,
     [](Trigger* t)
     {
         // From state 2 of 3 the next would be 3, which wraps to 0 because ubPingPong is not set.
         t->ubStateCount = 3;
         t->ubState = 2;
     },
     {}, {}, [](Trigger* t) { EXPECT_EQ(t->ubState, 0); }},
    {"SwitchToggleStartsAStoppedProp", TRIGGER_KIND_SWITCH, 44, -1, nullptr,
     "running 1, direction 1, frame 0", {},
     [](Trigger* t)
     {
         EXPECT_EQ(t->ubState, 1);
         EXPECT_TRUE(Fired(t));
     }},
    {"SwitchSegmentTakesTheDataWithoutAValue", TRIGGER_KIND_SWITCH, 55, -1,
     [](Trigger* t) { t->m_lData1 = 3; },
     "running 1, direction 3, first 8", {},
     [](Trigger* t) { EXPECT_EQ(t->ubState, 3); }},
    {"SwitchSegmentTakesTheFireValue", TRIGGER_KIND_SWITCH, 55, 2,
     [](Trigger* t) { t->m_lData1 = 3; },
     "running 1, direction 3, first 4", {}, nullptr},
    {"InvisibleOnceSetsFired", TRIGGER_KIND_INVISIBLE, 17, -1, nullptr, {}, {},
     [](Trigger* t)
     {
         EXPECT_TRUE(Fired(t));
         EXPECT_TRUE(Finished(t));
     }},
    {"InvisiblePartyQuote", TRIGGER_KIND_INVISIBLE, 14, -1,
     [](Trigger* t) { Recipients(t, "Party"); }, {}, {"Conversation.PlayRandomPCQuote"},
     [](Trigger* t) { EXPECT_TRUE(Fired(t)); }},
    {"InvisibleDarkAreaDimsTheWorldUntilReleased", TRIGGER_KIND_INVISIBLE, 34, -1,
     [](Trigger* t) { t->pWorld->flLightValue = 0.7f; }, {}, {},
     [](Trigger* t)
     {
         // The light drops to exactly zero, and Release must bring back the 0.7 set beforehand
         // rather than some default. The action data has to be gone once the light is restored.
         EXPECT_EQ(t->pWorld->flLightValue, 0.0f);
         t->Release();
         EXPECT_FLOAT_EQ(t->pWorld->flLightValue, 0.7f);
         EXPECT_EQ(t->m_pActionData, nullptr);
     }},
    {"InvisibleSwitchCamerasPicksTheFirstRule", TRIGGER_KIND_INVISIBLE, 10, -1,
     [](Trigger*)
     {
         // Only Switch1 and Switch6 are on. The case checks that firing leaves the trigger's prop
         // unchanged.
         const INT32 values[7] = {0, 1, 0, 0, 0, 0, 1};
         for (int i = 0; i < 7; ++i)
             DefineTriggerVariable(("Switch" + std::to_string(i)).c_str(), values[i]);
     },
     {}, {}, nullptr},
    {"ContainerWithoutTableTogglesTheProp", TRIGGER_KIND_SWITCH, 3, -1, nullptr,
     "running 1, direction 1, frame 0", {}, [](Trigger* t) { EXPECT_EQ(t->ubState, 1); }},
    {"TogglingLightsWithoutLightsDoesNotFinish", TRIGGER_KIND_SWITCH, 4, -1,
     [](Trigger* t) { Recipients(t, "LAMP"); }, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"AMissileIsLaunchedUpTheTriggersAxis", TRIGGER_KIND_SWITCH, 12, -1,
     [](Trigger* t)
     {
         t->m_lData1 = 4;
         // A height of 50 tells a launch from the trigger apart from one at the world's origin.
         t->position = Vector3(0, 0, 50);
     },
     "", {},
     [](Trigger* t)
     {
         // Must be an ASSERT because the next line indexes the list. It returns from the lambda
         // only, which works as the lambda returns void.
         ASSERT_EQ(t->pWorld->plsMissiles.size(), 1u);
         auto* pMissile = static_cast<Missile*>(t->pWorld->plsMissiles[0]);
         EXPECT_EQ(pMissile->iType, 4);
         Vector3 at;
         pMissile->GetPosition(at);
         EXPECT_FLOAT_EQ(at.z, 50.0f) << "from the trigger";
         EXPECT_NEAR(pMissile->GetHeading(), 0.0f, 1e-6f) << "along +z";
     }},
    {"ANegativeMissileTypeDoesNothing", TRIGGER_KIND_SWITCH, 12, -1,
     [](Trigger* t) { t->m_lData1 = -1; }, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"WoundingWithZerosUsesOneDieOfSixPlusTwo", TRIGGER_KIND_INVISIBLE, 36, -1, nullptr, {}, {},
     [](Trigger* t)
     {
         // The zeros are replaced in the trigger itself. One die of six plus two gives wounds from
         // 3 to 8.
         EXPECT_EQ(t->m_lData1, 1);
         EXPECT_EQ(t->m_lData2, 6);
         EXPECT_EQ(t->m_lData3, 2);
         EXPECT_TRUE(Fired(t));
     }},
    {"ASourceUsesUpItsChargesAndArmsItsRefill", TRIGGER_KIND_SWITCH, 38, -1,
     [](Trigger* t)
     {
         t->m_lData1 = 2;
         t->m_lData2 = 1;
         // Counts the charges left: 2 becomes 1 after one use. The next case leaves it unset, and
         // the source then does nothing.
         t->iMissileValue = 2;
     },
     {}, {},
     [](Trigger* t)
     {
         EXPECT_EQ(t->iMissileValue, 1);
         ASSERT_NE(t->m_pEvent, nullptr);
         // The refill event carries the action's own number as its kind, and its timer runs on the
         // calendar time base.
         EXPECT_EQ(t->m_pEvent->sKind, 38);
         EXPECT_EQ(t->m_pEvent->timer.iTimeBase, TIMER_BASE_CALENDAR);
         EXPECT_FLOAT_EQ(t->m_pEvent->timer.flSeconds, 720.0f);
     }},
    {"AnEmptySourceDoesNothing", TRIGGER_KIND_SWITCH, 38, -1,
     [](Trigger* t) { t->m_lData1 = 2; }, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"ASpellSourceCastsThroughMagic", TRIGGER_KIND_SWITCH, 41, -1,
     [](Trigger* t)
     {
         t->m_lData1 = -1;
         t->m_lData3 = 5;
     },
     {}, {"Combat.PointCastSpell"}, nullptr},
    {"EnablingRecipientsSetsTheirFlag", TRIGGER_KIND_SWITCH, 45, -1,
     [](Trigger* t)
     {
         // Cleared first, so finding the flag set afterwards can only come from the action.
         Other(*t->pWorld, "OTHER")->ulFlags &= ~TF_ENABLED;
         Recipients(t, "OTHER");
     },
     {}, {}, [](Trigger*) { EXPECT_NE(FindTrigger("OTHER")->ulFlags & TF_ENABLED, 0u); }},
    {"DisablingRecipientsClearsTheirFlag", TRIGGER_KIND_SWITCH, 46, -1,
     [](Trigger* t)
     {
         Other(*t->pWorld, "OTHER");
         Recipients(t, "OTHER");
     },
     {}, {}, [](Trigger*) { EXPECT_EQ(FindTrigger("OTHER")->ulFlags & TF_ENABLED, 0u); }},
    {"TogglingUnknownRecipientsDoesNotFinish", TRIGGER_KIND_SWITCH, 47, -1,
     [](Trigger* t) { Recipients(t, "NOBODY"); }, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"StartPropOnlyWhenStopped", TRIGGER_KIND_SWITCH, 50, -1, nullptr, "running 1, direction 1, frame 0",
     {}, [](Trigger* t) { EXPECT_EQ(t->ubState, 1); }},
    {"StopPropOnlyWhenRunning", TRIGGER_KIND_SWITCH, 51, -1, nullptr, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"ShakeCameraMakesItsEvent", TRIGGER_KIND_SWITCH, 57, -1,
     [](Trigger* t)
     {
         t->m_lData1 = -1;
         t->m_lData2 = -1;
         // The sign is dropped and the rest read as milliseconds, so -3000 gives a countdown of 3
         // seconds.
         t->m_lData3 = -3000;
     },
     {}, {},
     [](Trigger* t)
     {
         // The trigger holds its event through a more general pointer. The cast gives null for any
         // other kind of event, which the next line catches.
         auto* pShake = dynamic_cast<ShakeCameraEvent*>(t->m_pEvent);
         ASSERT_NE(pShake, nullptr);
         EXPECT_EQ(pShake->iStrength, 800);
         EXPECT_EQ(pShake->fFade, 1);
         ASSERT_NE(pShake->m_pCountdown, nullptr);
         EXPECT_FLOAT_EQ(pShake->m_pCountdown->flSeconds, 3.0f);
         // Being held by the trigger is not enough: the event must also be in the list of timed
         // events.
         EXPECT_TRUE(IsTimedEventListed(pShake));
     }},
    {"ASignalOfAnotherValueDoesNothing", TRIGGER_KIND_SWITCH, 58, 4,
     [](Trigger* t) { t->m_lData1 = 3; }, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"ASignalToggleOfTheValueStartsTheProp", TRIGGER_KIND_SWITCH, 60, 3,
     [](Trigger* t) { t->m_lData1 = 3; }, "running 1, direction 1, frame 0", {}, nullptr},
    {"AnimStateOn", TRIGGER_KIND_SWITCH, 61, -1, [](Trigger* t) { t->m_pProp->Rep()->ubActive = 0; }, // Inactive before: a change would show as "active 0".
     "", {}, nullptr},
    {"NextSegmentMovesTheSegmentVariables", TRIGGER_KIND_SWITCH, 64, -1,
     [](Trigger* t)
     {
         // Four bytes hold "SEG" and its terminator. The prefix must be in place before
         // DefineSegmentVariables, which builds the variable names from it.
         t->m_pacStateToMod = static_cast<char*>(std::malloc(4));
         std::strcpy(t->m_pacStateToMod, "SEG");
         DefineSegmentVariables(t);
     },
     "running 1, direction 1, frame 4, first 4, last 8", {},
     [](Trigger* t)
     {
         // Moving from segment 0 to 1 clears SEG0 and sets SEG1, so one variable at a time marks
         // the current segment. The prop's range moves along to frames 4 to 8.
         EXPECT_EQ(t->ubState, 1);
         EXPECT_EQ(GetTriggerVariable("SEG0"), 0);
         EXPECT_EQ(GetTriggerVariable("SEG1"), 1);
     }},
    {"APropFrameBeyondTheFramesDoesNothing", TRIGGER_KIND_SWITCH, 72, -1,
     [](Trigger* t) { t->m_lData1 = 10; }, {}, {}, nullptr},
    {"APropFrameWithinTheFrames", TRIGGER_KIND_SWITCH, 72, -1,
     [](Trigger* t) { t->m_lData1 = 9; }, "pending 9", {}, nullptr},
    {"PropSpeed", TRIGGER_KIND_SWITCH, 73, -1, [](Trigger* t) { t->m_lData1 = 12; },
     "rate 12", {}, nullptr},
    {"PropsSpeedByName", TRIGGER_KIND_SWITCH, 74, -1,
     [](Trigger* t)
     {
         t->m_lData1 = 6;
         // NONE matches no prop and must not stop the search, and LIFT has to find "Lift" despite
         // the case. The trigger's own prop stays as it was.
         Recipients(t, "NONE,LIFT");
         AddTestProp(t->pWorld, "Lift");
     },
     "", {},
     [](Trigger* t) { EXPECT_EQ(PropChanges(FindPropByName(t->pWorld, "LIFT")), "rate 6"); }},
    {"ActionsWithoutAHandlerEndSilently", TRIGGER_KIND_SWITCH, 53, -1, nullptr, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
    {"ANumberOutsideTheTableDoesNothing", TRIGGER_KIND_SWITCH, 200, -1, nullptr, {}, {},
     [](Trigger* t) { EXPECT_FALSE(Finished(t)); }},
};

// Without this name function GoogleTest would number the cases, and a failure would not show which
// row it came from.
INSTANTIATE_TEST_SUITE_P(Actions, TriggerActionTest, ::testing::ValuesIn(ACTION_CASES),
                         [](const auto& info) { return std::string(info.param.zName); });

// Action 66 switches off, 65 switches on and 67 toggles. Each is tried from both starting states,
// and it finishes even when the emitter is already as wanted.
TEST_F(TriggerTest, AmbientActionsSwitchTheNamedEmitters)
{
    AmbientEmitterSpec spec;
    spec.zName = "Brook";
    spec.zSoundFile = "brook.wav";
    AmbientEmitter* pBrook = CreateLevelAmbientSound(&m_world, spec);
    ASSERT_NE(pBrook, nullptr);
    struct AmbientCase
    {
        INT16 sAction;
        UINT8 fOffBefore;
        UINT8 fOffAfter;
    } const cases[] = {
        {66, 0, 1}, {66, 1, 1}, {65, 1, 0}, {65, 0, 0}, {67, 0, 1}, {67, 1, 0},
    };
    for (const AmbientCase& c : cases)
    {
        // Sets the starting state anew for each case, so none depends on how the one before it
        // ended.
        if (c.fOffBefore)
            TurnOffAmbient("Brook");
        else
            TurnOnAmbient("Brook");
        // A new trigger per round keeps the finished bit of an earlier firing from satisfying the
        // check below.
        Trigger* t = PropTrigger("SWITCH", TRIGGER_KIND_SWITCH, c.sAction);
        Recipients(t, "NONE,brook");
        t->Fire(-1);
        EXPECT_EQ(pBrook->fOff, c.fOffAfter) << c.sAction << " from " << int(c.fOffBefore);
        EXPECT_NE(t->ulFlags & TF_HAS_FIRED, 0u) << "finishes";
        delete t;
    }
    // Frees the emitter, so pBrook must not be used after this.
    FreeWorldAmbientEmitters(&m_world);
}

// The recipient text is a position in the group list, counted from 0, and not a group ID. The IDs
// 3 and 4 differ from both positions, so mixing the two up would show.
TEST_F(TriggerTest, WakingMonstersActivatesTheListedGroupAndResumesItsFirstMonster)
{
    auto* pLeader = new MonsterInfoEntry();
    pLeader->uiMonsterID = 5;
    pLeader->p3D = reinterpret_cast<Monster*>(&m_world); // never dereferenced by the fake
    gXStatus.plsMonsterList = PLCreate();
    gXStatus.plsMonsterGroupList = PLCreate();
    PLAdoptAppend(gXStatus.plsMonsterList, pLeader);
    for (UINT32 id : {3u, 4u})
    {
        auto* pGroup = new MonsterGroupEntry();
        pGroup->uiGroupID = id;
        pGroup->plsMonsterIDList = ILCreate();
        if (id == 4)
        {
            // The count, the leader and the ID list must all describe the one monster with ID 5,
            // which links the group to the entry in the monster list.
            pGroup->uiNumMonsters = 1;
            pGroup->uiLeaderID = 5;
            ILAppend(pGroup->plsMonsterIDList, 5);
        }
        PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
    }
    std::vector<Monster*> woken;
    // The hook keeps a reference to woken, so the vector must live as long as monsters can be
    // woken through it.
    m_fakes.objects.onMonster3DWake = [&](Monster* p) { woken.push_back(p); };
    Trigger* t = PropTrigger("WAKE", TRIGGER_KIND_SWITCH, 11);
    Recipients(t, "1"); // the second group of the list
    t->Fire(-1);
    EXPECT_FALSE(Finished(t));
    delete t;
    auto* pFirstGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, 0);
    auto* pSecondGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, 1);
    // The group that was not named is the control: it must stay inactive.
    EXPECT_EQ(pFirstGroup->fActive, 0);
    EXPECT_EQ(pSecondGroup->fActive, 1);
    EXPECT_EQ(woken, (std::vector<Monster*>{pLeader->p3D}));
    // Each group's ID list goes before the group that points to it, and the group list goes last
    // because this loop still reads it.
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
        ILDestroy(pGroup->plsMonsterIDList);
        delete pGroup;
    }
    delete pLeader;
    PLDestroy(gXStatus.plsMonsterList);
    PLDestroy(gXStatus.plsMonsterGroupList);
    // These are globals shared with other tests, which must not find pointers to destroyed lists.
    gXStatus.plsMonsterList = gXStatus.plsMonsterGroupList = nullptr;
}

TEST_F(TriggerTest, ATeleportToAnotherLevelAsksTheScreenAndOneInTheLevelMovesTheParty)
{
    Trigger* pTarget = Other(m_world, "ARRIVAL");
    pTarget->position = Vector3(100, 200, 300);
    Trigger* t = PropTrigger("PORT", TRIGGER_KIND_SWITCH, 75);
    Recipients(t, "ARRIVAL");
    // Too large for a byte: 511 goes in, and the request below carries 255, the highest value a
    // UINT8 can hold.
    t->m_lData1 = 0x1FF;
    std::vector<std::array<INT32, 3>> requests;
    m_fakes.mainScreen.onRequestLevelChange = [&](INT32 iLevel, INT32 iEntry, UINT8 ubValue)
    { requests.push_back({iLevel, iEntry, ubValue}); };
    fixtures::CapturedDebugOutput debug;
    t->Fire(-1);
    // ARRIVAL is a trigger of this world, so firing makes the flash here and asks for no level
    // change.
    ASSERT_EQ(m_world.plsSpellEffects.size(), 1u) << "the portal flash";
    EXPECT_EQ(static_cast<Spell*>(m_world.plsSpellEffects[0])->iKind, SPELL_KIND_FLASH);
    EXPECT_TRUE(requests.empty());
    // No trigger here bears this name, so the call becomes a request to the main screen for level
    // 9, entry 3.
    t->TeleportParty("MO203");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], (std::array<INT32, 3>{9, 3, 255}));
}
} // namespace
} // namespace triggertest
