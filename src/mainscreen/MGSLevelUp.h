#pragma once
// The two small button rows on the party portraits: a level-up button on
// the portrait of every member who may gain a level (outside combat), which
// opens the character screen for the level-up, and in the wide-view layouts
// a condition button on each tucked-in portrait, showing the member's worst
// condition or strongest enchantment, whose held press shows the member's
// condition pop-up.

#include "platform/Types.h"

void MGSCreateLevelUpButtons();
void MGSDestroyLevelUpButtons();
void MGSCreateConditionButtons();
void MGSDestroyConditionButtons();
void MGSUpdateLevelUpButtons();
void MGSUpdateLevelUpRegions();
void MGSHideLevelUpButtons();
void MGSRedrawLevelUpButton(INT32 iSlot);
void MGSRedrawLevelUpPanel();
void MGSShowConditionButtons(bool fShow);
void MGSUpdateConditionButtons();

// For the screen's tests: the button of a slot is shown, the slot whose
// level-up button is held, and what a condition button shows (kind 255
// nothing, 0 a condition, 1 an enchantment; the number).
bool MGSLevelUpButtonShown(INT32 iSlot);
INT32 MGSLevelUpChar();
bool MGSConditionButtonShown(INT32 iSlot);
UINT8 MGSConditionButtonKind(INT32 iSlot);
UINT32 MGSConditionButtonNumber(INT32 iSlot);
