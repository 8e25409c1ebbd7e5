// Level 6, the lower Harrow: the arrow and spiked-ball traps, the hydraulic
// crusher between two moving walls, the raven quest with the perfume box and
// the training dummy, and the stone idol whose gas possesses a party member.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayTime.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/GDProp.h"
#include "level/GameTimer.h"
#include "level/Prop.h"
#include "level/TriggerVariables.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "objects/Missile.h"
#include "platform/Clock.h"
#include "render/3dapi.h"
#include "render/Environment.h"
#include "render/dvParticle.h"
#include "render/dvSound3D.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "world/Octree.h"
#include "world/Vector3.h"

namespace
{
// The content keys of the level: trigger, variable, position, particle,
// script and sound names.
namespace keys
{
constexpr const char* ARROW_TRAP = "Arrowtraptrigger";
constexpr const char* ARROW_LAUNCHERS[] = {"Arrowlauncher1", "Arrowlauncher2", "Arrowlauncher3",
                                           "Arrowlauncher4"};
constexpr const char* SPIKEBALL_TRAP = "Spikeballtrigger";
constexpr const char* SPIKEBALL_LAUNCHERS[] = {"Spikeball-launcher1", "Spikeball-launcher2",
                                               "Spikeball-launcher3", "Spikeball-launcher4"};
constexpr const char* DOOR_BOLT = "DoorBolt";
constexpr const char* SIDE_GATE_TEXT = "SideGateText";
constexpr const char* DUMMY_LEVER = "DummyLever";
constexpr const char* DUMMY = "Dummy";
constexpr const char* DUMMY_ROPE = "DummyRope";
constexpr const char* PERFUME_BOX = "PerfumeBox";
constexpr const char* STONE_IDOL = "StoneIdol";
constexpr const char* BLUE_FLOWERS = "BlueFlowers";
constexpr const char* SQUISHER_CONTROLS = "SquisherControls";
constexpr const char* DOOR_CONTROLS = "DoorControls";
constexpr const char* SQUISHER_DOORS[] = {"SquisherDoor", "SquisherDoor1"};
constexpr const char* WALL_3 = "Squisher-3";
constexpr const char* WALL_4 = "Squisher-4";
constexpr const char* RAVEN_QUEST = "RavenQuest";
constexpr const char* SPIKED_BALL_LAUNCHER = "SpikedBallLauncher";
constexpr const char* MONSTER_CRUSHER = "MonsterCrusher";
constexpr const char* RAVEN_POSITION = "Ravenz";
constexpr const char* RAVEN_SCRIPT = "MB_MoveVorrak.msf";
constexpr const char* IDOL_GAS = "IdolGas";
constexpr const char* BLOW_GUN = "Data\\Sound\\Combat\\Blow_Gun_Attack_01.wav";
constexpr const char* CRUSHER_LOOP = "Data\\Sound\\Ambients\\Hydraulics Squisher Loop.wav";
} // namespace keys

// CursorItem() returns -1 for an empty cursor, so comparing with this value asks whether the hand
// is free.
constexpr INT32 NO_ITEM = -1;
constexpr INT32 PERFUME_ITEM = 746;
constexpr INT32 FLOWERS_ITEM = 747;
constexpr INT32 IDOL_ITEM = 657;
constexpr UINT32 RAVEN_SPECIES = 387;
constexpr UINT32 RAVEN_EXPERIENCE = 10000;
constexpr UINT32 TEXT_RAVEN_COMES = 1820;
constexpr UINT32 TEXT_IDOL = 1821;
constexpr UINT32 FACT_IDOL_TOUCHED = 803;
constexpr UINT32 FACT_POSSESSED = 51;
constexpr INT32 POSSESSING_NPC = 30;
constexpr UINT32 CONDITION_POSSESSED = 19;
constexpr UINT32 POSSESSION_TURNS = 9999;

// RavenQuest: the box waits, is open, the raven is owed, the raven came.
constexpr INT32 RAVEN_WAITING = 0;
constexpr INT32 RAVEN_BOX_OPEN = 1;
// Stored when the box has taken the perfume but SpawnRaven failed; InitRavenQuest makes up for it
// on a later visit.
constexpr INT32 RAVEN_OWED = 2;
constexpr INT32 RAVEN_CAME = 3;

// ---- the volleys ---------------------------------------------------------------------
constexpr INT32 VOLLEY_MISSILE = 0;
constexpr float VOLLEY_REACH = 15000.0f;
constexpr float VOLLEY_RANGE = 50000.0f;
constexpr float DEFAULT_SPEED = 0.0f;
constexpr UINT32 DICE_OFFSET = 4; // bonus (16 bits), count, sides
constexpr UINT8 VOLLEY_DICE_COUNT = 2;
constexpr UINT8 VOLLEY_DICE_SIDES = 6;
constexpr float VOLLEY_SOUND_RANGE = 15000.0f;

// FindNamedLocation hands the angle and axis over as raw 32-bit words. Copying the bytes keeps the
// bit pattern, so 0x3F800000 becomes 1.0f, where a cast would convert the integer's value instead.
float FloatOfBits(UINT32 uiBits)
{
    float fl = 0.0f;
    std::memcpy(&fl, &uiBits, sizeof(fl));
    return fl;
}

// One missile from a launcher position towards where the position faces:
// its stored angle about its stored axis turns the reach vector.
void Volley(const char* zLauncher)
{
    float at[3] = {};
    UINT32 uiAngle = 0;
    UINT32 auiAxis[3] = {};
    if (!FindNamedLocation(zLauncher, at, &uiAngle, auiAxis))
        return;
    const Vector3 from(at[0], at[1], at[2]);
    const float flAngle = FloatOfBits(uiAngle);
    Matrix3 rotation;
    rotation.SetIdentity();
    // A zero, infinite or NaN angle keeps the identity matrix, so the missile goes along +z: from
    // (0, 0, 0) it aims at (0, 0, 15000). The check also keeps such values out of sin and cos.
    if (flAngle != 0.0f && std::isfinite(flAngle))
        rotation.FromAxisAngle(
            std::sin(flAngle), std::cos(flAngle),
            Vector3(FloatOfBits(auiAxis[0]), FloatOfBits(auiAxis[1]), FloatOfBits(auiAxis[2])));
    Vector3 aim = from;
    // The third column of the matrix is the turned z axis; adding it scaled puts the aim point
    // straight ahead of the launcher.
    for (int r = 0; r < 3; ++r)
        aim[r] += rotation.m[r][2] * VOLLEY_REACH;
    UINT8 abAmount[MISSILE_AMOUNT_SIZE] = {};
    abAmount[DICE_OFFSET + 2] = VOLLEY_DICE_COUNT;
    abAmount[DICE_OFFSET + 3] = VOLLEY_DICE_SIDES;
    if (Missile* pMissile =
            LaunchMissileAt(VOLLEY_MISSILE, from, aim, DEFAULT_SPEED, 0, true, VOLLEY_RANGE))
        MissileSetTable(pMissile, abAmount);
    CreateSound3DAt(keys::BLOW_GUN, from.x, from.y, from.z, 1.0f, VOLLEY_SOUND_RANGE, false);
}

template <size_t N> void VolleyFromEach(const char* const (&launchers)[N])
{
    for (const char* zLauncher : launchers)
        Volley(zLauncher);
}

void SetParticles(const char* zName, bool fOn)
{
    if (dvParticle* pParticles = FindParticleSystem(zName))
        pParticles->SetParticlesActive(fOn);
}

void HandOut(INT32 iItem)
{
    CreateCursorItem(UINT32(iItem), true);
    GetInterfaceServices().SetItemCursor();
}

void ScriptText(UINT32 uiText)
{
    GetConversationServices().QueueScriptText(GameTextOrEmpty(uiText));
}

// Fires the named triggers as the script's own firings.
void FireScriptedNamed(std::initializer_list<const char*> names)
{
    // Callbacks read this flag to tell a scripted firing from the player's, as Dummy does. It goes
    // back to false rather than to its earlier value, so a nested use would end the outer one
    // early.
    gfScriptFiring = true;
    for (const char* zName : names)
        FireTrigger(FindTrigger(zName));
    gfScriptFiring = false;
}

// ---- the spiked balls ------------------------------------------------------------------
constexpr INT32 SPIKEBALL_VOLLEYS = 15;
constexpr float SPIKEBALL_SECONDS = 2.0f;
INT32 s_iSpikeballCount = 0;
Countdown* s_pSpikeballCountdown = nullptr;

// A counter and a countdown drive the sequence. A fresh start fires at once and makes the counter
// 1; each later volley waits two seconds and adds one, and the step that finds 16 ends the task.
// Commands other than TASK_STEP and TASK_SAVE start or resume it, then fall through to the same
// stepping code.
void SpikeballTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
    {
        // An ended sequence is saved as none; the next step still ends it
        // (zeroing the counter here would start the volleys again).
        StoreVariable(keys::SPIKED_BALL_LAUNCHER,
                      s_iSpikeballCount > SPIKEBALL_VOLLEYS ? 0 : s_iSpikeballCount);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        const bool fRunning = s_iSpikeballCount >= 1 && s_iSpikeballCount <= SPIKEBALL_VOLLEYS;
        // Springing the trap again in mid-sequence sets the counter back to 1, which prolongs the
        // volleys but keeps the current wait. Otherwise the 0 lets the first volley go without a
        // wait.
        if (iCommand == TASK_START)
            s_iSpikeballCount = fRunning ? 1 : 0;
        else if (iCommand >= 1 && iCommand <= SPIKEBALL_VOLLEYS)
            s_iSpikeballCount = iCommand;
        // The countdown also marks the task as registered: RegisterLevelTask accepts duplicates,
        // and a second entry would step the sequence twice per pass.
        if (s_pSpikeballCountdown == nullptr)
        {
            s_pSpikeballCountdown = new Countdown(SPIKEBALL_SECONDS, false, true);
            RegisterLevelTask(SpikeballTask);
        }
    }
    // Tested before the wait, so the step after the last volley cleans up at once. The countdown
    // has to become null here, or the next start would not register the task again.
    if (s_iSpikeballCount > SPIKEBALL_VOLLEYS)
    {
        delete s_pSpikeballCountdown;
        s_pSpikeballCountdown = nullptr;
        s_iSpikeballCount = 0;
        StoreVariable(keys::SPIKED_BALL_LAUNCHER, 0);
        gfLevelTaskDone = true;
        return;
    }
    if (s_iSpikeballCount != 0 &&
        (s_pSpikeballCountdown == nullptr || s_pSpikeballCountdown->CheckElapsed() == 0))
        return;
    if (s_pSpikeballCountdown != nullptr)
        s_pSpikeballCountdown->Restart();
    ++s_iSpikeballCount;
    VolleyFromEach(keys::SPIKEBALL_LAUNCHERS);
}

// ---- the crusher -----------------------------------------------------------------------
constexpr INT32 CRUSHER_IDLE = 0;
constexpr INT32 CRUSHER_MOVING = 1;
constexpr INT32 CRUSHER_DUMMY_RETURNING = 2;
constexpr float CRUSH_BOX_DEPTH = 500.0f;
constexpr float CRUSHER_SOUND_VOLUME = 0.7f;
constexpr float CRUSHER_SOUND_RANGE = 30.0f;
constexpr UINT32 CRUSH_CHANCE = 35; // Random(100) above this kills
// A navigator in this mode alone is not pushed by the walls.
constexpr UINT32 NAV_MODE_UNCRUSHABLE = 1u << 21;

void CrusherTask(INT32 iCommand);

// Set while the crusher task is registered, so that SquisherControls does not start a second one.
bool s_fCrusherRunning = false;
INT32 s_iCrusherStage = CRUSHER_IDLE;
Prop* s_apWalls[2] = {};
Prop* s_apDummy[2] = {};
Vector3 s_crushMin, s_crushMax;
dvSound3D* s_pCrusherSound = nullptr;

// Stops the loop before giving back the reference StartCrusher took. The null check and the reset
// let it be called when no sound is held.
void ForgetCrusherSound()
{
    if (s_pCrusherSound == nullptr)
        return;
    Sound3DStop(s_pCrusherSound);
    s_pCrusherSound->release();
    s_pCrusherSound = nullptr;
}

Prop* PropNamed(const char* zTrigger)
{
    Trigger* pTrigger = FindTrigger(zTrigger);
    return pTrigger != nullptr ? PropOfTrigger(pTrigger) : nullptr;
}

void EndCrusher()
{
    gfLevelTaskDone = true;
    s_fCrusherRunning = false;
    s_iCrusherStage = CRUSHER_IDLE;
}

// The walls close: monsters caught by both may die, the others are pushed
// out of the wall that holds them.
void CrushMonsters()
{
    Vector3 low, high;
    // The outer edges of the box serve when a wall has no GDProp. Otherwise the inner faces are
    // used: the high x of wall 3 and the low x of wall 4.
    float flWall3 = s_crushMin.x;
    float flWall4 = s_crushMax.x;
    if (GDProp* pFirst = s_apWalls[0]->GetGDProp())
    {
        pFirst->GetWaypointBox(&low, &high);
        flWall3 = high.x;
    }
    if (GDProp* pSecond = s_apWalls[1]->GetGDProp())
    {
        pSecond->GetWaypointBox(&low, &high);
        flWall4 = low.x;
    }
    if (gpOctree == nullptr)
        return;
    UINT32* pIds = nullptr;
    const UINT32 uiCount = gpOctree->GetMonstersInBox(&pIds, s_crushMin, s_crushMax, -1);
    for (UINT32 i = 0; i < uiCount && pIds != nullptr; ++i)
    {
        MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, pIds[i], false);
        if (pMonster == nullptr || pMonster->p3D == nullptr ||
            MonsterObjectNavMode(pMonster->p3D) == NAV_MODE_UNCRUSHABLE)
            continue;
        Vector3 at;
        MonsterObjectPosition(pMonster->p3D, &at);
        const float flRadius = MonsterObjectRadius(pMonster->p3D);
        // With faces at 100 and 160, a monster at 130 with radius 40 spans 90 to 170 and is caught
        // by both walls; with radius 20 it spans 110 to 150 and is left alone.
        const bool fInWall3 = at.x - flRadius < flWall3;
        const bool fInWall4 = at.x + flRadius > flWall4;
        // A survivor is rolled for again on the next step if it is still caught, so one lucky draw
        // does not save it for the whole closing.
        if (fInWall3 && fInWall4 && Random(100) > CRUSH_CHANCE)
        {
            // Read before the dying call, so the reward does not depend on what that call does to
            // the entry.
            const bool fRaven = pMonster->uiSpecies == RAVEN_SPECIES;
            MonsterStartsDying(pMonster, true);
            if (fRaven)
                AddPartyExperience(RAVEN_EXPERIENCE, 0);
            continue;
        }
        // A survivor caught by both goes to the side of wall 3, because this test comes first.
        // With the face at 100 and a radius of 20 it is placed at x = 120, just touching.
        if (fInWall3)
            at.x = flWall3 + flRadius;
        else if (fInWall4)
            at.x = flWall4 - flRadius;
        else
            continue;
        MonsterObjectSetPosition(pMonster->p3D, at);
    }
}

void StartCrusher(INT32 iCommand)
{
    // The command is TASK_START or a saved stage. Old pointers are dropped first; if either wall
    // cannot be found, no task is registered.
    s_apWalls[0] = s_apWalls[1] = nullptr;
    s_apDummy[0] = s_apDummy[1] = nullptr;
    s_apWalls[0] = PropNamed(keys::WALL_3);
    s_apWalls[1] = PropNamed(keys::WALL_4);
    if (s_apWalls[0] != nullptr && s_apWalls[1] != nullptr)
    {
        Vector3 low3, high3, low4, high4;
        s_apWalls[0]->GetBounds(&low3, &high3);
        s_apWalls[1]->GetBounds(&low4, &high4);
        // The box runs from the low x of wall 3 to the high x of wall 4 and reaches 500 units
        // below wall 3: a low y of 100 makes it start at -400.
        s_crushMin = Vector3(low3.x, low3.y - CRUSH_BOX_DEPTH, low3.z);
        s_crushMax = Vector3(high4.x, high3.y, high3.z);
        // The dummy stage is reached only after the walls have stopped, so the loop sound is not
        // started for it.
        if (iCommand != CRUSHER_DUMMY_RETURNING)
        {
            ForgetCrusherSound();
            s_pCrusherSound = CreateSound3DAt(
                keys::CRUSHER_LOOP, (s_crushMin.x + s_crushMax.x) * 0.5f,
                (s_crushMin.y + s_crushMax.y) * 0.5f, (s_crushMin.z + s_crushMax.z) * 0.5f,
                CRUSHER_SOUND_VOLUME, CRUSHER_SOUND_RANGE, true);
            if (s_pCrusherSound != nullptr)
                s_pCrusherSound->addReference();
        }
        s_fCrusherRunning = true;
        s_iCrusherStage = CRUSHER_MOVING;
        RegisterLevelTask(CrusherTask);
    }
    if (iCommand != CRUSHER_MOVING && VariableOr(keys::RAVEN_QUEST, RAVEN_WAITING) != RAVEN_WAITING)
        FireScriptedNamed({keys::DUMMY, keys::DUMMY_ROPE});
}
void CrusherStep()
{
    if (s_apWalls[0] == nullptr || s_apWalls[1] == nullptr)
        return;
    if (s_iCrusherStage == CRUSHER_DUMMY_RETURNING)
    {
        if ((s_apDummy[0] != nullptr && PropIsRunning(s_apDummy[0])) ||
            (s_apDummy[1] != nullptr && PropIsRunning(s_apDummy[1])))
            return;
        EndCrusher();
        return;
    }
    // Wall 3 stands for both: when it stops, the closing counts as over.
    if (PropIsRunning(s_apWalls[0]))
    {
        CrushMonsters();
        return;
    }
    ForgetCrusherSound();
    if (VariableOr(keys::RAVEN_QUEST, RAVEN_WAITING) == RAVEN_WAITING)
    {
        EndCrusher();
        return;
    }
    // Fired as scripted, because the Dummy callback would otherwise switch the box on and put the
    // quest back to RAVEN_BOX_OPEN.
    FireScriptedNamed({keys::DUMMY, keys::DUMMY_ROPE});
    s_apDummy[0] = PropNamed(keys::DUMMY);
    s_apDummy[1] = PropNamed(keys::DUMMY_ROPE);
    s_iCrusherStage = CRUSHER_DUMMY_RETURNING;
}
void CrusherTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
    {
        // The stage stored here comes back as iCommand when InitHarrow2 runs; a stored 0, idle,
        // starts nothing.
        StoreVariable(keys::MONSTER_CRUSHER, s_iCrusherStage);
        return;
    }
    if (iCommand != TASK_STEP)
    {
        StartCrusher(iCommand);
        return;
    }
    CrusherStep();
}

// ---- the stone idol ----------------------------------------------------------------------
constexpr INT32 GAS_FADE_MS = 3000;
constexpr float GAS_SECONDS = 4.0f;
bool s_fGasRising = true;
Countdown* s_pGasCountdown = nullptr;

// The possession's priority of a party slot: the lowest wins, 10 is nobody.
constexpr INT32 NOT_POSSESSABLE = 10;
INT32 PossessionPriority(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    // Slots 0 and 1 cannot be picked, nor can a slot without a character.
    if (iSlot <= 1 || !CharOccupied(iSlot) || pPC == nullptr)
        return NOT_POSSESSABLE;
    // Professions not listed come first with 1. If only professions 7 and 14 are there to choose
    // from, 3 beats 4 and the 7 is taken.
    switch (pPC->iProfession)
    {
    case 0:
        return 2;
    case 7:
        return 3;
    case 10:
        return 5;
    case 14:
        return 4;
    default:
        return 1;
    }
}

// Finds the best priority, counts the slots that share it, then draws one of them at random.
// Nothing happens when no slot qualifies.
void Possess()
{
    INT32 iBest = NOT_POSSESSABLE;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        iBest = std::min(iBest, PossessionPriority(iSlot));
    if (iBest == NOT_POSSESSABLE)
        return;
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
        uiCount += PossessionPriority(iSlot) == iBest ? 1 : 0;
    UINT32 uiPick = Random(uiCount);
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        // The decrement is reached only for a matching slot: with a draw of 1 the first match
        // lowers it to 0 and the second is taken.
        if (PossessionPriority(iSlot) != iBest || uiPick-- != 0)
            continue;
        gStatus.iPossessedSlot = iSlot;
        AddCharCondition(iSlot, CONDITION_POSSESSED, POSSESSION_TURNS, 0, false, true);
        SetFact(FACT_POSSESSED, 1);
        return;
    }
}

// A start sets off a fade and a four-second countdown. The first step after that runs the
// possession, reverses the fade and stops the gas; the following step frees the countdown, ends
// the task and calls WakeUp, which closes what StoneIdol opened with EnterRestDisplay.
void IdolGasTask(INT32 iCommand)
{
    gfLevelTaskDone = false;
    if (iCommand == TASK_SAVE)
        return;
    if (iCommand != TASK_STEP)
    {
        s_fGasRising = true;
        StartLightFade(-GAS_FADE_MS);
        if (s_pGasCountdown != nullptr)
            s_pGasCountdown->Restart();
        else
            s_pGasCountdown = new Countdown(GAS_SECONDS, false, true);
        return;
    }
    if (s_fGasRising)
    {
        if (s_pGasCountdown != nullptr && s_pGasCountdown->CheckElapsed() == 0)
            return;
        if (s_pGasCountdown != nullptr)
            s_pGasCountdown->Restart();
        s_fGasRising = false;
        // Only the possession depends on this byte being zero; the fade and the gas turn either
        // way.
        if ((NPCSlotFromID(POSSESSING_NPC) & 0xFF) == 0)
            Possess();
        StartLightFade(GAS_FADE_MS);
        SetParticles(keys::IDOL_GAS, false);
        return;
    }
    gfLevelTaskDone = true;
    delete s_pGasCountdown;
    s_pGasCountdown = nullptr;
    s_fGasRising = true;
    WakeUp();
}

// ---- the raven -----------------------------------------------------------------------------
// The raven flies to the box; true when it got its script.
bool SpawnRaven()
{
    // A missing position gives a null group, which FirstGroupMember passes on, so the tests below
    // also cover a group that was not created.
    MonsterInfoEntry* pRaven = FirstGroupMember(
        CreateMonsterGroupAtNamed(RAVEN_SPECIES, 1, keys::RAVEN_POSITION, DISP_NEUTRAL, true));
    return pRaven != nullptr && pRaven->p3D != nullptr &&
           GetObjectServices().MonsterSetScript(pRaven->p3D, keys::RAVEN_SCRIPT);
}

// ---- the callbacks ---------------------------------------------------------------------
bool ArrowTrap(Trigger*)
{
    VolleyFromEach(keys::ARROW_LAUNCHERS);
    return true;
}

bool SpikeballTrap(Trigger*)
{
    SpikeballTask(TASK_START);
    return true;
}

bool DoorBolt(Trigger*)
{
    SetTriggerActive(keys::SIDE_GATE_TEXT, false);
    return true;
}

bool DummyLever(Trigger* pTrigger)
{
    pTrigger->ulFlags &= ~TF_ACTIVE;
    return VariableOr(keys::RAVEN_QUEST, RAVEN_WAITING) == RAVEN_WAITING;
}

bool Dummy(Trigger*)
{
    // Scripted firings, from the init step and the crusher, leave the quest alone; only other
    // firings open the box.
    if (gfScriptFiring || FindTrigger(keys::PERFUME_BOX) == nullptr)
        return true;
    SetTriggerActive(keys::PERFUME_BOX, true);
    StoreVariable(keys::RAVEN_QUEST, RAVEN_BOX_OPEN);
    return true;
}

bool PerfumeBox(Trigger* pTrigger)
{
    if (CursorItem() != PERFUME_ITEM)
        return false;
    gfTriggerUseHandled = true;
    GetInterfaceServices().ClearItemCursor();
    pTrigger->ulFlags &= ~TF_ACTIVE;
    // The perfume has already left the cursor, so a raven that fails to appear is recorded as owed
    // rather than lost.
    StoreVariable(keys::RAVEN_QUEST, SpawnRaven() ? RAVEN_CAME : RAVEN_OWED);
    ScriptText(TEXT_RAVEN_COMES);
    return false;
}

bool StoneIdol(Trigger* pTrigger)
{
    if (CursorItem() != NO_ITEM)
        return false;
    HandOut(IDOL_ITEM);
    ScriptText(TEXT_IDOL);
    SetParticles(keys::IDOL_GAS, true);
    EnterRestDisplay();
    // Started before it is registered, so its first step finds the countdown already set up.
    IdolGasTask(TASK_START);
    RegisterLevelTask(IdolGasTask);
    pTrigger->ulFlags &= ~TF_ACTIVE;
    gfScriptFiring = true;
    SetFact(FACT_IDOL_TOUCHED, 1);
    return true;
}

bool BlueFlowers(Trigger*)
{
    // A scripted firing gives no flowers. Each way out clears the flag, so the next firing counts
    // as the player's.
    if (!gfScriptFiring)
    {
        if (CursorItem() != NO_ITEM)
        {
            gfScriptFiring = false;
            return false;
        }
        HandOut(FLOWERS_ITEM);
    }
    gfScriptFiring = false;
    return true;
}

bool SquisherControls(Trigger*)
{
    if (s_fCrusherRunning)
        return false;
    CrusherTask(TASK_START);
    return true;
}

bool DoorControls(Trigger* pTrigger)
{
    if (pTrigger->ubState != 0)
        return true;
    for (const char* zDoor : keys::SQUISHER_DOORS)
    {
        Trigger* pDoor = FindTrigger(zDoor);
        if (pDoor != nullptr && pDoor->Door() != nullptr && pDoor->IsDoorOpen())
            FireTrigger(pDoor);
    }
    return true;
}

// Brings box, lever and raven in line with the stored quest. On the first visit it defines the
// variable and fires the dummy; the variable's existence keeps later visits from firing it again.
void InitRavenQuest()
{
    Trigger* pBox = FindTrigger(keys::PERFUME_BOX);
    if (pBox == nullptr)
        return;
    INT32 iQuest = RAVEN_WAITING;
    if (!VariableExists(keys::RAVEN_QUEST))
    {
        DefineTriggerVariable(keys::RAVEN_QUEST, RAVEN_WAITING);
        FireScriptedNamed({keys::DUMMY});
    }
    else
        iQuest = VariableOr(keys::RAVEN_QUEST, RAVEN_WAITING);
    pBox->ulFlags &= ~TF_ACTIVE;
    if (iQuest == RAVEN_WAITING)
        return;
    if (iQuest == RAVEN_BOX_OPEN)
        pBox->ulFlags |= TF_ACTIVE;
    SetTriggerActive(keys::DUMMY_LEVER, false);
    Vector3 at;
    if (iQuest == RAVEN_OWED && FindPosition(keys::RAVEN_POSITION, &at))
    {
        SpawnRaven();
        StoreVariable(keys::RAVEN_QUEST, RAVEN_CAME);
    }
}

void InitHarrow2()
{
    // BindLevelFunctions has emptied the task list by now, and a stale true would make
    // SquisherControls refuse for good.
    s_fCrusherRunning = false;
    InitRavenQuest();
    const Trigger* pBolt = FindTrigger(keys::DOOR_BOLT);
    if (pBolt != nullptr && pBolt->ubState == 1)
        SetTriggerActive(keys::SIDE_GATE_TEXT, false);
    // A saved counter goes in as the command: 9 resumes at 9 and not at the first volley.
    if (const INT32 iVolley = VariableOr(keys::SPIKED_BALL_LAUNCHER, 0); iVolley != 0)
        SpikeballTask(iVolley);
    // Comes after InitRavenQuest, since StartCrusher reads the quest variable defined there.
    if (const INT32 iStage = VariableOr(keys::MONSTER_CRUSHER, 0); iStage != 0)
        CrusherTask(iStage);
}

// Each name must exist as a trigger of the level: BindTriggers raises an assertion for a missing
// one and leaves its callback unset.
constexpr LevelBinding BINDINGS[] = {
    {keys::ARROW_TRAP, ArrowTrap},
    {keys::SPIKEBALL_TRAP, SpikeballTrap},
    {keys::DOOR_BOLT, DoorBolt},
    {keys::DUMMY_LEVER, DummyLever},
    {keys::DUMMY, Dummy},
    {keys::PERFUME_BOX, PerfumeBox},
    {keys::STONE_IDOL, StoneIdol},
    {keys::BLUE_FLOWERS, BlueFlowers},
    {keys::SQUISHER_CONTROLS, SquisherControls},
    {keys::DOOR_CONTROLS, DoorControls},
};
} // namespace

// A countdown left behind would make the next SpikeballTask start take itself for registered, and
// the volleys would stop after the first.
void ForgetHarrowsBluff2State()
{
    delete s_pSpikeballCountdown;
    s_pSpikeballCountdown = nullptr;
    s_iSpikeballCount = 0;
    delete s_pGasCountdown;
    s_pGasCountdown = nullptr;
    s_fGasRising = true;
    ForgetCrusherSound();
    s_fCrusherRunning = false;
    s_iCrusherStage = CRUSHER_IDLE;
}

void BindHarrowsBluff2()
{
    // The init step's own firings happen before the line below sets the callbacks.
    InitHarrow2();
    BindTriggers(BINDINGS);
}
