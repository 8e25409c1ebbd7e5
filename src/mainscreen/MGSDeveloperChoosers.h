#pragma once
// The list boxes of the developer commands: each is the main screen's modal
// dialog, and its close callback acts on the chosen row (a cancelled list
// does nothing).

#include "platform/Types.h"

// The spell-effect test's kinds, in the order the type chooser lists them.
inline constexpr INT32 DEV_SPELL_TEST_FLASH = 0;
inline constexpr INT32 DEV_SPELL_TEST_EXPLOSION = 1;
inline constexpr INT32 DEV_SPELL_TEST_TARGET = 2;
inline constexpr INT32 DEV_SPELL_TEST_CONE = 3;
// The game slots of the slot choosers, saved as "Slot 1" .. "Slot 10".
inline constexpr INT32 DEV_GAME_SLOTS = 10;

// The behaviour script for the group of the monster.
void MGSDevChooseMonsterScript(UINT32 uiMonsterID);
void MGSDevChooseSong();
void MGSDevChooseLevel();
void MGSDevShowTriggerVariables();
void MGSDevChooseSpellTestType();
void MGSDevChooseSpellTestSpell();
void MGSDevChooseLoadSlot();
void MGSDevChooseSaveSlot();

INT32 MGSDevSpellTestType();
INT32 MGSDevSpellTestSpell();
// The save name of a game slot ("Slot %d").
void MGSDevSlotSaveName(INT32 iSlot, char* zName, UINT32 uiCapacity);
void MGSResetDeveloperChoosers();
