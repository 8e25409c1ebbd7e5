// The use-item panel in the running game over the demo level: a member
// carrying healing draughts opens the panel with the use-item button, clicks
// the draught's line and drinks it, and the repeat-item key drinks another;
// the list follows the inventory when the items move under it. The review
// screen's use button hands an item to the panel, which uses it as soon as
// the main game screen is back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "Screenshots.h"
#include "combat/CombatActions.h"
#include "demo/DemoLevel.h"
#include "fixtures/ServiceFakes.h"
#include "game/CharacterRecord.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSButtons.h"
#include "mainscreen/MGSLayout.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MGSUseItem.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/StoryEvents.h"
#include "platform/Input.h"
#include "screens/ReviewCharScreen.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kUseTestSlot = 0;
constexpr INT32 kUseTestDraught = 6;
constexpr INT32 kUseTestHerbs = 347;
constexpr INT32 kUseTestButton = 3;
constexpr INT32 kUseTestProfession = 4;
constexpr INT32 kUseTestPotionSkill = 20;
constexpr INT32 kUseTestSteps = 200;
constexpr UINT32 kUseTestWounded = 10;
constexpr INT32 kUseTestRestX = 630;
constexpr INT32 kUseTestRestY = 470;
constexpr INT32 kUseTestRepeatItemKey = 'U';
// The review screen: its use button in the bar, the first carried slot and
// the first visible slot of the party inventory.
constexpr INT32 kUseTestReviewUseX = 132 + 22;
constexpr INT32 kUseTestReviewBarY = 465;
constexpr INT32 kUseTestCarried0X = 34;
constexpr INT32 kUseTestCarried0Y = 219;
constexpr INT32 kUseTestParty0X = 535;
constexpr INT32 kUseTestParty0Y = 219;
// The portrait region of party slot 0.
constexpr UINT32 kUseTestPortraitRegion = 36;

constexpr auto& UseMouse = e2e::GameScreenMouse;

void PutItem(PCItem* pItem, INT32 iItemNo, UINT8 ubCount)
{
    ClearPCItemRecord(pItem);
    pItem->iItemNo = iItemNo;
    pItem->ubCount = ubCount;
    pItem->fIdentified = 1;
}

std::u16string LineText(UINT32 uiLine)
{
    const TextLine& line = MGSTextLine(2, uiLine);
    return line.wString != nullptr ? std::u16string(line.wString) : std::u16string();
}

class UseItemPanel : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        ASSERT_NO_FATAL_FAILURE(e2e::EnterDemoLevel(
            m_session,
            [&]
            {
                m_pProps = std::make_unique<fixtures::ServiceFakes>(true);
                gStatus.XChar[kUseTestSlot].fOccupied = 1;
                PCRecord& pc = gStatus.Char[kUseTestSlot];
                InitBlankCharacter(&pc);
                pc.uiExpLevel = 3;
                pc.iProfession = kUseTestProfession;
                pc.iRace = 0;
                // Practised with potions, so that a draught rarely fails.
                pc.Skill[kUseTestPotionSkill].uiBase = pc.Skill[kUseTestPotionSkill].uiCurrent =
                    100;
                pc.uiHPMax = 40;
                pc.uiHP = kUseTestWounded;
                pc.uiStamina = pc.uiStaminaMax = 40;
                for (PCItem& item : pc.EquippedItem)
                    ClearPCItemRecord(&item);
                for (PCItem& item : pc.CarriedItem)
                    ClearPCItemRecord(&item);
                gStatus.uiPartyItemCount = 0;
                gStatus.iSelectedCharacter = kUseTestSlot;
            },
            &m_fLevel, 2));
    }

    void TearDown() override
    {
        m_random.reset();
        if (m_fLevel)
            e2e::LeaveDemoLevel(m_session);
        EXPECT_FALSE(gXStatus.fItemSelectMode) << "leaving the screen closes the panel";
        gStatus.fGameStarted = 0;
        m_pProps.reset();
        m_session.Steps(2);
        m_session.Shutdown();
        for (const std::string& call : m_builtButNotBuilt)
            EXPECT_EQ(call.find("UseItem"), std::string::npos) << call;
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    void Click(INT32 x, INT32 y)
    {
        UseMouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
        UseMouse(MSG_MOUSEMOVE, x, y + 1);
        m_session.Step();
        UseMouse(MSG_LBUTTONDOWN, x, y + 1);
        m_session.Step();
        UseMouse(MSG_LBUTTONUP, x, y + 1);
        m_session.Step();
        UseMouse(MSG_MOUSEMOVE, kUseTestRestX, kUseTestRestY);
        m_session.Step();
    }

    void OpenWithUseItemButton()
    {
        const dvButton* pButton = MGSGroupButton(MGSButtonGroup::MAIN, kUseTestButton);
        ASSERT_NE(pButton, nullptr);
        MGSRefreshButtons();
        Click(pButton->GetX() + pButton->GetWidth() / 2,
              pButton->GetY() + pButton->GetHeight() / 2);
        ASSERT_TRUE(GetUseItemPanelView().fOpen) << "the use-item button opens the panel";
    }

    void ClickLine(INT32 iLine) { Click((168 + 452) / 2, UseItemListLineY(iLine)); }

    // A right click on the member's portrait opens the review screen.
    void ReviewTheMember()
    {
        // The review screen's item actions wait for the game to have begun.
        gStatus.fGameStarted = 1;
        // What the arrival queued (the member's notices and remarks, during
        // which the portrait slides out) is over first.
        ConversationServices& talk = GetConversationServices();
        for (INT32 i = 0; i < kUseTestSteps && (talk.NPCSpeechInProgress() || !StoryQueueEmpty() ||
                                                talk.IsQuotePlaying());
             ++i)
            m_session.Step();
        m_session.Steps(2);
        // A tucked portrait takes the mouse on its strip at the screen's edge.
        const UINT32 uiRegion = gpMGSV->fPortraitSlidOut[kUseTestSlot]
                                    ? kUseTestPortraitRegion
                                    : REGION_FIRST_SIDE + UINT32(kUseTestSlot);
        const ScreenRegion* pPortrait = GetRegion(uiRegion);
        ASSERT_NE(pPortrait, nullptr);
        const INT32 x = (pPortrait->x1 + pPortrait->x2) / 2;
        const INT32 y = (pPortrait->y1 + pPortrait->y2) / 2;
        UseMouse(MSG_MOUSEMOVE, x, y);
        m_session.Step();
        UseMouse(MSG_RBUTTONDOWN, x, y);
        m_session.Step();
        UseMouse(MSG_RBUTTONUP, x, y);
        m_session.Steps(4);
        ASSERT_TRUE(RCSIsLoaded()) << "the review screen is up";
        ASSERT_EQ(RCSReviewSlot(), kUseTestSlot);
    }

    // On the review screen: the use button, then a click on the item's slot
    // (none for the item on the cursor, which the button uses at once); the
    // screen is left for the main game screen.
    void UseOnTheReviewScreen(INT32 x, INT32 y)
    {
        ASSERT_TRUE(RCSActionButtonEnabled(3));
        ReviewClick(kUseTestReviewUseX, kUseTestReviewBarY);
        if (x >= 0)
        {
            ASSERT_EQ(RCSActionMode(), RCS_MODE_USE);
            ReviewClick(x, y);
        }
        for (INT32 i = 0; i < kUseTestSteps && !MGSIsCurrent(); ++i)
            m_session.Step();
        ASSERT_TRUE(MGSIsCurrent()) << "the use left the review screen";
    }

    void ReviewClick(INT32 x, INT32 y)
    {
        UseMouse(MSG_MOUSEMOVE, x, y);
        m_session.Steps(2);
        UseMouse(MSG_LBUTTONDOWN, x, y);
        m_session.Step();
        UseMouse(MSG_LBUTTONUP, x, y);
        m_session.Step();
        m_session.Clock().Advance(400);
    }

    static void RepeatItemKey()
    {
        KeyboardHookProc(0, VK_CODE_SHIFT, 0);
        QueueInputEvent(KEY_DOWN, kUseTestRepeatItemKey, MakeEventPosition(320, 240));
        KeyboardHookProc(0, VK_CODE_SHIFT, KEY_FLAG_RELEASED | KEY_FLAG_WAS_DOWN);
    }

    GameSession m_session;
    std::unique_ptr<fixtures::ServiceFakes> m_pProps;
    std::unique_ptr<fixtures::ScriptedRandom> m_random;
    bool m_fLevel = false;
};

TEST_F(UseItemPanel, ADraughtClickedInTheListIsDrunkAndTheListThenShowsWhatIsLeft)
{
    PCRecord& pc = gStatus.Char[kUseTestSlot];
    PutItem(&pc.CarriedItem[0], kUseTestDraught, 3);
    OpenWithUseItemButton();
    UseItemPanelView view = GetUseItemPanelView();
    EXPECT_EQ(view.iChar, kUseTestSlot);
    EXPECT_EQ(view.iSource, 0) << "the member's own items";
    EXPECT_TRUE(view.fCharSelected);
    EXPECT_FALSE(view.fPartySelected);
    EXPECT_EQ(view.uiFilter & 1u, 1u) << "only usable items";
    ASSERT_EQ(view.uiCount, 1u);
    EXPECT_EQ(view.apList[0], &pc.CarriedItem[0]);
    EXPECT_EQ(LineText(0), u"Healing Draught (3)");
    EXPECT_TRUE(gMGSModes.fWorldPaused);
    e2e::KeepScreenshot("UseItemPanel");

    // The draught's spell takes.
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{99});
    ClickLine(0);
    for (INT32 i = 0; i < kUseTestSteps && gXStatus.fItemSelectMode; ++i)
        m_session.Step();
    EXPECT_FALSE(gXStatus.fItemSelectMode) << "the target is ready: the use is queued";
    EXPECT_FALSE(gMGSModes.fWorldPaused);
    for (INT32 i = 0; i < kUseTestSteps && pc.CarriedItem[0].ubCount == 3; ++i)
        m_session.Step();
    EXPECT_EQ(pc.CarriedItem[0].ubCount, 2) << "one draught drunk";
    EXPECT_GT(UINT32(pc.uiHP), kUseTestWounded) << "and it healed";

    // The repeat-item key drinks the next one.
    const UINT32 uiHealed = pc.uiHP;
    pc.uiHP = kUseTestWounded;
    ASSERT_LT(kUseTestWounded, uiHealed);
    RepeatItemKey();
    for (INT32 i = 0; i < kUseTestSteps && pc.CarriedItem[0].ubCount == 2; ++i)
        m_session.Step();
    EXPECT_EQ(pc.CarriedItem[0].ubCount, 1) << "the last item use again";
    EXPECT_GT(UINT32(pc.uiHP), kUseTestWounded);

    OpenWithUseItemButton();
    view = GetUseItemPanelView();
    ASSERT_EQ(view.uiCount, 1u);
    EXPECT_EQ(LineText(0), u"Healing Draught") << "the list shows what is left";
    const ControlRect confirm = UseItemConfirmScreenRect();
    Click((confirm.x1 + confirm.x2) / 2, (confirm.y1 + confirm.y2) / 2);
    EXPECT_FALSE(GetUseItemPanelView().fOpen) << "the confirm button closes the panel";
    EXPECT_EQ(MGSTextBoxCurrentBuffer(), 0) << "the message box is back";
}

TEST_F(UseItemPanel, TheReviewScreensUseButtonHasThePanelDrinkTheChosenDraughtAtOnce)
{
    // Draughts in the member's pack and in the party inventory; the one in
    // the inventory is chosen on the review screen.
    PCRecord& pc = gStatus.Char[kUseTestSlot];
    PutItem(&pc.CarriedItem[0], kUseTestDraught, 3);
    PutItem(&gStatus.PartyItem[0], kUseTestDraught, 2);
    gStatus.uiPartyItemCount = 1;
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{99});
    ReviewTheMember();
    UseOnTheReviewScreen(kUseTestParty0X, kUseTestParty0Y);
    for (INT32 i = 0; i < kUseTestSteps && gStatus.PartyItem[0].ubCount == 2; ++i)
        m_session.Step();
    EXPECT_EQ(gStatus.PartyItem[0].ubCount, 1) << "the party's draught was drunk";
    EXPECT_EQ(pc.CarriedItem[0].ubCount, 3) << "not the member's own";
    EXPECT_GT(UINT32(pc.uiHP), kUseTestWounded);
    EXPECT_FALSE(gXStatus.fItemSelectMode) << "used at once, the panel closed";
    EXPECT_EQ(e2e::Copy(gStatus.iSelectedCharacter), kUseTestSlot);
    const ItemUseRequest& request = MGSItemUseRequest();
    EXPECT_EQ(request.fRequested, 0);
    EXPECT_EQ(request.pItem, nullptr) << "the request is spent";

    // Now from the member's own pack.
    pc.uiHP = kUseTestWounded;
    ReviewTheMember();
    UseOnTheReviewScreen(kUseTestCarried0X, kUseTestCarried0Y);
    for (INT32 i = 0; i < kUseTestSteps && pc.CarriedItem[0].ubCount == 3; ++i)
        m_session.Step();
    EXPECT_EQ(pc.CarriedItem[0].ubCount, 2);
    EXPECT_EQ(gStatus.PartyItem[0].ubCount, 1);
}

TEST_F(UseItemPanel, ADraughtOnTheCursorUsedOnTheReviewScreenIsTheOneDrunk)
{
    // A draught in the pack and one on the cursor: the review screen's use
    // button uses the cursor's, which the panel lists alone and drinks.
    PCRecord& pc = gStatus.Char[kUseTestSlot];
    PutItem(&pc.CarriedItem[0], kUseTestDraught, 3);
    m_random = std::make_unique<fixtures::ScriptedRandom>(std::vector<INT32>{99});
    ReviewTheMember();
    PutItem(&gStatus.CursorItem, kUseTestDraught, 2);
    gStatus.fItemInCursor = 1;
    UseOnTheReviewScreen(-1, -1);
    for (INT32 i = 0; i < kUseTestSteps && gStatus.CursorItem.ubCount == 2; ++i)
        m_session.Step();
    EXPECT_EQ(gStatus.CursorItem.ubCount, 1) << "the cursor's draught was drunk";
    EXPECT_EQ(pc.CarriedItem[0].ubCount, 3) << "not the one in the pack";
    EXPECT_GT(UINT32(pc.uiHP), kUseTestWounded);
    EXPECT_FALSE(gXStatus.fItemSelectMode);
    EXPECT_EQ(MGSItemUseRequest().pItem, nullptr);
    gStatus.fItemInCursor = 0;
    ClearPCItemRecord(&gStatus.CursorItem);
}

TEST_F(UseItemPanel, TheItemOnTheCursorOutlastsAVisitToAnotherScreen)
{
    PutItem(&gStatus.CursorItem, kUseTestDraught, 2);
    gStatus.fItemInCursor = 1;
    SetPendingScreen(AUTOMAP_SCREEN);
    m_session.Steps(3);
    SetPendingScreen(MAIN_GAME_SCREEN);
    m_session.Steps(3);
    ASSERT_TRUE(MGSIsCurrent());
    EXPECT_EQ(gStatus.fItemInCursor, 1);
    EXPECT_EQ(e2e::Copy(gStatus.CursorItem.iItemNo), kUseTestDraught);
    EXPECT_EQ(gStatus.CursorItem.ubCount, 2);
    gStatus.fItemInCursor = 0;
    ClearPCItemRecord(&gStatus.CursorItem);
}

TEST_F(UseItemPanel, ARequestWhoseUserCannotActIsDroppedAtTheScreensLoad)
{
    PCRecord& pc = gStatus.Char[kUseTestSlot];
    PutItem(&pc.CarriedItem[0], kUseTestDraught, 3);
    SetPendingScreen(AUTOMAP_SCREEN);
    m_session.Steps(3);
    MGSRequestItemUse(kUseTestSlot, &pc.CarriedItem[0]);
    EXPECT_EQ(MGSItemUseRequest().ubSlotType, 0) << "a carried slot";
    EXPECT_EQ(MGSItemUseRequest().sSlotIndex, 0);
    pc.uiHP = 0;
    SetPendingScreen(MAIN_GAME_SCREEN);
    m_session.Steps(3);
    ASSERT_TRUE(MGSIsCurrent());
    EXPECT_FALSE(gXStatus.fItemSelectMode);
    const ItemUseRequest& request = MGSItemUseRequest();
    EXPECT_EQ(request.fRequested, 0);
    EXPECT_EQ(request.pItem, nullptr);
    EXPECT_EQ(request.ubSlotType, 255);
    EXPECT_EQ(request.bChar, -1);
    EXPECT_EQ(pc.CarriedItem[0].ubCount, 3);
    pc.uiHP = kUseTestWounded;
}

TEST_F(UseItemPanel, TheListIsRefilledWhenTheItemsMoveUnderIt)
{
    PCRecord& pc = gStatus.Char[kUseTestSlot];
    PutItem(&pc.CarriedItem[0], kUseTestDraught, 1);
    PutItem(&pc.CarriedItem[1], kUseTestHerbs, 1);
    OpenWithUseItemButton();
    UseItemPanelView view = GetUseItemPanelView();
    ASSERT_EQ(view.uiCount, 2u);
    EXPECT_EQ(LineText(0), u"Healing Draught") << "a single item without its count";
    EXPECT_EQ(view.apList[1], &pc.CarriedItem[1]);

    // The draught is used up elsewhere and the herbs slide into its place.
    ClearPCItemRecord(&pc.CarriedItem[0]);
    MovePCItem(&pc.CarriedItem[0], &pc.CarriedItem[1], &pc, true);
    m_session.Steps(2);
    view = GetUseItemPanelView();
    ASSERT_TRUE(view.fOpen);
    ASSERT_EQ(view.uiCount, 1u) << "the list was made again";
    EXPECT_EQ(view.apList[0], &pc.CarriedItem[0]);
    EXPECT_EQ(LineText(0), u"Healing Herbs");

    // Party inventory: the toggle lists it, and a stale line is never used.
    PutItem(&gStatus.PartyItem[0], kUseTestDraught, 2);
    gStatus.uiPartyItemCount = 1;
    m_session.Steps(2);
    const ControlRect party = UseItemSourceScreenRect(1);
    Click((party.x1 + party.x2) / 2, (party.y1 + party.y2) / 2);
    view = GetUseItemPanelView();
    EXPECT_EQ(view.iSource, 1);
    EXPECT_TRUE(view.fPartySelected);
    EXPECT_FALSE(view.fCharSelected);
    ASSERT_EQ(view.uiCount, 1u);
    EXPECT_EQ(view.apList[0], &gStatus.PartyItem[0]);
    // Clicking the chosen toggle again leaves it chosen and the list as it is.
    Click((party.x1 + party.x2) / 2, (party.y1 + party.y2) / 2);
    view = GetUseItemPanelView();
    EXPECT_TRUE(view.fPartySelected);
    EXPECT_EQ(view.uiCount, 1u);

    ClearPCItemRecord(&gStatus.PartyItem[0]);
    gStatus.uiPartyItemCount = 0;
    m_session.Steps(2);
    EXPECT_EQ(GetUseItemPanelView().uiCount, 0u) << "the draught left the inventory";
}
} // namespace
