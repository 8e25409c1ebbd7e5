// A conversation with Old Tobin through the interaction subscreen, as the
// shipped program runs it on the demo data: the party asks to talk (as a
// click on him in the 3D view does), the subscreen opens over the bottom
// panel in talk mode and pauses the world, his greeting is spoken and his
// name lands in the keyword list; a typed word finds his news, the word it
// teaches is clicked twice in the list and asks his question, a click on the
// question's answer sets its fact, the trade button lists his stock, a
// click on the dagger and one on the deal buy it, a draught the party cannot
// pay for is refused, the dagger is sold back, and Escape leaves trade
// and then the conversation, which gives the screen back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "DemoLevelSteps.h"
#include "DemoTalk.h"
#include "GameSession.h"
#include "demo/DemoScripts.h"
#include "game/CharacterRecord.h"
#include "game/Gameloop.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "level/Levels.h"
#include "mainscreen/MGSTextBox.h"
#include "mainscreen/MainGameScreen.h"
#include "npc/KeywordListBox.h"
#include "npc/NPCInteraction.h"
#include "npc/NPCKeywords.h"
#include "npc/NPCScripting.h"
#include "npc/NPCTalkPanels.h"
#include "npc/NPCTalkWords.h"
#include "npc/NPCTrade.h"
#include "npc/StoryEvents.h"
#include "platform/Input.h"
#include "render/3dapi.h"
#include "screens/IntroScreen.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/Controls.h"
#include "ui/Screens.h"
#include "ui/dialogs/EntryFields.h"
#include "ui/dialogs/NPCChoiceDialog.h"
#include "ui/dialogs/dvButton.h"

namespace
{
using e2e::Copy;
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 kTalkTobin = 1;
constexpr INT32 kTalkNeutral = 1;
constexpr INT32 kTalkDagger = 0;
constexpr INT32 kTalkDraught = 6;
constexpr UINT32 kTalkEscape = 27;
constexpr UINT32 kTalkReturn = 13;

UINT32 TalkPartyHas(INT32 iItem)
{
    return PartyCountItem(iItem, nullptr, nullptr, PARTY_SEARCH_INVENTORY);
}

bool TalkBufferHas(INT32 iBuffer, const std::u16string& text)
{
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(iBuffer); ++i)
    {
        const TextLine& line = MGSTextLine(iBuffer, i);
        if (line.wString != nullptr &&
            std::u16string(line.wString).find(text) != std::u16string::npos)
            return true;
    }
    return false;
}

class DemoTalkSubscreen : public e2e::DemoTalkTest
{
  protected:
    void TearDown() override
    {
        FinishDemoTalk();
        GameTest::TearDown();
    }

    bool Says(const std::u16string& text)
    {
        return TurnUntil(
            [&text] { return GetNPCScriptState().ShownText.find(text) != std::u16string::npos; });
    }

    void ClickAt(INT32 x, INT32 y) { TalkPressAt(x, y); }
    void Click(const ControlRect& r) { TalkClick(r); }
    void ClickLine(INT32 iLine) { TalkClickLine(iLine); }
};

TEST_F(DemoTalkSubscreen, TobinTalksAnswersAQuestionAndSellsADaggerThroughTheSubscreen)
{
    NewGame();
    // The old man is well disposed towards this party.
    NPCNode* pTobin = e2e::DemoNPCWithAttitude(kTalkTobin);
    ASSERT_NE(pTobin, nullptr);
    gStatus.uiPartyGold = 40;
    const UINT32 uiDaggers = TalkPartyHas(kTalkDagger);

    // Asked as a click on him asks: the subscreen opens on a later frame.
    ASSERT_TRUE(GetConversationServices().RequestNPCInteraction(pTobin, nullptr, -1, 0, 0));
    ASSERT_TRUE(TurnUntil([] { return GetNPCInteractionState().ubMode == NPC_MODE_TALK; }));
    EXPECT_TRUE(NPCInteractionOpen());
    EXPECT_TRUE(gMGSModes.fWorldPaused) << "the world waits while the party talks";
    NPCTalkControls& c = TalkControls();
    ASSERT_TRUE(TalkControlsBuilt());
    EXPECT_TRUE(c.pInputPanel->fVisible && c.pKeywordList->fVisible && c.pMenuPanel->fVisible);
    EXPECT_FALSE(c.pTradePanel->fVisible);
    EXPECT_EQ(std::u16string(c.pTitle->caption.LabelText()), u"Tobin");
    EXPECT_TRUE(Says(u"Well met, travellers."));
    Silence();
    EXPECT_EQ(pTobin->fNew, 0) << "the first greeting was spoken";
    // His name came into the list as a new word.
    ASSERT_GE(c.pKeywordList->WordCount(), 1);
    bool fNamed = false;
    for (INT32 i = 0; i < c.pKeywordList->WordCount(); ++i)
        fNamed = fNamed || (c.pKeywordList->Word(i) == u"Tobin" && c.pKeywordList->WordIsNew(i));
    EXPECT_TRUE(fNamed);

    // A typed word: Return once takes the entry field, once more says it.
    Key(kTalkReturn);
    EXPECT_NE(GetActiveEntryFieldId(), NO_ENTRY_FIELD);
    SetEntryFieldText(TALK_ENTRY_FIELD, u"Rumours");
    Key(kTalkReturn);
    EXPECT_TRUE(Says(u"They say a liche walks the crypt"));
    Silence();
    EXPECT_TRUE(TalkBufferHas(CONVERSATION_BUFFER, u"Rumours"))
        << "the party's words are echoed in the conversation";

    // The news taught "crypt": the first click on it in the list takes the
    // word, the second says it.
    KeywordListBox& list = *c.pKeywordList;
    INT32 iLine = -1;
    for (INT32 s = 0; s < list.ShownCount() && iLine < 0; ++s)
        if (list.Word(list.ShownItem(s)) == u"crypt")
            iLine = s;
    ASSERT_GE(iLine, 0) << "the learned word is in the list";
    ASSERT_TRUE(list.IsOpen());
    const ControlRect text = list.TextRect();
    const INT32 x = text.x1 + 10;
    const INT32 y = text.y1 + iLine * list.LineHeight() + list.LineHeight() / 2;
    Click({x - 1, y - 1, x + 1, y + 1});
    EXPECT_EQ(list.SelectedIndex(), iLine);
    char16_t wzTyped[TALK_TYPED_CAPACITY] = {};
    GetEntryFieldText(TALK_ENTRY_FIELD, wzTyped, TALK_TYPED_CAPACITY);
    EXPECT_EQ(std::u16string(wzTyped), u"crypt");
    Click({x - 1, y - 1, x + 1, y + 1});
    EXPECT_TRUE(Says(u"The crypt? Will you go there yourselves?"));

    // His question opens its dialog once he has asked it; "yes" is clicked.
    ASSERT_TRUE(TurnUntil([] { return CurrentChoiceDialog() != nullptr; }));
    EXPECT_NE(GetNPCInteractionState().fQuestionPending, 0);
    EXPECT_TRUE(TalkBufferHas(CONVERSATION_BUFFER, u"They say a liche walks the crypt"))
        << "before his question his lines moved into the conversation";
    dvButton* pYes = CurrentChoiceDialog()->GetButton(0);
    ASSERT_NE(pYes, nullptr);
    EXPECT_FALSE(CheckFact(DEMO_TOBIN_PROMISE_FACT));
    Click({pYes->GetX(), pYes->GetY(), pYes->GetX() + 8, pYes->GetY() + 8});
    EXPECT_TRUE(Says(u"Brave souls."));
    EXPECT_TRUE(CheckFact(DEMO_TOBIN_PROMISE_FACT)) << "the answer's node ran";
    EXPECT_EQ(GetNPCInteractionState().fQuestionPending, 0);
    Silence();

    // Trade: his stock in the list, the dagger clicked, the deal clicked.
    Click(c.apMenu[0]->ScreenRect());
    ASSERT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_STOCK);
    EXPECT_TRUE(c.pTradePanel->fVisible);
    EXPECT_FALSE(c.pInputPanel->fVisible);
    ASSERT_GE(MGSTextBoxLinesUsed(TRADE_LIST_BUFFER), 1u);
    EXPECT_EQ(std::u16string(MGSTextLine(TRADE_LIST_BUFFER, 0).wString), u"Dagger15g");
    ClickLine(0);
    ASSERT_NE(GetTradeState().pSelectedItem, nullptr) << "the dagger is chosen";
    EXPECT_EQ(std::u16string(c.pPriceLabel->caption.LabelText()), u"15g");
    EXPECT_TRUE(c.pExecute->fEnabled);
    Click(c.pExecute->ScreenRect());
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 25u);
    EXPECT_EQ(TalkPartyHas(kTalkDagger), uiDaggers + 1);
    EXPECT_EQ(std::u16string(c.pGoldLabel->caption.LabelText()), u"25g");

    // Two gold buy no draught: the deal is refused and nothing changes hands.
    gStatus.uiPartyGold = 2;
    ClickLine(0);
    ASSERT_NE(GetTradeState().pSelectedItem, nullptr);
    EXPECT_EQ(c.pExecute->caption.iPalette, 0) << "the deal's caption is greyed";
    const UINT32 uiDraughts = TalkPartyHas(kTalkDraught);
    Click(c.pExecute->ScreenRect());
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 2u);
    EXPECT_EQ(TalkPartyHas(kTalkDraught), uiDraughts);
    Silence();

    // The dagger sold back from the party's inventory.
    Click(c.apMenu[1]->ScreenRect());
    EXPECT_EQ(GetTradeState().iTradeMode, TRADE_SELL);
    Click(c.apMenu[5]->ScreenRect());
    INT32 iDagger = -1;
    for (UINT32 i = 0; i < MGSTextBoxLinesUsed(TRADE_LIST_BUFFER) && iDagger < 0; ++i)
        if (std::u16string(MGSTextLine(TRADE_LIST_BUFFER, i).wString).rfind(u"Dagger", 0) == 0)
            iDagger = INT32(i);
    ASSERT_GE(iDagger, 0) << "the party's dagger is listed";
    ClickLine(iDagger);
    Click(c.pExecute->ScreenRect());
    EXPECT_EQ(Copy(gStatus.uiPartyGold), 7u) << "half the dagger's value";
    EXPECT_EQ(TalkPartyHas(kTalkDagger), uiDaggers);

    // Escape goes back to talk, and once more the party takes its leave.
    Key(kTalkEscape);
    EXPECT_EQ(GetNPCInteractionState().ubMode, NPC_MODE_TALK);
    Key(kTalkEscape);
    EXPECT_FALSE(NPCInteractionOpen());
    EXPECT_FALSE(TalkControlsBuilt());
    EXPECT_FALSE(gMGSModes.fWorldPaused);
    const auto& learned = LearnedKeywords();
    EXPECT_TRUE(std::any_of(learned.begin(), learned.end(),
                            [](const LearnedKeyword& k)
                            { return std::u16string(k.wzText) == u"crypt"; }))
        << "the list's words went back into the learned keywords";

    EndTalkGame();
}

TEST_F(DemoTalkSubscreen, ANeutralTobinOpensTheAttitudeMenuWhoseReactionsServeOnceAndEscapeCloses)
{
    NewGame();
    NPCNode* pTobin = e2e::DemoNPCWithAttitude(kTalkTobin, kTalkNeutral);
    ASSERT_NE(pTobin, nullptr);
    ASSERT_TRUE(GetConversationServices().RequestNPCInteraction(pTobin, nullptr, -1, 0, 0));
    EXPECT_FALSE(GetConversationServices().RequestNPCInteraction(pTobin, nullptr, -1, 0, 0))
        << "a second request while the first waits is dropped";
    ASSERT_TRUE(TurnUntil([] { return GetNPCInteractionState().ubMode == NPC_MODE_ATTITUDE; }));
    NPCTalkControls& c = TalkControls();
    EXPECT_TRUE(c.pCoverPanel->fVisible);
    EXPECT_FALSE(c.pInputPanel->fVisible) << "no typing in the attitude menu";
    EXPECT_TRUE(c.pSubCaption->fVisible);
    EXPECT_FALSE(c.pBack->fVisible);
    // Opening a neutral NPC runs its node 2, which in Tobin's script is his
    // question; "no" is clicked.
    EXPECT_TRUE(Says(u"The crypt? Will you go there yourselves?"));
    ASSERT_TRUE(TurnUntil([] { return CurrentChoiceDialog() != nullptr; }));
    dvButton* pNo = CurrentChoiceDialog()->GetButton(1);
    ASSERT_NE(pNo, nullptr);
    Click({pNo->GetX(), pNo->GetY(), pNo->GetX() + 8, pNo->GetY() + 8});
    EXPECT_TRUE(Says(u"Wise, perhaps."));
    Silence();

    // A kind word: the button serves once for this NPC.
    ASSERT_TRUE(c.apMenu[1]->fEnabled);
    Click(c.apMenu[1]->ScreenRect());
    EXPECT_EQ(Copy(pTobin->fCharmed), 1);
    Silence();
    if (GetNPCInteractionState().ubMode == NPC_MODE_ATTITUDE)
    {
        EXPECT_FALSE(c.apMenu[1]->fEnabled);
        // Escape in the attitude menu closes at once.
        Key(kTalkEscape);
    }
    else if (GetNPCInteractionState().ubMode == NPC_MODE_TALK)
        Key(kTalkEscape);
    EXPECT_FALSE(NPCInteractionOpen());
    EXPECT_FALSE(gMGSModes.fWorldPaused);

    EndTalkGame();
}
} // namespace
