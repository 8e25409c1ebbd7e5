// Rating a species: the experience value and its parts against values
// worked out by hand from the rating rules, the clamps of armour,
// resistance and bonus, and the levels of a species and its encounters.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devtools/ThingEditorShared.h"
#include "objects/SpellTable.h"

namespace
{
// A plain fighter: 17 hit points, armour 12 (natural 5 over one location),
// one close attack of 1d4+1 at 70 % with one special attack.
MonsterDBRecord Fighter()
{
    MonsterDBRecord r{};
    // Fixed part, dice and sides: 10 + 2d6 averages 10 + 2 x 3.5 = 17, the hit points in the
    // rating table.
    r.HitPoints = {10, 2, 6};
    r.bNaturalAC = 5;
    // Location 0 takes the whole chance of 100; the value-initialised record leaves the other
    // locations at 0.
    r.ubLocationChance[0] = 100;
    for (INT8& ac : r.bLocationAC)
        ac = 10;
    r.ubSwingsPerAttack = 1;
    r.ubAttacksPerRound = 1;
    r.Attack[0].fHasAttack = 1;
    r.Attack[0].ubBaseToHit = 70;
    r.Attack[0].Damage = {1, 1, 4};
    r.Attack[0].ubSpecialAttack[0] = 10;
    r.flCombatMoveRate = 1.0f;
    // Together with the move rate of 1.0 this is the neutral setting that the bonus row of the
    // table departs from.
    for (UINT8& a : r.ubAttributes)
        a = 50;
    r.sPreviousDBIndex = -1;
    return r;
}

// A spell table of two entries: spell 1 has a power step of 10 and flag 72.
class SpellTableFixture
{
  public:
    // Puts a private table in place of the global spell table for as long as the object lives. The
    // old pointer and count are saved before they are overwritten, and the count is replaced along
    // with the pointer so that the two agree.
    SpellTableFixture() : m_table(2)
    {
        m_table[1].iSPCost = 10;
        m_table[1].fList3 = 1;
        m_pSaved = s_pSpellTable;
        m_uiSaved = s_uiSpellCount;
        s_pSpellTable = m_table.data();
        s_uiSpellCount = 2;
    }
    ~SpellTableFixture()
    {
        // The destructor body runs before m_table is destroyed, so the global pointer never refers
        // to freed memory.
        s_pSpellTable = m_pSaved;
        s_uiSpellCount = m_uiSaved;
    }

  private:
    std::vector<SpellTableRecord> m_table;
    SpellTableRecord* m_pSaved;
    UINT32 m_uiSaved;
};

// pfnShape changes a fresh Fighter, and the remaining fields are the results expected for it. The
// shapes are lambdas without captures, which is why a plain function pointer can hold them.
struct RatingCase
{
    const char* zName;
    void (*pfnShape)(MonsterDBRecord&);
    INT32 iHP, iAC, iDEF, iOFF, iSpell, iGroup;
    UINT32 uiXP;
    bool fClose;
};

const RatingCase RATING_CASES[] = {
    {"plain fighter", [](MonsterDBRecord&) {}, 17, 12, 6, 15, 0, 0, 373, true},
    {"ranged attacker: damage and special grow by 40 %",
     [](MonsterDBRecord& r) { r.Attack[0].ubExtraRange = 2; }, 17, 12, 6, 19, 0, 0, 440, false},
    {"caster with a group attack",
     [](MonsterDBRecord& r)
     {
         // The offence of 130 is the sum of its parts: 15 from the fighter's own attack, 18 from
         // spells and 97 from the group attack. The close attack is still there, yet the record is
         // expected to count as ranged.
         r.ubType = 4;
         r.ubActionChance[2] = 50;
         r.iSpellPower = 30;
         r.ubSpells[0] = 1;
         r.ubActionChance[3] = 10;
         r.ubGroupAttack = 11;
         r.ubGroupAttackRecycle = 1;
     },
     17, 12, 6, 130, 18, 97, 1692, false},
    {"a bonus of -85 counts as -50",
     [](MonsterDBRecord& r)
     {
         // The floor of -50 halves the experience: half of the plain fighter's 373 is 186.5, given
         // as 187. Hit points, defence and offence stay as they were.
         r.flCombatMoveRate = -5.0f;
         for (UINT8& a : r.ubAttributes)
             a = 0;
     },
     17, 12, 6, 15, 0, 0, 187, true},
    {"no attacks: no offence, no experience",
     [](MonsterDBRecord& r) { r.Attack[0].fHasAttack = 0; }, 17, 12, 6, 0, 0, 0, 0, false},
};

TEST(MonsterRating, PartsAndExperienceMatchTheRules)
{
    // Has to exist before any rating is made, because the caster row looks up spell 1.
    SpellTableFixture spells;
    for (const RatingCase& c : RATING_CASES)
    {
        SCOPED_TRACE(c.zName);
        MonsterDBRecord r = Fighter();
        c.pfnShape(r);
        const MonsterRating rating = RateMonster(r);
        EXPECT_EQ(rating.iHP, c.iHP);
        EXPECT_EQ(rating.iAC, c.iAC);
        EXPECT_EQ(rating.llDEF, INT64(c.iDEF));
        EXPECT_EQ(rating.llOFF, INT64(c.iOFF));
        EXPECT_EQ(rating.iSpellPower, c.iSpell);
        EXPECT_EQ(rating.iGroupAttackPower, c.iGroup);
        EXPECT_EQ(rating.uiXP, c.uiXP);
        EXPECT_EQ(CalculateMonsterXP(&r, nullptr), c.uiXP);
        // The flag is read from the record, not from the rating, so it is checked after the calls
        // above. It starts at 0, and the row without attacks also expects it set.
        EXPECT_EQ(INT32(r.fRanged), c.fClose ? 0 : 1);
    }
}

TEST(MonsterRating, ProtectionOfNinetyFiveOrMoreRatesAsNinetyFive)
{
    MonsterDBRecord at95 = Fighter();
    MonsterDBRecord at100 = Fighter();
    for (UINT32 i = 0; i < 6; ++i)
    {
        at95.ubResistance[i] = 95;
        at100.ubResistance[i] = 100;
    }
    // Lower armour values protect better, so -100 is far beyond the limit and rates as 95. Both
    // records share it, which leaves resistance as their only difference.
    at95.bNaturalAC = at100.bNaturalAC = -100;
    EXPECT_EQ(RateMonster(at95).llDEF, RateMonster(at100).llDEF);
    EXPECT_EQ(RateMonster(at100).iRES, 95);
    EXPECT_EQ(RateMonster(at100).iAC, 95);
}

TEST(MonsterRating, RecalculationKeepsTheOldValueAndSkipsDeletedRecords)
{
    MonsterDBRecord records[2] = {Fighter(), Fighter()};
    records[0].uiComputedXP = 99;
    records[1].uiComputedXP = 77;
    records[1].fDeleted = 1;
    RecalculateMonsterXP(records, 2, nullptr);
    EXPECT_EQ(UINT32(records[0].uiComputedXP), 373u);
    EXPECT_EQ(MonsterPreviousXP(records[0]), 99u);
    // The deleted record keeps its 77, and its previous value stays 0 because nothing was moved
    // there.
    EXPECT_EQ(UINT32(records[1].uiComputedXP), 77u);
    EXPECT_EQ(MonsterPreviousXP(records[1]), 0u);
}

TEST(MonsterRating, LevelFromExperience)
{
    // The levels begin by doubling, 1000, 2000 and 4000 giving 1, 2 and 3, but do not go on that
    // way: doubling would put 100000 at level 7, not 12. The last two rows show the cap of 50.
    const std::pair<double, INT32> cases[] = {{0, 0},       {1000, 1},      {2000, 2}, {4000, 3},
                                              {100000, 12}, {10000000, 50}, {1e12, 50}};
    for (const auto& [dXP, iLevel] : cases)
        EXPECT_EQ(LevelFromExperience(dXP), iLevel) << dXP;
}

TEST(MonsterRating, EncounterLevelsCountTheChumsByKind)
{
    MonsterDBRecord records[2] = {Fighter(), Fighter()};
    records[0].uiComputedXP = 1000;
    records[0].NumberAppearing = {0, 2, 3}; // 2 to 6
    // A chum is a record index and a percentage chance. The next entry's index of -1 names no
    // record, whereas 0 would name records[0] itself.
    records[0].Chums[0] = {1, 50};
    records[0].Chums[1] = {-1, 0};
    records[1].uiComputedXP = 500;
    records[1].NumberAppearing = {0, 1, 1};
    // Kind 0 rates a single monster, 1000 points. Kinds 1 to 3 use the smallest, average and
    // largest group: 2 x 1000, then 4 x 1000 plus half of 500, then 6 x 1000 plus the full 500.
    EXPECT_EQ(MonsterEncounterLevel(records[0], 0, records, 2), 1);
    EXPECT_EQ(MonsterEncounterLevel(records[0], 1, records, 2), 2); // a 50 % chum is left out
    EXPECT_EQ(MonsterEncounterLevel(records[0], 2, records, 2), 3); // 4000 + 250
    EXPECT_EQ(MonsterEncounterLevel(records[0], 3, records, 2), 4); // 6000 + 500
    // Kind 0 is stored in ubLevel and kinds 1 to 3 in ubEncounterLevel[0] to [2], so the array
    // index is one less than the kind.
    CalculateMonsterLevels(records, 2);
    EXPECT_EQ(INT32(records[0].ubLevel), 1);
    EXPECT_EQ(INT32(records[0].ubEncounterLevel[0]), 2);
    EXPECT_EQ(INT32(records[0].ubEncounterLevel[1]), 3);
    EXPECT_EQ(INT32(records[0].ubEncounterLevel[2]), 4);
}

TEST(MonsterRating, AChumThatNeverAppearsMakesTheEncounterLevelZero)
{
    MonsterDBRecord records[2] = {Fighter(), Fighter()};
    records[0].uiComputedXP = 1000000;
    records[0].NumberAppearing = {0, 2, 3};
    records[0].Chums[0] = {1, 100};
    records[0].Chums[1] = {-1, 0};
    // A certain chum whose group size is always 0. It brings all three encounter kinds to 0,
    // however much experience the main species has.
    records[1].NumberAppearing = {0, 0, 0};
    for (INT32 iKind = 1; iKind <= 3; ++iKind)
        EXPECT_EQ(MonsterEncounterLevel(records[0], iKind, records, 2), 0) << iKind;
    // Kind 0 looks at the species alone, so the chum does not affect it.
    EXPECT_GT(MonsterEncounterLevel(records[0], 0, records, 2), 0);
}

TEST(MonsterRating, SilenceableGroupAttackKinds)
{
    // Collecting every kind from 0 to 39 that is accepted makes the comparison fail on a wrongly
    // included kind as well as on a missing one.
    std::vector<UINT8> kinds;
    for (UINT32 k = 0; k < 40; ++k)
        if (GroupAttackKindInSet(static_cast<UINT8>(k)))
            kinds.push_back(static_cast<UINT8>(k));
    EXPECT_EQ(kinds, (std::vector<UINT8>{5, 6, 7, 25, 26, 28, 29}));
}
} // namespace
