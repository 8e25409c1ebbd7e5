// Stealing from Old Tobin, as the shipped program runs it on the demo data:
// the talk menu's steal button opens the choice of a member, a click on the
// member's portrait makes the try, and what the try gives (his dagger, his
// gold, nothing, or the thief caught) lands with the party and in his
// attitude; the trade's steal deal takes a stock line for free or gets the
// thief caught. A spell of the conversation's spell menu puts the
// conversation away while the spell panel is open and brings it back, in
// that menu, when the panel closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "DemoLevelSteps.h"
#include "DemoTalk.h"
#include "GameSession.h"
#include "combat/Factions.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSSpellCasting.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/KeywordListBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/IntroScreen.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Controls.h"
#include "ui/Screens.h"
#include "ui/dialogs/SplitAmountDialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kPickTobin = 1;
constexpr INT32 kPickDagger = 0;
constexpr UINT32 kPickEscape = 27;
constexpr UINT32 kPickSkill = 13;
// Slot 0's portrait in the layout the choice switches to.
constexpr INT32 kPickPortraitX = 64;
constexpr INT32 kPickPortraitY = 60;
// What the game's random numbers are held at: a try on his goods that
// succeeds, a try on his gold that succeeds, and a try that is caught.
constexpr INT32 kRollGoods = 16384;  // 50 of 100
constexpr INT32 kRollGold = 3277;    // 10 of 100
constexpr INT32 kRollCaught = 32440; // 99 of 100
constexpr INT32 kPickGoldPerPoint = 7;
constexpr INT32 kPickSorcerer = 4;
constexpr INT32 kPickFlameDart = 4;
constexpr INT32 kPickFireRealm = 0;

constexpr auto& PickMouse = e2e::GameScreenMouse;

INT32 CarriedCount(const PCRecord& pc, INT32 iItem)
{
    return INT32(std::count_if(std::begin(pc.CarriedItem), std::end(pc.CarriedItem),
                               [iItem](const PCItem& item)
                               { return !PCItemIsEmpty(item) && item.iItemNo == iItem; }));
}

class DemoPickPocket : public e2e::DemoTalkTest
{
  protected:
    void TearDown() override
    {
        FinishDemoTalk();
        GameTest::TearDown();
    }

    void ClickAt(INT32 x, INT32 y) { TalkClickAt(x, y); }
    void Click(const ControlRect& r) { TalkClick(r); }
    void ClickLine(INT32 iLine) { TalkClickLine(iLine); }

    // A new game on the demo level with one thief in slot 0, and a friendly
    // Tobin carrying a dagger and 100 gold.
    NPCNode* NewGameWithTobin()
    {
        NewGame();
        if (HasFatalFailure())
            return nullptr;
        PCRecord& thief = gStatus.Char[0];
        InitBlankCharacter(&thief);
        thief.wszName[0] = u'A';
        thief.wszName[1] = u'n';
        thief.wszName[2] = u'a';
        thief.wszName[3] = 0;
        thief.uiHP = thief.uiHPMax = 30;
        thief.uiStamina = thief.uiStaminaMax = 40;
        thief.uiExpLevel = 3;
        thief.Skill[kPickSkill].uiBase = thief.Skill[kPickSkill].uiCurrent = 100;
        for (PCItem& item : thief.CarriedItem)
            ClearPCItemRecord(&item);
        for (PCItem& item : thief.EquippedItem)
            ClearPCItemRecord(&item);
        NPCNode* pTobin = e2e::DemoNPCWithAttitude(kPickTobin);
        if (pTobin == nullptr)
            return nullptr;
        std::fill(std::begin(pTobin->sItems), std::end(pTobin->sItems), INT16(-1));
        pTobin->sItems[0] = kPickDagger;
        pTobin->iGold = 100;
        return pTobin;
    }

    bool OpenTalk(const NPCNode* pTobin) { return OpenTalkWith(kPickTobin) == pTobin; }

    // The steal button, then a click on the thief's portrait.
    void PickHisPocket()
    {
        NPCTalkControls& c = TalkControls();
        ASSERT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_TALK);
        Click(c.apMenu[1]->ScreenRect());
        ASSERT_NE(GetNPCInteractionState().fChoosingCharacter, 0) << "the choice of a member";
        EXPECT_FALSE(c.pKeywordList->fVisible) << "the list gives way to the portraits";
        ClickAt(kPickPortraitX, kPickPortraitY);
        EXPECT_EQ(GetNPCInteractionState().fChoosingCharacter, 0) << "the click made the choice";
    }

    void EndSession() { EndTalkGame(); }
};

TEST_F(DemoPickPocket, APortraitClickedInTheChoicePicksTobinsPocketOfHisDaggerHisGoldOrNothing)
{
    NPCNode* pTobin = NewGameWithTobin();
    ASSERT_NE(pTobin, nullptr);
    ASSERT_TRUE(OpenTalk(pTobin));
    const PCRecord& thief = gStatus.Char[0];

    {
        fixtures::ScriptedRandom roll({kRollGoods});
        PickHisPocket();
    }
    EXPECT_EQ(CarriedCount(thief, kPickDagger), 1) << "the dagger went into her pack";
    EXPECT_EQ(Copy(pTobin->sItems[0]), -1) << "and is no longer his";
    EXPECT_EQ(GetNPCScriptState().ShownText, u"Ana stole Dagger.");
    EXPECT_TRUE(IsNPCSpeechBoxShown()) << "the message stands in the NPC's speech box";
    EXPECT_EQ(Copy(pTobin->ubStealAttempts), 1);
    EXPECT_TRUE(TalkControls().pKeywordList->fVisible && TalkControls().pKeywordList->IsOpen())
        << "the list is back";
    Silence();

    const UINT32 uiGold = gStatus.uiPartyGold;
    {
        fixtures::ScriptedRandom roll({kRollGold});
        PickHisPocket();
    }
    const INT32 iTaken = 10 * kPickGoldPerPoint;
    EXPECT_EQ(Copy(gStatus.uiPartyGold), uiGold + UINT32(iTaken));
    EXPECT_EQ(Copy(pTobin->iGold), 100 - iTaken);
    EXPECT_EQ(GetNPCScriptState().ShownText, u"Ana stole 70 gold.");
    Silence();

    // An empty purse and no goods: a try that is not caught finds nothing.
    pTobin->iGold = 0;
    pTobin->ubStealAttempts = 0;
    {
        fixtures::ScriptedRandom roll({kRollGold});
        PickHisPocket();
    }
    EXPECT_EQ(Copy(gStatus.uiPartyGold), uiGold + UINT32(iTaken));
    EXPECT_EQ(GetNPCScriptState().ShownText, u"There is nothing to take.");
    EXPECT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_TALK);
    Silence();

    // Right button: the choice is left without a try.
    NPCTalkControls& c = TalkControls();
    Click(c.apMenu[1]->ScreenRect());
    ASSERT_NE(GetNPCInteractionState().fChoosingCharacter, 0);
    const UINT8 ubAttempts = pTobin->ubStealAttempts;
    PickMouse(MSG_RBUTTONDOWN, 320, 200);
    Turn();
    PickMouse(MSG_RBUTTONUP, 320, 200);
    Turn();
    EXPECT_EQ(GetNPCInteractionState().fChoosingCharacter, 0);
    EXPECT_EQ(Copy(pTobin->ubStealAttempts), ubAttempts);
    EndSession();
}

TEST_F(DemoPickPocket, AThiefCaughtAtHisPocketTurnsTobinNeutralAndCostsTheFactionsGoodWill)
{
    NPCNode* pTobin = NewGameWithTobin();
    ASSERT_NE(pTobin, nullptr);
    ASSERT_TRUE(OpenTalk(pTobin));
    const INT32 iFaction = pTobin->pNPCData->ubFaction;
    const INT32 iStanding = GetFactionStanding(iFaction);
    {
        fixtures::ScriptedRandom roll({kRollCaught});
        PickHisPocket();
    }
    EXPECT_EQ(NPCAttitudeBand(pTobin), 1) << "no longer friendly";
    EXPECT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_ATTITUDE) << "talk gives way";
    EXPECT_EQ(CarriedCount(gStatus.Char[0], kPickDagger), 0);
    EXPECT_EQ(Copy(pTobin->sItems[0]), kPickDagger) << "he keeps his dagger";
    if (iFaction != FACTION_UNALIGNED && iFaction != FACTION_PARTY_SIDE)
    {
        EXPECT_EQ(GetFactionStanding(iFaction), std::max(0, iStanding - 5));
    }
    EndSession();
}

TEST_F(DemoPickPocket, TheTradesStealDealTakesAStockLineForNothingOrGetsTheThiefCaught)
{
    NPCNode* pTobin = NewGameWithTobin();
    ASSERT_NE(pTobin, nullptr);
    gStatus.uiPartyGold = 40;
    ASSERT_TRUE(OpenTalk(pTobin));
    NPCTalkControls& c = TalkControls();
    Click(c.apMenu[0]->ScreenRect());
    ASSERT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_STOCK);
    Click(c.apMenu[3]->ScreenRect());
    ASSERT_EQ(GetTradeState().iTradeMode, TRADE_STEAL);
    ASSERT_GE(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 1u);
    const UINT32 uiLines = MGSTextBoxLinesUsed(TRADE_LIST_BUFFER);
    ClickLine(0);
    ASSERT_NE(GetTradeState().pSelectedItem, nullptr);
    const INT32 iItem = GetTradeState().pSelectedItem->iItemNo;
    const UINT32 uiHad = PartyCountItem(iItem, nullptr, nullptr, PARTY_SEARCH_INVENTORY);
    {
        fixtures::ScriptedRandom roll({kRollGoods});
        Click(c.pExecute->ScreenRect());
    }
    EXPECT_EQ(PartyCountItem(iItem, nullptr, nullptr, PARTY_SEARCH_INVENTORY), uiHad + 1);
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 40u) << "nothing paid";
    EXPECT_EQ(GetNPCScriptState().ShownText.rfind(u"Ana stole ", 0), 0u);
    EXPECT_EQ(Copy(pTobin->ubStealAttempts), 1);
    EXPECT_LE(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), uiLines) << "the list was rebuilt";
    Silence();

    ClickLine(0);
    ASSERT_NE(GetTradeState().pSelectedItem, nullptr);
    {
        fixtures::ScriptedRandom roll({kRollCaught});
        Click(c.pExecute->ScreenRect());
    }
    EXPECT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_ATTITUDE) << "trade is left";
    EXPECT_EQ(NPCAttitudeBand(pTobin), 1);
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 40u);
    EndSession();
}

TEST_F(DemoPickPocket,
       ASpellOfTheConversationsMenuPutsTheTalkAwayAndTheSpellPanelsCloseBringsItBack)
{
    NPCNode* pTobin = NewGameWithTobin();
    ASSERT_NE(pTobin, nullptr);
    ASSERT_TRUE(OpenTalk(pTobin));
    // She knows a fire spell and has the points for it, so the panel opens
    // (set once the game has worked out her spells for the start).
    PCRecord& caster = gStatus.Char[0];
    caster.iProfession = kPickSorcerer;
    caster.uiProfessionLevel[kPickSorcerer] = 10;
    for (const INT32 iSkill : {24, 28})
        caster.Skill[iSkill].uiBase = caster.Skill[iSkill].uiCurrent = 100;
    caster.iSpellStatus[kPickFlameDart] = 1;
    caster.iSPLeft[kPickFireRealm] = 10;
    caster.iSPMax[kPickFireRealm] = 20;
    NPCTalkControls& c = TalkControls();
    Click(c.apMenu[2]->ScreenRect());
    ASSERT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_SPELLS);
    // The spell's button, as its click runs it (the thief may not know the
    // spell, which only greys the button).
    ASSERT_NE(c.apMenu[0]->pfnClick, nullptr);
    c.apMenu[0]->pfnClick();
    Turn();
    EXPECT_FALSE(NPCInteractionOpen()) << "the subscreen made room for the spell panel";
    EXPECT_NE(Copy(gXStatus.fSpellCastMode), 0);
    EXPECT_NE(Copy(gMGSModes.fNPCTextMode), 0) << "the conversation keeps its page";
    for (INT32 i = 0; i < 4; ++i)
        Turn();
    EXPECT_FALSE(NPCInteractionOpen()) << "the frame waits for the panel to close";

    SpellCastingCloseAction();
    EXPECT_TRUE(NPCInteractionOpen()) << "the closing panel reopens the conversation";
    EXPECT_EQ(GetNPCInteractionState().pNPC, pTobin);
    Turn();
    EXPECT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_SPELLS) << "in the spell menu it left";
    EXPECT_EQ(Copy(gXStatus.fNPCReturnRequest), 0);

    // Left for good, the conversation hands the screen its actions back.
    Key(kPickEscape);
    if (NPCInteractionOpen())
        Key(kPickEscape);
    if (NPCInteractionOpen())
        Key(kPickEscape);
    EXPECT_FALSE(NPCInteractionOpen());
    EXPECT_EQ(Copy(gMGSModes.fNPCTextMode), 0);
    EndSession();
}
} // namespace

namespace
{
// Giving part of the party's gold: the quantity button on the gold line of
// the give list opens the amount dialog, and the amount split off is what
// the deal hands over.
TEST_F(DemoPickPocket, TheAmountDialogOfTheGoldLineGivesTobinPartOfThePartysGold)
{
    NPCNode* pTobin = NewGameWithTobin();
    ASSERT_NE(pTobin, nullptr);
    gStatus.uiPartyGold = 40;
    ASSERT_TRUE(OpenTalk(pTobin));
    NPCTalkControls& c = TalkControls();
    Click(c.apMenu[0]->ScreenRect());
    ASSERT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_STOCK);
    Click(c.apMenu[2]->ScreenRect());
    ASSERT_EQ(GetTradeState().iTradeMode, TRADE_GIVE);
    ClickLine(0);
    EXPECT_EQ(GetTradeState().uiGoldAmount, 40u) << "the gold line offers all of it";
    ASSERT_TRUE(c.pQuantity->fEnabled);
    Click(c.pQuantity->ScreenRect());
    auto* pSplit = dynamic_cast<SplitAmountDialog*>(gpMGSModalDialog);
    ASSERT_NE(pSplit, nullptr) << "the amount dialog is the screen's modal dialog";
    EXPECT_EQ(pSplit->iTotal, 40);
    pSplit->MoveToStays(pSplit->iTotal);
    pSplit->MoveToSplit(5);
    ASSERT_EQ(pSplit->iSplit, 5);
    const dvButton* pOK = pSplit->GetButton(SplitAmountDialog::OK_BUTTON);
    ASSERT_NE(pOK, nullptr);
    Click({pOK->GetX(), pOK->GetY(), pOK->GetX() + 8, pOK->GetY() + 8});
    EXPECT_EQ(gpMGSModalDialog, nullptr);
    EXPECT_EQ(GetTradeState().uiGoldAmount, 5u);
    EXPECT_EQ(std::u16string(c.pPriceLabel->caption.LabelText()), u"5g");
    ASSERT_TRUE(c.pExecute->fEnabled);
    Click(c.pExecute->ScreenRect());
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 35u) << "a friend takes the gift";
    EndSession();
}
} // namespace
