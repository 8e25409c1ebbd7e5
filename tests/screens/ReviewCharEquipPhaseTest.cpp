// The review screen's combat restriction on changing items follows the
// combat state's equip phase (the round waiting for members with the equip
// order), not whether a round runs.

#include <gtest/gtest.h>

#include <vector>

#include "combat/Combat.h"
#include "game/GameplayInit.h"
#include "screens/ReviewCharScreen.h"

namespace
{
// Puts one party member through a table of combat states and asks RCSCombatItemChangeAllowed about
// each. The function receives only a slot number, so the fixture points the global status and
// combat pointers at its own records. Each case rewrites all the fields it varies, so none depends
// on the case before.
constexpr INT32 kEquipSlot = 0;
constexpr INT32 kEquipOrder = 9;
constexpr INT32 kOtherOrder = 1;
constexpr UINT32 kHeldCondition = 15;

class ReviewCharEquipPhase : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pSavedChars = gStatus.Char;
        m_pSavedXChars = gStatus.XChar;
        gStatus.Char = m_chars.data();
        gStatus.XChar = m_xchars.data();
        m_uiSavedCombatMode = gXStatus.fCombatMode;
        m_pSavedCombat = gpCombat;
        // An occupied slot with full hit points leaves the outcome to the fields the cases vary.
        gStatus.XChar[kEquipSlot].fOccupied = 1;
        gStatus.Char[kEquipSlot].uiHP = gStatus.Char[kEquipSlot].uiHPMax = 10;
        gXStatus.fCombatMode = 1;
        gpCombat = &m_combat;
    }

    void TearDown() override
    {
        // The globals get their old pointers back here, before the fixture's records are destroyed
        // with it.
        gpCombat = m_pSavedCombat;
        gXStatus.fCombatMode = m_uiSavedCombatMode;
        gStatus.XChar = m_pSavedXChars;
        gStatus.Char = m_pSavedChars;
    }

    CombatState m_combat{};
    std::vector<PCRecord> m_chars = std::vector<PCRecord>(MAX_CHARS);
    std::vector<XCharRecord> m_xchars = std::vector<XCharRecord>(MAX_CHARS);
    PCRecord* m_pSavedChars = nullptr;
    XCharRecord* m_pSavedXChars = nullptr;
    decltype(gXStatus.fCombatMode) m_uiSavedCombatMode = 0;
    CombatState* m_pSavedCombat = nullptr;
};

TEST_F(ReviewCharEquipPhase, ItemsChangeOnlyInTheEquipPhase)
{
    struct Case
    {
        const char* zName;
        bool fEquipPhase;
        bool fRoundRunning;
        INT32 iOrder;
        bool fHeld;
        bool fAllowed;
    };
    // Being held stands in for the equip order, but not for the phase: the last two rows differ in
    // that alone. The fourth row shows that the absence of a running round is not enough.
    const Case cases[] = {
        {"equip phase, equip order", true, false, kEquipOrder, false, true},
        {"equip phase, another order", true, false, kOtherOrder, false, false},
        {"a round runs, equip order", false, true, kEquipOrder, false, false},
        {"between rounds, equip order", false, false, kEquipOrder, false, false},
        {"held member, equip phase", true, false, kOtherOrder, true, true},
        {"held member, a round runs", false, true, kOtherOrder, true, false},
    };
    for (const Case& c : cases)
    {
        // The equip phase is built from two fields, the info being shown and a nonzero
        // uiNoOrderChars; the running round is set separately.
        m_combat.fInfoShown = c.fEquipPhase ? 1 : 0;
        m_combat.uiNoOrderChars = c.fEquipPhase ? 1 : 0;
        m_combat.fRoundInProgress = c.fRoundRunning ? 1 : 0;
        gStatus.XChar[kEquipSlot].iAction = c.iOrder;
        // The 0 matters too: the records last through the loop, and a leftover 5 would keep the
        // member held.
        gStatus.Char[kEquipSlot].uiCondition[kHeldCondition] = c.fHeld ? 5 : 0;
        EXPECT_EQ(RCSCombatItemChangeAllowed(kEquipSlot), c.fAllowed) << c.zName;
    }
}
} // namespace
