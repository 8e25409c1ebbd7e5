// The monster information page: the lines a monster the test builds shows
// at each step of the party's knowledge, the knowledge itself (lowered for
// a monster that outranks the party, full for the party's own summoned
// creature) and the level class, the range beyond the last category, the
// title in the frame buffer and the page closed by a right click through
// the real input queue.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "InfoDialogSupport.h"
#include "game/MonsterManager.h"
#include "platform/Input.h"
#include "ui/dialogs/MonsterInfoDialog.h"

namespace
{
// Index of the cache slot that SetUp fills with the test's species and TearDown gives back.
constexpr UINT32 SPECIES = 4;
constexpr UINT32 MONSTER_ID = 31;
constexpr UINT32 SKILL_LORE = 21;
constexpr UINT8 MONSTER_TYPE = 7;
constexpr INT32 WARD_SPELL = 12;

// Builds one species and one monster by hand and replaces the combat functions with fakes that
// answer fixed numbers, so each expected line can be worked out from the values below.
class MonsterInfoDialogTest : public infotest::InfoDialogTest
{
  protected:
    void SetUp() override
    {
        InfoDialogTest::SetUp();
        // Zeroed memory matters here: the names are copied without a terminator and rely on the
        // zeros behind them. Memory from calloc has to go back through free, as TearDown does.
        m_pSpecies = static_cast<MonsterDBRecord*>(std::calloc(1, sizeof(MonsterDBRecord)));
        MonsterDBRecord& s = *m_pSpecies;
        const std::u16string name = u"Gnoll";
        std::copy(name.begin(), name.end(), s.zName);
        std::copy(name.begin(), name.end(), s.zGenericName);
        s.ubLevel = 5;
        s.ubType = MONSTER_TYPE;
        s.ubGroupAttack = 3;
        s.uiFixedXP = 12345;
        s.Attack[0].fHasAttack = 1;
        // These three become known one after another: the first at lore 20, the second at 60, the
        // third only for the summoned creature. They show as texts 1330, 1331 and 1332.
        s.Attack[0].ubSpecialAttack[0] = 80;
        s.Attack[0].ubSpecialAttack[1] = 30;
        s.Attack[0].ubSpecialAttack[2] = 6;
        s.Attack[1].ubSpecialAttack[3] = 90; // an attack the species does not have
        for (UINT8 r = 0; r < 6; ++r)
            s.ubResistance[r] = static_cast<UINT8>(r + 1);
        // The slot's former species is kept aside and put back in TearDown.
        m_pSavedSpecies = gXStatus.pMonsterDBCache[SPECIES];
        gXStatus.pMonsterDBCache[SPECIES] = m_pSpecies;
        m_pSavedList = gXStatus.plsMonsterList;
        gXStatus.plsMonsterList = PLCreate();
        m_pMonster = new MonsterInfoEntry();
        MonsterInfoEntry& m = *m_pMonster;
        m.uiMonsterID = MONSTER_ID;
        m.uiSpecies = SPECIES;
        m.fActive = 1;
        m.ubDisposition = 1;
        m.uiHP = 7;
        m.uiHPMax = 20;
        m.uiStamina = 8;
        m.uiStaminaMax = 30;
        // Condition 2 appears as text 848, by the fake below: 840 + 4 * 2 + 0.
        m.uiCondition[2] = 5;
        m.Enchantment[1] = EnchantmentRecord{};
        // Sets the first byte of the record directly. The enchantment then appears on the page as
        // text 921.
        reinterpret_cast<UINT8*>(&m.Enchantment[1])[0] = 1;
        m.SpellEffect[0].fActive = 1;
        m.SpellEffect[0].iSpell = WARD_SPELL;
        // There is no 3D monster: the pointer is really the address of m_distance, and the
        // distance fake below casts it back and reads the float. A test moves the monster by
        // changing m_distance, and code that used the pointer as a Monster would read foreign
        // memory.
        m.p3D = reinterpret_cast<Monster*>(&m_distance);
        PLAdoptAppend(gXStatus.plsMonsterList, m_pMonster);

        m_fakes.combat.onCalcRangeDistance = [](INT32 k)
        {
            // Upper limits of the four range categories. The default distance of 1500 lies above
            // 1000 and below 2000, so it falls in category 1, shown as text 1308. The attack range
            // fake answers 2, shown as 1309.
            const float distances[] = {1000, 2000, 12500, 25000};
            return k >= 0 && k < 4 ? distances[k] : 0.0f;
        };
        m_fakes.combat.onConditionTextNumber = [](UINT32 c, UINT32 t) { return 840 + 4 * c + t; };
        m_fakes.combat.onMonsterMaxAttackRange = [](MonsterInfoEntry*, bool) { return 2; };
        m_row.assign(82, 0);
        m_row[0] = MONSTER_TYPE;
        m_row[1] = 1;
        // Conditions 4 and 9 end up as texts 859 and 879: 840 + 4 * 4 + 3 and 840 + 4 * 9 + 3.
        m_row[2] = 4;
        m_row[6] = 9;
        m_fakes.combat.onMonsterTypeImmunityRow = [this](UINT32 uiType)
        { return uiType == MONSTER_TYPE ? m_row.data() : nullptr; };
        m_fakes.combat.onSpellName = [](UINT32 uiSpell)
        { return uiSpell == WARD_SPELL ? u"Ward" : u""; };
        m_fakes.objects.onMonster3DDistanceToParty = [](Monster* p3D)
        { return *reinterpret_cast<float*>(p3D); };
    }
    void TearDown() override
    {
        // The list goes first, while its entry still exists. It does not free the monster, so the
        // test deletes it afterwards, and the species likewise.
        PLDestroy(gXStatus.plsMonsterList);
        gXStatus.plsMonsterList = m_pSavedList;
        delete m_pMonster;
        gXStatus.pMonsterDBCache[SPECIES] = m_pSavedSpecies;
        std::free(m_pSpecies);
        // The tests write kill counts straight into the global status, and a count left behind
        // would reveal the experience value in a later test.
        std::memset(gStatus.iSpeciesKilled, 0, sizeof(gStatus.iSpeciesKilled));
        InfoDialogTest::TearDown();
    }

    // Takes effect through the party's single member. The species is on the party's average level
    // of 5 by default, so knowledge then equals this value.
    void SetLore(UINT32 uiValue) { Member().Skill[SKILL_LORE].uiCurrent = uiValue; }
    // Opens a new dialog for each call, so it reads the monster and lore as they are now, and
    // destroys it on return, before TearDown counts the open ones.
    std::vector<std::u16string> Page()
    {
        MonsterInfoDialog dialog(MONSTER_ID);
        DialogProcess(&dialog);
        EXPECT_EQ(dialog.uiStatus, DIALOG_OK);
        return Lines(dialog.Text);
    }

    MonsterDBRecord* m_pSpecies = nullptr;
    MonsterDBRecord* m_pSavedSpecies = nullptr;
    PList* m_pSavedList = nullptr;
    MonsterInfoEntry* m_pMonster = nullptr;
    float m_distance = 1500.0f;
    std::vector<UINT8> m_row;
};

TEST_F(MonsterInfoDialogTest, ThePageTellsMoreAsThePartyKnowsMore)
{
    const std::u16string unknown = T(GAME_TEXT_UNKNOWN);
    // Level 5 against a party average of 5 is class 3, shown as text 304. The second line stays
    // unknown in all cases because no kill of the species is recorded.
    const std::u16string always[] = {T(315) + u": 5 (" + T(304) + u")", T(316) + u": " + unknown};
    const std::u16string conditions = T(327) + u": " + T(848);
    const std::u16string spells = T(328) + u": " + T(921) + u", Ward";
    const std::u16string range = T(319) + u": " + T(1308);
    struct Case
    {
        UINT32 uiLore;
        bool fSummoned;
        std::vector<std::u16string> lines;
    };
    const std::vector<Case> cases = {
        {0,
         false,
         {always[0], always[1], T(317) + u": " + unknown + u" / " + unknown,
          T(318) + u": " + unknown + u" / " + unknown, conditions, spells, range}},
        {9,
         false,
         {always[0], always[1], T(317) + u": " + unknown + u" / 20",
          T(318) + u": " + unknown + u" / " + unknown, conditions, spells, range}},
        {20,
         false,
         {always[0], always[1], T(317) + u": 7 / 20", T(318) + u": 8 / 30", conditions, spells,
          range, T(321) + u": " + T(1309), T(323) + u": " + T(1330) + u", ???"}},
        {60,
         false,
         {always[0], always[1], T(317) + u": 7 / 20", T(318) + u": 8 / 30", conditions, spells,
          range, T(321) + u": " + T(1309), T(322) + u": " + T(1600),
          T(323) + u": " + T(1330) + u", " + T(1331) + u", ???",
          T(330) + u": " + T(859) + u", " + T(879) + u", " + T(331), T(309) + u": 2",
          T(310) + u": 3", T(311) + u": 4"}},
        {0,
         true,
         {always[0], always[1], T(317) + u": 7 / 20", T(318) + u": 8 / 30",
          conditions + u", " + T(326), spells, range, T(321) + u": " + T(1309),
          T(322) + u": " + T(1600), T(323) + u": " + T(1330) + u", " + T(1331) + u", " + T(1332),
          T(330) + u": " + T(859) + u", " + T(879) + u", " + T(331), T(308) + u": 1",
          T(309) + u": 2", T(310) + u": 3", T(311) + u": 4", T(312) + u": 5", T(313) + u": 6"}},
    };
    for (const Case& c : cases)
    {
        SetLore(c.uiLore);
        m_pMonster->iSummoned = c.fSummoned ? SUMMONED_FOR_PARTY : 0;
        EXPECT_EQ(Page(), c.lines) << c.uiLore << (c.fSummoned ? " summoned" : "");
    }
}

// Each level above the party's average costs 3 points: level 10 is 5 above, so 40 - 15 = 25, and
// level 6 gives 37. With lore 10 the result would be -5 and is held at 0. A monster below the
// average brings no bonus, so 12 stays 12.
TEST_F(MonsterInfoDialogTest, KnowledgeFallsForAMonsterAboveTheParty)
{
    struct Case
    {
        UINT8 ubLevel;
        UINT32 uiLore;
        INT32 iKnowledge;
    };
    // The party's average level is 5.
    const Case cases[] = {{5, 40, 40}, {10, 40, 25}, {6, 40, 37}, {10, 10, 0}, {3, 12, 12}};
    for (const Case& c : cases)
    {
        m_pSpecies->ubLevel = c.ubLevel;
        SetLore(c.uiLore);
        EXPECT_EQ(MonsterKnowledge(m_pMonster, m_pSpecies), c.iKnowledge)
            << int(c.ubLevel) << " " << c.uiLore;
    }
    // Level 3 and lore 12 are left over from the last case. Being summoned by the party overrides
    // both.
    m_pMonster->iSummoned = SUMMONED_FOR_PARTY;
    EXPECT_EQ(MonsterKnowledge(m_pMonster, m_pSpecies), KNOWLEDGE_SUMMONED);
}

// A monster on the party's average is class 3, and the ends are held at 0 and 6, as levels 1 and
// 20 show. An average of 0 answers 6 whatever the level, even for level 0.
TEST_F(MonsterInfoDialogTest, TheLevelClassIsClampedAndAPartyWithoutLevelsDividesNothing)
{
    struct Case
    {
        INT32 iLevel;
        float flAverage;
        INT32 iClass;
    };
    const Case cases[] = {{5, 5.0f, 3},  {1, 5.0f, 0}, {2, 5.0f, 0}, {4, 5.0f, 2},
                          {20, 5.0f, 6}, {5, 0.0f, 6}, {0, 0.0f, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(MonsterLevelClass(c.iLevel, c.flAverage), c.iClass)
            << c.iLevel << " " << c.flAverage;
}

TEST_F(MonsterInfoDialogTest, AMonsterBeyondTheLastRangeAndANeverKilledOneShowTheirTexts)
{
    // Beyond 25000, the last category limit of the fake, so text 320 takes the place of a
    // category.
    m_distance = 30000.0f;
    // One kill is not enough to reveal the experience value. The second kill below brings out the
    // species' 12345, written with a thousands comma.
    gStatus.iSpeciesKilled[SPECIES] = 1;
    std::vector<std::u16string> lines = Page();
    EXPECT_NE(std::find(lines.begin(), lines.end(), T(319) + u": " + T(320)), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), T(316) + u": " + T(GAME_TEXT_UNKNOWN)),
              lines.end());
    gStatus.iSpeciesKilled[SPECIES] = 2;
    lines = Page();
    EXPECT_NE(std::find(lines.begin(), lines.end(), T(316) + u": 12,345"), lines.end());
}

TEST_F(MonsterInfoDialogTest, ThePageIsDrawnWithItsTitleAndARightClickClosesIt)
{
    MonsterInfoDialog dialog(MONSTER_ID);
    ASSERT_TRUE(Run(dialog));
    // "Gnoll": five glyphs centred over the title field.
    const INT32 iWidth = 5 * uitest::GLYPH_WIDTH;
    // The helper also wants the pixels left of and above this point in the tile colour, so a title
    // shifted by one pixel would fail.
    EXPECT_TRUE(GlyphOnWindow(MONSTER_INFO_X + (274 - iWidth) / 2 + 14, MONSTER_INFO_Y + 17));
    EXPECT_TRUE(GlyphOnWindow(MONSTER_INFO_X + 17, MONSTER_INFO_Y + 38)) << "the first line";
    // The click lands inside the page, away from its edges. The dialog lives on the stack, so
    // fOpen can still be read after it has closed.
    ClickIn(dialog, MONSTER_INFO_X + 100, MONSTER_INFO_Y + 100, true);
    EXPECT_FALSE(dialog.fOpen);
}
} // namespace
