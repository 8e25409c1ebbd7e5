// The review-character screen in the shipped game: opened from the main menu
// on a party member made by the character rules, its four pages switched by
// clicks on the page buttons and read back, items moved between the party
// inventory, the carried slots and the hands by scripted clicks, and the
// screen left again with Esc. A character outside the party (slot -1) is
// reviewed without the party's portraits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DemoLevelSteps.h"
#include "FrontEndSteps.h"
#include "GameSession.h"
#include "Screenshots.h"
#include "combat/Attacks.h"
#include "game/AttributesSkills.h"
#include "game/CharGeneration.h"
#include "game/ConditionsEnchantments.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "npc/PortraitFaces.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Input.h"
#include "platform/MouseRegion.h"
#include "platform/VideoHost.h"
#include "screens/ReviewCharScreen.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/ServiceRegistry.h"
#include "ui/RegionManager.h"
#include "ui/Screens.h"
#include "ui/dialogs/AssayDialog.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/SpellInfoDialog.h"
#include "ui/dialogs/StatInfoDialog.h"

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

constexpr auto& Mouse = e2e::GameScreenMouse;

constexpr auto& Key = e2e::QueueKeyDown;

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

void RightClick(GameSession& session, INT32 x, INT32 y)
{
    Mouse(MSG_MOUSEMOVE, x, y);
    session.Steps(2);
    Mouse(MSG_RBUTTONDOWN, x, y);
    session.Step();
    Mouse(MSG_RBUTTONUP, x, y);
    session.Steps(2);
    session.Clock().Advance(400);
}

// One notch of the wheel (positive away from the player) at a place.
void Wheel(GameSession& session, INT32 x, INT32 y, INT32 iNotches)
{
    Mouse(MSG_MOUSEMOVE, x, y);
    session.Steps(2);
    const auto uiDelta = static_cast<UINT16>(static_cast<INT16>(iNotches * WHEEL_DELTA));
    QueueInputEvent(MOUSE_WHEEL, static_cast<UINT32>(uiDelta) << 16, MakeEventPosition(x, y));
    session.Steps(2);
}

// The information toggle's two buttons and the combat panel's mode button.
constexpr INT32 TOGGLE_X = 328;
constexpr INT32 CHAR_INFO_Y = 19;
constexpr INT32 COMBAT_INFO_Y = 40;
constexpr INT32 MODE_BUTTON_X = 328, MODE_BUTTON_Y = 149;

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
    m_session.Steps(2);
    e2e::KeepScreenshot("Review-Statistics");

    Click(m_session, SKILLS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_SKILLS);
    size_t uiRows = 0;
    for (INT32 g = 0; g < 5; ++g)
        uiRows += RCSSkillGroupRows(pPC, g).size();
    EXPECT_GT(uiRows, 0u) << "a fighter knows skills";
    m_session.Steps(2);
    e2e::KeepScreenshot("Review-Skills");

    Click(m_session, SPELLS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_SPELLS);
    for (INT32 r = 0; r < 6; ++r)
        EXPECT_TRUE(RCSRealmSpells(r).empty()) << "a fighter knows no spells";
    m_session.Steps(2);
    e2e::KeepScreenshot("Review-Spells");

    Click(m_session, ITEMS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_ITEMS);
    m_session.Steps(2);
    e2e::KeepScreenshot("Review-Items");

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

// The member spell button (7) and a portrait click: the reviewed member
// casts the demo's Remove Curse on the member clicked, through the spell
// rules: the curse (condition 9) goes and the caster pays the points. The
// class ability's button (5) stays off: the game has no rules for it.
TEST_F(ReviewCharTest, TheMemberSpellButtonCastsRemoveCurseOnTheClickedPortrait)
{
    constexpr UINT32 kReviewRemoveCurse = 58;
    constexpr UINT32 kReviewCurse = 9;
    constexpr INT32 kReviewSpellButtonX = 264 + 22;
    constexpr UINT32 kReviewCastSeed = 8300;
    PCRecord* pCaster = PartyPC(REVIEWED_SLOT);
    PCRecord* pCursed = PartyPC(REVIEWED_SLOT + 1);
    const INT32 iRealm = GetCombatServices().SpellRealm(kReviewRemoveCurse);
    ASSERT_GE(iRealm, 0);
    ASSERT_LT(iRealm, 6);
    const INT32 iCost = GetCombatServices().SpellBaseCost(kReviewRemoveCurse);
    ASSERT_GT(iCost, 0);
    pCaster->Skill[24].fUsable = 1;
    pCaster->Skill[24].uiBase = pCaster->Skill[24].uiCurrent = 100;
    pCaster->Skill[28 + iRealm].fUsable = 1;
    pCaster->Skill[28 + iRealm].uiBase = pCaster->Skill[28 + iRealm].uiCurrent = 100;
    pCaster->iSPMax[iRealm] = 40;
    pCaster->iSPLeft[iRealm] = 40;
    // A short curse: the spell wears a timed condition down by its power
    // squared (a lasting one would take a roll).
    AddCharCondition(REVIEWED_SLOT + 1, kReviewCurse, 1, 0, false, false);
    ASSERT_NE(e2e::Copy(pCursed->uiCondition[kReviewCurse]), 0u);

    // Without the spell known the button is off.
    Open(REVIEWED_SLOT, pCaster);
    ASSERT_TRUE(RCSIsLoaded());
    EXPECT_FALSE(RCSActionButtonEnabled(7));
    EXPECT_FALSE(RCSActionButtonEnabled(5));
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    gStatus.fGameStarted = 1; // the main menu's return ends the pretended game
    pCaster->iSpellStatus[kReviewRemoveCurse] = 1;
    Open(REVIEWED_SLOT, pCaster);
    ASSERT_TRUE(RCSIsLoaded());
    ASSERT_TRUE(RCSActionButtonEnabled(7));
    const UINT32 uiStamina = e2e::Copy(pCaster->uiStamina);
    // The cast's rolls come from a known point of the game's random
    // sequence, whatever ran before.
    GameSeedRand(kReviewCastSeed);
    Click(m_session, kReviewSpellButtonX, BAR_Y);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_CHAR_SPELL);
    EXPECT_EQ(e2e::Copy(gXStatus.iTargetingMode), 1) << "a member is the target";
    // The portrait of slot 3, right of the caster's.
    Click(m_session, 76, 5 + 39 * 1 + 18);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_NONE);
    EXPECT_EQ(RCSReviewSlot(), REVIEWED_SLOT) << "the click cast, it did not switch members";
    EXPECT_EQ(e2e::Copy(pCursed->uiCondition[kReviewCurse]), 0u) << "the curse is lifted";
    const INT32 iLeft = e2e::Copy(pCaster->iSPLeft[iRealm]);
    EXPECT_LT(iLeft, 40) << "the caster paid for the cast";
    EXPECT_EQ((40 - iLeft) % iCost, 0);
    EXPECT_LE(e2e::Copy(pCaster->uiStamina), uiStamina);
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

// The class ability button (5): only a member of a profession with the
// curse lifting has it; a click on a member's portrait tries that member's
// worn items and says what it lifted (the demo's member wears no curse).
TEST_F(ReviewCharTest, TheCurseLiftingButtonTriesTheClickedMembersWornItems)
{
    constexpr INT32 kReviewCurseLifterProfession = 12;
    constexpr INT32 kReviewAbilityButtonX = 308 + 22;
    PCRecord* pLifter = PartyPC(REVIEWED_SLOT);
    Open(REVIEWED_SLOT, pLifter);
    ASSERT_TRUE(RCSIsLoaded());
    EXPECT_FALSE(RCSActionButtonEnabled(5)) << "a fighter has no curse lifting";
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    ASSERT_EQ(e2e::Copy(gCurrentScreen.iScreenId), MAIN_MENU);
    gStatus.fGameStarted = 1; // the main menu's return ends the pretended game

    pLifter->iProfession = kReviewCurseLifterProfession;
    Open(REVIEWED_SLOT, pLifter);
    ASSERT_TRUE(RCSIsLoaded());
    ASSERT_TRUE(RCSActionButtonEnabled(5));
    Click(m_session, kReviewAbilityButtonX, BAR_Y);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_ABILITY);
    EXPECT_EQ(e2e::Copy(gXStatus.iTargetingMode), 1) << "a member is the target";
    Click(m_session, 76, 5 + 39 * 1 + 18);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_NONE);
    EXPECT_EQ(RCSReviewSlot(), REVIEWED_SLOT) << "the click used the ability on Bren";
    auto* pMessage = dynamic_cast<dvMessageDialog*>(RCSModalDialog());
    ASSERT_NE(pMessage, nullptr);
    std::u16string text;
    for (const std::u16string& line : pMessage->Lines())
        text += line;
    EXPECT_EQ(text, u"No curse on Bren could be lifted.");
    Key(KEY_ESCAPE);
    m_session.Steps(3);
    Key(KEY_ESCAPE);
    m_session.Steps(3);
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

TEST_F(ReviewCharTest, TheInformationToggleShowsTheCombatPanelWhoseButtonSwitchesItsModes)
{
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    ClearAllPCItems(pPC);
    AddPartyItem(DEMO_DAGGER, 0);
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    // The dagger into the primary hand by clicks, so that the hand's
    // figures are the game's own.
    Click(m_session, PARTY0_X, PARTY0_Y);
    Click(m_session, PRIMARY_X, PRIMARY_Y);
    ASSERT_EQ(e2e::Copy(pPC->EquippedItem[SLOT_PRIMARY_1].iItemNo), DEMO_DAGGER);
    EXPECT_EQ(RCSInfoToggle(), 0);
    EXPECT_FALSE(RCSInfoPanelShown()) << "the character information shows first";

    Click(m_session, TOGGLE_X, COMBAT_INFO_Y);
    EXPECT_EQ(RCSInfoToggle(), 1);
    ASSERT_TRUE(RCSInfoPanelShown());
    EXPECT_EQ(RCSInfoMode(), 1) << "the weapons first";
    m_session.Steps(2);
    e2e::KeepScreenshot("Review-Weapons");
    // The primary hand's tooltips name the dagger's figures.
    if (pPC->Hand[0].fCanAttack)
    {
        Dice dice{};
        GetHandDamageDice(pPC, 0, &dice);
        const INT32 iLow = dice.sBonus + dice.ubNumber;
        const INT32 iHigh = dice.sBonus + dice.ubNumber * dice.ubSides;
        const std::u16string damage = RCSInfoTooltip(2);
        EXPECT_NE(damage.find(FormatToWideString(u" %d, ", iLow)), std::u16string::npos);
        EXPECT_NE(damage.find(FormatToWideString(u" %d, ", iHigh)), std::u16string::npos);
        EXPECT_NE(damage.find(FormatToWideString(u" %+d%%", GetHandDamageBonus(pPC, 0))),
                  std::u16string::npos);
        EXPECT_NE(RCSInfoTooltip(0).find(FormatToWideString(
                      u" %d, ", RCSFifthRounded(static_cast<INT32>(pPC->Hand[0].uiSkillRating)))),
                  std::u16string::npos);
        EXPECT_EQ(damage.find(u'?'), std::u16string::npos);
    }
    else
        ADD_FAILURE() << "a fighter with a dagger can attack";
    EXPECT_TRUE(RCSInfoTooltip(1).empty() == !pPC->Hand[1].fCanAttack);

    // The mode button: resistances (no tooltips), then weapons again.
    Click(m_session, MODE_BUTTON_X, MODE_BUTTON_Y);
    EXPECT_EQ(RCSInfoMode(), 0);
    m_session.Steps(2);
    e2e::KeepScreenshot("Review-Resistances");
    EXPECT_TRUE(RCSInfoTooltip(2).empty());
    Click(m_session, MODE_BUTTON_X, MODE_BUTTON_Y);
    EXPECT_EQ(RCSInfoMode(), 1);

    // A dagger nobody has identified hides its figures behind question marks.
    pPC->EquippedItem[SLOT_PRIMARY_1].fIdentified = 0;
    RCSSetInfoMode(1);
    m_session.Steps(2);
    EXPECT_NE(RCSInfoTooltip(2).find(u'?'), std::u16string::npos);
    EXPECT_EQ(RCSInfoTooltip(2).find(FormatToWideString(u" %d, ", 1)), std::u16string::npos);

    // The stats page shows the panel whatever the toggle; back on the items
    // page the character information returns by its button.
    Click(m_session, STATS_BUTTON_X, BAR_Y);
    EXPECT_TRUE(RCSInfoPanelShown());
    Click(m_session, ITEMS_BUTTON_X, BAR_Y);
    EXPECT_EQ(RCSInfoToggle(), 1) << "the toggle is kept between pages";
    EXPECT_TRUE(RCSInfoPanelShown());
    Click(m_session, TOGGLE_X, CHAR_INFO_Y);
    EXPECT_EQ(RCSInfoToggle(), 0);
    EXPECT_FALSE(RCSInfoPanelShown());
    // A second click on the selected button keeps it.
    Click(m_session, TOGGLE_X, CHAR_INFO_Y);
    EXPECT_EQ(RCSInfoToggle(), 0);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, RightClicksOnTheInformationBlockOpenTheAttributeAndStatisticPages)
{
    Open(REVIEWED_SLOT, PartyPC(REVIEWED_SLOT));
    ASSERT_TRUE(RCSIsLoaded());
    struct Spot
    {
        INT32 x, y;
        bool fAttribute;
        UINT32 uiIndex;
    };
    const Spot spots[] = {
        {488, 64, true, 0},  {488, 106, true, 3},  {488, 148, true, 6},  {380, 64, false, 0},
        {380, 78, false, 1}, {380, 134, false, 3}, {380, 148, false, 3}, {380, 90, false, 4},
    };
    for (const Spot& spot : spots)
    {
        // A left click opens nothing.
        Click(m_session, spot.x, spot.y);
        EXPECT_EQ(RCSModalDialog(), nullptr) << spot.x << "," << spot.y;
        RightClick(m_session, spot.x, spot.y);
        auto* pPage = dynamic_cast<StatInfoDialog*>(RCSModalDialog());
        ASSERT_NE(pPage, nullptr) << spot.x << "," << spot.y;
        EXPECT_EQ(dynamic_cast<AttributeInfoDialog*>(pPage) != nullptr, spot.fAttribute);
        EXPECT_EQ(dynamic_cast<StatisticInfoDialog*>(pPage) != nullptr, !spot.fAttribute);
        EXPECT_EQ(pPage->uiIndex, spot.uiIndex) << spot.x << "," << spot.y;
        // A right click on the page closes it.
        RightClick(m_session, 320, 240);
        m_session.Steps(2);
        EXPECT_EQ(RCSModalDialog(), nullptr) << spot.x << "," << spot.y;
    }
    // Under the combat information the spots are gone.
    Click(m_session, TOGGLE_X, COMBAT_INFO_Y);
    RightClick(m_session, 488, 64);
    EXPECT_EQ(RCSModalDialog(), nullptr);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, ARightClickOnASkillRowOpensItsPageWithTheNotesThatApply)
{
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    Click(m_session, SKILLS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_SKILLS);
    const std::vector<INT32> rows = RCSSkillGroupRows(pPC, 0);
    ASSERT_GE(rows.size(), 2u) << "a fighter knows weapon skills";
    // The first two rows of the first group (its origin is (352, 8)).
    constexpr INT32 ROW_X = 400, ROW0_Y = 8 + 165 + 7;
    const auto open = [&](size_t uiRow) -> SkillInfoDialog*
    {
        RightClick(m_session, ROW_X, ROW0_Y + 14 * static_cast<INT32>(uiRow));
        return dynamic_cast<SkillInfoDialog*>(RCSModalDialog());
    };
    const INT32 iSkill = rows[0];
    SkillRecord& mine = pPC->Skill[iSkill];
    const UINT32 uiValue = mine.uiCurrent; // a packed record: copy, then compare
    mine.uiCurrent = std::max<UINT32>(uiValue, 1);
    mine.fUsable = 1;
    PartyPC(REVIEWED_SLOT + 1)->Skill[iSkill].uiCurrent = mine.uiCurrent;
    SkillInfoDialog* pPage = open(0);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->uiIndex, static_cast<UINT32>(iSkill));
    EXPECT_TRUE(pPage->afNotes[0]) << "nobody in the party is better";
    EXPECT_FALSE(pPage->afNotes[1]);
    EXPECT_EQ(pPage->afNotes[2] != 0, gPrimarySkill[pPC->iProfession] == iSkill);
    RightClick(m_session, 320, 240);
    ASSERT_EQ(RCSModalDialog(), nullptr);

    // Another member better at it, and the skill not usable: the notes
    // follow; a left click opens nothing.
    PartyPC(REVIEWED_SLOT + 1)->Skill[iSkill].uiCurrent = mine.uiCurrent + 5;
    mine.fUsable = 0;
    Click(m_session, ROW_X, ROW0_Y);
    EXPECT_EQ(RCSModalDialog(), nullptr);
    pPage = open(0);
    ASSERT_NE(pPage, nullptr);
    EXPECT_FALSE(pPage->afNotes[0]);
    EXPECT_TRUE(pPage->afNotes[1]);
    RightClick(m_session, 320, 240);
    ASSERT_EQ(RCSModalDialog(), nullptr);
    // The second row names the second skill of the group.
    mine.fUsable = 1;
    pPage = open(1);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->uiIndex, static_cast<UINT32>(rows[1]));
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, ARealmWithMoreThanEightSpellsScrollsByTheWheel)
{
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    CombatServices& combat = GetCombatServices();
    // Nine known spells of realm 0, eight of realm 3.
    constexpr INT32 SCROLLING = 0, FITTING = 3;
    INT32 aiKnown[6] = {};
    for (UINT32 sp = 1; sp < SPELL_COUNT; ++sp)
    {
        const INT32 r = combat.SpellRealm(sp);
        pPC->iSpellStatus[sp] = 0;
        if ((r == SCROLLING && aiKnown[r] < 9) || (r == FITTING && aiKnown[r] < 8))
        {
            pPC->iSpellStatus[sp] = 1;
            ++aiKnown[r];
        }
    }
    ASSERT_EQ(aiKnown[SCROLLING], 9);
    ASSERT_EQ(aiKnown[FITTING], 8);
    pPC->iSPMax[SCROLLING] = pPC->iSPMax[FITTING] = 20;
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    Click(m_session, SPELLS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_SPELLS);
    ASSERT_EQ(RCSRealmSpells(SCROLLING).size(), 9u);
    ASSERT_EQ(RCSRealmSpells(FITTING).size(), 8u);
    EXPECT_TRUE(RCSRealmScrollEnabled(SCROLLING));
    EXPECT_FALSE(RCSRealmScrollEnabled(FITTING));

    // Realm 0's panel: (29, 195)-(182, 296); realm 3's is 140 lower.
    // A notch steps the slider up, which shows later spells.
    Wheel(m_session, 100, 250, 1);
    EXPECT_EQ(RCSRealmOffset(SCROLLING), 1);
    Wheel(m_session, 100, 250, 1);
    EXPECT_EQ(RCSRealmOffset(SCROLLING), 1) << "the range ends at one";
    Wheel(m_session, 100, 390, 1);
    EXPECT_EQ(RCSRealmOffset(FITTING), 0);
    // A click on the first shown row opens a spell's page.
    Click(m_session, 100, 195 + 1 + 6);
    auto* pPage = dynamic_cast<SpellInfoDialog*>(RCSModalDialog());
    EXPECT_NE(pPage, nullptr);
    RightClick(m_session, 320, 240);
    m_session.Steps(2);
    ASSERT_EQ(RCSModalDialog(), nullptr);
    Wheel(m_session, 100, 250, -1);
    EXPECT_EQ(RCSRealmOffset(SCROLLING), 0) << "and back";
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, TheEffectListCountsADrainsLinesAndScrollsByTheWheel)
{
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    // A lasting drain that took hit points and stamina, and five more
    // lasting conditions: 4 + 1 and 5 x (2 + 1) lines, 20 in all.
    pPC->uiCondition[1] = DURATION_LASTING;
    pPC->iHPMaxAdjust = -5;
    pPC->uiStaminaDrain = 3;
    for (UINT32 c = 2; c <= 6; ++c)
        pPC->uiCondition[c] = DURATION_LASTING;
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    Click(m_session, STATS_BUTTON_X, BAR_Y);
    ASSERT_EQ(RCSPage(), RCS_PAGE_STATS);
    const auto& effects = RCSEffectList();
    ASSERT_EQ(effects.size(), 6u);
    EXPECT_EQ(effects.back().iIndex, 1) << "conditions from the highest down";
    EXPECT_EQ(effects.back().iLines, 4) << "name, lasting, hit points, stamina";
    // The category button: the character's own effects.
    constexpr INT32 CATEGORY_X = 328, CATEGORY_Y = 243 + 12;
    Click(m_session, CATEGORY_X, CATEGORY_Y);
    ASSERT_EQ(RCSShownEffectLines(), 20);
    EXPECT_EQ(RCSEffectScrollMaximum(), 3) << "17 lines show at once";
    // The wheel over the list steps its scroll bar.
    Wheel(m_session, 450, 300, 1);
    Wheel(m_session, 450, 300, 1);
    EXPECT_EQ(RCSEffectScrollOffset(), 2);
    // The penalties filter keeps every condition; the bonuses filter none.
    constexpr INT32 BONUS_Y = 190 + 12, PENALTY_Y = 214 + 12;
    Click(m_session, CATEGORY_X, PENALTY_Y);
    EXPECT_EQ(RCSShownEffectLines(), 20);
    Click(m_session, CATEGORY_X, BONUS_Y);
    EXPECT_EQ(RCSShownEffectLines(), 0);
    EXPECT_EQ(RCSEffectScrollMaximum(), 0);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
}

TEST_F(ReviewCharTest, TheExamineButtonShowsAnItemsPageAndTheMergeModeTurnsTheCursor)
{
    PCRecord* pPC = PartyPC(REVIEWED_SLOT);
    ClearAllPCItems(pPC);
    PCItem dagger{};
    InitNewItem(&dagger, DEMO_DAGGER, false, true, false);
    pPC->CarriedItem[0] = dagger;
    Open(REVIEWED_SLOT, pPC);
    ASSERT_TRUE(RCSIsLoaded());
    // The action buttons stand at the bar's left: examine at 0, merge at 44.
    constexpr INT32 EXAMINE_X = 22, MERGE_X = 66;
    // Merge mode: over an item the cursor shows the merge, off it the
    // plain merge cursor; Esc ends the mode.
    Click(m_session, MERGE_X, BAR_Y);
    ASSERT_EQ(RCSActionMode(), RCS_MODE_MERGE);
    Mouse(MSG_MOUSEMOVE, CARRIED0_X, CARRIED0_Y);
    m_session.Steps(2);
    EXPECT_EQ(e2e::Copy(gXStatus.iCurrentCursor), 4);
    Mouse(MSG_MOUSEMOVE, CARRIED1_X, CARRIED0_Y);
    m_session.Steps(2);
    EXPECT_EQ(e2e::Copy(gXStatus.iCurrentCursor), 3);
    Key(KEY_ESCAPE);
    m_session.Steps(2);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_NONE);
    EXPECT_EQ(e2e::Copy(gCurrentScreen.iScreenId), REVIEW_CHARACTER_SCREEN)
        << "the first Esc only ends the mode";

    // Examine: the button, then the item; its page opens, nothing moves.
    ASSERT_TRUE(RCSActionButtonEnabled(0));
    Click(m_session, EXAMINE_X, BAR_Y);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_EXAMINE);
    Click(m_session, CARRIED0_X, CARRIED0_Y);
    EXPECT_NE(dynamic_cast<AssayDialog*>(RCSModalDialog()), nullptr);
    EXPECT_EQ(RCSActionMode(), RCS_MODE_NONE);
    EXPECT_FALSE(e2e::Copy(gStatus.fItemInCursor)) << "examining takes nothing";
    EXPECT_EQ(e2e::Copy(pPC->CarriedItem[0].iItemNo), DEMO_DAGGER);
    m_session.Shutdown();
    EXPECT_TRUE(m_builtButNotBuilt.empty()) << m_builtButNotBuilt.front();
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
