// A party member's close swing at a goblin through the combat code as the
// game wires it (to hit with its fumble chance, the hit location,
// penetration with the same roll, damage, the wound, the report, training
// and stamina), against a plain loop of the same number of random draws and
// a copy of the records the swing reads and writes, with the debug lines a
// swing logs formatted alone to show their share, once with a sink counting
// the lines and once with none listening.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "combat/Attacks.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Lists.h"
#include "wiring/Wiring.h"

namespace
{
constexpr INT32 kAttackBenchSlot = 2;
constexpr UINT32 kAttackBenchSpecies = 1;
constexpr UINT32 kAttackBenchGoblinID = 1;
constexpr UINT32 kAttackBenchSeed = 12345;
// Swings of the pass that counts the draws one swing makes.
constexpr UINT32 kAttackBenchCountedSwings = 10000;
// The to-hit base of a sure hit and of one that lands about half the time
// against armour class 8 (the chance terms are summed in Attacks.cpp).
constexpr INT32 kAttackBenchSureHit = 300;
constexpr INT32 kAttackBenchEvenHit = 60;

// One member in slot 2 with an empty hand of 2d6, one goblin of armour class
// 8 in combat, the member's attack order on it.
class AttackBenchWorld
{
  public:
    explicit AttackBenchWorld(INT32 iToHitBase)
    {
        WireSubsystems();
        m_savedConfig = gConfig;
        gConfig.uiDifficulty = 1;
        gConfig.fDetailedCombatMessages = 0;
        AllocateStatusChars(&gStatus);
        gStatus.iCurrentLevel = 3;
        gXStatus.uiMonstersInDatabase = 20;
        InitMonsterLists();
        ResetAllCharOrders();
        SetUpMember(iToHitBase);
        SetUpGoblin();
        gpCombat = new CombatState();
        gXStatus.fCombatMode = 1;
        gXStatus.uiHostileMonsters = 1;
        CharOrderRecords(kAttackBenchSlot)->current = CharOrder{ORDER_ATTACK, -1, {}, m_target};
        GameSeedRand(kAttackBenchSeed);
    }

    ~AttackBenchWorld()
    {
        delete gpCombat;
        gpCombat = nullptr;
        gXStatus.fCombatMode = 0;
        gXStatus.uiHostileMonsters = 0;
        ResetAllCharOrders();
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        {
            auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
            delete p->pCombat;
            delete p;
        }
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
        {
            auto* p = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
            ILDestroy(p->plsMonsterIDList);
            delete p;
        }
        for (PList* pList : {gXStatus.plsMonsterList, gXStatus.plsMonsterGroupList,
                             gXStatus.plsUnbornMonsterList, gXStatus.plsUnbornMonsterGroupList})
            PLDestroy(pList);
        gXStatus.plsMonsterList = gXStatus.plsMonsterGroupList = nullptr;
        gXStatus.plsUnbornMonsterList = gXStatus.plsUnbornMonsterGroupList = nullptr;
        std::free(gXStatus.pMonsterDBCache[kAttackBenchSpecies]);
        gXStatus.pMonsterDBCache[kAttackBenchSpecies] = nullptr;
        FreeStatusChars(&gStatus);
        gConfig = m_savedConfig;
        UnwireSubsystems();
    }

    AttackBenchWorld(const AttackBenchWorld&) = delete;
    AttackBenchWorld& operator=(const AttackBenchWorld&) = delete;

    // One swing of the member's hand; the goblin and the member are put back
    // first so that every swing meets the same fight.
    UINT32 Swing()
    {
        m_pGoblin->uiHP = m_pGoblin->uiHPMax;
        m_pGoblin->uiStamina = m_pGoblin->uiStaminaMax;
        PCRecord& pc = gStatus.Char[kAttackBenchSlot];
        pc.uiStamina = pc.uiStaminaMax;
        CharCombatRecord& record = gpCombat->Char[kAttackBenchSlot];
        record.uiHand = 0;
        record.aiAttackMode[0] = 0;
        record.uiSwingsRemaining = 1;
        return ResolveCharSwing(kAttackBenchSlot);
    }

    MonsterInfoEntry& Goblin() { return *m_pGoblin; }

  private:
    void SetUpMember(INT32 iToHitBase)
    {
        gStatus.XChar[kAttackBenchSlot].fOccupied = 1;
        PCRecord& pc = gStatus.Char[kAttackBenchSlot];
        pc.uiExpLevel = 2;
        pc.uiHP = pc.uiHPMax = 20;
        pc.uiStamina = pc.uiStaminaMax = 20;
        for (UINT32 a : {1u, 4u, 5u, 6u})
            pc.Attribute[a].uiCurrent = 50;
        HandRecord& hand = pc.Hand[0];
        hand.fCanAttack = 1;
        hand.uiHolds = HOLDS_NOTHING;
        hand.iToHitBase = iToHitBase;
        hand.iToHitBonus = 2;
        hand.uiAttacks = 1;
        hand.uiSwings = 1;
        hand.usAttackModes = 1;
        hand.UnarmedDamage = Dice{0, 2, 6};
        gStatus.iSelectedCharacter = kAttackBenchSlot;
    }

    void SetUpGoblin()
    {
        MonsterDBRecord*& pSpecies = gXStatus.pMonsterDBCache[kAttackBenchSpecies];
        pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
        pSpecies->ubLevel = 1;
        pSpecies->bNaturalAC = 2; // armour class 8
        const UINT8 ubChances[] = {10, 20, 30, 40};
        std::memcpy(pSpecies->ubLocationChance, ubChances, sizeof ubChances);

        auto* pGroup = new MonsterGroupEntry();
        pGroup->uiGroupID = 1;
        pGroup->uiSpecies = kAttackBenchSpecies;
        pGroup->fActive = 1;
        pGroup->fInCombat = 1;
        pGroup->ubDisposition = DISP_HOSTILE;
        pGroup->uiLeaderID = kAttackBenchGoblinID;
        pGroup->plsMonsterIDList = ILCreate();
        ILAppend(pGroup->plsMonsterIDList, INT32(kAttackBenchGoblinID));
        pGroup->uiNumMonsters = 1;
        PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);

        m_pGoblin = new MonsterInfoEntry();
        m_pGoblin->uiMonsterID = kAttackBenchGoblinID;
        m_pGoblin->uiGroupID = 1;
        m_pGoblin->uiSpecies = kAttackBenchSpecies;
        m_pGoblin->fActive = 1;
        m_pGoblin->fInCombat = 1;
        m_pGoblin->ubDisposition = DISP_HOSTILE;
        m_pGoblin->uiHP = m_pGoblin->uiHPMax = 1000; // no swing kills it
        m_pGoblin->uiStamina = m_pGoblin->uiStaminaMax = 50;
        m_pGoblin->iMasterID = -1;
        m_pGoblin->iCombatAction = -1;
        for (UINT32 i = 0; i < 4; ++i)
            m_pGoblin->ubAttribute[i] = 30;
        m_pGoblin->pCombat = new MonsterCombatRecord();
        PLAdoptAppend(gXStatus.plsMonsterList, m_pGoblin);
        m_target.iType = TARGET_TYPE_MONSTER;
        m_target.iMonsterID = INT32(kAttackBenchGoblinID);
    }

    ConfigRecord m_savedConfig{};
    MonsterInfoEntry* m_pGoblin = nullptr;
    Target m_target;
};

// The game's generator counted: the draws a swing makes on average, and
// the share of swings that wounded (a figure with no hits would time only
// the miss path).
struct AttackBenchDraws
{
    double flPerSwing = 0;
    double flWounded = 0;
};

AttackBenchDraws CountDraws(AttackBenchWorld& world)
{
    UINT32 uiState = kAttackBenchSeed;
    UINT64 ulDraws = 0;
    SetRandSource(
        [&]
        {
            ++ulDraws;
            uiState = uiState * 214013u + 2531011u;
            return INT32((uiState >> 16) & GAME_RAND_MAX);
        });
    UINT32 uiWounded = 0;
    for (UINT32 i = 0; i < kAttackBenchCountedSwings; ++i)
    {
        world.Swing();
        if (world.Goblin().uiHP < world.Goblin().uiHPMax)
            ++uiWounded;
    }
    SetRandSource({});
    return {double(ulDraws) / kAttackBenchCountedSwings,
            double(uiWounded) / kAttackBenchCountedSwings};
}

// The combat log's lines are formatted as in the game but counted here
// instead of written to the terminal.
void CountDebugLine(const char*, void* pContext)
{
    ++*static_cast<UINT64*>(pContext);
}

// sink 1: the debug lines go to a counting sink; sink 0: nothing listens,
// as in a game that no debugger watches.
void BM_CharSwingAtMonster(benchmark::State& state)
{
    AttackBenchWorld world(INT32(state.range(0)));
    UINT64 ulLines = 0;
    SetDebugOutputSink(CountDebugLine, &ulLines);
    const AttackBenchDraws draws = CountDraws(world);
    if (state.range(1) == 0)
        DetachDebugOutputSink();
    ulLines = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(world.Swing());
    SetDebugOutputSink(nullptr, nullptr);
    state.counters["debug_lines_per_swing"] = double(ulLines) / double(state.iterations());
    state.counters["draws_per_swing"] = draws.flPerSwing;
    state.counters["wounded_share"] = draws.flWounded;
    state.SetItemsProcessed(state.iterations());
}

// The same number of draws through the game's Random, summed so none is
// dropped.
void BM_SwingDrawsAlone(benchmark::State& state)
{
    UINT32 uiDrawsPerSwing = 0;
    {
        AttackBenchWorld world(INT32(state.range(0)));
        UINT64 ulLines = 0;
        SetDebugOutputSink(CountDebugLine, &ulLines);
        uiDrawsPerSwing = UINT32(CountDraws(world).flPerSwing + 0.5);
        SetDebugOutputSink(nullptr, nullptr);
    }
    GameSeedRand(kAttackBenchSeed);
    for (auto _ : state)
    {
        UINT32 uiSum = 0;
        for (UINT32 i = 0; i < uiDrawsPerSwing; ++i)
            uiSum += Random(100);
        benchmark::DoNotOptimize(uiSum);
    }
    state.counters["draws_per_swing"] = uiDrawsPerSwing;
    state.SetItemsProcessed(state.iterations());
}

// The four debug lines a wounding swing logs (to hit, penetration, the
// wound and the message box's line), formatted and tagged as the game does,
// without the swing.
void BM_SwingLogLinesAlone(benchmark::State& state)
{
    UINT64 ulLines = 0;
    SetDebugOutputSink(CountDebugLine, &ulLines);
    INT32 iRoll = 0;
    for (auto _ : state)
    {
        iRoll = iRoll % 100 + 1;
        DEBUG_MSG(FormatString("TO HIT: Chance %d, Rolled %d (fumble %d%%)", 38, iRoll, 0));
        DEBUG_MSG(FormatString("TO PENETRATE: Chance %d, Rolled %d", 28, iRoll));
        DEBUG_MSG(FormatString("WoundMonster: ID %d, Dmg %d, HPs now %d", 1, 7, 993));
        DEBUG_MSG(FormatString("TBM: %s", ""));
    }
    SetDebugOutputSink(nullptr, nullptr);
    state.counters["debug_lines_per_swing"] = double(ulLines) / double(state.iterations());
}

// A copy of the records a swing touches: the member, its combat record,
// the goblin and its species.
void BM_SwingRecordsCopy(benchmark::State& state)
{
    const size_t uiBytes = sizeof(PCRecord) + sizeof(CharCombatRecord) + sizeof(MonsterInfoEntry) +
                           sizeof(MonsterDBRecord);
    std::vector<UINT8> from(uiBytes, 1);
    std::vector<UINT8> to(uiBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), uiBytes);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(uiBytes);
    state.SetBytesProcessed(INT64(state.iterations()) * INT64(uiBytes));
}
} // namespace

BENCHMARK(BM_CharSwingAtMonster)
    ->ArgNames({"to_hit", "sink"})
    ->ArgsProduct({{kAttackBenchSureHit, kAttackBenchEvenHit}, {1, 0}});
BENCHMARK(BM_SwingDrawsAlone)->Arg(kAttackBenchSureHit)->Arg(kAttackBenchEvenHit);
BENCHMARK(BM_SwingLogLinesAlone);
BENCHMARK(BM_SwingRecordsCopy);
BENCHMARK_MAIN();
