// The spell, item and breath actions a member queues again in combat: the
// last spell with its power and target, whether it and its target still
// hold, the last item use found again where it was queued, the breath, the
// item-spell statistics and the source of a spell cast from an item.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CombatFightFixture.h"
#include "combat/CombatServicesImpl.h"
#include "combat/SpellBooks.h"
#include "combat/SpellCasting.h"
#include "combat/Targeting.h"
#include "game/Abilities.h"
#include "game/Gameloop.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "objects/SpellTable.h"
#include "platform/FileManager.h"

extern SpellTableRecord* s_pSpellTable;

namespace
{
using namespace combattest;

constexpr INT32 SLOT = 2;
constexpr INT32 SPELL_BOLT = 4; // hostile, one monster
constexpr INT32 SPELL_MEND = 6; // friendly, one member
constexpr INT32 SPELL_FOG = 9;  // needs a point
constexpr INT32 BOLT_COST = 2;
constexpr INT32 WAND = 3;  // casts the bolt
constexpr INT32 ROBE = 4;  // casts the mend on its wearer
constexpr INT32 STONE = 5; // casts nothing
constexpr INT32 ITEM_COUNT = 8;

class SpellActions : public CombatFight
{
  protected:
    void SetUp() override
    {
        // Away from the main game screen: no sight pass needs a view.
        m_iSavedScreen = gCurrentScreen.iScreenId;
        gCurrentScreen.iScreenId = 0;
        CombatFight::SetUp();
        FreeSpellTables();
        s_pSpellTable = static_cast<SpellTableRecord*>(std::calloc(150, sizeof(SpellTableRecord)));
        s_uiSpellCount = 150;
        Define(SPELL_BOLT, BOLT_COST, 3);
        Define(SPELL_MEND, 1, 1);
        Define(SPELL_FOG, 1, 6);
        Define(CONE_SPELL, 0, 5); // the breath
        for (MonsterInfoEntry* pFoe : foes)
        {
            pFoe->PartyView.fTraceClear = 1;
            pFoe->PartyView.fTraceNoWall = 1;
        }
        pPC = &gStatus.Char[SLOT];
        pPC->iSpellStatus[SPELL_BOLT] = 1;
        pPC->iSPLeft[0] = 10;

        items.assign(ITEM_COUNT, ItemDBRecord{});
        DefineItem(WAND, SPELL_BOLT);
        DefineItem(ROBE, SPELL_MEND);
        DefineItem(STONE, 0);
        m_pSavedItems = gpItemDB;
        m_uiSavedItemCount = gXStatus.uiItemsInDatabase;
        gpItemDB = items.data();
        gXStatus.uiItemsInDatabase = ITEM_COUNT;
        fakes.combat.onSpellHasValidTarget = [](INT32, UINT32, const PCItem*) { return true; };
        fakes.combat.onSpellUsableNow = [](INT32, UINT32) { return true; };
        fakes.combat.onItemIsSpellScroll = [](const PCItem*) { return false; };
        ResetCastStatistics();
    }
    void TearDown() override
    {
        ResetCastStatistics();
        gXStatus.fSpellCastMode = 0;
        gpItemDB = m_pSavedItems;
        gXStatus.uiItemsInDatabase = m_uiSavedItemCount;
        FreeSpellTables();
        CombatFight::TearDown();
        gCurrentScreen.iScreenId = m_iSavedScreen;
    }

    static void Define(INT32 iSpell, INT32 iCost, INT32 iKind)
    {
        SpellTableRecord& r = s_pSpellTable[iSpell];
        r.iLevel = 1;
        r.iSPCost = iCost;
        r.iTargetKind = iKind;
        r.iRealm = 0;
        r.fList1 = 1;
        r.iRangeCategory = 3; // reaches the goblins
    }
    void DefineItem(INT32 iItem, INT32 iSpell)
    {
        ItemDBRecord& r = items[size_t(iItem)];
        r.ubSpellNumber = UINT8(iSpell);
        r.ubUseType = 1;
        r.ubType = 20; // carried, not worn, to be used
        r.usProfessionMask = 0xFFFF;
        r.uiRaceMask = 0xFFFFFFFF;
        r.ubGender = 3;
        for (ItemRequirement& need : r.AttributeRequirement)
            need.bIndex = -1;
        for (ItemRequirement& need : r.SkillRequirement)
            need.bIndex = -1;
    }
    // The item in the member's first carried slot, queued for use as the
    // item rules queue it.
    PCItem* CarryAndQueue(INT32 iItem, const Target& target)
    {
        PCItem* pItem = &pPC->CarriedItem[0];
        *pItem = PCItem{};
        pItem->iItemNo = iItem;
        pItem->fIdentified = 1;
        UINT8 image[TARGET_RECORD_SIZE] = {};
        StoreTarget(target, image);
        CharSetItemAction(SLOT, pItem, image);
        return pItem;
    }

    Target AtFoe(INT32 i = 0) const
    {
        Target t;
        t.iType = TARGET_TYPE_MONSTER;
        t.iMonsterID = INT32(foes[size_t(i)]->uiMonsterID);
        t.iGroupID = INT32(pGroup->uiGroupID);
        return t;
    }
    static Target AtMember(INT32 iSlot)
    {
        Target t;
        t.iType = TARGET_TYPE_CHAR;
        t.iChar = iSlot;
        return t;
    }
    // The target the spell-casting panel leaves pending for the selected
    // member.
    void Pending(const Target& target)
    {
        *GetCharActionTarget(SLOT, ACTION_SLOT_PENDING) = target;
        gXStatus.fSpellCastMode = 1;
    }

    PCRecord* pPC = nullptr;
    std::vector<ItemDBRecord> items;

  private:
    ItemDBRecord* m_pSavedItems = nullptr;
    UINT32 m_uiSavedItemCount = 0;
    INT32 m_iSavedScreen = 0;
};

// ---- the last spell ---------------------------------------------------------------------------

TEST_F(SpellActions, AQueuedSpellIsTheOrderAndIsRememberedWithThePendingTarget)
{
    ASSERT_TRUE(InitCombat(true));
    Pending(AtFoe(1));
    CharQueueSpell(pPC, SPELL_BOLT, 3);
    gXStatus.fSpellCastMode = 0;

    const CharOrders* pOrders = CharOrderRecords(SLOT);
    EXPECT_EQ(pOrders->queued.iCode, ORDER_SPELL);
    EXPECT_EQ(pOrders->queued.iValue, SPELL_BOLT);
    EXPECT_EQ(pOrders->queued.item.iWord, 3);
    EXPECT_EQ(pOrders->queued.target, AtFoe(1)) << "the pending target, not a default";
    EXPECT_EQ(pOrders->lastSpell.iValue, SPELL_BOLT);
    EXPECT_EQ(pOrders->lastSpell.item.iWord, 3);
    EXPECT_EQ(pOrders->lastSpell.item.pItem, nullptr);
    EXPECT_EQ(pOrders->lastSpell.target, AtFoe(1));
    EXPECT_TRUE(CharSpellTargetValid(SLOT));
}

TEST_F(SpellActions, WritingTheSpellFieldsQueuesNothing)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharAction(SLOT, CHAR_ACTION_DEFEND, -1, OrderItem{}, false, false);
    SetCharSpellAction(SLOT, SPELL_MEND, 2, AtMember(3));
    const CharOrders* pOrders = CharOrderRecords(SLOT);
    EXPECT_EQ(pOrders->queued.iCode, CHAR_ACTION_DEFEND);
    EXPECT_EQ(pOrders->lastSpell.iValue, SPELL_MEND);
    EXPECT_EQ(pOrders->lastSpell.item.iWord, 2);
    EXPECT_EQ(pOrders->lastSpell.target, AtMember(3));
}

TEST_F(SpellActions, TheLastSpellCanBeRecastWhileItsPointsAndStateHold)
{
    ASSERT_TRUE(InitCombat(true));
    struct Case
    {
        const char* zWhat;
        INT32 iPower;
        INT32 iPoints;
        INT32 iState;
        bool fRecast;   // the remembered power is paid
        INT32 iHighest; // the highest power the points pay now
    };
    const Case cases[] = {
        {"paid in full", 3, 6, 1, true, 3},
        {"short of the full power", 3, 5, 1, false, 2},
        {"short of one level", 3, 1, 1, false, 0},
        {"in the book but not castable", 3, 6, 2, false, 0},
        {"forgotten", 3, 6, 0, false, 0},
        {"the automatic power counts as one level", SPELL_POWER_AUTO, 2, 1, true, 1},
    };
    for (const Case& c : cases)
    {
        SetCharSpellAction(SLOT, SPELL_BOLT, c.iPower, AtFoe());
        pPC->iSPLeft[0] = c.iPoints;
        pPC->iSpellStatus[SPELL_BOLT] = c.iState;
        EXPECT_EQ(CharSpellActionValid(SLOT), c.fRecast) << c.zWhat;
        EXPECT_EQ(CharActionSpell(SLOT), c.iHighest) << c.zWhat;
    }
    // A repeating spell at the automatic power is no order for combat.
    s_pSpellTable[SPELL_BOLT].iPowerMode = 1;
    pPC->iSpellStatus[SPELL_BOLT] = 1;
    SetCharSpellAction(SLOT, SPELL_BOLT, SPELL_POWER_AUTO, AtFoe());
    EXPECT_FALSE(CharSpellActionValid(SLOT));
    EXPECT_EQ(CharActionSpell(SLOT), 0);
}

TEST_F(SpellActions, TheLastSpellsTargetMustStillFitTheSpell)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharSpellAction(SLOT, SPELL_BOLT, 1, AtFoe());
    EXPECT_TRUE(CharSpellTargetValid(SLOT));
    SetCharSpellAction(SLOT, SPELL_FOG, 1, AtFoe());
    EXPECT_FALSE(CharSpellTargetValid(SLOT)) << "a monster is no point";
    SetCharSpellAction(SLOT, SPELL_BOLT, 1, Target{});
    EXPECT_FALSE(CharSpellTargetValid(SLOT));
    SetCharSpellAction(SLOT, 0, 1, AtFoe());
    EXPECT_FALSE(CharSpellActionValid(SLOT)) << "no spell";
}

TEST_F(SpellActions, RepeatingTheLastSpellQueuesItAtItsTargetAndTheMemberReacts)
{
    ASSERT_TRUE(InitCombat(true));
    SetCharSpellAction(SLOT, SPELL_BOLT, 3, AtFoe(1));
    CharStartsUsingItem(SLOT, 0);
    const CharOrders* pOrders = CharOrderRecords(SLOT);
    EXPECT_EQ(pOrders->queued.iCode, ORDER_SPELL);
    EXPECT_EQ(pOrders->queued.iValue, SPELL_BOLT);
    EXPECT_EQ(pOrders->queued.item.iWord, 3) << "power 0 keeps the remembered power";
    EXPECT_EQ(pOrders->queued.target, AtFoe(1));
    EXPECT_EQ(Calls("Conversation.PlayPCReactionQuote"), 1U);
    EXPECT_EQ(Calls("MainScreen.MGSChooseActionTarget"), 0U);

    // At a lower power, and with a target that no longer fits: the screen
    // asks for one.
    SetCharSpellAction(SLOT, SPELL_FOG, 3, AtFoe(1));
    CharStartsUsingItem(SLOT, 2);
    EXPECT_EQ(pOrders->queued.iValue, SPELL_FOG);
    EXPECT_EQ(pOrders->queued.item.iWord, 2);
    EXPECT_EQ(pOrders->lastSpell.item.iWord, 2) << "the new power is remembered";
    EXPECT_EQ(Calls("Conversation.PlayPCReactionQuote"), 1U);
    EXPECT_EQ(Arguments("MainScreen.MGSChooseActionTarget"), std::vector<std::string>{"2"});
}

// ---- the last item use --------------------------------------------------------------------------

TEST_F(SpellActions, AnItemUseHoldsOnlyWhileItsItemStaysWhereItWasQueued)
{
    ASSERT_TRUE(InitCombat(true));
    PCItem* pWand = CarryAndQueue(WAND, AtFoe());
    EXPECT_TRUE(CharItemActionValid(SLOT));
    EXPECT_EQ(gXStatus.XCharLink[SLOT].pItemUse, pWand) << "the item found is linked";

    struct Case
    {
        const char* zWhat;
        void (*change)(PCRecord* pPC, XCharRecord* pXChar);
    };
    const Case cases[] = {
        {"the item was swapped for another",
         [](PCRecord* p, XCharRecord*) { p->CarriedItem[0].iItemNo = ROBE; }},
        {"the slot was emptied", [](PCRecord* p, XCharRecord*) { p->CarriedItem[0] = PCItem{}; }},
        {"an index out of range",
         [](PCRecord*, XCharRecord* x) { x->sItemSlotIndex = INT16(MAX_CARRY_ITEM_SLOTS); }},
        {"an unknown slot type", [](PCRecord*, XCharRecord* x) { x->ubItemSlotType = 7; }},
        {"the party's pack in combat",
         [](PCRecord*, XCharRecord* x) { x->ubItemSlotType = SLOT_TYPE_PARTY; }},
        {"an item that casts nothing",
         [](PCRecord* p, XCharRecord* x)
         {
             p->CarriedItem[0].iItemNo = STONE;
             x->iItemUseNumber = STONE;
         }},
    };
    for (const Case& c : cases)
    {
        CarryAndQueue(WAND, AtFoe());
        c.change(pPC, &gStatus.XChar[SLOT]);
        EXPECT_FALSE(CharItemActionValid(SLOT)) << c.zWhat;
    }

    // The spell must be usable now.
    CarryAndQueue(WAND, AtFoe());
    fakes.combat.onSpellUsableNow = [](INT32, UINT32) { return false; };
    EXPECT_FALSE(CharItemActionValid(SLOT)) << "the item rules refuse it now";
}

TEST_F(SpellActions, RepeatingTheLastItemUseFindsTheItemAgainAndKeepsItsTarget)
{
    ASSERT_TRUE(InitCombat(true));
    PCItem* pWand = CarryAndQueue(WAND, AtFoe(1));
    gXStatus.XCharLink[SLOT].pItemUse = nullptr; // a stale link
    CharThrowsItem(SLOT);
    const CharOrders* pOrders = CharOrderRecords(SLOT);
    EXPECT_EQ(pOrders->queued.iCode, ORDER_ITEM);
    EXPECT_EQ(pOrders->queued.item.pItem, pWand);
    EXPECT_EQ(pOrders->queued.target, AtFoe(1));
    EXPECT_EQ(gXStatus.XCharLink[SLOT].pItemUse, pWand);
    EXPECT_EQ(Calls("Conversation.PlayPCReactionQuote"), 1U);

    // The item moved away: the order has no item and the screen asks.
    pPC->CarriedItem[0].iItemNo = ROBE;
    CharThrowsItem(SLOT);
    EXPECT_EQ(pOrders->queued.item.pItem, nullptr);
    EXPECT_EQ(Calls("MainScreen.MGSChooseActionTarget"), 1U);
}

TEST_F(SpellActions, TheItemSpellStatisticsCountEachSpellOnceAndTheUse)
{
    pPC->CarriedItem[0] = PCItem{};
    pPC->CarriedItem[0].iItemNo = WAND;
    pPC->CarriedItem[1] = PCItem{};
    pPC->CarriedItem[1].iItemNo = WAND; // a second wand of the same spell
    pPC->CarriedItem[2] = PCItem{};
    pPC->CarriedItem[2].iItemNo = STONE;
    pPC->EquippedItem[0] = PCItem{};
    pPC->EquippedItem[0].iItemNo = ROBE;
    CountItemSpellChances(pPC, SPELL_BOLT);
    CountItemSpellChances(nullptr, SPELL_BOLT);
    // The report reads the counters back; a counted cast gives it a ratio.
    fixtures::TempDir dir;
    SetGameDirectory(dir.Path().c_str());
    CountSpellChance(SPELL_BOLT);
    CountSpellCast(SPELL_BOLT);
    const bool fWritten = DumpCastCounts();
    const std::vector<UINT8> bytes = dir.ReadFile(CAST_COUNT_DUMP_FILE);
    SetGameDirectory(nullptr);
    ASSERT_TRUE(fWritten);
    const std::string text(bytes.begin(), bytes.end());
    // One use of the bolt and one chance each for the bolt and the mend.
    EXPECT_NE(text.find("    1        1 100.0         1        1 100.0\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    0        0   0.0         0        1   0.0\n"), std::string::npos)
        << text;
}

// ---- the breath -----------------------------------------------------------------------------

TEST_F(SpellActions, ABreathIsQueuedAgainOnlyWhenTheMemberCanBreathe)
{
    ASSERT_TRUE(InitCombat(true));
    EXPECT_FALSE(CanCharReBreathe(SLOT));
    EXPECT_THROW(CharStartsBreath(SLOT), fixtures::AssertionFailure);

    pPC->Enchantment[ENCH_ABILITY_28].uiDuration = 5; // lends the breath
    Target ahead;
    ahead.iType = TARGET_TYPE_3D_POINT;
    ahead.vPosition[2] = 3000.0f;
    CharOrderRecords(SLOT)->breathTarget = ahead;
    ASSERT_TRUE(CanCharReBreathe(SLOT));
    CharStartsBreath(SLOT);
    const CharOrders* pOrders = CharOrderRecords(SLOT);
    EXPECT_EQ(pOrders->queued.iCode, ORDER_BREATH);
    EXPECT_EQ(pOrders->breathTarget, ahead);
}

TEST_F(SpellActions, ABreathWithNothingInItsConeDoesNotStartAndAnEndedOneTiresTheMember)
{
    ASSERT_TRUE(InitCombat(true));
    pPC->Enchantment[ENCH_ABILITY_28].uiDuration = 5;
    Target behind; // a point behind the party: the cone reaches nobody
    behind.iType = TARGET_TYPE_3D_POINT;
    behind.vPosition[2] = -5000.0f;
    CharOrderRecords(SLOT)->breathTarget = behind;
    EXPECT_FALSE(StartCharSpecialAttack(SLOT));
    EXPECT_EQ(gpCombat->pBreathEffect, nullptr);

    // The breath's effect has run (none is kept): it strikes what its cone
    // holds and costs a fifth of the member's stamina.
    const UINT32 uiStamina = UINT32(pPC->uiStamina);
    EXPECT_EQ(ContinueCharSpecialAttack(SLOT), COMBAT_ACTION_COMPLETED);
    EXPECT_LT(UINT32(pPC->uiStamina), uiStamina);
}

// ---- the source of an item's spell --------------------------------------------------------------

TEST_F(SpellActions, AnItemUsedOnAnotherNamesThatOneAsTheSpellsSource)
{
    CombatServicesImpl combat;
    *GetCharActionTarget(SLOT, ACTION_SLOT_EXPLORATION) = AtMember(3);
    combat.SetSourceCharacter(SLOT);
    EXPECT_EQ(combat.SpellSourceSlot(SLOT), SLOT);
    combat.SetSourceFromTarget(SLOT);
    EXPECT_EQ(combat.SpellSourceSlot(SLOT), 3);
    EXPECT_EQ(combat.SpellSourceMonsterName(), nullptr);

    *GetCharActionTarget(SLOT, ACTION_SLOT_EXPLORATION) = AtFoe();
    combat.SetSourceFromTarget(SLOT);
    EXPECT_EQ(combat.SpellSourceSlot(SLOT), SLOT) << "a monster source speaks for nobody";
    const char16_t* wzName = combat.SpellSourceMonsterName();
    ASSERT_NE(wzName, nullptr);
    EXPECT_NE(wzName[0], u'\0');

    // A target naming nobody leaves the source as it was.
    combat.SetSourceCharacter(SLOT);
    *GetCharActionTarget(SLOT, ACTION_SLOT_EXPLORATION) = AtMember(6); // an empty slot
    combat.SetSourceFromTarget(SLOT);
    EXPECT_EQ(combat.SpellSourceSlot(SLOT), SLOT);
}
} // namespace
