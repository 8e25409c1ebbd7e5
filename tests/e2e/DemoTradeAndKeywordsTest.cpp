// Old Tobin as a merchant on the demo data, in the shipped wiring: a new
// game's NPC table stocks him from the NPC database, the party buys his
// dagger through the trade list, cannot pay for a draught, and sells the
// dagger back; the keywords the party learned, and the keyword list's
// settings, come back with a saved game, and a word typed in the
// translation finds his script's word.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FrontEndSteps.h"
#include "GameSession.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/LoadSaveGame.h"
#include "game/NPCManager.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSTextBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCMerchant.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/IntroScreen.h"
#include "screens/PleaseWaitScreen.h"
#include "ui/Screens.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 TOBIN = 1;
constexpr INT32 DAGGER = 0;
constexpr INT32 HEALING_DRAUGHT = 6;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr INT32 ENOUGH_STEPS = 300;

constexpr auto& IsLaterStep = e2e::IsLaterNewGameConversationStep;

class DemoTradeAndKeywords : public GameTest
{
  protected:
    void TearDown() override
    {
        PrintDebugOnFailure();
        // The movie screen keeps its last movie for the run: after a new game
        // it is the party's cutscene, which the next run would play.
        SetMovieToPlay(MOVIE_INTRO);
        ExpectOnlyLaterCalls(IsLaterStep);
        GameTest::TearDown();
    }

    void StepUntil(INT32 iScreen) { e2e::StepsUntilScreen(m_session, iScreen, ENOUGH_STEPS); }

    void StepUntilEntered(INT32 iScreen)
    {
        e2e::StepsUntilEntered(m_session, iScreen, ENOUGH_STEPS);
    }

    // Through the main menu, a party of one starts a new game at the
    // monastery.
    void NewGame()
    {
        ASSERT_EQ(m_session.Start(), "");
        SetMovieToPlay(MOVIE_INTRO);
        m_session.Steps(5);
        QueueInputEvent(KEY_DOWN, KEY_ESCAPE, MakeEventPosition(320, 240));
        StepUntil(MAIN_MENU_SCREEN);
        e2e::StartOneMemberNewGame(m_session, ENOUGH_STEPS);
    }

    void ThroughLoadingScreen(INT32 iOperation, INT32 iLevel, const char* zName)
    {
        gNextScreen.iOperation = iOperation;
        gNextScreen.iLevelId = iLevel;
        gNextScreen.uiParam1 = 0;
        std::snprintf(gNextScreen.zFileName, sizeof(gNextScreen.zFileName), "%s", zName);
        SetPendingScreen(LEVEL_LOADING_SCREEN);
        StepUntilEntered(LEVEL_LOADING_SCREEN);
        StepUntil(MAIN_GAME_SCREEN);
        ASSERT_EQ(Copy(gCurrentScreen.iScreenId), MAIN_GAME_SCREEN);
    }

    void Finish()
    {
        ASSERT_TRUE(UnloadLevel(""));
        UnloadSky();
        m_session.Shutdown();
    }

    GameSession m_session;
};

INT32 StockUnits(const NPCNode* pNode, INT32 iItem)
{
    INT32 n = 0;
    for (INT32 i = 0; i < NPCStockCount(pNode); ++i)
    {
        const NPCStockItem* p = GetNPCStockEntry(pNode, i);
        if (p->Item.iItemNo == iItem)
            n += ItemRecord(iItem)->ubMultiKind == MULTI_STACK ? p->Item.ubCount : p->ubQuantity;
    }
    return n;
}

UINT32 PartyHas(INT32 iItem)
{
    return PartyCountItem(iItem, nullptr, nullptr, PARTY_SEARCH_INVENTORY);
}

std::u16string ListLine(UINT32 uiLine)
{
    const TextLine& line = MGSTextLine(TRADE_LIST_BUFFER, uiLine);
    return line.wString != nullptr ? std::u16string(line.wString) : std::u16string();
}

INT32 ListLineOf(const std::u16string& name)
{
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(TRADE_LIST_BUFFER); ++i)
        if (ListLine(i).rfind(name, 0) == 0)
            return INT32(i);
    return -1;
}

bool NodeQueued(INT32 iNode)
{
    for (const auto& pEvent : GetNPCScriptState().Queue)
        if (pEvent->uiType == STORY_RUN_NODE && pEvent->iNode == iNode)
            return true;
    return false;
}

TEST_F(DemoTradeAndKeywords, TobinSellsADaggerRefusesAnUnpaidDraughtAndBuysTheDaggerBack)
{
    NewGame();
    NPCNode* pTobin = NPCNodeFromID(TOBIN);
    if (pTobin == nullptr)
        pTobin = CreateNPCNode(TOBIN);
    ASSERT_NE(pTobin, nullptr);
    // His database entries are always in stock.
    EXPECT_EQ(StockUnits(pTobin, DAGGER), 1);
    EXPECT_EQ(StockUnits(pTobin, HEALING_DRAUGHT), 3);
    GetNPCInteractionState().pNPC = pTobin;
    gStatus.uiPartyGold = 20;

    // The stock list: the dagger (weapons sort first), then the draughts.
    SetTradeSubMode(TRADE_BUY);
    ASSERT_EQ(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 2u);
    const INT32 iDaggerPrice = PriceOfItemNumber(pTobin, DAGGER, true, 1, true);
    EXPECT_EQ(iDaggerPrice, 15) << "1.5 times 10 gold for a party without trade skill";
    EXPECT_EQ(ListLine(0), u"Dagger15g");
    const UINT32 uiDaggersBefore = PartyHas(DAGGER);
    SelectTradeLine(0, false, true);
    ASSERT_NE(GetTradeState().pSelectedItem, nullptr);
    ASSERT_TRUE(TradeExecute());
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 5u);
    EXPECT_EQ(PartyHas(DAGGER), uiDaggersBefore + 1);
    EXPECT_EQ(StockUnits(pTobin, DAGGER), 0);
    ASSERT_EQ(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 1u) << "the dagger's line is gone";

    // Five gold buys no draught: Tobin says so, nothing changes hands.
    EXPECT_EQ(MGSTextLine(TRADE_LIST_BUFFER, 0).ubFontPalette, 0) << "greyed";
    SelectTradeLine(0, false, true);
    EXPECT_FALSE(TradeExecute());
    EXPECT_TRUE(NodeQueued(NODE_CANNOT_PAY));
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 5u);
    EXPECT_EQ(StockUnits(pTobin, HEALING_DRAUGHT), 3);

    // The dagger sold back from the party's inventory, at half its value.
    ShowTradeSource(TRADE_SOURCE_PARTY);
    SetTradeSubMode(TRADE_SELL);
    const INT32 iLine = ListLineOf(u"Dagger");
    ASSERT_GE(iLine, 0);
    EXPECT_EQ(ListLine(UINT32(iLine)), u"Dagger5g");
    SelectTradeLine(iLine, false, true);
    ASSERT_TRUE(TradeExecute());
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 10u);
    EXPECT_EQ(PartyHas(DAGGER), uiDaggersBefore);
    EXPECT_EQ(StockUnits(pTobin, DAGGER), 1);
    GetNPCInteractionState().pNPC = nullptr;
    ResetTradeState();
    ClearNPCScriptState();
    Finish();
}

TEST_F(DemoTradeAndKeywords, LearnedKeywordsComeBackWithTheSavedGameAndTypedWordsAreTranslated)
{
    NewGame();
    // The new game read the demo's keyword files: a German word typed finds
    // the English word of Tobin's script.
    EXPECT_TRUE(TalkKeywordTranslationLoaded());
    EXPECT_EQ(std::u16string(TranslateKeyword(u"gruft")), u"crypt");
    EXPECT_EQ(std::u16string(TranslateKeyword(u"Neuigkeiten")), u"news");

    // Entering the monastery may have taught its region's name already.
    const size_t uiBefore = LearnedKeywords().size();
    LearnKeyword(u"Tobin", KEYWORD_ALL);
    LearnKeyword(u"crypt!", KEYWORD_TOPIC);
    KeywordListCategory() = KEYWORD_TOPIC;
    KeywordListSorted() = 1;
    ASSERT_EQ(LearnedKeywords().size(), uiBefore + 2);
    EXPECT_EQ(LearnedKeywords()[uiBefore].ubCategory, KEYWORD_PERSON) << "an NPC of the database";
    ThroughLoadingScreen(PLEASE_WAIT_SAVE, 0, "Words");

    // Words learned after the save are forgotten by the load.
    LearnKeyword(u"lantern", KEYWORD_ITEM);
    KeywordListSorted() = 0;
    ThroughLoadingScreen(PLEASE_WAIT_LOAD, GetSaveGameLevel("Words"), "Words");
    ASSERT_EQ(LearnedKeywords().size(), uiBefore + 2);
    EXPECT_EQ(std::u16string(LearnedKeywords()[uiBefore].wzText), u"Tobin");
    EXPECT_EQ(std::u16string(LearnedKeywords()[uiBefore + 1].wzText), u"crypt");
    EXPECT_EQ(LearnedKeywords()[uiBefore + 1].ubCategory, KEYWORD_TOPIC);
    EXPECT_EQ(KeywordListCategory(), KEYWORD_TOPIC);
    EXPECT_EQ(KeywordListSorted(), 1);
    Finish();
}
} // namespace
