#pragma once
// Class and race abilities: the whole actions some abilities are.

#include "platform/Types.h"

// Ability 18: the character makes its item (at a rest once its timer has
// run out).
void CreateAbilityItem(INT32 iSlot);
