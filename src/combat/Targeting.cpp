/*
 * Keeps what the orders of characters and monsters are aimed at, and drives the aiming mode,
 * cursor and markers that follow from it. A character has several orders, named by action slots:
 * ResolveActionSlot settles which one is meant, GetCharActionTarget hands out its target in place
 * and GetSlotAction copies the whole order. The target kind an action needs is derived from the
 * spell table, and the validity tests compare targets with it. The setters for characters end in
 * SetCharTarget, which swaps markers, remembers the target and picks the next mode. gState holds
 * the pending target, marked victims and preview shared by these steps. Monsters keep their
 * targets in their own records, read and written through LoadTarget and StoreTarget.
 */
#include "combat/Targeting.h"

#include <algorithm>

#include "combat/AutoTarget.h"
#include "combat/Combat.h"
#include "combat/CombatRanges.h"
#include "combat/CombatSight.h"
#include "combat/CombatSupport.h"
#include "combat/Formation.h"
#include "combat/Hostility.h"
#include "combat/PointerTargets.h"
#include "combat/SpellEffects.h"
#include "game/Configuration.h"
#include "game/Gameloop.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/PCItem.h"
#include "objects/SpellTable.h"
#include "platform/DebugOutput.h"
#include "render/Cursor3d.h"
#include "services/ConversationServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/PartyCamera.h"

// The aiming cone of the spell visual effects (objects/Spell.h, whose
// behaviour names clash with the game records' own).
void ShowTargetingCone(bool fShow);

namespace
{
constexpr INT32 SPELL_PANEL = 7;
constexpr INT32 ITEM_PANEL = 8;
constexpr float POINT_AHEAD_DISTANCE = 12500.0f;
// Passed to MGSSetDirty when the selected character's target changes.
constexpr UINT32 DIRTY_TARGET = 0x200000;
// Limit handed to CharLivesBelow; characters that fail that test keep their orders untouched in
// RecheckActionsOnTarget.
constexpr UINT32 WORST_CAN_RECHECK = 18;

// Spell-table kinds.
constexpr INT32 SPELL_KIND_SELF = 0;
constexpr INT32 SPELL_KIND_ONE = 1;
// Party, foes and spell-only kinds leave the player nothing to pick: they map to TARGET_NEED_NONE,
// and SelectDefaultTarget fills them in by target type alone.
constexpr INT32 SPELL_KIND_PARTY = 2;
constexpr INT32 SPELL_KIND_MONSTER = 3;
constexpr INT32 SPELL_KIND_GROUP = 4;
constexpr INT32 SPELL_KIND_CONE = 5;
constexpr INT32 SPELL_KIND_POINT = 6;
constexpr INT32 SPELL_KIND_FOES = 7;
constexpr INT32 SPELL_KIND_POINT_2 = 8;
constexpr INT32 SPELL_KIND_ITEM = 9;
constexpr INT32 SPELL_KIND_SPELL_ONLY = 10;
// A spell of kind SPELL_KIND_ONE that is singled out by number, because it needs a dead character
// where the others of its kind need a TARGET_NEED_CHAR target.
constexpr INT32 SPELL_RAISE_DEAD = 88;

// Cursors of the mouse cursor table.
constexpr INT32 CURSOR_NONE = -1;

// The targeting state kept between calls. ResetTargetingState replaces the whole struct, so a
// field added here needs a default that means "nothing chosen".
struct TargetingState
{
    // One target for the whole party, not one per slot: it belongs to whichever character is
    // choosing a spell or item.
    Target pending;
    // Monster IDs marked for each slot's spell. They are remembered so that
    // HideCharTargetIndicators can unmark exactly these, even if the order has changed since.
    std::vector<INT32> victims[MAX_CHARS];
    INT32 aiLastPreview[3] = {0, 0, 0};
    std::vector<INT32> preview;
    // Set from outside through SetTargetCyclingFlag; SetCharTarget drops it once a different
    // target is stored, unless it was called for the exploration slot.
    bool fCyclingFlag = false;
};

TargetingState gState;

bool InCombat()
{
    return gXStatus.fCombatMode != 0;
}

bool OnMainScreen()
{
    return gCurrentScreen.iScreenId == MAIN_GAME_SCREEN;
}

// Null while no main screen is registered, so the result has to be tested before use.
MainScreenServices* MainScreen()
{
    return IsMainScreenServicesRegistered() ? &GetMainScreenServices() : nullptr;
}

// The main game screen's open sub-panel and its targeting flag: not
// offered by the screen's services yet, so no panel counts as open.
INT32 OpenPanel()
{
    return 0;
}

bool PanelTargeting()
{
    return false;
}

// Looks the record up without testing fActive or HP; callers that need a living monster check
// those themselves, as MonsterValidForChar does. IDs of zero or less are turned away first, since
// a negative one would become a huge number in the unsigned conversion.
MonsterInfoEntry* LiveMonster(INT32 iMonsterID)
{
    if (iMonsterID <= 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
}

Monster* Monster3D(INT32 iMonsterID)
{
    MonsterInfoEntry* pMonster = LiveMonster(iMonsterID);
    return pMonster != nullptr ? pMonster->p3D : nullptr;
}

// Each slot owns one bit of the monster's targeting bits, so several characters can mark the same
// monster and one can be unmarked without disturbing the rest: slot 2 uses mask 4. The bit and the
// triangle are switched together because ClearAllTargetIndicators relies on the bits to know which
// triangles are up.
void MarkMonster(INT32 iSlot, INT32 iMonsterID, bool fOn)
{
    Monster* p3D = Monster3D(iMonsterID);
    if (p3D == nullptr)
        return;
    ObjectServices& objects = GetObjectServices();
    objects.Monster3DSetTargetingBits(p3D, 1u << iSlot, fOn);
    objects.ShowTargetTriangleOnMonster(iSlot, p3D, fOn);
}

void MarkGroup(INT32 iSlot, INT32 iGroupID, bool fOn)
{
    const MonsterGroupEntry* pGroup = iGroupID > 0 ? GroupFromID(UINT32(iGroupID)) : nullptr;
    if (pGroup == nullptr)
        return;
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
        if (const MonsterInfoEntry* p = GroupMember(pGroup, i))
            MarkMonster(iSlot, INT32(p->uiMonsterID), fOn);
}

// Marks go on monsters and groups; for the other target types this does nothing, so callers can
// pass whatever target they hold.
void MarkTarget(INT32 iSlot, const Target& target, bool fOn)
{
    if (target.iType == TARGET_TYPE_MONSTER && target.iMonsterID != BAD_INDEX)
        MarkMonster(iSlot, target.iMonsterID, fOn);
    else if (target.iType == TARGET_TYPE_GROUP && target.iGroupID != BAD_INDEX)
        MarkGroup(iSlot, target.iGroupID, fOn);
}

template <typename F> void ForEachLiveMonster(F f)
{
    for (INT32 i = 0; i < PLLength(gXStatus.plsMonsterList); ++i)
        if (auto* p = PLGetAs<MonsterInfoEntry>(gXStatus.plsMonsterList, i); p != nullptr)
            f(p);
}

// Takes the slot's mark off the active monsters by walking the monster list instead of the
// remembered victims, so it also catches marks the victim list no longer knows. The victim list
// itself is left as it is.
void UnmarkEverywhere(INT32 iSlot)
{
    ForEachLiveMonster(
        [iSlot](MonsterInfoEntry* p)
        {
            if (p->fActive != 0 && p->p3D != nullptr)
                MarkMonster(iSlot, INT32(p->uiMonsterID), false);
        });
}

// Mode 0 with everything that goes with it.
void ResetModeToNone()
{
    // The cone and the paused world are not handled here, so the callers follow this with
    // HideConeAndResume.
    gXStatus.iTargetingMode = TARGETING_NONE;
    if (gXStatus.iCurrentCursor != CURSOR_NONE)
        GetInterfaceServices().SetCurrentCursor(CURSOR_NONE);
    // Zeroing the last preview point goes with the update request below: the preview starts afresh
    // instead of being compared with a point from the old mode.
    LastPreviewPoint()[0] = LastPreviewPoint()[1] = LastPreviewPoint()[2] = 0;
    if (MainScreenServices* pScreen = MainScreen())
        pScreen->MGSRequestTargetUpdate();
}

// Undoes what entering cone mode does. It also runs on changes between modes without a cone, so
// the resume call can come without a pause before it.
void HideConeAndResume()
{
    ShowTargetingCone(false);
    if (OnMainScreen())
        if (MainScreenServices* pScreen = MainScreen())
            pScreen->MGSResumeWorld();
}

// Gives the cursor for a mode before a valid target is under the pointer. GetTargetingCursor holds
// the same numbers with their valid variants, so a change here has to be matched there.
INT32 CursorForMode(INT32 iMode)
{
    switch (iMode)
    {
    case TARGET_NEED_MONSTER:
        return 0;
    case TARGET_NEED_POINT:
        return 2;
    case TARGET_NEED_CONE:
        return 12;
    case TARGET_NEED_GROUP:
        return 11;
    case TARGET_NEED_CHAR:
    case TARGET_NEED_ITEM:
    case TARGET_NEED_DEAD_CHAR:
        return 3;
    default:
        return CURSOR_NONE;
    }
}

void SpeakReaction(INT32 iSlot, bool fForce)
{
    GetConversationServices().PlayPCReactionQuote(iSlot, fForce);
}

// Tells TargetOnWrongSide whether the order means harm. Codes 0 to 3 count as hostile outright,
// while a spell or an item with a spell is judged by that spell; anything else, such as an item
// order with no item, is not hostile.
bool ActionIsHostile(const CharOrder& order)
{
    if (order.iCode >= 0 && order.iCode <= 3)
        return true;
    if (order.iCode == ORDER_SPELL)
        return SpellIsHostile(order.iValue);
    if (order.iCode == ORDER_ITEM && order.item.pItem != nullptr)
        return SpellIsHostile(GetItemSpell(order.item.pItem));
    return false;
}

// Monster actions have their own numbering, separate from the order codes used in ActionIsHostile.
// Actions 0 and 3 are hostile, and action 2 is a cast whose spell number is in iActionParam.
bool MonsterActionHostile(const MonsterInfoEntry* pMonster)
{
    const INT32 iAction = pMonster->iCombatAction;
    if (iAction == 0 || iAction == 3)
        return true;
    return iAction == 2 && SpellIsHostile(pMonster->iActionParam);
}
} // namespace

// ---- slots ----------------------------------------------------------------------------

INT32 ResolveActionSlot(INT32 iSlot, INT32 iActionSlot)
{
    // Only ACTION_SLOT_CURRENT depends on the state of the game; a concrete slot comes back
    // unchanged. A value outside the known range asserts and falls back to the combat slot.
    if (iActionSlot == ACTION_SLOT_CURRENT)
        return CurrentActionSlot(iSlot);
    if (iActionSlot >= ACTION_SLOT_EXPLORATION && iActionSlot <= ACTION_SLOT_PANEL)
        return iActionSlot;
    srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
    return ACTION_SLOT_COMBAT;
}

// The tests run in order of priority: an open panel first, then a spell or item being chosen, then
// combat or exploration. The pending slot applies to the selected character alone, so while that
// one picks a spell in combat it resolves to ACTION_SLOT_PENDING and its companions still resolve
// to ACTION_SLOT_COMBAT.
INT32 CurrentActionSlot(INT32 iSlot)
{
    if (OnMainScreen() && OpenPanel() != 0)
    {
        if (OpenPanel() == SPELL_PANEL && PanelTargeting())
            return ACTION_SLOT_SPELL_PANEL;
        if (OpenPanel() == ITEM_PANEL && PanelTargeting())
            return ACTION_SLOT_ITEM_PANEL;
        return ACTION_SLOT_PANEL;
    }
    if (iSlot == gStatus.iSelectedCharacter &&
        (gXStatus.fSpellCastMode != 0 || gXStatus.fItemSelectMode != 0))
        return ACTION_SLOT_PENDING;
    return InCombat() ? ACTION_SLOT_COMBAT : ACTION_SLOT_EXPLORATION;
}

// Returns a pointer into the live records, so writing through it changes the order itself without
// markers or redraws; use SetCharTarget for that. Null means the character has no order records or
// the slot is ACTION_SLOT_PANEL, which has no target.
Target* GetCharActionTarget(INT32 iSlot, INT32 iActionSlot)
{
    CharOrders* pOrders = CharOrderRecords(iSlot);
    if (pOrders == nullptr)
        return nullptr;
    switch (ResolveActionSlot(iSlot, iActionSlot))
    {
    case ACTION_SLOT_EXPLORATION:
        return &pOrders->current.target;
    case ACTION_SLOT_COMBAT:
        return &pOrders->queued.target;
    case ACTION_SLOT_PENDING:
        // The same target whichever character is asked about.
        return &gState.pending;
    case ACTION_SLOT_SPELL_PANEL:
        return &pOrders->lastSpell.target;
    case ACTION_SLOT_ITEM_PANEL:
        return &pOrders->lastItem.target;
    case ACTION_SLOT_CONE:
        return &pOrders->breathTarget;
    case ACTION_SLOT_PANEL:
        return nullptr;
    default:
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return &pOrders->queued.target;
    }
}

// Fills a copy, so changing pOrder leaves the character's records alone. False means there is no
// order to read.
bool GetSlotAction(INT32 iSlot, INT32 iActionSlot, CharOrder* pOrder)
{
    if (pOrder == nullptr || !SlotInRange(iSlot))
        return false;
    // Values above ACTION_SLOT_PANEL are order kinds that only GetCharQueuedAction knows;
    // ResolveActionSlot would assert on them, so they go through as they are.
    const INT32 iResolved =
        iActionSlot > ACTION_SLOT_PANEL ? iActionSlot : ResolveActionSlot(iSlot, iActionSlot);
    // With neither a spell nor an item being chosen there is no pending action to fetch, so the
    // caller gets an empty order that carries just the pending target.
    if (iResolved == ACTION_SLOT_PENDING && gXStatus.fItemSelectMode == 0 &&
        gXStatus.fSpellCastMode == 0)
    {
        *pOrder = CharOrder{};
        pOrder->target = gState.pending;
        return true;
    }
    if (!GetCharQueuedAction(iSlot, iResolved, pOrder))
        return false;
    // The slot's own target replaces the one that came with the order. This matters for the
    // pending slot, whose target lives in gState and not in the character's records.
    if (const Target* pTarget =
            iResolved <= ACTION_SLOT_PANEL ? GetCharActionTarget(iSlot, iResolved) : nullptr)
        pOrder->target = *pTarget;
    return true;
}

// ---- kinds --------------------------------------------------------------------------------

INT32 GetTargetNeededForSpellFriendly(INT32 iSpell, bool fFriendly)
{
    // Turns the spell table's kind into the target the player has to supply. TARGET_NEED_NONE
    // covers both spells that pick their own targets and kinds not listed here.
    switch (GetSpellTableKind(iSpell, fFriendly))
    {
    case SPELL_KIND_SELF:
        return TARGET_NEED_SELF;
    case SPELL_KIND_ONE:
        return iSpell == SPELL_RAISE_DEAD ? TARGET_NEED_DEAD_CHAR : TARGET_NEED_CHAR;
    case SPELL_KIND_MONSTER:
        return TARGET_NEED_MONSTER;
    case SPELL_KIND_GROUP:
        return TARGET_NEED_GROUP;
    case SPELL_KIND_CONE:
        return TARGET_NEED_CONE;
    case SPELL_KIND_POINT:
    case SPELL_KIND_POINT_2:
        return TARGET_NEED_POINT;
    case SPELL_KIND_ITEM:
        // While main screen services are registered, an item spell asks for no target through this
        // path.
        return IsMainScreenServicesRegistered() ? TARGET_NEED_NONE : TARGET_NEED_ITEM;
    case SPELL_KIND_PARTY:
    case SPELL_KIND_FOES:
    case SPELL_KIND_SPELL_ONLY:
    default:
        return TARGET_NEED_NONE;
    }
}

INT32 GetTargetNeededForSpellHostile(INT32 iSpell)
{
    return GetTargetNeededForSpellFriendly(iSpell, false);
}

// iSpell is read for ORDER_SPELL and pItem for ORDER_ITEM; the other actions ignore both.
INT32 TargetKindForAction(INT32 iAction, INT32 iSpell, const PCItem* pItem)
{
    switch (iAction)
    {
    case ORDER_ATTACK:
    case ORDER_ATTACK_SPECIAL:
        return TARGET_NEED_MONSTER;
    case ORDER_BREATH:
        return TARGET_NEED_CONE;
    case CHAR_ACTION_PROTECT:
        return TARGET_NEED_CHAR;
    case ORDER_SPELL:
        return GetTargetNeededForSpellFriendly(iSpell, false);
    case ORDER_ITEM:
    {
        // Item number -1 marks an empty item, which is treated like no item at all.
        if (pItem == nullptr || pItem->iItemNo == -1)
            return TARGET_NEED_NONE;
        const ItemDBRecord* pRecord = ItemRecord(pItem);
        if (pRecord == nullptr || pRecord->ubSpellNumber == 0)
            return TARGET_NEED_NONE;
        // An item's spell can have another target kind than the same spell when cast: the item's
        // type group chooses the friendly or the plain reading of the spell table.
        return GetTargetNeededForSpellFriendly(pRecord->ubSpellNumber, ItemIsTypeGroupB(pRecord));
    }
    default:
        return TARGET_NEED_NONE;
    }
}

INT32 TargetKindForItem(const PCItem* pItem)
{
    // The spell argument of 0 has no effect, since an item order takes its spell from the item
    // record.
    return TargetKindForAction(ORDER_ITEM, 0, pItem);
}

INT32 GetTargetNeededForCharAction(INT32 iSlot)
{
    // Exploration orders never ask the player for a target, so the order is not even read.
    if (CurrentActionSlot(iSlot) == ACTION_SLOT_EXPLORATION)
        return TARGET_NEED_NONE;
    CharOrder order;
    if (!GetSlotAction(iSlot, ACTION_SLOT_CURRENT, &order))
        return TARGET_NEED_NONE;
    return TargetKindForAction(order.iCode, order.iValue, order.item.pItem);
}

// Returns 0 when the action involves no spell, and ShowCharTargetIndicators takes that as "mark
// the target itself". Breath counts as CONE_SPELL, so it gets its victims collected like a cast
// cone.
INT32 SpellOfAction(INT32 iSlot, INT32 iActionSlot)
{
    CharOrder order;
    if (!GetSlotAction(iSlot, iActionSlot, &order))
        return 0;
    switch (order.iCode)
    {
    case ORDER_BREATH:
        return CONE_SPELL;
    case ORDER_SPELL:
        // A negative value stands for no spell and becomes 0, so callers need a single test.
        return std::max(order.iValue, 0);
    case ORDER_ITEM:
        return order.item.pItem != nullptr ? GetItemSpell(order.item.pItem) : 0;
    default:
        return 0;
    }
}

// ---- tests of targets ---------------------------------------------------------------------

bool CharTargetIsOK(INT32 iSlot, INT32 iHand, INT32 iActionSlot)
{
    CharOrder order;
    if (!GetSlotAction(iSlot, iActionSlot, &order))
        return false;
    const INT32 iKind = TargetKindForAction(order.iCode, order.iValue, order.item.pItem);
    return TargetMatchesKind(&order.target, iKind) &&
           CharCanReachActionTarget(iSlot, iHand, iActionSlot);
}

// Tests a spell against the slot's target whether or not that spell is the one ordered, which lets
// a spell be tried before it is committed.
bool CharSpellTargetOK(INT32 iSlot, INT32 iSpell, INT32 iActionSlot)
{
    const Target* pTarget = GetCharActionTarget(iSlot, iActionSlot);
    return pTarget != nullptr &&
           TargetMatchesKind(pTarget, GetTargetNeededForSpellFriendly(iSpell, false)) &&
           CharCanReachActionTarget(iSlot, 0, iActionSlot);
}

bool SpellTargetChosen(INT32 iSlot, INT32 iSpell)
{
    const INT32 iKind = GetTargetNeededForSpellFriendly(iSpell, false);
    // With the targeting option on, a single-monster spell counts as having its target even when
    // none is stored, because UpdateCharTarget is left to find one. NeedsChoice makes the same
    // exception, and the two must agree.
    if (iKind == TARGET_NEED_MONSTER && gConfig.fTargeting != 0)
        return true;
    const Target* pTarget = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    return pTarget != nullptr && TargetMatchesKind(pTarget, iKind);
}

bool ItemTargetChosen(INT32 iSlot, const PCItem* pItem)
{
    const INT32 iKind = TargetKindForItem(pItem);
    if (iKind == TARGET_NEED_MONSTER && gConfig.fTargeting != 0)
        return true;
    const Target* pTarget = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
    return pTarget != nullptr && TargetMatchesKind(pTarget, iKind);
}

// Decides whether this monster may be picked for the character's current action. fAllowChar lets
// monsters through for actions that need a character, and fSpeak is handed on to the reach test.
bool MonsterValidForChar(INT32 iSlot, INT32 iMonsterID, bool fAllowChar, bool fSpeak)
{
    MonsterInfoEntry* pMonster = LiveMonster(iMonsterID);
    if (pMonster == nullptr || pMonster->fActive == 0 || pMonster->uiHP == 0 ||
        MonsterHasCondition(pMonster, COND_DEAD))
        return false;
    INT32 iKind = GetTargetNeededForCharAction(iSlot);
    // Without an action that needs a target, a monster can still be picked outside combat. The
    // kind is then forced to TARGET_NEED_NONE, which skips the fNotAttackable test below, so such
    // a monster can be picked while exploring though not as the target of an attack.
    if (CurrentActionSlot(iSlot) == ACTION_SLOT_EXPLORATION || iKind == TARGET_NEED_NONE)
    {
        if (InCombat())
            return false;
        iKind = TARGET_NEED_NONE;
    }
    else if (iKind == TARGET_NEED_CHAR)
    {
        if (!fAllowChar)
            return false;
    }
    else if (iKind != TARGET_NEED_MONSTER && iKind != TARGET_NEED_GROUP)
        return false;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    if (iKind != TARGET_NEED_NONE && pSpecies != nullptr && pSpecies->fNotAttackable != 0)
        return false;
    if (iKind == TARGET_NEED_GROUP)
    {
        Source source;
        SetSourceCharacter(iSlot, &source);
        // The whole group is tested, so a distant monster is accepted when another member of its
        // group is within range.
        return GroupInRangeOfSource(&source, GroupFromID(pMonster->uiGroupID), ACTION_SLOT_CURRENT);
    }
    return CharCanReachTarget(iSlot, HAND_ANY, pMonster, ACTION_SLOT_CURRENT, fSpeak);
}

// The group counterpart of MonsterValidForChar. For actions on a single target one reachable
// member is enough; for group spells the group's range decides, and other kinds refuse.
bool GroupValidForChar(INT32 iSlot, const MonsterGroupEntry* pGroup)
{
    if (pGroup == nullptr)
        return false;
    const MonsterDBRecord* pSpecies = GroupMonsterDB(pGroup);
    if (pSpecies == nullptr || pSpecies->fNotAttackable != 0)
        return false;
    const INT32 iKind = GetTargetNeededForCharAction(iSlot);
    if (iKind == TARGET_NEED_CHAR || iKind == TARGET_NEED_MONSTER)
    {
        for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
            if (CharCanReachTarget(iSlot, HAND_ANY, GroupMember(pGroup, i), ACTION_SLOT_CURRENT,
                                   false))
                return true;
        return false;
    }
    if (iKind == TARGET_NEED_GROUP)
    {
        Source source;
        SetSourceCharacter(iSlot, &source);
        return GroupInRangeOfSource(&source, pGroup, ACTION_SLOT_CURRENT);
    }
    return false;
}

// True as soon as one member stands within the range of the source's action. Distances are
// measured from the party for a character and from the monster's own 3D object for a monster, so a
// source monster without one gets false.
bool GroupInRangeOfSource(const Source* pSource, const MonsterGroupEntry* pGroup, INT32 iActionSlot)
{
    if (pSource == nullptr || pGroup == nullptr)
        return false;
    INT32 iCategory = RANGE_NONE;
    MonsterInfoEntry* pSourceMonster = nullptr;
    if (pSource->iType == SOURCE_TYPE_CHAR)
        iCategory = CharOrderRangeCategory(pSource->iChar, iActionSlot, HAND_ANY);
    else if (pSource->iType == SOURCE_TYPE_MONSTER)
    {
        pSourceMonster = LiveMonster(pSource->iMonsterID);
        if (pSourceMonster == nullptr || pSourceMonster->p3D == nullptr)
            return false;
        // iActionParam is used as an attack index and has to stay inside the attack table. Raising
        // it to at least 0 first keeps a negative value from wrapping to a huge unsigned number:
        // -1 becomes 0 and gives index 0.
        iCategory = MonsterActionRangeCategory(pSourceMonster, MonsterDBFromInfo(pSourceMonster),
                                               UINT32(std::max(pSourceMonster->iActionParam, 0)) %
                                                   MAX_MONSTER_ATTACKS);
    }
    else
    {
        srAssertFail("FALSE", __FILE__, __LINE__, nullptr);
        return false;
    }
    const float flRange = CalcRangeDistance(iCategory);
    ObjectServices& objects = GetObjectServices();
    for (INT32 i = 0; i < GroupMemberCount(pGroup); ++i)
    {
        MonsterInfoEntry* p = GroupMember(pGroup, i);
        // Members without a 3D object have no distance to measure, so they cannot bring the group
        // into range.
        if (p == nullptr || p->p3D == nullptr)
            continue;
        const float flDistance = pSourceMonster == nullptr
                                     ? objects.Monster3DDistanceToParty(p->p3D)
                                     : objects.Monster3DDistanceTo(pSourceMonster->p3D, p->p3D);
        // A member exactly at the limit counts as in range.
        if (flDistance <= flRange)
            return true;
    }
    return false;
}

// ---- setting targets ----------------------------------------------------------------------

void SetCharTarget(INT32 iSlot, const Target& target, INT32 iActionSlot)
{
    const INT32 iResolved = ResolveActionSlot(iSlot, iActionSlot);
    Target* pDestination = GetCharActionTarget(iSlot, iActionSlot);
    if (pDestination == nullptr)
    {
        srAssertFail("pTarget != NULL", __FILE__, __LINE__, nullptr);
        return;
    }
    const bool fSame = *pDestination == target;
    if (!fSame)
    {
        // The old markers have to go before the target is overwritten, because hiding them needs
        // the old target. The test looks at the slot as it was passed, so ACTION_SLOT_CURRENT
        // takes this path even when it resolves to exploration.
        if (iActionSlot != ACTION_SLOT_EXPLORATION)
            HideCharTargetIndicators(iSlot, *pDestination);
        *pDestination = target;
        if (iActionSlot != ACTION_SLOT_EXPLORATION)
        {
            // Markers show the current slot's action only, so a change to another slot stays
            // invisible. The check runs after the copy above and therefore judges the new target.
            if (iResolved == CurrentActionSlot(iSlot) &&
                CheckCharActionValid(iSlot, iResolved, false, false))
                ShowCharTargetIndicators(iSlot, target);
            GetInterfaceServices().FlagCharDisplayDirty(iSlot);
            if (iSlot == gStatus.iSelectedCharacter)
                if (MainScreenServices* pScreen = MainScreen())
                {
                    pScreen->MGSRedrawMonsterGroups();
                    pScreen->MGSSetDirty(DIRTY_TARGET);
                }
            gState.fCyclingFlag = false;
        }
    }
    // Combat targets are also remembered by the kind of order, and these copies are what the spell
    // panel, item panel and cone slots return. This runs even for an unchanged target, since the
    // queued order may have become another kind meanwhile. An empty target is not copied, so
    // clearing a target does not wipe the remembered one.
    if (iResolved == ACTION_SLOT_COMBAT && InCombat() && target.iType != TARGET_TYPE_NONE)
        if (CharOrders* pOrders = CharOrderRecords(iSlot))
        {
            if (pOrders->queued.iCode == ORDER_SPELL)
                pOrders->lastSpell.target = target;
            else if (pOrders->queued.iCode == ORDER_ITEM)
                pOrders->lastItem.target = target;
            else if (pOrders->queued.iCode == ORDER_BREATH)
                pOrders->breathTarget = target;
        }
    // The mode and cursor belong to the selected character, so changes for others stop here, as do
    // clearings and repeats.
    if (fSame || target.iType == TARGET_TYPE_NONE || iActionSlot == ACTION_SLOT_EXPLORATION ||
        iSlot != gStatus.iSelectedCharacter)
        return;
    if (CheckCharActionValid(iSlot, ACTION_SLOT_CURRENT, true, false))
    {
        const INT32 iKind = GetTargetNeededForCharAction(iSlot);
        const Target* pCurrent = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
        // A target of the needed kind ends the aiming; otherwise the needed kind itself becomes
        // the mode, so a monster target given to a group spell leaves the player choosing a group.
        SetTargetingMode(pCurrent != nullptr && TargetMatchesKind(pCurrent, iKind) ? TARGETING_NONE
                                                                                   : iKind);
    }
    else
        SetTargetingMode(TARGETING_NONE);
}

// iType is a target type, not an ID. It suits targets that the type describes fully, such as
// TARGET_TYPE_PARTY or TARGET_TYPE_FOES_IN_RANGE.
void TargetByID(INT32 iSlot, INT32 iType, INT32 iActionSlot)
{
    Target target;
    target.iType = iType;
    SetCharTarget(iSlot, target, iActionSlot);
}

void TargetCharacter(INT32 iSlot, INT32 iTargetSlot, INT32 iActionSlot)
{
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iTargetSlot;
    SetCharTarget(iSlot, target, iActionSlot);
}

// The slot goes into iChar just as in TargetCharacter; the type alone tells the two apart and lets
// raise dead accept this target.
void TargetDeadCharacter(INT32 iSlot, INT32 iTargetSlot, INT32 iActionSlot)
{
    Target target;
    target.iType = TARGET_TYPE_DEAD_CHAR;
    target.iChar = iTargetSlot;
    SetCharTarget(iSlot, target, iActionSlot);
}

void TargetPointAt3DCursor(INT32 iSlot)
{
    Vector3 point(0, 0, 0);
    Get3DCursorPosition(&point);
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    target.vPosition[0] = point.x;
    target.vPosition[1] = point.y;
    target.vPosition[2] = point.z;
    SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
    // The point is settled, so the highlights of the aiming preview are dropped and the screen is
    // asked for a fresh update.
    gState.preview.clear();
    if (MainScreenServices* pScreen = MainScreen())
        pScreen->MGSRequestTargetUpdate();
}

// Aims at a point POINT_AHEAD_DISTANCE in front of the camera, for when no cursor position is
// used, and then asks for an unforced reaction quote.
void TargetPointAhead(INT32 iSlot)
{
    Vector3 point(0, 0, 0);
    GetPointAheadOfGDCamera(POINT_AHEAD_DISTANCE, &point);
    Target target;
    target.iType = TARGET_TYPE_3D_POINT;
    target.vPosition[0] = point.x;
    target.vPosition[1] = point.y;
    target.vPosition[2] = point.z;
    SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
    SpeakReaction(iSlot, false);
}

// ---- the targeting mode ---------------------------------------------------------------------

void SetTargetingMode(INT32 iMode)
{
    gXStatus.iTargetingMode = iMode;
    const INT32 iCursor = CursorForMode(iMode);
    if (iCursor != gXStatus.iCurrentCursor)
        GetInterfaceServices().SetCurrentCursor(iCursor);
    gState.aiLastPreview[0] = gState.aiLastPreview[1] = gState.aiLastPreview[2] = 0;
    MainScreenServices* pScreen = MainScreen();
    if (pScreen != nullptr)
        pScreen->MGSRequestTargetUpdate();
    if (iMode == TARGET_NEED_CONE)
    {
        ShowTargetingCone(true);
        if (pScreen != nullptr)
            pScreen->MGSPauseWorld();
        // Returning here matters: falling through would hide the cone just shown and resume the
        // world just paused.
        return;
    }
    HideConeAndResume();
}

INT32 GetTargetingMode()
{
    return gXStatus.iTargetingMode;
}

bool TargetingPending()
{
    return gXStatus.iTargetingMode != TARGETING_NONE;
}

// Chooses between the plain and the valid cursor for what is under the pointer. In monster mode
// that is 0 or 1 and in group mode 11 or 10, while point and cone modes use one cursor for both.
INT32 GetTargetingCursor(bool fValid)
{
    switch (gXStatus.iTargetingMode)
    {
    case TARGET_NEED_CHAR:
    case TARGET_NEED_ITEM:
    case TARGET_NEED_DEAD_CHAR:
        return fValid ? 4 : 3;
    case TARGET_NEED_MONSTER:
        return fValid ? 1 : 0;
    case TARGET_NEED_POINT:
        return 2;
    case TARGET_NEED_CONE:
        return 12;
    case TARGET_NEED_GROUP:
        return fValid ? 10 : 11;
    default:
        return CURSOR_NONE;
    }
}

// Brings the mode in line with the selected character's current action after something else has
// changed. A target that already fits, or an action that is not valid, ends the aiming.
void UpdateTargetingMode(INT32 iSlot)
{
    if (iSlot != gStatus.iSelectedCharacter)
        return;
    if (CheckCharActionValid(iSlot, ACTION_SLOT_CURRENT, true, false))
    {
        const INT32 iKind = GetTargetNeededForCharAction(iSlot);
        const Target* pCurrent = GetCharActionTarget(iSlot, ACTION_SLOT_CURRENT);
        if (pCurrent != nullptr && TargetMatchesKind(pCurrent, iKind))
            ResetModeToNone();
        else
        {
            // Unlike SetTargetingMode, this leaves the last preview point alone and requests no
            // update, so a preview in progress carries on when the mode is merely confirmed.
            gXStatus.iTargetingMode = iKind;
            const INT32 iCursor = CursorForMode(iKind);
            if (iCursor != gXStatus.iCurrentCursor)
                GetInterfaceServices().SetCurrentCursor(iCursor);
            if (iKind == TARGET_NEED_CONE)
            {
                ShowTargetingCone(true);
                if (MainScreenServices* pScreen = MainScreen())
                    pScreen->MGSPauseWorld();
                return;
            }
        }
    }
    else
        ResetModeToNone();
    HideConeAndResume();
}

// Called once a spell or item is picked: fills in the target where its kind leaves no choice and
// enters iMode for the rest. Nothing happens unless a character is selected.
void SelectDefaultTarget(INT32 iSpellTableKind, INT32 iMode)
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    if (!SlotInRange(iSlot))
        return;
    Target target;
    switch (iSpellTableKind)
    {
    case SPELL_KIND_SELF:
        target.iType = TARGET_TYPE_CHAR;
        target.iChar = iSlot;
        SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
        break;
    case SPELL_KIND_PARTY:
        TargetByID(iSlot, TARGET_TYPE_PARTY, ACTION_SLOT_CURRENT);
        break;
    case SPELL_KIND_FOES:
        TargetByID(iSlot, TARGET_TYPE_FOES_IN_RANGE, ACTION_SLOT_CURRENT);
        break;
    case SPELL_KIND_SPELL_ONLY:
        TargetByID(iSlot, TARGET_TYPE_SPELL_ONLY, ACTION_SLOT_CURRENT);
        break;
    case SPELL_KIND_MONSTER:
        if (gXStatus.fNPCInteractionMode != 0)
        {
            // While talking, a single-monster spell goes to the NPC talked to.
            target.iType = TARGET_TYPE_MONSTER;
            target.iMonsterID = GetConversationServices().InteractionMonster();
            // A negative ID means there is no monster to aim at, and the old target stays. The
            // mode is cleared in either case, so a conversation never leaves the player aiming.
            if (target.iMonsterID >= 0)
                SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
            iMode = TARGETING_NONE;
        }
        else if (gConfig.fTargeting != 0 && UpdateCharTarget(iSlot, ACTION_SLOT_PENDING, false))
        {
            Source source;
            SetSourceCharacter(iSlot, &source);
            ShowAttackTargetInfo(&source, GetCharActionTarget(iSlot, ACTION_SLOT_COMBAT));
        }
        break;
    default:
        // For kinds the player must aim, the empty target replaces any earlier one, so an old
        // target cannot pass for a fresh choice.
        SetCharTarget(iSlot, target, ACTION_SLOT_CURRENT);
        break;
    }
    // This comes last because SetCharTarget above may have set a mode of its own, which the chosen
    // one has to override.
    SetTargetingMode(iMode);
}

namespace
{
// True when the player has to pick a target. Single-monster spells are the conditional case: they
// need no choice during a conversation, where the NPC is the target, or with the targeting option
// on. Kinds not named here, including unknown ones, count as needing one.
bool NeedsChoice(INT32 iSpell)
{
    const INT32 iKind = GetSpellTableKind(iSpell, false);
    if (iKind == SPELL_KIND_SELF || iKind == SPELL_KIND_PARTY || iKind == SPELL_KIND_FOES ||
        iKind == SPELL_KIND_SPELL_ONLY)
        return false;
    if (iKind == SPELL_KIND_MONSTER &&
        (gXStatus.fNPCInteractionMode != 0 || gConfig.fTargeting != 0))
        return false;
    return true;
}
} // namespace

bool SpellNeedsTargetChoice(INT32 iSlot)
{
    return NeedsChoice(SpellOfAction(iSlot, ACTION_SLOT_SPELL_PANEL));
}

// Looks at the item in the character's pItemUse, not at a queued order; CharItemNeedsTarget does
// the latter.
bool ItemNeedsTargetChoice(INT32 iSlot)
{
    if (!SlotInRange(iSlot))
        return false;
    const PCItem* pItem = gXStatus.XCharLink[iSlot].pItemUse;
    return pItem != nullptr && NeedsChoice(GetItemSpell(pItem));
}

// Reads the queued order rather than the spell panel, and wants a spell number above 0, so an
// order without a spell needs no target.
bool CharSpellNeedsTarget(INT32 iSlot)
{
    CharOrder order;
    return GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order) && order.iCode == ORDER_SPELL &&
           order.iValue > 0 && NeedsChoice(order.iValue);
}

bool CharItemNeedsTarget(INT32 iSlot)
{
    CharOrder order;
    return GetCharQueuedAction(iSlot, ORDER_KIND_QUEUED, &order) && order.iCode == ORDER_ITEM &&
           order.item.pItem != nullptr && NeedsChoice(GetItemSpell(order.item.pItem));
}

// Commits the target chosen while picking a spell or item to the selected character's real order.
// The pending target itself is kept.
void ApplyPendingTargetToSelected()
{
    const INT32 iSlot = gStatus.iSelectedCharacter;
    if (!SlotInRange(iSlot))
        return;
    SetCharTarget(iSlot, gState.pending, InCombat() ? ACTION_SLOT_COMBAT : ACTION_SLOT_EXPLORATION);
    SpeakReaction(iSlot, true);
}

// ---- indicators ------------------------------------------------------------------------------

void ShowCharTargetIndicators(INT32 iSlot, const Target& target)
{
    if (!SlotInRange(iSlot))
        return;
    std::vector<INT32>& victims = gState.victims[iSlot];
    victims.clear();
    const INT32 iSpell = SpellOfAction(iSlot, ACTION_SLOT_CURRENT);
    if (iSpell != 0)
    {
        Source source;
        SetSourceCharacter(iSlot, &source);
        CollectSpellVictims(iSpell, &source, &target, &victims, true);
        // Clears the slot's older marks first, so monsters no longer reached by the spell do not
        // stay marked next to the new victims.
        UnmarkEverywhere(iSlot);
        for (const INT32 iMonsterID : victims)
            MarkMonster(iSlot, iMonsterID, true);
        return;
    }
    MarkTarget(iSlot, target, true);
}

// Must be given the target that was shown, since without remembered victims it is the only record
// of what to unmark.
void HideCharTargetIndicators(INT32 iSlot, const Target& target)
{
    if (!SlotInRange(iSlot))
        return;
    std::vector<INT32>& victims = gState.victims[iSlot];
    if (!victims.empty())
    {
        for (const INT32 iMonsterID : victims)
            MarkMonster(iSlot, iMonsterID, false);
        victims.clear();
        return;
    }
    MarkTarget(iSlot, target, false);
}

// Takes the markers of the whole party off the monsters. The bits tell which triangles to remove,
// so they are read first and cleared last: bits of 5 mean that slots 0 and 2 lose their triangles.
// The victim lists in gState stay as they are.
void ClearAllTargetIndicators()
{
    ObjectServices& objects = GetObjectServices();
    ForEachLiveMonster(
        [&objects](MonsterInfoEntry* p)
        {
            if (p->fActive == 0 || p->p3D == nullptr)
                return;
            const UINT32 uiBits = objects.Monster3DGetTargetingBits(p->p3D);
            if (uiBits == 0)
                return;
            for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
                if (uiBits & (1u << iSlot))
                    objects.ShowTargetTriangleOnMonster(iSlot, p->p3D, false);
            objects.Monster3DSetTargetingBits(p->p3D, uiBits, false);
        });
}

void ClearCharIndicators(INT32 iSlot)
{
    if (SlotInRange(iSlot))
        UnmarkEverywhere(iSlot);
}

// Clears the character's markers and ends the aiming, then in combat puts back those of a still
// valid combat order. The net effect is that leftovers of a cancelled choice vanish while the
// standing target remains visible.
void ClearCharTargetBits(INT32 iSlot)
{
    ClearCharIndicators(iSlot);
    ResetModeToNone();
    HideConeAndResume();
    if (InCombat() && CheckCharActionValid(iSlot, ACTION_SLOT_COMBAT, false, false))
        if (const Target* pTarget = GetCharActionTarget(iSlot, ACTION_SLOT_COMBAT))
            ShowCharTargetIndicators(iSlot, *pTarget);
}

// Drops the markers, the shared pending target and the preview and leaves aiming mode. Stored
// orders are not touched; RecheckActionsOnChar is the call that revises orders aimed at a
// character.
void ForgetCharAsTarget(INT32 iSlot)
{
    ClearCharIndicators(iSlot);
    gState.pending = Target{};
    ResetModeToNone();
    HideConeAndResume();
    gState.preview.clear();
    if (MainScreenServices* pScreen = MainScreen())
        pScreen->MGSRequestTargetUpdate();
}

void ResetPreviewHighlights()
{
    gState.preview.clear();
    if (MainScreenServices* pScreen = MainScreen())
        pScreen->MGSRequestTargetUpdate();
}

// ---- re-validation --------------------------------------------------------------------------

void RecheckActionsOnChar(INT32 iSlot, bool fCheck)
{
    Target target;
    target.iType = TARGET_TYPE_CHAR;
    target.iChar = iSlot;
    RecheckActionsOnTarget(target, fCheck);
}

void RecheckActionsOnMonster(INT32 iMonsterID, bool fCheck)
{
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = iMonsterID;
    RecheckActionsOnTarget(target, fCheck);
}

void RecheckActionsOnGroup(INT32 iGroupID, bool fCheck)
{
    Target target;
    target.iType = TARGET_TYPE_GROUP;
    target.iGroupID = iGroupID;
    RecheckActionsOnTarget(target, fCheck);
}

// Goes through the characters and then the monsters and drops or renews orders whose target equals
// this one and is now on the wrong side for the action. fCheck goes straight to TargetOnWrongSide.
void RecheckActionsOnTarget(const Target& target, bool fCheck)
{
    ObjectServices& objects = GetObjectServices();
    Monster* p3D = target.iType == TARGET_TYPE_MONSTER ? Monster3D(target.iMonsterID) : nullptr;
    // Passing the monster's own bits as the mask clears them in one call. The triangles are taken
    // down per slot in the loop below.
    if (p3D != nullptr)
        objects.Monster3DSetTargetingBits(p3D, objects.Monster3DGetTargetingBits(p3D), false);
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        if (!CharLivesBelow(OccupiedChar(iSlot), WORST_CAN_RECHECK))
            continue;
        if (p3D != nullptr)
            objects.ShowTargetTriangleOnMonster(iSlot, p3D, false);
        Source source;
        SetSourceCharacter(iSlot, &source);
        CharOrder order;
        if (InCombat() && GetSlotAction(iSlot, ACTION_SLOT_COMBAT, &order) &&
            order.target == target &&
            TargetOnWrongSide(&source, &target, fCheck, ActionIsHostile(order)))
        {
            // A protect order has no substitute target to look for, so it is cancelled, whereas
            // other orders are given the chance to find a new target.
            if (order.iCode == CHAR_ACTION_PROTECT)
                ClearCharAction(iSlot);
            else
                UpdateCharTarget(iSlot, ACTION_SLOT_COMBAT, false);
        }
        // The exploration order is checked in combat too, and order is refilled here, so nothing
        // of the combat order above carries over.
        if (GetSlotAction(iSlot, ACTION_SLOT_EXPLORATION, &order) && order.target == target &&
            TargetOnWrongSide(&source, &target, fCheck, ActionIsHostile(order)))
            UpdateCharTarget(iSlot, ACTION_SLOT_EXPLORATION, false);
    }
    ForEachLiveMonster(
        [&](MonsterInfoEntry* p)
        {
            // Monsters without hit points keep their stored target, as they will not act on it.
            if (p->uiHP == 0)
                return;
            Target own;
            LoadTarget(p->Target, &own, "a monster record");
            if (!(own == target))
                return;
            Source source;
            SetSourceMonster(p, &source);
            // A monster only loses its target here; no replacement is picked.
            if (TargetOnWrongSide(&source, &target, fCheck, MonsterActionHostile(p)))
                ClearMonsterTarget(p);
        });
}

// ---- monsters' own targets ---------------------------------------------------------------------

void ClearMonsterTarget(MonsterInfoEntry* pMonster)
{
    if (pMonster != nullptr)
        StoreTarget(Target{}, pMonster->Target);
}

void SetMonsterTargetMonster(MonsterInfoEntry* pMonster, INT32 iMonsterID)
{
    if (pMonster == nullptr)
        return;
    Target target;
    target.iType = TARGET_TYPE_MONSTER;
    target.iMonsterID = iMonsterID;
    StoreTarget(target, pMonster->Target);
}

// Compares the form of the stored target with what the spell needs, without looking at range,
// sight or whether the target still exists.
bool MonsterTargetMatchesSpell(const MonsterInfoEntry* pMonster, INT32 iSpell)
{
    if (pMonster == nullptr)
        return false;
    Target target;
    LoadTarget(pMonster->Target, &target, "a monster record");
    return TargetMatchesKind(&target, GetTargetNeededForSpellHostile(iSpell));
}

// ---- state ------------------------------------------------------------------------------------

INT32 VictimCount(INT32 iSlot)
{
    return SlotInRange(iSlot) ? INT32(gState.victims[iSlot].size()) : 0;
}

INT32 Victim(INT32 iSlot, INT32 iIndex)
{
    // An index out of range gives BAD_INDEX instead of an access past the end, so a list that
    // shrank while a caller walked it does no harm.
    if (!SlotInRange(iSlot) || iIndex < 0 || iIndex >= VictimCount(iSlot))
        return BAD_INDEX;
    return gState.victims[iSlot][size_t(iIndex)];
}

void ResetTargetingState()
{
    // Makes no calls to the 3D objects, so marks already on monsters stay there until
    // ClearAllTargetIndicators removes them.
    gState = TargetingState{};
}

// Points at the live array of three coordinates, so writing through it changes the stored point,
// as ResetModeToNone does.
INT32* LastPreviewPoint()
{
    return gState.aiLastPreview;
}

// The live list, not a copy: changes by the caller are seen here, and a later reset empties it
// under a reference still held.
std::vector<INT32>& PreviewList()
{
    return gState.preview;
}

bool TargetCyclingFlag()
{
    return gState.fCyclingFlag;
}

void SetTargetCyclingFlag(bool fOn)
{
    gState.fCyclingFlag = fOn;
}

// Turns the monster towards what it is aimed at. The facing tests come before the turn calls, so a
// monster that already faces its target is not turned again.
void TurnMonsterToTarget(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr || pMonster->p3D == nullptr)
        return;
    Target target;
    if (!LoadTarget(pMonster->Target, &target, "monster turn target"))
        return;
    ObjectServices& objects = GetObjectServices();
    INT32 iOtherID = BAD_INDEX;
    switch (target.iType)
    {
    case TARGET_TYPE_NONE:
    case TARGET_TYPE_FOES_IN_RANGE:
        return;
    case TARGET_TYPE_MONSTER:
        iOtherID = target.iMonsterID;
        break;
    case TARGET_TYPE_GROUP:
        // A group has no single place to face, so the nearest member that passes the VIS_SEEN
        // limit stands in for it.
        iOtherID = NearestGroupMember(pMonster, target.iGroupID, VIS_SEEN);
        break;
    case TARGET_TYPE_3D_POINT:
    {
        const Vector3 point(target.vPosition[0], target.vPosition[1], target.vPosition[2]);
        if (!IsMonsterFacingPoint(pMonster, point))
            objects.Monster3DFacePoint(pMonster->p3D, point, false);
        return;
    }
    default:
        if (!IsMonsterFacingParty(pMonster))
            objects.Monster3DGetInfo(pMonster->p3D, false);
        return;
    }
    // Stops when there is no monster to face and when the monster is its own target, as with a
    // spell on itself. The sign is tested first so that a negative ID is never converted to
    // unsigned.
    if (iOtherID <= 0 || UINT32(iOtherID) == pMonster->uiMonsterID)
        return;
    const MonsterInfoEntry* pOther = MonsterInfoFromID(__LINE__, __FILE__, UINT32(iOtherID), false);
    if (pOther != nullptr && !IsMonsterFacingMonster(pMonster, pOther))
        objects.Monster3DFaceMonster(pMonster->p3D, pOther->p3D, false);
}

namespace
{
// Where attacks at a monster aim: its position raised by its navigator's
// target height; one without a 3D object by where its record stands.
bool TargetingMonsterAimPoint(INT32 iMonsterID, Vector3* pAim)
{
    if (iMonsterID <= 0)
        return false;
    const MonsterInfoEntry* pOther =
        MonsterInfoFromID(__LINE__, __FILE__, UINT32(iMonsterID), false);
    if (pOther == nullptr)
        return false;
    ObjectServices& objects = GetObjectServices();
    float flTargetHeight = 0.0f;
    // Both the position and the heights must be available; if either fails, the record's position
    // below overwrites whatever was written so far. For example, a monster at y 100 with a target
    // height of 60 is aimed at y 160.
    if (pOther->p3D != nullptr && objects.Monster3DGetPosition(pOther->p3D, pAim) &&
        objects.Monster3DAimingHeights(pOther->p3D, nullptr, &flTargetHeight))
    {
        pAim->y += flTargetHeight;
        return true;
    }
    *pAim = Vector3(pOther->vPosition[0], pOther->vPosition[1], pOther->vPosition[2]);
    return true;
}
} // namespace

// Stores a point to aim at in the target's vPosition while its type and ID stay the same, so the
// target still names the same monster, group or party. If no point can be found, the record is
// left unchanged.
void SetMonsterAimPoint(MonsterInfoEntry* pMonster)
{
    if (pMonster == nullptr)
        return;
    Target target;
    if (!LoadTarget(pMonster->Target, &target, "monster aim point"))
        return;
    Vector3 aim(0, 0, 0);
    switch (target.iType)
    {
    case TARGET_TYPE_NONE:
    case TARGET_TYPE_FOES_IN_RANGE:
    case TARGET_TYPE_3D_POINT: // the point is the aim already
        return;
    case TARGET_TYPE_MONSTER:
        if (!TargetingMonsterAimPoint(target.iMonsterID, &aim))
            return;
        break;
    case TARGET_TYPE_GROUP:
        if (!TargetingMonsterAimPoint(NearestGroupMember(pMonster, target.iGroupID, VIS_SEEN),
                                      &aim))
            return;
        break;
    default:
        // The remaining types are aimed at the party's side, whose position is taken from the
        // camera.
        GetGDCameraPosition(&aim);
        break;
    }
    target.vPosition[0] = aim.x;
    target.vPosition[1] = aim.y;
    target.vPosition[2] = aim.z;
    // target is a local copy, so the aim point takes effect only with this write back to the
    // record.
    StoreTarget(target, pMonster->Target);
}
