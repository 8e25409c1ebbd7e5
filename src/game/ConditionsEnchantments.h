#pragma once
// Conditions and timed enchantments of the party's characters: giving,
// shortening and removing them, the worst-condition bookkeeping, the
// immunities of abilities, the rescue from death, the links that bind a
// character's condition to a monster, and the party-wide cures.

#include "platform/Types.h"

struct PCRecord;

inline constexpr UINT32 COND_DRAINED = 1;
inline constexpr UINT32 COND_DISEASED = 2;
inline constexpr UINT32 COND_FATIGUED = 5;
inline constexpr UINT32 COND_POISONED = 7;
inline constexpr UINT32 COND_DARK_SIGHT = 9;
inline constexpr UINT32 COND_DARK_SIGHT_SOURCE = 10;
inline constexpr UINT32 COND_ITEM_BOUND = 11;
inline constexpr UINT32 COND_LIGHT = 12;
inline constexpr UINT32 COND_TURNED = 13;
inline constexpr UINT32 COND_ASLEEP = 15;
inline constexpr UINT32 COND_EXHAUSTED = 17;
inline constexpr UINT32 COND_DEAD = 18;
inline constexpr UINT32 COND_BOUND_TO_MONSTER = 19;

inline constexpr UINT32 ENCH_DAMAGE_SHIELD = 2;
inline constexpr UINT32 ENCH_CONDITION_ABSORB = 5;
inline constexpr UINT32 ENCH_LIGHT = 6;

inline constexpr UINT32 ABILITY_ESCAPE_DEATH = 2;
inline constexpr UINT32 ABILITY_SLEEP_IMMUNE = 3;
inline constexpr UINT32 ABILITY_MIND_IMMUNE = 14;
inline constexpr UINT32 ABILITY_BODY_IMMUNE = 30;

inline constexpr INT32 ITEM_BINDING = 579;
inline constexpr INT32 ITEM_BINDING_WARD = 569;
// PartyItemHolder: the item lies in the party inventory.
inline constexpr INT32 PARTY_INVENTORY_HOLDER = 100;

// Events the character's speech and portrait react to (CharSpeechReacts).
inline constexpr UINT32 SPEECH_WORST_CONDITION = 0;
inline constexpr UINT32 SPEECH_CONDITION_REMOVED = 1;
inline constexpr UINT32 SPEECH_HURT = 2;
inline constexpr UINT32 SPEECH_DEATH = 3;

// Interface bits of the main game screen that show conditions.
inline constexpr UINT32 MGS_DIRTY_CONDITIONS = 0x200000 | 0x8000;

// Game text numbers of a condition's name and of its exclamation.
UINT32 ConditionNameText(UINT32 uiCondition);
UINT32 ConditionExclamationText(UINT32 uiCondition);

bool AddCharCondition(INT32 iSlot, UINT32 uiCondition, UINT32 uiDuration, UINT32 uiPoisonStrength,
                      bool fAltText, bool fMessage);
void RemoveCharCondition(INT32 iSlot, UINT32 uiCondition, bool fMessage);
void ReduceCharCondition(INT32 iSlot, UINT32 uiCondition, UINT32 uiTurns);
void RecalcWorstCondition(INT32 iSlot);
void SetCharEnchantment(INT32 iSlot, UINT32 uiEnchantment, UINT32 uiStrength, UINT32 uiDuration,
                        UINT32 uiPercent);
void ClearCharEnchantment(INT32 iSlot, UINT32 uiEnchantment);
void ReduceCharEnchantment(INT32 iSlot, UINT32 uiEnchantment, UINT32 uiTurns);
bool CharCanAct(INT32 iSlot);
void EscapeDeath(INT32 iSlot);
void SetCharDependence(INT32 iSlot, UINT32 uiLink, INT32 iMonsterID);
UINT8 GetCharDependence(INT32 iSlot, UINT32 uiLink);

void RemovePartyCondition(UINT32 uiCondition);
void CurePartyConditions();
void ClearPartyEnchantments();
// One of the character's timed enchantments is still running.
bool CharEnchantmentRunning(const PCRecord* pPC);
// The character side of a monster leaving: links that name it in the
// current level end (uiDependencyBits: the monster's link bits). True when
// link 0 found a character.
bool ReleaseCharDependencies(INT32 iMonsterID, UINT32 uiDependencyBits);

// ---- monsters (by monster id; an id that is not found changes nothing)
struct MonsterInfoEntry;
// The conditions a monster type cannot have (20 entries padded with 0).
bool MonsterTypeImmuneTo(UINT32 uiType, UINT32 uiCondition);
void AddMonsterCondition(UINT32 uiMonsterID, UINT32 uiCondition, UINT32 uiDuration,
                         UINT32 uiPoisonStrength, const UINT8* pSource, bool fMessage);
void RemoveMonsterCondition(UINT32 uiMonsterID, UINT32 uiCondition);
void ReduceMonsterCondition(UINT32 uiMonsterID, UINT32 uiCondition, UINT32 uiTurns);
void RecalcMonsterWorstCondition(MonsterInfoEntry* pMonster);
void SetMonsterEnchantment(UINT32 uiMonsterID, UINT32 uiEnchantment, UINT32 uiStrength,
                           UINT32 uiDuration, UINT32 uiPercent);
void ClearMonsterEnchantment(UINT32 uiMonsterID, UINT32 uiEnchantment);
void ReduceMonsterEnchantment(UINT32 uiMonsterID, UINT32 uiEnchantment, UINT32 uiTurns);
void CopyCharConditionsToMonster(const PCRecord* pPC, UINT32 uiMonsterID);
void CopyMonsterConditionsToChar(PCRecord* pPC, const MonsterInfoEntry* pMonster);
void RemoveConditionEverywhere(UINT32 uiCondition);
void ClearAllEnchantments();
// One of the monster's timed enchantments is still running.
bool MonsterEnchantmentRunning(const MonsterInfoEntry* pMonster);
// Ends the links that characters hold on a monster that leaves.
void ReleaseDependencies(MonsterInfoEntry* pMonster);
