// The party's portraits on the demo level, as the shipped game draws them:
// six faces read back from the frame buffer in their places, a click on a
// portrait selecting its member, the vital statistics opening beside a
// portrait while the button is held on its bars, a wound's splat, and the
// item on the cursor given to a member by a click on its portrait.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSPortraitAnims.h"
#include "mainscreen/MainGameScreen.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "render/Video2.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

// Members fill slots 0 to 5, so of the eight portrait places slots 6 and 7 stay empty for the
// plate checks.
constexpr INT32 PARTY_SIZE = 6;
constexpr INT32 FACE_DX = 20 + 44; // the middle of the demo faces
constexpr INT32 FACE_DY = 36;

constexpr auto& PortraitMouse = e2e::GameScreenMouse;

// Reads one 16-bit pixel under a frame buffer lock. A failed lock returns 0, the value the drawing
// checks treat as nothing drawn, so it fails them instead of passing unnoticed.
UINT16 FramePixel(INT32 x, INT32 y)
{
    UINT32 uiPitch = 0;
    const UINT16* pPixels = LockFrameBuffer(&uiPitch);
    if (pPixels == nullptr)
        return 0;
    // The pitch comes in bytes and the pointer steps in 16-bit pixels, hence the halving: a pitch
    // of 1280 gives 640 pixels a row.
    const UINT16 usPixel = pPixels[y * (uiPitch / 2) + x];
    UnlockFrameBuffer();
    return usPixel;
}

// Even slots stand in the left column, odd ones in the right.
INT32 SlotX(INT32 iSlot)
{
    return (iSlot & 1) != 0 ? 512 : 0;
}

// Two neighbouring slots share a row: 2 and 3 both start at 18 + 85 = 103, 6 and 7 at 18 + 255 =
// 273.
INT32 SlotY(INT32 iSlot)
{
    return 18 + 85 * (iSlot / 2);
}

class DemoPortraits : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
                for (INT32 s = 0; s < PARTY_SIZE; ++s)
                    Member(s);
                // Slot 0 is the starting selection the click tests measure against: selecting has
                // to change it to 3, giving an item has to leave it at 0.
                gStatus.iSelectedCharacter = 0;
                gConfig.uiCurrentLayout = 0;
            },
            &m_fLevel, 3));
    }

    // Runs even when SetUp stopped half way, so the level is left only if it was entered. The
    // fakes outlive the level, and the item and game flags are cleared before the last steps and
    // the shutdown.
    void TearDown() override
    {
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        m_pProps.reset();
        gStatus.fItemInCursor = 0;
        gStatus.fGameStarted = 0;
        m_session.Steps(2);
        m_session.Shutdown();
        // Only entries naming the portraits or the giving of the cursor's item fail the test;
        // others are tolerated and dropped before the base TearDown.
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_TRUE(call.find("MGSPortraits") == std::string::npos &&
                        call.find("GiveCursorItem") == std::string::npos)
                << call;
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    static void Member(INT32 iSlot)
    {
        PCRecord& pc = e2e::MakeDemoMember(iSlot);
        pc.uiExpLevel = 2;
        pc.iPortrait = iSlot * 6; // a different race's face for each
        pc.iRace = iSlot;
        pc.wszName[0] = u'A' + iSlot;
        pc.wszName[1] = 0;
    }

    // An item of the demo database on the mouse cursor.
    static void OnTheCursor(INT32 iItemNo)
    {
        ClearPCItemRecord(&gStatus.CursorItem);
        gStatus.CursorItem.iItemNo = iItemNo;
        gStatus.CursorItem.ubCount = 1;
        gStatus.CursorItem.fIdentified = 1;
        gStatus.fItemInCursor = 1;
    }

    // Compares item numbers only. Number 0 is a real item here, the dagger, so it can't stand for
    // an empty slot.
    static bool Carries(INT32 iSlot, INT32 iItemNo)
    {
        for (const PCItem& item : gStatus.Char[iSlot].CarriedItem)
            if (item.iItemNo == iItemNo)
                return true;
        return false;
    }

    // Moves the pointer and lets a frame pass before the button goes down. The button stays held,
    // so the caller must send the matching up message.
    void Press(UINT32 uiDown, INT32 x, INT32 y)
    {
        PortraitMouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
        PortraitMouse(uiDown, x, y);
        m_session.Steps(2);
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    bool m_fLevel = false;
};

TEST_F(DemoPortraits, SixFacesShowInTheirPlacesAndTheEmptySlotsShowPlates)
{
    std::vector<UINT16> faces;
    for (INT32 s = 0; s < 8; ++s)
        faces.push_back(FramePixel(SlotX(s) + FACE_DX, SlotY(s) + FACE_DY));
    for (INT32 s = 0; s < PARTY_SIZE; ++s)
    {
        EXPECT_NE(faces[s], 0) << "slot " << s << " shows a face";
        EXPECT_EQ(faces[s], faces[0]) << "slot " << s << ": the middle of every face is skin";
    }
    for (INT32 s = PARTY_SIZE; s < 8; ++s)
    {
        EXPECT_NE(faces[s], 0) << "slot " << s << " shows its plate";
        EXPECT_NE(faces[s], faces[0]) << "slot " << s << " has no face";
    }
    // The race's background beside the face differs from member to member.
    EXPECT_NE(FramePixel(SlotX(0) + 24, SlotY(0) + 5), FramePixel(SlotX(2) + 24, SlotY(2) + 5));
}

TEST_F(DemoPortraits, AClickOnAPortraitSelectsItsMember)
{
    const INT32 x = SlotX(3) + 64;
    const INT32 y = SlotY(3) + 40;
    Press(MSG_LBUTTONDOWN, x, y);
    PortraitMouse(MSG_LBUTTONUP, x, y);
    m_session.Steps(2);
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), 3);
}

TEST_F(DemoPortraits, TheVitalStatisticsOpenBesideAPortraitWhileTheBarsAreHeld)
{
    // 116 pixels in lies right of the face, on the bars; the selecting click uses 64.
    const INT32 x = SlotX(0) + 116;
    const INT32 y = SlotY(0) + 40;
    Press(MSG_LBUTTONDOWN, x, y);
    // The field holds the slot whose statistics are open, so 0 means the first member and NO_SLOT
    // means closed.
    EXPECT_EQ(gpMGSV->iVitalsPopup, 0);
    EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_POPUP);
    const MGSVars& v = *gpMGSV;
    EXPECT_EQ(v.iPopupX, 128 + 24) << "beside the column, clear of its bars";
    EXPECT_EQ(v.iPopupHeight, 8 * 18 + 36);
    EXPECT_NE(FramePixel(v.iPopupX + 2, v.iPopupY + 2), 0) << "the pop-up's frame is drawn";
    EXPECT_NE(FramePixel(v.iPopupX + v.iPopupWidth - 3, v.iPopupY + v.iPopupHeight - 3), 0);

    PortraitMouse(MSG_LBUTTONUP, x, y);
    m_session.Steps(2);
    EXPECT_EQ(gpMGSV->iVitalsPopup, NO_SLOT);
    EXPECT_EQ(eMGSOverlay, MGS_OVERLAY_NONE);
}

TEST_F(DemoPortraits, AWoundPlaysItsSplatOverThePortrait)
{
    const INT32 iSlot = 2;
    // The same pixel, (52, 133), is read before, during and after the splat, so this reading must
    // come before the wound.
    const UINT16 usBefore = FramePixel(22 + 30, SlotY(iSlot) + 30);
    WoundCharacter(iSlot, 5, false, false, false, nullptr, false);
    // A reference to the live state, so the loop below sees the flag drop as frames pass.
    const PortraitAnimation& a = MGSPortraitAnimationState(iSlot);
    EXPECT_TRUE(a.fDamageShown);
    EXPECT_EQ(a.iDamageTotal, 5);
    m_session.Steps(2);
    EXPECT_NE(FramePixel(22 + 30, SlotY(iSlot) + 30), usBefore) << "the splat covers the face";
    // The limit of 200 frames turns a splat that never ends into a failure instead of a hang.
    for (INT32 i = 0; i < 200 && a.fDamageShown; ++i)
        m_session.Step();
    EXPECT_FALSE(a.fDamageShown) << "the splat ends";
    m_session.Steps(2);
    EXPECT_EQ(FramePixel(22 + 30, SlotY(iSlot) + 30), usBefore) << "the face again";
}
TEST_F(DemoPortraits, AClickOnAPortraitGivesTheCursorsItemToItsMemberOrTheParty)
{
    constexpr INT32 kPortraitDagger = 0;
    constexpr INT32 kPortraitHelm = 5;
    gStatus.fGameStarted = 1;
    // Both packs are emptied first, so an item found later can only have come from the clicks.
    for (INT32 iSlot : {2, 3})
        for (PCItem& item : gStatus.Char[iSlot].CarriedItem)
            ClearPCItemRecord(&item);
    // Taken before the clicks, the count is also the index where the next party item is expected.
    const UINT32 uiPartyItems = gStatus.uiPartyItemCount;

    // A left click: into the member's pack, and the selection stays.
    OnTheCursor(kPortraitDagger);
    const INT32 x3 = SlotX(3) + 64;
    const INT32 y3 = SlotY(3) + 40;
    Press(MSG_LBUTTONDOWN, x3, y3);
    PortraitMouse(MSG_LBUTTONUP, x3, y3);
    m_session.Steps(2);
    EXPECT_FALSE(gStatus.fItemInCursor) << "the cursor is empty";
    EXPECT_TRUE(Carries(3, kPortraitDagger)) << "the member carries the dagger";
    // This spot selects slot 3 when the cursor is empty, so an unchanged 0 shows that the item
    // took the click.
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), 0) << "giving selects nobody";
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiPartyItems);

    // A right click: the party inventory first.
    OnTheCursor(kPortraitHelm);
    const INT32 x2 = SlotX(2) + 64;
    const INT32 y2 = SlotY(2) + 40;
    Press(MSG_RBUTTONDOWN, x2, y2);
    PortraitMouse(MSG_RBUTTONUP, x2, y2);
    m_session.Steps(2);
    EXPECT_FALSE(gStatus.fItemInCursor);
    EXPECT_FALSE(Carries(2, kPortraitHelm));
    // Fatal on failure, because the next line reads the entry that this growth by one proves to
    // exist.
    ASSERT_EQ(e2e::Copy(gStatus.uiPartyItemCount), uiPartyItems + 1) << "the party took the helm";
    EXPECT_EQ(e2e::Copy(gStatus.PartyItem[uiPartyItems].iItemNo), kPortraitHelm);
    EXPECT_NE(e2e::Copy(gCurrentScreen.iScreenId), REVIEW_CHARACTER_SCREEN)
        << "with an item on the cursor the right click opens no review";
}
} // namespace
