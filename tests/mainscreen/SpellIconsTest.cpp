// The active-spell icon strips: where the icons of a party with three
// lasting effects sit, the combat strips in and out of combat, the help
// text of a hovered icon as its duration runs down, and an effect whose
// spell has no icon.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "MainScreenTestSupport.h"
#include "combat/Combat.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSSpellIcons.h"
#include "objects/SpellTable.h"
#include "platform/Input.h"
#include "ui/RegionManager.h"

namespace
{
using mstest::MainScreenTest;

// Large enough to index every spell number the tests use, the highest being 93.
constexpr UINT32 SPELL_SLOTS = 150;

// The three values that Set spreads over a table entry.
struct Effect
{
    INT32 iSpell;
    INT32 iPower;
    UINT32 uiDuration;
};

// Gives the strips what they read: solid images for the icons, a small spell table with three
// names, the two help text formats and an empty party effect table. The tests then fill effect
// entries, rebuild a strip, and look at its icons, regions and help text.
class SpellIcons : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        std::vector<INT32> images;
        // This range covers the image numbers the tests expect on the strips, from 210 to 222.
        for (INT32 i = 209; i <= 227; ++i)
            images.push_back(i);
        mstest::WriteSolidImages(m_dir, images, 1);
        // Any table already there is released before the pointer is overwritten. The new one is
        // released by the same call in TearDown, so it must come from calloc.
        FreeSpellTables();
        s_pSpellTable =
            static_cast<SpellTableRecord*>(std::calloc(SPELL_SLOTS, sizeof(SpellTableRecord)));
        s_uiSpellCount = SPELL_SLOTS;
        Name(33, u"Bless");
        Name(64, u"Detect");
        Name(8, u"Shield");
        // One format shows power and duration, the other power alone. The expected help texts
        // below tell which strip uses which.
        SetText(1948, u"power %d, %d turns left");
        SetText(1949, u"power %d");
        std::memset(gStatus.PartySpellEffect, 0, sizeof(gStatus.PartySpellEffect));
        ASSERT_TRUE(MGSCreateSpellIconPanels());
    }
    void TearDown() override
    {
        MGSDestroySpellIconPanels();
        FreeSpellTables();
        // gpCombat may point at m_combat, a member of this fixture, and must not outlive it.
        gpCombat = nullptr;
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    static void Name(INT32 iSpell, const std::u16string& name)
    {
        // The terminator is not copied. The table came zeroed from calloc, so the unit after the
        // name is already 0.
        std::memcpy(s_pSpellTable[iSpell].awcName, name.data(), name.size() * sizeof(char16_t));
    }
    void SetText(UINT32 uiText, const char16_t* wz)
    {
        // The string is stored first and its pointer taken afterwards, since the assignment may
        // move the characters.
        m_texts[uiText] = wz;
        m_textPointers[uiText] = m_texts[uiText].data();
    }
    // Value 0 carries the power and value 2 the duration, the two numbers the help text prints.
    // Value 1 is left as it was.
    static void Set(SpellEffectEntry* pTable, UINT32 i, const Effect& e)
    {
        pTable[i].fActive = 1;
        pTable[i].iSpell = e.iSpell;
        pTable[i].iValue[0] = e.iPower;
        pTable[i].iValue[2] = static_cast<INT32>(e.uiDuration);
    }
    struct Icon
    {
        INT32 x1, y1, x2, y2, iImage;
        UINT32 uiRegion;
    };
    // A lookup that fails marks the test as failed and returns an all-zero icon, so the checks
    // after it still run.
    static Icon IconAt(INT32 iStrip, INT32 n)
    {
        Icon icon{};
        EXPECT_TRUE(MGSSpellIconRect(iStrip, n, &icon.x1, &icon.y1, &icon.x2, &icon.y2,
                                     &icon.iImage, &icon.uiRegion));
        return icon;
    }
    // Calls the region's callback directly with a mouse move. The entering and leaving flags are
    // cleared first, so that uiFlags alone decides which of them the callback sees; the region's
    // other flags stay.
    static bool Hover(UINT32 uiRegion, UINT32 uiFlags)
    {
        ScreenRegion* pRegion = GetRegion(uiRegion);
        pRegion->flags = (pRegion->flags & ~(REGION_ENTERING | REGION_LEAVING)) | uiFlags;
        InputEvent move{};
        move.usType = MOUSE_POS;
        return pRegion->callback(&move, pRegion);
    }
    // No help text and an empty one both give an empty string.
    static std::u16string Help()
    {
        const WCHAR16* wz = GetHelpText();
        return wz != nullptr ? std::u16string(wz) : std::u16string();
    }
    CombatState m_combat;
};

TEST_F(SpellIcons, APartyWithThreeEffectsShowsThemFromTheRightEdgeInTableOrder)
{
    // Entries 1, 4 and 7 are active; the gaps take no place in the strip.
    Set(gStatus.PartySpellEffect, 1, {33, 3, 20});
    Set(gStatus.PartySpellEffect, 4, {64, 5, 9999});
    Set(gStatus.PartySpellEffect, 7, {8, 2, 6});
    MGSRebuildPartySpellIcons();
    ASSERT_EQ(MGSSpellIconCount(SPELL_STRIP_PARTY), 3);
    // Icons stand 19 apart and are filled from the right: the first ends at 413 + 227 = 640, and
    // the next two start 19 and 38 further left. The regions count down with them, 213, 212, 211.
    const Icon expected[3] = {
        {413 + 209, 0, 413 + 227, 18, 210, 213},
        {413 + 190, 0, 413 + 208, 18, 217, 212},
        {413 + 171, 0, 413 + 189, 18, 213, 211},
    };
    for (INT32 n = 0; n < 3; ++n)
    {
        SCOPED_TRACE(n);
        const Icon icon = IconAt(SPELL_STRIP_PARTY, n);
        EXPECT_EQ(icon.x1, expected[n].x1);
        EXPECT_EQ(icon.x2, expected[n].x2);
        EXPECT_EQ(icon.y2, expected[n].y2);
        EXPECT_EQ(icon.iImage, expected[n].iImage);
        EXPECT_EQ(icon.uiRegion, expected[n].uiRegion);
        EXPECT_FALSE(RegionHasFlags(icon.uiRegion, REGION_DISABLED));
    }
    EXPECT_TRUE(RegionHasFlags(210, REGION_DISABLED)) << "no fourth icon";
    // The rightmost icon was drawn into the frame buffer (frame 0 is colour 100).
    EXPECT_NE(Pixel(413 + 215, 8), 0);

    // Ending one effect and rebuilding closes the row up.
    gStatus.PartySpellEffect[4].fActive = 0;
    MGSRebuildPartySpellIcons();
    ASSERT_EQ(MGSSpellIconCount(SPELL_STRIP_PARTY), 2);
    // Image 213 belongs to the third effect. It moves from place 2 to place 1 when the middle one
    // ends, so region 211, which it held before, is switched off.
    EXPECT_EQ(IconAt(SPELL_STRIP_PARTY, 1).iImage, 213);
    EXPECT_TRUE(RegionHasFlags(211, REGION_DISABLED));
}

TEST_F(SpellIcons, NinePartyEffectsReachFromX470AndLeaveTheFirstRegionsUnused)
{
    // Nine spells that each have a party icon. The last starts at 640 - 18 - 8 * 19 = 470 and the
    // regions run from 213 down to 205, so 202 to 204 stay disabled.
    const INT32 spells[9] = {2, 8, 17, 20, 26, 32, 33, 40, 45};
    for (UINT32 i = 0; i < 9; ++i)
        Set(gStatus.PartySpellEffect, i, {spells[i], 1, 10});
    MGSRebuildPartySpellIcons();
    ASSERT_EQ(MGSSpellIconCount(SPELL_STRIP_PARTY), 9);
    EXPECT_EQ(IconAt(SPELL_STRIP_PARTY, 8).x1, 470);
    EXPECT_EQ(IconAt(SPELL_STRIP_PARTY, 0).x2, 640);
    for (UINT32 r = 202; r <= 204; ++r)
        EXPECT_TRUE(RegionHasFlags(r, REGION_DISABLED)) << r;
}

TEST_F(SpellIcons, AnEffectWhoseSpellHasNoIconIsSkipped)
{
    Set(gStatus.PartySpellEffect, 0, {1, 1, 10}); // spell 1 has no party icon
    Set(gStatus.PartySpellEffect, 1, {33, 1, 10});
    MGSRebuildPartySpellIcons();
    ASSERT_EQ(MGSSpellIconCount(SPELL_STRIP_PARTY), 1);
    // Image 210 is the icon of spell 33, so the skipped entry leaves no empty place before it.
    EXPECT_EQ(IconAt(SPELL_STRIP_PARTY, 0).iImage, 210);
}

TEST_F(SpellIcons, HoverNamesTheSpellItsPowerAndTheTurnsLeft)
{
    // The effect sits in table entry 2, but as the one icon of the strip it gets the rightmost
    // region, 213.
    Set(gStatus.PartySpellEffect, 2, {33, 3, 20});
    MGSRebuildPartySpellIcons();
    EXPECT_TRUE(Hover(213, REGION_ENTERING));
    EXPECT_EQ(Help(), u"Bless: power 3, 20 turns left");
    // A move without change keeps the text; a tick down rebuilds it.
    SetHelpText(u"kept");
    // The marker text would be gone had the callback set the help text again.
    EXPECT_FALSE(Hover(213, 0));
    EXPECT_EQ(Help(), u"kept");
    // The duration is changed in the table alone, without rebuilding the strip, so the callback
    // has to notice it by reading the entry again.
    gStatus.PartySpellEffect[2].iValue[2] = 19;
    EXPECT_FALSE(Hover(213, 0));
    EXPECT_EQ(Help(), u"Bless: power 3, 19 turns left");
    EXPECT_TRUE(Hover(213, REGION_LEAVING));
    // Clicks do nothing.
    ScreenRegion* pRegion = GetRegion(213);
    InputEvent click{};
    click.usType = LEFT_BUTTON_DOWN;
    EXPECT_FALSE(pRegion->callback(&click, pRegion));
}

TEST_F(SpellIcons, CombatStripsHoldAreaEffectsAndWardsOnlyInCombat)
{
    gpCombat = &m_combat;
    Set(m_combat.EffectsA, 0, {76, 4, 3});
    Set(m_combat.EffectsA, 3, {80, 2, 3});
    Set(m_combat.EffectsB, 5, {93, 6, 5});

    // The effects are in place and gpCombat is set, so the combat mode alone is what keeps the
    // strips empty.
    gXStatus.fCombatMode = 0;
    MGSRebuildCombatSpellIcons();
    EXPECT_EQ(MGSSpellIconCount(SPELL_STRIP_AREA), 0);
    EXPECT_EQ(MGSSpellIconCount(SPELL_STRIP_WARDS), 0);
    // The event is null, so out of combat the callback has to answer before it reads it.
    EXPECT_FALSE(MGSAreaSpellIconCallback(nullptr, GetRegion(214)));

    gXStatus.fCombatMode = 1;
    MGSRebuildCombatSpellIcons();
    ASSERT_EQ(MGSSpellIconCount(SPELL_STRIP_AREA), 2);
    ASSERT_EQ(MGSSpellIconCount(SPELL_STRIP_WARDS), 1);
    const Icon first = IconAt(SPELL_STRIP_AREA, 0);
    const Icon second = IconAt(SPELL_STRIP_AREA, 1);
    // The area strip grows to the right, 129 and then 150, with regions counting up from 214.
    // Table entries 0 and 3 take neighbouring places.
    EXPECT_EQ(first.x1, 129);
    EXPECT_EQ(first.uiRegion, 214u);
    EXPECT_EQ(second.x1, 150);
    EXPECT_EQ(second.uiRegion, 215u);
    const Icon ward = IconAt(SPELL_STRIP_WARDS, 0);
    // 386 + 105 = 491, so a ward's icon is 20 wide up to 511.
    EXPECT_EQ(ward.x1, 386 + 105);
    EXPECT_EQ(ward.x2, 511);
    EXPECT_EQ(ward.uiRegion, 228u);
    EXPECT_EQ(ward.iImage, 222);
    EXPECT_TRUE(Hover(215, REGION_ENTERING));
    // Spell 80 was given no name, so its zeroed record prints nothing before the colon.
    EXPECT_EQ(Help(), u": power 2") << "the area strip shows no duration";

    // Leaving combat empties both strips at the next rebuild.
    gXStatus.fCombatMode = 0;
    MGSRebuildCombatSpellIcons();
    EXPECT_EQ(MGSSpellIconCount(SPELL_STRIP_AREA), 0);
    EXPECT_TRUE(RegionHasFlags(214, REGION_DISABLED));
    EXPECT_TRUE(RegionHasFlags(228, REGION_DISABLED));
}
} // namespace
