#pragma once
// The special abilities professions and races grant.

#include "platform/Types.h"

struct PCRecord;

// Whether the character has the ability (0..31).
bool CharHasAbility(const PCRecord* pPC, UINT32 uiAbility);
// The ability's value scaled by the level of the class that grants it.
float ScaleByClassLevel(const PCRecord* pPC, UINT32 uiAbility, float flValue);
