// Turn effects on monsters, the catch-up of a level's absence, and what a
// dead monster leaves behind.

#include <cstdlib>
#include <cstring>

#include "WorldRulesSupport.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayTime.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "services/Vector3.h"

using worldrules::RandFor;
using worldrules::WorldRulesTest;

namespace
{
// Copies its argument, so EXPECT_EQ, which takes its operands by const reference, binds to a
// temporary instead of to the struct's own field; packed members and bit-fields cannot be bound
// directly.
template <typename T> T V(T value)
{
    return value;
}

constexpr UINT32 SPECIES = 3;
// Monster() and Group() both use this ID, so a monster made by one belongs to the group made by
// the other.
constexpr UINT32 GROUP_ID = 7;

// Puts one blank species and two empty lists into the global gXStatus. A test adds monsters with
// Monster(), adjusts them or Species(), lets turns pass and reads the entry back through the
// reference it holds. The fixture owns what it puts into the globals and takes it out again in
// TearDown.
class MonsterTurnsTest : public WorldRulesTest
{
  protected:
    void SetUp() override
    {
        WorldRulesTest::SetUp();
        // calloc gives a record of zeros, so a species has no drain, no drops and no gold until a
        // test sets them. It has to be released with std::free, not delete.
        m_pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
        m_pSpecies->zName[0] = u'G';
        gXStatus.pMonsterDBCache[SPECIES] = m_pSpecies;
        // The count is one above the highest index, so index 3 needs a count of 4.
        gXStatus.uiMonstersInDatabase = SPECIES + 1;
        gXStatus.plsMonsterList = PLCreate();
        gXStatus.plsMonsterGroupList = PLCreate();
        // The normal rate is needed by the tests of stray monsters: at the resting rate they are
        // neither moved nor do their time counters run.
        fakes->render.onGetDayClockRate = [] { return CLOCK_RATE_NORMAL; };
    }

    void TearDown() override
    {
        // The entries come from new in Monster() and are deleted while the list can still be
        // walked. A test that deletes a monster itself must first take it out of the list.
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
            delete PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i);
        for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterGroupList); ++i)
        {
            MonsterGroupEntry* pGroup = PLGetAs<MonsterGroupEntry>(gXStatus.plsMonsterGroupList, i);
            // The ID list hangs on the group entry, so it goes before the entry that holds the
            // only pointer to it.
            ILDestroy(pGroup->plsMonsterIDList);
            delete pGroup;
        }
        PLDestroy(gXStatus.plsMonsterList);
        PLDestroy(gXStatus.plsMonsterGroupList);
        gXStatus.plsMonsterList = nullptr;
        gXStatus.plsMonsterGroupList = nullptr;
        // The cache slot is cleared before the record is freed, so the global table does not point
        // to released memory.
        gXStatus.pMonsterDBCache[SPECIES] = nullptr;
        std::free(m_pSpecies);
        WorldRulesTest::TearDown();
    }

    // HP and stamina start at 10 of 100, which leaves room for a gain of 90 before the maximum
    // hides the exact amount. The entry is appended to the global list, and TearDown deletes it
    // from there.
    MonsterInfoEntry& Monster(UINT32 uiID = 1)
    {
        auto* pMonster = new MonsterInfoEntry();
        pMonster->uiMonsterID = uiID;
        pMonster->uiGroupID = GROUP_ID;
        pMonster->uiSpecies = SPECIES;
        pMonster->uiHPMax = 100;
        pMonster->uiHP = 10;
        pMonster->uiStaminaMax = 100;
        pMonster->uiStamina = 10;
        pMonster->iCombatAction = -1;
        PLAdoptAppend(gXStatus.plsMonsterList, pMonster);
        return *pMonster;
    }

    // Builds a group whose single member is also its leader. It shares GROUP_ID with the monsters,
    // so only one group should be made in a test.
    MonsterGroupEntry& Group(UINT32 uiMemberID)
    {
        auto* pGroup = new MonsterGroupEntry();
        pGroup->uiGroupID = GROUP_ID;
        pGroup->uiSpecies = SPECIES;
        pGroup->fActive = 1;
        pGroup->uiLeaderID = uiMemberID;
        pGroup->uiNumMonsters = 1;
        pGroup->plsMonsterIDList = ILCreate();
        ILAppend(pGroup->plsMonsterIDList, INT32(uiMemberID));
        PLAdoptAppend(gXStatus.plsMonsterGroupList, pGroup);
        return *pGroup;
    }

    MonsterDBRecord& Species() { return *m_pSpecies; }

    // The stat modifiers of monsters land separately.
    fixtures::ExpectNotBuilt pending{std::vector<std::string>{"GameplayMods.*"}};

  private:
    // Owned by the fixture; the species cache holds the same pointer between SetUp and TearDown.
    MonsterDBRecord* m_pSpecies = nullptr;
};

// Twenty turns at a rate of 1.0 are worth 20 points at rest and half of that otherwise. Combat
// stops the gain, disease leaves a quarter of it (20 / 2 / 4 = 2.5, cut to 2), and catching up
// counts like rest.
TEST_F(MonsterTurnsTest, RegenerationDependsOnRestCombatAndDisease)
{
    struct Case
    {
        bool fResting;
        bool fInCombat;
        bool fDiseased;
        bool fCatchingUp;
        UINT32 uiGain;
    };
    const Case cases[] = {
        {false, false, false, false, 10}, // half of 20
        {true, false, false, false, 20},  {false, true, false, false, 0},
        {false, false, true, false, 2}, // a quarter of half: 2.5
        {false, false, false, true, 20},
    };
    for (const Case& c : cases)
    {
        // Each case needs a fresh monster, because the gain is added to the HP and stamina left by
        // the case before.
        MonsterInfoEntry& monster = Monster();
        // Entry 0 is the rate for HP and entry 2 the one for stamina; both are set alike so that
        // one expected gain serves for both.
        monster.flRegen[0] = 1.0f;
        monster.flRegen[2] = 1.0f;
        monster.fInCombat = c.fInCombat;
        // A lasting condition does not count down, so the disease holds for all 20 turns.
        monster.uiCondition[COND_DISEASED] = c.fDiseased ? DURATION_LASTING : 0;
        gXStatus.fResting = c.fResting;
        MonsterTurnsPassed(&monster, 20, c.fCatchingUp);
        EXPECT_EQ(V(monster.uiHP), 10 + c.uiGain) << c.fResting << c.fInCombat << c.fDiseased;
        EXPECT_EQ(V(monster.uiStamina), 10 + c.uiGain);
        // Taking the entry out before deleting it keeps TearDown from deleting it twice, and
        // leaves index 0 for the next case.
        delete static_cast<MonsterInfoEntry*>(PLRemoveAt(gXStatus.plsMonsterList, 0));
    }
}

// Outside combat three turns cost 3 * (2 + 1) = 9, from 50 to 41. In combat two turns cost 8, from
// 41 to 33, so the loss goes on there although the gain stops, and at 4 a turn it is higher than
// the 3 outside.
TEST_F(MonsterTurnsTest, PoisonAndSpeciesDrainHurtEachTurn)
{
    MonsterInfoEntry& monster = Monster();
    monster.uiHP = 50;
    monster.bMods.ubMod[8] = 2; // poison 2 a turn
    Species().bHPRegen = -1;    // and one lost a turn
    MonsterTurnsPassed(&monster, 3, false);
    EXPECT_EQ(V(monster.uiHP), 50u - 6u - 3u);
    monster.fInCombat = 1;
    MonsterTurnsPassed(&monster, 2, false);
    EXPECT_EQ(V(monster.uiHP), 41u - 6u - 2u);
}

// Two turns pass over counters of different lengths: 5 goes to 3, 2 goes to 0, and a lasting one
// stays as it is.
TEST_F(MonsterTurnsTest, ConditionsEnchantmentsAndSpellEffectsCountDown)
{
    MonsterInfoEntry& monster = Monster();
    monster.uiHP = 100;
    monster.uiCondition[4] = 5;
    monster.uiCondition[6] = DURATION_LASTING;
    monster.Enchantment[1].uiStrength = 3;
    monster.Enchantment[1].uiDuration = 2;
    // The third value of the effect holds the turns left: 4 becomes 2 here, while the second
    // effect starts with 2 and runs out.
    SpellEffectEntry effect{1, 17, {0, 0, 4}};
    std::memcpy(&monster.SpellEffect[0], &effect, sizeof(effect));
    SpellEffectEntry ending{1, 20, {0, 0, 2}};
    std::memcpy(&monster.SpellEffect[1], &ending, sizeof(ending));
    MonsterTurnsPassed(&monster, 2, false);
    EXPECT_EQ(V(monster.uiCondition[4]), 3u);
    EXPECT_EQ(V(monster.uiCondition[6]), DURATION_LASTING);
    EXPECT_EQ(V(monster.Enchantment[1].uiDuration), 0u);
    EXPECT_EQ(V(monster.SpellEffect[0].iValue[2]), 2);
    // Just one clear is logged, for the effect that ran out; the log shows pointers only as "ptr",
    // so it does not tell which entry was passed.
    EXPECT_EQ(Calls("Combat.ClearMonsterSpellEffect"), (std::vector<std::string>{"ptr ptr"}));
}

TEST_F(MonsterTurnsTest, AMonsterReMetAfterALongAbsenceGetsEveryTurnAtFullRate)
{
    MonsterInfoEntry& monster = Monster();
    monster.flRegen[0] = 0.5f;
    monster.uiCondition[4] = 5000;
    gStatus.iCurrentLevel = 4;
    gStatus.LevelStats[4].uiTimeLastLeft = 1000;
    // A turn is 120 game seconds. Fifty turns at 0.5 give 25 points, so 10 becomes 35; the halving
    // for a party that is not resting would give 22.
    gStatus.uiGameSeconds = 1000 + 120 * 50; // 50 turns
    CatchUpMonsters();
    EXPECT_EQ(V(monster.uiHP), 35u);
    EXPECT_EQ(V(monster.uiCondition[4]), 4950u);

    // Four thousand million seconds later: 33,333,333 turns, no wrapping.
    gStatus.LevelStats[4].uiTimeLastLeft = 0;
    // The value is above the range of a signed 32-bit integer, so signed arithmetic on the time
    // would go negative. The huge gain has to end at the maximum of 100, and the 4950 turns left
    // on the condition at 0.
    gStatus.uiGameSeconds = 4000000000u;
    CatchUpMonsters();
    EXPECT_EQ(V(monster.uiHP), 100u);
    EXPECT_EQ(V(monster.uiCondition[4]), 0u);
}

// Leaving at 5000 with the clock at 100 gives a difference of -4900, which would wrap to over four
// thousand million in unsigned arithmetic and heal the monster fully. HP staying at 10 shows that
// no turn was counted.
TEST_F(MonsterTurnsTest, ALevelLeftInTheFutureCatchesNothingUp)
{
    MonsterInfoEntry& monster = Monster();
    monster.flRegen[0] = 1.0f;
    gStatus.iCurrentLevel = 4;
    gStatus.LevelStats[4].uiTimeLastLeft = 5000;
    gStatus.uiGameSeconds = 100;
    CatchUpMonsters();
    EXPECT_EQ(V(monster.uiHP), 10u);
}

// Adds one grouped monster whose home and navigator position are plain fields served by fakes. The
// defaults describe a monster that is sent home: bound to it, 600 away and unseen. Each test
// changes a few of them and looks at placedAt, which records where a placement was searched for.
class StrayMonsterTest : public MonsterTurnsTest
{
  protected:
    void SetUp() override
    {
        MonsterTurnsTest::SetUp();
        MonsterInfoEntry& monster = Monster();
        monster.uiHP = 100;
        // The address of a single byte serves as a handle. The fakes ignore it, and nothing may
        // read a real object through it.
        monster.p3D = reinterpret_cast<::Monster*>(&m_object);
        Group(monster.uiMonsterID);
        fakes->objects.onMonster3DHomeBound = [this](::Monster*) { return fHomeBound; };
        fakes->objects.onMonster3DGetHome = [this](::Monster*, Vector3* pHome)
        {
            *pHome = home;
            return true;
        };
        // Writes back to the same field that the home query reads, so a home changed by the code
        // under test is seen by its later calls.
        fakes->objects.onMonster3DSetHome = [this](::Monster*, const Vector3& v) { home = v; };
        fakes->objects.onMonster3DNavigator = [this](::Monster*)
        { return reinterpret_cast<Navigator*>(&m_navigator); };
        fakes->world.onNavigatorGetPosition = [this](Navigator*, Vector3* p)
        {
            *p = navigator;
            return true;
        };
        fakes->objects.onIsPointInCameraView = [this](const float*) { return fInView; };
        // Grants every spot asked for right at the start point, so a placed monster ends exactly
        // where the search began and the tests can compare coordinates for equality.
        fakes->world.onOctreeFindFreeSpots =
            [this](const Vector3& start, float, float, UINT32 uiWanted, Vector3* pSpots, bool)
        {
            placedAt.push_back(start);
            for (UINT32 i = 0; i < uiWanted; ++i)
                pSpots[i] = start;
            return uiWanted;
        };
        // The two lengths differ so that TheTimeCountersTakeTurnsRunningDown can tell by the range
        // of a draw which cycle it was made for.
        fakes->objects.onMonster3DCycleLength = [](::Monster*, UINT32 uiCycle)
        { return uiCycle == 0 ? 10u : 40u; };
        fLineClear = false;
    }

    MonsterInfoEntry& TheMonster()
    {
        return *PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, 0);
    }

    bool fHomeBound = true;
    bool fInView = false;
    Vector3 home{1000.0f, 0.0f, 0.0f};
    // 600 from home, just outside the 500 within which a home-bound monster is left alone.
    Vector3 navigator{1600.0f, 0.0f, 0.0f};
    std::vector<Vector3> placedAt;

  private:
    UINT8 m_object = 0;
    UINT8 m_navigator = 0;
};

// The search starts at home, and the entry's own position follows in the same call, not only the
// 3D object.
TEST_F(StrayMonsterTest, AHomeBoundMonsterFarFromHomeGoesBackUnseen)
{
    MonsterTurnsPassed(&TheMonster(), 1, false);
    ASSERT_EQ(placedAt.size(), 1u);
    EXPECT_EQ(placedAt[0].x, 1000.0f);
    EXPECT_EQ(V(TheMonster().vPosition[0]), 1000.0f);
}

// Each of the three passes leaves a different single reason to stay: the camera sees the point,
// the line to it is clear, or the monster is only 400 away.
TEST_F(StrayMonsterTest, AHomeBoundMonsterStaysWhileThePartySeesItsHome)
{
    fInView = true;
    MonsterTurnsPassed(&TheMonster(), 1, false);
    fInView = false;
    fLineClear = true;
    MonsterTurnsPassed(&TheMonster(), 1, false);
    navigator = {1400.0f, 0.0f, 0.0f}; // within 500 of home
    fLineClear = false;
    MonsterTurnsPassed(&TheMonster(), 1, false);
    EXPECT_TRUE(placedAt.empty());
}

// Not being home-bound rules out the distance rule, so the return comes from ubAIState, which
// counts the passes spent stuck. At 4 one more pass is enough, and the return clears both the
// count and the move flags.
TEST_F(StrayMonsterTest, AMonsterStuckForLongIsPutBackHome)
{
    fHomeBound = false;
    TheMonster().ubAIState = 4;
    TheMonster().ubMoveFlags = 3;
    MonsterTurnsPassed(&TheMonster(), 1, false);
    ASSERT_EQ(placedAt.size(), 1u);
    EXPECT_EQ(placedAt[0].x, 1000.0f);
    EXPECT_EQ(TheMonster().ubAIState, 0);
    EXPECT_EQ(TheMonster().ubMoveFlags, 0);
}

// From 1500 to 1600 is a move of only 100, so the pass counts as stuck and raises ubAIState from 2
// to 3. That is too low for a return home; the new position is stored for the next comparison.
TEST_F(StrayMonsterTest, AMonsterThatBarelyMovedOnAPathNodeOnlyForgetsItsPlans)
{
    fHomeBound = false;
    TheMonster().ubAIState = 2;
    TheMonster().ubMoveFlags = 3;
    TheMonster().vPrevPosition[0] = 1500.0f; // 100 from where it stands now
    fakes->world.onPathingFindNode = [](const Vector3&) { return true; };
    MonsterTurnsPassed(&TheMonster(), 1, false);
    EXPECT_TRUE(placedAt.empty());
    EXPECT_EQ(TheMonster().ubMoveFlags, 0);
    EXPECT_EQ(TheMonster().ubAIState, 3);
    EXPECT_EQ(V(TheMonster().vPrevPosition[0]), 1600.0f);
}

TEST_F(StrayMonsterTest, TheStuckCounterStopsAtItsTop)
{
    fHomeBound = false;
    // A return home would set the counter to 0 and hide what is tested, so every point is reported
    // as in view. At 255 one more step would wrap an 8-bit counter to 0.
    fInView = true;
    TheMonster().ubAIState = 255;
    MonsterTurnsPassed(&TheMonster(), 1, false);
    EXPECT_EQ(TheMonster().ubAIState, 255);
}

TEST_F(StrayMonsterTest, TheTimeCountersTakeTurnsRunningDown)
{
    fHomeBound = false;
    fInView = true;
    TheMonster().ubTimeCounter[0] = 3;
    // A new counter value is a draw below the cycle length plus half that length: 7 + 40 / 2 = 27,
    // then 3 + 10 / 2 = 8.
    fixtures::ScriptedRandom random({RandFor(40, 7), RandFor(10, 3)});
    MonsterTurnsPassed(&TheMonster(), 5, false);
    EXPECT_EQ(TheMonster().ubTimeCounter[0], 0);
    // The first counter needed 3 of the 5 turns. The 2 left over are not taken from the new
    // counter, which stands at its full 27.
    EXPECT_EQ(TheMonster().ubTimeCounter[1], 7 + 20);
    MonsterTurnsPassed(&TheMonster(), 100, false);
    EXPECT_EQ(TheMonster().ubTimeCounter[1], 0);
    EXPECT_EQ(TheMonster().ubTimeCounter[0], 3 + 5);
}

// At the normal rate this state would send the monster home and lower the counter; the resting
// rate holds back both.
TEST_F(StrayMonsterTest, NothingMovesWhileTheClockRunsFast)
{
    fHomeBound = false;
    TheMonster().ubAIState = 4;
    TheMonster().ubTimeCounter[0] = 3;
    fakes->render.onGetDayClockRate = [] { return CLOCK_RATE_RESTING; };
    MonsterTurnsPassed(&TheMonster(), 1, false);
    EXPECT_TRUE(placedAt.empty());
    EXPECT_EQ(TheMonster().ubTimeCounter[0], 3);
}

// ---- what a dead monster leaves ---------------------------------------------

class MonsterDropTest : public MonsterTurnsTest
{
  protected:
    void SetUp() override
    {
        MonsterTurnsTest::SetUp();
        // Item 572 is the container the drop code uses by default, 600 and 601 are goods to drop,
        // and 700 is a container passed in by the caller.
        Item(572, 0, ITEM_FLAG_CONTAINER);
        Item(600);
        Item(601);
        Item(700);
    }
    void Drop(UINT32 uiEntry, UINT16 usItem, UINT8 ubChance, UINT8 ubCount)
    {
        MonsterDrop& drop = Species().Drop[uiEntry];
        drop.fPresent = 1;
        drop.fTable = 0;
        drop.usItem = usItem;
        drop.ubChance = ubChance;
        // No fixed part and ubCount dice of one side each, so the count is always exactly ubCount,
        // though each die still takes a draw.
        drop.Count = {0, ubCount, 1};
    }
};

TEST_F(MonsterDropTest, ASingleItemLiesLooseWhereTheMonsterFell)
{
    MonsterInfoEntry& monster = Monster();
    monster.vPosition[0] = 250.0f;
    Drop(0, 600, 100, 1);
    Drop(1, 601, 0, 1); // chance 0: only a roll of 0 drops it
    // Entry 0 rolls 50 and one count draw; entry 1 rolls 1.
    fixtures::ScriptedRandom random({RandFor(100, 50), 0, RandFor(100, 1)});
    // A fixed 12 without dice, so no draw is scripted for it. The gold goes straight to the party
    // and not into the item list.
    Species().Gold = {12, 0, 0};
    DropMonsterItems(&monster);
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 1);
    ITEM_STRUCT* pItemInfo = ItemInfo(0);
    EXPECT_EQ(V(pItemInfo->Item.iItemNo), 600);
    float position[3];
    GetItemPosition(pItemInfo, position);
    EXPECT_EQ(position[0], 250.0f);
    EXPECT_EQ(V(gStatus.uiPartyGold), 12u);
}

// A chance of 100 covers every roll, so the draws need no script.
TEST_F(MonsterDropTest, TwoOrMoreItemsLieInAPileOfTheContainer)
{
    MonsterInfoEntry& monster = Monster();
    Drop(0, 600, 100, 2);
    Drop(1, 601, 100, 1);
    DropMonsterItems(&monster);
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 1);
    ITEM_STRUCT* pPile = ItemInfo(0);
    EXPECT_EQ(V(pPile->Item.iItemNo), 572);
    EXPECT_EQ(V(pPile->uiModelFlags), 2u);
    // The pile itself counts as one: 1 container + 2 of item 600 + 1 of item 601 = 4.
    EXPECT_EQ(ItemInfoGetNumInGroup(pPile), 4u);

    // The second argument replaces the container. The first pile stays in the list, so the new one
    // is at index 1, and its model flags differ from those of the default pile.
    DropMonsterItems(&monster, 700);
    ASSERT_EQ(PLLength(gXStatus.plsItemList), 2);
    EXPECT_EQ(V(ItemInfo(1)->Item.iItemNo), 700);
    EXPECT_EQ(V(ItemInfo(1)->uiModelFlags), ITEM_MODEL_DROPPED);
}

TEST_F(MonsterDropTest, ANothingDroppingMonsterLeavesNothing)
{
    MonsterInfoEntry& monster = Monster();
    DropMonsterItems(&monster);
    EXPECT_EQ(PLLength(gXStatus.plsItemList), 0);
    EXPECT_EQ(V(gStatus.uiPartyGold), 0u);
}
} // namespace
