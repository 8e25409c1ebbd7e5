/*
 * Carries out the action a trigger has already chosen. The choice runs in two stages:
 * RunSpecialAction looks at the trigger's kind and number, and where it answers PassOn the general
 * handler, RunGeneralAction, decides by number alone. Handlers share no object of their own; they
 * read the trigger's m_lData values and recipient names and leave their results in its ubState,
 * ulFlags and m_pEvent. Work that outlasts the call is handed to a timed event. The ActionResult
 * tells the caller whether anything was done.
 */
#include "level/TriggerActions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "level/Levels.h"
#include "level/TimedEvent.h"
#include "level/Trigger.h"
#include "level/AmbientSound.h"
#include "level/Prop.h"
#include "level/TriggerVariables.h"
#include "objects/AnimObj.h"
#include "objects/Missile.h"
#include "objects/PathAI.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/dvLight.h"
#include "render/dvParticle.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"

namespace
{
// Multiplier from the milliseconds held in trigger data to the seconds that timers take: 70 ms
// becomes 0.07 s.
constexpr float MILLISECONDS = 0.001f;
constexpr float DEFAULT_DOOR_SECONDS = 10.0f;
constexpr float HARMFUL_PERIOD_SECONDS = 0.5f;
constexpr float DEFAULT_BURST_MS = 10000.0f;
constexpr float DEFAULT_SHAKE_PERIOD_MS = 70.0f;
constexpr INT32 DEFAULT_SHAKE_STRENGTH = 800;
// Seconds of calendar time per unit of m_lData2 in Source: a value of 5 gives 3600 seconds.
constexpr float SOURCE_REFILL_SECONDS = 720.0f;
constexpr float MISSILE_TARGET_REACH = 100.0f;
constexpr INT32 MISSING_KEY_BUFFER = 3;
constexpr UINT32 MISSING_KEY_PALETTE = 15;
constexpr UINT32 SPELL_POINTS_TEXT = 1826;
constexpr const char* FOUNTAIN_SOUND = "Data\\Sound\\misc\\fountain_magic.wav";
// Indexed with the action number minus 40, so the order must follow the action numbers: action 41
// takes entry 1, which is 12.
constexpr UINT32 SOURCE_SPELLS[] = {69, 12, 42, 68}; // actions 40 to 43
constexpr INT16 ACTION_CURING_SOURCE = 43;
constexpr INT32 CAMERA_SWITCH_COUNT = 7;
constexpr INT32 PARTY_QUOTE_KINDS[2] = {27, 64};
constexpr INT32 CHEST_QUOTE_KINDS[2] = {45, 64};
constexpr const char* PARTY_RECIPIENT = "party";
// Stands in m_lData1 of a source and switches off both the check and the countdown of its
// remaining uses.
constexpr INT32 UNLIMITED_USES = -1;
// A trigger's missiles fly at the table's own speed, end when done, and
// reach as far as a level goes.
constexpr float TRIGGER_MISSILE_SPEED = 0.0f;
constexpr INT32 TRIGGER_MISSILE_LAUNCH_WORD = 1;
constexpr float TRIGGER_MISSILE_RANGE = 50000.0f;

enum LightMode
{
    LIGHTS_TOGGLE = 0,
    LIGHTS_ON = 1,
    LIGHTS_OFF = 2,
};

// Walks a trigger's recipient names.
template <typename F> void ForEachRecipient(const Trigger* t, F&& f)
{
    if (t->m_pacRecipients == nullptr)
        return;
    // NextListName moves a writable cursor through the text, so it works on a copy and the
    // trigger's own list stays as it was.
    std::string list(t->m_pacRecipients);
    char* pCursor = list.data();
    // One buffer serves every name, so a callback that wants to keep a name must copy it, as
    // RandomTeleport does.
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
        f(zName);
}

UINT32 RecipientCount(const Trigger* t)
{
    UINT32 uiCount = 0;
    ForEachRecipient(t, [&](const char*) { ++uiCount; });
    return uiCount;
}

bool PropRunning(Trigger* t)
{
    // A trigger without a prop counts as not running, so this may be asked before the prop has
    // been checked.
    return t->m_pProp != nullptr && t->m_pProp->Rep()->fRunning != 0;
}

bool RequireProp(const Trigger* t)
{
    if (t->m_pProp != nullptr && t->m_bRepType == TRIGGER_REP_PROP)
        return true;
    // The assertion names the trigger, and the false result lets the caller leave before it
    // touches m_pProp.
    srAssertFail("m_pProp && m_bRepType == TRIGGER_REP_PROP", __FILE__, __LINE__, t->zName);
    return false;
}

void SetDoorOpenBit(Trigger* t, bool fOpen)
{
    // Triggers without door data are left alone, so the switch handlers can call this for any
    // trigger.
    if (DoorActionData* pDoor = t->Door(); pDoor != nullptr)
    {
        if (fOpen)
            pDoor->ubFlags |= DOOR_OPEN;
        else
            pDoor->ubFlags &= static_cast<UINT8>(~DOOR_OPEN);
    }
}

// "Toggle the door": the state flips and the interface follows it.
void ToggleDoor(Trigger* t)
{
    // Any state other than 0 goes to 0, so this is a flip between two states and not a step: 0
    // becomes 1, 1 becomes 0, and 3 would also become 0.
    t->ubState = t->ubState != 0 ? 0 : 1;
    t->MatchInterface();
}

// The door key check of actions 1 and 44: false when the key is missing.
bool PartyHasDoorKey(Trigger* t)
{
    DoorActionData* pDoor = t->Door();
    // Three cases pass without a search: no door data, a door that needs no key, and a door whose
    // key item is -1.
    if (pDoor == nullptr || (pDoor->ubFlags & DOOR_NEEDS_KEY) == 0 || pDoor->sKeyItem == -1)
        return true;
    if (!PartyFindItem(pDoor->sKeyItem, nullptr, nullptr, 0, nullptr))
    {
        std::u16string text;
        // The message box takes 16-bit characters. The text is plain ASCII, so widening it one
        // character at a time is exact.
        for (const char* p = MISSING_KEY_TEXT; *p != '\0'; ++p)
            text.push_back(static_cast<char16_t>(*p));
        GetMainScreenServices().MGSTextBoxAddMessage(MISSING_KEY_PALETTE, text.c_str(),
                                                     MISSING_KEY_BUFFER, -1, false);
        return false;
    }
    // The door stops needing its key after the first success, so later uses pass at the test above
    // without looking for the item again.
    pDoor->ubFlags &= static_cast<UINT8>(~DOOR_NEEDS_KEY);
    return true;
}

void StartCloseTimer(Trigger* t)
{
    // Zero means that the door does not close by itself.
    if (t->m_lData1 == 0)
        return;
    // A running close event is restarted instead of joined by a second one, so reopening the door
    // gives it the full time again.
    if (t->m_pEvent != nullptr && IsTimedEventListed(t->m_pEvent))
    {
        RestartTimedEvent(t->m_pEvent);
        return;
    }
    // This value is in whole seconds, unlike the millisecond values of other actions: 25 waits 25
    // seconds, and any negative value waits 10.
    const float flSeconds = t->m_lData1 < 0 ? DEFAULT_DOOR_SECONDS : static_cast<float>(t->m_lData1);
    StartTriggerEvent(t, EVENT_DOOR_CLOSE, flSeconds, true);
}

// ---- special handlers of switch triggers -----------------------------------------

ActionResult SwitchOpen(Trigger* t)
{
    // Opens only from state 0 with the prop at rest. The key is checked afterwards, so using a
    // door that is open or moving brings up no message about a key.
    if (t->GetProp() == nullptr || t->ubState != 0 || PropRunning(t))
        return ActionResult::Nothing;
    if (!PartyHasDoorKey(t))
        return ActionResult::Nothing;
    t->m_pProp->StartAnimation(true, true);
    t->ubState = 1;
    t->SetInterfaceOpen(true);
    t->ulFlags |= TF_FIRED;
    SetDoorOpenBit(t, true);
    StartCloseTimer(t);
    return ActionResult::Finished;
}

ActionResult SwitchCloseOrOpen(Trigger* t)
{
    // Works in both directions, so only a moving prop stops it. Neither the key check nor the
    // close timer of SwitchOpen belongs to this action.
    if (t->GetProp() == nullptr || PropRunning(t))
        return ActionResult::Nothing;
    t->m_pProp->StartAnimation(true, true);
    // Taken from the old state before the next line overwrites it; the interface and the door bit
    // below must get the same direction.
    const bool fOpen = t->ubState == 0;
    t->ubState = fOpen ? 1 : 0;
    t->SetInterfaceOpen(fOpen);
    t->ulFlags |= TF_FIRED;
    SetDoorOpenBit(t, fOpen);
    return ActionResult::Finished;
}

// The prop shows the trigger's state. The parts of a rigid-parts object
// step their one-point-a-step paths the way the state went (a state that
// wraps to 0 steps on round the path's loop); the frame follows the first
// part's path, since the scene places parts at the prop's frame.
void ShowStateOnProp(Trigger* t)
{
    // Used without a check, so callers must have passed RequireProp first, as SwitchCycle does.
    Prop* pProp = t->m_pProp;
    AnimObj* pao = pProp->GetAnimObject();
    PathAI* pFirst = nullptr;
    if (pao != nullptr && AnimObjKind(pao) == ANIMOBJ_RIGID_PARTS)
    {
        // Only the sign of the step counts here: each path moves one point, whatever the size of
        // bStateStep.
        const INT8 bDirection = t->bStateStep < 0 ? -1 : 1;
        const UINT8 ubParts = AnimObjMeshCount(pao, PROP_LOD);
        for (UINT8 k = 0; k < ubParts; ++k)
        {
            PathAI* pPath = AnimObjGetLODEntry(pao, PROP_LOD, k);
            if (pPath == nullptr)
                continue;
            // Each part that has a path must step, not just the first, or the parts would drift
            // out of step with one another.
            PathAIStep(pPath, bDirection);
            if (pFirst == nullptr)
                pFirst = pPath;
        }
    }
    // Without a part path the frame is the state.
    const INT32 iFrame =
        pFirst != nullptr ? INT32(std::lround(PathAIGetPositionValue(pFirst))) : t->ubState;
    // A path position is rounded to the nearest frame, so 2.9999 shows frame 3 where cutting it
    // off would show 2.
    pProp->SetPendingFrame(iFrame);
}

ActionResult SwitchCycle(Trigger* t)
{
    // With fewer than two states there is nothing to step to. The test also keeps the turning
    // point ubStateCount - 2 below from going under 0.
    if (t->ubStateCount > 1)
    {
        // Calculated in INT32 because ubState is unsigned: stepping down from 0 must give -1 for
        // the test below, not 255.
        INT32 iState = INT32(t->ubState) + t->bStateStep;
        if (iState >= t->ubStateCount)
        {
            // With 4 states and a step of 1, state 3 steps to 4, which is past the end. Without
            // ping-pong it becomes 0. With ping-pong it becomes 2 and the step turns to -1, so the
            // states run 0 1 2 3 2 1 0 1, and each end is shown once per turn.
            if (t->ubPingPong == 0)
                iState = 0;
            else
            {
                iState = t->ubStateCount - 2;
                t->bStateStep = -1;
            }
        }
        else if (iState < 0)
        {
            iState = 1;
            t->bStateStep = 1;
        }
        t->ubState = static_cast<UINT8>(iState);
    }
    // Must follow the update above, since ShowStateOnProp reads both the new state and the
    // direction, which may just have been turned round.
    if ((t->ulFlags & TF_DRIVES_PROP) != 0 && RequireProp(t))
        ShowStateOnProp(t);
    return ActionResult::Finished;
}

ActionResult SwitchToggle(Trigger* t)
{
    if (!PartyHasDoorKey(t) || !RequireProp(t))
        return ActionResult::Nothing;
    // Read before StartAnimation changes it; the choice of TF_FIRED below depends on the old
    // value.
    const bool fWasRunning = PropRunning(t);
    t->m_pProp->StartAnimation(!fWasRunning, true);
    ToggleDoor(t);
    // Here TF_FIRED follows the animation, set on starting and cleared on stopping, whereas
    // PropToggle only ever sets it.
    if (fWasRunning)
        t->ulFlags &= ~TF_FIRED;
    else
        t->ulFlags |= TF_FIRED;
    // ToggleDoor has already flipped ubState, so this copies the new state into the door bit.
    SetDoorOpenBit(t, t->ubState != 0);
    return ActionResult::Finished;
}

ActionResult SwitchSegment(Trigger* t, INT32 iValue)
{
    if (!RequireProp(t))
        return ActionResult::Nothing;
    // A value passed with the action takes precedence over the trigger's own m_lData1. -1 means
    // not given in both places, and with neither given nothing plays.
    const INT32 iSegment = iValue != -1 ? iValue : t->m_lData1;
    if (iSegment == -1)
        return ActionResult::Nothing;
    t->m_pProp->PlayToSegment(iSegment);
    t->m_pProp->StartAnimation(true, false);
    // For this action ubState holds a segment number, not open or closed. It is stored in 8 bits,
    // so segment numbers must lie within 0 to 255.
    t->ubState = static_cast<UINT8>(iSegment);
    return ActionResult::Finished;
}

// ---- special handlers of invisible triggers ------------------------------------------

void PlayPath(Trigger* t, const char* zName)
{
    // A trigger that is not tied to a world uses the current one, and with no world at all nothing
    // is played.
    World* pWorld = t->pWorld != nullptr ? t->pWorld : GetWorld();
    if (pWorld == nullptr)
        return;
    CameraPathWorld pathWorld;
    pathWorld.plsCameras = &pWorld->plsCameras;
    PlayCameraPath(&pathWorld, zName, true);
}

ActionResult InvisibleCameraPath(Trigger* t)
{
    if (t->m_pacRecipients == nullptr)
        return ActionResult::PassOn;
    // The whole recipients text is taken as one path name here, not walked as a list. Release
    // comes after it because the name belongs to the trigger.
    PlayPath(t, t->m_pacRecipients);
    t->Release();
    return ActionResult::Finished;
}

// The camera of the seven switch variables: each rule lists the switches
// it tests (-1 = any).
struct CameraRule
{
    INT8 abSwitch[CAMERA_SWITCH_COUNT];
    INT32 iCamera;
};
// Each pair of rules differs in some switch that both test, so at most one can match and their
// order does not matter. A new rule that overlaps another would make it matter, as the search
// stops at the first match. With Switch0 = 0 and Switch1, Switch4 and Switch5 = 1, the first two
// rules fail and the third gives camera 3.
constexpr CameraRule CAMERA_RULES[] = {
    {{0, 1, -1, -1, -1, 0, 1}, 1},  {{1, 1, -1, -1, -1, -1, -1}, 2},
    {{0, 1, -1, -1, 1, 1, -1}, 3},  {{0, 1, -1, -1, -1, 0, 0}, 4},
    {{0, 1, -1, -1, 0, 1, -1}, 5},  {{0, 0, 1, 1, 1, -1, -1}, 6},
    {{0, 0, 1, 0, 1, -1, 0}, 7},    {{0, 0, 0, -1, -1, -1, -1}, 8},
    {{0, 0, 1, 1, 0, -1, -1}, 9},   {{0, 0, 1, 0, 0, -1, 1}, 10},
};

ActionResult InvisibleSwitchCameras(Trigger* t)
{
    INT32 aiSwitch[CAMERA_SWITCH_COUNT];
    for (INT32 i = 0; i < CAMERA_SWITCH_COUNT; ++i)
    {
        char zName[16];
        FormatText(zName, sizeof(zName), "Switch%d", i);
        aiSwitch[i] = GetTriggerVariable(zName);
    }
    // Some settings match no rule, such as 0, 0, 1, 0, 1 for the first five with Switch6 = 1. Then
    // no path plays, but the trigger is still released and the action counts as finished.
    for (const CameraRule& rule : CAMERA_RULES)
    {
        bool fMatch = true;
        for (INT32 i = 0; i < CAMERA_SWITCH_COUNT && fMatch; ++i)
            fMatch = rule.abSwitch[i] < 0 || aiSwitch[i] == rule.abSwitch[i];
        if (!fMatch)
            continue;
        char zPath[16];
        // The 0 is fixed text and not padding: camera 3 gives Camera03 and camera 10 gives
        // Camera010.
        FormatText(zPath, sizeof(zPath), "Camera0%d", rule.iCamera);
        PlayPath(t, zPath);
        break;
    }
    t->Release();
    return ActionResult::Finished;
}

ActionResult InvisiblePartyQuote(Trigger* t)
{
    // Takes the action only when the recipients text is exactly the word party, in upper or lower
    // case. Anything else is passed on, and the general handler does nothing for action 14.
    if (t->m_pacRecipients == nullptr || strcasecmp(t->m_pacRecipients, PARTY_RECIPIENT) != 0)
        return ActionResult::PassOn;
    GetConversationServices().PlayRandomPCQuote(PARTY_QUOTE_KINDS[Random(2)]);
    t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult InvisibleOnce(Trigger* t)
{
    // The first run finishes and sets the flag. Later runs pass the action on, and since the
    // general handler answers Nothing for action 17, they have no effect while the flag stays set.
    if ((t->ulFlags & TF_FIRED) != 0)
        return ActionResult::PassOn;
    t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult InvisibleDarkArea(Trigger* t)
{
    World* pWorld = t->pWorld != nullptr ? t->pWorld : GetWorld();
    auto* pDark = new DarkAreaActionData();
    // The light must be saved before it is set to 0 below, or the old value would be lost. Without
    // a world 1.0 is stored.
    pDark->flSavedLight = pWorld != nullptr ? pWorld->flLightValue : 1.0f;
    // The trigger owns its action data, so the old block is freed before the new one takes its
    // place.
    delete t->m_pActionData;
    t->m_pActionData = pDark;
    if (pWorld != nullptr)
        pWorld->flLightValue = 0.0f;
    t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult InvisibleHarmfulArea(Trigger* t)
{
    // The trigger has a single m_pEvent slot, so an event of its own that is still listed is
    // reported before a new one is started.
    if (t->m_pEvent != nullptr && IsTimedEventListed(t->m_pEvent))
        srAssertFail("glsTimedEvents.Find(m_pEvent) == -1", __FILE__, __LINE__, nullptr);
    if (StartTriggerEvent(t, EVENT_HARMFUL_AREA, HARMFUL_PERIOD_SECONDS, false) == nullptr)
        srAssertFail("m_pEvent", __FILE__, __LINE__, nullptr);
    t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult InvisibleTeleport(Trigger* t)
{
    // With no name the party stays where it is, yet the action still counts as finished.
    if (t->m_pacRecipients != nullptr && t->m_pacRecipients[0] != '\0')
        t->TeleportParty(t->m_pacRecipients);
    return ActionResult::Finished;
}

// ---- general handlers ------------------------------------------------------------------

ActionResult PropToggle(Trigger* t)
{
    // The prop is used without a check below, so the caller must have passed RequireProp. The
    // running state is read first because StartAnimation changes it.
    const bool fWasRunning = PropRunning(t);
    t->m_pProp->StartAnimation(!fWasRunning, true);
    ToggleDoor(t);
    if (!fWasRunning)
        t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

// Taking a reference to an array of exactly two means that a list of another length does not
// compile, which keeps it in step with Random(2).
void OneRandomQuote(const INT32 (&kinds)[2])
{
    GetConversationServices().PlayRandomPCQuote(kinds[Random(2)]);
}

ActionResult Container(Trigger* t)
{
    if (!RequireProp(t))
        return ActionResult::Nothing;
    // Without a treasure table there is nothing to hold, and the container is just a prop that
    // opens and closes.
    if (t->zTreasureTable[0] == '\0')
        return PropToggle(t);
    if (CursorItemNumber() != -1)
    {
        // The cursor's item goes into the chest.
        if (ITEM_STRUCT* pHead = t->GetContainer(true); pHead != nullptr)
        {
            const float origin[3] = {0, 0, 0};
            // The cursor is emptied only once the copy exists and has joined the pile, so if no
            // item can be created it stays on the cursor.
            if (ITEM_STRUCT* pItem = CreateExistingItem(&gStatus.CursorItem, origin, 0, false))
            {
                ItemInfoAddToGroup(pHead, pItem);
                EmptyItemCursor();
            }
        }
        // Set even if nothing could be stored. Returning Nothing leaves the lid as it is, since
        // putting an item in does not toggle the prop.
        gfTriggerUseHandled = true;
        return ActionResult::Nothing;
    }
    // Stops a second opening while the chest screen is still due. It comes after the cursor
    // branch, so an item can still be dropped in meanwhile.
    if ((t->ulFlags & TF_CONTAINER_OPENING) != 0)
        return ActionResult::Nothing;
    gfTriggerUseHandled = true;
    // Must run before the pile is fetched and counted, so that the count includes what was just
    // filled in.
    t->FillContainer();
    ITEM_STRUCT* pHead = t->GetContainer(true);
    // The amount is cleared once paid, so opening the chest again does not pay it twice.
    if (t->iGold > 0)
    {
        AddPartyGold(static_cast<UINT32>(t->iGold), true);
        t->iGold = 0;
    }
    // The count includes the head of the pile, which is not loot: 1 means empty, 2 means a single
    // item, and 3 or more needs the chest screen.
    const UINT32 uiInPile = pHead != nullptr ? ItemInfoGetNumInGroup(pHead) : 0;
    if (uiInPile <= 1)
        OneRandomQuote(CHEST_QUOTE_KINDS);
    else if (uiInPile == 2)
    {
        ITEM_STRUCT* pItem = ItemInfoGroupGetNext(pHead);
        if (pItem != nullptr && !PCItemIsEmpty(pItem->Item))
        {
            // The order matters: the contents move to the cursor first, then the entry leaves the
            // group, and only then is it freed. Freeing it earlier would leave the group pointing
            // at released memory.
            MovePCItem(&gStatus.CursorItem, &pItem->Item, nullptr, true);
            ItemInfoRemoveFromGroup(pHead, pItem);
            FreeItemPile(pItem);
        }
    }
    else
    {
        // Marks the opening as under way for the test above, until the flag is cleared elsewhere.
        t->ulFlags |= TF_CONTAINER_OPENING;
        GetMainScreenServices().SetPendingChest(true);
    }
    return PropToggle(t);
}

ActionResult MissileAction(Trigger* t)
{
    if (t->m_lData1 < 0)
        return ActionResult::Nothing;
    // Zero means one shot, fired at once. Any other value is the period of an event that does the
    // firing, and no missile is launched here.
    if (t->m_lData2 == 0)
    {
        LaunchTriggerMissile(t);
        return ActionResult::Finished;
    }
    if (t->iKind != TRIGGER_KIND_INVISIBLE)
    {
        srAssertFail("iKind == TRIGGER_KIND_INVISIBLE", __FILE__, __LINE__,
                     "Continous firing missile must be invisible trigger.");
        return ActionResult::Nothing;
    }
    // Widened to 64 bits before abs because the lowest INT32 has no positive counterpart. The sign
    // is dropped, so -1500 and 1500 both give 1.5 seconds.
    const float flPeriod = static_cast<float>(std::abs(INT64(t->m_lData2))) * MILLISECONDS;
    StartTriggerEvent(t, EVENT_CONTINUOUS_MISSILE, flPeriod, false);
    return ActionResult::Finished;
}

ActionResult WoundPartyAction(Trigger* t)
{
    // Zeros are replaced in the trigger itself, so the defaults last beyond this run. Three zeros
    // become 1, 6 and 2, and a zero can therefore not be asked for in any of the three.
    if (t->m_lData1 == 0)
        t->m_lData1 = 1;
    if (t->m_lData2 == 0)
        t->m_lData2 = 6;
    if (t->m_lData3 == 0)
        t->m_lData3 = 2;
    Dice dice;
    // The first two values are cut to 8 bits and the third to 16, so the first two must stay
    // within 0 to 255.
    InitDice(&dice, static_cast<UINT8>(t->m_lData1), static_cast<UINT8>(t->m_lData2),
             static_cast<INT16>(t->m_lData3));
    WoundParty(&dice, nullptr, true);
    if (t->iKind == TRIGGER_KIND_INVISIBLE)
        t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult Source(Trigger* t, INT16 sAction)
{
    // For a source iMissileValue counts the uses left: with 2, two uses work and the third returns
    // Nothing. Unlimited sources ignore the count.
    if (t->iMissileValue <= 0 && t->m_lData1 != UNLIMITED_USES)
        return ActionResult::Nothing;
    Dice dice;
    // The first two dice values are 0 and the amount goes in the third alone, so an m_lData3 of 25
    // passes 0, 0 and 25.
    InitDice(&dice, 0, 0, static_cast<INT16>(t->m_lData3 & 0xFFFF));
    switch (sAction)
    {
    case 37:
        RestorePartyStamina(&dice);
        t->PlaySound(FOUNTAIN_SOUND, 0);
        break;
    case 38:
        HealParty(&dice);
        t->PlaySound(FOUNTAIN_SOUND, 0);
        break;
    case 39:
        RestorePartySP(t->m_lData3);
        GetConversationServices().QueueScriptText(GameTextOrEmpty(SPELL_POINTS_TEXT));
        t->PlaySound(FOUNTAIN_SOUND, 0);
        break;
    default:
    {
        float from[3] = {0, 0, 0};
        GetWorldCameraPosition(GetWorld(), from);
        // The index is valid for actions 40 to 43 only. RunGeneralAction sends nothing but 37 to
        // 43 here, and the cases above take the first three.
        GetCombatServices().PointCastSpell(SOURCE_SPELLS[sAction - 40],
                                           static_cast<UINT32>(t->m_lData3), from);
        if (sAction == ACTION_CURING_SOURCE)
            CurePartyConditions();
        break;
    }
    }
    if (t->m_lData1 != UNLIMITED_USES)
        --t->iMissileValue;
    // A refill that is already under way is left to run, so using the source again does not put it
    // off.
    if (t->m_lData2 > 0 && (t->m_pEvent == nullptr || !IsTimedEventListed(t->m_pEvent)))
    {
        // The event carries the action number as its kind, and its timer is moved to calendar time
        // after it has been created.
        if (TimedEvent* pEvent =
                StartTriggerEvent(t, sAction, float(t->m_lData2) * SOURCE_REFILL_SECONDS, false))
            pEvent->timer.SetTimeBase(TIMER_BASE_CALENDAR);
    }
    return ActionResult::Finished;
}

ActionResult FlagRecipients(Trigger* t, INT32 iMode)
{
    bool fFound = false;
    ForEachRecipient(t,
                     [&](const char* zName)
                     {
                         Trigger* pOther = FindTrigger(zName);
                         if (pOther == nullptr)
                             return;
                         fFound = true;
                         // Modes 1 and 2 enable and disable; any other value flips the flag. A
                         // trigger that already had the wanted setting still counts as found,
                         // unlike a light in SwitchNamedLights.
                         if (iMode == 1)
                             pOther->ulFlags |= TF_ENABLED;
                         else if (iMode == 2)
                             pOther->ulFlags &= ~TF_ENABLED;
                         else
                             pOther->ulFlags ^= TF_ENABLED;
                     });
    return fFound ? ActionResult::Finished : ActionResult::Nothing;
}

ActionResult ShakeCamera(Trigger* t)
{
    // -1 means shaking without an end, which is refused for all but invisible triggers.
    const bool fUntimed = t->m_lData3 == -1;
    if (fUntimed && t->iKind != TRIGGER_KIND_INVISIBLE)
    {
        srAssertFail("m_lData3!=-1", __FILE__, __LINE__,
                     "Non-invisible triggers with shake camera must be timed");
        return ActionResult::Nothing;
    }
    // Null both when there is no event and when the event is of another kind. An existing shake is
    // reused with the strength and times it was created with.
    auto* pShake = dynamic_cast<ShakeCameraEvent*>(t->m_pEvent);
    if (pShake == nullptr)
    {
        if (t->m_pEvent != nullptr)
        {
            // The event must leave the list before it is deleted, or the list would keep a pointer
            // to freed memory.
            RemoveTimedEvent(t->m_pEvent);
            delete t->m_pEvent;
        }
        pShake = new ShakeCameraEvent();
        pShake->sKind = EVENT_SHAKE_CAMERA;
        pShake->pOwner = t;
        pShake->fOneShot = 0;
        t->m_pEvent = pShake;
        pShake->timer.SetDuration((t->m_lData2 == -1 ? DEFAULT_SHAKE_PERIOD_MS : float(t->m_lData2)) *
                                  MILLISECONDS);
        pShake->iStrength = t->m_lData1 == -1 ? DEFAULT_SHAKE_STRENGTH : t->m_lData1;
        if (!fUntimed)
        {
            // The sign chooses fading and the size gives the length: 3000 shakes for 3 seconds,
            // -3000 shakes for 3 seconds with the fade flag set. -1 does not get here, as it means
            // untimed.
            const bool fFade = t->m_lData3 < 0;
            const float flMs = static_cast<float>(std::abs(INT64(t->m_lData3)));
            pShake->m_pCountdown = new GameTimer(flMs * MILLISECONDS, false);
            pShake->fFade = fFade ? 1 : 0;
        }
    }
    RestartTimedEvent(pShake);
    // An invisible trigger sets TF_FIRED below, so when it runs again with the flag still set its
    // event is restarted but not put in the list twice.
    if ((t->ulFlags & TF_FIRED) == 0)
        AppendTimedEvent(pShake);
    if (t->iKind == TRIGGER_KIND_INVISIBLE)
        t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult Signal(Trigger* t, INT32 iValue, INT16 sAction)
{
    // The prop answers only to the signal number it was given in m_lData1; any other value is
    // ignored.
    if (!RequireProp(t) || iValue != t->m_lData1)
        return ActionResult::Nothing;
    // Action 58 sets the animation state and leaves ubState and the interface alone. 59 stops a
    // running prop only, and 60 starts or stops it depending on whether it runs; both also toggle
    // the door.
    if (sAction == 58)
        t->m_pProp->SetAnimState(0);
    else if (sAction == 59)
    {
        if (!PropRunning(t))
            return ActionResult::Nothing;
        t->m_pProp->StartAnimation(false, true);
        ToggleDoor(t);
    }
    else
    {
        t->m_pProp->StartAnimation(!PropRunning(t), true);
        ToggleDoor(t);
    }
    return ActionResult::Finished;
}

ActionResult DelayedFiring(Trigger* t)
{
    if (t->m_pEvent != nullptr && IsTimedEventListed(t->m_pEvent))
        srAssertFail("glsTimedEvents.Find(m_pEvent) == -1", __FILE__, __LINE__, nullptr);
    // The delay is in milliseconds, so 2500 waits 2.5 seconds.
    StartTriggerEvent(t, EVENT_DELAYED_FIRING, float(t->m_lData1) * MILLISECONDS, true);
    if (t->iKind == TRIGGER_KIND_INVISIBLE)
        t->ulFlags |= TF_FIRED;
    return ActionResult::Finished;
}

ActionResult NextSegment(Trigger* t)
{
    if (!RequireProp(t))
        return ActionResult::Nothing;
    // The extra 16 characters hold the state number, at most three digits since ubState is 8 bits
    // wide, and the closing zero.
    char zName[TRIGGER_VARIABLE_NAME_SIZE + 16];
    if (t->m_pacStateToMod != nullptr)
    {
        // The old segment's variable is cleared while ubState still holds the old number, and the
        // new one is set after the step. With the stem Gate and a step from 2 to 3, Gate2 becomes
        // 0 and Gate3 becomes 1.
        FormatText(zName, sizeof(zName), "%s%d", t->m_pacStateToMod, t->ubState);
        SetTriggerVariable(zName, 0);
    }
    const INT32 iNew = t->m_pProp->PlayNextSegment();
    t->ubState = static_cast<UINT8>(iNew);
    t->m_pProp->StartAnimation(true, false);
    if (t->m_pacStateToMod != nullptr)
    {
        FormatText(zName, sizeof(zName), "%s%d", t->m_pacStateToMod, t->ubState);
        SetTriggerVariable(zName, 1);
    }
    // The state name is the segment variables' stem, not a variable itself.
    return ActionResult::FinishedKeepState;
}

ActionResult Ambient(Trigger* t, void (*pfnSwitch)(const char* zName))
{
    ForEachRecipient(t, pfnSwitch);
    return ActionResult::Finished;
}

enum ParticleMode
{
    PARTICLES_ON,
    PARTICLES_OFF,
    PARTICLES_TOGGLE,
};

ActionResult Particles(Trigger* t, ParticleMode mode)
{
    ForEachRecipient(t,
                     [&](const char* zName)
                     {
                         // The cast gives null for a name that is not found and for an object that
                         // is not a particle system; both are skipped.
                         auto* pSystem = dynamic_cast<dvParticle*>(
                             FindParticleInWorld(GetWorld(), zName));
                         if (pSystem == nullptr)
                             return;
                         pSystem->ubStateSaved = 1;
                         bool fOn = mode == PARTICLES_ON;
                         // Decided for each system by itself, so a list with some on and some off
                         // comes out swapped, not all alike.
                         if (mode == PARTICLES_TOGGLE)
                             fOn = pSystem->ubEmitting == 0;
                         pSystem->SetParticlesActive(fOn);
                     });
    return ActionResult::Finished;
}

ActionResult ParticleBurst(Trigger* t)
{
    Particles(t, PARTICLES_ON);
    // -1 stands for the default of 10000 ms, which is 10 seconds.
    const float flMs = t->m_lData1 == -1 ? DEFAULT_BURST_MS : float(t->m_lData1);
    if (TimedEvent* pEvent = StartTriggerEvent(t, EVENT_PARTICLE_BURST, flMs * MILLISECONDS, true))
    {
        // The event owns its countdown, so an earlier one is freed before it is replaced. Deleting
        // null does no harm.
        delete pEvent->m_pCountdown;
        pEvent->m_pCountdown = new GameTimer(flMs * MILLISECONDS, false);
        pEvent->m_pCountdown->Restart();
    }
    return ActionResult::Finished;
}

ActionResult PropFrame(Trigger* t)
{
    // The prop is checked first, so GetFrameCount is not called on a missing one. With 8 frames, 0
    // to 7 are accepted.
    if (!RequireProp(t) || t->m_lData1 < 0 || t->m_lData1 >= t->m_pProp->GetFrameCount())
        return ActionResult::Nothing;
    t->m_pProp->SetPendingFrame(t->m_lData1);
    return ActionResult::Finished;
}

ActionResult PropsSpeed(Trigger* t)
{
    if (t->m_lData1 < 0)
        return ActionResult::Nothing;
    World* pWorld = t->pWorld != nullptr ? t->pWorld : GetWorld();
    ForEachRecipient(t,
                     [&](const char* zName)
                     {
                         // Names without a prop in the trigger's world are skipped and do not
                         // change the result.
                         if (Prop* pProp = FindPropByName(pWorld, zName))
                             pProp->SetFrameRate(float(t->m_lData1));
                     });
    return ActionResult::Finished;
}

ActionResult RandomTeleport(Trigger* t)
{
    const UINT32 uiCount = RecipientCount(t);
    // Leaving here also keeps the modulo below from dividing by zero.
    if (uiCount == 0)
        return ActionResult::Finished;
    // The clock serves as the random source: with 3 names and a tick count of 1000, 1000 % 3 is 1,
    // which picks the second name.
    UINT32 uiPick = GetTickCount32() % uiCount;
    std::string chosen;
    ForEachRecipient(t,
                     [&](const char* zName)
                     {
                         // Counts down to the chosen name: a pick of 1 skips the first name and
                         // takes the second. After that the unsigned value wraps to its maximum,
                         // so no later name matches.
                         if (uiPick-- == 0)
                             chosen = zName;
                     });
    t->TeleportParty(chosen.c_str());
    return ActionResult::Finished;
}

ActionResult Finished(bool fDone)
{
    return fDone ? ActionResult::Finished : ActionResult::Nothing;
}
} // namespace

// ---- shared ------------------------------------------------------------------------

void LaunchTriggerMissile(const Trigger* t)
{
    Matrix3 rotation;
    rotation.SetIdentity();
    // FromAxisAngle takes the sine and cosine of the angle. At angle 0 the identity already set is
    // the right rotation.
    if (t->flAngle != 0.0f)
        rotation.FromAxisAngle(std::sin(t->flAngle), std::cos(t->flAngle), t->axis);
    const Vector3 reach{0.0f, 0.0f, MISSILE_TARGET_REACH};
    Vector3 turned{0, 0, 0};
    // The reach points along +Z before turning, so the result is 100 times the third column of the
    // matrix. An unturned trigger at (10, 0, 5) aims at (10, 0, 105).
    for (int r = 0; r < 3; ++r)
        turned[r] = rotation.m[r][0] * reach.x + rotation.m[r][1] * reach.y +
                    rotation.m[r][2] * reach.z;
    const Vector3 target{t->position.x + turned.x, t->position.y + turned.y,
                         t->position.z + turned.z};
    LaunchMissileAt(t->m_lData1, t->position, target, TRIGGER_MISSILE_SPEED,
                    TRIGGER_MISSILE_LAUNCH_WORD, true, TRIGGER_MISSILE_RANGE);
}

bool SwitchNamedLights(const Trigger* t, INT32 iMode)
{
    std::vector<srClass*> lights;
    srRegistry::collectInstances(dvLight::sGetClassNode(), lights);
    bool fFound = false;
    ForEachRecipient(t,
                     [&](const char* zName)
                     {
                         for (srClass* pClass : lights)
                         {
                             // The cast holds because the list was gathered from the dvLight class
                             // node.
                             auto* pLight = static_cast<dvLight*>(pClass);
                             // The search does not stop at the first match, so lights that share a
                             // name are all switched. Case is ignored.
                             if (strcasecmp(pLight->getName(), zName) != 0)
                                 continue;
                             const bool fOn = !pLight->isFlagSet(SR_NODE_HIDDEN);
                             // Lights already in the wanted state are skipped and not counted, so
                             // turning on lights that are all on returns false and the action ends
                             // as Nothing. For the rest the wanted state is the opposite of the
                             // present one, which is why !fOn below fits all three modes.
                             if ((iMode == LIGHTS_ON && fOn) || (iMode == LIGHTS_OFF && !fOn))
                                 continue;
                             fFound = true;
                             pLight->fSaved = true;
                             SetLightOn(pLight, !fOn);
                         }
                     });
    return fFound;
}

bool HasSpecialAction(INT32 iKind, INT16 sAction)
{
    // These lists must match the cases in RunSpecialAction; a handler added there needs its number
    // here as well.
    if (iKind == TRIGGER_KIND_SWITCH)
        return sAction == 1 || sAction == 2 || sAction == 8 || sAction == 44 || sAction == 55;
    if (iKind == TRIGGER_KIND_INVISIBLE)
        return sAction == 0 || sAction == 9 || sAction == 10 || sAction == 14 || sAction == 17 ||
               sAction == 34 || sAction == 35 || sAction == 52;
    return false;
}

ActionResult RunSpecialAction(Trigger* t, INT32 iValue)
{
    const INT16 a = t->sCurrentAction;
    if (t->iKind == TRIGGER_KIND_SWITCH)
    {
        switch (a)
        {
        case 1: return SwitchOpen(t);
        case 2: return SwitchCloseOrOpen(t);
        case 8: return SwitchCycle(t);
        case 44: return SwitchToggle(t);
        case 55: return SwitchSegment(t, iValue);
        default: break;
        }
    }
    else if (t->iKind == TRIGGER_KIND_INVISIBLE)
    {
        switch (a)
        {
        case 0: return ActionResult::Finished;
        case 9: return InvisibleCameraPath(t);
        case 10: return InvisibleSwitchCameras(t);
        case 14: return InvisiblePartyQuote(t);
        case 17: return InvisibleOnce(t);
        case 34: return InvisibleDarkArea(t);
        case 35: return InvisibleHarmfulArea(t);
        case 52: return InvisibleTeleport(t);
        default: break;
        }
    }
    // Reached by every other kind of trigger and by numbers without a special handler.
    return ActionResult::PassOn;
}

ActionResult RunGeneralAction(Trigger* t, INT32 iValue)
{
    const INT16 a = t->sCurrentAction;
    switch (a)
    {
    case 0:
    case 56: return ActionResult::Finished;
    case 3: return Container(t);
    case 4: return Finished(SwitchNamedLights(t, LIGHTS_TOGGLE));
    case 11:
    {
        // Wakes the group whose list index the recipients text names.
        const char* zIndex = t->m_pacRecipients != nullptr ? t->m_pacRecipients : "";
        // Text that does not begin with a number reads as 0, so it selects group index 0.
        MonsterGroupEntry* pGroup = GroupInfo(UINT32(std::atoi(zIndex)));
        if (pGroup != nullptr)
        {
            pGroup->fActive = 1;
            MonsterInfoEntry* pFirst =
                GroupMemberCount(pGroup) > 0 ? GroupMember(pGroup, 0) : nullptr;
            // The whole group is marked active, but only its first member is woken here. A group
            // without members is just marked.
            if (pFirst != nullptr)
                GetObjectServices().Monster3DWake(pFirst->p3D);
        }
        return ActionResult::Nothing;
    }
    case 12: return MissileAction(t);
    case 15:
        t->FireRecipients(t->m_lData1);
        return ActionResult::Finished;
    case 16:
    {
        World* pWorld = t->pWorld != nullptr ? t->pWorld : GetWorld();
        // Only the sign of the value counts: above 0 passes 1, while 0 and below pass -1.
        UpdateCameraWobble(WorldCamera(pWorld), iValue > 0 ? 1 : -1);
        return ActionResult::Nothing;
    }
    case 36: return WoundPartyAction(t);
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43: return Source(t, a);
    case 45: return FlagRecipients(t, 1);
    case 46: return FlagRecipients(t, 2);
    case 47: return FlagRecipients(t, 3);
    case 48: return Finished(SwitchNamedLights(t, LIGHTS_ON));
    case 49: return Finished(SwitchNamedLights(t, LIGHTS_OFF));
    case 50:
        // Starts a prop at rest and refuses one that is running; action 51 is the reverse. A
        // repeated 50 or 51 therefore does not flip the door state by mistake.
        if (!RequireProp(t) || PropRunning(t))
            return ActionResult::Nothing;
        t->m_pProp->StartAnimation(true, true);
        ToggleDoor(t);
        t->ulFlags |= TF_FIRED;
        return ActionResult::Finished;
    case 51:
        if (!RequireProp(t) || !PropRunning(t))
            return ActionResult::Nothing;
        t->m_pProp->StartAnimation(false, true);
        ToggleDoor(t);
        t->ulFlags |= TF_FIRED;
        return ActionResult::Finished;
    case 54:
        // The second sound needs both the third action state and sound mode 2; every other
        // combination plays the first.
        t->PlaySound(t->ubActionState == TRIGGER_ACTION_C && t->ubSoundMode == 2 ? t->zSound2
                                                                                 : t->zSound1,
                     0);
        return ActionResult::Nothing;
    case 57: return ShakeCamera(t);
    case 58:
    case 59:
    case 60: return Signal(t, iValue, a);
    case 61:
    case 62:
        // A missing prop is accepted without an assertion, and the action counts as finished
        // either way.
        if (t->GetProp() != nullptr)
            t->m_pProp->SetAnimState(a == 61 ? 1 : 0);
        return ActionResult::Finished;
    case 63: return DelayedFiring(t);
    case 64: return NextSegment(t);
    case 65: return Ambient(t, TurnOnAmbient);
    case 66: return Ambient(t, TurnOffAmbient);
    case 67: return Ambient(t, ToggleAmbient);
    case 68: return Particles(t, PARTICLES_ON);
    case 69: return Particles(t, PARTICLES_OFF);
    case 70: return Particles(t, PARTICLES_TOGGLE);
    case 71: return ParticleBurst(t);
    case 72: return PropFrame(t);
    case 73:
        // A speed of 0 is accepted; only negative values are refused.
        if (!RequireProp(t) || t->m_lData1 < 0)
            return ActionResult::Nothing;
        t->m_pProp->SetFrameRate(float(t->m_lData1));
        return ActionResult::Finished;
    case 74: return PropsSpeed(t);
    case 75: return RandomTeleport(t);
    // Numbers whose special handler passed them on also end here, so for them PassOn amounts to
    // Nothing.
    default:
        // 1, 2, 5 to 10, 13, 14, 17 to 35, 44, 52, 53, 55 and numbers
        // outside the table.
        return ActionResult::Nothing;
    }
}
