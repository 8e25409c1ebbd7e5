// The party's combat orders in the per-slot records of a saved game. The
// orders live in CombatActions' records while the game runs (with live item
// pointers); a save writes them into the combat rules' fields of each
// XCharRecord and a load reads them back. Item pointers are stored as
// set-or-not only: a queued item order finds its item again through the
// item slot the record names, the other orders' items come back empty.

#include <cstddef>
#include <cstring>

#include "combat/Combat.h"
#include "combat/CombatActions.h"
#include "combat/CombatSupport.h"
#include "game/GameplayInit.h"
#include "game/PCItem.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"

namespace
{
// Byte offsets inside the 262-byte XCharRecord.
constexpr size_t QUEUED_CODE = 1;  // iAction: the queued action
constexpr size_t QUEUED_VALUE = 5; // iActionParam
constexpr size_t LAST_SPELL_WORD = 13;
constexpr size_t LAST_ITEM_WORD = 17;
constexpr size_t QUEUED_WORD = 21; // iActionItemKind
constexpr size_t QUEUED_ITEM = 25; // pActionItem
constexpr size_t QUEUED_TARGET = 29;
constexpr size_t STANDING_CODE = 61; // the three action-state words
constexpr size_t STANDING_VALUE = 65;
constexpr size_t LAST_SPELL_VALUE = 69;
constexpr size_t LAST_SPELL_ITEM = 73; // pActionItem2
constexpr size_t CURRENT_CODE = 109;   // the combat action block
constexpr size_t CURRENT_VALUE = 113;
constexpr size_t CURRENT_WORD = 117;
constexpr size_t CURRENT_ITEM = 121;
constexpr size_t CURRENT_TARGET = 125;
constexpr size_t LAST_NON_ATTACK = 157;
constexpr size_t STANDING_SPECIAL = 158;
constexpr size_t LAST_SPELL_TARGET = 209;

static_assert(CURRENT_TARGET + TARGET_IMAGE_SIZE <= LAST_NON_ATTACK);
static_assert(offsetof(XCharRecord, CombatActionBlock) == CURRENT_CODE);
static_assert(offsetof(XCharRecord, ActionTarget) == QUEUED_TARGET);
static_assert(offsetof(XCharRecord, iActionState) == STANDING_CODE);
static_assert(offsetof(XCharRecord, ubReserved209) == LAST_SPELL_TARGET);

UINT8* Bytes(XCharRecord* pXChar)
{
    return reinterpret_cast<UINT8*>(pXChar);
}

void PutInt(UINT8* pImage, size_t uiAt, INT32 iValue)
{
    PutLE32(pImage + uiAt, static_cast<UINT32>(iValue));
}

INT32 GetInt(const UINT8* pImage, size_t uiAt)
{
    return static_cast<INT32>(GetLE32(pImage + uiAt));
}

void PutOrder(UINT8* pImage, const CharOrder& order, size_t uiCode, size_t uiValue, size_t uiWord,
              size_t uiItem, size_t uiTarget)
{
    PutInt(pImage, uiCode, order.iCode);
    PutInt(pImage, uiValue, order.iValue);
    PutInt(pImage, uiWord, order.item.iWord);
    PutInt(pImage, uiItem, order.item.pItem != nullptr ? 1 : 0);
    StoreTarget(order.target, pImage + uiTarget);
}

// A stored order code the orders know, else none.
INT32 CheckedCode(INT32 iSlot, INT32 iCode)
{
    if (iCode >= ORDER_NONE && iCode < CHAR_ACTION_COUNT)
        return iCode;
    DEBUG_MSG(
        FormatToString("RestoreCharOrders: slot %d has unknown order %d", iSlot, iCode).c_str());
    return ORDER_NONE;
}

void GetTarget(const UINT8* pImage, size_t uiAt, Target* pTarget)
{
    if (!LoadTarget(pImage + uiAt, pTarget, "RestoreCharOrders"))
        InitTarget(pTarget);
}

void GetOrder(INT32 iSlot, const UINT8* pImage, CharOrder* pOrder, size_t uiCode, size_t uiValue,
              size_t uiWord, size_t uiTarget)
{
    pOrder->iCode = CheckedCode(iSlot, GetInt(pImage, uiCode));
    pOrder->iValue = GetInt(pImage, uiValue);
    pOrder->item = OrderItem{GetInt(pImage, uiWord), nullptr};
    GetTarget(pImage, uiTarget, &pOrder->target);
}

// The queued item order's item: its slot is where the loader looks it up.
void StoreQueuedItemSlot(INT32 iSlot, XCharRecord* pXChar, const CharOrder& queued)
{
    if (queued.iCode != ORDER_ITEM || queued.item.pItem == nullptr)
        return;
    UINT8 ubType = SLOT_TYPE_NONE;
    INT16 sIndex = -1;
    if (!LocatePCItem(iSlot, queued.item.pItem, &ubType, &sIndex))
        return;
    pXChar->ubItemSlotType = ubType;
    pXChar->sItemSlotIndex = sIndex;
}
} // namespace

void StoreCharOrders()
{
    if (gStatus.XChar == nullptr)
        return;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        const CharOrders* pOrders = CharOrderRecords(iSlot);
        XCharRecord* pXChar = &gStatus.XChar[iSlot];
        if (pOrders == nullptr || pXChar->fOccupied == 0)
            continue;
        UINT8* pImage = Bytes(pXChar);
        PutOrder(pImage, pOrders->queued, QUEUED_CODE, QUEUED_VALUE, QUEUED_WORD, QUEUED_ITEM,
                 QUEUED_TARGET);
        PutOrder(pImage, pOrders->current, CURRENT_CODE, CURRENT_VALUE, CURRENT_WORD, CURRENT_ITEM,
                 CURRENT_TARGET);
        // The last spell and item orders keep no code of their own.
        PutInt(pImage, LAST_SPELL_VALUE, pOrders->lastSpell.iValue);
        PutInt(pImage, LAST_SPELL_WORD, pOrders->lastSpell.item.iWord);
        PutInt(pImage, LAST_SPELL_ITEM, pOrders->lastSpell.item.pItem != nullptr ? 1 : 0);
        StoreTarget(pOrders->lastSpell.target, pImage + LAST_SPELL_TARGET);
        pImage[LAST_NON_ATTACK] = static_cast<UINT8>(pOrders->iLastNonAttack);
        pImage[STANDING_SPECIAL] = pOrders->fStandingSpecial;
        PutInt(pImage, STANDING_CODE, pOrders->standing.iCode);
        PutInt(pImage, STANDING_VALUE, pOrders->standing.iValue);
        PutInt(pImage, LAST_ITEM_WORD, pOrders->lastItem.item.iWord);
        StoreQueuedItemSlot(iSlot, pXChar, pOrders->queued);
    }
}

void RestoreCharOrders()
{
    ResetAllCharOrders();
    if (gStatus.XChar == nullptr)
        return;
    for (INT32 iSlot = 0; iSlot < PARTY_SLOTS; ++iSlot)
    {
        CharOrders* pOrders = CharOrderRecords(iSlot);
        XCharRecord* pXChar = &gStatus.XChar[iSlot];
        if (pOrders == nullptr || pXChar->fOccupied == 0)
            continue;
        const UINT8* pImage = Bytes(pXChar);
        GetOrder(iSlot, pImage, &pOrders->queued, QUEUED_CODE, QUEUED_VALUE, QUEUED_WORD,
                 QUEUED_TARGET);
        GetOrder(iSlot, pImage, &pOrders->current, CURRENT_CODE, CURRENT_VALUE, CURRENT_WORD,
                 CURRENT_TARGET);
        // The loader looked the queued item up again from its slot.
        if (pOrders->queued.iCode == ORDER_ITEM && GetInt(pImage, QUEUED_ITEM) != 0)
            pOrders->queued.item.pItem = gXStatus.XCharLink[iSlot].pActionItem;
        if (pOrders->current.iCode == ORDER_ITEM && GetInt(pImage, CURRENT_ITEM) != 0)
            pOrders->current.item.pItem = pOrders->queued.item.pItem;

        pOrders->standing.iCode = CheckedCode(iSlot, GetInt(pImage, STANDING_CODE));
        pOrders->standing.iValue = GetInt(pImage, STANDING_VALUE);
        pOrders->fStandingSpecial = pImage[STANDING_SPECIAL] != 0 ? 1 : 0;
        pOrders->iLastNonAttack = CheckedCode(iSlot, pImage[LAST_NON_ATTACK]);
        pOrders->lastSpell.iValue = GetInt(pImage, LAST_SPELL_VALUE);
        pOrders->lastSpell.item = OrderItem{GetInt(pImage, LAST_SPELL_WORD), nullptr};
        GetTarget(pImage, LAST_SPELL_TARGET, &pOrders->lastSpell.target);
        pOrders->lastItem.item = OrderItem{GetInt(pImage, LAST_ITEM_WORD), nullptr};
    }
}
