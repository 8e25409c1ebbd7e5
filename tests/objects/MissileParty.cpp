/*
 * Sets up the global gStatus with slot 2 occupied at 10 of 10 HP; TearDownParty frees the arrays
 * and clears their pointers afterwards.
 */
#include "MissileParty.h"

#include <cstring>

#include "game/GameplayInit.h"

namespace missiletest
{
constexpr INT32 MEMBER = 2;

void SetUpParty()
{
    gStatus.Char = nullptr;
    gStatus.XChar = nullptr;
    AllocateStatusChars(&gStatus);
    gStatus.XChar[MEMBER].fOccupied = 1;
    gStatus.Char[MEMBER].uiHP = 10;
    gStatus.Char[MEMBER].uiHPMax = 10;
}

void TearDownParty()
{
    FreeStatusChars(&gStatus);
    gStatus.Char = nullptr;
    gStatus.XChar = nullptr;
}
} // namespace missiletest
