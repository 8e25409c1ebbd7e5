// The party's combat orders as a saved game's per-slot records carry them:
// the input fills the eight 262-byte slot records, the orders are read back
// from them and asked what the combat step and the interface ask, then
// written and read again, which must give the same orders.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "combat/CombatActions.h"
#include "combat/SourceTarget.h"
#include "game/GameplayInit.h"

namespace
{
void SetUpOnce()
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    AllocateStatusChars(&gStatus);
}

// Targets compare by their stored images: a position read may be NaN.
bool SameTarget(const Target& a, const Target& b)
{
    UINT8 imageA[TARGET_IMAGE_SIZE];
    UINT8 imageB[TARGET_IMAGE_SIZE];
    StoreTarget(a, imageA);
    StoreTarget(b, imageB);
    return std::memcmp(imageA, imageB, TARGET_IMAGE_SIZE) == 0;
}

bool SameOrder(const CharOrder& a, const CharOrder& b)
{
    return a.iCode == b.iCode && a.iValue == b.iValue && a.item.iWord == b.item.iWord &&
           a.item.pItem == b.item.pItem && SameTarget(a.target, b.target);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    SetUpOnce();
    std::memset(gStatus.XChar, 0, sizeof(XCharRecord) * MAX_CHARS);
    std::memcpy(gStatus.XChar, pData, std::min(uiSize, sizeof(XCharRecord) * MAX_CHARS));
    for (UINT32 i = 0; i < MAX_CHARS; ++i)
        gXStatus.XCharLink[i] = XCharLinks{};
    RestoreCharOrders();
    CharOrders first[MAX_CHARS];
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        first[iSlot] = *CharOrderRecords(iSlot);
        CharRunningOrder(iSlot);
        CharQueuedOrder(iSlot);
        CharQueuedOrderValid(iSlot);
        CharActionUnits(iSlot);
    }
    StoreCharOrders();
    RestoreCharOrders();
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const CharOrders& again = *CharOrderRecords(iSlot);
        if (!SameOrder(again.queued, first[iSlot].queued) ||
            !SameOrder(again.current, first[iSlot].current) ||
            again.standing.iCode != first[iSlot].standing.iCode ||
            again.iLastNonAttack != first[iSlot].iLastNonAttack ||
            !SameTarget(again.lastSpell.target, first[iSlot].lastSpell.target))
            __builtin_trap();
    }
    ResetAllCharOrders();
    return 0;
}
