// The review-character screen in the shipped game: opened from the main menu
// on a party member made by the character rules, its four pages switched by
// clicks on the page buttons and read back, items moved between the party
// inventory, the carried slots and the hands by scripted clicks, and the
// screen left again with Esc. A character outside the party (slot -1) is
// reviewed without the party's portraits.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "GameSession.h"
#include "game/CharGeneration.h"
#include "game/ConditionsEnchantments.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "npc/PortraitFaces.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "screens/ReviewCharScreen.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr INT32 MAIN_MENU = 1;
constexpr UINT32 KEY_ESCAPE = 27;
constexpr INT32 REVIEWED_SLOT = 2;
constexpr INT32 DEMO_DAGGER = 0;
constexpr INT32 DEMO_LONG_SWORD = 1;
constexpr INT32 DEMO_ARROWS = 3;
constexpr INT32 DEMO_HELM = 5;
constexpr INT32 RACE_HUMAN = 0;
constexpr INT32 PROFESSION_FIGHTER = 0;

void Mouse(UINT32 uiMessage, INT32 x, INT32 y)
{
    ScreenRect screen{0, 0, 640, 480};
    if (InputHost* pHost = GetInputHost())
        screen = pHost->GetGameScreenRect();
    MouseHookProc(0, uiMessage, screen.iLeft + x * (screen.iRight - screen.iLeft) / 640,
                  screen.iTop + y * (screen.iBottom - screen.iTop) / 480);
}

void Key(UINT32 uiKey)
{
    QueueInputEvent(KEY_DOWN, uiKey, MakeEventPosition(320, 240));
}

void Click(GameSession& session, INT32 x, INT32 y)
{
    Mouse(MSG_MOUSEMOVE, x, y);
    session.Steps(2);
    Mouse(MSG_LBUTTONDOWN, x, y);
    session.Step();
    Mouse(MSG_LBUTTONUP, x, y);
    session.Steps(2);
    // The next click is no double click.
    session.Clock().Advance(400);
}

// The page buttons in the bar at the bottom.
constexpr INT32 BAR_Y = 465;
constexpr INT32 ITEMS_BUTTON_X = 442;
constexpr INT32 SPELLS_BUTTON_X = 486;
constexpr INT32 SKILLS_BUTTON_X = 530;
constexpr INT32 STATS_BUTTON_X = 574;
constexpr INT32 EXIT_BUTTON_X = 618;
// Item slots: carried slot 0, visible party slot 0, the primary hand.
constexpr INT32 CARRIED0_X = 34, CARRIED0_Y = 219;
constexpr INT32 CARRIED1_X = 83;
constexpr INT32 PARTY0_X = 535, PARTY0_Y = 219;
constexpr INT32 PRIMARY_X = 175, PRIMARY_Y = 358;
// The equipment slots' rectangles (x, y, width, height).
constexpr INT32 EQUIP_SLOTS[12][4] = {{188, 176, 45, 57},  {431, 198, 40, 40}, {431, 241, 40, 40},
                                      {376, 176, 38, 73},  {134, 241, 57, 58}, {387, 257, 35, 43},
                                      {158, 308, 34, 101}, {400, 308, 34, 72}, {121, 308, 34, 101},
                                      {437, 308, 34, 72},  {203, 359, 34, 77}, {362, 378, 26, 58}};
INT32 SlotCentreX(INT32 iSlot)
{
    return EQUIP_SLOTS[iSlot][0] + EQUIP_SLOTS[iSlot][2] / 2;
}
INT32 SlotCentreY(INT32 iSlot)
{
    return EQUIP_SLOTS[iSlot][1] + EQUIP_SLOTS[iSlot][3] / 2;
}

void AddPartyItem(INT32 iItemNo, UINT8 ubCount)
{
    PCItem item{};
    InitNewItem(&item, static_cast<UINT32>(iItemNo), false, true, false);
    if (ubCount != 0)
        item.ubCount = ubCount;
    ASSERT_TRUE(AddItemToPartyInventory(&item, false, true));
}

// A human fighter made by the creation rules, without starting items.
void MakeCharacter(PCRecord* pPC, const char16_t* wzName)
{
    ChargenState state{};
    ChargenResetCharacter(pPC, &state);
    ChargenSetRace(pPC, &state, RACE_HUMAN);
    ChargenSetClass(pPC, &state, PROFESSION_FIGHTER);
    ChargenSetGender(pPC, &state, GENDER_MALE);
    ChargenAutoAttributes(pPC, &state);
    ChargenAutoSkills(pPC, &state);
    ChargenResetAppearance(pPC);
    ChargenCommit(pPC, &state, false);
    std::memset(pPC->wszName, 0, sizeof(pPC->wszName));
    std::memcpy(pPC->wszName, wzName, std::char_traits<char16_t>::length(wzName) * 2);
}

class ReviewCharTest : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_session.Start(), "");
        m_session.Steps(5);
        Key(KEY_ESCAPE);
        m_session.Steps(3);
        ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
        ASSERT_TRUE(AllocateStatusChars(&gStatus));
        for (INT32 iSlot : {REVIEWED_SLOT, REVIEWED_SLOT + 1})
        {
            MakeCharacter(PartyPC(iSlot), iSlot == REVIEWED_SLOT ? u"Aldo" : u"Bren");
            PartyXChar(iSlot)->fOccupied = 1;
            PartyXChar(iSlot)->iNPCIndex = -1;
            PartyPC(iSlot)->fInParty = 1;
        }
        gStatus.fGameStarted = 1;
    }
    void TearDown() override
    {
        if (HasFailure())
        {
            for (const std::string& line : m_debug.Lines())
                std::printf("DEBUG %s\n", line.c_str());
            for (const std::string& line : m_session.MessageBoxes())
                std::printf("BOX %s\n", line.c_str());
        }
        if (m_session.IsStarted())
        {
            gStatus.fGameStarted = 0;
            m_session.Shutdown();
        }
        GameTest::TearDown();
    }

    void Open(INT32 iSlot, PCRecord* pPC)
    {
        gNextScreen.uiParam1 = static_cast<UINT32>(iSlot);
        gNextScreen.uiParam2 = ScreenPointerHandle(pPC);
        gNextScreen.uiParam3 = 0;
        SetPendingScreen(REVIEW_CHARACTER_SCREEN);
        m_session.Steps(3);
    }

    GameSession m_session;
};

TEST_F(ReviewCharTest, EveryPageOfAPartyMemberIsShownAndEscReturnsToTheOpener)
{
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    AddCharCondition(REVIEWED_SLOT, 3, DURATION_LASTING, 0, false, false);
    Open(REVIEWED_SLOT, pPC);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), REVIEW_CHARACTER_SCREEN);
    ASSERT_TRUE(RCSIsLoaded());
    EXPECT_EQ(RCSReviewSlot(), REVIEWED_SLOT);
    EXPECT_EQ(RCSReviewPC(), pPC);
    EXPECT_EQ(RCSPage(), RCS_PAGE_ITEMS);

    Click(m_session, STATS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_STATS);
    // The lasting condition: one entry of two lines, among the character
    // effects (the category starts on equipment, so it is filtered out).
    ASSERT_EQ(RCSEffectList().size(), 1u);
    EXPECT_EQ(RCSEffectList()[0].iKind, RCS_EFFECT_CONDITION);
    EXPECT_EQ(RCSEffectList()[0].iIndex, 3);
    EXPECT_EQ(RCSEffectList()[0].iLines, 2);
    EXPECT_EQ(RCSShownEffectLines(), 0);
    RCSStatsButton(2, false);
    EXPECT_EQ(RCSShownEffectLines(), 3) << "two lines and the blank after them";
    EXPECT_EQ(RCSEffectScrollMaximum(), 0);

    Click(m_session, SKILLS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_SKILLS);
    size_t uiRows = 0;
    for (INT32 g = 0; g < 5; ++g)
        uiRows += RCSSkillGroupRows(pPC, g).size();
    EXPECT_GT(uiRows, 0u) << "a fighter knows skills";

    Click(m_session, SPELLS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_SPELLS);
    for (INT32 r = 0; r < 6; ++r)
        EXPECT_TRUE(RCSRealmSpells(r).empty()) << "a fighter knows no spells";

    Click(m_session, ITEMS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_ITEMS);

    // A click on another portrait (slot 3, right of slot 2) reviews that member.
    Click(m_session, 76, 5 + 39 * 1 + 18);
    EXPECT_EQ(RCSReviewSlot(), REVIEWED_SLOT + 1);
    EXPECT_EQ(RCSReviewPC(), PartyPC(REVIEWED_SLOT + 1));

    Key(KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    EXPECT_FALSE(RCSIsLoaded());
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, ItemsMoveBetweenThePartyTheCarriedSlotsAndTheHandsByClicks)
{
    AddPartyItem(DEMO_ARROWS, 30);
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    ClearAllPCItems(pPC);
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    ASSERT_EQ(RCSPartyItemList().size(), 1u);

    // Party slot 0 (the arrows) into the cursor, then into carried slot 0.
    Click(m_session, PARTY0_X, PARTY0_Y);
    ASSERT_TRUE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(gStatus.CursorItem.iItemNo), DEMO_ARROWS);
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), 0u);
    EXPECT_TRUE(RCSPartyItemList().empty());
    Click(m_session, CARRIED0_X, CARRIED0_Y);
    EXPECT_FALSE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(pPC->CarriedItem[0].iItemNo), DEMO_ARROWS);
    EXPECT_EQ(e2e::Copy(pPC->CarriedItem[0].ubCount), 30);

    // Shift and a click take one arrow; a click on the stack puts it back.
    fShiftDown = true;
    Click(m_session, CARRIED0_X, CARRIED0_Y);
    fShiftDown = false;
    ASSERT_TRUE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(gStatus.CursorItem.ubCount), 1);
    EXPECT_EQ(e2e::Copy(pPC->CarriedItem[0].ubCount), 29);
    Click(m_session, CARRIED0_X, CARRIED0_Y);
    EXPECT_FALSE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(pPC->CarriedItem[0].ubCount), 30);

    // A dagger the party finds into the primary hand.
    AddPartyItem(DEMO_DAGGER, 0);
    RCSBuildPartyItemList();
    Click(m_session, PARTY0_X, PARTY0_Y);
    ASSERT_EQ(e2e::Copy(gStatus.CursorItem.iItemNo), DEMO_DAGGER);
    Click(m_session, PRIMARY_X, PRIMARY_Y);
    EXPECT_FALSE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(pPC->EquippedItem[SLOT_PRIMARY_1].iItemNo), DEMO_DAGGER);

    // The helm does not fit the hand: the click leaves it in the cursor; on
    // the head it goes.
    AddPartyItem(DEMO_HELM, 0);
    RCSBuildPartyItemList();
    Click(m_session, PARTY0_X, PARTY0_Y);
    ASSERT_EQ(e2e::Copy(gStatus.CursorItem.iItemNo), DEMO_HELM);
    Click(m_session, PRIMARY_X, PRIMARY_Y);
    EXPECT_TRUE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(pPC->EquippedItem[SLOT_PRIMARY_1].iItemNo), DEMO_DAGGER);
    const INT32 iHead = ItemDefaultSlot(DEMO_HELM);
    ASSERT_GE(iHead, 0);
    Click(m_session, SlotCentreX(iHead), SlotCentreY(iHead));
    EXPECT_FALSE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(pPC->EquippedItem[iHead].iItemNo), DEMO_HELM);
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), 0u);

    // The dagger back into an empty carried slot, then from there into the
    // party inventory.
    Click(m_session, PRIMARY_X, PRIMARY_Y);
    ASSERT_EQ(e2e::Copy(gStatus.CursorItem.iItemNo), DEMO_DAGGER);
    Click(m_session, CARRIED1_X, CARRIED0_Y);
    EXPECT_EQ(e2e::Copy(pPC->CarriedItem[1].iItemNo), DEMO_DAGGER);
    EXPECT_TRUE(PCItemIsEmpty(pPC->EquippedItem[SLOT_PRIMARY_1]));
    Click(m_session, CARRIED1_X, CARRIED0_Y);
    Click(m_session, PARTY0_X, PARTY0_Y);
    EXPECT_FALSE(e2e::Copy(gStatus.fItemInCursor));
    EXPECT_EQ(e2e::Copy(gStatus.uiPartyItemCount), 1u);
    EXPECT_EQ(e2e::Copy(gStatus.PartyItem[0].iItemNo), DEMO_DAGGER);
    ASSERT_EQ(RCSPartyItemList().size(), 1u);

    // The exit button leaves.
    Click(m_session, EXIT_BUTTON_X, BAR_Y);
    m_session.Steps(2);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, TheFiltersNarrowThePartyListAndExcludeEachOther)
{
    AddPartyItem(DEMO_ARROWS, 10);
    AddPartyItem(DEMO_DAGGER, 0);
    AddPartyItem(DEMO_LONG_SWORD, 0);
    AddPartyItem(DEMO_HELM, 0);
    gStatus.PartyItem[1].fIdentified = 0;
    Open(REVIEWED_SLOT, PartyPC(REVIEWED_SLOT));
    ASSERT_TRUE(RCSIsLoaded());
    ASSERT_EQ(RCSPartyItemList().size(), 4u);
    RCSFilterButton(5, true); // unidentified only
    ASSERT_EQ(RCSPartyItemList().size(), 1u);
    EXPECT_EQ(RCSPartyItemList()[0], 1);
    RCSFilterButton(5, false);
    RCSFilterButton(0, true); // weapons
    const size_t uiWeapons = RCSPartyItemList().size();
    EXPECT_GE(uiWeapons, 2u);
    EXPECT_LT(uiWeapons, 4u);
    RCSFilterButton(1, true); // another group: the weapons filter goes off
    EXPECT_NE(RCSPartyItemList().size(), uiWeapons);
    RCSFilterButton(1, false);
    EXPECT_EQ(RCSPartyItemList().size(), 4u);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, ACharacterOutsideThePartyIsReviewedWithoutThePartysPortraits)
{
    static PCRecord s_roster{};
    MakeCharacter(&s_roster, u"Cora");
    gStatus.fGameStarted = 0;
    Open(-1, &s_roster);
    ASSERT_TRUE(RCSIsLoaded());
    EXPECT_EQ(RCSReviewSlot(), -1);
    EXPECT_EQ(RCSReviewPC(), &s_roster);
    for (UINT32 n = 0; n < MAX_CHARS; ++n)
        EXPECT_TRUE(RegionHasFlags(234 + n, REGION_DISABLED)) << n;
    EXPECT_FALSE(RegionHasFlags(242, REGION_DISABLED)) << "the name stays clickable";
    // A portrait click does nothing; before the game starts item clicks
    // refuse with a message.
    Click(m_session, 30, 5 + 39 + 18);
    EXPECT_EQ(RCSReviewPC(), &s_roster);
    for (INT32 b = 0; b < 8; ++b)
        EXPECT_FALSE(RCSActionButtonEnabled(b)) << b;
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, TheExperienceBarNeverDividesByZero)
{
    PCRecord pc{};
    pc.uiExpLevelStart = 1000;
    pc.uiExpGoal = 1000;
    pc.uiExperience = 900;
    EXPECT_EQ(RCSExperienceBarWidth(&pc), 0);
    pc.uiExperience = 1000;
    EXPECT_EQ(RCSExperienceBarWidth(&pc), 0) << "no experience since the level began";
    pc.uiExpGoal = 2000;
    pc.uiExperience = 1500;
    EXPECT_EQ(RCSExperienceBarWidth(&pc), 51);
    pc.uiExperience = 2500;
    EXPECT_EQ(RCSExperienceBarWidth(&pc), 103);
    m_session.Shutdown();
}
} // namespace

TEST_F(ReviewCharTest, TheReviewedMemberGoesOnSpeakingWhileItsSheetsAreShown)
{
    // A voice with a quote file in the demo data; the remark has no sound, so
    // it shows for its text's time and then ends. Only the screen's frame
    // steps the party's speech here.
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    pPC->iGender = GENDER_FEMALE;
    pPC->iPersonality = 6;
    pPC->iVoice = 1;
    pPC->uiHP = pPC->uiHPMax = 20;
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    ConversationServices& talk = GetConversationServices();
    // A remark that is not kept for the main screen.
    talk.PlayPCQuote(pPC, 8, 0, 0, 127);
    bool fSpoke = false;
    for (INT32 i = 0; i < 200 && !fSpoke; ++i)
    {
        m_session.Clock().Advance(50);
        m_session.Step();
        fSpoke = SpeechState(REVIEWED_SLOT).fSpeaking != 0;
    }
    ASSERT_TRUE(fSpoke) << "the screen's frame starts the queued remark";
    for (INT32 i = 0; i < 200 && SpeechState(REVIEWED_SLOT).fSpeaking != 0; ++i)
    {
        m_session.Clock().Advance(100);
        m_session.Step();
    }
    EXPECT_EQ(SpeechState(REVIEWED_SLOT).fSpeaking, 0) << "and ends it in its time";
    EXPECT_TRUE(talk.NoPCSpeaking());
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    m_session.Shutdown();
}
