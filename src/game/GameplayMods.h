#pragma once
// The stat modifiers of characters: the per-character modifier records and
// their totals.

#include "platform/Types.h"

struct PCRecord;

// Rebuilds the character's total modifier record.
void RebuildTotalMods(PCRecord* pPC);
// Rebuilds the equipment modifiers, the totals and the values that follow.
void UpdateCharacterMods(PCRecord* pPC);
// Rebuilds the condition modifiers, the totals and the values that follow.
void UpdateCharacterConditionMods(PCRecord* pPC);
// The party's light state is looked at again (a light condition or
// enchantment changed).
void FlagPartyLightRecheck();
