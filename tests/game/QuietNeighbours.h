#pragma once
// Answers of the neighbouring subsystems for rule tests that do not look at
// them: no combat under way (changes allowed, the first hand's swing), spells
// castable from items with the caster's own figure, faction tests passing,
// no main-screen subscreen open, portraits awake.

#include "fixtures/ServiceFakes.h"

namespace gametest
{
inline void AnswerQuietly(fixtures::ServiceFakes& fakes)
{
    fakes.combat.onCombatAllowsChanges = [] { return true; };
    fakes.combat.onCurrentSwingSlot = [](INT32) { return 6; };
    fakes.combat.onCurrentSwingAttackMode = [](INT32) { return -1; };
    fakes.combat.onCanCastItemSpell = [](INT32, UINT32, UINT32, bool) { return true; };
    fakes.combat.onAdjustCastChance = [](INT32, INT32 iChance) { return iChance; };
    fakes.combat.onSpellSourceSlot = [](INT32 iSlot) { return iSlot; };
    fakes.combat.onSpellLevel = [](UINT32) { return 1u; };
    fakes.combat.onSpellRealm = [](UINT32) { return -1; };
    fakes.combat.onSpellRangeCategory = [](UINT32) { return -1; };
    fakes.combat.onSpellName = [](UINT32) { return u""; };
    fakes.combat.onSpellHasValidTarget = [](INT32, UINT32, const PCItem*) { return true; };
    fakes.combat.onSpellUsableNow = [](INT32, UINT32) { return true; };
    fakes.combat.onFactionFlag = [](UINT32) { return true; };
    fakes.mainScreen.onMGSNoSubscreenOpen = [] { return true; };
    fakes.conversation.onPortraitExpression = [](INT32) { return 1; };
}
} // namespace gametest
