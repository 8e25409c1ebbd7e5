// Level 5, the upper Harrow: the teleporter and its four destination
// buttons, the combination door with its three dials and its gas, the
// electrified handle, the transporter that brings a new monster every minute,
// the lift's arrival message and two fact switches.

#include "game/AttributesSkills.h"
#include "game/HealthStaminaMana.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/UtilityFunctions.h"
#include "level/GameTimer.h"
#include "level/TriggerVariables.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "platform/Clock.h"
#include "render/dvParticle.h"
#include "render/dvSound3D.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyCamera.h"

namespace
{
// The content keys of the level: trigger, variable, position, particle,
// script and sound names.
namespace keys
{
constexpr const char* TELEPORTER = "MR109";
constexpr const char* OPTIONAL_PADS[] = {"MR110", "MR111", "MR112"};
constexpr const char* HANDLOCK = "F-Handlock";
// Destination n (1..4) is button n - 1 and its teleport target.
constexpr const char* BUTTONS[] = {"ButtonKorvath", "ButtonKzeth", "ButtonRift", "ButtonMaten"};
constexpr const char* DESTINATIONS[] = {"CT611", "CT107", "RIF01", "MR207"};
constexpr const char* WIRE = "WireTrigger";
constexpr const char* CONTROLLER = "Controller";
constexpr const char* DIALS[] = {"Dial-A", "Dial-B", "Dial-C"};
constexpr const char* GAS_SWITCH = "Gas-Switch";
constexpr const char* DOOR = "J-Doorcontroller";
constexpr const char* BOOK = "HarrowBook";
constexpr const char* LIFT = "MR101";
constexpr const char* GAS_SPRAYS[] = {"GasSpray-00", "GasSpray-01"};
constexpr const char* DIAL_STATE = "DialState";
constexpr const char* TELEPORTER_STATE = "TeleporterState";
constexpr const char* LIFT_ARRIVED = "LiftArrived";
constexpr const char* TRANSPORT_SPAWN = "TransportSpawn";
constexpr const char* TRANSPORT_AT = "ANTRHACAX1";
constexpr const char* TRANSPORT_AT_2 = "ANTRHACAX2";
constexpr const char* TRANSPORT_SCRIPT = "M1_Kzeth_trans.MSF";
constexpr const char* ELECTRICITY = "Data\\Sound\\Ambients\\Electricity 04.wav";
constexpr const char* AIR_ESCAPING = "Data\\Sound\\Ambients\\Air_Escaping_Loop.wav";
constexpr const char* TRANSPORTER = "Data\\Sound\\Ambients\\KzethTransporter.wav";
} // namespace keys

constexpr INT32 HANDLE_KEY_ITEM = 623;
constexpr UINT32 FACT_CONTROLLER = 66;
constexpr UINT32 FACT_TRANSPORT_STOPPED = 67;
constexpr UINT32 FACT_BOOK_READ = 616;
constexpr UINT32 TEXT_LIFT_ARRIVED = 1819;
constexpr float LIFT_NEAR = 500.0f;
constexpr UINT32 GAS_SPELL = 37;
constexpr UINT32 GAS_POWER = 5;
constexpr float GAS_SOUND_VOLUME = 0.3f;
constexpr float GAS_SOUND_RANGE = 30.0f;
constexpr UINT32 TRANSPORT_SPECIES = 375;
constexpr float TRANSPORT_SECONDS = 60.0f;
constexpr float TRANSPORT_SOUND_VOLUME = 0.7f;
constexpr float TRANSPORT_SOUND_RANGE = 30.0f;
constexpr INT32 TELEPORTER_UNPOWERED = 0;
constexpr INT32 DESTINATION_COUNT = 4;

// ---- DialState -----------------------------------------------------------------------
// Three 4-bit dials, the gas switch nibble, the combination in the dials'
// layout, and the bit that says the gas was sprayed.
constexpr INT32 DIALS_MASK = 0xFFF;
constexpr INT32 DIAL_BITS = 4;
constexpr INT32 DIAL_POSITIONS = 8;
constexpr INT32 SWITCH_SHIFT = 12;
constexpr INT32 SWITCH_MASK = 0xF << SWITCH_SHIFT;
constexpr INT32 COMBINATION_SHIFT = 16;
constexpr INT32 COMBINATION_MASK = DIALS_MASK << COMBINATION_SHIFT;
constexpr INT32 GAS_SPRAYED = 1 << 28;
constexpr INT32 NEW_GAME_DIALS = 0x470111; // dials 1 1 1, combination 7 4 0
static_assert(NEW_GAME_DIALS == 4653329);

Trigger* s_pDoor = nullptr;
dvSound3D* s_apGasSounds[2] = {};
bool s_fTeleporterBusy = false;
Countdown* s_pTransportCountdown = nullptr;

INT32 DialState()
{
    return VariableOr(keys::DIAL_STATE, 0);
}

void ForgetGasSound(UINT32 uiSpray, bool fStop)
{
    dvSound3D*& pSound = s_apGasSounds[uiSpray];
    if (pSound == nullptr)
        return;
    if (fStop)
        Sound3DStop(pSound);
    pSound->release();
    pSound = nullptr;
}

// The spray's hiss at its place; false when the spray is not in the level.
bool HissAt(UINT32 uiSpray, dvParticle* pSpray)
{
    ForgetGasSound(uiSpray, true);
    srVector3T<float> at;
    pSpray->getLocation(at);
    s_apGasSounds[uiSpray] = CreateSound3DAt(keys::AIR_ESCAPING, at.x, at.y, at.z, GAS_SOUND_VOLUME,
                                             GAS_SOUND_RANGE, true);
    if (s_apGasSounds[uiSpray] != nullptr)
        s_apGasSounds[uiSpray]->addReference();
    return true;
}

// ---- the teleporter ----------------------------------------------------------------
bool Teleporter(Trigger* pTrigger)
{
    INT32 iDestination = VariableDefined(keys::TELEPORTER_STATE, TELEPORTER_UNPOWERED);
    if (iDestination == TELEPORTER_UNPOWERED)
        iDestination = INT32(Random(DESTINATION_COUNT)) + 1;
    if (iDestination >= 1 && iDestination <= DESTINATION_COUNT)
        pTrigger->TeleportParty(keys::DESTINATIONS[iDestination - 1]);
    return false;
}

bool Handlock(Trigger* pTrigger)
{
    if (pTrigger->fQuiet || CursorItem() == HANDLE_KEY_ITEM)
        return true;
    const Dice shock{1, 2, 4};
    WoundParty(&shock, nullptr, true);
    PlayLevelSound(keys::ELECTRICITY);
    gfTriggerUseHandled = true;
    return false;
}

bool SelectDestination(INT32 iDestination)
{
    RequireTrigger(keys::TELEPORTER, "pTelTrigger");
    if (!VariableExists(keys::TELEPORTER_STATE))
    {
        DefineTriggerVariable(keys::TELEPORTER_STATE, TELEPORTER_UNPOWERED);
        return false;
    }
    const INT32 iState = VariableOr(keys::TELEPORTER_STATE, TELEPORTER_UNPOWERED);
    if (iState == TELEPORTER_UNPOWERED || iState == iDestination)
        return false;
    s_fTeleporterBusy = true;
    if (iState >= 1 && iState <= DESTINATION_COUNT)
        FireTrigger(RequireTrigger(keys::BUTTONS[iState - 1], "pOldButtonTrigger"));
    SetTriggerVariable(keys::TELEPORTER_STATE, iDestination);
    s_fTeleporterBusy = false;
    return true;
}

template <INT32 N> bool Button(Trigger*)
{
    if (s_fTeleporterBusy)
    {
        gfTriggerUseHandled = true;
        return true;
    }
    return SelectDestination(N);
}

bool Wire(Trigger*)
{
    gfTriggerUseHandled = true;
    RequireTrigger(keys::TELEPORTER, "pTelTrigger");
    if (!VariableExists(keys::TELEPORTER_STATE))
        DefineTriggerVariable(keys::TELEPORTER_STATE, 1);
    else if (VariableOr(keys::TELEPORTER_STATE, 0) != TELEPORTER_UNPOWERED)
        return false;
    else
        SetTriggerVariable(keys::TELEPORTER_STATE, 1);
    // The first button comes down as the teleporter's own press.
    s_fTeleporterBusy = true;
    FireTrigger(RequireTrigger(keys::BUTTONS[0]));
    s_fTeleporterBusy = false;
    return true;
}

bool Controller(Trigger*)
{
    SetFact(FACT_CONTROLLER, CheckFact(FACT_CONTROLLER) ? 0 : 1);
    gfTriggerUseHandled = true;
    return true;
}

// ---- the combination door ----------------------------------------------------------------
template <INT32 N> bool Dial(Trigger*)
{
    if (s_pDoor == nullptr)
        return false;
    const INT32 iState = DialState();
    const INT32 iShift = N * DIAL_BITS;
    const INT32 iDial = ((iState >> iShift) & 0xF) + 1;
    StoreVariable(keys::DIAL_STATE,
                  (iState & ~(0xF << iShift)) | ((iDial % DIAL_POSITIONS) << iShift));
    return true;
}

bool GasSwitch(Trigger*)
{
    if (s_pDoor == nullptr)
        return false;
    const INT32 iState = DialState();
    if ((iState & SWITCH_MASK) != 0)
    {
        StoreVariable(keys::DIAL_STATE, iState & ~SWITCH_MASK);
        return true;
    }
    for (UINT32 uiSpray = 0; uiSpray < 2; ++uiSpray)
    {
        if (dvParticle* pSpray = FindParticleSystem(keys::GAS_SPRAYS[uiSpray]))
            pSpray->SetParticlesActive(false);
        ForgetGasSound(uiSpray, true);
    }
    StoreVariable(keys::DIAL_STATE,
                  (iState & (DIALS_MASK | COMBINATION_MASK)) | (1 << SWITCH_SHIFT));
    return true;
}

bool DoorController(Trigger* pTrigger)
{
    if (s_pDoor == nullptr || pTrigger->fQuiet)
        return false;
    const INT32 iState = DialState();
    if ((iState & DIALS_MASK) == ((iState >> COMBINATION_SHIFT) & DIALS_MASK))
        return true;
    if ((iState & SWITCH_MASK) != 0)
        return false;
    gfTriggerUseHandled = true;
    for (UINT32 uiSpray = 0; uiSpray < 2; ++uiSpray)
        if (dvParticle* pSpray = FindParticleSystem(keys::GAS_SPRAYS[uiSpray]))
        {
            pSpray->SetParticlesActive(true);
            HissAt(uiSpray, pSpray);
        }
    Vector3 party;
    GetGDCameraPosition(&party);
    const float from[3] = {party.x, party.y, party.z};
    GetCombatServices().PointCastSpell(GAS_SPELL, GAS_POWER, from);
    StoreVariable(keys::DIAL_STATE, iState | GAS_SPRAYED);
    return false;
}

bool Book(Trigger*)
{
    SetFact(FACT_BOOK_READ, 1);
    return true;
}

// ---- the transporter ---------------------------------------------------------------------
// Whether the transporter goes on bringing monsters.
bool Transport()
{
    if (CheckFact(FACT_TRANSPORT_STOPPED))
        return false;
    Vector3 at, second;
    if (InCombat() || !FindPosition(keys::TRANSPORT_AT, &at) ||
        !FindPosition(keys::TRANSPORT_AT_2, &second))
        return true;
    CreateSound3DAt(keys::TRANSPORTER, at.x, at.y, at.z, TRANSPORT_SOUND_VOLUME,
                    TRANSPORT_SOUND_RANGE, false);
    MonsterInfoEntry* pMonster = FirstGroupMember(
        CreateMonsterGroupAt(TRANSPORT_SPECIES, 1, &at, DISP_NEUTRAL, true, false, false));
    if (pMonster != nullptr && pMonster->p3D != nullptr)
        GetObjectServices().MonsterSetScript(pMonster->p3D, keys::TRANSPORT_SCRIPT);
    return true;
}

void TransportTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
    {
        const INT32 iPercent = s_pTransportCountdown != nullptr
                                   ? INT32(s_pTransportCountdown->GetElapsedFraction() * 100.0f)
                                   : 0;
        StoreVariable(keys::TRANSPORT_SPAWN, iPercent);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        if (CheckFact(FACT_TRANSPORT_STOPPED))
            return;
        if (s_pTransportCountdown != nullptr)
            s_pTransportCountdown->Restart();
        else
            s_pTransportCountdown = new Countdown(TRANSPORT_SECONDS, false, true);
        if (VariableExists(keys::TRANSPORT_SPAWN))
            s_pTransportCountdown->SetElapsedFraction(float(VariableOr(keys::TRANSPORT_SPAWN, 0)) *
                                                      0.01f);
        RegisterLevelTask(TransportTask);
        return;
    }
    if (s_pTransportCountdown == nullptr)
    {
        gfLevelTaskDone = true;
        return;
    }
    if (s_pTransportCountdown->CheckElapsed() == 0)
        return;
    if (Transport())
    {
        s_pTransportCountdown->Restart();
        return;
    }
    delete s_pTransportCountdown;
    s_pTransportCountdown = nullptr;
    gfLevelTaskDone = true;
}

// ---- the init step -----------------------------------------------------------------------
void DefineNewGameDials()
{
    // The dials were once set at random; the draws stay so that every later
    // draw of a new game is the same.
    for (int i = 0; i < 3; ++i)
        Random(DIAL_POSITIONS);
    DefineTriggerVariable(keys::DIAL_STATE, NEW_GAME_DIALS);
}

void LiftArrival()
{
    const Trigger* pLift = FindTrigger(keys::LIFT);
    if (pLift == nullptr || (pLift->ulFlags & TF_HAS_POSITION) == 0)
        return;
    Vector3 party;
    GetGDCameraPosition(&party);
    const float dx = party.x - pLift->position.x;
    const float dy = party.y - pLift->position.y;
    const float dz = party.z - pLift->position.z;
    if (dx * dx + dy * dy + dz * dz >= LIFT_NEAR * LIFT_NEAR || VariableExists(keys::LIFT_ARRIVED))
        return;
    DefineTriggerVariable(keys::LIFT_ARRIVED, 1);
    GetConversationServices().QueueScriptText(GameTextOrEmpty(TEXT_LIFT_ARRIVED));
}

// A sprayed gas hisses again; otherwise the sprays are off.
void RestoreGas()
{
    for (UINT32 uiSpray = 0; uiSpray < 2; ++uiSpray)
    {
        dvParticle* pSpray = FindParticleSystem(keys::GAS_SPRAYS[uiSpray]);
        if (pSpray == nullptr)
            return;
        if ((UINT32(DialState()) >> 28) != 0)
            HissAt(uiSpray, pSpray);
        else
            pSpray->SetParticlesActive(false);
    }
}

void InitHarrow1()
{
    s_pDoor = FindTrigger(keys::DOOR);
    s_apGasSounds[0] = s_apGasSounds[1] = nullptr;
    s_fTeleporterBusy = false;
    if (s_pDoor != nullptr && !VariableExists(keys::DIAL_STATE))
        DefineNewGameDials();
    TransportTask(TASK_START);
    LiftArrival();
    if (s_pDoor != nullptr)
        RestoreGas();
}

constexpr LevelBinding BINDINGS[] = {
    {keys::TELEPORTER, Teleporter},
    {keys::HANDLOCK, Handlock},
    {keys::BUTTONS[0], Button<1>},
    {keys::BUTTONS[1], Button<2>},
    {keys::BUTTONS[2], Button<3>},
    {keys::BUTTONS[3], Button<4>},
    {keys::WIRE, Wire},
    {keys::CONTROLLER, Controller},
    {keys::DIALS[0], Dial<0>},
    {keys::DIALS[1], Dial<1>},
    {keys::DIALS[2], Dial<2>},
    {keys::GAS_SWITCH, GasSwitch},
    {keys::DOOR, DoorController},
    {keys::BOOK, Book},
    {keys::BUTTONS[0], Button<1>},
};
} // namespace

void ForgetHarrowsBluff1State()
{
    delete s_pTransportCountdown;
    s_pTransportCountdown = nullptr;
    ForgetGasSound(0, true);
    ForgetGasSound(1, true);
}

void BindHarrowsBluff1()
{
    InitHarrow1();
    for (const char* zPad : keys::OPTIONAL_PADS)
        if (Trigger* pPad = FindTrigger(zPad))
            pPad->pfnLevelCallback = ReturnFalseStub;
    BindTriggers(BINDINGS);
}
