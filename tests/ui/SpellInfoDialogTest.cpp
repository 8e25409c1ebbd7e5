// The spell information page: its lines for spell records the test builds,
// the duration text with its units, singular forms and a unit mismatch
// that is logged, the two spell text databases, the header in the frame
// buffer, and the realm picture stepping by the periods the timer reports.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "InfoDialogSupport.h"
#include "ui/TextDatabase.h"
#include "ui/dialogs/SpellInfoDialog.h"
#include "ui/dialogs/SpellRecordFields.h"

namespace
{
using infotest::Colour;
using infotest::FrameIndex;

// Builds a spell record byte by byte, hands it to SpellInfoDialog through the fake record lookup,
// and compares the lines the dialog produces with ones put together from numbered game texts.
// Page() processes a new dialog for its lines, while the drawing tests call Run and read pixels
// back. The faked timer reports whatever m_flElapsed holds, so a test decides how many animation
// periods have passed.
constexpr UINT32 SPELL = 5;

class SpellInfoDialogTest : public infotest::InfoDialogTest
{
  protected:
    void SetUp() override
    {
        InfoDialogTest::SetUp();
        std::memset(m_spell, 0, sizeof(m_spell));
        const std::u16string name = u"Fire";
        // The record holds the name as two bytes a character, low byte first. The high bytes and
        // the end mark are zeros left by the memset, so this works only for characters below 256.
        for (size_t i = 0; i < name.size(); ++i)
            m_spell[SPELL_FIELD_NAME + 2 * i] = static_cast<UINT8>(name[i]);
        m_fakes.objects.onSpellTableRecordImage = [this](UINT32 uiSpell)
        { return uiSpell == SPELL ? m_spell : nullptr; };
        // The address of m_timer is only a handle. The elapsed fake ignores its argument and reads
        // m_flElapsed anew at each call.
        m_fakes.level.onCreateGameTimer = [this](float, bool)
        { return reinterpret_cast<GameTimer*>(&m_timer); };
        m_fakes.level.onGameTimerElapsedFraction = [this](GameTimer*) { return m_flElapsed; };
    }

    // Stores the value low byte first: 9999 (0x270F) becomes 0F 27 00 00. The cast to unsigned
    // keeps the shifts well defined for negative values.
    void SetInt(UINT32 uiOffset, INT32 iValue)
    {
        for (int i = 0; i < 4; ++i)
            m_spell[uiOffset + i] = static_cast<UINT8>(static_cast<UINT32>(iValue) >> (8 * i));
    }
    // The bonus takes two bytes, low byte first, then come count and sides. SetDice(2, 3, 6) spans
    // 2 + 3 * 1 = 5 to 2 + 3 * 6 = 20, the "5-20" expected below.
    void SetDice(INT16 sBonus, UINT8 ubCount, UINT8 ubSides)
    {
        m_spell[SPELL_FIELD_AMOUNT_DICE] = static_cast<UINT8>(sBonus);
        m_spell[SPELL_FIELD_AMOUNT_DICE + 1] = static_cast<UINT8>(sBonus >> 8);
        m_spell[SPELL_FIELD_AMOUNT_DICE + 2] = ubCount;
        m_spell[SPELL_FIELD_AMOUNT_DICE + 3] = ubSides;
    }
    std::vector<std::u16string> Page()
    {
        SpellInfoDialog dialog(SPELL);
        DialogProcess(&dialog);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(dialog.uiStatus, DIALOG_OK);
        return Lines(dialog.Text);
    }

    UINT8 m_spell[SPELL_RECORD_IMAGE_SIZE];
    int m_timer = 0;
    float m_flElapsed = 0.0f;
};

TEST_F(SpellInfoDialogTest, TheLinesTellClassesTargetsKindRangeAmountAndDuration)
{
    struct Case
    {
        const char* zName;
        std::function<void()> setUp;
        std::vector<std::u16string> lines;
    };
    // Text numbers are not all plain offsets: ranges 0 and 2 give 1307 and 1309, but kinds 4, 6
    // and 10 give 802, 804 and 807.
    const std::vector<Case> cases = {
        {"a damage spell",
         [this]
         {
             m_spell[SPELL_FIELD_CLASS_FLAG_1] = 1;
             m_spell[SPELL_FIELD_CLASS_FLAG_4] = 3;
             SetInt(SPELL_FIELD_TARGET_EXTENT, 1);
             SetInt(SPELL_FIELD_KIND, 4);
             SetInt(SPELL_FIELD_RANGE, 2);
             SetInt(SPELL_FIELD_SHOW_AMOUNT, 1);
             SetDice(2, 3, 6);
             SetInt(SPELL_FIELD_DURATION_BASE, 6);
             SetInt(SPELL_FIELD_DURATION_PER_LEVEL, 2);
         },
         {T(284) + u": " + T(791) + u", " + T(794), T(285) + u": " + T(797),
          T(286) + u": " + T(802) + u" \xFFF3", T(287) + u": " + T(1309),
          T(288) + u": 5-20 " + T(289), T(290) + u": 6 + 2 " + T(291) + T(298)}},
        {"no classes, a fixed amount, permanent",
         [this]
         {
             SetInt(SPELL_FIELD_TARGET_EXTENT, 5);
             SetInt(SPELL_FIELD_KIND, 10);
             SetInt(SPELL_FIELD_SHOW_AMOUNT, 1);
             // Without dice the amount is the single number 5, not a range.
             SetDice(5, 0, 0);
             SetInt(SPELL_FIELD_DURATION_BASE, 9999);
         },
         {T(284) + u": ", T(285) + u": " + T(0), T(286) + u": " + T(807) + u" \xFFF4",
          T(287) + u": " + T(1307), T(288) + u": 5 " + T(289), T(290) + u": " + T(297)}},
        {"an amount not shown, no duration",
         [this]
         {
             // SPELL_FIELD_SHOW_AMOUNT stays 0, so the dice set next give no amount line. Base and
             // per-level durations of 0 drop the duration line too.
             SetInt(SPELL_FIELD_KIND, 6);
             SetDice(5, 1, 4);
         },
         {T(284) + u": ", T(285) + u": " + T(795), T(286) + u": " + T(804) + u" \xFFF0",
          T(287) + u": " + T(1307)}},
    };
    for (const Case& c : cases)
    {
        // Clears what the case before set but keeps the name. This relies on the name ending below
        // byte 60 and the other fields starting at or after it.
        std::memset(m_spell + 60, 0, sizeof(m_spell) - 60);
        c.setUp();
        EXPECT_EQ(Page(), c.lines) << c.zName;
    }
}

TEST_F(SpellInfoDialogTest, DurationsTakeTheirUnitsAndSingularsAndAMismatchIsOnlyLogged)
{
    struct Case
    {
        INT32 iBase;
        INT32 iPerLevel;
        std::u16string text;
    };
    // Values below 30 are shown as they are, 30 to 119 are divided by 6 and those from 120 by 30,
    // fractions dropped: 119 / 6 gives 19, 120 / 30 gives 4. A base of 0 is left out, and the
    // per-level value picks the unit. In the last case 100 / 6 = 16 is printed with the unit of
    // the base 6.
    const std::vector<Case> cases = {
        {9999, 0, T(297)},
        {0, 1, u"1 " + T(292) + T(298)},
        {1, 0, u"1 " + T(292)},
        {6, 2, u"6 + 2 " + T(291) + T(298)},
        {29, 0, u"29 " + T(291)},
        {30, 0, u"5 " + T(293)},
        {119, 0, u"19 " + T(293)},
        {120, 0, u"4 " + T(295)},
        {0, 40, u"6 " + T(293) + T(298)},
        {6, 100, u"6 + 16 " + T(291) + T(298)}, // minutes per level: logged, seconds kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpellDurationText(c.iBase, c.iPerLevel, u"Fire"), c.text)
            << c.iBase << " " << c.iPerLevel;
}

TEST_F(SpellInfoDialogTest, TheEffectAndDescriptionTextsComeFromTheirDatabases)
{
    // Entry numbers are spell numbers, so SPELL + 1 entries are the fewest that reach SPELL.
    std::vector<std::u16string> effects(SPELL + 1), descriptions(SPELL + 1);
    effects[SPELL] = u"Burns.";
    descriptions[SPELL] = u"A hot spell.";
    ASSERT_TRUE(WriteMSGStringFile(SPELL_EFFECT_DATABASE, effects, true));
    ASSERT_TRUE(WriteMSGStringFile(SPELL_DESC_DATABASE, descriptions, true));
    std::vector<std::u16string> lines = Page();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], T(299) + u": Burns.");
    EXPECT_EQ(lines.back(), T(300) + u": A hot spell.");
    // An empty effect text must drop the whole line, its heading included.
    effects[SPELL].clear();
    ASSERT_TRUE(WriteMSGStringFile(SPELL_EFFECT_DATABASE, effects, true));
    lines = Page();
    EXPECT_EQ(lines.back(), T(300) + u": A hot spell.");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::u16string& l) { return l.rfind(T(299), 0) == 0; }),
              0);
}

TEST_F(SpellInfoDialogTest, TheRealmPictureStepsByTheTimersPeriodsAndWraps)
{
    SetInt(SPELL_FIELD_REALM, 0);
    SpellInfoDialog dialog(SPELL);
    auto picture = [&] { return m_host.Pixel(SPELL_INFO_X + 14 + 3, SPELL_INFO_Y + 14 + 3); };
    struct Step
    {
        float flElapsed;
        UINT32 uiFrame;
        bool fDrawn;
    };
    // One dialog runs through all steps, so whole periods add up: 0, then 0 + 1 = 1, 1 + 3 = 4,
    // and 4 + 25 = 29, which wraps to 7. Below one period the picture is not drawn.
    const Step steps[] = {{0.4f, 0, false}, {1.2f, 1, true}, {3.7f, 4, true}, {25.0f, 7, true}};
    for (const Step& s : steps)
    {
        // Wipes the previous picture, so a matching pixel proves that this run drew it.
        m_host.Fill(uitest::BACKGROUND);
        m_flElapsed = s.flElapsed;
        ASSERT_TRUE(Run(dialog));
        EXPECT_EQ(dialog.uiAnimFrame, s.uiFrame) << s.flElapsed;
        if (s.fDrawn)
            EXPECT_EQ(picture(), Colour(FrameIndex(static_cast<INT32>(s.uiFrame)))) << s.flElapsed;
        else
            EXPECT_NE(picture(), Colour(FrameIndex(0))) << s.flElapsed;
    }
}

TEST_F(SpellInfoDialogTest, TheHeaderCentresTheNameOverItsField)
{
    SpellInfoDialog dialog(SPELL);
    ASSERT_TRUE(Run(dialog));
    // Four glyphs for "Fire", centred in a field 231 wide that begins 37 in. At 8 pixels a glyph,
    // (231 - 32) / 2 = 99, so the name starts at 136.
    const INT32 iWidth = 4 * uitest::GLYPH_WIDTH;
    EXPECT_TRUE(GlyphOnWindow(SPELL_INFO_X + (231 - iWidth) / 2 + 37, SPELL_INFO_Y + 18));
    EXPECT_EQ(m_fakes.log.Count("Level.CreateGameTimer"), 1u);
}
} // namespace
