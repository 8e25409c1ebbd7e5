/*
 * Bounds-checked access to the live party records in gStatus, plus the blank state of items and
 * characters. The slot tests go through PartyPC or PartyXChar, so a bad slot or a missing block
 * gives false.
 */
#include "game/CharacterRecord.h"

#include <cstring>

#include "game/GameplayInit.h"

void ClearPCItemRecord(PCItem* pItem)
{
    std::memset(pItem, 0, sizeof(*pItem));
    pItem->iItemNo = BAD_INDEX;
}

PCRecord* PartyPC(INT32 iSlot)
{
    if (gStatus.Char == nullptr || iSlot < 0 || iSlot >= INT32(MAX_CHARS))
    {
        return nullptr;
    }
    return &gStatus.Char[iSlot];
}

XCharRecord* PartyXChar(INT32 iSlot)
{
    if (gStatus.XChar == nullptr || iSlot < 0 || iSlot >= INT32(MAX_CHARS))
    {
        return nullptr;
    }
    return &gStatus.XChar[iSlot];
}

bool CharOccupied(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    return pXChar != nullptr && pXChar->fOccupied != 0;
}

bool CharIsNPC(INT32 iSlot)
{
    const XCharRecord* pXChar = PartyXChar(iSlot);
    // Occupancy is not tested here, and index 0 counts as an NPC too.
    return pXChar != nullptr && pXChar->iNPCIndex != -1;
}

bool ValidChar(INT32 iSlot)
{
    const PCRecord* pPC = PartyPC(iSlot);
    return pPC != nullptr && CharOccupied(iSlot) && pPC->fInParty != 0;
}

void InitBlankCharacter(PCRecord* pPC)
{
    std::memset(pPC, 0, sizeof(*pPC));
    // Zeroing alone would read as a choice made: 0 is GENDER_MALE, for one.
    pPC->iProfession = -1;
    pPC->iRace = -1;
    pPC->iGender = -1;
    pPC->iPortrait = -1;
    pPC->iAppearanceState = -1;
    pPC->iPersonality = -1;
    pPC->uiExpLevel = 1;
}
