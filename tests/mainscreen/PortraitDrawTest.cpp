// The portraits as drawn: the face mirrored by its facing, the skull once a
// member died, the pop-ups beside a portrait (their place, their width and
// the long combined list), and the damage splats and spell bursts on their
// 100 ms clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainScreenTestSupport.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "mainscreen/MGSInterface.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSParts.h"
#include "mainscreen/MGSPopups.h"
#include "mainscreen/MGSPortraitAnims.h"
#include "mainscreen/MGSPortraits.h"
#include "platform/Clock.h"
#include "render/Video2.h"

namespace
{
using mstest::MainScreenTest;

// Draws portraits, pop-ups and animations on a test screen and checks them in three ways: by the
// logged arguments of the face draws, by single pixels, and by the state the interface keeps.
// Slots alternate between a left and a right column, 85 pixels apart from row to row. Animation
// tests start a splat or burst and then move the clock by hand through Tick, so the frame reached
// depends only on the milliseconds given. Tests clear the log before a draw whose calls they
// count.
template <typename T> T Copy(T value)
{
    return value;
}

// Six living members with empty equipment, no open pop-up and nothing under the mouse. Slots 6 and
// 7 are left out, so a test that needs one of them sets its occupied flag itself.
class PortraitDraw : public MainScreenTest
{
  protected:
    void SetUp() override
    {
        MainScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        mstest::WriteSolidImages(m_dir, mstest::PortraitImages(), mstest::PORTRAIT_IMAGE_FRAMES);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        for (INT32 s = 0; s < 6; ++s)
        {
            PartyXChar(s)->fOccupied = 1;
            PCRecord* pPC = PartyPC(s);
            // Comes before the fields below, so that the values set there are the ones that stand.
            InitBlankCharacter(pPC);
            for (PCItem& item : pPC->EquippedItem)
                ClearPCItemRecord(&item);
            pPC->uiHPMax = pPC->uiHP = 20;
            pPC->uiStaminaMax = pPC->uiStamina = 30;
            // Portrait number and slot are the same here, which is why the first and last logged
            // arguments of a face draw agree.
            pPC->iPortrait = s;
            pPC->wszName[0] = u'A' + s;
        }
        gStatus.iSelectedCharacter = 0;
        gXStatus = {};
        gMGSModes = {};
        MGSVars& v = *gpMGSV;
        v.iOpenSubmenu = -1;
        v.iVitalsPopup = v.iConditionPopup = v.iEnchantmentPopup = v.iStatusPopup = NO_SLOT;
        v.iActionPanelSlot = NO_SLOT;
        v.iHoverConditionJewel = v.iHoverEnchantmentJewel = v.iHoverStats = NO_SLOT;
        v.iHoverWeapon = v.iHoverActionIcon = NO_SLOT;
        v.uiLayout = LAYOUT_PORTRAITS;
        MGSCreatePortraits();
    }
    void TearDown() override
    {
        MGSReleasePortraits();
        FreeStatusChars(&gStatus);
        gXStatus = {};
        MainScreenTest::TearDown();
    }
    // The screen's clock moves on and the animations take their step.
    void Tick(UINT32 uiMilliseconds)
    {
        // The order matters: the clock advances, its timer procedure runs, and only then do the
        // animations look at the time.
        m_clock.Advance(uiMilliseconds);
        ClockTimerProc();
        MGSTickPortraitAnimations();
    }
    // The arguments of the face draws, in order.
    std::vector<std::string> FaceDraws() const
    {
        return m_fakes.log.Arguments("Conversation.DrawPCPortrait");
    }
};

// Flag 4096 is the mirroring: 4098 is 4096 + 2, while a face drawn as it is has 2 alone. Facing 1
// is mirrored on the left and facing 2 on the right, so the same facing gives different flags in
// the two columns. The face lies 20 pixels into its column, at 20 or 512 + 20 = 532.
TEST_F(PortraitDraw, TheFaceIsMirroredByItsFacingAndTheDeadShowTheirSkull)
{
    m_fakes.frontEnd.onPortraitFacing = [](INT32 iPortrait) { return iPortrait == 0 ? 1 : 2; };
    struct Case
    {
        INT32 iSlot;
        const char* zArguments; // portrait, x, y, flags, with the face, slot
    };
    const Case cases[] = {
        {0, "0 20 18 4098 true 0"},  // facing 1 is mirrored in the left column
        {1, "1 532 18 4098 true 1"}, // facing 2 in the right one
        {2, "2 20 103 2 true 2"},    // facing 2 on the left stays as drawn
    };
    for (const Case& c : cases)
    {
        m_fakes.log.Clear();
        MGSDrawPortrait(c.iSlot, false, true, true);
        ASSERT_EQ(FaceDraws().size(), 1u) << c.iSlot;
        EXPECT_EQ(FaceDraws()[0], c.zArguments) << c.iSlot;
    }
    m_fakes.log.Clear();
    // With no damage animation running, zero hit points bring the skull at once; compare the
    // killing hit further down, where the face stays for some frames.
    PartyPC(3)->uiHP = 0;
    MGSDrawPortrait(3, false, true, true);
    EXPECT_TRUE(FaceDraws().empty()) << "a dead member shows the skull";
    EXPECT_NE(Pixel(532, 103), 0) << "the skull is drawn in the face's place";
}

TEST_F(PortraitDraw, AnEmptySlotShowsItsPlateAndTheWideLayoutOnlyTheBars)
{
    PartyXChar(7)->fOccupied = 0;
    MGSDrawPortrait(7, false, true, true);
    EXPECT_NE(Pixel(532, 273), 0) << "the empty plate";
    EXPECT_TRUE(FaceDraws().empty());

    // In this layout a portrait that has not slid out is shifted left by 105 pixels, so the face
    // goes from x 20 to -85.
    gpMGSV->uiLayout = LAYOUT_SLIDING;
    m_fakes.log.Clear();
    MGSDrawPortrait(0, false, true, true);
    EXPECT_EQ(FaceDraws().size(), 1u);
    EXPECT_EQ(FaceDraws()[0].substr(0, 10), "0 -85 18 2") << "the face lies off the screen's edge";
    EXPECT_NE(Pixel(0 + 6, 18 + 23), 0) << "the bars show at the edge";
}

// The height is 18 a row plus 36, so 8 rows give 180. The width comes out as a multiple of 6 with
// room for the frame: 40 becomes 60 and 13 becomes 36. For slot 6, 216 pixels have to end at 358,
// which puts the top at 142. On the right the pop-up's right edge touches 512, so its x depends on
// its width.
TEST_F(PortraitDraw, PopupsKeepInsideTheViewAndGrowInSteps)
{
    struct Case
    {
        INT32 iSlot;
        INT32 iRows;
        INT32 iWidth;
        INT32 iTop; // the viewport's top
        INT32 x, y, iPopupWidth, iPopupHeight;
    };
    const Case cases[] = {
        // A slot of the top row is pushed down to the view's top.
        {0, 8, 40, 18, 128, 18, 60, 180},
        // One whose bottom would pass 358 ends there.
        {6, 10, 40, 18, 128, 358 - 216, 60, 216},
        // A right-column slot lies left of its portrait.
        {3, 1, 13, 18, 512 - 36, 85 - 27 + 60, 36, 54},
    };
    PartyXChar(6)->fOccupied = 1;
    for (const Case& c : cases)
    {
        gpMGSV->iViewport = 0;
        MGSOpenPopup(c.iSlot, c.iRows, c.iWidth);
        const MGSVars& v = *gpMGSV;
        EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_POPUP);
        EXPECT_EQ(v.iPopupWidth % 6, 0) << c.iSlot;
        EXPECT_EQ(v.iPopupWidth, c.iPopupWidth) << c.iSlot;
        EXPECT_EQ(v.iPopupHeight, c.iPopupHeight) << c.iSlot;
        EXPECT_EQ(v.iPopupX, c.x) << c.iSlot;
        // The top-row case is compared with the live viewport, since that is the limit it is
        // pushed down to.
        if (c.iSlot == 0)
            EXPECT_EQ(v.iPopupY, GetViewportRect().y0);
        else
            EXPECT_EQ(v.iPopupY, c.y) << c.iSlot;
        EXPECT_EQ(v.iPopupRowsY, v.iPopupY + 30);
        MGSClosePopup();
    }
}

// Nineteen conditions and three enchantments make 22 entries, yet the height stays at 20 rows, 396
// pixels. A short list takes one row for each entry.
TEST_F(PortraitDraw, AStatusListOfMoreThanTwentyShowsNineteenLinesAndTheClosingRow)
{
    PCRecord* pPC = PartyPC(2);
    for (UINT32 c = 1; c <= 19; ++c)
        pPC->uiCondition[c] = 5;
    for (UINT32 e = 1; e <= 3; ++e)
        pPC->Enchantment[e].uiStrength = 2;
    MGSShowStatusPopup(2);
    EXPECT_EQ(gpMGSV->iPopupHeight, 18 * 20 + 36);

    pPC->Enchantment[2].uiStrength = pPC->Enchantment[3].uiStrength = 0;
    for (UINT32 c = 3; c <= 19; ++c)
        pPC->uiCondition[c] = 0;
    // Opened without closing the previous pop-up, so the height must be worked out anew from the
    // three entries left.
    MGSShowStatusPopup(2);
    EXPECT_EQ(gpMGSV->iPopupHeight, 18 * 3 + 36) << "two conditions and one enchantment";
    MGSShowVitalsPopup(2);
    EXPECT_EQ(gpMGSV->iPopupHeight, 18 * 8 + 36);
    EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_POPUP) << "one pop-up at a time: the last one";
}

TEST_F(PortraitDraw, HitsInARowShowOneSplatWithTheirSumThatRestarts)
{
    MGSPortraitDamage(1, 3);
    // A reference to the live state, so the checks below see each later hit and tick without
    // fetching it again.
    const PortraitAnimation& a = MGSPortraitAnimationState(1);
    EXPECT_TRUE(a.fDamageShown);
    EXPECT_EQ(a.iDamageLastFrame, SPLAT_WOUND_FRAMES);
    const INT32 iImage = a.ubSplatImage;
    EXPECT_TRUE(iImage == 144 || iImage == 145);
    for (INT32 i = 0; i < 3; ++i)
    {
        Tick(100);
    }
    EXPECT_EQ(a.iDamageFrame, 3);
    // The total grows from 3 to 7 and then 12, because the first splat is still running when these
    // hits land.
    MGSPortraitDamage(1, 4);
    MGSPortraitDamage(1, 5);
    EXPECT_EQ(a.iDamageTotal, 12);
    EXPECT_EQ(a.iDamageFrame, 0) << "each hit restarts the splat";
    Tick(50);
    EXPECT_EQ(a.iDamageFrame, 0) << "frames move on every 100 ms";
    // Counting from frame 0, this many steps reach the last frame, where the splat ends; no skull
    // may follow a mere wound.
    for (INT32 i = 0; i < SPLAT_WOUND_FRAMES; ++i)
    {
        Tick(100);
    }
    EXPECT_FALSE(a.fDamageShown);
    EXPECT_FALSE(a.fShowSkull);
}

TEST_F(PortraitDraw, AKillingHitBecomesTheDeathSplatAndTheFaceTurnsToTheSkull)
{
    MGSPortraitDamage(0, 5);
    const PortraitAnimation& a = MGSPortraitAnimationState(0);
    // The hit points have to be 0 before the hit is reported, since that is how the splat is known
    // to be a killing one.
    PartyPC(0)->uiHP = 0;
    MGSPortraitDamage(0, 15);
    EXPECT_TRUE(a.fDamageKills);
    EXPECT_EQ(a.iDamageLastFrame, SPLAT_DEATH_FRAMES);
    // Stops one step short of the skull frame, so that the next single Tick crosses it.
    for (INT32 i = 0; i < SPLAT_SKULL_FRAME - 1; ++i)
    {
        Tick(100);
    }
    EXPECT_TRUE(MGSPortraitFaceStillShown(0));
    m_fakes.log.Clear();
    MGSDrawPortrait(0, false, true, true);
    EXPECT_EQ(FaceDraws().size(), 1u) << "the face until the skull frame";
    Tick(100);
    EXPECT_TRUE(a.fShowSkull);
    m_fakes.log.Clear();
    MGSDrawPortrait(0, false, true, true);
    EXPECT_TRUE(FaceDraws().empty()) << "from the skull frame on the skull";
    for (INT32 i = 0; i < SPLAT_DEATH_FRAMES; ++i)
    {
        Tick(100);
    }
    EXPECT_FALSE(a.fDamageShown);
    EXPECT_TRUE(a.fShowSkull) << "the skull stays";
}

// The effect that comes second starts at frame -1 and enters one tick late, so burst and splat
// stay a frame apart: after 100 ms the splat is at 0 and the burst at 1.
TEST_F(PortraitDraw, ASpellAndAWoundTogetherTakeTurnsAndRestingHidesSplats)
{
    MGSPortraitSpell(4, 0, true, 0);
    const PortraitAnimation& a = MGSPortraitAnimationState(4);
    EXPECT_EQ(a.iSpellImage, 171);
    EXPECT_EQ(a.iSpellFrame, 0);
    EXPECT_EQ(a.iSpellFrameCount, 31 - 0) << "the image's frames";
    MGSPortraitDamage(4, 2);
    EXPECT_EQ(a.iDamageFrame, -1) << "the later one waits a tick";
    Tick(100);
    EXPECT_EQ(a.iDamageFrame, 0);
    EXPECT_EQ(a.iSpellFrame, 1);

    EXPECT_EQ(MGSSpellBurstImage(5, false), 182);
    EXPECT_EQ(MGSSpellBurstImage(7, true), 170) << "a realm without a burst";

    // While the party rests a hit starts no animation at all.
    gXStatus.fResting = 1;
    MGSPortraitDamage(5, 3);
    EXPECT_FALSE(MGSPortraitAnimationState(5).fDamageShown);
}
} // namespace
