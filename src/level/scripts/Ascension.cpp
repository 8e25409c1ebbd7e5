// Level 1, the Ascension: the three shrines of the gods with their items,
// the avalanche and the armies that come once the party holds two of the
// three items, and the end of the fighting on the path.

#include <iterator>

#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "level/GameTimer.h"
#include "level/scripts/LevelScripts.h"
#include "level/scripts/MasterFunctionList.h"
#include "level/TriggerVariables.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "world/PartyCamera.h"

namespace
{
// The content keys of the level: trigger, variable, position, script and
// sound names.
namespace keys
{
constexpr const char* RAMP_UP = "RampUp";
constexpr const char* CHAOS_A = "ChaosATrigger";
constexpr const char* CHAOS_B = "ChaosBTrigger";
constexpr const char* LIFE_A = "LifeATrigger";
constexpr const char* LIFE_B = "LifeBTrigger";
constexpr const char* KNOW_A = "KnowATrigger";
constexpr const char* KNOW_B = "KnowBTrigger";
constexpr const char* PATH_CAMERA = "Path1Camera";
constexpr const char* SHAKER = "Shaker";
constexpr const char* AVALANCHE = "Avalanche";
constexpr const char* LAND_SHAKER = "LandShaker";
constexpr const char* BODIES = "Bodies";
constexpr const char* UPPER_PATH = "ASC40";
constexpr const char* LOWER_PATH = "ASC30";
constexpr const char* CHAOS_ACTIVE = "OrimedesChaosActive";
constexpr const char* LIFE_ACTIVE = "OrimedesLifeActive";
constexpr const char* KNOW_ACTIVE = "OrimedesKnowActive";
constexpr const char* DS_SPAWNED = "AP_DSSpawned";
constexpr const char* TWO_ITEMS = "AP_AtLeast2of3Items";
constexpr const char* SPAWN_DAUGHTER = "AP_SpawnDaughter";
constexpr const char* ALL_ITEMS = "AP_All3Items";
constexpr const char* DARK_ORVANE = "NP_DarkOrvane";
constexpr const char* D_ORVANE = "NP_DOrvane";
constexpr const char* BELA = "NP_Bela";
constexpr const char* ALFIE_CHAOS = "NP_AlfieChaos";
constexpr const char* ALFIE_LIFE = "NP_AlfieLife";
constexpr const char* ALFIE_KNOW = "NP_AlfieKnow";
constexpr const char* VORRAK_1 = "NP_Vorrak01";
constexpr const char* VORRAK_2 = "NP_Vorrak02";
constexpr const char* VORRAK_3 = "NP_Vorrak03";
constexpr const char* VORRAK_4 = "NP_Vorrak04";
constexpr const char* VORRAK_5 = "NP_Vorrak05";
constexpr const char* PRINCE = "NP_Prince";
constexpr const char* DAUGHTER = "NP_Daughter";
constexpr const char* ORVANES = "NP_Orvanes01";
constexpr const char* LANDSLIDE_SCRIPT = "proximitylandslide.msf";
constexpr const char* RUMBLE = "Data\\Sound\\Ambients\\Rumble 01.wav";
} // namespace keys

constexpr INT32 CHAOS_ITEM = 580;
constexpr INT32 LIFE_ITEM = 578;
constexpr INT32 KNOW_ITEM = 579;
// ShrineTest opens its run of commands with argument 1 and closes it with 0.
constexpr UINT32 EVENT_INPUT_LOCK = 13;
constexpr UINT32 EVENT_GAME_TEXT = 9;
constexpr UINT32 TEXT_SHRINE = 1822;
constexpr UINT32 TEXT_SHRINE_REFUSED = 1823;
constexpr UINT32 TEXT_SHRINE_ACCEPTED = 1824;
// ShrineTest queues these three numbers and RunAscensionStoryEvent switches on them, so both ends
// share the constants.
constexpr UINT32 EVENT_ALFIE_CHAOS = 10;
constexpr UINT32 EVENT_ALFIE_LIFE = 11;
constexpr UINT32 EVENT_ALFIE_KNOW = 12;
constexpr UINT32 EVENT_REMOVE_GOD = 19;
// The order is the order of search in RemoveFirstPresentGod. InitAscension also uses the length,
// 3, as the number of items that completes the set, so adding an entry would move that threshold
// too.
constexpr INT32 GOD_NPCS[] = {45, 46, 47};
constexpr INT32 DAUGHTER_NPC = 49;
constexpr UINT32 FACT_DAUGHTER_ASKED = 351;
constexpr UINT32 FACT_DAUGHTER_SPAWNED = 807;
constexpr UINT32 FACT_ORVANE_SEEN = 92;
constexpr UINT32 FACT_BELA_SEEN = 151;
constexpr UINT32 FACT_AVALANCHE_UPPER = 349;
constexpr UINT32 FACT_AVALANCHE_LOWER = 350;
// Distance from the camera within which a path trigger counts as near; Within leaves out 2500
// itself.
constexpr float AVALANCHE_REACH = 2500.0f;
constexpr float LAND_SHAKE_DELAY = 1.0f;

struct SpawnPoint
{
    UINT32 uiSpecies;
    UINT32 uiCount;
    const char* zPosition;
};
// The armies that join the avalanche without being hostile; InitAscension creates each of them
// with DISP_NEUTRAL.
constexpr SpawnPoint NEUTRAL_ARMIES[] = {
    {195, 3, keys::VORRAK_2}, {196, 6, keys::VORRAK_3}, {197, 6, keys::VORRAK_5},
    {178, 1, keys::PRINCE}};

// The result can be null, and the callers that use it test for that.
MonsterGroupEntry* Spawn(UINT32 uiSpecies, UINT32 uiCount, const char* zPosition, UINT8 ubDisp)
{
    return CreateMonsterGroupAtNamed(uiSpecies, uiCount, zPosition, ubDisp, true);
}

// Removes at most one god. The search tries 45, 46 and 47 and ends at the first with a monster
// entry, even if that monster has no index to remove.
void RemoveFirstPresentGod()
{
    for (INT32 iNPC : GOD_NPCS)
    {
        NPCNode* pNode = NPCNodeFromID(iNPC);
        MonsterInfoEntry* pMonster = pNode != nullptr ? NPCMonsterInfo(pNode) : nullptr;
        if (pMonster == nullptr)
            continue;
        const UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false);
        if (uiIndex != UINT32(BAD_INDEX))
            RemoveMonster(uiIndex, true);
        return;
    }
}

// ---- the shrines -----------------------------------------------------------------
struct Shrine
{
    // Trigger variable that is 1 from the accepted item until the far-side trigger resets the
    // shrine.
    const char* zActive;
    INT32 iItem;
    UINT32 uiEvent;
};
constexpr Shrine CHAOS_SHRINE = {keys::CHAOS_ACTIVE, CHAOS_ITEM, EVENT_ALFIE_CHAOS};
constexpr Shrine LIFE_SHRINE = {keys::LIFE_ACTIVE, LIFE_ITEM, EVENT_ALFIE_LIFE};
constexpr Shrine KNOW_SHRINE = {keys::KNOW_ACTIVE, KNOW_ITEM, EVENT_ALFIE_KNOW};

// Both outcomes queue the same frame: input lock, shrine text, answer, unlock. Acceptance adds the
// story event that brings the god, placed before the unlock. While the shrine is already active
// nothing is queued and the trigger's answer is false.
bool ShrineTest(Trigger* pTrigger, const Shrine& shrine)
{
    // SetTriggerVariable below asserts on a missing name, so it relies on this call having put the
    // variable in place.
    if (VariableDefined(shrine.zActive, 0) != 0)
        return false;
    ConversationServices& talk = GetConversationServices();
    talk.QueueScriptCommand(EVENT_INPUT_LOCK, 1);
    talk.QueueScriptCommand(EVENT_GAME_TEXT, TEXT_SHRINE);
    if (PartyHolds(shrine.iItem))
    {
        SetTriggerVariable(shrine.zActive, 1);
        talk.QueueScriptCommand(EVENT_GAME_TEXT, TEXT_SHRINE_ACCEPTED);
        talk.QueueScriptCommand(shrine.uiEvent, 0);
    }
    else
        talk.QueueScriptCommand(EVENT_GAME_TEXT, TEXT_SHRINE_REFUSED);
    talk.QueueScriptCommand(EVENT_INPUT_LOCK, 0);
    // The shrine goes inactive whether the party was accepted or refused. It takes the far-side
    // trigger, through ShrineReset, to let the party try again.
    pTrigger->ulFlags &= ~TF_ACTIVE;
    return true;
}

// The far side of a shrine opens it again and sends its god away.
bool ShrineReset(const char* zShrine, const char* zActive)
{
    SetTriggerActive(zShrine, true);
    // The default 0 covers a shrine that was not tested yet, so the assignment below is reached
    // only when the variable exists.
    if (VariableOr(zActive, 0) != 0)
    {
        RemoveFirstPresentGod();
        SetTriggerVariable(zActive, 0);
    }
    return true;
}

// Bindings take a function of a Trigger alone, so each shrine has a small wrapper that supplies
// its record.
bool ChaosA(Trigger* pTrigger)
{
    return ShrineTest(pTrigger, CHAOS_SHRINE);
}
bool LifeA(Trigger* pTrigger)
{
    return ShrineTest(pTrigger, LIFE_SHRINE);
}
bool KnowA(Trigger* pTrigger)
{
    return ShrineTest(pTrigger, KNOW_SHRINE);
}
// The B trigger of a shrine names the A trigger, which is the one ShrineTest switched off.
bool ChaosB(Trigger*)
{
    return ShrineReset(keys::CHAOS_A, keys::CHAOS_ACTIVE);
}
bool LifeB(Trigger*)
{
    return ShrineReset(keys::LIFE_A, keys::LIFE_ACTIVE);
}
bool KnowB(Trigger*)
{
    return ShrineReset(keys::KNOW_A, keys::KNOW_ACTIVE);
}

// ---- the ramp, the path and the shaker ------------------------------------------
// The first binding of the ramp, replaced at once by the second.
bool RampUpDarkOrvane(Trigger*)
{
    Spawn(397, 1, keys::DARK_ORVANE, DISP_NEUTRAL);
    return true;
}

bool RampUp(Trigger*)
{
    Spawn(194, 1, keys::D_ORVANE, DISP_NEUTRAL);
    Spawn(396, 1, keys::BELA, DISP_NEUTRAL);
    // PathCamera waits for this variable to exist; its value is not read there.
    VariableDefined(keys::DS_SPAWNED, 1);
    return true;
}

// Ends the fighting once RampUp has run. The active hostile monsters in combat die first, then any
// combat still going on is closed, and then the input is locked. Neutral monsters and hostile ones
// outside the combat are left alone.
bool PathCamera(Trigger* pTrigger)
{
    if (!VariableExists(keys::DS_SPAWNED))
        return false;
    for (MonsterInfoEntry* pMonster = NextMonsterInfo(true); pMonster != nullptr;
         pMonster = NextMonsterInfo(false))
    {
        if (pMonster->fActive && pMonster->fInCombat && pMonster->ubDisposition == DISP_HOSTILE)
            MonsterStartsDying(pMonster, true);
    }
    if (InCombat())
        GetCombatServices().EndCombat(true);
    GetConversationServices().LockPlayerInput();
    // With the trigger disabled the scene plays once.
    SetTriggerEnabled(pTrigger, false);
    return true;
}

bool Shaker(Trigger*)
{
    PlayLevelSound(keys::RUMBLE);
    return true;
}

// ---- the avalanche ---------------------------------------------------------------
Countdown* s_pLandShakeDelay = nullptr;

// Deleting null does nothing, so this may be called at any time. The null left behind is what
// makes LandShakerTask start a new countdown.
void ForgetLandShakeDelay()
{
    delete s_pLandShakeDelay;
    s_pLandShakeDelay = nullptr;
}

// A save within the shake's second loses the shake.
void LandShakerTask(INT32 iCommand)
{
    // The flag is shared by the level tasks, so each call starts by saying "not done" and raises
    // it only on the step that finishes.
    gfLevelTaskDone = false;
    if (iCommand != TASK_STEP)
        return;
    if (s_pLandShakeDelay == nullptr)
    {
        // The first step only starts the countdown of one second; later steps poll it and fire the
        // shaker when it has run out.
        s_pLandShakeDelay = new Countdown(LAND_SHAKE_DELAY, false, true);
        return;
    }
    if (s_pLandShakeDelay->CheckElapsed() == 0)
        return;
    ForgetLandShakeDelay();
    FireTriggerNamed(keys::LAND_SHAKER);
    gfLevelTaskDone = true;
}

// A missing trigger gives -1, which Within rejects, so callers need no test of their own.
float DistanceFromParty(const char* zTrigger)
{
    const Trigger* pTrigger = FindTrigger(zTrigger);
    if (pTrigger == nullptr)
        return -1.0f;
    Vector3 party, at;
    GetGDCameraPosition(&party);
    pTrigger->GetPosition(&at);
    Vector3 offset;
    return Vector3Subtract(offset, at, party).Length();
}

bool Within(float flDistance)
{
    return flDistance >= 0.0f && flDistance < AVALANCHE_REACH;
}

// The upper path is tested first and wins when both are in reach: at 1000 from the upper and 800
// from the lower, the upper fact is set. The two facts are written as a pair so that one is 1 and
// the other 0. With neither path in reach both keep their old values.
void Avalanche()
{
    FireTriggerNamed(keys::AVALANCHE);
    if (Within(DistanceFromParty(keys::UPPER_PATH)))
    {
        SetFact(FACT_AVALANCHE_UPPER, 1);
        SetFact(FACT_AVALANCHE_LOWER, 0);
    }
    else if (Within(DistanceFromParty(keys::LOWER_PATH)))
    {
        SetFact(FACT_AVALANCHE_UPPER, 0);
        SetFact(FACT_AVALANCHE_LOWER, 1);
    }
    // An unfinished countdown from before would shorten the delay, so the task starts without one.
    ForgetLandShakeDelay();
    RegisterLevelTask(LandShakerTask);
}

// Takes the result of Spawn directly, hence the null test. The script goes to the group's leader
// and needs its 3D object.
void StartLandslideScript(MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return;
    MonsterInfoEntry* pLeader = MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false);
    if (pLeader != nullptr && pLeader->p3D != nullptr)
        GetObjectServices().MonsterSetScript(pLeader->p3D, keys::LANDSLIDE_SCRIPT);
}

// The daughter must exist as an NPC, be new, alive and not yet approached, and fact 351 must be
// set.
bool DaughterMayAppear()
{
    const NPCNode* pNode = NPCNodeFromID(DAUGHTER_NPC);
    return pNode != nullptr && pNode->fNew && pNode->usDead == 0 && !pNode->fApproached &&
           CheckFact(FACT_DAUGHTER_ASKED);
}

// Runs at every binding of the level, but each stage defines its own variable and is skipped once
// that exists. Since the variables are saved, a stage happens once per game. The stages are
// separate tests, so a party that first arrives with three items can set off all of them in one
// call.
void InitAscension()
{
    const INT32 iHeld = AscensionItemsHeld();
    if (iHeld >= 2 && !VariableExists(keys::TWO_ITEMS))
    {
        Avalanche();
        StartLandslideScript(Spawn(177, 6, keys::VORRAK_1, DISP_HOSTILE));
        Spawn(15, 4, keys::VORRAK_4, DISP_HOSTILE);
        for (const SpawnPoint& army : NEUTRAL_ARMIES)
            Spawn(army.uiSpecies, army.uiCount, army.zPosition, DISP_NEUTRAL);
        DefineTriggerVariable(keys::TWO_ITEMS, 1);
    }
    // While DaughterMayAppear says no, the variable stays undefined and the next binding asks
    // again.
    if (iHeld >= 2 && !VariableExists(keys::SPAWN_DAUGHTER) && DaughterMayAppear())
    {
        // The fact records a group that was really created; the variable below is defined either
        // way and ends the attempts.
        if (Spawn(397, 1, keys::DAUGHTER, DISP_NEUTRAL) != nullptr)
            SetFact(FACT_DAUGHTER_SPAWNED, 1);
        DefineTriggerVariable(keys::SPAWN_DAUGHTER, 1);
    }
    if (iHeld == INT32(std::size(GOD_NPCS)) && !VariableExists(keys::ALL_ITEMS))
    {
        Spawn(416, 6, keys::ORVANES, DISP_HOSTILE);
        // One of the two facts is enough to fire the bodies.
        if (CheckFact(FACT_ORVANE_SEEN) || CheckFact(FACT_BELA_SEEN))
            FireTriggerNamed(keys::BODIES);
        DefineTriggerVariable(keys::ALL_ITEMS, 1);
    }
}

constexpr LevelBinding BINDINGS[] = {
    {keys::RAMP_UP, RampUpDarkOrvane},
    {keys::RAMP_UP, RampUp},
    {keys::CHAOS_A, ChaosA},
    {keys::CHAOS_B, ChaosB},
    {keys::LIFE_A, LifeA},
    {keys::LIFE_B, LifeB},
    {keys::KNOW_A, KnowA},
    {keys::KNOW_B, KnowB},
    {keys::PATH_CAMERA, PathCamera},
    {keys::SHAKER, Shaker},
};
} // namespace

void BindAscension()
{
    // Drops a countdown left from an earlier load even when no avalanche follows.
    ForgetLandShakeDelay();
    BindTriggers(BINDINGS);
    InitAscension();
}

// The return value says whether the event belongs to this level; the outcome goes to pfResult,
// which must not be null. An unknown type returns false with the outcome left at true.
bool RunAscensionStoryEvent(UINT32 uiType, bool* pfResult)
{
    *pfResult = true;
    switch (uiType)
    {
    case EVENT_ALFIE_CHAOS:
        *pfResult = PartyHolds(CHAOS_ITEM);
        // Chaos tests for its item again here, unlike the other two: without it no god appears and
        // the outcome is false.
        if (*pfResult)
            Spawn(174, 1, keys::ALFIE_CHAOS, DISP_NEUTRAL);
        return true;
    case EVENT_ALFIE_LIFE:
        Spawn(175, 1, keys::ALFIE_LIFE, DISP_NEUTRAL);
        return true;
    case EVENT_ALFIE_KNOW:
        Spawn(176, 1, keys::ALFIE_KNOW, DISP_NEUTRAL);
        return true;
    case EVENT_REMOVE_GOD:
        RemoveFirstPresentGod();
        return true;
    default:
        return false;
    }
}
