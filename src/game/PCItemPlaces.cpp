// Where the party's items live (equipment, carried slots, party inventory,
// item cursor) and every primitive that moves an item between them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/ConditionsEnchantments.h"
#include "game/Gameloop.h"
#include "game/GameplayCode.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/ItemManager.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/Sound.h"
#include "platform/WideString.h"
#include "services/FrontEndServices.h"
#include "services/InterfaceServices.h"
#include "services/MainScreenServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// Takes an owned copy of the text, so it stays usable after the item record it was made from has
// been emptied. A null pointer becomes an empty string.
WideString CopyText(const char16_t* wzText)
{
    return WideString(wzText != nullptr ? wzText : u"");
}

// The three origin fields describe one place and are reset together. MovePCItem fills them when an
// item is lifted from a known slot.
void ResetCursorOrigin()
{
    gXStatus.iCursorItemSlot = BAD_INDEX;
    gXStatus.ubCursorItemSlotType = SLOT_TYPE_NONE;
    gXStatus.sCursorItemIndex = -1;
}

// Tests by address, not by content: an empty record inside the array still counts. With 8 records,
// pArray + 3 gives index 3 and pArray + 8 is rejected. The index is written only on success.
bool RecordInArray(const PCItem* pItem, const PCItem* pArray, UINT32 uiCount, UINT32* puiIndex)
{
    if (pItem == nullptr || pItem < pArray || pItem >= pArray + uiCount)
    {
        return false;
    }
    if (puiIndex != nullptr)
    {
        *puiIndex = UINT32(pItem - pArray);
    }
    return true;
}

// The review screen's redraw bits of its party inventory (bits 22 to 30).
constexpr UINT32 REVIEW_PARTY_INVENTORY_BITS = 0x7FC00000u;

bool ReviewScreenCurrent()
{
    return gCurrentScreen.iScreenId == REVIEW_CHARACTER_SCREEN;
}

// Records in search order: the equipment slots, then (when asked) the
// carried slots.
UINT32 CharacterRecords(PCRecord* pPC, bool fIncludeCarried, PCItem** ppRecords)
{
    UINT32 uiCount = 0;
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        ppRecords[uiCount++] = &pPC->EquippedItem[i];
    }
    for (UINT32 i = 0; fIncludeCarried && i < MAX_CARRY_ITEM_SLOTS; ++i)
    {
        ppRecords[uiCount++] = &pPC->CarriedItem[i];
    }
    return uiCount;
}

// A borrowed pointer to one item place. pOwner is null for the cursor and for party inventory
// entries, which belong to no single character. Removing an inventory entry shifts those behind
// it, so a list of places should not be kept across such a change.
struct PlaceRecord
{
    PCItem* pItem;
    PCRecord* pOwner;
};

// Every place of the party in search order: the cursor, each occupied
// member's equipment (and carried slots from mode 1 on), the party inventory
// in mode 2.
std::vector<PlaceRecord> PartyRecords(UINT32 uiMode)
{
    std::vector<PlaceRecord> places;
    if (gStatus.fItemInCursor)
    {
        places.push_back({&gStatus.CursorItem, nullptr});
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        if (pPC == nullptr)
        {
            continue;
        }
        PCItem* apRecords[SLOT_COUNT + MAX_CARRY_ITEM_SLOTS];
        const UINT32 uiCount = CharacterRecords(pPC, uiMode != PARTY_SEARCH_EQUIPPED, apRecords);
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            places.push_back({apRecords[i], pPC});
        }
    }
    if (uiMode == PARTY_SEARCH_INVENTORY)
    {
        for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < MAX_PARTY_ITEM_SLOTS; ++i)
        {
            places.push_back({&gStatus.PartyItem[i], nullptr});
        }
    }
    return places;
}

// Searches resume behind pStart: if pStart is places[2], the scan begins at index 3, so passing
// the last hit back in walks through all matches. A pStart that is not in the list starts the scan
// at 0. On failure neither output is written.
template <typename Match>
bool FindInPlaces(const std::vector<PlaceRecord>& places, const PCItem* pStart, Match match,
                  PCItem** ppFound, PCRecord** ppOwner)
{
    size_t uiFirst = 0;
    if (pStart != nullptr)
    {
        for (size_t i = 0; i < places.size(); ++i)
        {
            if (places[i].pItem == pStart)
            {
                uiFirst = i + 1;
                break;
            }
        }
    }
    for (size_t i = uiFirst; i < places.size(); ++i)
    {
        // The emptiness test comes first, so the match function is called only with records that
        // hold an item.
        if (!PCItemIsEmpty(*places[i].pItem) && match(*places[i].pItem))
        {
            if (ppFound != nullptr)
            {
                *ppFound = places[i].pItem;
            }
            if (ppOwner != nullptr)
            {
                *ppOwner = places[i].pOwner;
            }
            return true;
        }
    }
    return false;
}

// A count of 0 still stands for one item, since callers have already matched the item number. A
// count of 5 adds 5, a count of 0 adds 1.
UINT32 ItemAmount(const PCItem& item)
{
    return item.ubCount != 0 ? item.ubCount : 1;
}

// Ordering for std::sort: type and subtype ascending, then identified before unidentified, then
// value, count and charges descending. Equal entries must yield false in both directions, or the
// sort's behaviour is undefined.
bool InventoryEntryBefore(const PCItem& first, const PCItem& second)
{
    const ItemDBRecord* pA = ItemRecord(&first);
    const ItemDBRecord* pB = ItemRecord(&second);
    // Entries without a database record go behind all others; two such entries compare as equal.
    if (pA == nullptr || pB == nullptr)
    {
        return pA != nullptr && pB == nullptr;
    }
    if (pA->ubType != pB->ubType)
    {
        return pA->ubType < pB->ubType;
    }
    if (pA->usSubtype != pB->usSubtype)
    {
        return pA->usSubtype < pB->usSubtype;
    }
    if ((first.fIdentified != 0) != (second.fIdentified != 0))
    {
        return first.fIdentified != 0;
    }
    // Both are unidentified here and compare as equal, so their value, count and charges have no
    // influence on the visible order.
    if (!first.fIdentified)
    {
        return false;
    }
    if (pA->iValue != pB->iValue)
    {
        return pA->iValue > pB->iValue;
    }
    if (first.ubCount != second.ubCount)
    {
        return first.ubCount > second.ubCount;
    }
    return first.ubCharges > second.ubCharges;
}

// Drops an item into the world in front of the party; the record is emptied
// only when the item really left it, so an item that cannot go anywhere stays
// where it was.
bool DropRecordIntoWorld(PCItem* pPCItem)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr)
    {
        return false;
    }
    // Items flagged to be kept are refused with a message before the world is touched, and the
    // record stays filled.
    if (pRecord->ubFlags & ITEM_FLAG_KEEP)
    {
        GetInterfaceServices().ShowScreenMessage(ItemGameText(1263));
        return false;
    }
    if (!DropItemInFrontOfParty(pPCItem))
    {
        return false;
    }
    // ClearPCItem also handles the special places: a cursor record resets the whole cursor state,
    // and a party inventory entry has its gap closed.
    ClearPCItem(pPCItem, nullptr, false);
    return true;
}

// The limit is found by subtraction because that cannot wrap. For 0xFFFFFFF0 plus 0x20 the limit
// is 0xFFFFFFDF, the value lies above it, and the result is 0xFFFFFFFF.
UINT32 SaturatingAdd(UINT32 uiValue, UINT32 uiAmount)
{
    return uiValue > 0xFFFFFFFFu - uiAmount ? 0xFFFFFFFFu : uiValue + uiAmount;
}

// pReceived has to be the record where the item ended up, because the source record is normally
// empty by now. A null pPC means that the party inventory received it.
void RunAcquisitionHooks(PCItem* pReceived, PCRecord* pPC)
{
    ItemAcquiredFacts(pReceived);
    ItemAcquiredReaction(pReceived, pPC == nullptr, pPC);
}
} // namespace

// The subtraction is meaningful only for records inside gStatus.Char, so membership is checked
// first. Callers test the result for >= 0 before touching per-slot state.
INT32 PartySlotOf(const PCRecord* pPC)
{
    if (!IsPartyPCPtr(pPC))
    {
        return BAD_INDEX;
    }
    return INT32(pPC - gStatus.Char);
}

bool IsCursorRecord(const PCItem* pItem)
{
    return pItem == &gStatus.CursorItem;
}

// Only the used part of the list counts. A record beyond uiPartyItemCount yields BAD_INDEX even
// though it lies inside the array, so ClearPCItem does not try to compact around it.
INT32 PartyInventoryIndex(const PCItem* pItem)
{
    UINT32 uiIndex = 0;
    const UINT32 uiUsed = std::min(UINT32(gStatus.uiPartyItemCount), MAX_PARTY_ITEM_SLOTS);
    if (RecordInArray(pItem, gStatus.PartyItem, uiUsed, &uiIndex))
    {
        return INT32(uiIndex);
    }
    return BAD_INDEX;
}

// Record, flag, origin and displayed cursor are reset together; clearing only the record would
// leave fItemInCursor announcing an item that is gone. The item itself is discarded, so move it
// elsewhere first if it must survive.
void EmptyItemCursor()
{
    ClearPCItemRecord(&gStatus.CursorItem);
    gStatus.fItemInCursor = 0;
    ResetCursorOrigin();
    GetInterfaceServices().ClearItemCursor();
}

// Turns a slot type and index into the record's address. The range tests repeat the asserts so
// that a bad index still gives null where an assert lets execution continue.
PCItem* GetPCItemSlot(INT32 iSlot, INT32 bSlotType, INT32 sSlotIndex)
{
    SR_ASSERT(bSlotType >= 0);
    SR_ASSERT(bSlotType < INT32(SLOT_TYPE_COUNT));
    SR_ASSERT(sSlotIndex >= 0);
    if (sSlotIndex < 0)
    {
        return nullptr;
    }
    PCRecord* pPC = PartyPC(iSlot);
    switch (bSlotType)
    {
    case SLOT_TYPE_CARRIED:
        SR_ASSERT(sSlotIndex < INT32(MAX_CARRY_ITEM_SLOTS));
        if (pPC == nullptr || sSlotIndex >= INT32(MAX_CARRY_ITEM_SLOTS))
        {
            return nullptr;
        }
        return &pPC->CarriedItem[sSlotIndex];
    case SLOT_TYPE_EQUIPPED:
        SR_ASSERT(sSlotIndex < INT32(SLOT_COUNT));
        if (pPC == nullptr || sSlotIndex >= INT32(SLOT_COUNT))
        {
            return nullptr;
        }
        return &pPC->EquippedItem[sSlotIndex];
    // iSlot plays no part for the party inventory. The bound is the capacity, not the used count,
    // so the returned record may be an empty one behind the last entry.
    case SLOT_TYPE_PARTY:
        SR_ASSERT(sSlotIndex < INT32(MAX_PARTY_ITEM_SLOTS));
        if (sSlotIndex >= INT32(MAX_PARTY_ITEM_SLOTS))
        {
            return nullptr;
        }
        return &gStatus.PartyItem[sSlotIndex];
    default:
        return nullptr;
    }
}

// The reverse of GetPCItemSlot, working by address. Outputs that were asked for are written in
// every case: a record in none of the three places, such as the cursor, gives SLOT_TYPE_NONE,
// index -1 and false.
bool LocatePCItem(INT32 iSlot, const PCItem* pPCItem, UINT8* pubSlotType, INT16* psSlotIndex)
{
    SR_ASSERT(pPCItem != NULL);
    UINT8 ubType = SLOT_TYPE_NONE;
    INT16 sIndex = -1;
    UINT32 uiIndex = 0;
    const PCRecord* pPC = PartyPC(iSlot);
    if (pPC != nullptr && RecordInArray(pPCItem, pPC->CarriedItem, MAX_CARRY_ITEM_SLOTS, &uiIndex))
    {
        ubType = SLOT_TYPE_CARRIED;
        sIndex = INT16(uiIndex);
    }
    else if (pPC != nullptr && RecordInArray(pPCItem, pPC->EquippedItem, SLOT_COUNT, &uiIndex))
    {
        ubType = SLOT_TYPE_EQUIPPED;
        sIndex = INT16(uiIndex);
    }
    else if (PartyInventoryIndex(pPCItem) >= 0)
    {
        ubType = SLOT_TYPE_PARTY;
        sIndex = INT16(PartyInventoryIndex(pPCItem));
    }
    if (pubSlotType != nullptr)
    {
        *pubSlotType = ubType;
    }
    if (psSlotIndex != nullptr)
    {
        *psSlotIndex = sIndex;
    }
    return ubType != SLOT_TYPE_NONE;
}

// The basic transfer: the target must be empty and the source filled, otherwise nothing changes.
// The source is emptied through ClearPCItem, so if it was a party inventory entry, its address
// holds the following entry afterwards.
void MovePCItem(PCItem* pToPCItem, PCItem* pFromPCItem, PCRecord* pPC, bool fUpdate)
{
    if (pToPCItem == nullptr || pFromPCItem == nullptr)
    {
        SR_ASSERT(pToPCItem != NULL && pFromPCItem != NULL);
        return;
    }
    SR_ASSERT(pToPCItem != pFromPCItem);
    SR_ASSERT(pToPCItem->iItemNo == -1);
    SR_ASSERT(pFromPCItem->iItemNo != -1);
    if (pToPCItem == pFromPCItem || pToPCItem->iItemNo != -1 || pFromPCItem->iItemNo == -1)
    {
        return;
    }
    // Reset before the copy, so the flag does not travel with the item to its new place.
    pFromPCItem->fCurseLifted = 0;
    std::memcpy(pToPCItem, pFromPCItem, sizeof(PCItem));

    INT32 iOriginSlot = BAD_INDEX;
    UINT8 ubOriginType = SLOT_TYPE_NONE;
    INT16 sOriginIndex = -1;
    const bool fToCursor = IsCursorRecord(pToPCItem);
    // The origin has to be looked up before the source is cleared. Clearing a party inventory
    // entry shortens the list, and the address of a last entry would then no longer be found.
    // Without a pPC the origin stays unknown.
    if (fToCursor && pPC != nullptr)
    {
        iOriginSlot = PartySlotOf(pPC);
        LocatePCItem(iOriginSlot, pFromPCItem, &ubOriginType, &sOriginIndex);
    }
    ClearPCItem(pFromPCItem, pPC, fUpdate);
    PCItemSlotChanged(pToPCItem, pPC, fUpdate);
    // These writes come after ClearPCItem, which resets the same fields if the source is the
    // cursor.
    if (fToCursor)
    {
        gStatus.fItemInCursor = 1;
        gXStatus.iCursorItemSlot = iOriginSlot;
        gXStatus.ubCursorItemSlotType = ubOriginType;
        gXStatus.sCursorItemIndex = sOriginIndex;
        GetInterfaceServices().SetItemCursor();
    }
}

// Empties a record wherever it lives. For a party inventory entry the gap is closed at once, so
// the pointer then refers to the next entry, and loops must not advance past that index.
void ClearPCItem(PCItem* pPCItem, PCRecord* pPC, bool fUpdate)
{
    if (pPCItem == nullptr)
    {
        return;
    }
    if (IsCursorRecord(pPCItem))
    {
        EmptyItemCursor();
        return;
    }
    // The index is taken first, but compaction waits until the record is empty and its change has
    // been reported. Compacting earlier would put another item at pPCItem before PCItemSlotChanged
    // sees it.
    const INT32 iIndex = PartyInventoryIndex(pPCItem);
    ClearPCItemRecord(pPCItem);
    PCItemSlotChanged(pPCItem, pPC, fUpdate);
    if (iIndex >= 0)
    {
        CompactPartyInventoryAt(UINT32(iIndex));
    }
}

// Discards the items instead of moving them, and does not ask whether equipment is removable.
// ReleaseAllItemsToParty is the counterpart that hands them on.
void ClearAllPCItems(PCRecord* pPC)
{
    if (pPC == nullptr)
    {
        return;
    }
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        ClearPCItem(&pPC->EquippedItem[i], pPC, false);
    }
    for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
    {
        ClearPCItem(&pPC->CarriedItem[i], pPC, false);
    }
}

// Exchanges two places, either of which may be empty; with one empty this is a plain move.
// MovePCItem needs an empty target, which is why two filled records take a detour through a
// temporary.
void SwapPCItems(PCItem* pPCItem1, PCItem* pPCItem2, PCRecord* pPC, bool fUpdate)
{
    if (pPCItem1 == nullptr || pPCItem2 == nullptr || pPCItem1 == pPCItem2)
    {
        return;
    }
    SR_ASSERT((pPCItem1->iItemNo != -1) || (pPCItem2->iItemNo != -1));
    const INT32 iSlot = PartySlotOf(pPC);
    // fSwapping stays set for the whole exchange, so code called from the moves can tell that a
    // slot is only briefly empty. Any return added between here and the reset would leave it set.
    if (iSlot >= 0)
    {
        gXStatus.RPC[iSlot].fSwapping = 1;
    }
    const bool fFull1 = !PCItemIsEmpty(*pPCItem1);
    const bool fFull2 = !PCItemIsEmpty(*pPCItem2);
    if (fFull1 && fFull2)
    {
        if (PartyInventoryIndex(pPCItem1) >= 0 || PartyInventoryIndex(pPCItem2) >= 0)
        {
            // Emptying an inventory entry would close its gap under the
            // second move; exchange in place instead.
            pPCItem1->fCurseLifted = 0;
            pPCItem2->fCurseLifted = 0;
            PCItem temp;
            std::memcpy(&temp, pPCItem1, sizeof(PCItem));
            std::memcpy(pPCItem1, pPCItem2, sizeof(PCItem));
            std::memcpy(pPCItem2, &temp, sizeof(PCItem));
            PCItemSlotChanged(pPCItem1, pPC, fUpdate);
            PCItemSlotChanged(pPCItem2, pPC, fUpdate);
        }
        else
        {
            PCItem temp;
            // MovePCItem refuses a target whose item number is not -1, so the uninitialised
            // temporary has to be made a proper empty record first.
            ClearPCItemRecord(&temp);
            MovePCItem(&temp, pPCItem1, pPC, fUpdate);
            // If the first record is the cursor, the previous move has just emptied it, and this
            // one fills it again, sets fItemInCursor and notes the second record's slot as the
            // origin.
            MovePCItem(pPCItem1, pPCItem2, pPC, fUpdate);
            MovePCItem(pPCItem2, &temp, pPC, fUpdate);
        }
    }
    else if (fFull1)
    {
        MovePCItem(pPCItem2, pPCItem1, pPC, fUpdate);
    }
    else if (fFull2)
    {
        MovePCItem(pPCItem1, pPCItem2, pPC, fUpdate);
    }
    if (iSlot >= 0)
    {
        gXStatus.RPC[iSlot].fSwapping = 0;
    }
}

// The SLOT_PRIMARY_2 and SLOT_SECOND_2 records belong to the equipment array but do not count as
// worn, so being in EquippedItem alone is not enough.
bool PCItemInWornSlot(const PCRecord* pPC, const PCItem* pPCItem)
{
    UINT32 uiIndex = 0;
    return pPC != nullptr && RecordInArray(pPCItem, pPC->EquippedItem, SLOT_COUNT, &uiIndex) &&
           uiIndex != UINT32(SLOT_PRIMARY_2) && uiIndex != UINT32(SLOT_SECOND_2);
}

bool PCItemInCarriedSlot(const PCRecord* pPC, const PCItem* pPCItem)
{
    return pPC != nullptr &&
           RecordInArray(pPCItem, pPC->CarriedItem, MAX_CARRY_ITEM_SLOTS, nullptr);
}

// An index out of range is ignored. The remaining carried slots keep their positions; only the
// party inventory closes gaps.
void RemoveCarriedItem(PCRecord* pPC, INT32 iIndex)
{
    if (pPC != nullptr && iIndex >= 0 && iIndex < INT32(MAX_CARRY_ITEM_SLOTS))
    {
        ClearPCItem(&pPC->CarriedItem[iIndex], pPC, true);
    }
}

// ---- party inventory -------------------------------------------------------

bool AddItemToPartyInventory(PCItem* pPCItem, bool fAnnounce, bool fNoStack)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pRecord == nullptr)
    {
        return false;
    }
    // The name is needed for the message further down, when the move may already have emptied
    // pPCItem.
    const WideString name = CopyText(ItemDisplayName(pPCItem, true));
    PCItem* pReceived = nullptr;
    if (pRecord->ubMultiKind == MULTI_STACK && !fNoStack)
    {
        bool fPartial = false;
        for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < MAX_PARTY_ITEM_SLOTS; ++i)
        {
            bool fThisPartial = false;
            if (StackItemsIfPossible(&gStatus.PartyItem[i], pPCItem, &fThisPartial))
            {
                pReceived = &gStatus.PartyItem[i];
                break;
            }
            // An entry that took only part of the amount does not end the search; the next entries
            // are offered the rest. The flag remembers that some entry changed.
            fPartial = fPartial || fThisPartial;
        }
        if (fPartial)
        {
            UpdatePartyStats();
        }
    }
    if (pReceived == nullptr)
    {
        const UINT32 uiUsed = gStatus.uiPartyItemCount;
        if (uiUsed >= MAX_PARTY_ITEM_SLOTS)
        {
            return false;
        }
        // With 3 entries in use, records 0 to 2 move to 1 to 3. The capacity check above
        // guarantees room for the last one.
        std::memmove(&gStatus.PartyItem[1], &gStatus.PartyItem[0], uiUsed * sizeof(PCItem));
        // After the shift, record 0 still holds a copy of the old first entry. MovePCItem would
        // refuse such a filled target.
        ClearPCItemRecord(&gStatus.PartyItem[0]);
        MovePCItem(&gStatus.PartyItem[0], pPCItem, nullptr, false);
        gStatus.uiPartyItemCount = uiUsed + 1;
        UpdatePartyStats();
        pReceived = &gStatus.PartyItem[0];
    }
    if (ReviewScreenCurrent())
    {
        GetFrontEndServices().RCSSetDirty(REVIEW_PARTY_INVENTORY_BITS);
    }
    if (fAnnounce)
    {
        GetMainScreenServices().MGSTextBoxAddMessage(8, FormatWide(ItemGameText(489), name.c_str()),
                                                     -1, -1, false);
    }
    RunAcquisitionHooks(pReceived, nullptr);
    return true;
}

// The result says only whether the party inventory took the item. On false it was either dropped
// into the world, leaving pPCItem empty, or could not be dropped and is still in pPCItem.
bool GiveItemToParty(PCItem* pPCItem, bool fAnnounce)
{
    if (AddItemToPartyInventory(pPCItem, fAnnounce, false))
    {
        return true;
    }
    DropRecordIntoWorld(pPCItem);
    return false;
}

// Places an item at a chosen position without stacking, message or acquisition hooks. With 5
// entries and index 2, records 2 to 4 move to 3 to 5; index 9 becomes 5 and appends.
bool InsertPartyInventoryAt(PCItem* pPCItem, UINT32 uiIndex)
{
    const UINT32 uiUsed = gStatus.uiPartyItemCount;
    if (uiUsed >= MAX_PARTY_ITEM_SLOTS || pPCItem == nullptr || PCItemIsEmpty(*pPCItem))
    {
        return false;
    }
    // An index past the used part would leave a hole in the compact list.
    uiIndex = std::min(uiIndex, uiUsed);
    std::memmove(&gStatus.PartyItem[uiIndex + 1], &gStatus.PartyItem[uiIndex],
                 (uiUsed - uiIndex) * sizeof(PCItem));
    ClearPCItemRecord(&gStatus.PartyItem[uiIndex]);
    MovePCItem(&gStatus.PartyItem[uiIndex], pPCItem, nullptr, false);
    gStatus.uiPartyItemCount = uiUsed + 1;
    UpdatePartyStats();
    return true;
}

// ClearPCItem closes the gap and lowers the count, so this must not compact a second time.
void RemovePartyInventoryAt(UINT32 uiIndex)
{
    if (uiIndex < gStatus.uiPartyItemCount && uiIndex < MAX_PARTY_ITEM_SLOTS)
    {
        ClearPCItem(&gStatus.PartyItem[uiIndex], nullptr, false);
    }
}

// Closes the gap left by an entry that is already empty; a filled one is left alone. With 5
// entries and index 1, records 2 to 4 move to 1 to 3, record 4 is cleared and the count becomes 4.
void CompactPartyInventoryAt(UINT32 uiIndex)
{
    const UINT32 uiUsed = std::min(UINT32(gStatus.uiPartyItemCount), MAX_PARTY_ITEM_SLOTS);
    if (uiIndex >= uiUsed || !PCItemIsEmpty(gStatus.PartyItem[uiIndex]))
    {
        return;
    }
    std::memmove(&gStatus.PartyItem[uiIndex], &gStatus.PartyItem[uiIndex + 1],
                 (uiUsed - uiIndex - 1) * sizeof(PCItem));
    // The shift leaves a second copy of the last item behind. Without this the array would hold a
    // duplicate just past the used part.
    ClearPCItemRecord(&gStatus.PartyItem[uiUsed - 1]);
    gStatus.uiPartyItemCount = uiUsed - 1;
    UpdatePartyStats();
}

// Reorders the used entries only; count and contents stay the same. Pointers and indexes into the
// inventory taken before the call may refer to different items afterwards.
void SortPartyInventory()
{
    SR_ASSERT(gStatus.fGameStarted);
    const UINT32 uiUsed = std::min(UINT32(gStatus.uiPartyItemCount), MAX_PARTY_ITEM_SLOTS);
    if (uiUsed < 2)
    {
        return;
    }
    std::vector<PCItem> entries(gStatus.PartyItem, gStatus.PartyItem + uiUsed);
    // std::sort does not preserve the order of equal entries, so unidentified items of the same
    // type and subtype may change places with each other.
    std::sort(entries.begin(), entries.end(), InventoryEntryBefore);
    std::memcpy(gStatus.PartyItem, entries.data(), uiUsed * sizeof(PCItem));
}

// ---- giving items to characters -------------------------------------------

bool GiveItemToPC(PCRecord* pPC, PCItem* pPCItem, bool fTryEquip, bool fAnnounce, bool fNoStack)
{
    const ItemDBRecord* pRecord = ItemRecord(pPCItem);
    if (pPC == nullptr || pRecord == nullptr)
    {
        return false;
    }
    const INT32 iSlot = PartySlotOf(pPC);
    if (fTryEquip && PCCanUseItem(pPC, pPCItem->iItemNo))
    {
        const INT32 iEquipSlot = ChooseEquipSlot(pPC, pPCItem->iItemNo);
        if (iEquipSlot >= 0 && iEquipSlot < INT32(SLOT_COUNT))
        {
            PCItem* pTarget = &pPC->EquippedItem[iEquipSlot];
            bool fDone = false;
            if (PCItemIsEmpty(*pTarget))
            {
                MovePCItem(pTarget, pPCItem, pPC, true);
                fDone = true;
            }
            else
            {
                // An occupied slot is offered the item only for stacking; the item already there
                // is never displaced. If that fails, the code goes on to the carried slots.
                fDone = StackItemsIfPossible(pTarget, pPCItem, nullptr);
            }
            if (fDone)
            {
                if (iSlot >= 0)
                {
                    UpdateCharacterMods(pPC);
                }
                // An item placed by the equip attempt ends here, before the message and the
                // acquisition hooks further down.
                return true;
            }
        }
    }
    const WideString name = CopyText(ItemDisplayName(pPCItem, true));
    PCItem* pReceived = nullptr;
    if (pRecord->ubMultiKind == MULTI_STACK && !fNoStack)
    {
        PCItem* apRecords[SLOT_COUNT + MAX_CARRY_ITEM_SLOTS];
        const UINT32 uiCount = CharacterRecords(pPC, true, apRecords);
        for (UINT32 i = 0; i < uiCount && pReceived == nullptr; ++i)
        {
            // The source may itself be one of this character's slots, and it must not be stacked
            // onto itself.
            if (apRecords[i] != pPCItem && StackItemsIfPossible(apRecords[i], pPCItem, nullptr))
            {
                pReceived = apRecords[i];
            }
        }
    }
    INT32 iCarriedIndex = BAD_INDEX;
    if (pReceived == nullptr)
    {
        for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
        {
            if (PCItemIsEmpty(pPC->CarriedItem[i]))
            {
                iCarriedIndex = INT32(i);
                break;
            }
        }
        if (iCarriedIndex < 0)
        {
            return false;
        }
        pReceived = &pPC->CarriedItem[iCarriedIndex];
        MovePCItem(pReceived, pPCItem, pPC, true);
    }
    else
    {
        // The item may have joined a stack in an equipment slot. In that case iCarriedIndex stays
        // BAD_INDEX and no carried slot is redrawn.
        UINT32 uiIndex = 0;
        if (RecordInArray(pReceived, pPC->CarriedItem, MAX_CARRY_ITEM_SLOTS, &uiIndex))
        {
            iCarriedIndex = INT32(uiIndex);
        }
    }
    if (CalcCarriedWeight(pPC))
    {
        UpdatePartyStats();
    }
    if (ReviewScreenCurrent() && iCarriedIndex >= 0)
    {
        // Carried slot i uses redraw bit i + 1, so slot 0 sets bit 1 and slot 3 sets bit 4 (0x10).
        GetFrontEndServices().RCSSetDirty(1u << (iCarriedIndex + 1));
    }
    if (fAnnounce && iSlot >= 0)
    {
        GetMainScreenServices().MGSCharacterMessage(iSlot,
                                                    FormatWide(ItemGameText(488), name.c_str()));
    }
    RunAcquisitionHooks(pReceived, pPC);
    return true;
}

// The second place is tried only if the first one refused the item. If both refuse, the result is
// false and the item stays with the caller.
bool GiveItemToPCOrParty(PCRecord* pPC, PCItem* pPCItem, bool fPartyFirst, bool fAnnounce,
                         bool fTryEquip)
{
    if (fPartyFirst)
    {
        return AddItemToPartyInventory(pPCItem, fAnnounce, false) ||
               GiveItemToPC(pPC, pPCItem, fTryEquip, fAnnounce, false);
    }
    return GiveItemToPC(pPC, pPCItem, fTryEquip, fAnnounce, false) ||
           AddItemToPartyInventory(pPCItem, fAnnounce, false);
}

namespace
{
// Like GiveItemToPCOrParty but never equips, and checks whether the character can act. pfCanAct
// must not be null; it is set on every path so the caller can choose a fitting message.
bool GiveRecordToCharOrParty(INT32 iSlot, PCItem* pPCItem, bool fPartyFirst, bool fAnnounce,
                             bool* pfCanAct)
{
    PCRecord* pPC = PartyPC(iSlot);
    const bool fCanAct = pPC != nullptr && CharCanAct(iSlot);
    *pfCanAct = fCanAct;
    if (!fCanAct)
    {
        // A character who cannot act receives nothing, and the party inventory is tried only if
        // the caller asked for it first.
        return fPartyFirst && AddItemToPartyInventory(pPCItem, fAnnounce, false);
    }
    if (fPartyFirst)
    {
        return AddItemToPartyInventory(pPCItem, fAnnounce, false) ||
               GiveItemToPC(pPC, pPCItem, false, fAnnounce, false);
    }
    return GiveItemToPC(pPC, pPCItem, false, fAnnounce, false) ||
           AddItemToPartyInventory(pPCItem, fAnnounce, false);
}
} // namespace

bool PutCursorItemToPC(INT32 iSlot, bool fPartyFirst)
{
    SR_ASSERT(gStatus.fItemInCursor);
    if (!gStatus.fItemInCursor || PCItemIsEmpty(gStatus.CursorItem))
    {
        return false;
    }
    // Identification is attempted while the item is still in the cursor, so the messages and hooks
    // that follow see the result.
    if (!gStatus.CursorItem.fIdentified)
    {
        PartyTryIdentifyItem(&gStatus.CursorItem);
    }
    SR_ASSERT(gStatus.fGameStarted);
    if (!CharOccupied(iSlot))
    {
        srAssertFail("fCHAR_OCCUPIED(uiChar)", __FILE__, __LINE__, "PutCursorItemToPC");
        return false;
    }
    bool fCanAct = false;
    if (GiveRecordToCharOrParty(iSlot, &gStatus.CursorItem, fPartyFirst, true, &fCanAct))
    {
        // A plain move has already emptied the cursor through ClearPCItem. Repeating it gives the
        // same end state when the item was merged into a stack instead.
        EmptyItemCursor();
        return true;
    }
    // Message 501 appears only when no place was tried: the character cannot act and the party
    // inventory was not preferred. In the other cases the places were tried and refused the item,
    // which gives message 2314.
    GetInterfaceServices().ShowScreenMessage(ItemGameText((fCanAct || fPartyFirst) ? 2314 : 501));
    return false;
}

bool GiveItemRecordToPC(INT32 iSlot, PCItem* pPCItem, bool fPartyFirst)
{
    if (pPCItem == nullptr || PCItemIsEmpty(*pPCItem) || !CharOccupied(iSlot))
    {
        return false;
    }
    bool fCanAct = false;
    if (!GiveRecordToCharOrParty(iSlot, pPCItem, fPartyFirst, true, &fCanAct))
    {
        return false;
    }
    if (!PCItemIsEmpty(*pPCItem))
    {
        ClearPCItem(pPCItem, nullptr, false);
    }
    return true;
}

// Whatever the cursor held is discarded first. That also clears the origin, so the new item has no
// slot it came from. If no item results, the cursor stays empty and its flag stays 0.
void CreateCursorItem(UINT32 uiItemNo, bool fIdentified)
{
    EmptyItemCursor();
    InitNewItem(&gStatus.CursorItem, uiItemNo, true, fIdentified, false);
    if (!PCItemIsEmpty(gStatus.CursorItem))
    {
        gStatus.fItemInCursor = 1;
        GetInterfaceServices().SetItemCursor();
    }
}

// On false the cursor still holds its item, if it had one, because DropRecordIntoWorld empties the
// record only after a successful drop.
bool DropCursorItem()
{
    if (!gStatus.fItemInCursor)
    {
        return false;
    }
    return DropRecordIntoWorld(&gStatus.CursorItem);
}

// Moves what the character holds to the party inventory, or into the world once that is full.
// Equipment that is not removable stays on, and an item that cannot be dropped either stays in its
// slot.
void ReleaseAllItemsToParty(PCRecord* pPC)
{
    if (pPC == nullptr)
    {
        return;
    }
    auto release = [](PCItem* pItem)
    {
        if (PCItemIsEmpty(*pItem) || AddItemToPartyInventory(pItem, false, false))
        {
            return;
        }
        // The name is copied before the drop, because a successful drop empties the record and the
        // message is only issued afterwards.
        char16_t wzName[ITEM_NAME_LENGTH + 1] = {};
        if (const ItemDBRecord* pRecord = ItemRecord(pItem))
        {
            CopyItemName(*pRecord, wzName);
        }
        const WideString name(wzName);
        if (DropRecordIntoWorld(pItem))
        {
            GetMainScreenServices().MGSTextBoxAddMessage(
                8, FormatWide(ItemGameText(2003), name.c_str()), -1, -1, false);
        }
    };
    for (UINT32 i = 0; i < SLOT_COUNT; ++i)
    {
        if (EquippedItemRemovable(pPC, INT32(i)))
        {
            release(&pPC->EquippedItem[i]);
        }
    }
    for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
    {
        release(&pPC->CarriedItem[i]);
    }
}

// ---- finding and counting --------------------------------------------------

bool PCFindItem(PCRecord* pPC, INT32 iItemNo, PCItem** ppFound, bool fIncludeCarried,
                const PCItem* pStart)
{
    if (pPC == nullptr)
    {
        return false;
    }
    std::vector<PlaceRecord> places;
    PCItem* apRecords[SLOT_COUNT + MAX_CARRY_ITEM_SLOTS];
    const UINT32 uiCount = CharacterRecords(pPC, fIncludeCarried, apRecords);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        places.push_back({apRecords[i], pPC});
    }
    return FindInPlaces(
        places, pStart, [iItemNo](const PCItem& item) { return item.iItemNo == iItemNo; }, ppFound,
        nullptr);
}

bool PartyFindItem(INT32 iItemNo, PCItem** ppFound, PCRecord** ppOwner, UINT32 uiMode,
                   const PCItem* pStart)
{
    return FindInPlaces(
        PartyRecords(uiMode), pStart,
        [iItemNo](const PCItem& item) { return item.iItemNo == iItemNo; }, ppFound, ppOwner);
}

// Adds up amounts, not records: stacks of 5 and 3 give 8. ppFirst is filled only if it points to a
// null pointer, so callers must initialise it; one that is already set is kept.
UINT32 PCCountItem(PCRecord* pPC, INT32 iItemNo, PCItem** ppFirst, bool fIncludeCarried)
{
    if (pPC == nullptr)
    {
        return 0;
    }
    PCItem* apRecords[SLOT_COUNT + MAX_CARRY_ITEM_SLOTS];
    const UINT32 uiCount = CharacterRecords(pPC, fIncludeCarried, apRecords);
    UINT32 uiTotal = 0;
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (apRecords[i]->iItemNo == iItemNo && iItemNo != BAD_INDEX)
        {
            uiTotal += ItemAmount(*apRecords[i]);
            if (ppFirst != nullptr && *ppFirst == nullptr)
            {
                *ppFirst = apRecords[i];
            }
        }
    }
    return uiTotal;
}

UINT32 PartyCountItem(INT32 iItemNo, PCItem** ppFirst, PCRecord** ppFirstOwner, UINT32 uiMode)
{
    UINT32 uiTotal = 0;
    // Rejected up front, because the places listed below include empty slots, which must not be
    // counted as items.
    if (iItemNo == BAD_INDEX)
    {
        return 0;
    }
    for (const PlaceRecord& place : PartyRecords(uiMode))
    {
        if (place.pItem->iItemNo != iItemNo)
        {
            continue;
        }
        uiTotal += ItemAmount(*place.pItem);
        if (ppFirst != nullptr && *ppFirst == nullptr)
        {
            *ppFirst = place.pItem;
            // The owner is written only together with the first item. It becomes null if that item
            // lies in the cursor or the party inventory.
            if (ppFirstOwner != nullptr)
            {
                *ppFirstOwner = place.pOwner;
            }
        }
    }
    return uiTotal;
}

// Items in the cursor or the party inventory help nobody here; each occupied slot needs its own.
// With no occupied slot the result is true.
bool AllPartyHaveItem(INT32 iItemNo, bool fIncludeCarried)
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        if (CharOccupied(iSlot) &&
            PCCountItem(PartyPC(iSlot), iItemNo, nullptr, fIncludeCarried) == 0)
        {
            return false;
        }
    }
    return true;
}

bool PCFindItemBySubtype(PCRecord* pPC, UINT32 uiSubtype, PCItem** ppFound, bool fIncludeCarried)
{
    if (pPC == nullptr)
    {
        return false;
    }
    std::vector<PlaceRecord> places;
    PCItem* apRecords[SLOT_COUNT + MAX_CARRY_ITEM_SLOTS];
    const UINT32 uiCount = CharacterRecords(pPC, fIncludeCarried, apRecords);
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        places.push_back({apRecords[i], pPC});
    }
    return FindInPlaces(
        places, nullptr,
        [uiSubtype](const PCItem& item) { return ItemSubtype(&item) == uiSubtype; }, ppFound,
        nullptr);
}

bool PartyFindItemBySubtype(UINT32 uiSubtype, PCItem** ppFound, PCRecord** ppOwner, UINT32 uiMode)
{
    return FindInPlaces(
        PartyRecords(uiMode), nullptr,
        [uiSubtype](const PCItem& item) { return ItemSubtype(&item) == uiSubtype; }, ppFound,
        ppOwner);
}

// Goes through cursor, members and party inventory in that order. Without fRemoveAll the first
// match ends the call. A match loses its whole record, whatever its count.
bool PartyRemoveItemByNumber(INT32 iItemNo, bool fRemoveAll)
{
    if (iItemNo == BAD_INDEX)
    {
        return false;
    }
    bool fRemoved = false;
    if (gStatus.fItemInCursor && gStatus.CursorItem.iItemNo == iItemNo)
    {
        EmptyItemCursor();
        if (!fRemoveAll)
        {
            return true;
        }
        fRemoved = true;
    }
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        PCItem* pFound = nullptr;
        if (pPC != nullptr && PCFindItem(pPC, iItemNo, &pFound, true, nullptr))
        {
            ClearPCItem(pFound, pPC, true);
            if (!fRemoveAll)
            {
                return true;
            }
            fRemoved = true;
        }
    }
    // The count is read again on each pass because a removal lowers it. If entry 2 of 5 matches,
    // old entry 3 moves to index 2 and 4 entries remain, so i advances only when nothing was
    // removed.
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < MAX_PARTY_ITEM_SLOTS;)
    {
        if (gStatus.PartyItem[i].iItemNo == iItemNo)
        {
            RemovePartyInventoryAt(i);
            if (!fRemoveAll)
            {
                return true;
            }
            fRemoved = true;
            continue; // the next entry moved into this index
        }
        ++i;
    }
    return fRemoved;
}

// ---- gold ------------------------------------------------------------------

void AddPartyGold(UINT32 uiAmount, bool fAnnounce)
{
    // Gold and the statistic stop at the top of their 32 bits instead of wrapping.
    gStatus.uiPartyGold = SaturatingAdd(gStatus.uiPartyGold, uiAmount);
    const INT32 iLevel = gStatus.iCurrentLevel;
    // Gold gained while the current level has no statistics entry still reaches the party; only
    // the statistic is skipped.
    if (iLevel >= 0 && iLevel < INT32(LEVEL_STATISTICS_COUNT))
    {
        LevelStatistics& stats = gStatus.LevelStats[iLevel];
        stats.uiGoldGained = SaturatingAdd(stats.uiGoldGained, uiAmount);
    }
    if (fAnnounce)
    {
        const WideString before = CopyText(ItemGameText(351));
        const WideString after = CopyText(ItemGameText(352));
        GetMainScreenServices().MGSTextBoxAddMessage(
            8, FormatWide(u"%s %d %s.", before.c_str(), INT32(uiAmount), after.c_str()), -1, -1,
            false);
        // Several gains in quick succession share one sound, as it is not started again while
        // still playing.
        if (!IsSoundFilePlaying(GOLD_SOUND_PATH))
        {
            PlaySoundFile(GOLD_SOUND_PATH);
        }
    }
}

void RemovePartyGold(UINT32 uiAmount)
{
    // Compared before subtracting, since the unsigned difference would wrap: taking 50 from 30
    // leaves 0. Callers that need the full price must check the gold beforehand.
    gStatus.uiPartyGold = uiAmount > gStatus.uiPartyGold ? 0 : gStatus.uiPartyGold - uiAmount;
}

void RecheckPartyItemsAfterLoad()
{
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        PCRecord* pPC = CharOccupied(iSlot) ? PartyPC(iSlot) : nullptr;
        if (pPC == nullptr)
        {
            continue;
        }
        // Unequipping comes first, so the loops below adjust the amounts of the records as that
        // call left them. The party inventory follows once all members are done.
        UnequipUnusableItems(pPC);
        for (UINT32 i = 0; i < SLOT_COUNT; ++i)
        {
            NormalizeItemAmounts(&pPC->EquippedItem[i]);
        }
        for (UINT32 i = 0; i < MAX_CARRY_ITEM_SLOTS; ++i)
        {
            NormalizeItemAmounts(&pPC->CarriedItem[i]);
        }
    }
    for (UINT32 i = 0; i < gStatus.uiPartyItemCount && i < MAX_PARTY_ITEM_SLOTS; ++i)
    {
        NormalizeItemAmounts(&gStatus.PartyItem[i]);
    }
}
