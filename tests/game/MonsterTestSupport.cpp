/*
 * Sets up a small monster world in memory for tests of the monster rules. SetUp saves the globals
 * it changes, creates the monster lists and gives the fake services handlers that work on Object3D
 * records. Loading a 3D monster adds such a record and returns its address as an opaque handle,
 * and later calls cast the handle back to read or change the same record. Tests then inspect the
 * records and the logged follow and disposition calls. Species and groups can be made only after
 * SetUp, and TearDown releases the lists before it restores the globals.
 */
#include "MonsterTestSupport.h"

#include <cstring>

#include "game/Gameloop.h"
#include "platform/LittleEndian.h"

namespace monsters
{
namespace
{
Object3D* Obj(Monster* p3D)
{
    return reinterpret_cast<Object3D*>(p3D);
}

// A navigator handle is the address of the same Object3D as its monster, so moving either one
// moves both.
Object3D* Obj(Navigator* pNavigator)
{
    return reinterpret_cast<Object3D*>(pNavigator);
}

// Copies at most MONSTER_NAME_LENGTH - 1 characters and writes no terminator, so it relies on the
// field being zeroed beforehand, as DefineSpecies does on first use in a test.
void SetName(char16_t* pField, const std::u16string& name)
{
    for (size_t i = 0; i < name.size() && i + 1 < MONSTER_NAME_LENGTH; ++i)
        pField[i] = name[i];
}
} // namespace

void MakeCharacterSource(UINT8* pSource, INT32 iSlot)
{
    std::memset(pSource, 0, SOURCE_RECORD_SIZE);
    pSource[0] = 1;
    pSource[1] = static_cast<UINT8>(iSlot);
}

void MakeMonsterSource(UINT8* pSource, UINT32 uiMonsterID)
{
    std::memset(pSource, 0, SOURCE_RECORD_SIZE);
    pSource[0] = 3;
    // Little-endian at byte 4, where the onSourceMonsterID handler reads it back.
    PutLE32(pSource + 4, uiMonsterID);
}

PartyOfOne::PartyOfOne()
{
    AllocateStatusChars(&gStatus);
    gStatus.XChar[2].fOccupied = 1;
    gStatus.Char[2].uiExpLevel = 1;
    gStatus.Char[2].uiHP = 10;
}

PartyOfOne::~PartyOfOne()
{
    FreeStatusChars(&gStatus);
}

void MonsterWorld::SetUp()
{
    // Keeps only the GameStatusRecord part of gStatus. TearDown writes back that same part through
    // a cast and leaves the other members alone.
    m_savedStatus = gStatus;
    m_iSavedScreen = gCurrentScreen.iScreenId;
    m_uiSavedCount = gXStatus.uiMonstersInDatabase;
    gXStatus.uiMonstersInDatabase = 20;
    gXStatus.fCombatMode = 0;
    gStatus.iCurrentLevel = 3;
    ASSERT_TRUE(InitMonsterLists());

    auto& o = fakes.objects;
    o.onMonster_ReadAllCycles_wrap = [this](const char*, INT32)
    {
        // A deque keeps its elements in place as it grows at the end. A vector could move them and
        // leave earlier monsters with dead handles.
        objects.emplace_back();
        return reinterpret_cast<Monster*>(&objects.back());
    };
    o.onMonster3DGetState = [](Monster* p3D, INT32 iQuery)
    {
        Object3D* pObject = Obj(p3D);
        switch (iQuery)
        {
        case MONSTER_QUERY_CURRENT_CYCLE:
            return pObject->iCycle;
        case MONSTER_QUERY_PENDING_CYCLE:
            return pObject->iPending;
        case MONSTER_QUERY_CYCLE_FINISHED:
            return pObject->fFinished ? 1 : 0;
        case MONSTER_QUERY_NUM_FRAMES:
            return 10;
        case MONSTER_QUERY_PLAYABLE:
            return 1;
        default:
            // Looks before reading, so that asking for an unset state gives 0 without adding an
            // entry to the map.
            return pObject->state.count(iQuery) ? pObject->state[iQuery] : 0;
        }
    };
    // Values go only into the map. Queries with a case of their own above, such as the current
    // cycle, don't see them.
    o.onMonster3DSetState = [](Monster* p3D, INT32 iQuery, INT32 iValue)
    { Obj(p3D)->state[iQuery] = iValue; };
    // Starting a cycle drops the queued one and clears the finished flag. Nothing here moves a
    // queued cycle on by itself; a cycle starts only through this call.
    o.onMonster3DSetCycle = [](Monster* p3D, INT32 iCycle, INT32)
    {
        Obj(p3D)->iCycle = iCycle;
        Obj(p3D)->iPending = CYCLE_NONE;
        Obj(p3D)->fFinished = false;
        Obj(p3D)->startedCycles.push_back(iCycle);
    };
    o.onMonster3DQueueCycle = [](Monster* p3D, INT32 iCycle) { Obj(p3D)->iPending = iCycle; };
    // A death that is only queued counts as dying too.
    o.onMonster3DIsDying = [](Monster* p3D)
    { return Obj(p3D)->iCycle == CYCLE_DIE || Obj(p3D)->iPending == CYCLE_DIE; };
    o.onMonster3DIsCycleSupported = [](Monster* p3D, INT32 iCycle)
    { return iCycle != CYCLE_BIRTH || Obj(p3D)->fSupportsBirth; };
    o.onMonsterCycleInterruptable = [](Monster*, INT32) { return true; };
    o.onMonsterSetAnimating = [](Monster* p3D, bool fOn) { Obj(p3D)->fAnimating = fOn; };
    o.onMonster3DSetTargetingBits = [](Monster* p3D, UINT32 uiBits, bool fOn)
    { Obj(p3D)->uiBits = fOn ? (Obj(p3D)->uiBits | uiBits) : (Obj(p3D)->uiBits & ~uiBits); };
    o.onMonster3DGetTargetingBits = [](Monster* p3D) { return Obj(p3D)->uiBits; };
    o.onMonsterFadeDone = [](Monster* p3D) { return Obj(p3D)->fFadeDone; };
    o.onMonster3DAddToWorld = [](Monster* p3D) { Obj(p3D)->fInWorld = true; };
    o.onMonster3DRemoveFromWorld = [](Monster* p3D) { Obj(p3D)->fInWorld = false; };
    // Deletion only sets a flag. The record stays in the deque, so a test can still examine a
    // deleted object.
    o.onMonster3DDelete = [](Monster* p3D) { Obj(p3D)->fDeleted = true; };
    o.onMonster3DSetPosition = [](Monster* p3D, const Vector3& position)
    { Obj(p3D)->position = position; };
    o.onMonster3DGetPosition = [](Monster* p3D, Vector3* pPosition)
    {
        *pPosition = Obj(p3D)->position;
        return true;
    };
    o.onMonster3DNavigator = [](Monster* p3D) { return reinterpret_cast<Navigator*>(p3D); };
    o.onMonsterRadius = [](Monster*, bool) { return TEST_RADIUS; };
    o.onMonsterScale = [](Monster* p3D) { return Obj(p3D)->flScale; };
    o.onMonsterSetScale = [](Monster* p3D, float flScale) { Obj(p3D)->flScale = flScale; };
    // An empty script is reported as null, and setting a null script stores an empty one, so the
    // two handlers agree.
    o.onMonsterScriptName = [](Monster* p3D)
    { return Obj(p3D)->script.empty() ? nullptr : Obj(p3D)->script.c_str(); };
    o.onMonsterSetScript = [](Monster* p3D, const char* zScript)
    {
        Obj(p3D)->script = zScript != nullptr ? zScript : "";
        return true;
    };
    o.onMonsterIsActive = [](Monster* p3D) { return Obj(p3D)->fInWorld; };
    o.onMonsterIsVisible = [](Monster* p3D) { return Obj(p3D)->fInWorld; };
    o.onMonsterStartEffect = [](Monster* p3D, INT32 iEffect)
    { Obj(p3D)->effects.push_back(iEffect); };
    // A stop is logged as -n - 1 so that effect 0 can be told from its start: stopping 0 logs -1,
    // stopping 3 logs -4.
    o.onMonsterStopEffect = [](Monster* p3D, INT32 iEffect)
    { Obj(p3D)->effects.push_back(-iEffect - 1); };

    auto& w = fakes.world;
    w.onOctreeFindFreeSpots =
        [this](const Vector3& start, float, float flSpacing, UINT32 uiWanted, Vector3* pSpots, bool)
    {
        // Spots lie in a row along x: from x = 0 with spacing 100, three spots are 0, 100 and 200.
        // A test lowers uiSpotLimit to act out a lack of room.
        UINT32 uiCount = std::min(uiWanted, uiSpotLimit);
        for (UINT32 i = 0; i < uiCount; ++i)
            pSpots[i] = Vector3{start.x + float(i) * flSpacing, start.y, start.z};
        return uiCount;
    };
    w.onNavigatorSetPosition = [](Navigator* pNavigator, const Vector3& position)
    { Obj(pNavigator)->position = position; };
    w.onNavigatorGetPosition = [](Navigator* pNavigator, Vector3* pPosition)
    {
        *pPosition = Obj(pNavigator)->position;
        return true;
    };
    w.onNavigatorFollow = [this](Navigator* pFollower, Navigator* pLeader, float flDistance)
    { follows.emplace_back(pFollower, pLeader, flDistance); };

    auto& c = fakes.combat;
    // Logs the call and changes the group alone; its members keep their own disposition.
    c.onSetGroupDisposition = [this](MonsterGroupEntry* pGroup, UINT8 ubDisposition, bool)
    {
        dispositions.emplace_back(pGroup, ubDisposition);
        pGroup->ubDisposition = ubDisposition;
    };
    c.onGetFactionAttitude = [this](INT32) { return iFactionBand; };
    c.onSourceIsCharacter = [](const UINT8* pSource, bool)
    { return pSource != nullptr && pSource[0] == 1; };
    c.onSourceIsMonster = [](const UINT8* pSource, bool)
    { return pSource != nullptr && pSource[0] == 3; };
    c.onSourceCharacter = [](const UINT8* pSource) { return INT32(pSource[1]); };
    c.onSourceMonsterID = [](const UINT8* pSource) { return GetLE32(pSource + 4); };
    c.onSourceIsIndirect = [](const UINT8* pSource) { return pSource[2] != 0; };
    c.onChangeMonsterSide = [](MonsterInfoEntry* pMonster, UINT8 ubDisposition)
    { pMonster->ubDisposition = ubDisposition; };
}

void MonsterWorld::TearDown()
{
    // The lists are released first, while the species count and status are still those the test
    // ran with.
    EXPECT_TRUE(ReleaseMonsterLists());
    gXStatus.uiMonstersInDatabase = m_uiSavedCount;
    static_cast<GameStatusRecord&>(gStatus) = m_savedStatus;
    gCurrentScreen.iScreenId = m_iSavedScreen;
}

MonsterDBRecord& MonsterWorld::DefineSpecies(UINT32 uiSpecies, UINT8 ubLevel)
{
    // A reference to the cache slot itself, so a newly allocated record is put straight into the
    // cache.
    MonsterDBRecord*& pRecord = gXStatus.pMonsterDBCache[uiSpecies];
    if (pRecord == nullptr)
        pRecord = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
    // The cache outlives a test: a species starts from nothing in each test,
    // and a second definition in the same test keeps what the first set.
    if (m_definedSpecies.insert(uiSpecies).second)
        std::memset(static_cast<void*>(pRecord), 0, sizeof(MonsterDBRecord));
    SetName(pRecord->zName, u"Wolf");
    SetName(pRecord->zNamePlural, u"Wolves");
    SetName(pRecord->zGenericName, u"Beast");
    SetName(pRecord->zGenericNamePlural, u"Beasts");
    // A base with no dice, so each monster has exactly 20 hit points and 30 stamina and tests can
    // count on them.
    pRecord->HitPoints = Dice{20, 0, 0};
    pRecord->Stamina = Dice{30, 0, 0};
    // A repeated definition sets the level and the other fields here again. Fields not named in
    // this function, such as ubType, keep what the test gave them.
    pRecord->ubLevel = ubLevel;
    pRecord->ubNPCIndex = NPC_INDEX_NONE;
    pRecord->iHostileRange = -1;
    pRecord->ubAttributes[1] = 10;
    std::strcpy(pRecord->zGraphicsFile, "Wolf");
    return *pRecord;
}

// The monster must have a 3D object, since the handle is dereferenced without a check.
Object3D& MonsterWorld::ObjectOf(const MonsterInfoEntry* pMonster)
{
    return *Obj(pMonster->p3D);
}

MonsterInfoEntry* MonsterWorld::Member(const MonsterGroupEntry* pGroup, INT32 iPosition)
{
    return GroupMember(pGroup, iPosition);
}
} // namespace monsters
