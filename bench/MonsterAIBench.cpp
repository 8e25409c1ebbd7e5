// The monster AI over 100 monsters in 20 groups of five: the real-time group
// pass (every group visited, each leader deciding its mode) and, in combat,
// the group pass and every monster's action choice, against a plain loop
// over the same monsters' sight tests (the distance to the party and the
// sight bytes each decision starts from).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "combat/MonsterAI.h"
#include "combat/MonsterActionChoice.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "objects/MonsterScript.h"
#include "platform/Lists.h"
#include "fixtures/ServiceFakes.h"
#include "services/ServiceRegistry.h"

namespace
{
// Times the monster AI over a world built by hand in the globals gStatus and gXStatus, with the 3D
// monsters and the movement callbacks replaced by stubs that give fixed answers. BenchWorld
// installs the stubs, fills the species record, the groups and the monsters, and takes everything
// down again in its destructor. Each benchmark builds one world on its stack before the timed
// loop, and because the state is global only one may be alive at a time. Nothing is reset between
// iterations, so a pass starts from what the one before it left.
constexpr INT32 GROUPS = 20;
constexpr INT32 MEMBERS = 5;
constexpr UINT32 SPECIES = 1;

// The 3D monsters answer from plain arrays: each monster's distance to the party.
class BenchObjects final : public fixtures::RecordingObjectServices
{
  public:
    float Monster3DDistanceToParty(Monster* p) override { return Distance(p); }
    float Monster3DDistanceTo(Monster* p, Monster* q) override
    {
        // The gap between two monsters is the difference of their distances to the party: 0 within
        // a group, 7200 between a monster at 800 and one at 8000.
        return Distance(p) > Distance(q) ? Distance(p) - Distance(q) : Distance(q) - Distance(p);
    }
    bool MonsterIsVisible(Monster*) override { return true; }
    bool Monster3DIsDying(Monster*) override { return false; }
    bool Monster3DIsCycleSupported(Monster*, INT32) override { return true; }
    bool Monster3DGetPosition(Monster*, Vector3* pPosition) override
    {
        *pPosition = Vector3(0, 0, 0);
        return true;
    }
    // Parallel to handles: entry i belongs to the monster whose p3D points at handles[i].
    std::vector<float> distances;
    std::vector<UINT8> handles; // the 3D monsters are addresses into this

  private:
    float Distance(Monster* p) const
    {
        // The pointer is never dereferenced, only turned back into an index: monster id 7 holds
        // &handles[6] and so reads distances[6].
        return distances[size_t(reinterpret_cast<UINT8*>(p) - handles.data())];
    }
};

// One set of orders shared by every monster, since pOrders returns its address whichever monster
// asks. The BenchWorld constructor fills it.
MonsterScriptState gOrders;

// The callbacks move nothing and return constants, so the passes are timed without any real
// movement or path search behind them.
MonsterAIBody BenchBody()
{
    MonsterAIBody b;
    b.pFollowParty = [](Monster*, float) -> UINT32 { return 1; };
    b.pFleeParty = [](Monster*) -> UINT32 { return 1; };
    b.pWalkTo = [](Monster*, const Vector3&) { return true; };
    b.pFollowNavigator = [](Monster*, void*, float) -> UINT32 { return 0; };
    b.pFaceNavigator = [](Monster*, void*) {};
    b.pStop = [](Monster*) {};
    b.pStartIdle = [](Monster*) {};
    b.pPatrol = [](Monster*, const Vector3&, float, float, bool) { return true; };
    b.pStopPatrol = [](Monster*) {};
    b.pAtRest = [](Monster*) { return false; };
    b.pTurnLeft = [](Monster*) { return 0.0f; };
    b.pFaceTowards = [](Monster*, const Vector3&) {};
    b.pOrders = [](Monster*) { return &gOrders; };
    b.pPosition = [](Monster*) { return Vector3(0, 0, 0); };
    // Reports no route and leaves both output parameters unwritten, unlike pPathToParty below,
    // which sets its length to 0 before it fails.
    b.pRouteTo = [](Monster*, const Vector3&, float, float*, INT32*) { return false; };
    b.pPathToParty = [](Monster*, float, float* pflLength)
    {
        *pflLength = 0;
        return false;
    };
    b.pCanWalkToParty = [](const Vector3&) { return false; };
    b.pMarkMetParty = [](Monster*) {};
    b.pCameraPosition = [] { return Vector3(0, 0, 0); };
    b.pRefreshSight = [](bool) {};
    // Farther than both distances the monsters are given, 800 and 8000.
    b.pFarClipDistance = [] { return 50000.0f; };
    return b;
}

class BenchWorld
{
  public:
    explicit BenchWorld(bool fCombat)
    {
        // The stubs go in before any monster exists. The later steps also depend on order: the
        // lists must be created before entries are appended, and the handles sized before their
        // addresses are taken.
        SetObjectServices(&m_objects);
        SetMonsterAIBody(BenchBody());
        gOrders.fOrdersDone = 1;
        gOrders.ubOrderKind = ORDER_GUARD;
        AllocateStatusChars(&gStatus);
        // Slot 2 is the one party member set up here, and both of its records, XChar and Char,
        // have to be filled.
        gStatus.XChar[2].fOccupied = 1;
        gStatus.Char[2].uiHP = gStatus.Char[2].uiHPMax = 20;
        gXStatus.uiMonstersInDatabase = 20;
        // A reference to the cache slot, so the assignment below stores the record in the cache
        // itself. It comes from calloc, which zeroes the fields not set here, and must go back
        // through std::free.
        MonsterDBRecord*& pSpecies = gXStatus.pMonsterDBCache[SPECIES];
        pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
        pSpecies->Attack[0].fHasAttack = 1;
        pSpecies->Attack[0].usAttackModes = 0x9;
        pSpecies->ubAttacksPerRound = 1;
        pSpecies->ubSwingsPerAttack = 1;
        pSpecies->ubMorale = 1;
        pSpecies->flCombatMoveRate = 10.0f;
        InitMonsterLists();
        // Sized once, up front: growing the vector later would move its bytes and leave every p3D
        // already handed out dangling.
        m_objects.handles.resize(GROUPS * MEMBERS);
        UINT32 uiID = 1;
        for (INT32 g = 0; g < GROUPS; ++g)
        {
            auto* pGroup = new MonsterGroupEntry();
            pGroup->uiGroupID = UINT32(g + 1);
            pGroup->uiSpecies = SPECIES;
            pGroup->fActive = 1;
            pGroup->fInCombat = fCombat ? 1 : 0;
            pGroup->ubDisposition = DISP_HOSTILE;
            // uiID is still the id of the first member about to be added, so the leaders are 1, 6,
            // 11 and so on up to 96.
            pGroup->uiLeaderID = uiID;
            pGroup->plsMonsterIDList = ILCreate();
            for (INT32 i = 0; i < MEMBERS; ++i, ++uiID)
                AddMonster(pGroup, uiID, g, fCombat);
            PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
        }
        gXStatus.fCombatMode = fCombat ? 1 : 0;
    }

    ~BenchWorld()
    {
        // The entries are deleted one by one before their list is destroyed. The action list goes
        // first, while the entry and its combat record still exist.
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        {
            auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
            FreeMonsterCombatActionList(p);
            delete p->pCombat;
            delete p;
        }
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
        {
            auto* p = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
            ILDestroy(p->plsMonsterIDList);
            delete p;
        }
        // The unborn lists need no walk of their own, as this class puts nothing in them.
        for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsMonsterGroupList,
                             gXStatus.plsUnbornMonsterList, gXStatus.plsUnbornMonsterGroupList})
            PLDestroy(pList);
        gXStatus.plsMonsterList = gXStatus.plsMonsterGroupList = nullptr;
        gXStatus.plsUnbornMonsterList = gXStatus.plsUnbornMonsterGroupList = nullptr;
        std::free(gXStatus.pMonsterDBCache[SPECIES]);
        gXStatus.pMonsterDBCache[SPECIES] = nullptr;
        gXStatus.fCombatMode = 0;
        FreeStatusChars(&gStatus);
        SetMonsterAIBody(MonsterAIBody{});
        // Runs before m_objects is destroyed, since members die after the destructor's body, so
        // the registry is not left pointing at a dead object.
        SetObjectServices(nullptr);
    }

    // Half the groups see the party: near ones within their reach, the
    // others out of it.
    void AddMonster(MonsterGroupEntry* pGroup, UINT32 uiID, INT32 g, bool fCombat)
    {
        auto* m = new MonsterInfoEntry();
        m->uiMonsterID = uiID;
        m->uiGroupID = pGroup->uiGroupID;
        m->uiSpecies = SPECIES;
        m->fActive = 1;
        m->ubDisposition = DISP_HOSTILE;
        m->uiHP = m->uiHPMax = 50;
        m->uiStamina = m->uiStaminaMax = 50;
        m->iMasterID = -1;
        m->iCombatAction = -1;
        // Ids start at 1 and the arrays at 0. Monsters must be added in id order, because
        // push_back places the distance at this index only then.
        const size_t uiIndex = uiID - 1;
        m->p3D = reinterpret_cast<Monster*>(&m_objects.handles[uiIndex]);
        m_objects.distances.push_back(g % 2 == 0 ? 800.0f : 8000.0f);
        // Of every four groups the first three get the sight bytes, 15 of the 20 in all. Groups 0
        // and 2 see from 800, group 1 sees from 8000, and group 3 stands at 8000 without sight.
        if (g % 2 == 0 || g % 4 == 1)
        {
            m->PartySight.fSeesParty = 1;
            m->PartySight.fTraceClear = m->PartySight.fTraceNoWall = 1;
        }
        if (fCombat)
        {
            m->fInCombat = 1;
            // Given only to monsters in combat and freed by the destructor.
            m->pCombat = new MonsterCombatRecord();
        }
        ILAppend(pGroup->plsMonsterIDList, INT32(uiID));
        // Kept in step with the id list by hand.
        ++pGroup->uiNumMonsters;
        PLAdoptAppend(gXStatus.plsMonsterList, m);
    }

  private:
    BenchObjects m_objects;
};

void BM_RealTimeGroupPass(benchmark::State& state)
{
    BenchWorld world(false);
    for (auto _ : state)
    {
        MonsterGroupsRealTimePass(false);
        benchmark::ClobberMemory();
    }
    // The counter takes the work of one iteration and the library scales it: 1,000 iterations in
    // half a second give 100 x 1,000 / 0.5 = 200,000 updates a second.
    state.counters["monster updates/s"] =
        benchmark::Counter(double(GROUPS * MEMBERS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RealTimeGroupPass);

void BM_CombatRoundChoice(benchmark::State& state)
{
    BenchWorld world(true);
    for (auto _ : state)
    {
        // The group pass runs before the action choices, and both are timed together as one round.
        UpdateMonsterGroupsAI();
        ChooseAllMonsterCombatActions();
        benchmark::ClobberMemory();
    }
    state.counters["monster updates/s"] =
        benchmark::Counter(double(GROUPS * MEMBERS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CombatRoundChoice);

// Baseline: one pass over the same monsters reading what every decision
// starts from, the distance to the party and the sight bytes.
void BM_SightTestLoopBaseline(benchmark::State& state)
{
    BenchWorld world(false);
    // The distance is read through the same virtual interface the stubs are installed behind, so
    // the baseline pays for that call too.
    ObjectServices& objects = GetObjectServices();
    for (auto _ : state)
    {
        INT32 iSeen = 0;
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        {
            const auto* m = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
            const float d = objects.Monster3DDistanceToParty(m->p3D);
            // The comparison adds 0 or 1. Both distances lie below 32500, so the sight bytes
            // decide, and 15 groups of five give 75.
            iSeen += m->PartySight.fSeesParty == 1 && m->PartySight.fTraceNoWall != 0 && d < 32500;
        }
        // Without this the compiler could drop the whole loop, as the count is not used elsewhere.
        benchmark::DoNotOptimize(iSeen);
    }
    state.counters["monster updates/s"] =
        benchmark::Counter(double(GROUPS * MEMBERS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SightTestLoopBaseline);
} // namespace

BENCHMARK_MAIN();
