#pragma once
// Small lookups on the party and monster records that every combat module
// shares.

#include "game/CharacterRecord.h"
#include "game/ConditionsEnchantments.h"
#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "platform/Types.h"
#include "platform/WideString.h"

#include <cstring>

inline constexpr INT32 PARTY_SLOTS = static_cast<INT32>(MAX_CHARS);

inline bool SlotInRange(INT32 iSlot)
{
    return iSlot >= 0 && iSlot < PARTY_SLOTS;
}

// The character of an occupied slot, else null.
inline PCRecord* OccupiedChar(INT32 iSlot)
{
    if (!SlotInRange(iSlot) || gStatus.Char == nullptr || gStatus.XChar == nullptr)
        return nullptr;
    return gStatus.XChar[iSlot].fOccupied != 0 ? &gStatus.Char[iSlot] : nullptr;
}

inline bool CharHasCondition(const PCRecord* pPC, UINT32 uiCondition)
{
    return uiCondition < CONDITION_COUNT && pPC->uiCondition[uiCondition] != 0;
}

inline bool MonsterHasCondition(const MonsterInfoRecord* pMonster, UINT32 uiCondition)
{
    return uiCondition < CONDITION_COUNT && pMonster->uiCondition[uiCondition] != 0;
}

// Hit points and a worst condition below the bound.
inline bool CharLivesBelow(const PCRecord* pPC, UINT32 uiWorstBound)
{
    return pPC != nullptr && pPC->uiHP > 0 && pPC->uiWorstCondition < uiWorstBound;
}

inline bool MonsterLivesBelow(const MonsterInfoRecord* pMonster, UINT32 uiWorstBound)
{
    return pMonster != nullptr && pMonster->uiHP > 0 && pMonster->uiWorstCondition < uiWorstBound;
}

// The character's name, copied out of its byte-packed record (the field
// sits at an odd offset).
inline WideString CharName(const PCRecord* pPC)
{
    constexpr size_t LENGTH = sizeof(pPC->wszFullName) / sizeof(char16_t);
    char16_t wzName[LENGTH + 1] = {};
    std::memcpy(wzName, pPC->wszFullName, sizeof(pPC->wszFullName));
    return WideString(wzName);
}
