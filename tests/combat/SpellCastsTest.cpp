// The casts in flight: when a cast applies and ends, what it reports, the
// lure's turns and its saved record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "combat/Combat.h"
#include "combat/SourceTarget.h"
#include "combat/SpellCasts.h"
#include "combat/SpellTargets.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/Strings.h"
#include "objects/Missile.h"
#include "objects/Spell.h"
#include "objects/SpellTable.h"
#include "platform/LittleEndian.h"

// Drives the list of casts in flight by hand, with each call of SpellCastingDone standing for one
// frame and each call of SpellCastsTurnPassed for one turn. A test puts a cast in the list, hangs
// effects or missiles on it, sets their finished flags itself and then looks at what the next call
// did. The lure's record is checked through a byte image that is stored, altered and loaded again,
// and the failure and backfire rules through tables of worked cases. The tests share global state,
// above all the spell table, the string list and the combat pointer, so whatever sets one of them
// has to put it back before the next test runs.
extern SpellTableRecord* s_pSpellTable;

namespace
{
// Casts without targets: an effect step that ran leaves the cast's closing
// text, which says the cast applied.
constexpr INT32 SPELL_BOLT = 20;
// These numbers index the table that SetUp allocates, so they must stay below 150 and differ from
// each other and from SPELL_LURE. SetUp gives these two spells their flags, while SPELL_BOLT keeps
// a zeroed record and so does not wait.
constexpr INT32 SPELL_WAITING = 26;
constexpr INT32 SPELL_POINT_MISSILE = 48;
constexpr INT32 MISSILE_KIND_POINT = 6;

// Reads the cast itself, so call it only while the cast is still in flight. InFlight works on the
// address alone and can also be asked afterwards.
bool Applied(const SpellCast* pCast)
{
    return pCast->results.fReported != 0;
}

// Plays the world around the casts: the fixture owns the effects and missiles, while a cast only
// points to them. Casts go to the in-flight list and are not kept here, so a test must not read
// one after it has left the list.
class SpellCasts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Drops a table left by an earlier test before the pointer is overwritten below.
        FreeSpellTables();
        // The zeroed records give each spell no waiting, no missile and no effect name until a
        // line below says otherwise. The count that follows must match the number of records
        // allocated here.
        s_pSpellTable = static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
        s_uiSpellCount = 150;
        std::strcpy(Spell(SPELL_LURE).acEffectName, "lure");
        Spell(SPELL_WAITING).fWaitForVisuals = 1;
        Spell(SPELL_POINT_MISSILE).fWaitForVisuals = 1;
        Spell(SPELL_POINT_MISSILE).fMissile = 1;
        Spell(SPELL_POINT_MISSILE).iTargetKind = MISSILE_KIND_POINT;
        std::strcpy(Spell(SPELL_POINT_MISSILE).acEffectName, "blast");
    }

    void TearDown() override
    {
        // Casts go first, because those still in the list hold pointers to the effects and
        // missiles deleted next.
        DeletePendingSpellCasts();
        for (::Spell* pEffect : m_effects)
            delete pEffect;
        for (Missile* pMissile : m_missiles)
            delete pMissile;
        FreeSpellTables();
    }

    // Inside the fixture this function hides the class of the same name, which is why the effect
    // type is written ::Spell throughout. The index is not checked.
    static SpellTableRecord& Spell(INT32 iSpell) { return s_pSpellTable[iSpell]; }

    // Builds a cast the way the tests need it and hands it to the list at once. Visuals are added
    // afterwards through Effect and Flying, before the first SpellCastingDone; a cast without any
    // has nothing to wait for.
    SpellCast* Cast(INT32 iSpell, INT32 iTurns = 0)
    {
        auto* pCast = new SpellCast;
        pCast->iSpell = iSpell;
        pCast->iTurnsLeft = iTurns;
        pCast->fLure = iSpell == SPELL_LURE ? 1 : 0;
        AddSpellCastInFlight(pCast);
        return pCast;
    }

    // Effects and missiles belong to the world; the test is that world here.
    ::Spell* Effect(SpellCast* pCast)
    {
        auto* pEffect = new ::Spell;
        // Cleared so that a later 1 can only mean the ended cast has released the effect. The
        // fixture deletes the effect itself in TearDown, whatever the flag says.
        pEffect->fRemoveWhenFinished = 0;
        m_effects.push_back(pEffect);
        pCast->effects.push_back(pEffect);
        return pEffect;
    }

    Missile* Flying(SpellCast* pCast)
    {
        auto* pMissile = new Missile;
        // Starts at 0 for the same reason as the effect's flag: the tests read it to see that the
        // cast let go of its missile.
        pMissile->fRemoveWhenDone = 0;
        m_missiles.push_back(pMissile);
        pCast->missiles.push_back(pMissile);
        return pMissile;
    }

    // Compares addresses without following pCast, so it gives a proper answer for a cast that has
    // already ended.
    static bool InFlight(const SpellCast* pCast)
    {
        for (const SpellCast* p : SpellCastsInFlight())
        {
            if (p == pCast)
                return true;
        }
        return false;
    }

    std::vector<::Spell*> m_effects;
    std::vector<Missile*> m_missiles;
};

TEST_F(SpellCasts, ACastThatDoesNotWaitAppliesAtOnceAndEndsWithItsVisuals)
{
    SpellCast* pCast = Cast(SPELL_BOLT);
    ::Spell* pEffect = Effect(pCast);

    SpellCastingDone();
    EXPECT_EQ(pCast->fApplied, 1);
    EXPECT_TRUE(Applied(pCast));
    ASSERT_TRUE(InFlight(pCast));
    // Having applied is not enough: the unfinished effect keeps the cast in the list, and combat
    // still counts it as pending.
    EXPECT_FALSE(NoSpellCastPending());

    pCast->results.fReported = 0;
    pEffect->fFinished = 1;
    SpellCastingDone();
    EXPECT_TRUE(SpellCastsInFlight().empty());
    EXPECT_EQ(pEffect->fRemoveWhenFinished, 1) << "the world takes the effect back";
    EXPECT_TRUE(NoSpellCastPending());
}

// Two visuals are used so that one can finish while the other runs. With the effect done and the
// missile flying the cast must hold back; when the missile is done too, one call both applies and
// ends it.
TEST_F(SpellCasts, AWaitingCastAppliesOnlyOnceEverythingHasFinished)
{
    SpellCast* pCast = Cast(SPELL_WAITING);
    ::Spell* pEffect = Effect(pCast);
    Missile* pMissile = Flying(pCast);

    pEffect->fFinished = 1;
    SpellCastingDone();
    EXPECT_EQ(pCast->fApplied, 0) << "the missile still flies";

    pMissile->fDone = 1;
    SpellCastingDone();
    EXPECT_TRUE(SpellCastsInFlight().empty()) << "applied and finished in the same frame";
    // The cast has left the list by now, so the missile's flag is what remains to be read.
    EXPECT_EQ(pMissile->fRemoveWhenDone, 1);
}

TEST_F(SpellCasts, ADestroyedMissileIsNoLongerWaitedFor)
{
    SpellCast* pFirst = Cast(SPELL_WAITING);
    SpellCast* pSecond = Cast(SPELL_WAITING);
    Missile* pMissile = Flying(pSecond);
    // This missile stays in flight for the whole test, so pFirst has a reason to remain. pSecond
    // loses its only missile and ends at the next call, although that missile was never marked
    // done.
    Flying(pFirst)->fDone = 0;

    RemoveMissileFromSpellCasts(pMissile);
    EXPECT_TRUE(pSecond->missiles.empty());
    EXPECT_EQ(pFirst->missiles.size(), 1U) << "only the cast that held it";
    SpellCastingDone();
    EXPECT_FALSE(InFlight(pSecond));
    EXPECT_TRUE(InFlight(pFirst));
}

TEST_F(SpellCasts, APointMissileExplodesWhereItLandedBeforeTheCastApplies)
{
    // Reading the explosion's file pauses the level's clock.
    fixtures::ExpectNotBuilt applies([](const std::string& name)
                                     { return name.starts_with("Level."); });
    // An area spell lands in combat.
    gXStatus.fCombatMode = 1;
    // TearDown does not reset the combat globals, so the end of this test does it by hand. Keep
    // the checks in between as EXPECT: a failing ASSERT would return early and leave both set for
    // the next test.
    gpCombat = new CombatState();
    SpellCast* pCast = Cast(SPELL_POINT_MISSILE);
    pCast->fPointMissilePending = 1;
    Missile* pMissile = Flying(pCast);
    pMissile->fDone = 1;

    {
        // No effect files exist here: the explosion cannot be made.
        fixtures::CapturedDebugOutput debug;
        // This call uses up the landing: it clears the pending flag and detaches the missile, but
        // leaves applying to a later call, so that an explosion would have its turn to be waited
        // for.
        SpellCastingDone();
    }
    EXPECT_EQ(pCast->fPointMissilePending, 0);
    EXPECT_TRUE(pCast->missiles.empty());
    EXPECT_EQ(pMissile->fRemoveWhenDone, 1);
    EXPECT_EQ(pCast->fApplied, 0) << "not in the frame that made the explosion";
    EXPECT_TRUE(InFlight(pCast));

    // No explosion was made and the missile is gone, so nothing is left to wait for and this call
    // applies and ends the cast.
    SpellCastingDone();
    EXPECT_FALSE(InFlight(pCast));
    delete gpCombat;
    gpCombat = nullptr;
    gXStatus.fCombatMode = 0;
}

// The effect is never marked finished by the test, as a looping visual would not finish by itself.
// The two turns run 2, 1, 0, and at 0 the lure has to end its effect instead of waiting for it.
TEST_F(SpellCasts, ALureHoldsForItsTurnsAndThenDropsItsLoopingVisuals)
{
    SpellCast* pLure = Cast(SPELL_LURE, 2);
    ::Spell* pEffect = Effect(pLure);
    SpellCast* pBolt = Cast(SPELL_BOLT);

    SpellCastingDone();
    EXPECT_EQ(pLure->fApplied, 1) << "a lure applies without waiting";
    EXPECT_EQ(FindActiveLureEffect(), pLure);
    // The cast to Navigator makes both sides base-class pointers, since that is how the lure's
    // creature is handed out.
    EXPECT_EQ(LureCreature(pLure), static_cast<Navigator*>(pEffect));
    EXPECT_FALSE(InFlight(pBolt));
    // The lure is still in the list here, unlike the bolt, which had no visuals and ended in the
    // same call. Being in flight and being pending are therefore different questions for a lure.
    EXPECT_TRUE(NoSpellCastPending()) << "combat does not wait for a lure";

    SpellCastsTurnPassed();
    SpellCastingDone();
    EXPECT_EQ(pLure->iTurnsLeft, 1);
    EXPECT_TRUE(InFlight(pLure));

    SpellCastsTurnPassed();
    SpellCastingDone();
    // From here on pLure is not read any more; the effect, which the fixture owns, shows how the
    // lure ended.
    EXPECT_EQ(FindActiveLureEffect(), nullptr);
    EXPECT_EQ(pEffect->fFinished, 1);
    EXPECT_EQ(pEffect->fRemoveWhenFinished, 1);
}

// Collecting the same missile twice shows that its hits are added and do not replace earlier ones:
// 12 + 12 damage, 2 + 2 hits, 1 + 1 in the counter. The test links missile and cast through the
// cast's missile list alone.
TEST_F(SpellCasts, ACollectedMissileAddsItsHitsToItsCast)
{
    SpellCast* pCast = Cast(SPELL_BOLT);
    Missile* pMissile = Flying(pCast);
    pMissile->hits.uiDamage = 12;
    pMissile->hits.uiHits = 2;
    pMissile->hits.auiCounters[3] = 1;
    SpellCastCollectMissile(pMissile);
    SpellCastCollectMissile(pMissile);
    EXPECT_EQ(pCast->results.uiDamage, 24U);
    EXPECT_EQ(pCast->results.uiHits, 4U);
    EXPECT_EQ(pCast->results.auiCounters[3], 2U);
}

// ---- the result report ------------------------------------------------------------

class SpellCastReport : public SpellCasts
{
  protected:
    void SetUp() override
    {
        SpellCasts::SetUp();
        m_ppSaved = gppStringList;
        m_uiSaved = giStringListLen;
        // A thousand empty strings keep each index below that valid, so a text the report looks up
        // without an entry here comes out empty.
        m_texts.assign(1000, u"");
        m_texts[409] = u"%ld hits for %ld";
        m_texts[410] = u"%ld damage";
        m_texts[421] = u"nothing";
        m_texts[853] = u"is slowed";
        m_texts[854] = u"slowed";
        m_texts[913] = u"resists";
        // The pointers are taken only after the last text is set, because assigning to a string
        // may move its buffer. Neither m_texts nor its strings may change after this loop.
        for (std::u16string& text : m_texts)
            m_pointers.push_back(text.data());
        gppStringList = m_pointers.data();
        giStringListLen = UINT32(m_pointers.size());
    }
    void TearDown() override
    {
        // The saved list has to come back before the fixture dies, since the global points into
        // m_pointers and m_texts.
        gppStringList = m_ppSaved;
        giStringListLen = m_uiSaved;
        SpellCasts::TearDown();
    }

    WCHAR16** m_ppSaved = nullptr;
    UINT32 m_uiSaved = 0;
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_pointers;
};

TEST_F(SpellCastReport, TheReportJoinsDamageCountersAndTargetLines)
{
    // Several hits are reported with the damage per hit, so 30 damage in 3 hits reads "3 hits for
    // 10", while a single hit gives the plain damage. A count of 1 takes text 853 and a count of 4
    // takes text 854. The last row shows the order and the joining: damage, counter, target line,
    // with commas between and an exclamation mark after the resisting target.
    const struct
    {
        UINT32 uiDamage, uiHits, uiSlowed;
        const char16_t* wzMonster;
        const char16_t* wzExpected;
    } cases[] = {
        {0, 0, 0, nullptr, u"nothing"},
        {7, 1, 0, nullptr, u"7 damage"},
        {30, 3, 0, nullptr, u"3 hits for 10"},
        {0, 0, 4, nullptr, u"4 slowed"},
        {0, 0, 1, nullptr, u"1 is slowed"},
        {9, 1, 2, u"Orc", u"9 damage, 2 slowed, Orc resists!"},
    };
    for (const auto& c : cases)
    {
        SpellCast cast;
        cast.results.uiDamage = c.uiDamage;
        cast.results.uiHits = c.uiHits;
        cast.results.auiCounters[3] = c.uiSlowed;
        if (c.wzMonster != nullptr)
            cast.results.messages.push_back({TARGET_TYPE_MONSTER, BAD_INDEX, c.wzMonster});
        EXPECT_EQ(std::u16string(SpellCastResultText(&cast).c_str()), c.wzExpected)
            << c.uiDamage << " " << c.uiHits << " " << c.uiSlowed;
        // Building the text uses up the target lines, so a second call on the same cast would no
        // longer have them.
        EXPECT_TRUE(cast.results.messages.empty());
    }
}

// ---- the saved lure ---------------------------------------------------------------

SpellCast SampleLure()
{
    // The two sources and the two targets get different values, 2 and 3, -250 and 750, so a record
    // that mixes up the first and the current one fails the test.
    SpellCast lure;
    lure.iSpell = SPELL_LURE;
    lure.iTurnsLeft = 17;
    lure.source.iType = SOURCE_TYPE_CHAR;
    lure.source.iChar = 2;
    lure.firstSource.iType = SOURCE_TYPE_CHAR;
    lure.firstSource.iChar = 3;
    lure.target.iType = TARGET_TYPE_3D_POINT;
    lure.target.vPosition[1] = -250.0f;
    lure.firstTarget.iType = TARGET_TYPE_3D_POINT;
    lure.firstTarget.vPosition[1] = 750.0f;
    lure.fRepeat = 0;
    lure.fLure = 1;
    lure.fPointMissilePending = 0;
    lure.fApplied = 1;
    // Counting from 1 gives each byte a value tied to its place: the byte at index 47 holds 48,
    // which the offset test looks for at 180 + 47 = 227.
    for (UINT32 i = 0; i < AMOUNT_BLOCK_SIZE; ++i)
        lure.amount[i] = UINT8(i + 1);
    return lure;
}

// Pins the byte layout so that saved records stay readable. After spell and turns come source at
// 8, target at 60, first source at 92, first target at 144, four one-byte flags from 176 and the
// amount block from 180. The extra 4 in the position checks skips one float to reach vPosition[1].
TEST(LureRecord, TheRecordKeepsItsFieldsAtTheirOffsets)
{
    const SpellCast lure = SampleLure();
    UINT8 image[HYPN_CHUNK_SIZE];
    StoreLureRecord(lure, image);
    EXPECT_EQ(GetLE32(image + 0), UINT32(SPELL_LURE));
    EXPECT_EQ(GetLE32(image + 4), 17U);
    EXPECT_EQ(GetLE32(image + 8 + SOURCE_OFFSET_CHAR), 2U) << "the source after misdirection";
    EXPECT_EQ(GetLEFloat(image + 60 + TARGET_OFFSET_POSITION + 4), -250.0f);
    EXPECT_EQ(GetLE32(image + 92 + SOURCE_OFFSET_CHAR), 3U) << "the first source";
    EXPECT_EQ(GetLEFloat(image + 144 + TARGET_OFFSET_POSITION + 4), 750.0f);
    EXPECT_EQ(image[176], 0);
    EXPECT_EQ(image[177], 1);
    EXPECT_EQ(image[178], 0);
    EXPECT_EQ(image[179], 1);
    EXPECT_EQ(image[180], 1);
    EXPECT_EQ(image[227], 48);

    SpellCast loaded;
    ASSERT_TRUE(LoadLureRecord(image, HYPN_CHUNK_SIZE, &loaded));
    EXPECT_EQ(loaded.iTurnsLeft, 17);
    EXPECT_EQ(loaded.source, lure.source);
    EXPECT_EQ(loaded.target, lure.target);
    EXPECT_EQ(loaded.firstSource, lure.firstSource);
    EXPECT_EQ(loaded.firstTarget, lure.firstTarget);
    EXPECT_EQ(loaded.fLure, 1);
    EXPECT_EQ(loaded.fApplied, 1);
    EXPECT_EQ(std::memcmp(loaded.amount, lure.amount, AMOUNT_BLOCK_SIZE), 0);
    // Visuals and results are not restored: a loaded lure counts as applied, yet arrives without
    // effects and without a report.
    EXPECT_TRUE(loaded.effects.empty());
    EXPECT_EQ(loaded.results.fReported, 0);
}

TEST(LureRecord, ABrokenRecordIsRefused)
{
    UINT8 good[HYPN_CHUNK_SIZE];
    StoreLureRecord(SampleLure(), good);
    // Each row writes one 32-bit value into a good image and passes a size. The first two rows
    // write the spell number that is already there, so the size is their only fault; the others
    // keep the right size and spoil one field.
    const struct
    {
        const char* zWhat;
        UINT32 uiSize;
        UINT32 uiOffset;
        UINT32 uiValue;
    } cases[] = {
        {"one byte short", HYPN_CHUNK_SIZE - 1, 0, SPELL_LURE},
        {"one byte long", HYPN_CHUNK_SIZE + 1, 0, SPELL_LURE},
        {"another spell", HYPN_CHUNK_SIZE, 0, 37},
        {"a source of no type", HYPN_CHUNK_SIZE, 8, 9},
        {"a target slot past the party", HYPN_CHUNK_SIZE, 60 + TARGET_OFFSET_CHAR, 8},
        {"a first target of no type", HYPN_CHUNK_SIZE, 144, 77},
    };
    for (const auto& c : cases)
    {
        std::vector<UINT8> image(good, good + HYPN_CHUNK_SIZE);
        // The spare byte keeps the "one byte long" case inside the buffer should the loader read
        // as far as the size it was given.
        image.resize(HYPN_CHUNK_SIZE + 1);
        PutLE32(image.data() + c.uiOffset, c.uiValue);
        SpellCast loaded;
        // The 99 is a marker: a refused record must leave the caller's cast as it was, not half
        // filled.
        loaded.iTurnsLeft = 99;
        fixtures::CapturedDebugOutput debug;
        EXPECT_FALSE(LoadLureRecord(image.data(), c.uiSize, &loaded)) << c.zWhat;
        EXPECT_EQ(loaded.iTurnsLeft, 99) << c.zWhat;
    }
}

TEST_F(SpellCasts, ALoadedLureWithNoTurnsLeftEndsAtOnce)
{
    SpellCast* pLure = Cast(SPELL_LURE, -3);
    pLure->fApplied = 1;
    SpellCastsTurnPassed();
    // A count that is already below zero is not lowered further. The next SpellCastingDone ends
    // the lure just as it would at 0.
    EXPECT_EQ(pLure->iTurnsLeft, -3);
    SpellCastingDone();
    EXPECT_EQ(FindActiveLureEffect(), nullptr);
}

// ---- the failure roll and what a backfire does ------------------------------------

namespace failure
{
// Fills one record and creates the zeroed table on first use. It relies on FreeSpellTables having
// reset the pointer to null, so a fixture calls that before its first Define. The returned
// reference lasts until the table is freed.
SpellTableRecord& Define(INT32 iSpell, INT32 iLevel, INT32 iCost, INT32 iKind)
{
    if (s_pSpellTable == nullptr)
    {
        s_pSpellTable = static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
        s_uiSpellCount = 150;
    }
    SpellTableRecord& r = s_pSpellTable[iSpell];
    r.iLevel = iLevel;
    r.iSPCost = iCost;
    r.iTargetKind = iKind;
    return r;
}

class SpellFailure : public ::testing::Test
{
  protected:
    void SetUp() override { FreeSpellTables(); }
    void TearDown() override { FreeSpellTables(); }
};

// The requirement comes from level plus half the cost, so spell 1 has 3 + 4 / 2 = 5, and it
// shrinks with the power: 70 at power 7 is 10 at power 1. The chance is 70 scaled by the missing
// share of skill: 35 of 70 gives 35, and 55 of 110 gives 35 too. Skill at or above the requirement
// gives 0, which also covers a requirement of 0.
TEST_F(SpellFailure, TheChanceGrowsWithThePowerAndFallsWithTheSkill)
{
    Define(1, 3, 4, 1);   // requirement index 5: 70
    Define(2, 20, 10, 1); // past the table: its top, 110
    Define(3, 1, -3, 1);  // half of -3 is -1: index 0, 30
    const struct
    {
        INT32 iSpell, iPower;
        UINT32 uiSkill;
        UINT32 uiRequirement;
        INT32 iFailure;
    } cases[] = {
        {1, 7, 0, 70, 70}, {1, 7, 35, 70, 35}, {1, 7, 69, 70, 1},  {1, 7, 70, 70, 0},
        {1, 1, 5, 10, 35}, {1, 0, 0, 0, 0},    {2, 7, 0, 110, 70}, {2, 7, 55, 110, 35},
        {3, 7, 0, 30, 70}, {99, 7, 0, 30, 70}, // a blank record: weight 0
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SpellFailureRequirement(c.iSpell, c.iPower), c.uiRequirement)
            << c.iSpell << "/" << c.iPower;
        EXPECT_EQ(SpellFailureChance(c.uiSkill, c.iSpell, c.iPower), c.iFailure)
            << c.iSpell << "/" << c.iPower << "/" << c.uiSkill;
    }
}

TEST_F(SpellFailure, LateInTheRoundTheChanceRisesByDifficulty)
{
    // The rise starts later at lower difficulty: at 0 the chance is still 40 at stamp 80 and
    // reaches 56 at 100, while at 2 it has doubled by 90. It is a share of the chance, not a fixed
    // addition, so 0 stays 0.
    const struct
    {
        INT32 iFailure;
        UINT32 uiStamp, uiDifficulty;
        INT32 iExpected;
    } cases[] = {
        {40, 79, 0, 40}, {40, 80, 0, 40}, {40, 100, 0, 56}, {40, 59, 1, 40},
        {40, 60, 1, 40}, {40, 90, 2, 80}, {0, 100, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombatFailureAdjusted(c.iFailure, c.uiStamp, c.uiDifficulty), c.iExpected)
            << c.uiStamp << "/" << c.uiDifficulty;
    // Turns a failed assertion into an exception for the rest of this test, so that a difficulty
    // beyond 0 to 2 can be seen to be refused.
    fixtures::AssertionsThrow assertions;
    EXPECT_ANY_THROW(CombatFailureAdjusted(40, 100, 3));
}

TEST_F(SpellFailure, ThePowerScoreCountsPowerSpellAndCasterLevel)
{
    // The two records differ only in their target kind, 1 and 7, so the 3 points between the
    // scores of 8 and 5 come from the kind alone.
    Define(1, 3, 4, 1);
    Define(2, 3, 4, 7);
    EXPECT_EQ(PowerScore(5, 1, 4), 4 + 2 + 2);
    EXPECT_EQ(PowerScore(5, 2, 4), 4 + 2 + 2 - 3) << "around the caster";
    EXPECT_EQ(PowerScore(0, 2, 0), 0) << "never below 0";
}

// Over the hundred rolls of Random(100), how many casts go off, fizzle and
// backfire.
TEST_F(SpellFailure, TheOddsOfCastingFizzlingAndBackfiring)
{
    // A third of the failure chance backfires, rounded down: 60 gives 20 backfires and 40 fizzles,
    // 100 gives 33 and 67. For CASTER_KIND_SURE_ITEM the 60 is first halved to 30, and all of that
    // backfires. The three counts in a row add up to 100.
    const struct
    {
        INT32 iFailure, iCasterKind;
        bool fForced, fCanBackfire;
        INT32 iCast, iFizzled, iBackfired;
    } cases[] = {
        {0, CASTER_KIND_ANY, false, true, 100, 0, 0},
        {5, CASTER_KIND_ANY, false, true, 95, 5, 0}, // below 6: no backfire
        {6, CASTER_KIND_ANY, false, true, 94, 4, 2},
        {60, CASTER_KIND_ANY, false, true, 40, 40, 20},
        {60, CASTER_KIND_ANY, false, false, 40, 60, 0}, // a spell that cannot
        {60, CASTER_KIND_SURE_ITEM, false, true, 70, 0, 30},
        {100, CASTER_KIND_ANY, true, true, 0, 0, 100}, // the forced failure
        {100, CASTER_KIND_ANY, false, true, 0, 67, 33},
    };
    for (const auto& c : cases)
    {
        // The adjusted chance must be used for both calls below; passing the raw c.iFailure would
        // leave the item's halving out of the odds.
        const INT32 iFailure = CasterKindFailure(c.iFailure, c.iCasterKind);
        const INT32 iBackfire =
            SpellBackfireChance(iFailure, c.iCasterKind, c.fForced, c.fCanBackfire);
        INT32 counts[4] = {};
        // Trying each roll from 0 to 99 once makes the counts exact percentages and keeps chance
        // out of the test.
        for (INT32 iRoll = 0; iRoll < 100; ++iRoll)
            ++counts[SpellRollOutcome(iFailure, iBackfire, iRoll)];
        EXPECT_EQ(counts[CAST_DONE], c.iCast) << c.iFailure << "/" << c.iCasterKind;
        EXPECT_EQ(counts[CAST_FIZZLED], c.iFizzled) << c.iFailure << "/" << c.iCasterKind;
        EXPECT_EQ(counts[CAST_BACKFIRED], c.iBackfired) << c.iFailure << "/" << c.iCasterKind;
    }
}

// ---- a backfire turns the cast around ---------------------------------------------

class Backfire : public monsters::MonsterWorld
{
  protected:
    // The base world has to stand before a species and a group can be made, and the old table must
    // go before the first Define. A failed ASSERT stops here, so Member is not asked about a null
    // group; the test body is then skipped, but TearDown still runs.
    void SetUp() override
    {
        MonsterWorld::SetUp();
        FreeSpellTables();
        Define(SINGLE, 2, 2, 1);
        Define(GROUP, 2, 2, 4);
        Define(SPHERE, 2, 2, 2);
        Define(STAYS, 2, 2, 3);
        DefineSpecies(7, 2);
        pGroup = CreateGroup(7, 2, Vector3{0, 0, 3000}, false, false, false);
        ASSERT_NE(pGroup, nullptr);
        pMonster = Member(pGroup, 0);
        ASSERT_NE(pMonster, nullptr);
    }
    void TearDown() override
    {
        FreeSpellTables();
        MonsterWorld::TearDown();
    }

    static constexpr INT32 SINGLE = 10;
    static constexpr INT32 GROUP = 11;
    static constexpr INT32 SPHERE = 12;
    static constexpr INT32 STAYS = 3;
    static constexpr INT32 SLOT = 2;

    Source FromMember() const
    {
        Source s;
        SetSourceCharacter(SLOT, &s);
        return s;
    }
    Source FromMonster() const
    {
        Source s;
        SetSourceMonster(pMonster, &s);
        return s;
    }
    // Sources and targets hold signed ids, with BAD_INDEX for none, so the monster's unsigned id
    // is converted once here.
    INT32 Id() const { return INT32(pMonster->uiMonsterID); }

    monsters::PartyOfOne party;
    MonsterGroupEntry* pGroup = nullptr;
    MonsterInfoEntry* pMonster = nullptr;
};

TEST_F(Backfire, CasterAndTargetChangeRoles)
{
    const INT32 iGroup = INT32(pGroup->uiGroupID);
    // The one aimed at becomes the source, and the old caster's side becomes the target at the
    // same breadth: a single spell comes back at one member or monster, a group spell at the whole
    // party or the caster's group. A group target gives its first monster as the new source.
    const struct
    {
        const char* zWhat;
        INT32 iSpell;
        bool fMemberCasts;
        INT32 iTargetType;
        INT32 iSourceType, iSourceChar; // iSourceChar -1: the first monster
        INT32 iNewTargetType;
    } cases[] = {
        {"member at a monster", SINGLE, true, TARGET_TYPE_MONSTER, SOURCE_TYPE_MONSTER, -1,
         TARGET_TYPE_CHAR},
        {"monster at a member", SINGLE, false, TARGET_TYPE_CHAR, SOURCE_TYPE_CHAR, SLOT,
         TARGET_TYPE_MONSTER},
        {"member at a group", GROUP, true, TARGET_TYPE_GROUP, SOURCE_TYPE_MONSTER, -1,
         TARGET_TYPE_PARTY},
        {"monster at the party", GROUP, false, TARGET_TYPE_PARTY, SOURCE_TYPE_CHAR, SLOT,
         TARGET_TYPE_GROUP},
    };
    for (const auto& c : cases)
    {
        Source source = c.fMemberCasts ? FromMember() : FromMonster();
        Target target;
        target.iType = c.iTargetType;
        // Only the field that belongs to the target's type is filled. The others hold BAD_INDEX,
        // so code that reads the wrong one cannot pass by luck.
        target.iChar = c.iTargetType == TARGET_TYPE_CHAR ? SLOT : BAD_INDEX;
        target.iMonsterID = c.iTargetType == TARGET_TYPE_MONSTER ? Id() : BAD_INDEX;
        target.iGroupID = c.iTargetType == TARGET_TYPE_GROUP ? iGroup : BAD_INDEX;
        ASSERT_TRUE(SpellBackfires(c.iSpell, &source, &target)) << c.zWhat;
        EXPECT_EQ(source.iType, c.iSourceType) << c.zWhat;
        EXPECT_EQ(c.iSourceChar >= 0 ? source.iChar : source.iMonsterID,
                  c.iSourceChar >= 0 ? c.iSourceChar : Id())
            << c.zWhat;
        EXPECT_EQ(source.fFromBody, 1) << c.zWhat;
        EXPECT_EQ(target.iType, c.iNewTargetType) << c.zWhat;
        // Picks the id that matches the new type. A party has none, so for it both sides are
        // BAD_INDEX and the type check above does the work.
        const INT32 iNamed = c.iNewTargetType == TARGET_TYPE_CHAR      ? target.iChar
                             : c.iNewTargetType == TARGET_TYPE_MONSTER ? target.iMonsterID
                             : c.iNewTargetType == TARGET_TYPE_GROUP   ? target.iGroupID
                                                                       : BAD_INDEX;
        const INT32 iExpected = c.iNewTargetType == TARGET_TYPE_CHAR      ? SLOT
                                : c.iNewTargetType == TARGET_TYPE_MONSTER ? Id()
                                : c.iNewTargetType == TARGET_TYPE_GROUP   ? iGroup
                                                                          : BAD_INDEX;
        EXPECT_EQ(iNamed, iExpected) << c.zWhat;
    }
}

TEST_F(Backfire, SpheresAndSomeSingleSpellsGoOffAsCast)
{
    for (INT32 iSpell : {SPHERE, STAYS})
    {
        Source source = FromMember();
        Target target;
        target.iType = TARGET_TYPE_MONSTER;
        target.iMonsterID = Id();
        // Copies are taken because SpellBackfires works on both arguments in place; when it
        // returns false it must have left them exactly as they were.
        const Source before = source;
        const Target aimed = target;
        EXPECT_FALSE(SpellBackfires(iSpell, &source, &target)) << iSpell;
        EXPECT_EQ(source, before) << iSpell;
        EXPECT_EQ(target, aimed) << iSpell;
    }
    Source twice = FromMember();
    // A cast turns around at most once. SINGLE would otherwise backfire, so the assertion here
    // comes from the flag already being set.
    twice.fBackfire = 1;
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = Id();
    EXPECT_THROW(SpellBackfires(SINGLE, &twice, &target), fixtures::AssertionFailure);
}
} // namespace failure
} // namespace
