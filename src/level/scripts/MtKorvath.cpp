// Mount Korvath, levels 12 to 15: the speaking guards and officers, the
// pressure plate of the first level, the wire panel and the laser alarm of
// the second, the camp alarm and the flag crank outside, and the cannon,
// the landing and the pain trap at the top.

#include <algorithm>

#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "game/UtilityFunctions.h"
#include "level/GDProp.h"
#include "level/GameTimer.h"
#include "level/Prop.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "objects/Placement.h"
#include "render/dvSound3D.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyCamera.h"

namespace
{
// The content keys of the four levels: trigger, variable, position and
// sound names.
namespace keys
{
// Connects named triggers to handlers for four levels and steps two timed alarms and a lowering
// flag as level tasks. Each level's Bind function binds its handler table, and all but the last
// first restore state. Progress that must outlast a visit is kept in trigger variables and facts,
// while pointers, countdowns and sounds live in statics that are reset or looked up again. Task
// functions take either a command constant or a saved value to resume from, and report their end
// through gfLevelTaskDone.
constexpr const char* LIFT_1 = "_VOC_EWAXXLIFT1";
constexpr const char* LIFT_2 = "_VOC_EWAXXLIFT2";
constexpr const char* PRESSURE_PLATE = "PRESSUREPLATE";
constexpr const char* MUD_WALL = "mudWallTrigger";
constexpr const char* PLATE = "plate";
constexpr const char* SECRET_DOOR = "secretDoor-01";
constexpr const char* PLATE_DOWN = "PPlateDown";
constexpr const char* BADASS_MONSTER = "NP_BadassMonster";
constexpr const char* STONE_OPEN = "Data\\Sound\\Ambients\\Door Stone Open.wav";
constexpr const char* STONE_CLOSE = "Data\\Sound\\Ambients\\Door Stone Close 01.wav";
constexpr const char* LOW_RUMBLE = "Data\\Sound\\Ambients\\Amb Rumble Very Low.wav";

constexpr const char* TRAIN = "_VOC_EWAXXTRAIN";
// The order is the solution: the binding table pairs these entries with Wire<1>, Wire<2> and
// Wire<3>, which must be used in that sequence.
constexpr const char* WIRES[] = {"redwire", "bluewire", "yellowwire"};
constexpr const char* LIFT_3 = "_VOC_EWAXXLIFT3";
constexpr const char* TOP_DOOR_1 = "_VOC_EWAXXTOPDOOR1";
constexpr const char* OFFICER_1 = "_VOC_EWAXXOFFICER1";
constexpr const char* OFFICER_2 = "_VOC_EWAXXOFFICER2";
constexpr const char* LASER_ALARM = "triggerPlaneLaserAlarm";
constexpr const char* LASER_ALARM_1 = "triggerPlaneLaserAlarm01";
constexpr const char* ACCESS_HATCH = "accessHatch";
constexpr const char* WIRING_MALFUNCTION = "wiringMalfunction";
constexpr const char* WIRE_PANEL = "WirePanel";
constexpr const char* OBSTACLE_DOORS = "ObstacleDoors";
constexpr const char* RUDIVI_ALARM = "RudiviAlarm";
constexpr const char* DOOR_19 = "Door19";
constexpr const char* DOOR_18 = "Door18";
constexpr const char* FALLING_STATUE = "Data\\Sound\\Ambients\\Sign Falling Statue.wav";
constexpr const char* ELECTRICITY_1 = "Data\\Sound\\Ambients\\Electricity 01.wav";
constexpr const char* ELECTRICITY_4 = "Data\\Sound\\Ambients\\Electricity 04.wav";
constexpr const char* INTRUDER_ALARM = "Data\\Sound\\VOCs\\VOC_HLLIntruder\\VOC_HLLIntruder_003.wav";

constexpr const char* CRANK = "crank";
constexpr const char* SECURITY_BUTTON = "Security Button";
constexpr const char* SENTRY = "VOC_EWAXXSENTRYtrig";
constexpr const char* EWAXX_DOOR = "ewaxxdoortrigger03";
constexpr const char* DUMMY = "dummytrigger";
constexpr const char* FLAG = "flag";
constexpr const char* FLAG_POSITION = "FlagPosition";
constexpr const char* CAMP_ALARM = "RudiviCampAlarm";
constexpr const char* CATWALK = "NP_catwalk";
constexpr const char* ALARM_SOUND = "Data\\Sound\\Ambients\\Alarm1.wav";

constexpr const char* CANNON = "_VOC_EWAXXCANNON1";
constexpr const char* LANDING = "EwaxxLanding";
constexpr const char* CATCH_CORD = "catchCord";
constexpr const char* PAIN = "painActivatorTrigger";
constexpr const char* TOP_DOOR_2 = "_VOC_EWAXXTOPDOOR2";
} // namespace keys

constexpr UINT8 PROP_DIRECTION_FORWARD = 1;
constexpr UINT8 PROP_DIRECTION_BACKWARD = 3;
constexpr INT32 RUDIVI_FACTION = 4;
constexpr INT32 ALARM_SECONDS = 30;
constexpr float ALARM_RANGE = 75.0f;

// ---- conversations -------------------------------------------------------------------
// Talks to the NPC with the cursor item as the given item; false when an
// interaction is open already and the test is asked for.
bool TalkTo(INT32 iNPC, bool fTestOpen)
{
    // Callers passing false skip this test and send their request even while an interaction is
    // open.
    if (fTestOpen && gXStatus.fNPCInteractionMode)
        return false;
    // Points at the live cursor item and copies nothing here; with an empty cursor the NPC is
    // given null.
    const PCItem* pGiven = gStatus.fItemInCursor ? &gStatus.CursorItem : nullptr;
    GetConversationServices().RequestNPCInteraction(NPCNodeFromID(iNPC), pGiven, -1, 0, 0);
    return true;
}

// A guard who talks and leaves the use answered.
template <INT32 NPC> bool GuardTalks(Trigger*)
{
    // The use is marked as handled only when the talk was requested. If an interaction was already
    // open, the flag keeps its earlier value.
    if (TalkTo(NPC, true))
        gfTriggerUseHandled = true;
    return false;
}

// ---- the alarms ------------------------------------------------------------------------
struct Alarm
{
    // Its value is in whole seconds, which become the length of the new countdown when the alarm
    // is resumed.
    const char* zVariable;
    const char* zSound;
    bool fBeginAnew; // a start forgets what runs and releases its sound at the end
    // Owned by the alarm and deleted in ForgetAlarm.
    Countdown* pCountdown = nullptr;
    // Counted reference: AlarmTask adds one and ForgetAlarm releases it.
    dvSound3D* pSound = nullptr;
};
// A second start is ignored while this one holds a countdown or sound, and its sound is stopped on
// expiry. The camp alarm below starts over instead and only releases its sound on expiry.
Alarm s_rudiviAlarm{keys::RUDIVI_ALARM, keys::INTRUDER_ALARM, false};
Alarm s_campAlarm{keys::CAMP_ALARM, keys::ALARM_SOUND, true};

void ForgetAlarm(Alarm& alarm, bool fStop)
{
    // Both pointers end up null, so calling this on an empty alarm, or twice in a row, does
    // nothing more.
    delete alarm.pCountdown;
    alarm.pCountdown = nullptr;
    if (alarm.pSound != nullptr)
    {
        // Stopping has to come before the release, as the pointer may not be used once the
        // reference is given up.
        if (fStop)
            Sound3DStop(alarm.pSound);
        alarm.pSound->release();
        alarm.pSound = nullptr;
    }
}

void AlarmTask(Alarm& alarm, LevelTask pfnSelf, INT32 iCommand)
{
    // Cleared first so that every early return leaves the task running; only the expiry path below
    // sets it.
    gfLevelTaskDone = false;
    if (iCommand != TASK_STEP)
        VariableDefined(alarm.zVariable, ALARM_SECONDS);
    if (iCommand == TASK_SAVE)
    {
        // The cast drops fractions, so 12.9 is saved as 12. Zero is written when there is no
        // countdown, and InitMtKorvath2 does not resume from zero.
        SetTriggerVariable(alarm.zVariable, alarm.pCountdown != nullptr
                                                ? INT32(alarm.pCountdown->GetProgress())
                                                : 0);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        // Restarting must drop the old countdown and sound reference first, or the assignments
        // below would leak them.
        if (alarm.fBeginAnew)
            ForgetAlarm(alarm, false);
        else if (alarm.pCountdown != nullptr || alarm.pSound != nullptr)
            return;
        // Any value other than the command constants is taken as saved seconds, capped at the full
        // length: 12 gives a 12 second countdown, while 45 is cut to 30.
        const INT32 iSeconds =
            iCommand == TASK_START ? ALARM_SECONDS : std::min(iCommand, ALARM_SECONDS);
        Vector3 at;
        // The sound is placed where the camera is at this moment; later steps do not move it.
        GetGDCameraPosition(&at);
        alarm.pCountdown = new Countdown(float(iSeconds), false, true);
        alarm.pSound = CreateSound3DAt(alarm.zSound, at.x, at.y, at.z, 1.0f, ALARM_RANGE, true);
        if (alarm.pSound != nullptr)
            alarm.pSound->addReference();
        if (alarm.fBeginAnew || alarm.pSound != nullptr)
            RegisterLevelTask(pfnSelf);
        return;
    }
    // A step without a countdown falls through and finishes the task instead of waiting forever.
    if (alarm.pCountdown != nullptr && alarm.pCountdown->CheckElapsed() == 0)
        return;
    gfLevelTaskDone = true;
    ForgetAlarm(alarm, !alarm.fBeginAnew);
    SetTriggerVariable(alarm.zVariable, 0);
}

void RudiviAlarmTask(INT32 iCommand)
{
    // The task passes itself along because a registered task is a plain function that receives
    // only a command, so each alarm needs its own wrapper.
    AlarmTask(s_rudiviAlarm, RudiviAlarmTask, iCommand);
}

void CampAlarmTask(INT32 iCommand)
{
    AlarmTask(s_campAlarm, CampAlarmTask, iCommand);
}

// ---- level 12: the pressure plate ------------------------------------------------------
GDProp* s_pPlate = nullptr;
// The state last acted upon. PressurePlate compares against it so that only changes move anything.
bool s_fPlateDown = false;

bool PlatePressed()
{
    // Needs a non-null s_pPlate, which PressurePlate checks before calling.
    Vector3 low, high, party;
    s_pPlate->GetWaypointBox(&low, &high);
    GetGDCameraPosition(&party);
    // Only x and z are compared, so the party's height does not matter, and standing exactly on an
    // edge counts as inside.
    const bool fStanding =
        party.x >= low.x && party.x <= high.x && party.z >= low.z && party.z <= high.z;
    // Items left on the plate keep it pressed after the party has stepped off.
    return fStanding || s_pPlate->HasItems();
}

void MovePlateAndDoor(UINT8 ubDirection)
{
    for (const char* zName : {keys::SECRET_DOOR, keys::PLATE})
    {
        Trigger* pTrigger = FindTrigger(zName);
        // Fired before the direction is set, so the direction written below is the last one
        // applied. Only the prop lookup is skipped when the trigger is missing.
        FireTrigger(pTrigger);
        if (Prop* pProp = pTrigger != nullptr ? PropOfTrigger(pTrigger) : nullptr)
            pProp->SetDirection(ubDirection);
    }
}

bool PressurePlate(Trigger*)
{
    if (s_pPlate == nullptr)
        return false;
    const bool fPressed = PlatePressed();
    // Acts on changes only. When the party steps on, pressed is true against a stored false, so
    // plate and door move forward; the next call finds true on both sides and stops here.
    if (fPressed == s_fPlateDown)
        return false;
    MovePlateAndDoor(fPressed ? PROP_DIRECTION_FORWARD : PROP_DIRECTION_BACKWARD);
    s_fPlateDown = fPressed;
    // InitMtKorvath1 reads this back. Without it, a plate still held down after a reload would
    // count as a new press and fire both triggers again.
    StoreVariable(keys::PLATE_DOWN, fPressed ? 1 : 0);
    PlayLevelSound(fPressed ? keys::STONE_OPEN : keys::STONE_CLOSE);
    PlayLevelSound(keys::LOW_RUMBLE);
    return false;
}

bool MudWall(Trigger*)
{
    CreateMonsterGroupAtNamed(343, 1, keys::BADASS_MONSTER, DISP_HOSTILE, true);
    return true;
}

void InitMtKorvath1()
{
    // Statics outlive the level, so the old prop pointer is dropped before the lookup. If the
    // trigger or its prop is missing it stays null and PressurePlate does nothing.
    s_pPlate = nullptr;
    s_fPlateDown = false;
    if (Trigger* pPlate = FindTrigger(keys::PLATE))
        if (Prop* pProp = PropOfTrigger(pPlate))
            s_pPlate = pProp->GetGDProp();
    if (VariableDefined(keys::PLATE_DOWN, 0) != 0)
        s_fPlateDown = true;
}

// ---- level 13: the wire panel, the officers and the laser alarm -----------------------
constexpr INT32 PANEL_CLOSED = -1;
constexpr INT32 PANEL_OPEN = 0;
constexpr INT32 PANEL_SOLVED = 3;
// Either item on the cursor will open the panel.
constexpr INT32 PANEL_ITEMS[] = {617, 620};
constexpr UINT32 FACT_PANEL_SOLVED = 167;
constexpr UINT32 FACT_ALARM_OFF = 165;
constexpr Dice SHORT_DAMAGE = {1, 2, 4};
constexpr Dice PAIN_DAMAGE = {30, 1, 40};

void Wound(const Dice& dice)
{
    // WoundParty takes a pointer to non-const dice, so it gets a local copy rather than the shared
    // constant.
    Dice copy = dice;
    WoundParty(&copy, nullptr, true);
}

bool Train(Trigger*)
{
    // The talk is requested whatever the panel's state or the cursor item; the panel is looked at
    // afterwards.
    if (TalkTo(91, true))
        gfTriggerUseHandled = true;
    const INT32 iPanel = VariableOr(keys::WIRE_PANEL, PANEL_CLOSED);
    const INT32 iCursor = CursorItem();
    if (iPanel == PANEL_SOLVED ||
        std::find(std::begin(PANEL_ITEMS), std::end(PANEL_ITEMS), iCursor) == std::end(PANEL_ITEMS))
        return false;
    // The sparks also play on a panel that is already open, but only a closed one changes state.
    // With the variable at 1, using item 617 makes the noise and keeps the wire already done.
    PlayLevelSound(keys::ELECTRICITY_1);
    if (iPanel != PANEL_CLOSED)
        return false;
    StoreVariable(keys::WIRE_PANEL, PANEL_OPEN);
    return true;
}

void ShortPanel()
{
    // All progress is lost, so the sequence must begin again with the first wire.
    StoreVariable(keys::WIRE_PANEL, PANEL_OPEN);
    // Every wire goes back to frame 0, matching the reset count; a wire without a prop is skipped.
    for (const char* zWire : keys::WIRES)
        if (Prop* pProp = PropOfTrigger(FindTrigger(zWire)))
            pProp->SetPendingFrame(0);
    Wound(SHORT_DAMAGE);
    PlayLevelSound(keys::ELECTRICITY_4);
}

template <INT32 K> bool Wire(Trigger*)
{
    const INT32 iPanel = VariableOr(keys::WIRE_PANEL, PANEL_CLOSED);
    if (iPanel == PANEL_SOLVED)
        return true;
    gfTriggerUseHandled = true;
    // Wire K fits only when K - 1 wires are done. With the variable at 1, the blue wire (K = 2)
    // fits and stores 2; the yellow one (K = 3) needs 2 and shorts the panel. A closed panel holds
    // -1, which fits no wire.
    if (iPanel != K - 1)
    {
        ShortPanel();
        return false;
    }
    StoreVariable(keys::WIRE_PANEL, K);
    // Only the third wire gets here with K equal to 3. It records the fact and switches off all
    // three wire triggers.
    if (K == PANEL_SOLVED)
    {
        SetFact(FACT_PANEL_SOLVED, 1);
        for (const char* zWire : keys::WIRES)
            SetTriggerActive(zWire, false);
    }
    return true;
}

template <INT32 BIT, INT32 NPC> bool Officer(Trigger*)
{
    // Bit 1 of the doors variable belongs to Door19 and bit 2 to Door18.
    const char* zDoor = BIT == 1 ? keys::DOOR_19 : keys::DOOR_18;
    const INT32 iDoors = VariableOr(keys::OBSTACLE_DOORS, 0);
    if ((iDoors & BIT) != 0)
    {
        // While the officer's bit is set, a use fires his door instead of starting a talk. With
        // the variable at 3, the first officer fires Door19 and leaves 2, so his next use leads to
        // the talk.
        FireTriggerNamed(zDoor);
        // Subtracting clears just this bit because the test above has shown that it is set.
        SetTriggerVariable(keys::OBSTACLE_DOORS, iDoors - BIT);
        return false;
    }
    if (TalkTo(NPC, true))
        gfTriggerUseHandled = true;
    return false;
}

bool LaserAlarm(Trigger*)
{
    // Set before the checks, so the use counts as handled even when no alarm starts.
    gfTriggerUseHandled = true;
    // The test is whether the alarm variable exists, not what it holds, so a running alarm is not
    // started a second time.
    if (CheckFact(FACT_ALARM_OFF) || VariableExists(keys::RUDIVI_ALARM))
        return false;
    GetCombatServices().SetFactionAttitude(RUDIVI_FACTION, 0);
    RudiviAlarmTask(TASK_START);
    return true;
}

bool AccessHatch(Trigger*)
{
    PlayLevelSound(keys::FALLING_STATUE);
    return true;
}

bool WiringMalfunction(Trigger*)
{
    PlayLevelSound(keys::ELECTRICITY_4);
    return true;
}

void InitMtKorvath2()
{
    // A first visit defines the variable as closed. Later, a value of 3 fires the three wire
    // triggers again, while partial progress fires none.
    if (!VariableExists(keys::WIRE_PANEL))
        DefineTriggerVariable(keys::WIRE_PANEL, PANEL_CLOSED);
    else if (VariableOr(keys::WIRE_PANEL, PANEL_CLOSED) == PANEL_SOLVED)
        for (const char* zWire : keys::WIRES)
            FireTriggerNamed(zWire);
    // A nonzero value is the number of seconds to resume with; zero leaves the alarm silent.
    const INT32 iAlarm = VariableOr(keys::RUDIVI_ALARM, 0);
    if (iAlarm != 0)
        RudiviAlarmTask(iAlarm);
}

// ---- level 14: the flag crank, the camp alarm and the doors ----------------------------
constexpr float FLAG_TOP = 5228.6f;
constexpr float FLAG_BOTTOM = -2000.0f;
// Lower than the lowered position, and used once the flag has been taken.
constexpr float FLAG_HIDDEN = -5000.0f;
// The flag variable is a percentage of the way down: 0 is up, 1 to 99 is a lowering caught by a
// save, 100 is down. 1000 lies outside that scale and means taken.
constexpr INT32 FLAG_UP = 0;
constexpr INT32 FLAG_DOWN = 100;
constexpr INT32 FLAG_TAKEN = 1000;
constexpr float FLAG_LOWERING_SECONDS = 3.0f;
constexpr INT32 FLAG_NPC = 42;
constexpr INT32 FLAG_ITEM = 656;
constexpr INT32 EWAXX_DOOR_ITEMS_FIRST = 616;
constexpr INT32 EWAXX_DOOR_ITEMS_LAST = 622;

Prop* s_pFlag = nullptr;
Countdown* s_pFlagCountdown = nullptr;

void SetFlagHeight(float flHeight)
{
    if (s_pFlag == nullptr || s_pFlag->Rep() == nullptr)
        return;
    // Only the height changes; x and z are read back from the current placement.
    Vector3 at = PlacementGetPosition(s_pFlag->Rep());
    at.y = flHeight;
    PlacementSetPosition(s_pFlag->Rep(), at);
}

float FlagHeightAt(float flFraction)
{
    // Linear from top to bottom: fraction 0 gives 5228.6, 0.5 gives 1614.3 and 1 gives -2000.
    return FLAG_BOTTOM + (FLAG_TOP - FLAG_BOTTOM) * (1.0f - flFraction);
}

void FlagTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
    {
        // A save 1.5 seconds into the 3 second lowering stores 50. The cast drops any fraction of
        // a percent.
        const INT32 iPercent =
            s_pFlagCountdown != nullptr ? INT32(s_pFlagCountdown->GetElapsedFraction() * 100.0f)
                                        : 0;
        StoreVariable(keys::FLAG_POSITION, iPercent);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        const INT32 iValue = iCommand == TASK_START ? FLAG_UP : iCommand;
        s_pFlag = PropOfTrigger(FindTrigger(keys::FLAG));
        // From 100 upwards nothing is left to animate: the flag is placed at the bottom or hidden,
        // and no task is registered.
        if (iValue >= FLAG_DOWN)
        {
            SetFlagHeight(iValue == FLAG_DOWN ? FLAG_BOTTOM : FLAG_HIDDEN);
            return;
        }
        RegisterLevelTask(FlagTask);
        if (s_pFlagCountdown != nullptr)
            s_pFlagCountdown->Restart();
        else
            s_pFlagCountdown = new Countdown(FLAG_LOWERING_SECONDS, false, true);
        // A saved 40 becomes 0.4, which puts the flag at about 2337. Negative values are treated
        // as 0.
        const float flFraction = float(std::max(iValue, 0)) * 0.01f;
        if (iValue > 0)
            s_pFlagCountdown->SetElapsedFraction(flFraction);
        SetFlagHeight(FlagHeightAt(flFraction));
        return;
    }
    // With no countdown there is nothing to follow, so the task ends itself.
    if (s_pFlagCountdown == nullptr)
    {
        gfLevelTaskDone = true;
        return;
    }
    // Asked first: reading the fraction re-arms a timer whose period is over.
    if (s_pFlagCountdown->CheckElapsed() == 0)
    {
        SetFlagHeight(FlagHeightAt(s_pFlagCountdown->GetElapsedFraction()));
        return;
    }
    // From here on the next use of the crank takes the flag instead of lowering it.
    StoreVariable(keys::FLAG_POSITION, FLAG_DOWN);
    gfLevelTaskDone = true;
    delete s_pFlagCountdown;
    s_pFlagCountdown = nullptr;
    // The last step before expiry may have stopped short of the bottom, so the final height is set
    // explicitly.
    SetFlagHeight(FlagHeightAt(1.0f));
}

void FlagNPCSays(INT32 iNode)
{
    GetConversationServices().RequestNPCInteraction(NPCNodeFromID(FLAG_NPC), nullptr, iNode, 1, 0);
}

bool Crank(Trigger* pTrigger)
{
    // The crank works in stages. The first use only defines the variable and starts a talk, the
    // next lowers the flag, and one made after the flag is down takes it.
    if (!VariableExists(keys::FLAG_POSITION))
    {
        DefineTriggerVariable(keys::FLAG_POSITION, FLAG_UP);
        FlagNPCSays(144);
        gfTriggerUseHandled = true;
        return false;
    }
    const INT32 iPosition = VariableOr(keys::FLAG_POSITION, FLAG_UP);
    if (iPosition == FLAG_UP)
    {
        FlagTask(TASK_START);
        // The variable still reads 0 until the lowering ends, so running this handler again
        // meanwhile would restart the countdown. Clearing the active flag guards against that.
        pTrigger->ulFlags &= ~TF_ACTIVE;
        FlagNPCSays(22);
        return true;
    }
    // Nothing happens while the value is between 1 and 99, as after resuming a saved lowering, or
    // once the flag is taken.
    if (iPosition < FLAG_DOWN || iPosition >= FLAG_TAKEN)
        return false;
    s_pFlag = PropOfTrigger(RequireTrigger(keys::FLAG, "pFlagTrigger"));
    SetFlagHeight(FLAG_HIDDEN);
    // Recorded so that the crank cannot hand out a second flag.
    SetTriggerVariable(keys::FLAG_POSITION, FLAG_TAKEN);
    CreateCursorItem(FLAG_ITEM, true);
    GetInterfaceServices().SetItemCursor();
    FlagNPCSays(24);
    SetNPCHostile(NPCNodeFromID(FLAG_NPC), true);
    CreateMonsterGroupAtNamed(330, 1, keys::CATWALK, DISP_HOSTILE, true);
    return true;
}

bool SecurityButton(Trigger*)
{
    gfTriggerUseHandled = true;
    // Like the laser alarm, this checks that the variable exists, not its value.
    if (VariableExists(keys::CAMP_ALARM))
        return false;
    GetCombatServices().SetFactionAttitude(RUDIVI_FACTION, 0);
    CampAlarmTask(TASK_START);
    return true;
}

bool Sentry(Trigger*)
{
    TalkTo(89, false);
    gfTriggerUseHandled = true;
    return true;
}

bool EwaxxDoor(Trigger*)
{
    const INT32 iCursor = CursorItem();
    // Both ends are included: 616 and 622 return true, 623 returns false.
    return iCursor >= EWAXX_DOOR_ITEMS_FIRST && iCursor <= EWAXX_DOOR_ITEMS_LAST;
}

bool Dummy(Trigger*)
{
    // Passing the previous group back in continues the search, until null ends it.
    for (MonsterGroupEntry* pGroup = NextGroup(384, nullptr); pGroup != nullptr;
         pGroup = NextGroup(384, pGroup))
        GroupBirth(pGroup);
    return true;
}

void InitMtKorvathOuter()
{
    s_pFlag = nullptr;
    // A countdown left from an earlier visit is discarded, so FlagTask builds a new one at the
    // saved fraction.
    delete s_pFlagCountdown;
    s_pFlagCountdown = nullptr;
    ForgetAlarm(s_campAlarm, true);
    if (VariableExists(keys::FLAG_POSITION))
    {
        const INT32 iPosition = VariableOr(keys::FLAG_POSITION, FLAG_UP);
        if (iPosition != FLAG_UP)
            FlagTask(iPosition);
        // A taken flag was just hidden by FlagTask, and its trigger must not be fired. In every
        // other state, including a first visit, the trigger is fired below.
        if (iPosition >= FLAG_TAKEN)
            return;
    }
    FireTriggerNamed(keys::FLAG);
}

// ---- level 15: the top ----------------------------------------------------------------
bool Cannon(Trigger*)
{
    // Passing false makes the request go out even during an open interaction.
    TalkTo(88, false);
    return true;
}

bool Landing(Trigger*)
{
    TalkTo(127, false);
    return true;
}

bool CatchCord(Trigger*)
{
    SetFact(375, 1);
    return true;
}

bool Pain(Trigger*)
{
    Wound(PAIN_DAMAGE);
    return false;
}

bool TopDoor2(Trigger*)
{
    TalkTo(96, false);
    gfTriggerUseHandled = true;
    return false;
}

constexpr LevelBinding MTKORVATH1_BINDINGS[] = {
    {keys::LIFT_1, GuardTalks<93>},
    {keys::LIFT_2, GuardTalks<94>},
    {keys::PRESSURE_PLATE, PressurePlate},
    {keys::MUD_WALL, MudWall},
};
constexpr LevelBinding MTKORVATH2_BINDINGS[] = {
    {keys::TRAIN, Train},
    {keys::WIRES[0], Wire<1>},
    {keys::WIRES[1], Wire<2>},
    {keys::WIRES[2], Wire<3>},
    {keys::LIFT_3, GuardTalks<92>},
    {keys::TOP_DOOR_1, GuardTalks<95>},
    {keys::OFFICER_1, Officer<1, 124>},
    {keys::OFFICER_2, Officer<2, 125>},
    {keys::LASER_ALARM, LaserAlarm},
    {keys::LASER_ALARM_1, LaserAlarm},
    {keys::ACCESS_HATCH, AccessHatch},
    {keys::WIRING_MALFUNCTION, WiringMalfunction},
};
constexpr LevelBinding MTKORVATH_OUTER_BINDINGS[] = {
    {keys::LIFT_1, GuardTalks<93>}, {keys::CRANK, Crank},        {keys::SECURITY_BUTTON, SecurityButton},
    {keys::SENTRY, Sentry},         {keys::EWAXX_DOOR, EwaxxDoor}, {keys::DUMMY, Dummy},
};
constexpr LevelBinding MTKORVATH_TOP_BINDINGS[] = {
    {keys::CANNON, Cannon}, {keys::LANDING, Landing}, {keys::CATCH_CORD, CatchCord},
    {keys::PAIN, Pain},     {keys::TOP_DOOR_2, TopDoor2},
};
} // namespace

void BindMtKorvath1()
{
    InitMtKorvath1();
    BindTriggers(MTKORVATH1_BINDINGS);
}

void BindMtKorvath2()
{
    // Must precede the init: AlarmTask ignores a start while this alarm still holds a countdown or
    // sound, so the saved seconds would not be resumed.
    ForgetAlarm(s_rudiviAlarm, true);
    InitMtKorvath2();
    BindTriggers(MTKORVATH2_BINDINGS);
}

void BindMtKorvathOuter()
{
    InitMtKorvathOuter();
    BindTriggers(MTKORVATH_OUTER_BINDINGS);
}

void BindMtKorvathTop()
{
    // This level has no statics to reset, so binding is enough.
    BindTriggers(MTKORVATH_TOP_BINDINGS);
}
