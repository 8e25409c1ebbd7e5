// NPCs placed in and taken out of levels, moving on to their next places,
// the per-frame story timers, and the goods and gold NPCs carry.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

namespace
{
// An NPC whose uiWorstCondition is 15 or more cannot move on. NPCMovesOn then returns early and
// leaves the request flags set.
constexpr UINT32 ABLE_BELOW = 15;
constexpr UINT32 NPC_KX42_TWIN = 33;
constexpr UINT32 NPC_SERGEANT = 41;
constexpr UINT32 NPC_GRONK = 43;
constexpr UINT32 NPC_STORY_A = 137;
constexpr UINT32 NPC_STORY_B = 99;
constexpr UINT32 NPC_STORY_C = 141;
constexpr INT32 LEVEL_RUBBLE = 13;
constexpr INT32 LEVEL_MYLES_CELL = 17;
constexpr const char* POSITION_MYLES_CELL = "NP_MylesCell";
constexpr const char* RUBBLE_VARIABLE = "CODESgtRubbleTeleport";
constexpr const char* POSITION_RUBBLE_COVERT = "RubbleCovert";
constexpr const char* POSITION_RUBBLE_WATER = "rubbleUnderWater";
constexpr const char* TRIGGER_RUBBLE_DOOR = "door08";
constexpr const char* POSITION_GRONK = "NP_Gronk";
constexpr INT32 GRONK_ITEM = 486;
constexpr UINT32 GRONK_ITEM_MODEL_FLAGS = 3;
constexpr UINT32 FACT_VI_LEAVES = 555;
constexpr UINT32 FACT_SERGEANT_MOVED = 542;
constexpr UINT32 FACT_GRONK_STAYS = 139;
constexpr UINT32 FACT_MYLES_CAUGHT = 31;

// Story timers.
constexpr UINT32 TALK_TIMER_SECONDS = 10800;
constexpr UINT32 FACT_TALK_TIMER_NEEDS = 60;
constexpr UINT32 FACT_TALK_TIMER_SETS = 753;
constexpr UINT32 TALK_TIMER_CHANCE = 6;
constexpr UINT32 SEQUENCE_FIRST_MS = 50;
constexpr UINT32 SEQUENCE_SECOND_MS = 5000;
constexpr UINT32 SPECIES_SEQUENCE_DIES = 435;
constexpr UINT32 SPECIES_SEQUENCE_LASHES = 438;
constexpr UINT32 ITEM_TIMER_SECONDS = 172800;
constexpr UINT32 FACT_ITEM_TIMER_SETS = 184;
constexpr INT32 STARTING_SCENE_AFTER = 60;
constexpr UINT32 FACT_STORY_END_ALT = 534;
constexpr UINT32 STORY_EVENT_FINALE = 66;
constexpr UINT32 MONSTER3D_FLAG_HIDDEN = 0x40;

// The words of gStatus.uiStoryWords by their offsets 18803 upward.
constexpr UINT32 WORD_SEQUENCE_FIRST = 0;  // 18803
constexpr UINT32 WORD_SEQUENCE_SECOND = 1; // 18807
constexpr UINT32 WORD_END_GAME_C = 6;      // 18827
// A word's index is its offset less 18803, divided by 4: (18827 - 18803) / 4 = 6. The asserts stop
// the build if the record layout shifts, because the fields are tied to fixed offsets.
static_assert(offsetof(GameStatusRecord, uiStoryWords) + 4 * WORD_SEQUENCE_SECOND == 18807);
static_assert(offsetof(GameStatusRecord, uiStoryWords) + 4 * WORD_END_GAME_C == 18827);
static_assert(offsetof(GameStatusRecord, fNPCInteractionPending) == 18875);
static_assert(offsetof(GameStatusRecord, fWithdrawMovedOnPending) == 9264);
static_assert(offsetof(GameStatusRecord, uiLastLevelEntryTime) == 9258);

// Goods and stealing.
constexpr INT16 NO_ITEM = -1;
constexpr UINT32 SKILL_STEALING = 13;
constexpr UINT32 ATTRIBUTE_STEALING = 4;
constexpr INT32 THIEF_PROFESSION = 7;
constexpr INT32 STEAL_LIMIT = 127;
constexpr UINT32 STEAL_TRAIN_USES = 5;
constexpr INT32 CAUGHT_ABOVE = 95;
constexpr UINT32 GOLD_ATTEMPT_BELOW = 33;
constexpr UINT32 GOLD_PER_POINT = 7;
// StealFromNPC keeps these out of its random pick, so an NPC carrying nothing else can only be
// tried for gold.
constexpr INT32 UNSTEALABLE[] = {578, 579, 580};

// Levels are kept on the node as unsigned bytes while the current level is signed. Narrowing to a
// byte and sign-extending lets both forms compare: a stored 255 becomes -1 and 13 stays 13.
bool IsCurrentLevel(INT32 iLevel)
{
    return INT32(INT8(UINT8(iLevel))) == gStatus.iCurrentLevel;
}

// A named position of the level; a missing one is reported and the spawn or
// move it was for stays undone.
bool FindPosition(const char* zName, Vector3* pPoint)
{
    if (GetRenderServices().FindNamedLocation(zName, pPoint))
        return true;
    DEBUG_MSG(FormatToString("NPC: WARNING - no position %s in this level", zName).c_str());
    return false;
}

// The node's monster moves to a point (nothing when it has none).
void MoveMonsterTo(const NPCNode* pNode, const Vector3& point)
{
    Monster* p3D = NPCNodeMonster3D(pNode);
    if (p3D == nullptr)
        return;
    GetWorldServices().NavigatorSetPosition(GetObjectServices().Monster3DNavigator(p3D), point);
}

// Only records where the NPC should appear; SpawnPendingNPCs acts on it once that level is
// current. Clearing the field first and copying at most one byte less than its size keeps the name
// terminated. A null position leaves an empty name.
void SetPending(NPCNode* pNode, INT32 iLevel, const char* zPosition)
{
    pNode->fPendingPlacement = 1;
    std::memset(pNode->zPendingPosition, 0, sizeof(pNode->zPendingPosition));
    if (zPosition != nullptr)
        std::strncpy(pNode->zPendingPosition, zPosition, sizeof(pNode->zPendingPosition) - 1);
    pNode->ubPendingLevel = UINT8(iLevel);
}

// A position name held in a fixed field, terminated.
std::string FieldText(const char* zField, size_t uiCapacity)
{
    // strnlen stops at the field's size, so a name that fills the field without a terminator is
    // not read past its end.
    return std::string(zField, strnlen(zField, uiCapacity));
}

// Lets callers report a null node and return in a single test. The result is true even after the
// assert, so a caller still backs out if execution continues.
bool BadNode(const NPCNode* pNode)
{
    if (pNode != nullptr)
        return false;
    srAssertFail("pNPC", __FILE__, __LINE__, nullptr);
    return true;
}

// The party slot of a thief's record, -1 outside the party block.
INT32 ThiefSlot(const PCRecord* pThief)
{
    if (gStatus.Char == nullptr || pThief < gStatus.Char || pThief >= gStatus.Char + MAX_CHARS)
        return -1;
    // Pointer subtraction counts whole records, so a thief at Char + 2 gives 2. The range test
    // above must come first, since a record outside the block has no meaningful distance from it.
    return INT32(pThief - gStatus.Char);
}

// Called only after a theft that succeeded. Attempts that fail, are caught or find no gold teach
// nothing.
void TrainThief(PCRecord* pThief)
{
    TrainCharSkill(pThief, SKILL_STEALING, STEAL_TRAIN_USES, false);
}

// 0 success, 1 failed unnoticed, 2 caught.
INT32 StealRoll(NPCNode* pNode, INT32 c)
{
    // Callers work out the chance before this runs, so an attempt lowers the odds of later ones
    // but not its own.
    pNode->ubStealAttempts = INT8(pNode->ubStealAttempts + 1);
    const INT32 r = INT32(Random(100));
    // With c = 40, rolls 0 to 39 succeed, 40 to 80 fail unnoticed and 81 to 99 are caught. A roll
    // above 95 is caught whatever the chance, so even c = 127 is no guarantee. With c = 0 nothing
    // succeeds, and only a roll of 0 goes unnoticed.
    if (r > CAUGHT_ABOVE || r > 2 * c)
        return 2;
    return r >= c ? 1 : 0;
}

// A null pOut is allowed: the caller still takes the item from the NPC, but no item record is
// filled.
void GiveNewItem(PCItem* pOut, INT32 iItem)
{
    if (pOut != nullptr)
        InitNewItem(pOut, UINT32(iItem), true, true, false);
}

// Goes from species to group to the group's leader. The result can be null when the species has no
// group, so callers test it before starting an animation or a death.
MonsterInfoEntry* FirstLeaderOf(UINT32 uiSpecies)
{
    const MonsterGroupEntry* pGroup = GroupFromSpecies(uiSpecies);
    return pGroup != nullptr ? MonsterInfoFromID(__LINE__, __FILE__, pGroup->uiLeaderID, false)
                             : nullptr;
}

// The sergeant in the rubble steps through his hiding places; true when this
// request was one of those steps.
bool SergeantRubbleStep(NPCNode* pNode)
{
    LevelServices& level = GetLevelServices();
    // The trigger variable holds his progress: 0 sends him to the first place, 1 to the second,
    // and at 2 the function returns false so that NPCMovesOn treats him like other NPCs. A
    // variable not yet defined counts as 0.
    const INT32 iIndex = level.FindTriggerVariable(RUBBLE_VARIABLE);
    const INT32 iValue = iIndex < 0 ? 0 : level.GetTriggerVariable(iIndex);
    Vector3 point{0, 0, 0};
    if (iValue == 0)
    {
        // Progress is saved only once the position is found. If it is missing, the request is
        // still used up, but the next one tries the same step again.
        if (FindPosition(POSITION_RUBBLE_COVERT, &point))
        {
            MoveMonsterTo(pNode, point);
            if (iIndex < 0)
                level.DefineTriggerVariable(RUBBLE_VARIABLE, 1);
            else
                level.SetTriggerVariable(iIndex, 1);
            if (Trigger* pDoor = level.FindTrigger(TRIGGER_RUBBLE_DOOR))
                level.TriggerFire(pDoor, -1);
        }
        SetFact(FACT_SERGEANT_MOVED, 0, false);
        return true;
    }
    if (iValue == 1)
    {
        if (FindPosition(POSITION_RUBBLE_WATER, &point))
        {
            MoveMonsterTo(pNode, point);
            // iIndex is valid here, because a value of 1 can only have been read from an existing
            // variable.
            level.SetTriggerVariable(iIndex, 2);
        }
        return true;
    }
    return false;
}

// Must run before the NPC is withdrawn, since the item lands where his monster stands. Without a
// monster the named position serves instead, and if neither gives a point nothing is dropped.
void DropGronkItem(const NPCNode* pNode)
{
    Vector3 point{0, 0, 0};
    bool fAt = false;
    if (Monster* p3D = NPCNodeMonster3D(pNode))
        fAt = GetWorldServices().NavigatorGetPosition(GetObjectServices().Monster3DNavigator(p3D),
                                                      &point);
    else
        fAt = FindPosition(POSITION_GRONK, &point);
    if (!fAt)
        return;
    const float position[3] = {point.x, point.y, point.z};
    if (ITEM_STRUCT* pItem = CreateNewWorldItem(GRONK_ITEM, position, GRONK_ITEM_MODEL_FLAGS, true))
        ActivateItem(pItem);
}

// Expects pNPCData to be set, which NPCMovesOn checks before calling. A next place on the current
// level is taken at once; one on another level is left pending.
void TakeNextPlace(const NPCNode* pNode)
{
    INT32 iLevel = pNode->pNPCData->ubNextLevel;
    std::string position =
        FieldText(pNode->pNPCData->zNextPosition, sizeof(pNode->pNPCData->zNextPosition));
    // Once this fact is set, the cell replaces whatever next place his data names.
    if (pNode->ubNPCDBaseID == NPC_MYLES && CheckFact(FACT_MYLES_CAUGHT))
    {
        iLevel = LEVEL_MYLES_CELL;
        position = POSITION_MYLES_CELL;
    }
    NPCNode* pTarget = NPCNodeFromID(pNode->ubNPCDBaseID);
    if (pTarget == nullptr)
        pTarget = CreateNPCNode(pNode->ubNPCDBaseID);
    if (pTarget == nullptr)
        return;
    if (IsCurrentLevel(iLevel))
    {
        SpawnNPC(pTarget, position.c_str());
        // NPCMovesOn may have just set this flag for a delayed withdrawal. Left set, it would make
        // the sweep in UpdateNPCStoryTimers remove the NPC from the place he has just taken.
        pTarget->fMovedOn = 0;
    }
    else
    {
        SetPending(pTarget, iLevel, position.c_str());
    }
}
} // namespace

// Does nothing for an unknown or unbound NPC, so the table sweeps can call it without checking
// first. The monster is found through the node, so it is removed before the node is detached.
void WithdrawNPC(INT32 iNPCId)
{
    NPCNode* pNode = NPCNodeFromID(iNPCId);
    if (pNode == nullptr || pNode->fBound == 0)
        return;
    if (const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode))
        RemoveMonster(MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false), true);
    DetachNPC(pNode->ubTableIndex);
}

// Creates the node if the NPC has none yet. For another level it only stores the request, and the
// next UpdateNPCMoves pass withdraws the NPC from where he stands now.
void PlaceNPC(INT32 iNPCId, INT32 iLevel, const char* zPosition)
{
    NPCNode* pNode = NPCNodeFromID(iNPCId);
    if (pNode == nullptr)
        pNode = CreateNPCNode(iNPCId);
    if (pNode == nullptr)
        return;
    if (IsCurrentLevel(iLevel))
    {
        SpawnNPC(pNode, zPosition);
        pNode->fMovedOn = 0;
        return;
    }
    SetPending(pNode, iLevel, zPosition);
}

// An unbound NPC gets a new group of one monster of his species; a bound one is moved, provided he
// has a 3D monster. Nothing is created or moved when the level lacks the position.
void SpawnNPC(NPCNode* pNode, const char* zPosition)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    Vector3 point{0, 0, 0};
    if (pNode->fBound == 0)
    {
        UINT32 uiSpecies = 0;
        if (!NPCSpecies(pNode->ubNPCDBaseID, &uiSpecies))
            return;
        if (FindPosition(zPosition, &point))
            CreateGroup(uiSpecies, 1, point, true, false, true);
        DEBUG_MSG(FormatToString("Spawning NPC: %s", NPCLogName(pNode).c_str()).c_str());
        return;
    }
    if (NPCNodeMonster3D(pNode) != nullptr && FindPosition(zPosition, &point))
        MoveMonsterTo(pNode, point);
}

void SpawnPendingNPCs()
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCNodeByIndex(i);
        if (pNode == nullptr || pNode->fPendingPlacement == 0 ||
            !IsCurrentLevel(pNode->ubPendingLevel))
            continue;
        const std::string position =
            FieldText(pNode->zPendingPosition, sizeof(pNode->zPendingPosition));
        SpawnNPC(pNode, position.c_str());
        // While this flag is set UpdateNPCMoves withdraws the NPC on each pass, so it has to be
        // cleared once he is spawned. It is cleared even if the position was not found, so the
        // spawn is not retried.
        pNode->fPendingPlacement = 0;
    }
}

// Carries out the departures that NPCLeavesLevel stored because their level was not the current
// one at the time.
void LeavePendingNPCs()
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCNodeByIndex(i);
        if (pNode != nullptr && pNode->fLeavePending != 0 && IsCurrentLevel(pNode->ubLeaveLevel))
            WithdrawNPC(pNode->ubNPCDBaseID);
    }
}

void NPCLeavesLevel(NPCNode* pNode, INT32 iLevel)
{
    if (pNode == nullptr)
        return;
    if (IsCurrentLevel(iLevel))
    {
        WithdrawNPC(pNode->ubNPCDBaseID);
        return;
    }
    pNode->fLeavePending = 1;
    pNode->ubLeaveLevel = UINT8(iLevel);
}

void RemoveNPCByID(INT32 iNPCId)
{
    WithdrawNPC(iNPCId);
}

// Only raises flags; the next UpdateNPCMoves pass does the work. The quiet flag makes NPCMovesOn
// skip TakeNextPlace, so the NPC goes without being sent anywhere else.
void MoveNPCOnQuietly(INT32 iNPCId)
{
    NPCNode* pNode = NPCNodeFromID(iNPCId);
    if (pNode == nullptr)
        return;
    pNode->fMoveOn = 1;
    pNode->fMoveOnQuiet = 1;
}

// With fNow the NPC is withdrawn at once. Otherwise he is marked, and UpdateNPCStoryTimers takes
// him out on its next pass. His next place is arranged in either case unless the move is quiet.
void NPCMovesOn(NPCNode* pNode, bool fNow)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    if (const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode))
    {
        // An unable NPC cannot go anywhere; it is asked again later.
        if (pMonster->uiWorstCondition >= ABLE_BELOW)
            return;
    }
    const UINT32 uiNPC = pNode->ubNPCDBaseID;
    // SergeantRubbleStep moves him as a side effect, so it must be evaluated once per request. The
    // short-circuit limits it to the sergeant on the rubble level.
    const bool fStays = uiNPC == NPC_KX42 || uiNPC == NPC_KX42_TWIN ||
                        (uiNPC == NPC_SERGEANT && gStatus.iCurrentLevel == LEVEL_RUBBLE &&
                         SergeantRubbleStep(pNode));
    if (uiNPC == NPC_VI)
        SetFact(FACT_VI_LEAVES, 0, false);
    if (!fStays)
    {
        // Comes before the withdrawal, which would remove the monster whose position the drop
        // uses.
        if (uiNPC == NPC_GRONK && !CheckFact(FACT_GRONK_STAYS))
            DropGronkItem(pNode);
        if (fNow)
            WithdrawNPC(INT32(uiNPC));
        else
        {
            pNode->fMovedOn = 1;
            gStatus.fWithdrawMovedOnPending = 1;
        }
        if (pNode->fMoveOnQuiet == 0)
            TakeNextPlace(pNode);
    }
    // The request is spent even for an NPC who stays, so he is not asked again each frame. Only
    // the early return for an unable NPC keeps it alive.
    pNode->fMoveOn = 0;
    pNode->fMoveOnQuiet = 0;
}

void UpdateNPCMoves()
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCNodeByIndex(i);
        if (pNode == nullptr)
            continue;
        if (pNode->fMoveOn != 0)
            NPCMovesOn(pNode, true);
        // Checked after the move, so a placement that NPCMovesOn has just left pending is caught
        // in the same pass.
        if (pNode->fPendingPlacement != 0)
            WithdrawNPC(pNode->ubNPCDBaseID);
    }
}

void UpdateNPCStoryTimers()
{
    // Two clocks are in use: game seconds for the long story timers and tick milliseconds for the
    // short sequence. Elapsed time is an unsigned difference, which stays right when the tick
    // counter wraps.
    const UINT32 uiNow = gStatus.uiGameSeconds;
    if (gStatus.fNPCInteractionPending != 0 &&
        uiNow - gStatus.uiNPCInteractionTime > TALK_TIMER_SECONDS)
    {
        // After more than 10800 game seconds, or three hours, there is one roll with a 6 in 100
        // chance. The pending flag is cleared whatever the outcome, so the roll is not repeated
        // each frame.
        if (CheckFact(FACT_TALK_TIMER_NEEDS) && Random(100) < TALK_TIMER_CHANCE)
            SetFact(FACT_TALK_TIMER_SETS, 1, false);
        gStatus.fNPCInteractionPending = 0;
    }
    const UINT32 uiClock = GetTickCount32();
    // Zero means the step is idle; any other value is its start tick. Armed at 1000, the first
    // step can run from 1051.
    if (gStatus.uiStoryWords[WORD_SEQUENCE_FIRST] != 0 &&
        uiClock - gStatus.uiStoryWords[WORD_SEQUENCE_FIRST] > SEQUENCE_FIRST_MS)
    {
        if (MonsterInfoEntry* pLeader = FirstLeaderOf(SPECIES_SEQUENCE_DIES))
            MonsterStartsDying(pLeader, true);
        gStatus.uiStoryWords[WORD_SEQUENCE_FIRST] = 0;
        // Starts the second wait from the same tick, so the test below sees zero elapsed and
        // cannot fire in this pass. Started at 1051, it fires after 6051.
        gStatus.uiStoryWords[WORD_SEQUENCE_SECOND] = uiClock;
    }
    if (gStatus.uiStoryWords[WORD_SEQUENCE_SECOND] != 0 &&
        uiClock - gStatus.uiStoryWords[WORD_SEQUENCE_SECOND] > SEQUENCE_SECOND_MS)
    {
        if (MonsterInfoEntry* pLeader = FirstLeaderOf(SPECIES_SEQUENCE_LASHES))
        {
            StartMonsterCycle(pLeader, CYCLE_ATTACK_LASH, BEHAVIOUR_ONCE);
            // The end of the lash leads into StoryMonsterCycleEnd, which hides the monster and
            // asks for the conversation. Without a 3D object there is no animation to hook, so the
            // callback is not set.
            if (pLeader->p3D != nullptr)
                GetObjectServices().MonsterSetCycleEndCallback(pLeader->p3D, CYCLE_ATTACK_LASH,
                                                               StoryMonsterCycleEnd);
        }
        gStatus.uiStoryWords[WORD_SEQUENCE_SECOND] = 0;
    }
    // This flag spares the table walk on frames when NPCMovesOn has not delayed a withdrawal.
    if (gStatus.fWithdrawMovedOnPending != 0)
    {
        for (INT32 i = 0; i < NPCTableCount(); ++i)
        {
            const NPCNode* pNode = NPCNodeByIndex(i);
            if (pNode != nullptr && pNode->fMovedOn != 0)
                WithdrawNPC(pNode->ubNPCDBaseID);
        }
        gStatus.fWithdrawMovedOnPending = 0;
    }
    if (gXStatus.fCombatMode == 0 && gStatus.uiStoryWords[WORD_END_GAME_C] > 1 &&
        NPCDeadFromID(NPC_STORY_A) != 0 &&
        (CheckFact(FACT_STORY_END_ALT) || NPCDeadFromID(NPC_STORY_B) != 0))
    {
        // Cleared first so the ending starts once, not on every later frame that meets the same
        // conditions. The finale command is queued even when the NPC's node does not exist.
        gStatus.uiStoryWords[WORD_END_GAME_C] = 0;
        ConversationServices& conversation = GetConversationServices();
        if (NPCNode* pNode = NPCNodeFromID(NPC_STORY_C))
            conversation.BeginNPCInteractionNow(pNode, nullptr, 0, 0, 0);
        conversation.QueueScriptCommand(STORY_EVENT_FINALE, 0);
    }
    if (gXStatus.fResting == 0)
        NPCRegionGrumbles();
    if (gStatus.fStoryTimerPending != 0 && uiNow - gStatus.uiStoryTimerStart > ITEM_TIMER_SECONDS)
    {
        gStatus.fStoryTimerPending = 0;
        SetFact(FACT_ITEM_TIMER_SETS, 1, false);
    }
    // The signed cast handles an entry time later than now: 100 - 130 gives -30 and the scene
    // waits, where the unsigned value would be huge and start it at once.
    if (gStatus.fStartingScenePending != 0 &&
        INT32(uiNow - gStatus.uiLastLevelEntryTime) > STARTING_SCENE_AFTER)
    {
        gStatus.fStartingScenePending = 0;
        StartingScene();
    }
}

// Hides the monster by adding one flag to those it already has and moves it to the origin. The
// conversation is then requested even if pObject is null, so the story does not hang on the
// monster.
void StoryMonsterCycleEnd(Monster* pObject)
{
    if (pObject != nullptr)
    {
        ObjectServices& objects = GetObjectServices();
        const INT32 iFlags = objects.Monster3DGetState(pObject, MONSTER_QUERY_FLAGS);
        objects.Monster3DSetState(pObject, MONSTER_QUERY_FLAGS,
                                  INT32(UINT32(iFlags) | MONSTER3D_FLAG_HIDDEN));
        GetWorldServices().NavigatorSetPosition(objects.Monster3DNavigator(pObject),
                                                Vector3{0, 0, 0});
    }
    NPCNode* pNode = NPCNodeFromID(NPC_STORY_A);
    if (pNode == nullptr)
    {
        srAssertFail("pNPC", __FILE__, __LINE__, "Cannot find VOC_BELA_CC");
        return;
    }
    GetConversationServices().RequestNPCInteraction(pNode, nullptr, -1, 0, 0);
}

// ---- goods ------------------------------------------------------------------------

void FillNPCGoods(NPCNode* pNode)
{
    if (pNode == nullptr)
        return;
    // Emptying the slots first means each early return below leaves the NPC with no goods instead
    // of old ones.
    std::fill(std::begin(pNode->sItems), std::end(pNode->sItems), NO_ITEM);
    const INT32 t = pNode->pNPCData != nullptr ? pNode->pNPCData->iItemTable : 0;
    // Table numbers start at 1, so table 1 is ppNamedTables[0], and zero or less means no table.
    // The upper bound keeps t - 1 inside the array.
    if (t <= 0 || UINT32(t) > gXStatus.uiNamedDropTablesInDatabase || gpDropItemDB == nullptr ||
        gpDropItemDB->ppNamedTables == nullptr)
        return;
    const NamedDropItemTable* pTable = gpDropItemDB->ppNamedTables[t - 1];
    if (pTable == nullptr)
        return;
    for (UINT32 i = 0; i < NPC_ITEM_SLOTS; ++i)
    {
        const DropTableEntry& entry = pTable->Entry[i];
        if (entry.fPresent == 0)
            continue;
        pNode->sItems[i] = INT16(entry.usItem);
        pNode->ubDropChance[i] = entry.ubChance;
    }
    pNode->DropDice = pTable->Count;
}

// Empties only the first matching slot, so an NPC holding two of an item keeps one. RemoveNPCGoods
// clears every match.
bool TakeNPCGood(NPCNode* pNode, INT32 iItem, PCItem* pOut)
{
    if (BadNode(pNode))
        return false;
    for (INT16& sItem : pNode->sItems)
    {
        if (sItem != iItem)
            continue;
        GiveNewItem(pOut, iItem);
        sItem = NO_ITEM;
        return true;
    }
    return false;
}

void RemoveNPCGoods(NPCNode* pNode, INT32 iItem)
{
    if (BadNode(pNode))
        return;
    for (INT16& sItem : pNode->sItems)
    {
        if (sItem == iItem)
            sItem = NO_ITEM;
    }
}

// Take a thief of profession 7 with skill 40, attribute 60, attitude 70, no earlier attempts,
// level 8 against level 6. The sum is 40 + 6 + 5 + 10 = 61, which is then scaled for difficulty
// and clamped to 0 to 127.
INT32 StealChance(PCRecord* pThief, const NPCNode* pNode, INT32 iItem, INT32 iCount)
{
    if (pThief == nullptr || pNode == nullptr)
        return 0;
    const INT32 iSkill = INT32(pThief->Skill[SKILL_STEALING].uiCurrent);
    const INT32 iAttribute = INT32(pThief->Attribute[ATTRIBUTE_STEALING].uiCurrent);
    INT32 s = iSkill;
    if (pThief->iProfession == THIEF_PROFESSION)
        s += iAttribute / 10;
    else if (s > 0)
        s += iAttribute / 20;
    s += (NPCAttitude(pNode) - 50) / 4;
    // One draw of 10 to 14 is multiplied by the earlier attempts, so three of them at a draw of 12
    // cost 36 points.
    s -= INT32(pNode->ubStealAttempts) * INT32(Random(5) + 10);
    const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    const MonsterDBRecord* pSpecies = pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
    const INT32 L = pSpecies != nullptr ? pSpecies->ubLevel : 0;
    s += 5 * (INT32(pThief->uiExpLevel) - L);
    // A quarter of the skill offsets the item's bulk and value, and only a shortfall counts. With
    // skill 40, weight 30, five pieces and a stack value of 400, g is 10 - 15 - 4 = -9. Spare
    // allowance adds nothing.
    INT32 g = iSkill / 4;
    if (iItem != NO_ITEM)
    {
        const ItemDBRecord* pRecord = ItemRecord(iItem);
        if (pRecord != nullptr)
        {
            PCItem stack{};
            InitNewItem(&stack, UINT32(iItem), true, true, false);
            stack.ubCount = UINT8(std::clamp(iCount, 0, 255));
            g -= INT32(pRecord->usWeight) * iCount / 10;
            g -= ItemStackValue(&stack) / 100;
        }
    }
    if (g < 0)
        s += g;
    s = GetCombatServices().DifficultyScale(ThiefSlot(pThief), s);
    return std::clamp(s, 0, STEAL_LIMIT);
}

INT32 StealFromNPC(PCRecord* pThief, NPCNode* pNode, PCItem* pOut, INT32* piGoldOut)
{
    if (BadNode(pNode) || pThief == nullptr)
        return STEAL_NOTHING;
    // Holds slot numbers, not items, because the chosen slot has to be emptied after a success.
    INT32 candidates[NPC_ITEM_SLOTS];
    INT32 iCandidates = 0;
    for (INT32 i = 0; i < INT32(NPC_ITEM_SLOTS); ++i)
    {
        const INT32 iItem = pNode->sItems[i];
        if (iItem != NO_ITEM && std::find(std::begin(UNSTEALABLE), std::end(UNSTEALABLE), iItem) ==
                                    std::end(UNSTEALABLE))
            candidates[iCandidates++] = i;
    }
    // With no candidates the test is true at once, which keeps the pick below from drawing out of
    // an empty list. Otherwise about a third of attempts go for gold.
    const bool fGold = iCandidates == 0 || Random(100) < GOLD_ATTEMPT_BELOW;
    INT32 p = -1;
    INT32 c = 0;
    if (fGold)
        c = StealChance(pThief, pNode, NO_ITEM, 0);
    else
    {
        p = candidates[Random(UINT32(iCandidates))];
        c = StealChance(pThief, pNode, pNode->sItems[p], 1);
    }
    const INT32 iRoll = StealRoll(pNode, c);
    if (iRoll == 2)
        return STEAL_CAUGHT;
    if (iRoll == 1)
        return STEAL_FAILED;
    if (fGold)
    {
        // An empty purse shows only after a successful roll. The attempt has been counted by then
        // and could have been caught.
        if (pNode->iGold == 0)
            return STEAL_NOTHING;
        TrainThief(pThief);
        // The draw gives 0 to 693 in steps of 7, capped by what the NPC has: a draw of 50 asks for
        // 350 but takes only 200 from a purse of 200.
        const INT32 iAmount = std::min(INT32(Random(100) * GOLD_PER_POINT), pNode->iGold);
        pNode->iGold -= iAmount;
        if (piGoldOut != nullptr)
            *piGoldOut = iAmount;
        return STEAL_GOLD;
    }
    // The item is read from the slot, so it must be handed over before the slot is emptied.
    GiveNewItem(pOut, pNode->sItems[p]);
    pNode->sItems[p] = NO_ITEM;
    TrainThief(pThief);
    return STEAL_GOODS;
}

// Rolls for one chosen item but does not move it: the goods stay on the node and the caller gets
// StealRoll's code. A null node or thief returns 2, the same as being caught.
INT32 StealNPCItem(PCRecord* pThief, NPCNode* pNode, INT32 iItem, INT32 iCount)
{
    if (BadNode(pNode) || pThief == nullptr)
        return 2;
    const INT32 iRoll = StealRoll(pNode, StealChance(pThief, pNode, iItem, iCount));
    if (iRoll == 0)
        TrainThief(pThief);
    return iRoll;
}

void NoteStolenItem(NPCNode* pNode, INT32 iItem)
{
    if (BadNode(pNode))
        return;
    for (UINT32 i = 0; i < NPC_STOLEN_SLOTS; ++i)
    {
        if (pNode->iStolenItems[i] == 0)
        {
            // Stored one higher because zero marks a free slot; item 0 is kept as 1 and can still
            // be found.
            pNode->iStolenItems[i] = iItem + 1;
            return;
        }
    }
    // The two ranges overlap, so this needs memmove; memcpy could corrupt the entries.
    std::memmove(&pNode->iStolenItems[1], &pNode->iStolenItems[0],
                 sizeof(INT32) * (NPC_STOLEN_SLOTS - 1));
    pNode->iStolenItems[0] = iItem + 1;
}

bool WasItemStolen(const NPCNode* pNode, INT32 iItem)
{
    if (pNode == nullptr)
        return false;
    for (UINT32 i = 0; i < NPC_STOLEN_SLOTS; ++i)
    {
        if (pNode->iStolenItems[i] == iItem + 1)
            return true;
    }
    return false;
}

void NoteNPCGivenItem(NPCNode* pNode, INT32 iItem)
{
    if (BadNode(pNode))
        return;
    for (INT16& sEntry : pNode->sGiven)
    {
        if (sEntry == 0)
        {
            sEntry = INT16(iItem);
            return;
        }
    }
}

bool NPCWasGivenItem(const NPCNode* pNode, INT32 iItem)
{
    if (pNode == nullptr)
        return false;
    for (INT16 sEntry : pNode->sGiven)
    {
        // Both sides are compared as unsigned because the list stores signed 16-bit values: item
        // 40000 is held as -25536 and still matches. Zero marks a free slot and is skipped.
        if (sEntry != 0 && UINT16(sEntry) == UINT16(iItem))
            return true;
    }
    return false;
}
