// The life of a monster in play: creation with its group, placement in the
// level with a 3D object, birth, combat entry and exit, move modes, the
// motionless state, its animation cycles, deactivation and destruction.

#include <cstdlib>
#include <new>

#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/LoadSaveGame.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

namespace
{
// Passed to ActivateMonster by PlaceMonster; with another value ActivateMonster also puts a
// freshly read 3D object on its idle cycle at once.
constexpr INT32 ACTIVATE_READY = 0;
// Puts the species level above the monster ID in the sort key: ID 300 at level 5 gives 300 + 5 *
// 65536 = 327980. While IDs stay below 65536, the key orders by level first and by ID within a
// level.
constexpr UINT32 SORT_KEY_LEVEL_STEP = 65536;

Vector3 StoredPosition(const MonsterInfoRecord* pMonster)
{
    return Vector3{pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]};
}

void SetStoredPosition(MonsterInfoRecord* pMonster, const Vector3& position)
{
    pMonster->vPosition[0] = position.x;
    pMonster->vPosition[1] = position.y;
    pMonster->vPosition[2] = position.z;
}

INT32 PendingCycle(Monster* p3D)
{
    return GetObjectServices().Monster3DGetState(p3D, MONSTER_QUERY_PENDING_CYCLE);
}

INT32 CurrentCycle(Monster* p3D)
{
    return GetObjectServices().Monster3DGetState(p3D, MONSTER_QUERY_CURRENT_CYCLE);
}

void StartIdle(MonsterInfoEntry* pMonster)
{
    StartMonsterCycle(pMonster, CYCLE_IDLE, NEVER_STOP);
}

// Group ID 0 means no group, the value LeaveGroup writes. An ID whose group can't be found also
// gives null, so callers need just one test.
MonsterGroupEntry* GroupOfMonster(const MonsterInfoEntry* pMonster)
{
    if (pMonster->uiGroupID == 0)
        return nullptr;
    UINT32 uiIndex = GroupIndex(__LINE__, __FILE__, pMonster->uiGroupID, false);
    return uiIndex == UINT32(BAD_INDEX) ? nullptr : GroupInfo(uiIndex);
}

// Takes the monster out of its group; the group goes when it is empty, else
// a new leader is chosen when the leader left.
void LeaveGroup(MonsterInfoEntry* pMonster)
{
    MonsterGroupEntry* pGroup = GroupOfMonster(pMonster);
    if (pGroup != nullptr)
    {
        // The ID must leave the list before the length test and the election below, or an empty
        // group would still look occupied and the leaver would still be listed when ElectLeader
        // runs.
        ILRemove(pGroup->plsMonsterIDList, INT32(pMonster->uiMonsterID));
        // The count is unsigned, so a decrement at 0 would wrap to a huge number.
        if (pGroup->uiNumMonsters > 0)
            --pGroup->uiNumMonsters;
        GetMainScreenServices().MGSRedrawMonsterGroups();
        if (ILLength(pGroup->plsMonsterIDList) == 0)
            RemoveGroup(pGroup, pMonster);
        else
        {
            RecountAble(pGroup);
            if (pGroup->uiLeaderID == pMonster->uiMonsterID)
            {
                ElectLeader(pGroup);
                // A group that follows another one is not reformed here; just a group with no
                // group to follow is reformed, together with its own followers.
                if (pGroup->uiFollowedGroupID == 0)
                    ReformGroupAndFollowers(pGroup);
            }
        }
    }
    // Cleared even when no group was found. An entry left in the monster list with ID 0 is what
    // DestroyUngroupedMonsters looks for.
    pMonster->uiGroupID = 0;
}

// Takes down what hangs on the entry in turn: 3D object, AI, octree entry, NPC link, list slot,
// and the records it owns last. uiIndex must be the entry's present place in plsMonsterList, and
// the caller must not use pMonster after a successful call.
void DestroyMonster(UINT32 uiIndex, MonsterInfoEntry* pMonster)
{
    // The name is read while the 3D object exists; a null name is replaced by an empty string,
    // because passing null for %s is undefined.
    const char* zName =
        pMonster->p3D != nullptr ? GetObjectServices().Monster3DName(pMonster->p3D) : nullptr;
    DEBUG_MSG(FormatString("DestroyMonster: ID %d %s", INT32(pMonster->uiMonsterID),
                           zName != nullptr ? zName : ""));
    if (pMonster->p3D != nullptr)
    {
        // Must run while p3D is still set, since it reads the final position from the 3D object.
        // If RemoveMonster has already deactivated the monster, fActive is 0 and the call returns
        // at once.
        DeactivateMonster(pMonster);
        GetObjectServices().Monster3DRemoveFromWorld(pMonster->p3D);
        GetRenderServices().RemoveWorldMonster(pMonster->p3D);
        GetObjectServices().Monster3DDelete(pMonster->p3D);
        pMonster->p3D = nullptr;
    }
    GetCombatServices().DestroyMonsterAI(pMonster);
    GetWorldServices().OctreeUnregisterObject(pMonster->uiMonsterID);
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies != nullptr && (pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) != 0 &&
        pSpecies->ubNPCIndex != NPC_INDEX_NONE)
        DetachNPC(pMonster->iNPCNode);
    // The slot must give back this very entry. An index gone stale would otherwise lead to
    // deleting one monster while another lost its place in the list.
    if (uiIndex >= UNBORN_INDEX_BASE ||
        PLRemoveAt(gXStatus.plsMonsterList, INT32(uiIndex)) != pMonster)
    {
        DEBUG_MSG(FormatString("DestroyMonster: ERROR - PLRemoveAt (MONSTER) failed, index %d, "
                               "pList %d",
                               INT32(uiIndex), 0));
        return;
    }
    // The combat rules own the records the sight list holds.
    if (PLLength(pMonster->plsVisMonToMon) > 0)
        GetCombatServices().ReleaseMonToMonVisibilityList(pMonster);
    if (pMonster->plsVisMonToMon != nullptr)
        PLDestroy(pMonster->plsVisMonToMon);
    // The entry owns its combat record; deleting null does nothing, so a monster that has left
    // combat passes here too.
    delete pMonster->pCombat;
    delete pMonster;
}
} // namespace

// Builds an entry from the group's identity and the species' dice, hands it to a list and then
// enters it in its group. No 3D object is made here; PlaceMonster does that. Both pointers must be
// valid, as they are read without a test. Returns null when the allocation or the append fails.
MonsterInfoEntry* CreateMonster(MonsterGroupEntry* pGroup, MonsterDBRecord* pSpecies,
                                const Vector3& position)
{
    auto* pMonster = new (std::nothrow) MonsterInfoEntry();
    if (pMonster == nullptr)
    {
        DEBUG_MSG("CreateMonster: ERROR - MemAlloc pMonsterInfo failed");
        return nullptr;
    }
    pMonster->uiMonsterID = gStatus.uiNextMonsterID++;
    // ID 0 is kept out of use, and LoadMonsterInfoRecord refuses it. If the counter stands at 0,
    // the first read gives 0, the second gives 1, and the counter is left at 2.
    if (pMonster->uiMonsterID == 0)
        pMonster->uiMonsterID = gStatus.uiNextMonsterID++;
    pMonster->uiGroupID = pGroup->uiGroupID;
    pMonster->uiSpecies = pGroup->uiSpecies;
    pMonster->ubDisposition = pGroup->ubDisposition;
    // A negative size means not yet sized. ActivateMonster tests for it and then computes a size
    // from the model's scale range.
    pMonster->flSize = -1.0f;
    SetStoredPosition(pMonster, position);
    pMonster->flHeading = GetObjectServices().AngleToTargetFromParty(position);
    // The rolled maximum stays with the monster and later also sets its size through
    // ComputeMonsterSize, so it has to be known before activation.
    pMonster->uiHPMax = UINT32(RollDice(&pSpecies->HitPoints));
    pMonster->uiHP = pMonster->uiHPMax;
    pMonster->uiStaminaMax = UINT32(RollDice(&pSpecies->Stamina));
    pMonster->uiStamina = pMonster->uiStaminaMax;
    pMonster->uiFatigueLevel = 0;
    pMonster->iMasterID = -1;

    // A species that starts unborn waits in its own list until MonsterBirth moves the entry to the
    // main one.
    PList* pList =
        pSpecies->fStartsUnborn ? gXStatus.plsUnbornMonsterList : gXStatus.plsMonsterList;
    // The group is touched only after the list has taken the entry, so a failure here needs no
    // undoing in the group's ID list or counts. The entry still belongs to this function at that
    // point and is deleted.
    if (pList == nullptr || PLAdoptAppend(pList, pMonster) < 0)
    {
        DEBUG_MSG(FormatString("CreateMonster: ERROR - PLAdoptAppend (MONSTER) failed, pList %d",
                               pSpecies->fStartsUnborn ? 1 : 0));
        delete pMonster;
        return nullptr;
    }
    ILAppend(pGroup->plsMonsterIDList, INT32(pMonster->uiMonsterID));
    ++pGroup->uiNumMonsters;
    ++pGroup->uiNumAble;
    GetMainScreenServices().MGSRedrawMonsterGroups();
    GetWorldServices().OctreeUpdateMonsterCell(pMonster->uiMonsterID, position);
    return pMonster;
}

// Detaches a monster in a fixed order: combat, group, activity, then the entry itself if fDestroy
// is set. Without fDestroy the entry stays in its list with group ID 0. The answer is true in
// every case, also for an index that has no monster.
bool RemoveMonster(UINT32 uiMonsterListIndex, bool fDestroy)
{
    MonsterInfoEntry* pMonster = MonsterInfo(uiMonsterListIndex);
    if (pMonster == nullptr)
        return true;
    // MonsterLeavesCombat asserts both conditions, so they are tested before the call.
    if (gXStatus.fCombatMode && pMonster->fInCombat)
    {
        if (pMonster->pCombat == nullptr)
            DEBUG_MSG(FormatString("RemoveMonster: ERROR - Monster in slot %d is in combat, but "
                                   "pCombat is NULL",
                                   INT32(uiMonsterListIndex)));
        MonsterLeavesCombat(pMonster);
    }
    LeaveGroup(pMonster);
    if (pMonster->p3D != nullptr)
        DeactivateMonster(pMonster);
    if (fDestroy)
    {
        // The group's removal may have moved the monster within its list.
        UINT32 uiIndex = MonsterIndex(__LINE__, __FILE__, pMonster->uiMonsterID, false);
        DestroyMonster(uiIndex, pMonster);
    }
    return true;
}

// Walks the main list and destroys entries whose group ID is 0, such as those RemoveMonster left
// behind without fDestroy.
void DestroyUngroupedMonsters()
{
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster != nullptr && pMonster->uiGroupID == 0)
        {
            RemoveMonster(UINT32(i), true);
            // Removal moves the next entry into slot i, so the index steps back to meet it: after
            // slot 3 is removed, the old slot 4 is looked at as slot 3.
            --i;
        }
    }
}

// Gives the monster a 3D object if it has none, resets its AI and settles its skin and size. It
// does not set fActive or add the object to the world; PlaceMonster does both afterwards. On a
// missing species or a failed read p3D stays null, which is how the caller learns of the failure.
void ActivateMonster(MonsterInfoEntry* pMonster, INT32 iMode)
{
    SR_ASSERT(pMonster != NULL);
    if (pMonster == nullptr)
        return;
    SR_ASSERT(!pMonster->fActive);
    ObjectServices& objects = GetObjectServices();
    if (pMonster->p3D == nullptr)
    {
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        if (pSpecies == nullptr)
            return;
        pMonster->p3D = objects.Monster_ReadAllCycles_wrap(pSpecies->zGraphicsFile, iMode);
        bool fSuccess = pMonster->p3D != nullptr;
        if (!fSuccess)
        {
            DEBUG_MSG("ActivateMonster: ERROR - MonsterReadAllCycles failed");
            SR_ASSERT(fSuccess);
            return;
        }
        if (iMode != ACTIVATE_READY)
            objects.Monster3DSetCycle(pMonster->p3D, CYCLE_IDLE, 0);
    }
    GetCombatServices().ResetMonsterAI(pMonster);
    Monster* p3D = pMonster->p3D;
    // The level index is checked from both sides before it is used on LevelStats, as iCurrentLevel
    // can be negative.
    bool fVisited = gStatus.iCurrentLevel >= 0 &&
                    UINT32(gStatus.iCurrentLevel) < LEVEL_STATISTICS_COUNT &&
                    gStatus.LevelStats[gStatus.iCurrentLevel].fVisited;
    // A stored size and skin are reused just when the monster has been sized before and the level
    // was visited, so it looks the same on return. Otherwise the skin is taken from the 3D object
    // and the size is worked out anew, and both are kept in the record.
    if (pMonster->flSize >= 0.0f && fVisited)
    {
        objects.MonsterSetScale(p3D, pMonster->flSize);
        objects.Monster3DSetState(p3D, MONSTER_QUERY_SKIN, pMonster->ubSkin);
    }
    else
    {
        pMonster->ubSkin = static_cast<UINT8>(objects.Monster3DGetState(p3D, MONSTER_QUERY_SKIN));
        float flMin = 0.0f, flMax = 0.0f;
        objects.MonsterScaleRange(p3D, &flMin, &flMax);
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        pMonster->flSize = pSpecies != nullptr
                               ? ComputeMonsterSize(pSpecies, pMonster->uiHPMax, flMin, flMax,
                                                    objects.MonsterScale(p3D))
                               : objects.MonsterScale(p3D);
        objects.MonsterSetScale(p3D, pMonster->flSize);
    }
    // Comes after both branches because each of them may have changed the scale.
    objects.MonsterRefreshBounds(p3D);
    objects.Monster3DSetCycle(p3D, CYCLE_IDLE, 0);
}

// Brings an inactive monster into the level: sets up its 3D object where needed, adds it to the
// world and the octree, marks it active and counts it. A monster that is already active is left
// alone, so a repeated call can't count it twice or replace its sight list.
void PlaceMonster(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(pMonster != NULL);
    if (pMonster == nullptr || pMonster->fActive)
        return;
    ObjectServices& objects = GetObjectServices();
    // A 3D object that is present and needs no rebuild skips the whole set-up and goes straight
    // back into the world.
    if (pMonster->p3D == nullptr ||
        objects.Monster3DGetState(pMonster->p3D, MONSTER_QUERY_MUST_REBUILD) > 0)
    {
        ActivateMonster(pMonster, ACTIVATE_READY);
        // Activation failed, so the monster stays inactive and uncounted.
        if (pMonster->p3D == nullptr)
            return;
        Monster* p3D = pMonster->p3D;
        objects.Monster3DSetState(p3D, MONSTER_QUERY_MONSTER_ID, INT32(pMonster->uiMonsterID));
        objects.Monster3DSetPosition(p3D, StoredPosition(pMonster));
        ApplySavedObjectState(pMonster);
        // An unborn monster is held still on the first frame of its birth cycle and can't be
        // picked. MonsterBirth undoes these three things: animation, pickable state and unborn
        // mark.
        if (MonsterIsUnborn(pMonster))
        {
            bool fBirth = objects.Monster3DIsCycleSupported(p3D, CYCLE_BIRTH);
            if (!fBirth)
                srAssertFail("MonsterIsCycleSupported(pMonsterInfo->p3D, CYCLE_BIRTH)", __FILE__,
                             __LINE__, "Unborn monsters must have CYCLE_BIRTH!");
            objects.Monster3DQueueBehaviour(p3D, BEHAVIOUR_ONCE);
            objects.Monster3DQueueCycle(p3D, CYCLE_BIRTH);
            objects.Monster3DSetCycle(p3D, CYCLE_BIRTH, 0);
            objects.MonsterSetAnimating(p3D, false);
            objects.Monster3DSetState(p3D, MONSTER_QUERY_PICKABLE, 0);
            objects.Monster3DSetState(p3D, MONSTER_QUERY_UNBORN, 1);
        }
        else
        {
            StartMonsterCycle(pMonster, CYCLE_IDLE, NEVER_STOP);
            INT32 iFrames = objects.Monster3DGetState(p3D, MONSTER_QUERY_NUM_FRAMES);
            if (iFrames == -1)
                srAssertFail("MonsterQuery(pMonsterInfo->p3D, QUERY_NUM_FRAMES) != -1", __FILE__,
                             __LINE__, nullptr);
            // Starting on a random frame keeps monsters placed together from all moving in step. A
            // count of 0 takes frame 0 without asking Random for a number out of an empty range.
            objects.Monster3DSetCycle(p3D, CYCLE_IDLE,
                                      iFrames > 0 ? INT32(Random(UINT32(iFrames))) : 0);
            objects.MonsterSetAnimating(p3D, !pMonster->fMotionless);
        }
        GetRenderServices().AddWorldMonster(p3D);
        Navigator* pNavigator = objects.Monster3DNavigator(p3D);
        if (pNavigator != nullptr)
            GetWorldServices().NavigatorSetHeading(pNavigator, pMonster->flHeading);
        UpdateMonsterMods(INT32(pMonster->uiMonsterID));
        const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
        UINT32 uiLevel = pSpecies != nullptr ? pSpecies->ubLevel : 0;
        objects.Monster3DSetState(p3D, MONSTER_QUERY_SORT_KEY,
                                  INT32(pMonster->uiMonsterID + uiLevel * SORT_KEY_LEVEL_STEP));
        objects.Monster3DSetState(p3D, MONSTER_QUERY_PLACEMENT_FLAG, 0);
        GetCombatServices().PlaceMonsterInCombat(pMonster);
    }
    objects.Monster3DAddToWorld(pMonster->p3D);
    GetWorldServices().OctreeUpdateMonsterCell(pMonster->uiMonsterID, StoredPosition(pMonster));
    // From here DeactivateMonster accepts the monster; it takes back both the flag and the count.
    pMonster->fActive = 1;
    ++gXStatus.uiActiveMonsters;

    ShowMonsterWounds(pMonster);
    // Each placement makes a new sight list, which DeactivateMonster destroys and sets to null.
    pMonster->plsVisMonToMon = PLCreate();
    if (pMonster->plsVisMonToMon == nullptr)
        srAssertFail("pMonsterInfo->plsVisMonToMon != NULL", __FILE__, __LINE__, nullptr);
    GetMainScreenServices().MGSRefreshPortraits();
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (pSpecies == nullptr)
        return;
    if (pSpecies->fCanOpenDoors)
        objects.Monster3DSetTargetingBits(pMonster->p3D, MONSTER3D_CAN_OPEN_DOORS, true);
    if (pSpecies->ubNPCIndex != NPC_INDEX_NONE)
        AttachNPCToMonster(pSpecies->ubNPCIndex, true, pMonster->uiMonsterID);
}

// Ends a monster's active life: it is marked dead with no hit points or stamina, its sight list is
// freed and its position is saved. The 3D object, the group and the list entry remain, so this is
// not destruction. A second call does nothing because fActive is already 0.
void DeactivateMonster(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(pMonster != NULL);
    if (pMonster == nullptr)
        return;
    SR_ASSERT(pMonster->p3D != NULL);
    if (!pMonster->fActive || pMonster->p3D == nullptr)
        return;
    DEBUG_MSG(FormatString("DeactivateMonster: ID %d", INT32(pMonster->uiMonsterID)));
    pMonster->uiCondition[COND_DEAD] = DURATION_LASTING;
    pMonster->uiWorstCondition = COND_DEAD;
    pMonster->uiHP = 0;
    pMonster->uiStamina = 0;
    ObjectServices& objects = GetObjectServices();
    objects.Monster3DSetState(pMonster->p3D, MONSTER_QUERY_PICKABLE, 0);
    objects.Monster3DSetState(pMonster->p3D, MONSTER_QUERY_FLAGS, MONSTER3D_DEAD_FLAGS);
    objects.MonsterRemoveSpellEffects(pMonster->p3D);
    CombatServices& combat = GetCombatServices();
    // The records have to be released while the list still holds them; destroying the list first
    // would lose the way to them.
    combat.ReleaseMonToMonVisibilityList(pMonster);
    if (pMonster->plsVisMonToMon != nullptr)
    {
        PLDestroy(pMonster->plsVisMonToMon);
        pMonster->plsVisMonToMon = nullptr;
    }
    Vector3 position{};
    // The 3D object holds the monster's latest place, while the record may still have the one it
    // was placed at. DestroyMonster deletes the object soon after, so the position is copied back
    // now; if none can be had, the stored one stays.
    if (objects.Monster3DGetPosition(pMonster->p3D, &position))
        SetStoredPosition(pMonster, position);
    pMonster->fActive = 0;
    // Guards the unsigned count against wrapping below 0.
    if (gXStatus.uiActiveMonsters > 0)
        --gXStatus.uiActiveMonsters;
    // What follows keeps a running fight consistent: sight, targets, the hostile count and the
    // acting monster. It comes after fActive is cleared, so these steps run with the monster
    // already inactive.
    if (!gXStatus.fCombatMode)
        return;
    combat.RefreshAllMonsterSight();
    combat.DropTargetsOnMonster(pMonster->uiMonsterID);
    GetMainScreenServices().MGSRefreshPortraits();
    combat.UpdateHostileMonsterCount();
    // A monster may go down during its own action; without this the fight would keep waiting on an
    // actor that is no longer active.
    if (combat.ActingMonsterID() == pMonster->uiMonsterID)
    {
        DEBUG_MSG(FormatString("DeactivateMonster (ID %d): CombatActionStatus = NONE\n",
                               INT32(pMonster->uiMonsterID)));
        combat.ClearActingMonster();
    }
}

// Moves a monster from the unborn list to the main one and starts what PlaceMonster held back.
// PLRemove gives null for a monster that isn't unborn, so a second birth has no effect. Without a
// 3D object just the list changes.
void MonsterBirth(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(pMonster);
    if (pMonster == nullptr || PLRemove(gXStatus.plsUnbornMonsterList, pMonster) == nullptr)
        return;
    PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
    Monster* p3D = pMonster->p3D;
    if (p3D == nullptr)
        return;
    ObjectServices& objects = GetObjectServices();
    if (objects.Monster3DIsCycleSupported(p3D, CYCLE_BIRTH))
    {
        objects.Monster3DSetCycle(p3D, CYCLE_BIRTH, 0);
        objects.Monster3DQueueBehaviour(p3D, BEHAVIOUR_ONCE);
        objects.Monster3DQueueCycle(p3D, CYCLE_BIRTH);
    }
    else
    {
        // A model without a birth cycle appears at once in its endless idle cycle.
        objects.Monster3DSetCycle(p3D, CYCLE_IDLE, 0);
        objects.Monster3DQueueBehaviour(p3D, NEVER_STOP);
        objects.Monster3DQueueCycle(p3D, CYCLE_IDLE);
    }
    objects.MonsterSetAnimating(p3D, true);
    objects.Monster3DSetState(p3D, MONSTER_QUERY_PICKABLE, 1);
    objects.Monster3DSetState(p3D, MONSTER_QUERY_UNBORN, 0);
}

// Drops the monster's target and returns it to idle, unless it is already in an idle or spice
// cycle or has another cycle pending, which is then left to run.
void StopMonsterAction(MonsterInfoEntry* pMonster)
{
    if (pMonster->p3D == nullptr)
        return;
    GetObjectServices().MonsterClearTarget(pMonster->p3D);
    // StartMonsterCycle refuses the idle cycle for a motionless monster, so it must not be asked
    // for.
    if (pMonster->fMotionless)
        return;
    INT32 iCycle = CurrentCycle(pMonster->p3D);
    if (iCycle != CYCLE_IDLE && iCycle != CYCLE_SPICE && PendingCycle(pMonster->p3D) == CYCLE_NONE)
        StartIdle(pMonster);
}

// Stops what the monster is doing, gives it a combat record and sets fInCombat.
// MonsterLeavesCombat is the counterpart that frees the record.
void MonsterEntersCombat(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(pMonster != NULL);
    if (pMonster == nullptr)
        return;
    SR_ASSERT(!pMonster->fInCombat);
    if (pMonster->fInCombat)
        return;
    StopMonsterAction(pMonster);
    pMonster->pCombat = new (std::nothrow) MonsterCombatRecord();
    SR_ASSERT(pMonster->pCombat != NULL);
    // The flag is set only after the record exists, so a failed allocation leaves the monster out
    // of combat.
    if (pMonster->pCombat == nullptr)
        return;
    pMonster->fInCombat = 1;
    // Only a wholly unaware monster is raised; one with another state keeps it along with the time
    // it began.
    if (pMonster->Awareness.ubState == AWARE_NONE)
    {
        pMonster->Awareness.ubState = AWARE_IN_COMBAT;
        pMonster->Awareness.iTimeChanged = INT32(gStatus.uiGameSeconds);
    }
    CombatServices& combat = GetCombatServices();
    combat.InitTarget(pMonster->Target);
    if (pMonster->p3D != nullptr)
    {
        GetObjectServices().Monster3DSetTargetingBits(pMonster->p3D, 0xFFFFFFFFu, false);
        GetObjectServices().Monster3DSetState(pMonster->p3D, MONSTER_QUERY_FLAGS, 0);
    }
    if (pMonster->ubDisposition == DISP_HOSTILE)
        combat.UpdateHostileMonsterCount();
    // Outside combat mode the monster has its record and flag but is not admitted to a fight.
    if (gXStatus.fCombatMode)
        combat.AdmitMonsterToCombat(pMonster);
}

void MonsterLeavesCombat(MonsterInfoEntry* pMonster)
{
    SR_ASSERT(gXStatus.fCombatMode);
    SR_ASSERT(pMonster != NULL);
    if (pMonster == nullptr)
        return;
    SR_ASSERT(pMonster->fInCombat);
    if (!pMonster->fInCombat)
        return;
    CombatServices& combat = GetCombatServices();
    if (combat.ActingMonsterID() == pMonster->uiMonsterID)
    {
        DEBUG_MSG(FormatString("MonsterLeavesCombat (ID %d): CombatActionStatus = NONE: ",
                               INT32(pMonster->uiMonsterID)));
        combat.ClearActingMonster();
    }
    if (pMonster->pCombat != nullptr)
    {
        // Both calls work on the monster's combat state and so must come before the record is
        // deleted.
        combat.ClearMonsterCombatSpellEffects(pMonster);
        combat.FreeMonsterCombatActions(pMonster);
        delete pMonster->pCombat;
        pMonster->pCombat = nullptr;
    }
    pMonster->fInCombat = 0;
    // The recount follows the cleared flag, so that it runs with the monster already out of
    // combat.
    if (pMonster->ubDisposition == DISP_HOSTILE)
        combat.UpdateHostileMonsterCount();
}

// Changes the move mode and has the group recount its able members under the new mode. Going from
// held to mode 0 or 2 also halts the navigator and clears the move flags, unless the navigator has
// a path AI.
void SetMonsterMoveMode(MonsterInfoEntry* pMonster, INT32 iMode)
{
    SR_ASSERT(pMonster);
    if (pMonster == nullptr)
        return;
    // Has to be worked out before iMoveMode is overwritten, as it depends on the old mode.
    bool fReleased = (iMode == 0 || iMode == 2) && pMonster->iMoveMode == MOVE_MODE_HELD;
    Navigator* pNavigator =
        pMonster->p3D != nullptr ? GetObjectServices().Monster3DNavigator(pMonster->p3D) : nullptr;
    if (fReleased && pNavigator != nullptr && !GetWorldServices().NavigatorHasPathAI(pNavigator))
    {
        GetWorldServices().NavigatorStop(pNavigator);
        pMonster->ubMoveFlags = 0;
    }
    pMonster->iMoveMode = iMode;
    MonsterGroupEntry* pGroup = GroupOfMonster(pMonster);
    if (pGroup != nullptr)
        RecountAble(pGroup);
}

// Freezes or frees a monster. Freezing cancels a pending cycle, except a hit reaction, and stops
// the animation; freeing restarts it and falls back to idle when nothing is pending.
void MonsterInfoSetMotionless(MonsterInfoEntry* pMonster, bool fMotionless)
{
    if (bool(pMonster->fMotionless) != fMotionless)
        DEBUG_MSG(FormatString("MonsterInfoSetMotionless: ID %d - motionless = %s",
                               INT32(pMonster->uiMonsterID), fMotionless ? "TRUE" : "FALSE"));
    // Set before StartIdle is reached, because StartMonsterCycle reads this flag and would refuse
    // to idle a monster still marked motionless.
    pMonster->fMotionless = fMotionless ? 1 : 0;
    Monster* p3D = pMonster->p3D;
    if (p3D == nullptr)
        return;
    ObjectServices& objects = GetObjectServices();
    if (!fMotionless)
    {
        objects.MonsterSetAnimating(p3D, true);
        if (PendingCycle(p3D) == CYCLE_NONE)
            StartIdle(pMonster);
        return;
    }
    INT32 iPending = PendingCycle(p3D);
    if (iPending != CYCLE_NONE && iPending != CYCLE_GET_HIT)
    {
        DEBUG_MSG(FormatString("MonsterInfoSetMotionless: ID %d - Pending cycle %d(%s) canceled",
                               INT32(pMonster->uiMonsterID), iPending, MonsterCycleName(iPending)));
        objects.Monster3DQueueCycle(p3D, CYCLE_NONE);
    }
    objects.MonsterSetAnimating(p3D, false);
}

// The common way to start a cycle: it checks that the request is allowed, then queues the cycle
// and shows it from frame 0. False means nothing was changed, whether for want of a 3D object or
// because the request was refused.
bool StartMonsterCycle(MonsterInfoEntry* pMonster, INT32 iCycle, INT32 iBehaviour)
{
    Monster* p3D = pMonster->p3D;
    if (p3D == nullptr)
        return false;
    ObjectServices& objects = GetObjectServices();
    // An endless cycle that can't be interrupted would hold the monster for good, so the pair is
    // refused.
    if (iBehaviour == NEVER_STOP && !objects.MonsterCycleInterruptable(p3D, iCycle))
    {
        srAssertFail("StartMonsterCycle", __FILE__, __LINE__,
                     "Trying to set a NEVER_STOP behaviour with an uninterruptable cycle!");
        return false;
    }
    INT32 iCurrent = CurrentCycle(p3D);
    INT32 iPending = PendingCycle(p3D);
    if (gXStatus.fCombatMode)
        DEBUG_MSG(FormatString("StartMonsterCycle: (ID %d) - Cycle %d(%s), Bhvr %d, current "
                               "%d(%s), pending %d(%s), fAnimating = %d",
                               INT32(pMonster->uiMonsterID), iCycle, MonsterCycleName(iCycle),
                               iBehaviour, iCurrent, MonsterCycleName(iCurrent), iPending,
                               MonsterCycleName(iPending), pMonster->fMotionless ? 0 : 1));
    if (iPending != CYCLE_NONE && iPending != CYCLE_GET_HIT &&
        !objects.MonsterCycleInterruptable(p3D, iCycle))
    {
        // A hit reaction that can't be started now is simply dropped; other cycles in this
        // position are reported as errors.
        if (iCycle == CYCLE_GET_HIT)
            return false;
        std::string text = FormatToString("%ls starting new cycle (%s) with an uninterruptable "
                                          "cycle pending (%s)!",
                                          MonsterName(pMonster, nullptr, false).c_str(),
                                          MonsterCycleName(iCycle), MonsterCycleName(iPending));
        srAssertFail("StartMonsterCycle", __FILE__, __LINE__, text.c_str());
        return false;
    }
    // Being hit, dying and being born still play on a motionless monster, and starting one turns
    // its animation back on.
    if (pMonster->fMotionless && iCycle != CYCLE_GET_HIT && iCycle != CYCLE_DIE &&
        iCycle != CYCLE_BIRTH)
    {
        srAssertFail("StartMonsterCycle", __FILE__, __LINE__,
                     "StartMonsterCycle: a motionless monster takes only GET_HIT, DIE and BIRTH");
        return false;
    }
    objects.MonsterSetAnimating(p3D, true);
    objects.Monster3DQueueBehaviour(p3D, iBehaviour);
    objects.Monster3DQueueCycle(p3D, iCycle);
    objects.Monster3DSetCycle(p3D, iCycle, 0);
    return true;
}

// Picks the damage frame by the share of hit points lost. With 4 frames and 30 of 100 points left,
// 4 * 70 / 100 gives frame 2. Models with one damage frame or none are left as they are.
void ShowMonsterWounds(MonsterInfoEntry* pMonster)
{
    if (pMonster->p3D == nullptr || pMonster->uiHPMax == 0)
        return;
    ObjectServices& objects = GetObjectServices();
    INT32 iFrames = objects.Monster3DGetState(pMonster->p3D, MONSTER_QUERY_DAMAGE_FRAMES);
    if (iFrames <= 1)
        return;
    // Hit points above the maximum count as no loss; the plain unsigned difference would wrap.
    UINT32 uiLost = pMonster->uiHP < pMonster->uiHPMax ? pMonster->uiHPMax - pMonster->uiHP : 0;
    UINT32 uiFrame = UINT32(iFrames) * uiLost / pMonster->uiHPMax;
    // At 0 hit points the division gives the frame count itself, 4 of 4, which is one past the
    // last frame, 3.
    if (uiFrame > UINT32(iFrames - 1))
        uiFrame = UINT32(iFrames - 1);
    objects.Monster3DSetState(pMonster->p3D, MONSTER_QUERY_DAMAGE_FRAME, INT32(uiFrame));
}
