// The monster lists: the live and the unborn monsters and groups of the
// loaded level, their ids, the lookups by id and by list index, and the
// species cache.

#include "game/MonsterManager.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "game/AttributesSkills.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "platform/DebugOutput.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"

namespace
{
// Creates, searches and tears down the four monster and group lists held in gXStatus, and loads
// species records on first use. InitMonsterLists must succeed before monsters are added, and
// ReleaseMonsterLists frees the entries, then the lists, then the species cache. An id passes
// through MonsterIndex to a list index, which MonsterInfo turns into an entry; the entry's species
// number then leads to its cached species record. Pointers returned by the lookups stay owned by
// the lists or the cache. Position queries go through the object and world services.
constexpr float NEAREST_START_DISTANCE = 1e11f;
constexpr UINT32 QUALITY_SWITCH_LOAD_COST = 14;

// Position of the next live entry NextMonsterInfo hands out. There is one cursor for the whole
// program, so two walks cannot be interleaved.
INT32 s_iNextMonsterInfo = 0;

// Indexed directly by cycle number, so 4 gives "WALK" and 21 gives "DIE". The order has to follow
// the numbering in services/MonsterCycles.h; an entry inserted in the middle shifts the names
// after it.
const char* const CYCLE_NAMES[CYCLE_NUM_UNIQUE] = {"BIRTH",
                                                   "IDLE",
                                                   "SPICE",
                                                   "TRANSITION",
                                                   "WALK",
                                                   "DRAW",
                                                   "ATTACK_CLOSE",
                                                   "ATTACK_RANGED",
                                                   "",
                                                   "ATTACK_SWING",
                                                   "ATTACK_THRUST",
                                                   "ATTACK_BASH",
                                                   "ATTACK_MELEE",
                                                   "ATTACK_THROW",
                                                   "ATTACK_PUNCH",
                                                   "ATTACK_KICK",
                                                   "ATTACK_LASH",
                                                   "ATTACK_SHOOT",
                                                   "ATTACK_SPECIAL",
                                                   "DODGE",
                                                   "GET_HIT",
                                                   "DIE",
                                                   "TURN",
                                                   "TALK_SPICE",
                                                   "TALK",
                                                   "SPELL",
                                                   "SPECIAL"};

// A freshly created list, or null after its failure line.
PList* CreateList(const char* zFailure)
{
    PList* pList = PLCreate();
    if (pList == nullptr)
        DEBUG_MSG(zFailure);
    return pList;
}

// A null list counts as success. The pointer is taken by reference and cleared only once the list
// is destroyed; after a failure it still refers to the list.
bool DestroyList(PList*& pList, const char* zFailure)
{
    if (pList != nullptr && !PLDestroy(pList))
    {
        DEBUG_MSG(zFailure);
        return false;
    }
    pList = nullptr;
    return true;
}

void FreeSpeciesCache()
{
    for (MonsterDBRecord*& pRecord : gXStatus.pMonsterDBCache)
    {
        // Pairs with the calloc in MonsterDBFromSpecies; freeing an empty slot does nothing.
        std::free(pRecord);
        // An empty slot makes the next lookup load the record again instead of returning freed
        // memory.
        pRecord = nullptr;
    }
}

// Unborn records are not destroyed with the live ones; they are freed with
// their lists so that nothing leaks when a level goes away.
void FreeUnbornMonsters()
{
    // The entries are deleted but stay listed, so the list must be destroyed before anything looks
    // up an unborn monster again.
    PList* pList = gXStatus.plsUnbornMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster == nullptr)
            continue;
        if (pMonster->p3D != nullptr)
        {
            // The world and the renderer let go of the 3D object first, because both calls still
            // need it; deleting it comes last.
            GetObjectServices().Monster3DRemoveFromWorld(pMonster->p3D);
            GetRenderServices().RemoveWorldMonster(pMonster->p3D);
            GetObjectServices().Monster3DDelete(pMonster->p3D);
        }
        // The combat rules own the records the sight list holds.
        if (PLLength(pMonster->plsVisMonToMon) > 0)
            GetCombatServices().ReleaseMonToMonVisibilityList(pMonster);
        if (pMonster->plsVisMonToMon != nullptr)
            PLDestroy(pMonster->plsVisMonToMon);
        delete pMonster->pCombat;
        delete pMonster;
    }
}

// Frees the groups and their id lists but not the list itself, which ReleaseMonsterLists destroys
// afterwards.
void FreeGroupList(PList* pList)
{
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pGroup = PLGetAs<MonsterGroupEntry>(pList, i);
        if (pGroup == nullptr)
            continue;
        if (pGroup->plsMonsterIDList != nullptr)
            ILDestroy(pGroup->plsMonsterIDList);
        delete pGroup;
    }
}

float Distance(const Vector3& a, const Vector3& b)
{
    // A true distance rather than a squared one, since NearestMonster compares it with a limit in
    // world units.
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Searches one list by id; the position or -1.
INT32 FindInList(const PList* pList, UINT32 uiMonsterID)
{
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster != nullptr && pMonster->uiMonsterID == uiMonsterID)
            return i;
    }
    return -1;
}
} // namespace

const char* MonsterCycleName(INT32 iCycle)
{
    // Numbers outside the table, such as -1 for no cycle, give an empty string, so the result can
    // be printed without a null check.
    return iCycle >= 0 && iCycle < CYCLE_NUM_UNIQUE ? CYCLE_NAMES[iCycle] : "";
}

// Overwrites the list pointers without freeing them, so lists from an earlier level must go
// through ReleaseMonsterLists first. Returns false at the first list that cannot be created,
// leaving the later ones untouched.
bool InitMonsterLists()
{
    // Counting starts at 1 because 0 is reserved: no monster has id 0, and a group id of 0 means
    // no group.
    gStatus.uiNextMonsterID = 1;
    gStatus.uiNextMonsterGroupID = 1;
    gXStatus.uiActiveMonsters = 0;
    gXStatus.uiHostileMonsters = 0;
    gXStatus.uiHostileMonsterCounter = 0;
    s_iNextMonsterInfo = 0;
    if (CurrentScreenId() == SCREEN_MAIN_GAME)
        GetMainScreenServices().MGSResetHoveredMonster();
    gXStatus.plsMonsterList = CreateList("InitMonsterLists: ERROR - PLCreate (MONSTER) failed");
    if (gXStatus.plsMonsterList == nullptr)
        return false;
    gXStatus.plsMonsterGroupList = CreateList("InitMonsterLists: ERROR - PLCreate (GROUP) failed");
    if (gXStatus.plsMonsterGroupList == nullptr)
        return false;
    gXStatus.plsUnbornMonsterList =
        CreateList("InitMonsterLists: ERROR - PLCreate (MONSTER) failed");
    if (gXStatus.plsUnbornMonsterList == nullptr)
        return false;
    gXStatus.plsUnbornMonsterGroupList =
        CreateList("InitMonsterLists: ERROR - PLCreate (GROUP) failed");
    return gXStatus.plsUnbornMonsterGroupList != nullptr;
}

bool ReleaseMonsterLists()
{
    SR_ASSERT(gXStatus.plsMonsterGroupList != NULL);
    SR_ASSERT(gXStatus.plsMonsterList != NULL);
    // Removes from the front until the live list is empty. The length is checked as well as the
    // result, since a removal that reported success without shrinking the list would loop forever:
    // from 3 entries, 2 left continues, 3 left stops. That early return leaves the unborn
    // monsters, the groups, the lists and the species cache in place.
    while (gXStatus.plsMonsterList != nullptr && PLLength(gXStatus.plsMonsterList) > 0)
    {
        INT32 iLength = PLLength(gXStatus.plsMonsterList);
        if (!RemoveMonster(0, true) || PLLength(gXStatus.plsMonsterList) >= iLength)
        {
            DEBUG_MSG(FormatString(
                "ReleaseMonsterLists: ERROR - RemoveMonster failed, Length is %d", iLength));
            return false;
        }
    }
    FreeUnbornMonsters();
    FreeGroupList(gXStatus.plsMonsterGroupList);
    FreeGroupList(gXStatus.plsUnbornMonsterGroupList);
    // The chain stops at the first list that fails, so the lists after it are kept. The species
    // cache is freed either way.
    bool fOk = DestroyList(gXStatus.plsMonsterList,
                           "ReleaseMonsterLists: ERROR - PLDestroy (MONSTER) failed") &&
               DestroyList(gXStatus.plsMonsterGroupList,
                           "ReleaseMonsterLists: ERROR - PLDestroy (GROUP) failed") &&
               DestroyList(gXStatus.plsUnbornMonsterList,
                           "ReleaseMonsterLists: ERROR - PLDestroy (MONSTER) failed") &&
               DestroyList(gXStatus.plsUnbornMonsterGroupList,
                           "ReleaseMonsterLists: ERROR - PLDestroy (GROUP) failed");
    FreeSpeciesCache();
    return fOk;
}

// Searches the live list first, then the unborn one, and encodes which list matched in the result:
// live position 3 gives 3, unborn position 3 gives 10003. This relies on the live list staying
// below 10000 entries. The line and file only serve the failure message.
UINT32 MonsterIndex(INT32 iLine, const char* zFile, UINT32 uiMonsterID, bool fAssert)
{
    INT32 i = FindInList(gXStatus.plsMonsterList, uiMonsterID);
    if (i >= 0)
        return UINT32(i);
    i = FindInList(gXStatus.plsUnbornMonsterList, uiMonsterID);
    if (i >= 0)
        return UNBORN_INDEX_BASE + UINT32(i);
    if (fAssert)
    {
        DEBUG_MSG(FormatString("MonsterIndex: ID %d not found (%s line %d)", INT32(uiMonsterID),
                               zFile != nullptr ? zFile : "", iLine));
        srAssertFail("MonsterIndex", __FILE__, __LINE__, "MonsterIndex: ID not found");
    }
    return UINT32(BAD_INDEX);
}

// Undoes the encoding of MonsterIndex: 10003 becomes position 3 of the unborn list, while an index
// outside 10000..19999 is taken as a live position.
MonsterInfoEntry* MonsterInfo(UINT32 uiMonsterListIndex)
{
    PList* pList = gXStatus.plsMonsterList;
    UINT32 uiPosition = uiMonsterListIndex;
    if (uiMonsterListIndex >= UNBORN_INDEX_BASE && uiMonsterListIndex < UNBORN_INDEX_END)
    {
        pList = gXStatus.plsUnbornMonsterList;
        uiPosition = uiMonsterListIndex - UNBORN_INDEX_BASE;
        SR_ASSERT((uiMonsterListIndex - 10000) < (UINT32)PLLength(gXStatus.plsUnbornMonsterList));
    }
    else
    {
        SR_ASSERT(uiMonsterListIndex < (UINT32)PLLength(gXStatus.plsMonsterList));
    }
    // Repeats the asserted range as an ordinary test, so a bad index yields null whenever
    // execution continues past the assertion.
    if (pList == nullptr || uiPosition >= UINT32(PLLength(pList)))
        return nullptr;
    auto* pMonsterInfo = PLGetAs<MonsterInfoEntry>(pList, INT32(uiPosition));
    if (pMonsterInfo == nullptr)
    {
        DEBUG_MSG(FormatString("MonsterInfo: ERROR - PLGet failed, index %d, pList %d",
                               INT32(uiMonsterListIndex),
                               pList == gXStatus.plsMonsterList ? 0 : 1));
        SR_ASSERT(pMonsterInfo != NULL);
    }
    return pMonsterInfo;
}

MonsterInfoEntry* MonsterInfoFromID(INT32 iLine, const char* zFile, UINT32 uiMonsterID,
                                    bool fAssert)
{
    // Asks without asserting, so a missing id is reported once, under this function's name and
    // with the caller's line.
    UINT32 uiIndex = MonsterIndex(iLine, zFile, uiMonsterID, false);
    if (uiIndex == UINT32(BAD_INDEX))
    {
        if (fAssert)
        {
            DEBUG_MSG(FormatString("MonsterInfoFromID: ID %d not found (%s line %d)",
                                   INT32(uiMonsterID), zFile != nullptr ? zFile : "", iLine));
            srAssertFail("MonsterInfoFromID", __FILE__, __LINE__,
                         "MonsterInfoFromID: ID not found");
        }
        return nullptr;
    }
    return MonsterInfo(uiIndex);
}

// Walks the live list only; pass true for the first call and false after that. Null marks the end.
// Removing an entry already passed moves the rest down one place, so the walk then skips a
// monster.
MonsterInfoEntry* NextMonsterInfo(bool fRestart)
{
    if (fRestart)
        s_iNextMonsterInfo = 0;
    PList* pList = gXStatus.plsMonsterList;
    if (pList == nullptr || s_iNextMonsterInfo >= PLLength(pList))
        return nullptr;
    return PLGetAs<MonsterInfoEntry>(pList, s_iNextMonsterInfo++);
}

MonsterDBRecord* MonsterDBFromSpecies(UINT32 uiMonsterSpecies)
{
    if (!(uiMonsterSpecies < MAX_MONSTERS_IN_DATABASE))
    {
        SR_ASSERT(uiMonsterSpecies < MAX_MONSTERS_IN_DATABASE);
        return nullptr;
    }
    // A reference to the cache slot, so the assignment at the end fills the cache itself.
    MonsterDBRecord*& pCached = gXStatus.pMonsterDBCache[uiMonsterSpecies];
    if (pCached != nullptr)
        return pCached;
    // Zeroed memory, so bytes the load does not write read as 0.
    auto* pMonsterDB = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
    if (pMonsterDB == nullptr)
    {
        DEBUG_MSG("MonsterDBFromSpecies: ERROR - MemAlloc pMonsterDB failed");
        return nullptr;
    }
    if (!LoadMonsterRecord(uiMonsterSpecies, pMonsterDB))
    {
        DEBUG_MSG("MonsterDBFromSpecies: ERROR - LoadMonsterRecord failed");
        // The slot is still empty here, so a failed load is tried again on the next call.
        std::free(pMonsterDB);
        return nullptr;
    }
    // A deleted record is still cached and returned. The warning comes only when the record is
    // loaded, not on cache hits.
    if (pMonsterDB->fDeleted)
        DEBUG_MSG(FormatString(
            "MonsterDBFromSpecies: WARNING - DBS record for monster species %d has been DELETED!",
            INT32(uiMonsterSpecies)));
    pCached = pMonsterDB;
    return pCached;
}

MonsterDBRecord* MonsterDBFromInfo(const MonsterInfoRecord* pMonster)
{
    return pMonster != nullptr ? MonsterDBFromSpecies(pMonster->uiSpecies) : nullptr;
}

// An unknown id is reported by the lookup; the null it returns passes through MonsterDBFromInfo
// and comes back as null.
MonsterDBRecord* MonsterDBFromID(UINT32 uiMonsterID)
{
    MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, true);
    return MonsterDBFromInfo(pMonster);
}

// Unlike MonsterDBFromID, treats an unknown id as normal and returns null without a report. Null
// can also mean that the monster exists but has no 3D object.
Monster* Monster3DFromID(INT32 iMonsterID)
{
    if (iMonsterID == BAD_INDEX)
        return nullptr;
    MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
    return pMonster != nullptr ? pMonster->p3D : nullptr;
}

bool MonsterIsUnborn(const MonsterInfoEntry* pMonster)
{
    return pMonster != nullptr && PLFind(gXStatus.plsUnbornMonsterList, pMonster) >= 0;
}

// Returns the match earliest in the live list; unborn monsters are not considered.
MonsterInfoEntry* FindMonsterOfSpecies(UINT32 uiSpecies)
{
    PList* pList = gXStatus.plsMonsterList;
    for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
    {
        auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
        if (pMonster != nullptr && pMonster->uiSpecies == uiSpecies)
            return pMonster;
    }
    return nullptr;
}

// Considers live and unborn monsters, but only those whose 3D object has a navigator that reports
// a position. Returns null if none qualifies.
MonsterInfoEntry* NearestMonster(const Vector3& point, float flMaxDistance)
{
    MonsterInfoEntry* pBest = nullptr;
    float flBest = NEAREST_START_DISTANCE;
    for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsUnbornMonsterList})
        for (INT32 i = 0; pList != nullptr && i < PLLength(pList); ++i)
        {
            auto* pMonster = PLGetAs<MonsterInfoEntry>(pList, i);
            if (pMonster == nullptr || pMonster->p3D == nullptr)
                continue;
            Vector3 position{};
            Navigator* pNavigator = GetObjectServices().Monster3DNavigator(pMonster->p3D);
            if (pNavigator == nullptr ||
                !GetWorldServices().NavigatorGetPosition(pNavigator, &position))
                continue;
            float flDistance = Distance(point, position);
            // A limit of 0 means no limit; otherwise the distance must be strictly below it. With
            // a limit of 10 and distances 12, 7 and 7, the 12 is skipped and the first 7 wins,
            // because an equal distance does not replace the best.
            if (flMaxDistance != 0.0f && !(flDistance < flMaxDistance))
                continue;
            if (flDistance < flBest)
            {
                flBest = flDistance;
                pBest = pMonster;
            }
        }
    return pBest;
}

INT32 MonsterPositionIndex(const MonsterInfoEntry* pMonster)
{
    // The stored position is the fallback for a monster without a 3D object or navigator;
    // otherwise the navigator is asked for the current one. pMonster must not be null.
    Vector3 position{pMonster->vPosition[0], pMonster->vPosition[1], pMonster->vPosition[2]};
    if (pMonster->p3D != nullptr)
    {
        Navigator* pNavigator = GetObjectServices().Monster3DNavigator(pMonster->p3D);
        if (pNavigator != nullptr)
            GetWorldServices().NavigatorGetPosition(pNavigator, &position);
    }
    return GetWorldServices().OctreeAreaIndex(position);
}

// Returns -1 for a species outside the loaded database or one whose record cannot be loaded, so
// callers must test for it before adding costs up. Asking also brings the species record into the
// cache.
INT32 SpeciesLoadCost(UINT32 uiSpecies)
{
    if (!(uiSpecies < gXStatus.uiMonstersInDatabase))
        return -1;
    const MonsterDBRecord* pSpecies = MonsterDBFromSpecies(uiSpecies);
    if (pSpecies == nullptr)
        return -1;
    // Graphics whose cycle list is already present cost nothing more to load.
    if (GetObjectServices().FindCycleList(pSpecies->zGraphicsFile))
        return 0;
    return GetRenderServices().QualitySwitch(QUALITY_SWITCH_LOAD_COST) ? pSpecies->iLoadCostQuality
                                                                       : pSpecies->iLoadCost;
}
