// Stacks, identification and what the party does when it acquires an item.

#include <algorithm>
#include <cstring>

#include "game/AttributesSkills.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/HealthStaminaMana.h"
#include "game/NPCManager.h"
#include "game/NPCScriptingFacts.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/WideString.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/FrontEndServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Index into PCRecord::Skill. ItemUseSkill also returns 20, for use types 1 and 2, so reading and
// identifying share one skill.
constexpr UINT32 SKILL_IDENTIFY = 20;
// Exclusive limit: a character whose uiWorstCondition is 10 can still identify, one at 11 or above
// cannot.
constexpr UINT32 WORST_CONDITION_IDENTIFY = 11;

// Accepts null so that PartyTryIdentifyItem can pass the result for an unoccupied slot straight
// in. The dead and the badly afflicted are turned away here, before the skill is looked at.
bool CanTryIdentify(const PCRecord* pPC)
{
    return pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < WORST_CONDITION_IDENTIFY;
}

void ClearFactIfSet(UINT32 uiFact)
{
    if (CheckFact(uiFact))
    {
        SetFact(uiFact, 0);
    }
}
} // namespace

// Moves the amount into the one field that the item's kind uses, ubCount for stacks and ubCharges
// for the charged to reloadable range, and zeroes the other. Other kinds, and items without a
// record, are left untouched. Running it twice changes nothing further.
void NormalizeItemAmounts(PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr)
    {
        return;
    }
    if (pRecord->ubMultiKind == MULTI_STACK)
    {
        // An amount held in the wrong field is carried over only when the right one is empty, so a
        // valid count is never overwritten. A stack with count 0 and charges 6 becomes count 6,
        // charges 0.
        if (pPCItem->ubCount == 0)
        {
            pPCItem->ubCount = pPCItem->ubCharges;
        }
        pPCItem->ubCharges = 0;
        // A stack that exists holds at least one piece. RepairStackOverflow has to undo this step
        // for items that came in with nothing counted.
        if (pPCItem->ubCount == 0)
        {
            pPCItem->ubCount = 1;
        }
    }
    else if (pRecord->ubMultiKind >= MULTI_CHARGED && pRecord->ubMultiKind <= MULTI_RELOADABLE)
    {
        if (pPCItem->ubCharges == 0)
        {
            pPCItem->ubCharges = pPCItem->ubCount;
        }
        pPCItem->ubCount = 0;
    }
}

// Cuts a stack down to ubMaxPerSlot and appends the surplus to the party inventory as further
// stacks of the same item. It can therefore change gStatus.PartyItem and the party stats even
// though the caller hands over one item.
void RepairStackOverflow(PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr)
    {
        return;
    }
    // Has to be read before NormalizeItemAmounts, which raises an empty stack to 1 and so hides
    // that nothing was there.
    const bool fNothingCounted = pPCItem->ubCount == 0 && pPCItem->ubCharges == 0;
    NormalizeItemAmounts(pPCItem);
    if (pRecord->ubMultiKind != MULTI_STACK)
    {
        return;
    }
    if (fNothingCounted)
    {
        // Unlike NormalizeItemAmounts, a count of 0 stays 0 here.
        pPCItem->ubCount = 0;
    }
    const UINT8 ubMaximum = pRecord->ubMaxPerSlot;
    if (ubMaximum == 0)
    {
        pPCItem->ubCount = 0;
        return;
    }
    // Each pass splits off at most one full slot. With a maximum of 10 and a count of 25, the
    // first pass appends 10 and leaves 15, the second appends 5 and leaves 10, and the loop ends.
    while (pPCItem->ubCount > ubMaximum)
    {
        // With no free party slot the surplus is dropped: the stack is cut to the maximum and the
        // pieces above it are gone.
        if (gStatus.uiPartyItemCount >= MAX_PARTY_ITEM_SLOTS)
        {
            pPCItem->ubCount = ubMaximum;
            break;
        }
        const UINT8 ubExcess = UINT8(std::min<UINT32>(pPCItem->ubCount - ubMaximum, ubMaximum));
        PCItem& entry = gStatus.PartyItem[gStatus.uiPartyItemCount];
        // Copying the whole item gives the new stack the same flags as the old one, such as its
        // identified state; just the count differs.
        std::memcpy(&entry, pPCItem, sizeof(PCItem));
        entry.ubCount = ubExcess;
        gStatus.uiPartyItemCount = gStatus.uiPartyItemCount + 1;
        pPCItem->ubCount = UINT8(pPCItem->ubCount - ubExcess);
        UpdatePartyStats();
    }
}

// Pours pFrom into pInto up to the slot maximum. True means that pFrom was used up and cleared. A
// partial move returns false and reports itself through pfPartial, which is only ever set to true,
// so the caller must start it at false.
bool StackItemsIfPossible(PCItem* pIntoPCItem, PCItem* pFromPCItem, bool* pfPartial)
{
    if (pIntoPCItem == nullptr || pFromPCItem == nullptr || PCItemIsEmpty(*pIntoPCItem) ||
        PCItemIsEmpty(*pFromPCItem) || pIntoPCItem == pFromPCItem)
    {
        return false;
    }
    // The target is repaired first so that its count is within the maximum before the free room is
    // worked out by subtraction. The source is not repaired.
    RepairStackOverflow(pIntoPCItem);
    const ItemDBRecord* pRecord = ItemRecord(pIntoPCItem);
    if (pRecord == nullptr || pRecord->ubMultiKind != MULTI_STACK)
    {
        return false;
    }
    const UINT8 ubMaximum = pRecord->ubMaxPerSlot;
    if (pIntoPCItem->ubCount > ubMaximum)
    {
        DEBUG_MSG(FormatString("StackItemsIfPossible: ERROR - slot holds %d when max is %d, item "
                               "%d(%ls)",
                               INT32(pIntoPCItem->ubCount), INT32(ubMaximum), pIntoPCItem->iItemNo,
                               ItemDisplayName(pIntoPCItem, false)));
        pIntoPCItem->ubCount = ubMaximum;
    }
    // Stacks merge only when both are identified or both are not, because the merged stack keeps
    // the target's flags and would otherwise reveal or hide pieces.
    if (pIntoPCItem->iItemNo != pFromPCItem->iItemNo ||
        (pIntoPCItem->fIdentified != 0) != (pFromPCItem->fIdentified != 0) ||
        pIntoPCItem->ubCount >= ubMaximum)
    {
        return false;
    }
    // With a maximum of 10, a target of 7 and a source of 5, 3 pieces move: the target ends at 10,
    // the source at 2, and the move counts as partial.
    const UINT8 ubMoved =
        std::min<UINT8>(UINT8(ubMaximum - pIntoPCItem->ubCount), pFromPCItem->ubCount);
    pIntoPCItem->ubCount = UINT8(pIntoPCItem->ubCount + ubMoved);
    pFromPCItem->ubCount = UINT8(pFromPCItem->ubCount - ubMoved);
    if (pFromPCItem->ubCount > 0)
    {
        if (pfPartial != nullptr)
        {
            *pfPartial = true;
        }
        return false;
    }
    ClearPCItem(pFromPCItem, nullptr, false);
    return true;
}

// Identifies by skill without a die roll: a sixth of the skill, rounded down, must reach the
// item's complexity. Success sets the knowledge flags on the item itself; failure changes nothing
// and trains nothing.
bool PCTryIdentifyItem(PCRecord* pPC, PCItem* pPCItem)
{
    SR_ASSERT(pPCItem);
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr || !CanTryIdentify(pPC))
    {
        return false;
    }
    // A skill of 60 gives 10, which identifies complexity up to 10. A skill of 59 gives 9 and
    // fails at complexity 10.
    const INT32 iSkill = INT32(pPC->Skill[SKILL_IDENTIFY].uiCurrent / 6);
    const INT32 iComplexity = pRecord->ubComplexity;
    if (iSkill < iComplexity)
    {
        return false;
    }
    pPCItem->fIdentified = 1;
    pPCItem->fSpellKnown = 1;
    pPCItem->fExamined = 1;
    // A margin of 3 also reveals the curse state. Below that margin the item was a challenge and
    // trains the skill instead, so at a figure of 10, complexity 7 shows the curse and complexity
    // 8 gives training.
    if (iSkill >= iComplexity + 3)
    {
        pPCItem->fCurseKnown = 1;
    }
    else
    {
        TrainCharSkill(pPC, SKILL_IDENTIFY, 2, false);
    }
    return true;
}

bool PartyTryIdentifyItem(PCItem* pPCItem)
{
    if (pPCItem == nullptr || PCItemIsEmpty(*pPCItem) || pPCItem->fIdentified)
    {
        return false;
    }
    bool fIdentified = false;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        if (CanTryIdentify(pPC))
        {
            // The call stands left of the || so that it still runs after an earlier success. A
            // later, more skilled member can then add fCurseKnown, and members with a narrow
            // margin still get their training.
            fIdentified = PCTryIdentifyItem(pPC, pPCItem) || fIdentified;
        }
    }
    return fIdentified;
}

// Updates the story facts tied to particular item numbers. It looks at the number alone, so
// acquiring the same item again repeats its case.
void ItemAcquiredFacts(const PCItem* pPCItem)
{
    if (pPCItem == nullptr)
    {
        return;
    }
    switch (pPCItem->iItemNo)
    {
    case 466:
        ClearFactIfSet(591);
        break;
    case 513:
        ClearFactIfSet(578);
        break;
    case 578:
        if (!CheckFact(34))
        {
            SetFact(34, 1);
        }
        ClearFactIfSet(357);
        break;
    case 579:
        SetFact(48, 1);
        ClearFactIfSet(358);
        break;
    case 580:
        SetFact(49, 1);
        ClearFactIfSet(359);
        // Acquiring this item starts the story timer from the current game time, and acquiring it
        // again restarts it.
        gStatus.fStoryTimerPending = 1;
        gStatus.uiStoryTimerStart = gStatus.uiGameSeconds;
        break;
    case 612:
        // Fact 798 is raised only together with the first raising of 386, so if 798 is cleared
        // later, another pickup does not bring it back while 386 stands.
        if (!CheckFact(386))
        {
            SetFact(386, 1);
            SetFact(798, 1);
        }
        break;
    case 636:
        ClearFactIfSet(590);
        break;
    default:
        break;
    }
}

// Lets a party member comment on a new item. The speaker is a random member or the one given by
// pPC, and ITEM_REACTION_PLAYED on the item keeps that comment from being repeated when the item
// changes hands.
void ItemAcquiredReaction(PCItem* pPCItem, bool fRandomMember, PCRecord* pPC)
{
    if (pPCItem == nullptr || PCItemIsEmpty(*pPCItem) ||
        gCurrentScreen.iScreenId == PARTY_CREATION_SCREEN)
    {
        return;
    }
    INT32 iSlot = BAD_INDEX;
    if (fRandomMember)
    {
        iSlot = RandomPartyMember(FILTER_REQUIRED, FILTER_REQUIRED, BAD_INDEX, BAD_INDEX);
    }
    else
    {
        iSlot = PartySlotOf(pPC);
    }
    if (iSlot < 0 || (pPCItem->ubReactionFlags & ITEM_REACTION_PLAYED))
    {
        return;
    }
    INT32 iQuote = BAD_INDEX;
    switch (pPCItem->iItemNo)
    {
    case 569:
        iQuote = 132;
        break;
    case 578:
        iQuote = 46;
        break;
    case 579:
        iQuote = 47;
        break;
    case 580:
        iQuote = (GetCombatServices().FactionFlag(6)) ? 48 : 49;
        break;
    case 612:
        iQuote = 66;
        break;
    case 636:
        SetFact(229, 1);
        // ItemAcquiredFacts clears fact 590 for this same item, so the line is heard only if this
        // function runs before it.
        if (CheckFact(590))
        {
            const INT32 iNPCSlot = PartySlotOfNPC(7);
            if (iNPCSlot >= 0)
            {
                GetConversationServices().PlayPCQuote(&gStatus.Char[iNPCSlot], 65, 0, 0,
                                                      QUOTE_VOLUME_FULL);
            }
        }
        // Leaves without setting ITEM_REACTION_PLAYED, so this case is not limited to one playing
        // per item; fact 590 decides instead.
        return;
    default:
    {
        const PCRecord* pReceiver = PartyPC(iSlot);
        // Other items draw a comment only from a known receiver who can use them, and only when
        // identified and valuable for the receiver's level. At level 4 the stack must be worth
        // more than 2000. The played flag stays clear on refusal, so the item can still earn the
        // comment later.
        if (fRandomMember || pReceiver == nullptr || !pPCItem->fIdentified ||
            !PCCanUseItem(pReceiver, pPCItem->iItemNo) ||
            ItemStackValue(pPCItem) <= INT32(500 * pReceiver->uiExpLevel))
        {
            return;
        }
        iQuote = 55;
        break;
    }
    }
    GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], iQuote, 0, 0, QUOTE_VOLUME_FULL);
    pPCItem->ubReactionFlags |= ITEM_REACTION_PLAYED;
}

// ---- charges, reloading and thrown stacks ----------------------------------

namespace
{
INT32 PartySlotForMessages(const PCRecord* pPC)
{
    return PartySlotOf(pPC);
}

// Takes the value by copy because AddPercent changes its argument in place. The identify and curse
// spells and IdentifyPowerNeeded share it, which keeps their thresholds in step.
UINT32 WithBonus(UINT32 uiValue, UINT32 uiBonusPercent)
{
    AddPercent(&uiValue, uiBonusPercent);
    return uiValue;
}

bool IsStackable(const PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    return pRecord != nullptr && pRecord->ubMultiKind == MULTI_STACK;
}
} // namespace

// Tells whether an item is worth keeping with no charges left. ConsumeCharge relies on it: an item
// with an attack mode, armor modifier, resistance, curse or regeneration survives its last charge,
// and one with none of these is removed.
bool ItemHasLastingEffect(INT32 iItemNo)
{
    const ItemDBRecord* pRecord = ItemRecord(iItemNo);
    if (pRecord == nullptr)
    {
        return false;
    }
    bool fResistance = false;
    for (UINT8 ubResistance : pRecord->ubResistance)
    {
        fResistance = fResistance || ubResistance != 0;
    }
    return (pRecord->usAttackModes & 0x1FF) != 0 || pRecord->bArmorModifier != 0 || fResistance ||
           pRecord->fCursed != 0 || pRecord->bHPRegen != 0 || pRecord->bStaminaRegen != 0 ||
           pRecord->bSPRegen != 0;
}

// Uses up one unit. The item may be cleared on return, so callers that go on must test it with
// PCItemIsEmpty first. Items of kind MULTI_SINGLE are never used up.
void ConsumeCharge(PCRecord* pPC, PCItem* pPCItem, bool fRemoveWhenEmpty)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr || pRecord->ubMultiKind == MULTI_SINGLE)
    {
        return;
    }
    if (pRecord->ubMultiKind == MULTI_STACK)
    {
        if (pPCItem->ubCount > 0)
        {
            pPCItem->ubCount = UINT8(pPCItem->ubCount - 1);
        }
        // A stack disappears with its last piece whatever fRemoveWhenEmpty says; that flag matters
        // only for charged items that were already empty on entry.
        if (pPCItem->ubCount == 0)
        {
            ClearPCItem(pPCItem, pPC, true);
        }
        return;
    }
    if (pPCItem->ubCharges == 0)
    {
        if (fRemoveWhenEmpty)
        {
            ClearPCItem(pPCItem, pPC, true);
        }
        return;
    }
    pPCItem->ubCharges = UINT8(pPCItem->ubCharges - 1);
    // Spending the last charge is judged by lasting effect and not by fRemoveWhenEmpty, so a
    // reload source passed with false can still vanish here.
    if (pPCItem->ubCharges == 0 && !ItemHasLastingEffect(pPCItem->iItemNo))
    {
        ClearPCItem(pPCItem, pPC, true);
    }
}

void RechargeItem(PCItem* pPCItem, UINT32 uiAmount)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr)
    {
        return;
    }
    // The top of the item's count dice is its capacity, held to 0 to 255 because ubCharges is a
    // single byte. With a capacity of 12, 5 charges plus 10 end at 12.
    const INT32 iMaximum = std::clamp(DiceMaximum(pRecord->CountDice), 0, 255);
    const UINT32 uiCharges = std::min<UINT32>(pPCItem->ubCharges + uiAmount, UINT32(iMaximum));
    pPCItem->ubCharges = UINT8(uiCharges);
}

// Moves as many units as the target has room for and the source can give, then takes them from the
// source one at a time so that ConsumeCharge applies its removal rules.
void ReloadFromItem(PCRecord* pPC, PCItem* pPCItem, PCItem* pSource)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    const ItemDBRecord* pSourceRecord = ItemRecord(pSource);
    if (pRecord == nullptr || pSourceRecord == nullptr || pPCItem == pSource)
    {
        return;
    }
    const INT32 iHeld = pRecord->ubMultiKind == MULTI_STACK ? pPCItem->ubCount : pPCItem->ubCharges;
    const INT32 iRoom = std::clamp(DiceMaximum(pRecord->CountDice), 0, 255) - iHeld;
    if (iRoom <= 0)
    {
        return;
    }
    const INT32 iAvailable =
        pSourceRecord->ubMultiKind == MULTI_STACK ? pSource->ubCount : pSource->ubCharges;
    // With a capacity of 20, 14 charges held and 4 in the source, the room is 6 but only 4 move,
    // giving 18.
    const INT32 iMoved = std::min(iRoom, iAvailable);
    pPCItem->ubCharges = UINT8(std::min(255, pPCItem->ubCharges + iMoved));
    // The emptiness test is needed because ConsumeCharge can clear the source partway through.
    for (INT32 i = 0; i < iMoved && !PCItemIsEmpty(*pSource); ++i)
    {
        ConsumeCharge(pPC, pSource, false);
    }
}

// Refills a reloadable item from a partner found on the same character, matched by subtype and not
// by item number. With no partner the character says so, and the attacks are worked out again
// because the weapon stays as it was.
void AutoReload(PCRecord* pPC, PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    UINT16 usPartner = 0;
    if (pPC == nullptr || pRecord == nullptr || pRecord->ubMultiKind != MULTI_RELOADABLE ||
        !AmmoPartnerSubtype(pPCItem->iItemNo, &usPartner))
    {
        return;
    }
    const INT32 iSlot = PartySlotForMessages(pPC);
    PCItem* pSource = nullptr;
    if (PCFindItemBySubtype(pPC, usPartner, &pSource, true) && pSource != pPCItem)
    {
        ReloadFromItem(pPC, pPCItem, pSource);
        if (iSlot >= 0)
        {
            GetMainScreenServices().MGSCharacterMessage(iSlot, ItemGameText(468));
        }
        return;
    }
    if (iSlot >= 0)
    {
        GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], 39, 0, 0, QUOTE_VOLUME_FULL);
    }
    CalcAttacks(pPC);
}

// Refills the ammunition slot by swapping in a whole item, where ReloadFromItem moves single
// charges. A compatible item in SLOT_SECOND_2 is preferred; otherwise the character is searched
// for iAmmoItemNo.
void ReloadLauncherAmmo(PCRecord* pPC, PCItem* pLauncher, INT32 iAmmoItemNo, INT32 iAmmoSlot)
{
    if (pPC == nullptr || pLauncher == nullptr || !ItemIsTypeGroupA(pLauncher->iItemNo) ||
        iAmmoSlot < 0 || iAmmoSlot >= INT32(SLOT_COUNT))
    {
        return;
    }
    const INT32 iSlot = PartySlotForMessages(pPC);
    PCItem* pAmmoSlot = &pPC->EquippedItem[iAmmoSlot];
    PCItem* pFound = nullptr;
    PCItem* pReserve = &pPC->EquippedItem[SLOT_SECOND_2];
    if (!PCItemIsEmpty(*pReserve) && pReserve != pAmmoSlot &&
        CompatiblePartnerItems(pLauncher->iItemNo, pReserve->iItemNo))
    {
        pFound = pReserve;
    }
    else
    {
        PCItem* pCandidate = nullptr;
        const PCItem* pStart = nullptr;
        while (PCFindItem(pPC, iAmmoItemNo, &pCandidate, true, pStart))
        {
            if (pCandidate != pAmmoSlot)
            {
                pFound = pCandidate;
                break;
            }
            // The search can hit the very slot that is to be refilled. Passing that hit as the new
            // start lets the search move past it instead of finding it again.
            pStart = pCandidate;
        }
    }
    if (pFound == nullptr)
    {
        if (iSlot >= 0)
        {
            GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], 39, 0, 0,
                                                  QUOTE_VOLUME_FULL);
        }
        return;
    }
    SwapPCItems(pFound, pAmmoSlot, pPC, true);
    if (iSlot >= 0)
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot, ItemGameText(468));
    }
}

// Fills an empty hand from the thrown stack in the other one; iSlot names the hand to fill. The
// primary hand gets the odd piece in both directions.
void SplitThrownStack(PCRecord* pPC, INT32 iSlot)
{
    if (pPC == nullptr)
    {
        return;
    }
    PCItem* pPrimary = &pPC->EquippedItem[SLOT_PRIMARY_1];
    PCItem* pSecond = &pPC->EquippedItem[SLOT_SECOND_1];
    if (iSlot == SLOT_PRIMARY_1)
    {
        if (!PCItemIsEmpty(*pPrimary) || ItemRecord(pSecond) == nullptr ||
            ItemType(pSecond) != ITEM_TYPE_THROWN)
        {
            return;
        }
        // A last piece moves over whole to the primary hand. The other direction has no such step,
        // so a single piece stays in the primary hand.
        if (pSecond->ubCount <= 1)
        {
            MovePCItem(pPrimary, pSecond, pPC, true);
            return;
        }
        PCItem half;
        InitNewItem(&half, UINT32(pSecond->iItemNo), false, pSecond->fIdentified != 0,
                    pSecond->fCurseKnown != 0);
        half.fIdentified = pSecond->fIdentified;
        // Rounds up: of 5 pieces, 3 go to the primary hand and 2 stay. Subtracting the new half
        // from the old count keeps the total the same.
        half.ubCount = UINT8((pSecond->ubCount + 1) / 2);
        pSecond->ubCount = UINT8(pSecond->ubCount - half.ubCount);
        MovePCItem(pPrimary, &half, pPC, true);
    }
    else if (iSlot == SLOT_SECOND_1)
    {
        if (!PCItemIsEmpty(*pSecond) || ItemRecord(pPrimary) == nullptr ||
            ItemType(pPrimary) != ITEM_TYPE_THROWN || pPrimary->ubCount <= 1)
        {
            return;
        }
        PCItem half;
        InitNewItem(&half, UINT32(pPrimary->iItemNo), false, pPrimary->fIdentified != 0,
                    pPrimary->fCurseKnown != 0);
        half.fIdentified = pPrimary->fIdentified;
        // Rounds down: of 5 pieces, 2 go to the second hand and the primary keeps 3.
        half.ubCount = UINT8(pPrimary->ubCount / 2);
        pPrimary->ubCount = UINT8(pPrimary->ubCount - half.ubCount);
        MovePCItem(pSecond, &half, pPC, true);
    }
}

// ---- merging ---------------------------------------------------------------

bool MergeCursorItemInto(PCRecord* pPC, PCItem* pIntoPCItem)
{
    PCItem* pMergePCItem = &gStatus.CursorItem;
    SR_ASSERT(pMergePCItem->iItemNo != -1);
    SR_ASSERT(pIntoPCItem != nullptr && pIntoPCItem->iItemNo != -1);
    if (pPC == nullptr || pIntoPCItem == nullptr || PCItemIsEmpty(*pMergePCItem) ||
        PCItemIsEmpty(*pIntoPCItem) || pIntoPCItem == pMergePCItem)
    {
        return false;
    }
    if (!pMergePCItem->fIdentified || !pIntoPCItem->fIdentified)
    {
        GetFrontEndServices().RCSShowMessage(ItemGameText(355));
        return false;
    }
    const INT32 iA = pMergePCItem->iItemNo;
    const INT32 iB = pIntoPCItem->iItemNo;
    bool fSkillLacking = false;
    // Recipes are stored on their result, so the whole item database is searched for an entry that
    // names both items as sources, in either order. The first match decides, even when the
    // character lacks its skill.
    for (UINT32 uiResult = 0; uiResult < gXStatus.uiItemsInDatabase; ++uiResult)
    {
        const ItemDBRecord* pResult = ItemRecord(INT32(uiResult));
        if (pResult == nullptr)
        {
            break;
        }
        const ItemDBRecord& result = *pResult;
        const INT32 iSourceA = result.iMergeSourceA;
        const INT32 iSourceB = result.iMergeSourceB;
        if (iSourceA <= 0 || iSourceB <= 0 ||
            !((iSourceA == iA && iSourceB == iB) || (iSourceA == iB && iSourceB == iA)))
        {
            continue;
        }
        const INT32 iSkill = result.bMergeSkill;
        // A negative skill means that the recipe needs none. The bound of 56 is tested before the
        // skill array is indexed.
        if (iSkill >= 0 &&
            (iSkill >= 56 || pPC->Skill[iSkill].uiCurrent < result.ubMergeSkillMinimum))
        {
            fSkillLacking = true;
            break;
        }
        const INT32 iSlot = PartySlotOf(pPC);
        if (iSlot >= 0)
        {
            GetConversationServices().PlayPCQuote(&gStatus.Char[iSlot], 516, 0, 0,
                                                  QUOTE_VOLUME_FULL);
        }
        if (iSkill >= 0)
        {
            TrainCharSkill(pPC, UINT32(iSkill), result.ubMergeSkillMinimum / 10u, false);
        }
        const bool fCursorStacks = IsStackable(pMergePCItem);
        const bool fIntoStacks = IsStackable(pIntoPCItem);
        // Two stacks merge as many pairs as the smaller one holds, and the result goes where a
        // source runs out. With 3 on the cursor and 5 in the target, 3 pairs merge, 2 remain in
        // the target and the result lands on the cursor. Equal stacks put it in the target's
        // place.
        UINT32 uiMerged = 1;
        bool fToCursor = !fCursorStacks;
        if (fCursorStacks && fIntoStacks)
        {
            uiMerged = std::min(pMergePCItem->ubCount, pIntoPCItem->ubCount);
            fToCursor = pMergePCItem->ubCount < pIntoPCItem->ubCount;
        }
        // Taken while the target is still in place, before the loop below may clear it; the result
        // is later inserted at this same position.
        const INT32 iIntoIndex = PartyInventoryIndex(pIntoPCItem);
        for (PCItem* pSource : {pMergePCItem, pIntoPCItem})
        {
            if (IsStackable(pSource))
            {
                for (UINT32 i = 0; i < uiMerged && !PCItemIsEmpty(*pSource); ++i)
                {
                    ConsumeCharge(pPC, pSource, true);
                }
            }
            else
            {
                ClearPCItem(pSource, pPC, true);
            }
        }
        PCItem merged;
        InitNewItem(&merged, uiResult, false, true, false);
        if (result.ubMultiKind == MULTI_STACK)
        {
            merged.ubCount = UINT8(uiMerged);
        }
        if (fToCursor)
        {
            if (!PCItemIsEmpty(*pMergePCItem))
            {
                EmptyItemCursor();
            }
            MovePCItem(pMergePCItem, &merged, nullptr, false);
        }
        else if (iIntoIndex >= 0)
        {
            InsertPartyInventoryAt(&merged, UINT32(iIntoIndex));
        }
        else
        {
            MovePCItem(pIntoPCItem, &merged, pPC, true);
        }
        return true;
    }
    if (!fSkillLacking && iA == iB)
    {
        bool fPartial = false;
        return StackItemsIfPossible(pIntoPCItem, pMergePCItem, &fPartial) || fPartial;
    }
    if (fSkillLacking)
    {
        char16_t wzName[11];
        std::memcpy(wzName, pPC->wszName, sizeof(pPC->wszName));
        // The name is copied as raw memory, so the end is forced here for FormatWide, which needs
        // a terminated string.
        wzName[10] = 0;
        GetFrontEndServices().RCSShowMessage(FormatWide(ItemGameText(354), wzName));
    }
    else
    {
        GetFrontEndServices().RCSShowMessage(ItemGameText(353));
    }
    return false;
}

// ---- identification and curses -------------------------------------------

bool ItemNeedsIdentifying(const PCItem* pPCItem)
{
    if (ItemRecord(pPCItem) == nullptr)
    {
        return false;
    }
    if (!pPCItem->fIdentified)
    {
        return true;
    }
    return ItemDefaultSlot(pPCItem->iItemNo) >= 0 && !pPCItem->fCurseKnown;
}

// Finds the lowest power, at least 1, at which IdentifyBySpell would succeed with the same bonus.
UINT32 IdentifyPowerNeeded(const PCItem* pPCItem, UINT32 uiBonusPercent)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr)
    {
        return 1;
    }
    const UINT32 uiComplexity = pRecord->ubComplexity;
    const UINT32 uiNeeded = (uiComplexity + 2) / 3;
    // Starts from the power needed without a bonus and steps down while one less would still do.
    // Complexity 10 starts at 4, and without a bonus 3 * 3 = 9 falls short, so the answer is 4.
    // Stopping at 2 keeps n - 1 above zero, and complexity 0 skips the loop.
    for (UINT32 n = uiNeeded; n >= 2; --n)
    {
        if (WithBonus(3 * (n - 1), uiBonusPercent) < uiComplexity)
        {
            return n;
        }
    }
    return 1;
}

bool IdentifyBySpell(PCItem* pPCItem, UINT32 uiPower, UINT32 uiBonusPercent)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr || WithBonus(3 * uiPower, uiBonusPercent) < pRecord->ubComplexity)
    {
        return false;
    }
    pPCItem->fIdentified = 1;
    pPCItem->fSpellKnown = 1;
    pPCItem->fExamined = 1;
    // Unlike identifying by skill, the spell reveals the curse state on every success, with no
    // extra margin.
    pPCItem->fCurseKnown = 1;
    return true;
}

// Lifts the curse from each equipped item that the spell is strong enough for. Returns 0 when
// nothing was lifted, which includes having no cursed item, 1 when some curses remain and 2 when
// none do.
UINT32 RemoveCurseBySpell(INT32 iSlot, UINT32 uiPower, UINT32 uiBonusPercent)
{
    PCRecord* pPC = PartyPC(iSlot);
    if (pPC == nullptr)
    {
        return 0;
    }
    const UINT32 uiStrength = WithBonus(3 * uiPower, uiBonusPercent);
    UINT32 uiCursed = 0;
    UINT32 uiLifted = 0;
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        PCItem& item = pPC->EquippedItem[i];
        const ItemDBRecord* pRecord = ItemRecord(&item);
        if (pRecord == nullptr || !pRecord->fCursed || item.fCurseLifted)
        {
            continue;
        }
        ++uiCursed;
        if (pRecord->ubComplexity <= uiStrength)
        {
            // Only this one item is marked. The database record stays cursed, so code that tests
            // for a curse must look at both flags, as the filter above does.
            item.fCurseLifted = 1;
            ++uiLifted;
        }
    }
    if (uiLifted == 0)
    {
        return 0;
    }
    return uiLifted == uiCursed ? 2 : 1;
}

UINT32 CursePowerNeeded(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    UINT32 uiHighest = 0;
    for (UINT32 i = 0; pPC != nullptr && i < SLOT_COUNT; ++i)
    {
        const PCItem& item = pPC->EquippedItem[i];
        const ItemDBRecord* pRecord = ItemRecord(&item);
        if (pRecord != nullptr && pRecord->fCursed && !item.fCurseLifted)
        {
            uiHighest = std::max<UINT32>(uiHighest, pRecord->ubComplexity);
        }
    }
    // Rounds up to the power whose threefold value reaches the worst curse: complexity 10 needs
    // power 4, since 3 * 4 = 12. No bonus is counted, and 0 means that there is nothing to lift.
    return (uiHighest + 2) / 3;
}

// ---- small queries -----------------------------------------------------------

bool ItemIsTypeGroupB(const ItemDBRecord* pRecord)
{
    return pRecord != nullptr &&
           (pRecord->ubType == 16 || pRecord->ubType == 21 || pRecord->ubType == 22);
}

bool ItemIsNonCombatUse(const PCItem* pPCItem)
{
    const UINT8 ubType = ItemType(pPCItem);
    return ItemRecord(pPCItem) != nullptr && (ubType == 23 || ubType == 25);
}

UINT8 GetItemSpell(const PCItem* pPCItem)
{
    if (pPCItem == nullptr)
    {
        return SPELL_NONE;
    }
    SR_ASSERT(pPCItem->iItemNo != -1);
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    SR_ASSERT(pRecord != nullptr);
    return pRecord != nullptr ? pRecord->ubSpellNumber : SPELL_NONE;
}

// Gives the skill that governs using the item, or -1 when none does. Spells 88 and 116 never need
// one, whatever the use type.
INT32 ItemUseSkill(const ItemDBRecord* pRecord)
{
    // Indexed by ubUseType, so type 7 gives skill 9. If USE_TYPE_COUNT grows, the table must grow
    // with it, since entries left out become 0, a valid skill index, and not -1.
    constexpr INT32 kUseTypeSkill[USE_TYPE_COUNT] = {-1, 20, 20, -1, -1, -1, 12, 9, 23, 7};
    if (pRecord == nullptr || pRecord->ubUseType >= USE_TYPE_COUNT ||
        pRecord->ubSpellNumber == 88 || pRecord->ubSpellNumber == 116)
    {
        return -1;
    }
    return kUseTypeSkill[pRecord->ubUseType];
}
