// What the character and monster rules ask of a fight's records: a member
// who dies or escapes death, who defends, who is restored, who loses and
// regains its turn; whether weapons may change; what members did to a
// monster; and the spell and immunity records the rules read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CombatFightFixture.h"
#include "combat/CombatServicesImpl.h"
#include "combat/CombatSupport.h"
#include "combat/Hostility.h"
#include "combat/Resistances.h"
#include "combat/Targeting.h"
#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/HealthStaminaMana.h"
#include "game/PCItem.h"
#include "game/Strings.h"
#include "objects/SpellTable.h"
#include "platform/LittleEndian.h"

namespace
{
using combattest::CombatFight;

// The party slots the tests act on. Slot 1 stays empty, and the test for acting again uses it as
// the empty slot.
constexpr INT32 kRecordFighter = 3; // acts at phase 1
constexpr INT32 kRecordOther = 2;
// Index of the refusal text in the game's string table. It is also the highest index the fixture
// provides, since SetUp sizes its table from it.
constexpr UINT32 kRecordNoSwapText = 502;

// Joins the character and condition rules to a real CombatServicesImpl: the fake combat service
// forwards its calls to impl, so a test can call a rule such as CharacterDies and then read the
// result in gpCombat. It also swaps the global string table for its own and records each text box
// message.
class CombatRecordServices : public CombatFight
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up before its fakes receive the handlers below. The handlers
        // capture this, so they must not be called once the fixture is gone.
        CombatFight::SetUp();
        // The character rules reach these through the service registry.
        fakes.combat.onCombatCharacterDied = [this](INT32 s) { impl.CombatCharacterDied(s); };
        fakes.combat.onTakeCombatEscapeDeath = [this](INT32 s)
        { return impl.TakeCombatEscapeDeath(s); };
        fakes.combat.onClearCharAction = [this](INT32 s) { impl.ClearCharAction(s); };
        fakes.combat.onCharMayActAgain = [this](INT32 s) { return impl.CharMayActAgain(s); };
        fakes.combat.onRetargetPreviousTarget = [this](INT32 s) { impl.RetargetPreviousTarget(s); };
        fakes.combat.onClearCombatOpeningFlag = [this](INT32 s) { impl.ClearCombatOpeningFlag(s); };
        fakes.combat.onCombatAllowsChanges = [this] { return impl.CombatAllowsChanges(); };
        fakes.combat.onCharAttackingNow = [this](INT32 s) { return impl.CharAttackingNow(s); };
        fakes.combat.onAddCharStandingOnMonster = [this](MonsterInfoEntry* m, INT32 s, UINT32 n)
        { impl.AddCharStandingOnMonster(m, s, n); };
        fakes.combat.onAddCharDamageOnMonster = [this](MonsterInfoEntry* m, INT32 s, UINT32 n)
        { impl.AddCharDamageOnMonster(m, s, n); };
        fakes.combat.onClearMonsterSleepFlag = [this](MonsterInfoEntry* m)
        { impl.ClearMonsterSleepFlag(m); };
        fakes.combat.onSourceIsCharacter = [this](const UINT8* p, bool f)
        { return impl.SourceIsCharacter(p, f); };
        fakes.combat.onSourceCharacter = [this](const UINT8* p) { return impl.SourceCharacter(p); };
        // A null text is stored as an empty string, because building a std::u16string from a null
        // pointer is undefined.
        fakes.mainScreen.onMGSTextBoxAddMessage =
            [this](UINT32 uiPalette, const char16_t* wz, INT32, INT32, bool)
        { messages.emplace_back(uiPalette, wz != nullptr ? std::u16string(wz) : u""); };
        // The string table is global, so the old pointer and length are kept here and put back in
        // TearDown.
        m_ppSavedTexts = gppStringList;
        m_uiSavedTexts = giStringListLen;
        // One more than the index gives 503 entries, which makes 502 a valid index. The remaining
        // texts stay empty and so cannot be mistaken for the refusal.
        m_texts.assign(kRecordNoSwapText + 1, u"");
        m_texts[kRecordNoSwapText] = u"No weapon swaps now";
        // The pointers are taken only after the list has its final size and contents. Growing
        // m_texts or assigning to a string later could move the characters and leave these
        // pointers dangling.
        for (std::u16string& text : m_texts)
            m_textPointers.push_back(text.data());
        // From here the global table points into this fixture's vectors, so m_texts and
        // m_textPointers must stay unchanged until TearDown.
        gppStringList = m_textPointers.data();
        giStringListLen = UINT32(m_textPointers.size());
    }

    void TearDown() override
    {
        // Must happen before the fixture is destroyed, or the global table would point at freed
        // strings.
        gppStringList = m_ppSavedTexts;
        giStringListLen = m_uiSavedTexts;
        CombatFight::TearDown();
    }

    // Builds the target from the foe's monster ID, not its index in foes, so that it compares
    // equal to what the order records hold.
    Target AtFoe(INT32 i) const
    {
        Target t;
        t.iType = TARGET_TYPE_MONSTER;
        t.iMonsterID = INT32(foes[size_t(i)]->uiMonsterID);
        return t;
    }
    // Returns a reference into the live order record, so a test sees what the rules have just
    // changed without keeping a copy.
    static Target& QueuedTarget(INT32 iSlot) { return CharOrderRecords(iSlot)->queued.target; }
    // Writes the member's source in its stored byte form, as the monster rules take it. The caller
    // supplies the buffer, SOURCE_IMAGE_SIZE bytes long.
    void SourceOf(INT32 iSlot, UINT8* pImage) const
    {
        Source source;
        SetSourceCharacter(iSlot, &source);
        StoreSource(source, pImage);
    }
    // Counts the messages that have both palette 12 and the exact refusal text. The list is never
    // emptied during a test, so the count is a running total.
    size_t NoSwapMessages() const
    {
        const std::u16string refusal = u"No weapon swaps now";
        size_t n = 0;
        for (const auto& [uiPalette, text] : messages)
            n += uiPalette == 12 && text == refusal ? 1 : 0;
        return n;
    }

    CombatServicesImpl impl;
    std::vector<std::pair<UINT32, std::u16string>> messages;

  private:
    std::vector<std::u16string> m_texts;
    std::vector<WCHAR16*> m_textPointers;
    WCHAR16** m_ppSavedTexts = nullptr;
    UINT32 m_uiSavedTexts = 0;
};

// ---- a member dying, escaping death, being restored ------------------------------------

TEST_F(CombatRecordServices, AMemberKilledWhileActingEndsItsActionAndJoinsTheFallen)
{
    // An ASSERT, since the rest of the test reads gpCombat and means nothing without a fight.
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // Gives the member a target first, so that the later check for TARGET_TYPE_NONE shows it was
    // cleared and not merely never set.
    SetCharTarget(kRecordFighter, AtFoe(0), ACTION_SLOT_COMBAT);
    // Puts the member in mid-action by hand, so no frames have to run to get there.
    gpCombat->iActionChar = kRecordFighter;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;

    CharacterDies(kRecordFighter);

    EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_NONE);
    EXPECT_EQ(gpCombat->iActionChar, BAD_INDEX);
    // An ASSERT, because the next line reads the first entry and that entry counts only if the
    // list holds one.
    ASSERT_EQ(gpCombat->uiFallenChars, 1u);
    EXPECT_EQ(gpCombat->aiFallenChars[0], kRecordFighter);
    // The fallen member counts as having acted, so the round does not wait for its turn.
    EXPECT_EQ(gpCombat->Char[kRecordFighter].fActed, 1);
    EXPECT_EQ(QueuedTarget(kRecordFighter).iType, TARGET_TYPE_NONE);
    // The log wording is part of the check: it shows the order and the action status as they stand
    // after the death.
    EXPECT_TRUE(
        debug.Contains("CharacterDies (char 3): action NO_ACTION, CombatActionStatus = NONE"));
}

TEST_F(CombatRecordServices, AMemberDyingWhileAnotherActsLeavesThatActionRunning)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    gpCombat->iActionChar = kRecordOther;
    gpCombat->eCombatActionStatus = COMBAT_ACTION_IN_PROGRESS;

    CharacterDies(kRecordFighter);
    EXPECT_EQ(gpCombat->eCombatActionStatus, COMBAT_ACTION_IN_PROGRESS);
    EXPECT_EQ(gpCombat->iActionChar, kRecordOther);

    // This time the acting member dies. The list keeps the order of death and not of slots, so
    // slot 3 comes before slot 2.
    CharacterDies(kRecordOther);
    ASSERT_EQ(gpCombat->uiFallenChars, 2u) << "both fell this round, in order";
    EXPECT_EQ(gpCombat->aiFallenChars[0], kRecordFighter);
    EXPECT_EQ(gpCombat->aiFallenChars[1], kRecordOther);
}

TEST_F(CombatRecordServices, DeathIsEscapedWithHalfTheHitPointsOrMoreOnlyOnceAFight)
{
    ASSERT_TRUE(InitCombat(true));
    PCRecord& pc = gStatus.Char[kRecordFighter];
    pc.uiHP = 1;
    EscapeDeath(kRecordFighter);
    const UINT32 uiMax = pc.uiHPMax;
    // With a maximum of at least 4, half is at least 2, so the 1 hit point set above could not
    // pass the next check without a real restore.
    ASSERT_GE(uiMax, 4u);
    EXPECT_GE(UINT32(pc.uiHP), uiMax / 2) << "the first escape of the fight restores half or more";

    pc.uiHP = 1;
    EscapeDeath(kRecordFighter);
    EXPECT_EQ(UINT32(pc.uiHP), 1u) << "a second escape keeps only what was left";

    // The fighter's two escapes above have not used up this member's, as the record is kept for
    // each slot.
    EXPECT_TRUE(impl.TakeCombatEscapeDeath(kRecordOther)) << "each member has its own escape";
    EndCombat(true);
    EXPECT_FALSE(impl.TakeCombatEscapeDeath(kRecordFighter)) << "no fight, no combat escape";
    ASSERT_TRUE(InitCombat(true));
    EXPECT_TRUE(impl.TakeCombatEscapeDeath(kRecordFighter)) << "a new fight, a new escape";
    // PARTY_SLOTS is one past the last slot. The call answers false for it even with a fight
    // running.
    EXPECT_FALSE(impl.TakeCombatEscapeDeath(PARTY_SLOTS)) << "a slot out of range";
}

TEST_F(CombatRecordServices, AFullRestoreInARunningFightLiftsTheDoneMark)
{
    ASSERT_TRUE(InitCombat(true));
    StartCombatRound();
    // Set after the round has begun, so the start of the round cannot be what lifts it.
    gpCombat->Char[kRecordFighter].fActed = 1;
    RestoreCharFully(kRecordFighter);
    EXPECT_EQ(gpCombat->Char[kRecordFighter].fActed, 0);
}

TEST_F(CombatRecordServices, AFullRestoreBeforeTheFirstRoundLeavesTheMarksToTheRoundStart)
{
    gXStatus.uiHostileMonsters = 0; // no foes seen yet: the fight's opening
    ASSERT_TRUE(InitCombat(true));
    // Confirms the fight is still in its opening, the one thing that sets this test apart from the
    // one before. Here the same restore must leave fActed at 1.
    ASSERT_TRUE(CombatBeforeFirstRound());
    gpCombat->Char[kRecordFighter].fActed = 1;
    RestoreCharFully(kRecordFighter);
    EXPECT_EQ(gpCombat->Char[kRecordFighter].fActed, 1);
}

// ---- defending ---------------------------------------------------------------------------

TEST_F(CombatRecordServices, DefendingMeansTheDefendOrderOfAMemberStillStanding)
{
    // A row sets the queued order, the running order, fActed and the hit points. While fActed is 0
    // the queued order decides, once it is 1 the running order does, and with no hit points the
    // answer is false either way. The last two rows swap the same two orders to show which one is
    // read.
    struct Case
    {
        const char* zWhat;
        INT32 iQueued;
        INT32 iRunning;
        UINT8 fActed;
        UINT32 uiHP;
        bool fDefending;
    };
    const Case cases[] = {
        {"queued defend", ORDER_DEFEND, ORDER_NONE, 0, 20, true},
        {"queued wait", ORDER_WAIT, ORDER_NONE, 0, 20, false},
        {"queued defend, no hit points", ORDER_DEFEND, ORDER_NONE, 0, 0, false},
        {"acted with defend", ORDER_ATTACK, ORDER_DEFEND, 1, 20, true},
        {"acted with attack, defend queued", ORDER_DEFEND, ORDER_ATTACK, 1, 20, false},
    };
    ASSERT_TRUE(InitCombat(true));
    for (const Case& c : cases)
    {
        CharOrders* pOrders = CharOrderRecords(kRecordFighter);
        pOrders->queued.iCode = c.iQueued;
        pOrders->current.iCode = c.iRunning;
        gpCombat->Char[kRecordFighter].fActed = c.fActed;
        gStatus.Char[kRecordFighter].uiHP = c.uiHP;
        EXPECT_EQ(impl.CharDefending(kRecordFighter), c.fDefending) << c.zWhat;
    }
    EndCombat(true);
    EXPECT_FALSE(impl.CharDefending(kRecordFighter)) << "outside a fight";
}

// ---- losing and regaining the turn ---------------------------------------------------------

TEST_F(CombatRecordServices, AMemberWhoFallsAsleepAndWakesIsAimedAtItsTargetAgain)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharTarget(kRecordFighter, AtFoe(1), ACTION_SLOT_COMBAT);
    ASSERT_EQ(QueuedTarget(kRecordFighter), AtFoe(1));

    // Falling asleep empties the queued target, but the old aim is kept in the records so that
    // waking can bring it back.
    ASSERT_TRUE(AddCharCondition(kRecordFighter, COND_ASLEEP, 5, 0, false, false));
    EXPECT_EQ(QueuedTarget(kRecordFighter).iType, TARGET_TYPE_NONE) << "asleep, it aims at nothing";

    RemoveCharCondition(kRecordFighter, COND_ASLEEP, false);
    EXPECT_EQ(QueuedTarget(kRecordFighter), AtFoe(1));
}

TEST_F(CombatRecordServices, AMemberMayActAgainBetweenRoundsOrBeforeItsTurnComes)
{
    ASSERT_TRUE(InitCombat(true));
    // The mark is set although no round runs, which shows that between rounds it does not count
    // against the member.
    gpCombat->Char[kRecordFighter].fActed = 1;
    EXPECT_TRUE(impl.CharMayActAgain(kRecordFighter)) << "between rounds";
    StartCombatRound();
    gpCombat->Char[kRecordFighter].fActed = 0;
    EXPECT_TRUE(impl.CharMayActAgain(kRecordFighter)) << "its phase is still to come";
    gpCombat->Char[kRecordFighter].fActed = 1;
    EXPECT_FALSE(impl.CharMayActAgain(kRecordFighter)) << "its turn of this round is gone";
    EXPECT_FALSE(impl.CharMayActAgain(1)) << "an empty slot";
}

TEST_F(CombatRecordServices, AKeptTargetThatIsGoneIsReplacedByAnotherFoe)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharTarget(kRecordFighter, AtFoe(0), ACTION_SLOT_COMBAT);
    ASSERT_TRUE(AddCharCondition(kRecordFighter, COND_ASLEEP, 5, 0, false, false));
    // The foe is made both dead and inactive, while its entry and ID stay in place so that
    // AtFoe(0) can still be compared below.
    foes[0]->uiHP = 0;
    foes[0]->fActive = 0;

    RemoveCharCondition(kRecordFighter, COND_ASLEEP, false);
    EXPECT_NE(QueuedTarget(kRecordFighter), AtFoe(0));
}

// ---- changing weapons in a fight -------------------------------------------------------------

TEST_F(CombatRecordServices, WeaponsMayChangeOnlyWhileARoundRunsOrThePartyMoves)
{
    EXPECT_FALSE(impl.CombatAllowsChanges()) << "no fight";
    ASSERT_TRUE(InitCombat(true));
    // InitCombat alone starts no round, so changes are still refused at this point.
    EXPECT_FALSE(impl.CombatAllowsChanges()) << "between rounds";
    gXStatus.fPartyMovementMode = 1;
    EXPECT_TRUE(impl.CombatAllowsChanges()) << "the party moves";
    // Movement mode is switched off again so that the next answer rests on the running round
    // alone. Either condition is enough by itself.
    gXStatus.fPartyMovementMode = 0;
    StartCombatRound();
    EXPECT_TRUE(impl.CombatAllowsChanges()) << "a round runs";
}

TEST_F(CombatRecordServices, ASwapBetweenRoundsIsRefusedWithItsMessage)
{
    ASSERT_TRUE(InitCombat(true));
    SwapCharWeaponSetsCommand(kRecordFighter, false);
    EXPECT_EQ(NoSwapMessages(), 1u);
    // The party command adds one message for the whole party, not one for each member, so the
    // total goes from 1 to 2.
    SwapPartyWeaponSets();
    EXPECT_EQ(NoSwapMessages(), 2u);

    StartCombatRound();
    SwapCharWeaponSetsCommand(kRecordFighter, false);
    EXPECT_EQ(NoSwapMessages(), 2u) << "in the round the swap goes ahead";
}

TEST_F(CombatRecordServices, HandsThatCannotMakeTheQueuedSpecialAttackFallBackToTheStandingOrder)
{
    ASSERT_TRUE(InitCombat(true));
    CharOrders* pOrders = CharOrderRecords(kRecordFighter);
    pOrders->queued.iCode = ORDER_ATTACK_SPECIAL;
    pOrders->queued.target = AtFoe(0);
    // The call changes the order in place: the queued code becomes the standing one and the target
    // is dropped, since it belonged to the attack that cannot be made.
    impl.HandAttackModeValid(kRecordFighter);
    // Compared with the member's own standing order and not a fixed code, so the test holds
    // whatever that order is.
    EXPECT_EQ(pOrders->queued.iCode, pOrders->standing.iCode);
    EXPECT_EQ(pOrders->queued.target.iType, TARGET_TYPE_NONE);
}

// ---- holding the party -------------------------------------------------------------------

TEST_F(CombatRecordServices, TheFightHoldsThePartyWhileOrdersAreOpenOrItsMoveRuns)
{
    EXPECT_FALSE(impl.CombatHoldsPartyMove()) << "no fight";
    ASSERT_TRUE(InitCombat(true));
    EXPECT_TRUE(impl.CombatHoldsPartyMove()) << "orders open";
    // Closing the orders by hand leaves the party's action status as the only thing that can still
    // hold the party.
    gpCombat->fOrdersOpen = 0;
    EXPECT_FALSE(impl.CombatHoldsPartyMove()) << "orders closed, no move";
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_IN_PROGRESS;
    EXPECT_TRUE(impl.CombatHoldsPartyMove()) << "the party's move runs";
    // Only a move in progress holds the party, so the status is compared with that one value and
    // not merely tested for being set.
    gpCombat->uiCurrentPartyActionStatus = ACTION_STATUS_INTERRUPTED;
    EXPECT_FALSE(impl.CombatHoldsPartyMove()) << "an interrupted move";
}

// ---- once-a-fight records ------------------------------------------------------------------

TEST_F(CombatRecordServices, AFightBegunDuringARestIsRemembered)
{
    // Must be set before InitCombat, because the fight records at its start whether it broke into
    // a rest.
    gXStatus.fResting = 1;
    ASSERT_TRUE(InitCombat(true));
    EXPECT_TRUE(impl.CombatInterruptedRest());
    EndCombat(true);
    // Cleared before the second fight, which must then record its own answer and not keep the
    // first fight's.
    gXStatus.fResting = 0;
    EXPECT_FALSE(impl.CombatInterruptedRest()) << "no fight";
    ASSERT_TRUE(InitCombat(true));
    EXPECT_FALSE(impl.CombatInterruptedRest());
}

TEST_F(CombatRecordServices, TheTwoOnceAFightAbilitiesAreUnusedWhenAFightBegins)
{
    ASSERT_TRUE(InitCombat(true));
    // Only ability 17 of one member is marked. The checks below show that neither the other
    // ability nor the other member shares that mark.
    gpCombat->Char[kRecordFighter].fAbility17Used = 1;
    EXPECT_TRUE(impl.CharCombatAbilityUsed(kRecordFighter, 17));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kRecordFighter, 11));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kRecordOther, 17));
    EndCombat(true);
    ASSERT_TRUE(InitCombat(true));
    EXPECT_FALSE(impl.CharCombatAbilityUsed(kRecordFighter, 17));
}

// ---- what members did to a monster -------------------------------------------------------

TEST_F(CombatRecordServices, ConditionsAndDamageAMemberCausesCountInTheMonstersRecordUpTo255)
{
    ASSERT_TRUE(InitCombat(true));
    MonsterInfoEntry* pFoe = foes[0];
    // Enough hit points for the foe to survive the 40 points of damage below, so its record can
    // still be read afterwards.
    pFoe->uiHP = pFoe->uiHPMax = 1000;
    UINT8 source[SOURCE_IMAGE_SIZE] = {};
    SourceOf(kRecordFighter, source);
    const UINT32 uiLevel = combattest::DemoSpecies().ubLevel;

    AddMonsterCondition(pFoe->uiMonsterID, 6, 3, 0, source, false);
    // The condition adds 6 * level / 3 in whole numbers, which for a level 5 species is 30 / 3 =
    // 10. Only the member named in the source is charged.
    EXPECT_EQ(MonsterCombat(pFoe)->ubGrudge[kRecordFighter], 6 * uiLevel / 3);
    EXPECT_EQ(MonsterCombat(pFoe)->ubGrudge[kRecordOther], 0);

    WoundMonster(pFoe, 40, source, false, false, false, nullptr, false);
    // Damage adds its full amount to the same byte that the condition raised, so conditions and
    // wounds share one total for each member.
    EXPECT_EQ(MonsterCombat(pFoe)->ubGrudge[kRecordFighter], 6 * uiLevel / 3 + 40);

    // Far more than a byte can hold. The sum has to stop at 255, where a plain byte addition would
    // wrap round to a smaller number.
    impl.AddCharDamageOnMonster(pFoe, kRecordFighter, 1000);
    EXPECT_EQ(MonsterCombat(pFoe)->ubGrudge[kRecordFighter], 255) << "held at the byte's top";
    impl.AddCharDamageOnMonster(pFoe, PARTY_SLOTS, 5); // a slot out of range changes nothing
    // A null monster is accepted and ignored. There is nothing to compare, so the check is that
    // the call returns.
    impl.AddCharStandingOnMonster(nullptr, kRecordFighter, 5);
}

TEST_F(CombatRecordServices, AMonsterNoLongerAfraidStopsRunning)
{
    ASSERT_TRUE(InitCombat(true));
    MonsterInfoEntry* pFoe = foes[0];
    AddMonsterCondition(pFoe->uiMonsterID, 6, 3, 0, nullptr, false);
    // Set by hand after the condition is added, so that its removal is what clears it.
    MonsterCombat(pFoe)->fMovedAway = 1;
    RemoveMonsterCondition(pFoe->uiMonsterID, 6);
    EXPECT_EQ(MonsterCombat(pFoe)->fMovedAway, 0);
}

TEST_F(CombatRecordServices, TheSpecialAttackCycleEndingReleasesTheAttack)
{
    ASSERT_TRUE(InitCombat(true));
    // Starts from 0 so the change can be seen. The second foe is checked too, because the flag
    // belongs to one monster and not to the fight.
    MonsterCombat(foes[0])->fSpecialReleased = 0;
    impl.MonsterSpecialFinished(foes[0]);
    EXPECT_EQ(MonsterCombat(foes[0])->fSpecialReleased, 1);
    EXPECT_EQ(MonsterCombat(foes[1])->fSpecialReleased, 0);
    impl.MonsterSpecialFinished(nullptr);
}

TEST_F(CombatRecordServices, AFighterPlacedDuringTheFightHasItsSightRecomputedByTheNextStep)
{
    MonsterInfoEntry* pFoe = foes[0];
    impl.PlaceMonsterInCombat(pFoe);
    // Placing a monster outside a fight leaves the flag alone. Inside a fight the same call sets
    // it, and the next step uses it up.
    EXPECT_EQ(MonsterCombat(pFoe)->fFacingChanged, 0) << "no fight yet";
    ASSERT_TRUE(InitCombat(true));
    impl.PlaceMonsterInCombat(pFoe);
    EXPECT_EQ(MonsterCombat(pFoe)->fFacingChanged, 1);
    EXPECT_EQ(MonsterCombat(foes[1])->fFacingChanged, 0);
    // One step recomputes the sight, clears the flag and writes the log line, so the work is not
    // repeated on later steps.
    Frame();
    EXPECT_EQ(MonsterCombat(pFoe)->fFacingChanged, 0);
    EXPECT_TRUE(debug.Contains("Updating LOS/LOF due to changed facing, monster ID " +
                               std::to_string(pFoe->uiMonsterID)));
}

TEST_F(CombatRecordServices, AMonstersLargestAttackRangeIsThatOfItsFarthestAttack)
{
    // The species record is const to its readers. The test edits it in place, and the change is
    // seen by every monster of that species.
    auto& species = *const_cast<MonsterDBRecord*>(MonsterDBFromInfo(foes[0]));
    for (auto& attack : species.Attack)
        attack.fHasAttack = 0;
    // The spells are emptied as well, so that only the attacks set below can give a range.
    std::fill(std::begin(species.ubSpells), std::end(species.ubSpells), UINT8(0));
    // The answer for no attack is -1 because 0 is a real value, that of an attack without extra
    // range.
    EXPECT_EQ(impl.MonsterMaxAttackRange(foes[0], true), -1) << "no attack";
    species.Attack[0].fHasAttack = 1;
    species.Attack[0].ubExtraRange = 0;
    species.Attack[2].fHasAttack = 1;
    species.Attack[2].ubExtraRange = 2;
    // The largest range of the three, but its fHasAttack is still 0. The maximum is therefore
    // taken over 0 and 2, which gives 2.
    species.Attack[1].ubExtraRange = 3; // not an attack the species has
    EXPECT_EQ(impl.MonsterMaxAttackRange(foes[0], true), 2);
    EXPECT_EQ(impl.MonsterMaxAttackRange(nullptr, true), -1);
}

// ---- the records the rules read ----------------------------------------------------------

std::vector<INT32> RowConditions(const UINT8* pRow)
{
    std::vector<INT32> conditions;
    for (UINT32 i = 0; i < IMMUNITY_ROW_SLOTS; ++i)
    {
        // Slot 0 starts at byte 2, slot 1 at byte 6 and slot 2 at byte 10. These offsets are not
        // multiples of four, so the value is read through GetLE32 and not through an INT32
        // pointer.
        const INT32 iCondition = static_cast<INT32>(GetLE32(pRow + 2 + 4 * i));
        // A zero ends a list that does not fill the row. A full row has no zero, and then the slot
        // count ends the loop.
        if (iCondition == 0)
            break;
        conditions.push_back(iCondition);
    }
    return conditions;
}

TEST(MonsterTypeImmunities, EachRowListsItsTypesConditionsAndFlag)
{
    CombatServicesImpl impl;
    struct Case
    {
        UINT32 uiType;
        UINT8 ubFlag;
        std::vector<INT32> conditions;
    };
    const Case cases[] = {
        {20, 1, {2, 7, 17, 3, 6, 11, 15, 4}},
        {22, 0, {2, 7, 4, 3, 6, 15}},
        {17, 1, {11, 6, 4}},
    };
    for (const Case& c : cases)
    {
        const UINT8* pRow = impl.MonsterTypeImmunityRow(c.uiType);
        ASSERT_NE(pRow, nullptr) << c.uiType;
        EXPECT_EQ(pRow[0], c.uiType);
        EXPECT_EQ(pRow[1], c.ubFlag) << c.uiType;
        // The vectors are compared in order, so this fixes the sequence of the conditions in the
        // row as well as the set.
        EXPECT_EQ(RowConditions(pRow), c.conditions) << c.uiType;
        // The rows and the condition rules' own test agree.
        for (UINT32 uiCondition = 1; uiCondition < 20; ++uiCondition)
        {
            const bool fListed = std::find(c.conditions.begin(), c.conditions.end(),
                                           INT32(uiCondition)) != c.conditions.end();
            EXPECT_EQ(MonsterTypeImmuneTo(c.uiType, uiCondition), fListed)
                << c.uiType << " " << uiCondition;
        }
    }
    // Types without a row give a null pointer, even 21, which lies between two types that have
    // one. Callers must test the result before reading it.
    for (UINT32 uiType : {0u, 1u, 18u, 21u, 255u})
        EXPECT_EQ(impl.MonsterTypeImmunityRow(uiType), nullptr) << uiType;
}

// Replaces the global spell table with zeroed records, so that each test sets just the fields it
// needs and depends on no data file.
class SpellRecordServices : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Releases any table already loaded before the next line overwrites the pointer to it.
        FreeSpellTables();
        s_pSpellTable = static_cast<SpellTableRecord*>(
            std::calloc(SPELL_TABLE_COUNT, sizeof(SpellTableRecord)));
        // The count is set together with the pointer, as the two describe the same table and must
        // agree.
        s_uiSpellCount = SPELL_TABLE_COUNT;
    }
    void TearDown() override { FreeSpellTables(); }

    // Does no range check: the index must be below SPELL_TABLE_COUNT. The reference is good only
    // until TearDown frees the table.
    static SpellTableRecord& Spell(INT32 iSpell) { return s_pSpellTable[iSpell]; }

    CombatServicesImpl impl;
};

TEST_F(SpellRecordServices, EachCastingSkillCastsTheSpellsOfItsList)
{
    struct Case
    {
        const char* zWhat;
        UINT8 afLists[4];   // fList1..fList4
        bool afCastable[4]; // skills 24..27
    };
    const Case cases[] = {
        {"list 1", {1, 0, 0, 0}, {true, false, false, false}},
        {"list 2", {0, 1, 0, 0}, {false, true, false, false}},
        {"list 3", {0, 0, 1, 0}, {false, false, true, false}},
        {"list 4", {0, 0, 0, 1}, {false, false, false, true}},
        {"lists 1 and 4", {1, 0, 0, 1}, {true, false, false, true}},
        {"no list", {0, 0, 0, 0}, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        // All cases reuse one record, so each writes all four flags and nothing is left over from
        // the case before.
        SpellTableRecord& r = Spell(7);
        r.fList1 = c.afLists[0];
        r.fList2 = c.afLists[1];
        r.fList3 = c.afLists[2];
        r.fList4 = c.afLists[3];
        // Skill 24 + k goes with list k + 1, so for k = 2 skill 26 must follow fList3 alone.
        for (UINT32 k = 0; k < 4; ++k)
            EXPECT_EQ(impl.SpellCastableBySkill(7, 24 + k), c.afCastable[k]) << c.zWhat << k;
    }
    // With every list set, a refusal below can come only from the skill number or the spell index.
    Spell(7).fList1 = Spell(7).fList2 = Spell(7).fList3 = Spell(7).fList4 = 1;
    EXPECT_FALSE(impl.SpellCastableBySkill(7, 23)) << "not a casting skill";
    EXPECT_FALSE(impl.SpellCastableBySkill(7, 28)) << "a realm skill";
    EXPECT_FALSE(impl.SpellCastableBySkill(SPELL_TABLE_COUNT, 24)) << "no such spell";
}

TEST_F(SpellRecordServices, TheLevelOffsetAndTheEffectDiceComeFromTheSpellsRecord)
{
    Spell(21).iLevel = 4;
    Spell(21).AmountDice = Dice{0, 3, 6}; // 3d6
    EXPECT_EQ(impl.SpellLevelOffset(21), 4);
    // The dice are random, so the bounds are checked and not a value: three dice of six give at
    // least 3 * 1 = 3 and at most 3 * 6 = 18.
    for (INT32 i = 0; i < 50; ++i)
    {
        const INT32 iRoll = impl.RollSpellEffectDice(21);
        EXPECT_GE(iRoll, 3);
        EXPECT_LE(iRoll, 18);
    }
    // The first index past the table. Both calls answer 0 for it and do not read beyond the last
    // record.
    EXPECT_EQ(impl.SpellLevelOffset(SPELL_TABLE_COUNT), 0);
    EXPECT_EQ(impl.RollSpellEffectDice(SPELL_TABLE_COUNT), 0);
}
} // namespace
