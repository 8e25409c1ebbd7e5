// Searching: candidates in front of the party, the finder's chance, the
// reveal, the periodic pass and the search mode switch.

#include "game/Search.h"
#include "WorldRulesSupport.h"
#include "game/AttributesSkills.h"
#include "platform/Clock.h"

using worldrules::RandFor;
using worldrules::WorldRulesTest;

namespace
{
// Gives distinct addresses to serve as trigger identities. There is no Trigger object behind them,
// so they may go to faked level calls but must not be dereferenced; i runs from 0 to 7.
Trigger* FakeTrigger(int i)
{
    static UINT8 triggers[8];
    return reinterpret_cast<Trigger*>(&triggers[i]);
}

class SearchTest : public WorldRulesTest
{
  protected:
    void SetUp() override
    {
        WorldRulesTest::SetUp();
        Item(1);
        fakes->render.onIsDayClockRunning = [] { return true; };
        // Each trigger gets the same box, 20 units wide around triggerCentre. The centre is read
        // at the time of the call, so a test may move it after registering a trigger.
        fakes->level.onTriggerPropBounds = [this](Trigger*, float* pMin, float* pMax)
        {
            for (int i = 0; i < 3; ++i)
            {
                pMin[i] = triggerCentre[i] - 10.0f;
                pMax[i] = triggerCentre[i] + 10.0f;
            }
            return true;
        };
        // By default a trigger has no message; the test of a speaking trigger replaces this
        // answer.
        fakes->level.onTriggerMessageNumber = [](Trigger*) { return -1; };
        ResetSearchTimer();
        fFloorFound = false; // items stay where they are put
    }

    // A hidden item at a point in front of the camera (+z is ahead).
    ITEM_STRUCT* Hidden(float x, float z)
    {
        ITEM_STRUCT* pItemInfo = Place(1, x, -100.0f, z); // searched 100 higher
        // Sets the two marks that revealing clears again, so tests can check both. Items are
        // registered in call order, which is the index that SearchableAt takes when nothing has
        // been removed.
        SetItemFlags(pItemInfo, WORLD_ITEM_INVISIBLE, true);
        SetItemModelFlags(pItemInfo, ITEM_MODEL_HIGHLIGHT_COLOUR, true);
        AddSearchableItem(pItemInfo);
        return pItemInfo;
    }

    // A searcher with skill 15 and attribute 6 as given.
    PCRecord& Searcher(INT32 iSlot, UINT32 uiSkill, UINT32 uiAttribute)
    {
        PCRecord& pc = AddMember(iSlot);
        pc.Skill[SKILL_SEARCH].uiCurrent = uiSkill;
        pc.Skill[SKILL_SEARCH].uiBase = uiSkill;
        pc.Attribute[ATTRIBUTE_SEARCH_BONUS].uiCurrent = uiAttribute;
        return pc;
    }

    float triggerCentre[3] = {0, 0, 0};
};

TEST(SearchBonusTest, AttributeSixGivesItsBonusByBand)
{
    // Values on both sides of a band edge show the slope and the rounding: 50 and 51 both give 10,
    // from 80 to 81 the bonus grows by 1, from 90 to 91 by 2, and from 100 to 101 not at all.
    const std::pair<INT32, INT32> cases[] = {{0, 0},   {25, 5},   {50, 10},  {51, 10},
                                             {80, 20}, {81, 21},  {90, 30},  {91, 32},
                                             {99, 48}, {100, 50}, {101, 50}, {125, 60}};
    for (const auto& [e, bonus] : cases)
        EXPECT_EQ(SearchAttributeBonus(e), bonus) << e;
}

TEST_F(SearchTest, WithoutSearchModeOrTheAbilityNobodyLooks)
{
    // This member would find the item with the mode on, so the -1, meaning nobody, comes from the
    // missing mode and ability.
    Searcher(2, 40, 60);
    Hidden(0.0f, 100.0f);
    EXPECT_EQ(WhoFindsIt(SearchableAt(0)), -1);
}

TEST_F(SearchTest, TheFindingRangeIsAHundredUnitsPerPointOfChance)
{
    // Half of skill 40 is 20; attribute 60 lies a third of the way from 50 to 80, where the bonus
    // climbs from 10 to 20, and is rounded down to 13. The limit itself is out of range: 3299 is
    // found, 3300 is not.
    Searcher(2, 40, 60); // 20 + 13 = 33: range 3300
    gStatus.fSearchMode = 1;
    Hidden(0.0f, 3299.0f);
    Hidden(0.0f, 3300.0f);
    EXPECT_EQ(WhoFindsIt(SearchableAt(0)), 2);
    EXPECT_EQ(WhoFindsIt(SearchableAt(1)), -1);
}

TEST_F(SearchTest, GroundThatHindersSearchingHalvesTheSkillShare)
{
    // The ground cuts the skill share from 20 to 10 and leaves the attribute's 13 alone. The item
    // at 2300 carries the proof, as the full range of 3300 would include it.
    Searcher(2, 40, 60); // 10 + 13 = 23: range 2300
    gStatus.fSearchMode = 1;
    uiGroundFlags = GROUND_HINDERS_SEARCH;
    Hidden(0.0f, 2299.0f);
    Hidden(0.0f, 2300.0f);
    EXPECT_EQ(WhoFindsIt(SearchableAt(0)), 2);
    EXPECT_EQ(WhoFindsIt(SearchableAt(1)), -1);
}

TEST_F(SearchTest, TheBestChanceFindsAndTheAbilitySearchesWithoutTheMode)
{
    // The item at 1500 lies within reach of members 2 and 3, whose ranges are 2000 and 4000. With
    // the mode on both qualify, so the answer 3 comes from the better chance and not from slot
    // order. Member 4 would have 40 + 10 = 50 and win if its hit points weren't 0.
    Searcher(2, 20, 50);                  // 10 + 10 = 20
    PCRecord& keen = Searcher(3, 60, 50); // 30 + 10 = 40
    Searcher(4, 80, 50).uiHP = 0;         // out of action
    constexpr INT32 PROFESSION_ALWAYS_SEARCHING = 3; // its abilities list always-searching
    keen.iProfession = PROFESSION_ALWAYS_SEARCHING;
    Hidden(0.0f, 1500.0f);
    EXPECT_EQ(WhoFindsIt(SearchableAt(0)), 3);
    gStatus.fSearchMode = 1;
    EXPECT_EQ(WhoFindsIt(SearchableAt(0)), 3);
}

TEST_F(SearchTest, ThePartyFlagFindsEverythingWithinItsRange)
{
    // Skill and attribute of 0 give no chance and so no range of their own; the find at 9000 rests
    // on the party flag alone, with the search mode not switched on here.
    Searcher(2, 0, 0);
    gStatus.PartyMods.ubMod[PARTY_MOD_FINDS_EVERYTHING] = 1;
    Hidden(0.0f, 9000.0f);
    EXPECT_EQ(WhoFindsIt(SearchableAt(0)), 2);
}

TEST_F(SearchTest, CandidatesLieAheadWithinRangeInClearSight)
{
    struct Case
    {
        float x, z;
        bool fCandidate;
    };
    const Case cases[] = {
        {0.0f, 9999.0f - 0.5f, true}, // searched 100 above the item at -100: height 0
        {0.0f, 10000.0f, false},
        {0.0f, -500.0f, false}, // straight behind
        {500.0f, 1.0f, true},   // just under a quarter turn aside
    };
    // Items are added in table order, so SearchableAt(i) belongs to cases[i] and the trigger added
    // next has index 4.
    for (const Case& c : cases)
        Hidden(c.x, c.z);
    AddSearchableTrigger(FakeTrigger(0)); // behind the party, still a candidate
    triggerCentre[2] = -800.0f;
    const std::vector<Searchable*>* pCandidates = FindSearchCandidates();
    ASSERT_NE(pCandidates, nullptr);
    std::vector<bool> found;
    for (UINT32 i = 0; i < 4; ++i)
        found.push_back(std::find(pCandidates->begin(), pCandidates->end(), SearchableAt(i)) !=
                        pCandidates->end());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(found[i], cases[i].fCandidate) << i;
    EXPECT_EQ(pCandidates->back()->pTrigger, FakeTrigger(0));

    // Two items and the trigger were candidates until now; with the line of sight blocked, one is
    // left.
    fLineClear = false;
    EXPECT_EQ(FindSearchCandidates()->size(), 1u);
    fOctree = false;
    // Sight is restored so that the second count depends on fOctree alone.
    fLineClear = true;
    EXPECT_EQ(FindSearchCandidates()->size(), 1u);
}

TEST_F(SearchTest, RevealingShowsAnItemOrFiresATriggerAndForgetsIt)
{
    ITEM_STRUCT* pItemInfo = Hidden(0.0f, 10.0f);
    AddSearchableTrigger(FakeTrigger(1));
    RevealSearchable(SearchableAt(0));
    EXPECT_FALSE(ItemHasFlag(pItemInfo, WORLD_ITEM_INVISIBLE));
    EXPECT_TRUE(ItemHasFlag(pItemInfo, WORLD_ITEM_FOUND));
    EXPECT_EQ(pItemInfo->uiModelFlags & ITEM_MODEL_HIGHLIGHT_COLOUR, 0u);
    ASSERT_EQ(SearchableCount(), 1u);
    // The item has left the list, so index 0 is now the trigger.
    RevealSearchable(SearchableAt(0));
    EXPECT_EQ(SearchableCount(), 0u);
    EXPECT_EQ(Calls("Level.TriggerFire"), (std::vector<std::string>{"ptr -1"}));
    // The number is a single bit, 2 to the power of 26. Pointers are logged as "ptr", so these
    // lines show that a trigger was handled but not which one.
    EXPECT_EQ(Calls("Level.TriggerSetFlags"), (std::vector<std::string>{"ptr 67108864"}));
}

TEST_F(SearchTest, RevealingAVisibleItemLeavesItRegistered)
{
    ITEM_STRUCT* pItemInfo = Hidden(0.0f, 10.0f);
    // The item becomes visible without being revealed; the reveal then has nothing to do and
    // doesn't drop the entry.
    SetItemFlags(pItemInfo, WORLD_ITEM_INVISIBLE, false);
    RevealSearchable(SearchableAt(0));
    EXPECT_EQ(SearchableCount(), 1u);
}

TEST_F(SearchTest, AHiddenItemThatGoesAwayIsNoLongerSearchable)
{
    ITEM_STRUCT* pItemInfo = Hidden(0.0f, 10.0f);
    // The id is read before the removal, after which the item pointer must no longer be used.
    const INT32 iID = pItemInfo->iItemID;
    ASSERT_TRUE(RemoveItem(ItemIndex(iID)));
    EXPECT_EQ(SearchableCount(), 0u);
}

TEST_F(SearchTest, ThePassRevealsWhatTheFinderNotices)
{
    fixtures::FakeClock clock;
    Searcher(2, 40, 60);
    gStatus.fSearchMode = 1;
    // At 1000 the item is well within the 3300 that skill 40 and attribute 60 allow.
    ITEM_STRUCT* pItemInfo = Hidden(0.0f, 1000.0f);
    // Five draws of the skill training, then the choice of the quote.
    std::vector<INT32> draws(5, RandFor(100, 99));
    draws.push_back(RandFor(2, 1));
    fixtures::ScriptedRandom random(draws);
    SearchUpdate();
    EXPECT_FALSE(ItemHasFlag(pItemInfo, WORLD_ITEM_INVISIBLE));
    EXPECT_EQ(Calls("Conversation.QueuePositionedQuote"), (std::vector<std::string>{"2 24 ptr"}));
    EXPECT_EQ(Calls("World.StopPartyVelocity").size(), 1u);
    EXPECT_EQ(Calls("Render.TurnCameraToPoint").size(), 1u);
    EXPECT_EQ(SearchableCount(), 0u);
    // The remark for an empty search must stay out when the pass has found something.
    EXPECT_EQ(Calls("Conversation.PlayRandomPCQuote").size(), 0u);
}

TEST_F(SearchTest, ThePassRunsTwiceASecondAndTellsOfHinderingGround)
{
    fixtures::FakeClock clock;
    // The timer procedure takes over the fake clock's time, so it has to run before the reset here
    // and after each Advance below.
    ClockTimerProc();
    ResetSearchTimer();
    Searcher(2, 40, 60);
    gStatus.fSearchMode = 1;
    uiGroundFlags = GROUND_HINDERS_SEARCH;
    SearchUpdate();
    // The first update acts at once. At 499 ms the next is still too early, and one more
    // millisecond completes the half second, so three updates make two passes and two messages.
    clock.Advance(499);
    ClockTimerProc();
    SearchUpdate();
    clock.Advance(1);
    ClockTimerProc();
    SearchUpdate();
    const auto lines = Calls("MainScreen.MGSTextBoxAddMessage");
    EXPECT_EQ(lines, (std::vector<std::string>(2, "12 \"1933\" -1 -1 false")));
}

TEST_F(SearchTest, AFoundTriggerSpeaksAndQueuesItsMessage)
{
    fixtures::FakeClock clock;
    Searcher(2, 40, 60);
    gStatus.fSearchMode = 1;
    AddSearchableTrigger(FakeTrigger(2));
    triggerCentre[2] = 500.0f;
    fakes->level.onTriggerMessageNumber = [](Trigger*) { return 4; };
    // Without a level directory the message file is looked for under Data\Messages, as the path
    // checked below shows.
    fakes->level.onGetLevelDirectory = [] { return static_cast<const char*>(nullptr); };
    // The checks inside run only if the message is read. The queued text "A" is produced here, so
    // the check on QueueScriptText also proves that the call took place.
    fakes->conversation.onReadMSGString =
        [](const char* zFile, INT32 iMessage, char16_t* wzText, UINT32)
    {
        EXPECT_STREQ(zFile, "Data\\Messages\\Test.msg");
        EXPECT_EQ(iMessage, 4);
        wzText[0] = u'A';
        wzText[1] = 0;
        return true;
    };
    fixtures::ScriptedRandom random({RandFor(100, 5)});
    SearchUpdate();
    EXPECT_EQ(Calls("Conversation.PlayPCQuote"), (std::vector<std::string>{"ptr 26 0 0 127"}));
    EXPECT_EQ(Calls("Conversation.QueueScriptText"), (std::vector<std::string>{"\"A\""}));
    EXPECT_EQ(Calls("Level.TriggerFire").size(), 1u);
}

TEST_F(SearchTest, ASearchThatFindsNothingSometimesSaysSo)
{
    fixtures::FakeClock clock;
    Searcher(2, 40, 60);
    gStatus.fSearchMode = 1;
    // Nothing is hidden, so the pass comes up empty; the scripted draw of 0 lands where the party
    // speaks up.
    fixtures::ScriptedRandom random({RandFor(100, 0)});
    SearchUpdate();
    EXPECT_EQ(Calls("Conversation.PlayRandomPCQuote"), (std::vector<std::string>{"514"}));
}

TEST_F(SearchTest, TheModeSwitchesOffAnytimeAndOnOnlyOutsideCombat)
{
    // The switch is tried in combat first, while the mode is off: it must stay off and still give
    // a message.
    gXStatus.fCombatMode = 1;
    ToggleSearchMode();
    EXPECT_EQ(gStatus.fSearchMode, 0u);
    gXStatus.fCombatMode = 0;
    ToggleSearchMode();
    EXPECT_EQ(gStatus.fSearchMode, 1u);
    ToggleSearchMode();
    EXPECT_EQ(gStatus.fSearchMode, 0u);
    std::vector<std::string> texts;
    for (const std::string& line : Calls("MainScreen.MGSTextBoxAddMessage"))
        texts.push_back(line.substr(0, line.find(" -1")));
    // In order: refused in combat, switched on, switched off.
    EXPECT_EQ(texts, (std::vector<std::string>{"12 \"1908\"", "12 \"1934\"", "12 \"1935\""}));
    // Three toggles clear the region cache once in total, so not every toggle does it.
    EXPECT_EQ(Calls("Level.ClearCurrentRegionCache").size(), 1u);
}
} // namespace
