// Level 0, Belmora: two elevators driven by buttons, the laser scanner that
// holds the party while it sweeps, the intruder alarm, the pedestal that
// swaps two artefacts between two shrines, the spirit at the hologram, the
// vault with its guards, the exit teleporter and the golem vault.

#include <algorithm>
#include <iterator>
#include <string>

#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/GameTimer.h"
#include "level/Prop.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "render/GDCamera.h"
#include "render/dvSound3D.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// The content keys of the level: trigger, variable, position, script and
// sound names.
namespace keys
{
constexpr const char* CHAOS_VESHARI = "ChaosVeshari";
constexpr const char* MADDGLAVEN = "Maddglaven";
// Two spellings for the pedestal: this one binds the callback, while CM_BOX is the name
// AstralLuminae looks up.
constexpr const char* CM_BOX_BINDING = "CMbox";
constexpr const char* CM_BOX = "CMBox";
constexpr const char* ASTRAL_LUMINAE = "AstralLuminae";
constexpr const char* BALL_SLOT = "BallSlot";
constexpr const char* FLIGHT_RECORDER = "Flightrecordertrigger";
constexpr const char* ULL_SPAWN = "ULLspawn";
constexpr const char* GLAVEN_HOLO = "Glavenholo";
constexpr const char* GLAVEN_FRONT_DOOR = "GlavenFrontDoor";
constexpr const char* YELLOW_BUTTON = "YellowButton";
constexpr const char* VAULT_ALARM_DOOR = "Vaultalarmdoor";
constexpr const char* EXIT_BUTTON = "Exitbutton";
constexpr const char* GOLEM_VAULT_DOOR = "GenVault-2-door";
constexpr const char* ARN11 = "ARN11";
constexpr const char* RED_BUTTON = "RedButton";
constexpr const char* EL1_TOP_BUTTONS = "El1-TopButtons";
constexpr const char* EL1_BOTTOM_BUTTONS = "El1-BottomButtons";
constexpr const char* GREEN_BUTTON = "GreenButton";
constexpr const char* ELEVATOR_2 = "Elevator-02";
constexpr const char* LAZER_SCANNER = "LazerScanner";
constexpr const char* SCANNER_DOOR = "ScannerDoor";

constexpr const char* WARNED_ABOUT_ENTRY = "WarnedAboutEntry";
constexpr const char* PEDESTAL_ITEM = "PedestalItem";
constexpr const char* BALL_INSERTED = "BallInserted";
constexpr const char* SCREG_ACTIVE = "ScregActive";
constexpr const char* GLAVEN_DOOR_OPEN = "GlavenDoorOpen";
constexpr const char* TELEPORTING = "Teleporting";
constexpr const char* GOLEM_SPAWNED = "GolemSpawned";
constexpr const char* HLL_DOOR_OPEN = "HLLDoorOpen";
constexpr const char* LASER_SCANNING = "LaserScanning";
constexpr const char* WARNING_SOUND = "WarningSound";

constexpr const char* GUARDS_POSITION = "Bguards";
constexpr const char* GOLEM_POSITION = "Golem";
constexpr const char* GUARD_SCRIPT = "guard.msf";
constexpr const char* VAULT_ALARM = "Data\\Sound\\Ambients\\VaultAlarm.wav";
constexpr const char* GOLEM_SOUND = "Data\\Sound\\Ambients\\Temp Transporting.wav";
constexpr const char* INTRUDER_SPEECH = "Data\\Sound\\VOCs\\VOC_HLLIntruder\\VOC_HLLIntruder_002.wav";
constexpr const char* INTRUDER_ALARM = "Data\\Sound\\VOCs\\VOC_HLLIntruder\\VOC_HLLIntruder_003.wav";
} // namespace keys

constexpr INT32 CHAOS_ITEM = 580;
// Either of these items sends the pedestal to the AstralLuminae shrine.
constexpr INT32 LUMINAE_ITEMS[] = {578, 612};
// Stands for an empty cursor as well as for an empty pedestal.
constexpr INT32 NO_ITEM = -1;
constexpr INT32 GLAVEN_NPC = 105;
constexpr INT32 GLAVEN_ENTRY_NODE = 7;
constexpr INT32 GLAVEN_WARNING_NODE = 8;
constexpr INT32 GLAVEN_FACTION = 6;
constexpr INT32 BALL_ITEM = 576;
constexpr INT32 BALL_NPC = 22;
constexpr INT32 FLIGHT_RECORDER_NPC = 20;
constexpr UINT32 SPIRIT_SPECIES = 11;
constexpr INT8 SPIRIT_FADE_ACTION = 3;
constexpr UINT32 GUARD_SPECIES = 12;
constexpr UINT32 GUARD_COUNT = 6;
constexpr UINT32 GOLEM_SPECIES = 49;
constexpr UINT32 FACT_VAULT_ALARM = 224;
constexpr UINT32 FACT_EXIT_USED = 205;
constexpr UINT32 FACT_RED_BUTTON = 199;
constexpr INT32 ELEVATOR_2_FACTION = 10;
constexpr INT32 SCANNER_KEY_ITEM = 635;
constexpr INT32 ALARM_SPEECH_AFTER = 30; // seconds of countdown a fresh alarm runs
// Saved while no countdown exists yet. Being above 30, it makes StartAlarm begin with the speech
// again.
constexpr INT32 ALARM_NO_COUNTDOWN = 1000;

// ---- the elevators -----------------------------------------------------------------
struct ElevatorNames
{
    const char* zElevator;
    const char* zLift;
    const char* zTopDoor;
    const char* zBottomDoor;
    const char* zTopDoorCollide;
    const char* zBottomDoorCollide;
    const char* zButton;
    // This and the next two name the trigger variables that carry the elevator through a save: its
    // next step, whether something was moving, and the state of its button.
    const char* zState;
    const char* zMoving;
    const char* zButtonDown;
    // Joined with a field name to form assertion text such as "gEl01.pLift".
    const char* zAssertPrefix;
    INT32 iDefaultState;
};
// The row number is also the index into gEl and the template argument of the tasks, so the three
// must keep the same order.
constexpr ElevatorNames ELEVATOR_NAMES[2] = {
    {"Elevator-1", "El1-Lift", "El1-TopGate", "El1-BottomGate", "El1-TopGateC", "El1-BottomGateC",
     "RedButton", "El01State", "El01Moving", "RedButtonDown", "gEl01", 1},
    {"Elevator-02", "El-02Lift", "El-02TopDoor", "El-02BottomDoor", "El-02TopDoorCollide",
     "El-02BottomDoorCollide", "GreenButton", "El02State", "El02Moving", "GreenButtonDown",
     "gEl02", 7},
};

struct Elevator
{
    // The step that runs next, 1 to 8, not the one under way. The elevator rests at 3 with the top
    // door open and at 7 with the bottom door open.
    INT32 iState = 1;
    INT32 iMoving = 0;
    INT32 iButtonState = 0;
    Trigger* pElevator = nullptr;
    Trigger* pLift = nullptr;
    Trigger* pTopDoor = nullptr;
    Trigger* pBottomDoor = nullptr;
    Trigger* pTopDoorCollide = nullptr;
    Trigger* pBottomDoorCollide = nullptr;
    Trigger* pButton = nullptr;
    // The prop that has to stop before the next step; null when nothing is awaited.
    Prop* pWaitProp = nullptr;
    Prop* pButtonProp = nullptr;
};
// Holds pointers into the loaded level, so InitElevator must refill it at every load.
Elevator gEl[2];

constexpr INT32 BUTTON_IDLE = 0;
// The press is waiting for the button's prop to be free.
constexpr INT32 BUTTON_REQUESTED = 1;
// Holds only during the FireTrigger call in ButtonTask, which is how the callbacks recognise the
// scripted press.
constexpr INT32 BUTTON_PLAYING = 2;
// The press has been fired and its animation is still to end.
constexpr INT32 BUTTON_PLAYED = 3;

enum class WaitFor
{
    Nothing,
    Lift,
    TopDoor,
    BottomDoor
};

Prop* WaitProp(const Elevator& el, WaitFor wait)
{
    switch (wait)
    {
    case WaitFor::Lift:
        return PropOfTrigger(el.pLift);
    case WaitFor::TopDoor:
        return PropOfTrigger(el.pTopDoor);
    case WaitFor::BottomDoor:
        return PropOfTrigger(el.pBottomDoor);
    default:
        return nullptr;
    }
}

// The steps from which a button may advance the elevator. Steps 2, 4, 5, 6 and 8 are taken by the
// elevator's task alone.
bool IsRestingOrStart(INT32 iState)
{
    return iState == 1 || iState == 3 || iState == 7;
}

template <int N> void ElevatorTask(INT32 iCommand);

// A level task receives a command and no elevator number, so each elevator has its own instance of
// the template.
LevelTask ElevatorTaskOf(int iElevator)
{
    return iElevator == 0 ? ElevatorTask<0> : ElevatorTask<1>;
}

// The door and its collision trigger are fired as a pair so that what is seen and what blocks the
// way change together.
void FireDoor(Trigger* pDoor, Trigger* pCollide)
{
    FireTrigger(pDoor);
    FireTrigger(pCollide);
}

// One step of the elevator's state table; the step that starts a prop waits
// for it in the elevator's task.
void AdvanceElevator(int iElevator)
{
    Elevator& el = gEl[iElevator];
    WaitFor wait = WaitFor::Nothing;
    // The steps run in a ring. From rest at 3, a press closes the top door (3), moves the lift
    // (4), opens the bottom door (5) and passes 6 to rest at 7. The next press runs 7, 8, 1 and 2
    // and rests at 3.
    INT32 iNext = el.iState + 1;
    switch (el.iState)
    {
    case 1:
    case 3:
        FireDoor(el.pTopDoor, el.pTopDoorCollide);
        wait = WaitFor::TopDoor;
        break;
    case 4:
        FireTrigger(el.pLift);
        wait = WaitFor::Lift;
        break;
    case 5:
    case 7:
        FireDoor(el.pBottomDoor, el.pBottomDoorCollide);
        wait = WaitFor::BottomDoor;
        break;
    case 8:
        FireTrigger(el.pLift);
        wait = WaitFor::Lift;
        iNext = 1;
        break;
    // Steps 2 and 6 come after a door has opened. They start nothing, so no task is registered and
    // the elevator rests until the next press.
    default:
        break;
    }
    // Stored before the prop has finished, so a save in mid-movement already holds the step to
    // come. InitElevator counts on this to find out what was moving.
    el.iState = iNext;
    SetTriggerVariable(ELEVATOR_NAMES[iElevator].zState, el.iState);
    el.pWaitProp = WaitProp(el, wait);
    if (el.pWaitProp != nullptr)
    {
        el.iMoving = 1;
        RegisterLevelTask(ElevatorTaskOf(iElevator));
    }
}

template <int N> void ElevatorTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    Elevator& el = gEl[N];
    if (iCommand == TASK_SAVE)
    {
        // The step itself was stored by AdvanceElevator; the save lacks only the fact that
        // something is still moving.
        SetTriggerVariable(ELEVATOR_NAMES[N].zMoving, 1);
        return;
    }
    if (iCommand != TASK_STEP)
        return;
    if (el.pWaitProp == nullptr)
    {
        el.iMoving = 0;
        gfLevelTaskDone = true;
        return;
    }
    if (PropIsRunning(el.pWaitProp))
        return;
    // This wait is closed before advancing, because AdvanceElevator may set a new prop and
    // register this same task for it.
    gfLevelTaskDone = true;
    el.iMoving = 0;
    el.pWaitProp = nullptr;
    AdvanceElevator(N);
}

// ---- the elevator buttons ---------------------------------------------------------
template <int N> void ButtonTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    Elevator& el = gEl[N];
    const char* zVariable = ELEVATOR_NAMES[N].zButtonDown;
    if (iCommand == TASK_SAVE)
    {
        SetTriggerVariable(zVariable, el.iButtonState);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        el.pButtonProp = PropOfTrigger(el.pButton);
        if (el.pButtonProp == nullptr || !RegisterLevelTask(ButtonTask<N>))
            return;
        // Any command other than TASK_START is a saved state and is taken as it is: 1 fires the
        // press again, 3 just waits for the animation to end.
        el.iButtonState = iCommand == TASK_START ? BUTTON_REQUESTED : iCommand;
        return;
    }
    if (el.pButtonProp == nullptr)
    {
        gfLevelTaskDone = true;
        return;
    }
    // Covers both waits, the one before the scripted press and the one after it.
    if (PropIsRunning(el.pButtonProp))
        return;
    if (el.iButtonState == BUTTON_REQUESTED)
    {
        // The scripted press: the button's callback lets its own action run.
        el.iButtonState = BUTTON_PLAYING;
        FireTrigger(el.pButton);
        el.iButtonState = BUTTON_PLAYED;
        return;
    }
    el.iButtonState = BUTTON_IDLE;
    // The variable is cleared along with the field, or a state from an earlier save would start
    // the button again at the next load.
    SetTriggerVariable(zVariable, BUTTON_IDLE);
    gfLevelTaskDone = true;
}

// False while RedButton sets its fact, so that a nested call turns back at once instead of
// advancing the elevator twice.
bool s_fRedButtonGuard = true;

bool RedButton(Trigger*)
{
    Elevator& el = gEl[0];
    if (!s_fRedButtonGuard)
        return false;
    // The scripted press from ButtonTask: answering true lets the button play while the elevator
    // is left alone.
    if (el.iButtonState == BUTTON_PLAYING)
        return true;
    if (el.iButtonState == BUTTON_REQUESTED || el.iButtonState == BUTTON_PLAYED)
        return false;
    // Fact reactions may fire the button again.
    s_fRedButtonGuard = false;
    SetFact(FACT_RED_BUTTON, 1);
    s_fRedButtonGuard = true;
    gfTriggerUseHandled = true;
    // With the elevator resting at the top the press moves nothing; only the button plays.
    if (el.iState == 3)
    {
        ButtonTask<0>(TASK_START);
        return true;
    }
    if (!IsRestingOrStart(el.iState))
        return false;
    // The elevator is advanced here, by the player's press. The firing that ButtonTask makes later
    // is for the button itself.
    AdvanceElevator(0);
    ButtonTask<0>(TASK_START);
    return true;
}

// Serves both floors, since AdvanceElevator picks the direction from the step. A press while the
// elevator is under way is still marked as handled.
bool Elevator1Buttons(Trigger*)
{
    if (gEl[0].iButtonState == BUTTON_PLAYING)
        return false;
    gfTriggerUseHandled = true;
    if (IsRestingOrStart(gEl[0].iState))
        AdvanceElevator(0);
    return true;
}

bool GreenButton(Trigger*)
{
    Elevator& el = gEl[1];
    if (el.iButtonState == BUTTON_PLAYING)
        return true;
    if (el.iButtonState == BUTTON_REQUESTED || el.iButtonState == BUTTON_PLAYED)
        return false;
    GetCombatServices().SetFactionAttitude(ELEVATOR_2_FACTION, 0);
    gfTriggerUseHandled = true;
    // Goes through the elevator's own trigger, whose callback Elevator2 does the advancing. At
    // step 3, the top, only the button plays.
    if (el.iState != 3)
        FireTrigger(el.pElevator);
    ButtonTask<1>(TASK_START);
    return true;
}

bool Elevator2(Trigger*)
{
    if (gEl[1].iButtonState == BUTTON_PLAYING || !IsRestingOrStart(gEl[1].iState))
        return false;
    AdvanceElevator(1);
    return true;
}

Trigger* ElevatorTrigger(const char* zName, const char* zPrefix, const char* zField)
{
    const std::string expression = std::string(zPrefix) + "." + zField;
    return RequireTrigger(zName, expression.c_str());
}

void InitElevator(int iElevator)
{
    const ElevatorNames& names = ELEVATOR_NAMES[iElevator];
    Elevator& el = gEl[iElevator];
    // Clears the pointers of the previous load before the new triggers are looked up.
    el = Elevator{};
    el.pElevator = ElevatorTrigger(names.zElevator, names.zAssertPrefix, "pElevator");
    el.pLift = ElevatorTrigger(names.zLift, names.zAssertPrefix, "pLift");
    el.pTopDoor = ElevatorTrigger(names.zTopDoor, names.zAssertPrefix, "pTopDoor");
    el.pBottomDoor = ElevatorTrigger(names.zBottomDoor, names.zAssertPrefix, "pBottomDoor");
    el.pTopDoorCollide =
        ElevatorTrigger(names.zTopDoorCollide, names.zAssertPrefix, "pTopDoorCollide");
    el.pBottomDoorCollide =
        ElevatorTrigger(names.zBottomDoorCollide, names.zAssertPrefix, "pBottomDoorCollide");
    el.pButton = ElevatorTrigger(names.zButton, names.zAssertPrefix, "pButton");
    el.iState = names.iDefaultState;
    // The state variable exists only if the level was set up before, so its absence marks a first
    // visit. On a later load the saved step replaces the default.
    if (!VariableExists(names.zState))
    {
        DefineTriggerVariable(names.zState, names.iDefaultState);
        // The second elevator starts at the bottom with its door open.
        if (iElevator == 1)
            FireDoor(el.pBottomDoor, el.pBottomDoorCollide);
    }
    else
        el.iState = VariableOr(names.zState, names.iDefaultState);
    // Read and then cleared, so that it is nonzero only when a save catches a movement again.
    const INT32 iMoving = VariableDefined(names.zMoving, 0);
    SetTriggerVariable(names.zMoving, 0);
    el.iButtonState = VariableDefined(names.zButtonDown, BUTTON_IDLE);
    if (iMoving != 0)
    {
        WaitFor wait = WaitFor::Nothing;
        // The saved step is the next one, so the moving part is that of the step before. Step 5
        // follows the lift started by 4, and step 1 the lift started by 8; 2 and 4 follow the top
        // door, 6 and 8 the bottom door.
        if (el.iState == 1 || el.iState == 5)
            wait = WaitFor::Lift;
        else if (el.iState == 2 || el.iState == 4)
            wait = WaitFor::TopDoor;
        else if (el.iState == 6 || el.iState == 8)
            wait = WaitFor::BottomDoor;
        el.pWaitProp = WaitProp(el, wait);
        el.iMoving = 1;
        RegisterLevelTask(ElevatorTaskOf(iElevator));
    }
    if (el.iButtonState != BUTTON_IDLE)
        (iElevator == 0 ? ButtonTask<0> : ButtonTask<1>)(el.iButtonState);
}

// ---- the pedestal and its shrines ---------------------------------------------------
bool IsLuminaeItem(INT32 iItem)
{
    return std::find(std::begin(LUMINAE_ITEMS), std::end(LUMINAE_ITEMS), iItem) !=
           std::end(LUMINAE_ITEMS);
}

// Lets the shrine act when a script fires it or the cursor is empty, so a player cannot use it
// directly while holding an item.
bool Shrine(Trigger*)
{
    return gfScriptFiring || CursorItem() == NO_ITEM;
}

bool ChaosVeshari(Trigger* pTrigger)
{
    return Shrine(pTrigger);
}

bool AstralLuminae(Trigger* pTrigger)
{
    if (!Shrine(pTrigger))
        return false;
    // Pedestal turns back at once while gfScriptFiring is set, so a shrine fired by script does
    // not begin another exchange here.
    FireTrigger(RequireTrigger(keys::CM_BOX));
    return true;
}

void WarnAtPedestal()
{
    NPCNode* pNode = NPCNodeFromID(GLAVEN_NPC);
    MonsterInfoEntry* pMonster = pNode != nullptr ? NPCMonsterInfo(pNode) : nullptr;
    if (pMonster == nullptr)
        return;
    if (pMonster->p3D != nullptr && gpGDCamera != nullptr)
    {
        Vector3 at;
        MonsterObjectPosition(pMonster->p3D, &at);
        // Raises the target from the monster's position to its top, so that the camera looks up at
        // it.
        at.y += MonsterObjectTopHeight(pMonster->p3D);
        gpGDCamera->FaceCamera(at, false);
    }
    GetConversationServices().RequestNPCInteraction(pNode, nullptr, GLAVEN_WARNING_NODE, 0, 0);
}

// Exchanges the cursor's item with the pedestal. PedestalItem holds what was last put down, and
// WarnedAboutEntry is 1 while the item is out. For example, a first use with an empty cursor hands
// out 580 and sets the warning. Putting down 612 then stores it, clears the warning and fires
// AstralLuminae. The next use with an empty cursor hands 612 back.
bool Pedestal(Trigger*)
{
    if (gfScriptFiring)
        return false;
    const INT32 iOffered = CursorItem();
    // Other items are turned away before the cursor or the variables change.
    if (iOffered != NO_ITEM && iOffered != CHAOS_ITEM && !IsLuminaeItem(iOffered))
        return false;
    RequireTrigger(keys::CHAOS_VESHARI);
    InterfaceServices& ui = GetInterfaceServices();
    if (iOffered != NO_ITEM)
        ui.ClearItemCursor();
    bool fHandedOut = false;
    if (!VariableExists(keys::PEDESTAL_ITEM) || VariableOr(keys::WARNED_ABOUT_ENTRY, 0) != 1)
    {
        // Until its variable exists the pedestal counts as holding the chaos item.
        INT32 iOnPedestal = CHAOS_ITEM;
        if (!VariableExists(keys::PEDESTAL_ITEM))
            DefineTriggerVariable(keys::PEDESTAL_ITEM, NO_ITEM);
        else
            iOnPedestal = VariableOr(keys::PEDESTAL_ITEM, NO_ITEM);
        // A saved value that names no item leaves the pedestal empty.
        if (!IsItemNumber(iOnPedestal))
            iOnPedestal = NO_ITEM;
        // Nothing to give and nothing to take: no warning is spoken and the state stays as it is.
        if (iOnPedestal == NO_ITEM && iOffered == NO_ITEM)
            return false;
        if (iOnPedestal != NO_ITEM && iOffered == NO_ITEM)
        {
            CreateCursorItem(UINT32(iOnPedestal), true);
            fHandedOut = true;
        }
        ui.SetItemCursor();
        WarnAtPedestal();
        StoreVariable(keys::WARNED_ABOUT_ENTRY, 1);
    }
    else
    {
        // The item is out, so the pedestal can only receive.
        if (iOffered == NO_ITEM)
            return false;
        StoreVariable(keys::PEDESTAL_ITEM, iOffered);
        StoreVariable(keys::WARNED_ABOUT_ENTRY, 0);
    }
    // Taking an item fires no shrine; putting one down does.
    if (iOffered == NO_ITEM)
        return fHandedOut;
    const char* zShrine = iOffered == CHAOS_ITEM ? keys::CHAOS_VESHARI : keys::ASTRAL_LUMINAE;
    FireScripted(RequireTrigger(zShrine));
    return true;
}

// ---- conversations ---------------------------------------------------------------------
bool Maddglaven(Trigger*)
{
    CombatServices& combat = GetCombatServices();
    if (VariableOr(keys::WARNED_ABOUT_ENTRY, 0) == 1 &&
        combat.GetFactionAttitude(GLAVEN_FACTION) != 0)
    {
        GetConversationServices().RequestNPCInteraction(NPCNodeFromID(GLAVEN_NPC), nullptr,
                                                        GLAVEN_ENTRY_NODE, 0, 0);
        combat.SetFactionAttitude(GLAVEN_FACTION, 0);
    }
    return true;
}

bool BallSlot(Trigger*)
{
    // The variable's existence alone marks the ball as inserted, so later uses are handled but
    // start no second conversation.
    if (!VariableExists(keys::BALL_INSERTED))
    {
        DefineTriggerVariable(keys::BALL_INSERTED, 1);
        PCItem ball{};
        InitNewItem(&ball, BALL_ITEM, false, true, false);
        ball.ubCount = 1;
        GetConversationServices().RequestNPCInteraction(NPCNodeFromID(BALL_NPC), &ball, -1, 0, 0);
    }
    gfTriggerUseHandled = true;
    return true;
}

// Answers false in both cases, so the trigger's own action does not follow; the requested
// conversation takes its place. An item in the cursor goes along as the one being given.
bool FlightRecorder(Trigger*)
{
    ConversationServices& talk = GetConversationServices();
    if (talk.IsNPCInteractionActive())
        return false;
    gfTriggerUseHandled = true;
    const PCItem* pGiven = gStatus.fItemInCursor ? &gStatus.CursorItem : nullptr;
    talk.RequestNPCInteraction(NPCNodeFromID(FLIGHT_RECORDER_NPC), pGiven, -1, 0, 0);
    return false;
}

// ---- the spirit at the hologram -----------------------------------------------------
Monster* s_pSpirit = nullptr;

void SpiritTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_START)
    {
        // Cleared at the start, or the end of an earlier conversation would make the spirit fade
        // on the first step.
        gfConversationEnded = false;
        RegisterLevelTask(SpiritTask);
        return;
    }
    if (iCommand != TASK_STEP || !gfConversationEnded)
        return;
    gfLevelTaskDone = true;
    if (s_pSpirit != nullptr)
        MonsterObjectFadeOut(s_pSpirit, SPIRIT_FADE_ACTION);
    // Dropped after the fade has begun, so the task keeps no pointer to a monster that is going
    // away.
    s_pSpirit = nullptr;
}

bool GlavenHolo(Trigger*)
{
    // No spirit appears during combat, after one has already been called, or once the front door
    // has been opened.
    if (InCombat() || VariableOr(keys::SCREG_ACTIVE, 0) != 0 ||
        VariableOr(keys::GLAVEN_DOOR_OPEN, 0) != 0)
        return false;
    Vector3 at;
    if (!FindPosition(keys::GLAVEN_HOLO, &at))
        return true;
    MonsterGroupEntry* pGroup =
        CreateMonsterGroupAt(SPIRIT_SPECIES, 1, &at, DISP_NEUTRAL, true, false, false);
    // Set before the member is looked up, so a second use cannot create another spirit even if
    // this one has no monster.
    StoreVariable(keys::SCREG_ACTIVE, 1);
    MonsterInfoEntry* pMonster = FirstGroupMember(pGroup);
    if (pMonster == nullptr)
        return true;
    s_pSpirit = pMonster->p3D;
    // The task starts before the conversation is requested, because its start clears
    // gfConversationEnded.
    SpiritTask(TASK_START);
    const UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false);
    GetConversationServices().RequestNPCInteraction(NPCNodeFromMonster(uiIndex), nullptr, -1, 0,
                                                    0);
    return true;
}

bool GlavenFrontDoor(Trigger*)
{
    RequireTrigger(keys::GLAVEN_HOLO, "pGlavenHolo");
    // From here on GlavenHolo refuses to call the spirit.
    StoreVariable(keys::GLAVEN_DOOR_OPEN, 1);
    return true;
}

// ---- the vault ---------------------------------------------------------------------
bool YellowButton(Trigger*)
{
    gfTriggerUseHandled = true;
    MonsterGroupEntry* pGroup = CreateMonsterGroupAtNamed(GUARD_SPECIES, GUARD_COUNT,
                                                          keys::GUARDS_POSITION, DISP_HOSTILE, true);
    if (pGroup == nullptr)
        return true;
    MonsterInfoEntry* pLeader = MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false);
    if (pLeader != nullptr && pLeader->p3D != nullptr)
        GetObjectServices().MonsterSetScript(pLeader->p3D, keys::GUARD_SCRIPT);
    return true;
}

bool VaultAlarmDoor(Trigger*)
{
    gfTriggerUseHandled = true;
    PlayLevelSound(keys::VAULT_ALARM);
    // Starting from null and passing the last group back walks through all groups of the guard
    // species, so guards placed by other means turn hostile too.
    for (MonsterGroupEntry* pGroup = NextGroup(GUARD_SPECIES, nullptr); pGroup != nullptr;
         pGroup = NextGroup(GUARD_SPECIES, pGroup))
        GetCombatServices().SetGroupDisposition(pGroup, DISP_HOSTILE, false);
    SetFact(FACT_VAULT_ALARM, 1);
    return true;
}

bool GolemVaultDoor(Trigger*)
{
    Vector3 at;
    if (!FindPosition(keys::GOLEM_POSITION, &at))
        return true;
    // The variable is saved with the game, so one golem is created per game and a later use
    // answers false.
    if (VariableExists(keys::GOLEM_SPAWNED))
        return false;
    DefineTriggerVariable(keys::GOLEM_SPAWNED, 1);
    CreateMonsterGroupAt(GOLEM_SPECIES, 1, &at, DISP_HOSTILE, true, false, false);
    PlayLevelSound(keys::GOLEM_SOUND);
    return true;
}

// ---- the exit teleporter -------------------------------------------------------------
Trigger* s_pExitTrigger = nullptr;
Prop* s_pExitProp = nullptr;

// Waits for the button's prop to stop, then fires the exit trigger once more and moves the party
// to ARN11.
void ExitTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand != TASK_STEP || PropIsRunning(s_pExitProp))
        return;
    gfLevelTaskDone = true;
    if (s_pExitTrigger == nullptr)
        return;
    // Leads back into ExitButton, which finds Teleporting at 1, sets it to 0 and registers no new
    // task.
    FireTrigger(s_pExitTrigger);
    s_pExitTrigger->TeleportParty(keys::ARN11);
}

// Teleporting works as a switch. The player's press sets it to 1 and registers ExitTask; the
// firing made by that task sets it back to 0, so the next press can start the teleporter again.
bool ExitButton(Trigger* pTrigger)
{
    s_pExitTrigger = pTrigger;
    s_pExitProp = PropOfTrigger(pTrigger);
    if (!VariableExists(keys::TELEPORTING))
    {
        DefineTriggerVariable(keys::TELEPORTING, 1);
        RegisterLevelTask(ExitTask);
    }
    else if (VariableOr(keys::TELEPORTING, 0) != 0)
        SetTriggerVariable(keys::TELEPORTING, 0);
    else
    {
        SetTriggerVariable(keys::TELEPORTING, 1);
        RegisterLevelTask(ExitTask);
    }
    gfTriggerUseHandled = true;
    SetFact(FACT_EXIT_USED, 1);
    SetFact(FACT_VAULT_ALARM, 1);
    return true;
}

// Answers false so that the trigger's own action does not run; its name serves as the target of
// the teleport.
bool Arn11(Trigger*)
{
    return false;
}

// ---- the laser scanner -------------------------------------------------------------------
Prop* s_pLaserProp = nullptr;
bool s_fScanning = false;

// Holds the player's input from the start of the sweep until the scanner's prop stops. The caller
// must set s_pLaserProp first, since the steps watch that prop.
void LaserTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
    {
        // InitBelmora reads this after a load and starts the sweep again, which also locks the
        // input again.
        StoreVariable(keys::LASER_SCANNING, s_fScanning ? 1 : 0);
        return;
    }
    ConversationServices& talk = GetConversationServices();
    if (iCommand != TASK_STEP)
    {
        s_fScanning = true;
        talk.LockPlayerInput();
        RegisterLevelTask(LaserTask);
        return;
    }
    if (s_pLaserProp == nullptr)
    {
        gfLevelTaskDone = true;
        return;
    }
    if (PropIsRunning(s_pLaserProp))
        return;
    gfLevelTaskDone = true;
    talk.UnlockPlayerInput();
    s_fScanning = false;
}

bool LazerScanner(Trigger* pTrigger)
{
    s_pLaserProp = PropOfTrigger(pTrigger);
    // A sweep under way is not started twice, and once ScannerDoor has defined its variable the
    // scanner stays quiet.
    if (PropIsRunning(s_pLaserProp) || VariableExists(keys::HLL_DOOR_OPEN))
        return false;
    LaserTask(TASK_START);
    return true;
}

// Opens only for a party that holds the key item; the variable it defines also ends the scans.
bool ScannerDoor(Trigger*)
{
    if (!PartyHolds(SCANNER_KEY_ITEM))
        return false;
    VariableDefined(keys::HLL_DOOR_OPEN, 1);
    return true;
}

// ---- the intruder alarm ---------------------------------------------------------------
Countdown* s_pAlarmCountdown = nullptr;
dvSound3D* s_pAlarmSound = nullptr;
dvSound3D* s_pAlarmSpeech = nullptr;

// Takes the address of the holder so that it can be nulled after the release, which makes a second
// call harmless. Pass false for a sound that has already ended.
void ForgetSound(dvSound3D** ppSound, bool fStop)
{
    if (*ppSound == nullptr)
        return;
    if (fStop)
        Sound3DStop(*ppSound);
    (*ppSound)->release();
    *ppSound = nullptr;
}

void ForgetAlarmCountdown()
{
    delete s_pAlarmCountdown;
    s_pAlarmCountdown = nullptr;
}

// The level keeps the sounds it stops later: one reference of its own.
dvSound3D* KeepSound(dvSound3D* pSound)
{
    if (pSound != nullptr)
        pSound->addReference();
    return pSound;
}

void IntruderAlarmTask(INT32 iCommand);

// Above 30 the speech plays first and the task starts the countdown afterwards: 1000 begins with
// the speech, while 30 or 12 begins with a countdown of that many seconds. The alarm sound starts
// in both cases. Without the named position there is no alarm.
void StartAlarm(INT32 iSeconds)
{
    Vector3 at;
    if (!FindPosition(keys::ULL_SPAWN, &at))
        return;
    // The alarm owns its countdown, so an old one is deleted before the pointer is set again.
    ForgetAlarmCountdown();
    if (iSeconds > ALARM_SPEECH_AFTER)
        s_pAlarmSpeech = KeepSound(
            CreateSound3DAt(keys::INTRUDER_SPEECH, at.x, at.y, at.z, 1.0f, 100.0f, false));
    else
        s_pAlarmCountdown = new Countdown(float(iSeconds), false, true);
    s_pAlarmSound =
        KeepSound(CreateSound3DAt(keys::INTRUDER_ALARM, at.x, at.y, at.z, 1.0f, 75.0f, true));
    if (s_pAlarmSound != nullptr || s_pAlarmSpeech != nullptr)
        RegisterLevelTask(IntruderAlarmTask);
}

// Started by the init step with the saved value of "WarningSound": above 30
// the speech still has to play, else the seconds left of the countdown.
void IntruderAlarmTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    // Makes sure that the variable is there for the assignments below, which assert on a missing
    // name.
    if (iCommand != TASK_STEP)
        VariableDefined(keys::WARNING_SOUND, ALARM_SPEECH_AFTER);
    if (iCommand == TASK_SAVE)
    {
        const INT32 iElapsed = s_pAlarmCountdown != nullptr
                                   ? INT32(s_pAlarmCountdown->GetProgress())
                                   : ALARM_NO_COUNTDOWN;
        SetTriggerVariable(keys::WARNING_SOUND, iElapsed);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        // What is neither a step nor a save is the value of the variable itself, handed over by
        // InitBelmora.
        StartAlarm(iCommand);
        return;
    }
    if (s_pAlarmSpeech != nullptr)
    {
        // The speech has ended by itself, so it is released without a stop. The next step finds
        // neither speech nor countdown and starts the 30 seconds.
        if (!Sound3DIsPlaying(s_pAlarmSpeech))
            ForgetSound(&s_pAlarmSpeech, false);
        return;
    }
    if (s_pAlarmCountdown == nullptr)
    {
        s_pAlarmCountdown = new Countdown(float(ALARM_SPEECH_AFTER), false, true);
        return;
    }
    if (s_pAlarmCountdown->CheckElapsed() == 0)
        return;
    gfLevelTaskDone = true;
    ForgetSound(&s_pAlarmSound, true);
    ForgetAlarmCountdown();
    // Zero tells InitBelmora that there is no alarm to resume.
    SetTriggerVariable(keys::WARNING_SOUND, 0);
}

// ScannerDoor must stay the last entry: BindBelmora leaves the last one out of the table's binding
// and binds that door by hand.
constexpr LevelBinding BINDINGS[] = {
    {keys::CHAOS_VESHARI, ChaosVeshari},
    {keys::MADDGLAVEN, Maddglaven},
    {keys::CM_BOX_BINDING, Pedestal},
    {keys::ASTRAL_LUMINAE, AstralLuminae},
    {keys::BALL_SLOT, BallSlot},
    {keys::FLIGHT_RECORDER, FlightRecorder},
    {keys::ULL_SPAWN, ScreenReturnTrue},
    {keys::GLAVEN_HOLO, GlavenHolo},
    {keys::GLAVEN_FRONT_DOOR, GlavenFrontDoor},
    {keys::YELLOW_BUTTON, YellowButton},
    {keys::VAULT_ALARM_DOOR, VaultAlarmDoor},
    {keys::EXIT_BUTTON, ExitButton},
    {keys::GOLEM_VAULT_DOOR, GolemVaultDoor},
    {keys::ARN11, Arn11},
    {keys::RED_BUTTON, RedButton},
    {keys::EL1_TOP_BUTTONS, Elevator1Buttons},
    {keys::EL1_BOTTOM_BUTTONS, Elevator1Buttons},
    {keys::GREEN_BUTTON, GreenButton},
    {keys::ELEVATOR_2, Elevator2},
    {keys::LAZER_SCANNER, LazerScanner},
    {keys::SCANNER_DOOR, ScannerDoor},
};

// What the level keeps from its last load is forgotten; what a save left in
// the trigger variables starts again.
void InitBelmora()
{
    // The props, triggers and the spirit are only pointed to, so these are simply forgotten. The
    // countdown and the sounds below are held by the level and have to be deleted or released.
    s_pLaserProp = nullptr;
    s_pExitProp = nullptr;
    s_pExitTrigger = nullptr;
    s_pSpirit = nullptr;
    s_fScanning = false;
    s_fRedButtonGuard = true;
    ForgetAlarmCountdown();
    ForgetSound(&s_pAlarmSound, true);
    ForgetSound(&s_pAlarmSpeech, true);
    InitElevator(0);
    InitElevator(1);
    gfScriptFiring = false;
    if (VariableOr(keys::LASER_SCANNING, 0) != 0)
    {
        if (Trigger* pScanner = FindTrigger(keys::LAZER_SCANNER))
        {
            // The prop is set before the task starts, because a step without a prop ends the task
            // at once.
            s_pLaserProp = PropOfTrigger(pScanner);
            LaserTask(TASK_START);
        }
    }
    const INT32 iWarning = VariableOr(keys::WARNING_SOUND, 0);
    // The saved value doubles as the command: 1000 brings back the speech, 30 or less a countdown.
    if (iWarning != 0)
        IntruderAlarmTask(iWarning);
}
} // namespace

void BindBelmora()
{
    // The scanner door comes last, bound with its first data word cleared.
    BindTriggers(BINDINGS, std::size(BINDINGS) - 1);
    if (Trigger* pScannerDoor = RequireTrigger(keys::SCANNER_DOOR))
    {
        pScannerDoor->m_lData1 = 0;
        pScannerDoor->pfnLevelCallback = ScannerDoor;
    }
    InitBelmora();
}
