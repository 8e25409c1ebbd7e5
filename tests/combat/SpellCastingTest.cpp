// Casting a spell from the decision to its effect: failure and backfire,
// misdirection, power levels, the worth of a cast, learning, and the effect
// families (damage, healing, drains, conditions) with their saving rolls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatServicesImpl.h"
#include "combat/Resistances.h"
#include "combat/SourceTarget.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasting.h"
#include "combat/SpellCasts.h"
#include "combat/SpellEffectFamilies.h"
#include "combat/SpellEffects.h"
#include "combat/SpellTargets.h"
#include "fixtures/Fixtures.h"
#include "game/AttackResult.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "objects/SpellTable.h"
#include "world/PartyMovement.h"

extern SpellTableRecord* s_pSpellTable;

namespace
{
constexpr INT32 SLOT = 2;
constexpr INT32 SPELL_HURT = 4;      // damage, one target
constexpr INT32 SPELL_HEAL = 6;      // heal hit points
constexpr INT32 SPELL_SLEEP = 12;    // condition 15
constexpr INT32 SPELL_CURE = 51;     // cures condition 2
constexpr INT32 SPELL_DRAIN = 82;    // damage, 70 percent back to the caster's side
constexpr INT32 SPELL_GOLD = 124;    // gold loss
constexpr INT32 SPELL_NOTHING = 105; // marked as not implemented
constexpr UINT32 GAME_RAND_RANGE = 32768;

// The scripted rand() value that makes Random(n) answer k.
INT32 Roll(UINT32 k, UINT32 n)
{
    return INT32((UINT64(k) * GAME_RAND_RANGE + n - 1) / n);
}

class SpellCasting : public monsters::MonsterWorld
{
  protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        FreeSpellTables();
        s_pSpellTable = static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
        s_uiSpellCount = 150;
        Define(SPELL_HURT, 3, 1, 3, {0, 2, 4});
        Define(SPELL_HEAL, 1, 2, 1, {0, 1, 4});
        Define(SPELL_SLEEP, 2, 2, 3, {});
        Spell(SPELL_SLEEP).iDurationBase = 3;
        Define(SPELL_CURE, 1, 2, 1, {});
        Define(SPELL_DRAIN, 2, 2, 3, {0, 1, 10});
        Define(SPELL_GOLD, 1, 1, 2, {0, 1, 250});
        Define(SPELL_NOTHING, 1, 1, 3, {});
        DefineSpecies(7, 1);
        pGroup = CreateGroup(7, 1, Vector3{0, 0, 3000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pMonster = Member(pGroup, 0);
        ASSERT_NE(pMonster, nullptr);
        pMonster->uiHP = pMonster->uiHPMax = 40;
        gConfig.fDetailedCombatMessages = 1;
        gConfig.uiDifficulty = 1;
        // Away from the main game screen a cast applies at once.
        m_iSavedScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = 0;
        pPC = &gStatus.Char[SLOT];
        pPC->uiHPMax = 30;
        pPC->uiHP = 10;
        pPC->uiStaminaMax = pPC->uiStamina = 20;
        ResetSpellCooldowns();
    }
    void TearDown() override
    {
        DeletePendingSpellCasts();
        SetSpellsAlwaysFail(false);
        FreeSpellTables();
        gConfig.fDetailedCombatMessages = 0;
        gConfig.uiDifficulty = 0;
        gCurrentScreen.iScreenId = m_iSavedScreen;
        MonsterWorld::TearDown();
    }

    static SpellTableRecord& Spell(INT32 iSpell) { return s_pSpellTable[iSpell]; }
    static void Define(INT32 iSpell, INT32 iLevel, INT32 iCost, INT32 iKind, Dice dice)
    {
        SpellTableRecord& r = Spell(iSpell);
        r.iLevel = iLevel;
        r.iSPCost = iCost;
        r.iTargetKind = iKind;
        r.AmountDice = dice;
        r.fList1 = 1;
        r.fMonsterCastable = 1;
    }

    Source FromMember() const
    {
        Source s;
        SetSourceCharacter(SLOT, &s);
        return s;
    }
    Source FromPoint() const
    {
        Source s;
        s.iType = SOURCE_TYPE_3D_POINT;
        s.fHasPosition = 1;
        return s;
    }
    Target AtMonster() const
    {
        Target t;
        t.iType = TARGET_TYPE_MONSTER;
        t.iMonsterID = INT32(pMonster->uiMonsterID);
        return t;
    }
    static Target AtMember()
    {
        Target t;
        t.iType = TARGET_TYPE_CHAR;
        t.iChar = SLOT;
        return t;
    }
    // A landed cast of the spell at power 1 on the member or the monster.
    SpellCast Landed(INT32 iSpell, bool fOnMonster, INT32 iPowerScore = 20)
    {
        SpellCast cast;
        cast.iSpell = iSpell;
        cast.source = FromPoint();
        cast.target = fOnMonster ? AtMonster() : AtMember();
        if (fOnMonster)
            cast.monsters.push_back(INT32(pMonster->uiMonsterID));
        else
            cast.party.push_back(SLOT);
        AttackResult amount;
        InitAttackResult(&amount);
        amount.Amount = Spell(iSpell).AmountDice;
        amount.iPower = iPowerScore;
        amount.iPowerLevel = 1;
        amount.iDurationBase = Spell(iSpell).iDurationBase;
        std::memcpy(cast.amount, &amount, AMOUNT_BLOCK_SIZE);
        return cast;
    }

    monsters::PartyOfOne party;
    // Who was struck is shown by the orders' own code, still to come.
    fixtures::ExpectNotBuilt orders{std::vector<std::string>{"CombatActions.ShowAttackTargetInfo"}};
    MonsterGroupEntry* pGroup = nullptr;
    MonsterInfoEntry* pMonster = nullptr;
    PCRecord* pPC = nullptr;
    INT32 m_iSavedScreen = 0;
};

// ---- the cast ------------------------------------------------------------------------------

TEST_F(SpellCasting, ACastFromAPointLandsOnItsTargetAndWoundsIt)
{
    // No failure roll; two dice of 4 rolling 3 and 4; no resistance cut
    // (the power score outweighs the monster's level).
    fixtures::ScriptedRandom random({Roll(2, 4), Roll(3, 4)});
    const INT32 iResult = CastSpell(SPELL_HURT, FromPoint(), AtMonster(), 1, 0, 0, false, nullptr,
                                    CASTER_KIND_ANY, nullptr, nullptr);
    EXPECT_EQ(iResult, CAST_DONE);
    EXPECT_EQ(UINT32(pMonster->uiHP), 40U - 7U);
    EXPECT_TRUE(SpellCastsInFlight().empty()) << "away from the main screen it applies at once";
}

TEST_F(SpellCasting, AFailedRollFizzlesAndLeavesTheTargetWhole)
{
    // Failure 50: backfire 16; a roll of 40 fails without backfiring.
    fixtures::ScriptedRandom random({Roll(40, 100)});
    Spell(SPELL_HURT).iRealm = 1;
    const INT32 iResult = CastSpell(SPELL_HURT, FromPoint(), AtMonster(), 1, 0, 50, false, nullptr,
                                    CASTER_KIND_ANY, nullptr, nullptr);
    EXPECT_EQ(iResult, CAST_FIZZLED);
    EXPECT_EQ(UINT32(pMonster->uiHP), 40U);
}

// The developer switch, set through combat's service, makes a cast without
// any failure chance backfire: the roll is below the forced chance.
TEST_F(SpellCasting, TheAutoBackfireSwitchBackfiresACastThatCouldNotFail)
{
    CombatServicesImpl combat;
    Spell(SPELL_HURT).iRealm = 1;
    combat.SetAutoBackfire(true);
    ASSERT_TRUE(combat.AutoBackfire());
    fixtures::ScriptedRandom random({Roll(40, 100), Roll(2, 4), Roll(3, 4)});
    const INT32 iResult = CastSpell(SPELL_HURT, FromPoint(), AtMonster(), 1, 0, 0, false, nullptr,
                                    CASTER_KIND_ANY, nullptr, nullptr);
    EXPECT_EQ(iResult, CAST_BACKFIRED);
    combat.SetAutoBackfire(false);
    EXPECT_FALSE(SpellsAlwaysFail());
}

// A point has no body for a backfired spell to turn on: neither the monster
// nor the member it was cast at is wounded.
TEST_F(SpellCasting, ABackfireFromAPointWoundsNobody)
{
    CombatServicesImpl combat;
    Spell(SPELL_HURT).iRealm = 1;
    combat.SetAutoBackfire(true);
    struct Case
    {
        const char* pszName;
        Target target;
    };
    const Case cases[] = {{"at a monster", AtMonster()}, {"at a member", AtMember()}};
    for (const Case& c : cases)
    {
        const UINT32 uiMonsterHP = pMonster->uiHP;
        const UINT32 uiMemberHP = pPC->uiHP;
        fixtures::ScriptedRandom random({Roll(40, 100), Roll(2, 4), Roll(3, 4)});
        EXPECT_EQ(CastSpell(SPELL_HURT, FromPoint(), c.target, 1, 0, 0, false, nullptr,
                            CASTER_KIND_ANY, nullptr, nullptr),
                  CAST_BACKFIRED)
            << c.pszName;
        EXPECT_EQ(UINT32(pMonster->uiHP), uiMonsterHP) << c.pszName;
        EXPECT_EQ(UINT32(pPC->uiHP), uiMemberHP) << c.pszName;
    }
    combat.SetAutoBackfire(false);
}

TEST_F(SpellCasting, AMemberCastsAtItselfPaysItsPointsAndIsHealed)
{
    pPC->iProfession = 4; // casts list 1
    pPC->uiProfessionLevel[4] = 10;
    pPC->Skill[24].uiBase = pPC->Skill[24].uiCurrent = 200;
    pPC->Skill[28].uiCurrent = 200;
    pPC->iSpellStatus[SPELL_HEAL] = 1;
    pPC->iSPLeft[0] = 9;
    CharOrders* pOrders = CharOrderRecords(SLOT);
    ASSERT_NE(pOrders, nullptr);
    pOrders->current.iCode = ORDER_SPELL;
    pOrders->current.iValue = SPELL_HEAL;
    pOrders->current.target = AtMember();
    // Power 3 asked, 9 points pay for 4 at cost 2: three dice of 4 roll 4.
    fixtures::ScriptedRandom random({Roll(3, 4)});
    UINT32 uiValue = 0;
    const INT32 iResult = StartCharSpell(SLOT, SPELL_HEAL, 3, &uiValue);
    EXPECT_EQ(iResult, CAST_DONE);
    EXPECT_EQ(INT32(pPC->iSPLeft[0]), 9 - 3 * 2);
    EXPECT_EQ(UINT32(pPC->uiHP), 10U + 12U);
    EXPECT_EQ(uiValue, UINT32(SpellAdjustedLevel(SPELL_HEAL, 3)));
}

TEST_F(SpellCasting, WithoutPointsForOneLevelTheCastDoesNotStart)
{
    pPC->iSpellStatus[SPELL_HEAL] = 1;
    pPC->iSPLeft[0] = 1;
    UINT32 uiValue = 7;
    EXPECT_EQ(StartCharSpell(SLOT, SPELL_HEAL, 2, &uiValue), 0);
    EXPECT_EQ(uiValue, 0U);
    EXPECT_EQ(INT32(pPC->iSPLeft[0]), 1);
}

TEST_F(SpellCasting, MisdirectionOdds)
{
    pMonster->uiCondition[12] = 5;
    pMonster->fInCombat = 1;
    Source caster;
    SetSourceMonster(pMonster, &caster);
    const struct
    {
        const char* zWhat;
        std::vector<INT32> rolls;
        bool fChanged;
    } cases[] = {
        {"a roll below 20 keeps the target", {Roll(19, 100)}, false},
        {"a roll of 20 sends it to the one other creature", {Roll(20, 100), Roll(0, 1)}, true},
    };
    for (const auto& c : cases)
    {
        fixtures::ScriptedRandom random(c.rolls);
        Target target = AtMonster();
        target.iMonsterID = 999;
        EXPECT_EQ(SpellMisdirect(SPELL_HURT, caster, &target), c.fChanged) << c.zWhat;
        if (c.fChanged)
        {
            EXPECT_EQ(target.iType, TARGET_TYPE_CHAR) << "never the caster itself";
            EXPECT_EQ(target.iChar, SLOT);
        }
    }
    pMonster->uiCondition[12] = 0;
    Target target = AtMember();
    EXPECT_FALSE(SpellMisdirect(SPELL_HURT, caster, &target)) << "a clear-sighted caster";
}

// ---- power levels and worth ---------------------------------------------------------------

TEST_F(SpellCasting, CureLevelSurvivesALevelThatAlwaysFails)
{
    // No skill at all: every level fails with 70 percent or more; the
    // large tier excess drives it past 100, where a cure promises nothing.
    Spell(SPELL_CURE).iLevel = 30;
    pPC->iSPLeft[0] = 14;
    EXPECT_NO_THROW({
        const INT32 iLevel = CureLevel(SLOT, SPELL_CURE, 10);
        EXPECT_GE(iLevel, 1);
    });
    pPC->iSPLeft[0] = 1;
    EXPECT_EQ(CureLevel(SLOT, SPELL_CURE, 10), 0) << "even level 1 is unaffordable";
    EXPECT_EQ(CureLevel(SLOT, SPELL_CURE, 9999), 1);
}

// The worth test itself starts the cool-down again each time it asks; a
// cast adds nothing.
TEST_F(SpellCasting, AskingWhetherACastIsWorthItRestartsTheCooldown)
{
    fixtures::FakeClock clock(1000);
    EXPECT_TRUE(SpellWorthCasting(SLOT, 8, AtMember(), 1)) << "never asked before";
    EXPECT_FALSE(SpellWorthCasting(SLOT, 8, AtMember(), 1)) << "asked again at once";
    clock.Advance(179999);
    EXPECT_FALSE(SpellWorthCasting(SLOT, 8, AtMember(), 1)) << "the second asking restarted it";
    clock.Advance(180000);
    EXPECT_TRUE(SpellWorthCasting(SLOT, 8, AtMember(), 1));
    EXPECT_TRUE(SpellWorthCasting(SLOT, 17, AtMember(), 1)) << "each spell has its own timer";

    // A cast asks once: right after it, the spell is not worth casting again.
    Define(33, 1, 1, 0, {});
    pPC->iSpellStatus[33] = 1;
    pPC->iSPLeft[0] = 5;
    CharOrders* pOrders = CharOrderRecords(SLOT);
    ASSERT_NE(pOrders, nullptr);
    pOrders->current.iCode = ORDER_SPELL;
    pOrders->current.iValue = 33;
    pOrders->current.target = AtMember();
    clock.Advance(180000);
    StartCharSpell(SLOT, 33, 1, nullptr);
    EXPECT_FALSE(SpellWorthCasting(SLOT, 33, AtMember(), 1));
}

// Which table a lasting spell looks in, and that an entry is due again once a
// quarter of a new cast's duration or less remains (duration 10 + 1 here).
TEST_F(SpellCasting, ALastingSpellIsWorthCastingOnlyWhenItsEntryRunsOut)
{
    CombatState state;
    gpCombat = &state;
    gXStatus.uiHostileMonsters = 1;
    for (const INT32 iSpell : {2, 20, 56})
    {
        Define(iSpell, 1, 1, 1, {});
        Spell(iSpell).iDurationBase = 10;
    }
    enum Where
    {
        NOWHERE,
        WARDS,
        AREAS,
        PARTY_EFFECTS,
        ENCHANTMENT
    };
    struct Case
    {
        const char* pszWhat;
        INT32 iSpell;
        Where where;
        INT32 iPower;
        INT32 iRemaining;
        INT32 iTargetType;
        bool fWorth;
    };
    const Case cases[] = {
        {"a ward not yet cast", 2, NOWHERE, 0, 0, TARGET_TYPE_PARTY, true},
        {"an active ward with most of its time", 2, WARDS, 1, 10, TARGET_TYPE_PARTY, false},
        {"a ward nearly spent, though cast strong", 2, WARDS, 7, 2, TARGET_TYPE_PARTY, true},
        {"the area table holds no wards", 2, AREAS, 1, 10, TARGET_TYPE_PARTY, true},
        {"an active blessing", 20, PARTY_EFFECTS, 1, 10, TARGET_TYPE_PARTY, false},
        {"a blessing nearly spent", 20, PARTY_EFFECTS, 7, 1, TARGET_TYPE_PARTY, true},
        {"the ward table holds no blessings", 20, WARDS, 1, 10, TARGET_TYPE_PARTY, true},
        {"haste on a party without it", 56, NOWHERE, 0, 0, TARGET_TYPE_PARTY, true},
        {"haste on a party that has it", 56, ENCHANTMENT, 1, 10, TARGET_TYPE_PARTY, false},
        {"haste on a party nearly out of it", 56, ENCHANTMENT, 1, 2, TARGET_TYPE_PARTY, true},
        {"haste on one member", 56, ENCHANTMENT, 1, 10, TARGET_TYPE_CHAR, true},
    };
    const UINT32 uiHaste = SpellToEnchantment(56);
    ASSERT_LT(uiHaste, ENCHANTMENT_COUNT);
    for (const Case& c : cases)
    {
        state = CombatState{};
        std::memset(gStatus.PartySpellEffect, 0, sizeof(gStatus.PartySpellEffect));
        pPC->Enchantment[uiHaste] = EnchantmentRecord{};
        const SpellEffectEntry entry{1, c.iSpell, {c.iPower, 0, c.iRemaining}};
        switch (c.where)
        {
        case WARDS:
            state.EffectsB[0] = entry;
            break;
        case AREAS:
            state.EffectsA[0] = entry;
            break;
        case PARTY_EFFECTS:
            gStatus.PartySpellEffect[3] = entry;
            break;
        case ENCHANTMENT:
            pPC->Enchantment[uiHaste].uiStrength = UINT32(c.iPower);
            pPC->Enchantment[uiHaste].uiDuration = UINT32(c.iRemaining);
            break;
        case NOWHERE:
            break;
        }
        Target target = AtMember();
        target.iType = c.iTargetType;
        EXPECT_EQ(SpellWorthCasting(SLOT, c.iSpell, target, 1), c.fWorth) << c.pszWhat;
    }
    gXStatus.uiHostileMonsters = 0;
    gpCombat = nullptr;
}

// With the automatic level a spell goes out at the highest level the points
// pay for: 9 points at a cost of 2 cast level 4 and leave 1, though a wound
// of 1 would be healed at level 1.
TEST_F(SpellCasting, TheAutomaticLevelIsLoweredToWhatThePointsPayFor)
{
    pPC->iProfession = 4;
    pPC->uiProfessionLevel[4] = 14; // no failure chance even at level 7
    pPC->Skill[24].uiBase = pPC->Skill[24].uiCurrent = 200;
    pPC->Skill[28].uiCurrent = 200;
    pPC->iSpellStatus[SPELL_HEAL] = 1;
    pPC->uiHP = pPC->uiHPMax - 1;
    CharOrders* pOrders = CharOrderRecords(SLOT);
    ASSERT_NE(pOrders, nullptr);
    pOrders->current.iCode = ORDER_SPELL;
    pOrders->current.iValue = SPELL_HEAL;
    pOrders->current.target = AtMember();
    const struct
    {
        INT32 iPoints;
        INT32 iLevel;
        INT32 iLeft;
    } cases[] = {{9, 4, 1}, {3, 1, 1}, {15, 7, 1}};
    for (const auto& c : cases)
    {
        pPC->iSPLeft[0] = c.iPoints;
        fixtures::ScriptedRandom random({Roll(0, 4)});
        UINT32 uiValue = 0;
        EXPECT_EQ(StartCharSpell(SLOT, SPELL_HEAL, SPELL_POWER_AUTO, &uiValue), CAST_DONE)
            << c.iPoints << " points";
        EXPECT_EQ(uiValue, UINT32(SpellAdjustedLevel(SPELL_HEAL, c.iLevel))) << c.iPoints;
        EXPECT_EQ(INT32(pPC->iSPLeft[0]), c.iLeft) << c.iPoints << " points";
    }
}

// Portraits show a spell only for the kinds that name their targets one by
// one; it looks good when it does them good, whoever cast it.
TEST_F(SpellCasting, APortraitShowsASpellByItsKindAndWhetherItHelps)
{
    constexpr INT32 SPELL_AREA = 124; // kind 2
    CombatServicesImpl combat;
    Spell(SPELL_HURT).iRealm = 1;
    Spell(SPELL_HEAL).iRealm = 2;
    const struct
    {
        const char* pszWhat;
        INT32 iSpell;
        bool fFromMember;
        bool fBackfire;
        std::vector<std::string> expected;
    } cases[] = {
        {"a trap's heal", SPELL_HEAL, false, false, {"2 2 true 6"}},
        {"a member's heal", SPELL_HEAL, true, false, {"2 2 true 6"}},
        {"a member's hostile spell at a member", SPELL_HURT, true, false, {"2 1 false 4"}},
        {"a member's hostile spell that backfired", SPELL_HURT, true, true, {"2 1 true 4"}},
        {"a spell of an area kind", SPELL_AREA, false, false, {}},
    };
    const std::vector<INT32> party{SLOT};
    for (const auto& c : cases)
    {
        fakes.log.Clear();
        combat.SetAutoBackfire(c.fBackfire);
        fixtures::ScriptedRandom random({Roll(40, 100), Roll(0, 4), Roll(0, 4)});
        CastSpell(c.iSpell, c.fFromMember ? FromMember() : FromPoint(), AtMember(), 1, 0, 0, false,
                  nullptr, CASTER_KIND_ANY, nullptr, &party);
        EXPECT_EQ(Arguments("MainScreen.MGSPortraitSpell"), c.expected) << c.pszWhat;
    }
    combat.SetAutoBackfire(false);
}

// Remembering a place is refused while a moving prop holds the party, even
// standing on the floor without having moved.
TEST_F(SpellCasting, RememberingAPlaceIsRefusedWhileThePartyIsCarried)
{
    constexpr INT32 SPELL_REMEMBER_PLACE = 75;
    Define(SPELL_REMEMBER_PLACE, 1, 1, 0, {});
    fakes.world.onMovementFlag10 = [] { return MovementFlag10(); };
    fakes.world.onDidPartyMoveLastUpdate = [] { return DidPartyMoveLastUpdate(); };
    PartyMovement movement;
    PartyMovement* pSaved = gpMovement;
    gpMovement = &movement;
    CharOrders* pOrders = CharOrderRecords(SLOT);
    ASSERT_NE(pOrders, nullptr);
    pOrders->current.target = AtMember();
    const struct
    {
        UINT32 ulFlags;
        bool fAllowed;
    } cases[] = {{MOVE_ON_FLOOR, true},
                 {MOVE_ON_FLOOR | MOVE_CARRIED, false},
                 {0, false},
                 {MOVE_ON_FLOOR | MOVE_MOVED, false}};
    for (const auto& c : cases)
    {
        movement.ulFlags = c.ulFlags;
        EXPECT_EQ(CharSpellTargetsOK(SLOT, SPELL_REMEMBER_PLACE, 1, true, true), c.fAllowed)
            << std::hex << c.ulFlags;
    }
    gpMovement = pSaved;
}

TEST_F(SpellCasting, AMonsterPicksThePowerItsBudgetCarries)
{
    MonsterDBRecord& species = DefineSpecies(7, 1);
    species.iSpellPower = 200;
    // Budget 200 covers every level, then Random(4) = 2 keeps 7.
    fixtures::ScriptedRandom keep({Roll(2, 4)});
    EXPECT_EQ(MonsterChoosePowerLevel(pMonster, SPELL_HEAL), 7);
    species.iSpellPower = 10;
    // Level 1, cost 2 needs power x 50 / 7: 10 covers power 1 (7), not 2
    // (14 -> failure 20): level 1 stands, and Random(4) = 1 raises it to 2.
    fixtures::ScriptedRandom raise({Roll(1, 4)});
    EXPECT_EQ(MonsterChoosePowerLevel(pMonster, SPELL_HEAL), 2);
    EXPECT_EQ(MonsterChoosePowerLevel(pMonster, 119), 0);
}

// ---- learning -----------------------------------------------------------------------------

TEST_F(SpellCasting, TheCasterLevelBoundsTheLevelsAMemberMayLearn)
{
    pPC->iProfession = 10; // list 2, no offset
    pPC->uiProfessionLevel[10] = 4;
    pPC->Skill[25].uiCurrent = 200;
    Define(60, 2, 2, 8, {});
    Spell(60).fList1 = 0;
    Spell(60).fList2 = 1;
    Define(61, 3, 2, 8, {});
    Spell(61).fList1 = 0;
    Spell(61).fList2 = 1;
    EXPECT_TRUE(SpellAllowedForProfession(pPC, 60)) << "tier 3 <= 4";
    EXPECT_FALSE(SpellAllowedForProfession(pPC, 61)) << "tier 5 > 4";
    pPC->iProfession = 0;
    EXPECT_FALSE(SpellAllowedForProfession(pPC, 60)) << "class 0 casts nothing";

    pPC->iProfession = 10;
    LearnSpell(pPC, 60, false);
    EXPECT_EQ(INT32(pPC->iSpellStatus[60]), 1);
    EXPECT_EQ(UINT32(pPC->uiRealmSpellCount[0]), 1U);
}

// ---- effects ------------------------------------------------------------------------------

TEST_F(SpellCasting, DamageHealingAndDrainsAsATable)
{
    const struct
    {
        const char* zWhat;
        INT32 iSpell;
        bool fOnMonster;
        std::vector<INT32> rolls;
        UINT32 uiMonsterHP, uiMemberHP;
    } cases[] = {
        {"damage 2d4 rolling 1 and 4", SPELL_HURT, true, {Roll(0, 4), Roll(3, 4)}, 35, 10},
        {"healing 1d4 rolling 3", SPELL_HEAL, false, {Roll(2, 4)}, 40, 13},
        {"a drain of 1d10 rolling 10 gives 7 back", SPELL_DRAIN, true, {Roll(9, 10)}, 30, 10},
    };
    for (const auto& c : cases)
    {
        pMonster->uiHP = 40;
        pPC->uiHP = 10;
        fixtures::ScriptedRandom random(c.rolls);
        SpellCast cast = Landed(c.iSpell, c.fOnMonster);
        if (c.iSpell == SPELL_DRAIN)
            SetSourceCharacter(SLOT, &cast.source);
        ApplySpellQueueEffect(&cast);
        EXPECT_EQ(UINT32(pMonster->uiHP), c.uiMonsterHP) << c.zWhat;
        EXPECT_EQ(UINT32(pPC->uiHP), c.uiMemberHP + (c.iSpell == SPELL_DRAIN ? 7 : 0)) << c.zWhat;
    }
}

TEST_F(SpellCasting, AFullyResistedDamageLeavesTheMonsterWhole)
{
    DefineSpecies(7, 1).ubResistance[0] = 150;
    // r = 150 + 3 x (1 - 1) = 150: h = 75, the cut reaches 100 percent.
    fixtures::ScriptedRandom random({Roll(3, 4), Roll(3, 4), Roll(75, 76), Roll(74, 75)});
    SpellCast cast = Landed(SPELL_HURT, true, 1);
    ApplySpellQueueEffect(&cast);
    EXPECT_EQ(UINT32(pMonster->uiHP), 40U);
}

TEST_F(SpellCasting, ConditionsAreGivenUnlessTheSavingRollHoldsAndCuresRemoveThem)
{
    const struct
    {
        const char* zWhat;
        INT32 iSaveRoll;
        bool fAsleep;
    } cases[] = {
        // chance = 3 x (1 - 20) + 20 + 0 = -37, clamped to 5.
        {"a roll of 4 saves", Roll(4, 100), false},
        {"a roll of 5 does not", Roll(5, 100), true},
    };
    for (const auto& c : cases)
    {
        pMonster->uiCondition[15] = 0;
        // chance roll (below 100), duration roll, saving roll.
        fixtures::ScriptedRandom random({Roll(0, 100), Roll(2, 4), c.iSaveRoll});
        SpellCast cast = Landed(SPELL_SLEEP, true);
        ApplySpellQueueEffect(&cast);
        EXPECT_EQ(UINT32(pMonster->uiCondition[15]) != 0, c.fAsleep) << c.zWhat;
    }
    pPC->uiCondition[2] = 3;
    SpellCast cure = Landed(SPELL_CURE, false);
    AttackResult amount = SpellAmount(&cure);
    amount.iPowerLevel = 2; // cures 4 turns
    std::memcpy(cure.amount, &amount, AMOUNT_BLOCK_SIZE);
    ApplySpellQueueEffect(&cure);
    EXPECT_EQ(UINT32(pPC->uiCondition[2]), 0U);
}

TEST_F(SpellCasting, TheSavingRollStaysWithinItsBounds)
{
    const struct
    {
        UINT8 ubLevel;
        INT32 iPower;
        INT32 iRoll;
        bool fSaves;
    } cases[] = {
        {1, 30, 4, true}, // far below: 5 percent still saves
        {1, 30, 5, false},
        {60, 1, 94, true}, // far above: 95 percent at most
        {60, 1, 95, false},
    };
    const Target target = AtMonster();
    for (const auto& c : cases)
    {
        DefineSpecies(7, c.ubLevel);
        fixtures::ScriptedRandom random({Roll(UINT32(c.iRoll), 100)});
        EXPECT_EQ(SpellSavingRoll(&target, 0, c.iPower, 15), c.fSaves)
            << int(c.ubLevel) << " " << c.iRoll;
    }
    pMonster->uiWorstCondition = 18;
    EXPECT_TRUE(SpellSavingRoll(&target, 0, 30, 15)) << "the dead always resist";
}

TEST_F(SpellCasting, GoldLossIsCappedAtAllTheGold)
{
    gStatus.uiPartyGold = 4000000000U;
    fixtures::ScriptedRandom random({Roll(249, 250)});
    SpellCast cast = Landed(SPELL_GOLD, false);
    ApplySpellQueueEffect(&cast);
    EXPECT_EQ(UINT32(gStatus.uiPartyGold), 0U) << "a roll of 250 takes all of it, in 64 bits";
}

TEST_F(SpellCasting, ASpellWithoutAnEffectSaysSo)
{
    fixtures::CapturedDebugOutput debug;
    SpellCast cast = Landed(SPELL_NOTHING, true);
    ApplySpellQueueEffect(&cast);
    EXPECT_EQ(UINT32(pMonster->uiHP), 40U);
}

TEST_F(SpellCasting, ACharactersResistancesFromRaceAndModifiers)
{
    pPC->iRace = 8;
    AddModValue(&pPC->TotalMods, MOD_ALL_RESISTANCES, -20);
    RecalcCharResistances(pPC);
    EXPECT_EQ(INT32(pPC->Resistance[1].iBase), 10);
    EXPECT_EQ(INT32(pPC->Resistance[1].iCurrent), -10);
    EXPECT_EQ(INT32(pPC->Resistance[4].iBase), 35);
}

TEST_F(SpellCasting, AReflectingMonsterThrowsAHostileSpellBackAtLowerPower)
{
    pMonster->Enchantment[4].uiStrength = 2;
    pMonster->Enchantment[4].uiDuration = 10;
    pPC->uiHP = 30;
    SpellCast cast = Landed(SPELL_HURT, true);
    SetSourceCharacter(SLOT, &cast.source);
    AttackResult amount = SpellAmount(&cast);
    amount.iPowerLevel = 5;
    std::memcpy(cast.amount, &amount, AMOUNT_BLOCK_SIZE);
    // The cast wounds the monster (2d4 rolling 1, 1), then comes back at the
    // member at power 2 (4d4 rolling 1 each).
    fixtures::ScriptedRandom lowest({0});
    ApplySpellQueueEffect(&cast);
    EXPECT_EQ(UINT32(pMonster->uiHP), 40U - 2U);
    EXPECT_LT(UINT32(pPC->uiHP), 30U) << "the reflected cast struck its caster";
    EXPECT_EQ(UINT32(pMonster->Enchantment[4].uiStrength), 1U);
}

// A missile spell's effect comes with its missiles; the reflection waits for
// the end of the cast, and a reflected cast is not reflected again.
TEST_F(SpellCasting, AMissileSpellIsReflectedWhenItsCastEnds)
{
    Spell(SPELL_HURT).fMissile = 1;
    pMonster->Enchantment[4].uiStrength = 2;
    pMonster->Enchantment[4].uiDuration = 10;
    for (const UINT8 fReflected : {UINT8(0), UINT8(1)})
    {
        auto* pCast = new SpellCast(Landed(SPELL_HURT, true));
        SetSourceCharacter(SLOT, &pCast->source);
        pCast->source.fReflection = fReflected;
        AddSpellCastInFlight(pCast);
        for (INT32 i = 0; i < 4 && !SpellCastsInFlight().empty(); ++i)
            SpellCastingDone();
        EXPECT_EQ(UINT32(pMonster->Enchantment[4].uiStrength), 1U) << int(fReflected);
        DeletePendingSpellCasts();
    }
}

TEST_F(SpellCasting, TheRadiusOfASphereGrowsWithThePower)
{
    Spell(SPELL_GOLD).flAreaBase = 1.0f;
    Spell(SPELL_GOLD).flAreaPerLevel = 0.5f;
    EXPECT_FLOAT_EQ(SpellAreaRadius(SPELL_GOLD, 3), 1250.0f);
    EXPECT_FLOAT_EQ(SpellAreaRadius(SPELL_GOLD, 0), 500.0f);
}

TEST_F(SpellCasting, HealingAtTheAutomaticLevelIsTheFirstThatCoversTheWound)
{
    pPC->iProfession = 4;
    pPC->uiProfessionLevel[4] = 12;
    pPC->Skill[24].uiBase = pPC->Skill[24].uiCurrent = 200;
    pPC->Skill[28].uiCurrent = 200;
    // The average of n dice of 4 is (4n + n) / 2, truncated: a wound of 1
    // takes level 1 (2 > 1), one of 2 level 2 (5 > 2), one of 6 level 3
    // (7 > 6); 20 is more than level 7 promises (17), which it stays at.
    const struct
    {
        UINT32 uiDeficit;
        INT32 iLevel;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {6, 3}, {20, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(HealLevel(SLOT, SPELL_HEAL, 0, c.uiDeficit), c.iLevel) << c.uiDeficit;
}
// An ability's cast from a member, at the one monster its list names: no
// failure roll, the two damage dice only.
TEST_F(SpellCasting, AnAbilityCastStrikesTheListedMonster)
{
    CombatServicesImpl abilityCombat;
    const UINT32 uiID = pMonster->uiMonsterID;
    fixtures::ScriptedRandom random({Roll(2, 4), Roll(3, 4)});
    const INT32 iResult = abilityCombat.CastAbilitySpell(SLOT, SPELL_HURT, 1, TARGET_TYPE_MONSTER,
                                                         INT32(uiID), &uiID, 1, 0b101, false);
    EXPECT_EQ(iResult, CAST_DONE);
    EXPECT_EQ(UINT32(pMonster->uiHP), 40U - 7U);
}

} // namespace
