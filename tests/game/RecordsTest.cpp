/*
 * Checks the saved game status record and the functions that reset, allocate, fill and release
 * game state. The layout tests write fields by name and compare the bytes of the record with fixed
 * offsets. The GameStateTest tests work on the globals gStatus and gXStatus, which the fixture
 * sets up in the order status first, runtime state second, and takes down in reverse. Creating and
 * destroying runtime objects goes through replaceable hooks, so tests put their own functions
 * there to count calls or remove one to make the start fail. Other globals a test changes, such as
 * the item database pointer and the configured difficulty, are put back by that test.
 */
#include <gtest/gtest.h>

#include <map>

#include <cstring>

#include "RecordFieldCheck.h"
#include "fixtures/Fixtures.h"
#include "fixtures/NotBuiltFixtures.h"
#include "fixtures/StartStandIns.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/Clock.h"

using SR = GameStatusRecord;

// These offsets hold only while the record is packed: uiPCsInParty is four bytes wide and starts
// at 13, directly after a one-byte flag. Inserting, widening or reordering a field moves
// everything behind it.
TEST(GameStatusLayoutTest, FieldsLandAtTheirFileOffsets)
{
    // First and last array elements together pin down element size and length. PartyItem starts at
    // 33 and has 500 entries of 12 bytes, so the next field is at 33 + 6000 = 6033. LevelStats
    // runs from 6660 to 8871, which is 67 entries of 33 bytes. Some bytes, such as 9263, have no
    // row; a write that strays into them still fails, because every byte outside the named field
    // must stay 0.
    recordcheck::ExpectFieldsAtOffsets<SR>({
        RECORD_FIELD(SR, flVersion, 0, 4),
        RECORD_FIELD(SR, CharSlot, 4, 4),
        RECORD_FIELD(SR, XCharSlot, 8, 4),
        RECORD_FIELD(SR, fGameStarted, 12, 1),
        RECORD_FIELD(SR, uiPCsInParty, 13, 4),
        RECORD_FIELD(SR, uiNPCsInParty, 17, 4),
        RECORD_FIELD(SR, uiCharsInParty, 21, 4),
        RECORD_FIELD(SR, uiPartyGold, 25, 4),
        RECORD_FIELD(SR, iSelectedCharacter, 29, 4),
        RECORD_FIELD(SR, PartyItem[0], 33, 12),
        RECORD_FIELD(SR, PartyItem[499], 33 + 499 * 12, 12),
        RECORD_FIELD(SR, uiPartyItemCount, 6033, 4),
        RECORD_FIELD(SR, usTextBoxState, 6037, 2),
        RECORD_FIELD(SR, uiOldTextBoxLinesShown[0], 6039, 4),
        RECORD_FIELD(SR, uiOldTextBoxLinesUsed[2], 6059, 4),
        RECORD_FIELD(SR, PartySpellEffect[0].fActive, 6063, 1),
        RECORD_FIELD(SR, PartySpellEffect[0].iSpell, 6064, 4),
        RECORD_FIELD(SR, PartySpellEffect[0].iValue[0], 6068, 4),
        RECORD_FIELD(SR, PartySpellEffect[0].iValue[2], 6076, 4),
        RECORD_FIELD(SR, ubSpellIconState[0], 6267, 1),
        RECORD_FIELD(SR, ubSpellIconState[84], 6351, 1),
        RECORD_FIELD(SR, uiPartyFacing, 6352, 4),
        RECORD_FIELD(SR, uiPartyMovement, 6356, 4),
        RECORD_FIELD(SR, uiGameSeconds, 6360, 4),
        RECORD_FIELD(SR, uiGameMsRemainder, 6364, 4),
        RECORD_FIELD(SR, iPartyOrder[0], 6368, 4),
        RECORD_FIELD(SR, iPartyOrder[7], 6396, 4),
        RECORD_FIELD(SR, iCurrentLevel, 6400, 4),
        RECORD_FIELD(SR, ubLevelStatus[0], 6404, 1),
        RECORD_FIELD(SR, ubLevelStatus[255], 6659, 1),
        RECORD_FIELD(SR, LevelStats[0].fVisited, 6660, 1),
        RECORD_FIELD(SR, LevelStats[0].usCombatsFought, 6661, 2),
        RECORD_FIELD(SR, LevelStats[0].usMonstersKilled, 6663, 2),
        RECORD_FIELD(SR, LevelStats[0].uiExperienceGained, 6665, 4),
        RECORD_FIELD(SR, LevelStats[0].uiGoldGained, 6669, 4),
        RECORD_FIELD(SR, LevelStats[0].uiTimeLastLeft, 6673, 4),
        RECORD_FIELD(SR, LevelStats[46], 6660 + 46 * 33, 33),
        RECORD_FIELD(SR, PartyCameraView, 8871, 60),
        RECORD_FIELD(SR, PartyMods, 8931, 103),
        RECORD_FIELD(SR, PartyMods.ubMod[70], 9001, 1),
        RECORD_FIELD(SR, uiNextMonsterGroupID, 9034, 4),
        RECORD_FIELD(SR, uiNextMonsterID, 9038, 4),
        RECORD_FIELD(SR, uiNextItemID, 9042, 4),
        RECORD_FIELD(SR, uiNextTriggerID, 9046, 4),
        RECORD_FIELD(SR, fItemInCursor, 9050, 1),
        RECORD_FIELD(SR, CursorItem, 9051, 12),
        RECORD_FIELD(SR, fNPCRecruited[0], 9063, 1),
        RECORD_FIELD(SR, fNPCRecruited[31], 9094, 1),
        RECORD_FIELD(SR, uiTimeOfDay, 9095, 4),
        RECORD_FIELD(SR, uiTurnAccum, 9099, 4),
        RECORD_FIELD(SR, fSearchMode, 9103, 1),
        RECORD_FIELD(SR, fGodMode, 9104, 1),
        RECORD_FIELD(SR, flWalkDistance, 9105, 4),
        RECORD_FIELD(SR, flRunDistance, 9109, 4),
        RECORD_FIELD(SR, uiMoveState, 9113, 4),
        RECORD_FIELD(SR, uiHourAccum, 9117, 4),
        RECORD_FIELD(SR, Formation, 9121, 132),
        RECORD_FIELD(SR, uiDayNumber, 9253, 4),
        RECORD_FIELD(SR, fSingleSaveGame, 9257, 1),
        RECORD_FIELD(SR, uiLastLevelEntryTime, 9258, 4),
        RECORD_FIELD(SR, fRegionCheckPending, 9262, 1),
        RECORD_FIELD(SR, fWithdrawMovedOnPending, 9264, 1),
        RECORD_FIELD(SR, fHazardWarned, 9267, 1),
        RECORD_FIELD(SR, ubStoryEventState, 9268, 1),
        RECORD_FIELD(SR, fScriptedSequence, 9269, 1),
        RECORD_FIELD(SR, uiHazardAccum, 9270, 4),
        RECORD_FIELD(SR, ubRecruitedNPCRace[0], 9274, 1),
        RECORD_FIELD(SR, ubRecruitedNPCRace[4], 9278, 1),
        RECORD_FIELD(SR, fImportedParty, 9284, 1),
        RECORD_FIELD(SR, fOfferingMade, 9285, 1),
        RECORD_FIELD(SR, fNPCStoryFlag, 9286, 1),
        RECORD_FIELD(SR, uiDifficulty, 9287, 4),
        RECORD_FIELD(SR, uiSaveFileTime[0], 9291, 4),
        RECORD_FIELD(SR, uiSaveFileTime[1], 9295, 4),
        RECORD_FIELD(SR, ubNamingState[0], 9299, 1),
        RECORD_FIELD(SR, iStorySlot, 9343, 4),
        RECORD_FIELD(SR, uiStaminaAccum, 9347, 4),
        RECORD_FIELD(SR, fCond19Pending, 9351, 1),
        RECORD_FIELD(SR, fCond19Ended, 9352, 1),
        RECORD_FIELD(SR, fAscension, 9353, 1),
        RECORD_FIELD(SR, fStoryTimerPending, 9354, 1),
        RECORD_FIELD(SR, uiCond19Start, 9355, 4),
        RECORD_FIELD(SR, iCond19Slot, 9359, 4),
        RECORD_FIELD(SR, uiStoryTimerStart, 9363, 4),
        RECORD_FIELD(SR, fStartingScenePending, 9367, 1),
        RECORD_FIELD(SR, uiHazardTicks, 9368, 4),
        RECORD_FIELD(SR, iPossessedSlot, 9372, 4),
        RECORD_FIELD(SR, ubSpellCastStats[0], 9376, 1),
        RECORD_FIELD(SR, ubSpellCastStats[3199], 12575, 1),
        RECORD_FIELD(SR, fFactReactions, 12576, 1),
        RECORD_FIELD(SR, iSpeciesKilled[0], 12577, 4),
        RECORD_FIELD(SR, iSpeciesKilled[999], 16573, 4),
        RECORD_FIELD(SR, ubCombatEndByte, 16577, 1),
        RECORD_FIELD(SR, ubSpellCastCounters[0], 16578, 1),
        RECORD_FIELD(SR, ubSpellCastCounters[2223], 18801, 1),
        RECORD_FIELD(SR, fStellarCircleSetUp, 18802, 1),
        RECORD_FIELD(SR, uiStoryWords[0], 18803, 4),
        RECORD_FIELD(SR, uiStoryWords[1], 18807, 4),
        RECORD_FIELD(SR, uiStoryWords[6], 18827, 4),
        RECORD_FIELD(SR, uiStoryWords[8], 18835, 4),
        RECORD_FIELD(SR, uiTextBoxLinesShown[0], 18839, 4),
        RECORD_FIELD(SR, uiTextBoxLinesShown[3], 18851, 4),
        RECORD_FIELD(SR, uiTextBoxLinesUsed[0], 18855, 4),
        RECORD_FIELD(SR, uiTextBoxLinesUsed[3], 18867, 4),
        RECORD_FIELD(SR, uiNPCInteractionTime, 18871, 4),
        RECORD_FIELD(SR, fNPCInteractionPending, 18875, 1),
        RECORD_FIELD(SR, fPlayIntroOnLevelLoad, 18876, 1),
        RECORD_FIELD(SR, fLevelUpsStopped, 18877, 1),
        RECORD_FIELD(SR, fPartyLost, 18878, 1),
        RECORD_FIELD(SR, fGameEnded, 18880, 1),
    });
}

TEST(GameStatusLayoutTest, PartyFormationAndSpellEffectLayouts)
{
    using PF = PartyFormation;
    // The occupant grid is 5 by 3, so [4][2] is byte 4 * 3 + 2 = 14. Eight slot entries of 12
    // bytes follow from 20 to 115, and the reserved bytes end at 131. That gives the 132 bytes the
    // Formation row expects inside the status record.
    recordcheck::ExpectFieldsAtOffsets<PF>({
        RECORD_FIELD(PF, bOccupantChar[0][0], 0, 1),
        RECORD_FIELD(PF, bOccupantChar[4][2], 14, 1),
        RECORD_FIELD(PF, ubQuadrantOccupants[0], 15, 1),
        RECORD_FIELD(PF, ubQuadrantOccupants[4], 19, 1),
        RECORD_FIELD(PF, SlotEntry[0].bQuadrant, 20, 1),
        RECORD_FIELD(PF, SlotEntry[0].bFacing, 23, 1),
        RECORD_FIELD(PF, SlotEntry[7].ubReserved[7], 20 + 7 * 12 + 11, 1),
        RECORD_FIELD(PF, ubReserved[15], 131, 1),
    });
}

// Every test starts from a freshly set-up game state and leaves none behind.
class GameStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so tests may use the character blocks without
        // checking them first.
        ASSERT_TRUE(ResetGameStatus(true));
        ASSERT_TRUE(InitRuntimeState());
    }
    void TearDown() override
    {
        // The runtime objects are destroyed through the hooks, so they have to be released before
        // the hooks are cleared.
        ReleaseRuntimeState();
        GetGameplayInitHooks() = GameplayInitHooks{};
        FreeStatusChars(&gStatus);
    }
    // Members are constructed before SetUp runs, so the hooks are in place when InitRuntimeState
    // asks for a quote manager and a timer; without either it returns false.
    fixtures::GameplayHookStandIns m_hooks;
    fixtures::AssertionsThrow m_assertions;
    fixtures::FakeClock m_clock{5000};
};

TEST_F(GameStateTest, ResetClearsTheImageAndAllocatesZeroedBlocks)
{
    // One value in the record and one in each block are made non-zero, so that a reset which skips
    // any of the three shows.
    gStatus.uiPartyGold = 77;
    gStatus.Char[3].uiHP = 9;
    gStatus.XChar[5].fOccupied = 1;
    ASSERT_TRUE(ResetGameStatus(true));

    // The cast to the base class gives the bytes of the record itself, without the block pointers.
    const auto* pBytes = reinterpret_cast<const UINT8*>(static_cast<GameStatusRecord*>(&gStatus));
    ASSERT_NE(gStatus.Char, nullptr);
    ASSERT_NE(gStatus.XChar, nullptr);
    // The placeholders say "present"; every other byte of the image is 0.
    EXPECT_EQ(+(gStatus.CharSlot), 1u);
    // The unary plus makes a copy. EXPECT_EQ takes its arguments by reference, and a reference
    // must not be bound to an unaligned field of a packed record.
    EXPECT_EQ(+(gStatus.XCharSlot), 1u);
    // The scan starts behind the three four-byte fields at 0, 4 and 8: the version and the two
    // placeholders.
    for (UINT32 i = 12; i < GAME_STATUS_SIZE; ++i)
    {
        // ASSERT stops at the first wrong byte instead of reporting thousands of them.
        ASSERT_EQ(pBytes[i], 0) << "byte " << i;
    }
    const auto* pChars = reinterpret_cast<const UINT8*>(gStatus.Char);
    const auto* pXChars = reinterpret_cast<const UINT8*>(gStatus.XChar);
    for (UINT32 i = 0; i < PC_BLOCK_SIZE; ++i)
    {
        ASSERT_EQ(pChars[i], 0) << "character byte " << i;
    }
    for (UINT32 i = 0; i < XCHAR_BLOCK_SIZE; ++i)
    {
        ASSERT_EQ(pXChars[i], 0) << "companion byte " << i;
    }
}

TEST_F(GameStateTest, ResetWithoutFreeingReusesTheBlocks)
{
    // With false the blocks are cleared in place, so pointers into them stay valid across the
    // reset.
    PCRecord* pBefore = gStatus.Char;
    gStatus.Char[0].uiHP = 12;
    ASSERT_TRUE(ResetGameStatus(false));
    EXPECT_EQ(gStatus.Char, pBefore);
    EXPECT_EQ(+(gStatus.Char[0].uiHP), 0u);
}

TEST_F(GameStateTest, FreeClearsPointersAndPlaceholders)
{
    // TearDown frees the same status once more after this test, which also relies on a repeated
    // call doing no harm.
    FreeStatusChars(&gStatus);
    EXPECT_EQ(gStatus.Char, nullptr);
    EXPECT_EQ(gStatus.XChar, nullptr);
    EXPECT_EQ(+(gStatus.CharSlot), 0u);
    EXPECT_EQ(+(gStatus.XCharSlot), 0u);
    FreeStatusChars(&gStatus); // twice is harmless
}

TEST_F(GameStateTest, AllocateWorksOnATemporaryStatusRecord)
{
    // The function must work on the record it is given and not on gStatus, hence the check that
    // the two blocks differ. The temporary's blocks are freed explicitly before it goes out of
    // scope.
    auto pTemporary = std::make_unique<GameStatus>();
    ASSERT_TRUE(AllocateStatusChars(pTemporary.get()));
    EXPECT_NE(pTemporary->Char, nullptr);
    EXPECT_NE(pTemporary->Char, gStatus.Char);
    FreeStatusChars(pTemporary.get());
}

TEST_F(GameStateTest, NewGameStatusEmptiesItemsAndSetsTheStartingValues)
{
    // An item database where the arrows (335) and the rations (346) stack.
    std::vector<ItemDBRecord> items(348);
    // Records 0 to 347 exist, just enough for item 347, the highest number expected below.
    for (ItemDBRecord& record : items)
    {
        record.usProfessionMask = 0xFFFF;
        for (ItemRequirement& need : record.AttributeRequirement)
            need.bIndex = -1;
        for (ItemRequirement& need : record.SkillRequirement)
            need.bIndex = -1;
    }
    for (UINT32 uiStacking : {335u, 346u})
    {
        // Stacking with room for 50 lets two of the same item share a slot, which the expected
        // counts of 2 depend on.
        items[uiStacking].ubMultiKind = MULTI_STACK;
        items[uiStacking].ubMaxPerSlot = 50;
    }
    // The database pointer is about to refer to a local vector, so the old pointer and size are
    // kept and put back after the call; later code would otherwise read freed memory.
    ItemDBRecord* pSavedDB = gpItemDB;
    const UINT32 uiSavedItems = gXStatus.uiItemsInDatabase;
    gpItemDB = items.data();
    gXStatus.uiItemsInDatabase = UINT32(items.size());
    // Leftovers of an earlier game: neither this gold nor item 44 may survive.
    gStatus.uiPartyGold = 3;
    gStatus.PartyItem[7].iItemNo = 44;

    ASSERT_TRUE(InitNewGameStatus());
    gpItemDB = pSavedDB;
    gXStatus.uiItemsInDatabase = uiSavedItems;

    // Two stacks of two and two single items, nothing else.
    std::map<INT32, std::vector<UINT32>> counts;
    // An item number of -1 marks an empty slot. Grouping stack sizes by item number keeps the
    // check independent of which slots are used.
    for (const PCItem& item : gStatus.PartyItem)
        if (item.iItemNo != -1)
            counts[INT32(item.iItemNo)].push_back(UINT32(item.ubCount));
    EXPECT_EQ(counts, (std::map<INT32, std::vector<UINT32>>{
                          {335, {2}}, {341, {1}}, {346, {2}}, {347, {1}}}));
    // The count is of occupied slots, not of single items: the stacks 2, 1, 2 and 1 hold six items
    // in four slots.
    EXPECT_EQ(+(gStatus.uiPartyItemCount), 4u);
    EXPECT_EQ(+(gStatus.uiPartyGold), 500u);
    EXPECT_EQ(+(gStatus.iCurrentLevel), -1);
    EXPECT_EQ(+(gStatus.iSelectedCharacter), -1); // nobody is in the party yet
    EXPECT_EQ(+(gStatus.CursorItem.iItemNo), -1);
    for (INT32 iPlace : gStatus.iPartyOrder)
    {
        EXPECT_EQ(iPlace, -1);
    }
    // Places and slot numbers use -1 for nobody, because 0 is a valid index; occupant counts start
    // at 0 and the facing at 4.
    EXPECT_EQ(+(gStatus.Formation.bOccupantChar[2][1]), -1);
    EXPECT_EQ(+(gStatus.Formation.SlotEntry[5].bQuadrant), -1);
    EXPECT_EQ(+(gStatus.Formation.SlotEntry[5].bPrevQuadrant), -1);
    EXPECT_EQ(+(gStatus.Formation.SlotEntry[5].bSlot), -1);
    EXPECT_EQ(+(gStatus.Formation.SlotEntry[5].bFacing), 4);
    EXPECT_EQ(+(gStatus.Formation.ubQuadrantOccupants[0]), 0);
}

TEST_F(GameStateTest, StartNewGameSetsClockDayDifficultyAndName)
{
    // Being static, the string can be reached by the hook's lambda without a capture. It also
    // outlives the test, so it is cleared in case the test runs again.
    static std::u16string s_name;
    s_name.clear();
    GameplayInitHooks& hooks = GetGameplayInitHooks();
    hooks.SetSaveName = [](const char16_t* wzName) { s_name = wzName; };
    // The configuration is not part of what the fixture resets, so its old value is kept and
    // restored at the end.
    const UINT32 uiOldDifficulty = gConfig.uiDifficulty;
    gConfig.uiDifficulty = 2;
    // Both screen variables start from values the call has to change, otherwise old contents could
    // pass the checks.
    gfExitCurrentScreen = false;
    gNextScreen.iScreenId = NO_SCREEN;

    StartNewGame(true, u"Heroes");

    EXPECT_EQ(+(gStatus.fGameStarted), 1);
    EXPECT_EQ(+(gStatus.fSingleSaveGame), 1);
    EXPECT_EQ(s_name, u"Heroes");
    // The difficulty is taken over from the configuration into the status record, where it belongs
    // to this game.
    EXPECT_EQ(+(gStatus.uiDifficulty), 2u);
    // The time of day is in milliseconds: noon is 12 * 3600 * 1000 = 43,200,000.
    EXPECT_EQ(+(gStatus.uiTimeOfDay), 12u * 3600u * 1000u);
    EXPECT_EQ(+(gStatus.uiDayNumber), 1u);
    EXPECT_EQ(gXStatus.fGameBegun, 1);
    // The screen loop itself is told: the current screen ends, screen 2 is next.
    EXPECT_TRUE(gfExitCurrentScreen);
    EXPECT_EQ(gNextScreen.iScreenId, 2);

    ASSERT_TRUE(ResetGameStatus(true));
    gfExitCurrentScreen = false;
    gNextScreen.iScreenId = NO_SCREEN;
    // With false and no name the next screen is still set to 2, but the current screen is not told
    // to end.
    StartNewGame(false, nullptr);
    EXPECT_EQ(+(gStatus.fSingleSaveGame), 0);
    EXPECT_FALSE(gfExitCurrentScreen);
    EXPECT_EQ(gNextScreen.iScreenId, 2);
    gNextScreen.iScreenId = NO_SCREEN;
    gConfig.uiDifficulty = uiOldDifficulty;
    hooks.SetSaveName = nullptr;
}

TEST_F(GameStateTest, ResetXCharRecordSetsItsStartValues)
{
    // Filling the record with 0xAB first makes any byte the reset does not write stand out.
    std::memset(&gStatus.XChar[4], 0xAB, sizeof(XCharRecord));
    ResetXCharRecord(4);
    const auto* pBytes = reinterpret_cast<const UINT8*>(&gStatus.XChar[4]);
    for (UINT32 i = 0; i < sizeof(XCharRecord); ++i)
    {
        // Byte 0 becomes 1, byte 208 becomes 255, which is -1 as a signed byte, and all others
        // become 0.
        const UINT8 expected = i == 0 ? 1 : (i == 208 ? 255 : 0);
        ASSERT_EQ(pBytes[i], expected) << "byte " << i;
    }
}

TEST_F(GameStateTest, ResetRPCRecordFollowsTheSlotsCondition)
{
    fixtures::ScriptedRandom random({16383}); // Random(5000) -> 2499
    StartClock();
    m_clock.Advance(300);
    ClockTimerProc();
    // The time is read after the clock has been moved on and before the resets. The fake clock
    // stands still in between, so the clock fields can be compared exactly.
    const UINT32 uiNow = ClockAfter(0);

    // 14 and 15 lie on either side of a limit: slot 2 gets condition face 1 and slot 3 gets face
    // 2.
    gStatus.Char[2].uiWorstCondition = 14;
    gStatus.Char[3].uiWorstCondition = 15;
    // A raised skill mark is set beforehand to show that the reset clears it.
    gXStatus.RPC[2].fSkillRaised[3] = 1;
    ResetRPCRecord(2);
    ResetRPCRecord(3);

    const RPCRecord& rpc = gXStatus.RPC[2];
    EXPECT_EQ(rpc.iWord1, -1);
    EXPECT_EQ(rpc.iWord3, -1);
    EXPECT_EQ(rpc.iWord4, 6);
    EXPECT_EQ(rpc.uiClock5, uiNow);
    EXPECT_EQ(rpc.iConditionFace[0], 1);
    EXPECT_EQ(rpc.iConditionFace[1], 1);
    EXPECT_EQ(gXStatus.RPC[3].iConditionFace[0], 2);
    // The blink time is a fixed 5000 plus the random part, here 5000 + 2499 = 7499 after now.
    EXPECT_EQ(rpc.uiBlinkClock, uiNow + 5000 + 2499);
    EXPECT_EQ(rpc.ubByte13, 144);
    EXPECT_EQ(rpc.iWord16, -1);
    EXPECT_EQ(rpc.iWord17, -1);
    EXPECT_EQ(rpc.uiClock21, uiNow);
    EXPECT_EQ(rpc.fSkillRaised[3], 0);
    StopClock();
}

TEST_F(GameStateTest, ResetRPCRecordsResetsAllAndTheTargetingWords)
{
    for (RPCRecord& rpc : gXStatus.RPC)
    {
        // 0 differs from the reset value 6, so a record the loop in ResetRPCRecords misses is
        // found.
        rpc.iWord4 = 0;
    }
    ResetRPCRecords();
    for (const RPCRecord& rpc : gXStatus.RPC)
    {
        EXPECT_EQ(rpc.iWord4, 6);
    }
    EXPECT_EQ(gXStatus.iTargetWord[0], -1);
    EXPECT_EQ(gXStatus.iTargetWord[1], -1);
}

TEST_F(GameStateTest, RuntimeStateCreatesAndReleasesItsObjects)
{
    // The counters are static so that the hook lambdas can reach them without captures, and are
    // set to 0 because statics keep their values between runs.
    static int s_iCreated;
    static int s_iDestroyed;
    static UINT32 s_uiTimerSeconds;
    static int s_iQueuesCleared;
    s_iCreated = s_iDestroyed = s_iQueuesCleared = 0;
    static int s_quoteManager;
    GameplayInitHooks& hooks = GetGameplayInitHooks();
    hooks.CreateQuoteManager = []
    {
        ++s_iCreated;
        return reinterpret_cast<QuoteManager*>(&s_quoteManager);
    };
    hooks.DestroyQuoteManager = [](QuoteManager*) { ++s_iDestroyed; };
    hooks.ClearQuoteQueues = [](QuoteManager*) { ++s_iQueuesCleared; };
    hooks.CreateGameTimer = [](UINT32 uiSeconds)
    {
        s_uiTimerSeconds = uiSeconds;
        return reinterpret_cast<GameTimer*>(&s_quoteManager);
    };
    hooks.DestroyGameTimer = [](GameTimer*) { ++s_iDestroyed; };

    gXStatus.fCombatMode = 1;
    // SetUp has already run this once with other hooks. The second call must create a new quote
    // manager, ask for a timer of 300 seconds and end combat mode.
    ASSERT_TRUE(InitRuntimeState());
    EXPECT_EQ(gXStatus.fCombatMode, 0);
    EXPECT_EQ(s_iCreated, 1);
    EXPECT_EQ(s_uiTimerSeconds, 300u);
    EXPECT_NE(gXStatus.pQuoteManager, nullptr);

    gXStatus.ubSpellCastState[10] = 5;
    // Before a load, the spell cast states are cleared and the quote queues emptied through the
    // hook.
    ResetRuntimeForLoad();
    EXPECT_EQ(gXStatus.ubSpellCastState[10], 0);
    EXPECT_EQ(s_iQueuesCleared, 1);

    ReleaseRuntimeState();
    // The quote manager and the timer share one counter, so 2 means each was destroyed once, as
    // the cleared pointers confirm.
    EXPECT_EQ(s_iDestroyed, 2);
    EXPECT_EQ(gXStatus.pQuoteManager, nullptr);
    EXPECT_EQ(gXStatus.pAutoSaveTimer, nullptr);
}

TEST_F(GameStateTest, WithoutQuoteManagerOrTimerTheRuntimeStateIsNotBuiltAndFails)
{
    struct Case
    {
        // True keeps the quote manager hook and removes the timer hook; false does the opposite.
        // Each case thus lacks exactly one.
        bool fQuoteManager;
        const char* zMissing;
    };
    for (const Case& c :
         {Case{false, "Conversation.CreateQuoteManager"}, Case{true, "Level.CreateGameTimer"}})
    {
        SCOPED_TRACE(c.zMissing);
        // The state built by SetUp is released while its hooks are still in place, before one of
        // them is removed.
        ReleaseRuntimeState();
        GameplayInitHooks& hooks = GetGameplayInitHooks();
        const GameplayInitHooks saved = hooks;
        if (c.fQuoteManager)
            hooks.CreateGameTimer = nullptr;
        else
            hooks.CreateQuoteManager = nullptr;
        fixtures::ExpectNotBuilt notBuilt({c.zMissing});
        EXPECT_FALSE(InitRuntimeState());
        // The failed start must report the missing function by name, and once only.
        EXPECT_EQ(notBuilt.Calls(c.zMissing), 1u);
        // Whatever the failed start left is released before the full set of hooks returns. The
        // start must then succeed again, so the next case and TearDown find a complete runtime
        // state.
        ReleaseRuntimeState();
        hooks = saved;
        ASSERT_TRUE(InitRuntimeState());
    }
}
