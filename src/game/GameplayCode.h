#pragma once
// Derived character values and party membership: the recomputation of every
// value that follows from others, load, initiative, attacks, armour class,
// experience and levels, titles, and the functions that put characters into
// the party and take them out.

#include "game/CharacterRecord.h"
#include "platform/Types.h"

// The sound of a fall that hurts the party.
inline constexpr const char* FALL_IMPACT_SOUND = "Data\\Sound\\Misc\\Fall Impact.wav";
inline constexpr UINT32 MAX_LEVEL = 50;
inline constexpr UINT32 HIT_LOCATION_COUNT = 5;
inline constexpr INT32 COMBAT_SKILL_CLOSE = 16;
inline constexpr INT32 COMBAT_SKILL_MISSILE = 17;
inline constexpr INT32 EMPTY_HAND_SKILL = 14;
inline constexpr UINT32 STORY_EVENT_EXPERIENCE = 23;
inline constexpr UINT32 STORY_EVENT_LEVEL_UP = 25;
inline constexpr UINT32 SCRIPT_COMMAND_LEVEL_UP = 40;
inline constexpr UINT32 QUOTE_OVERLOADED = 8;
inline constexpr INT32 NPC_KX42A = 32;

void UpdateCharacterStats(PCRecord* pPC);
bool RecalcCarryCapacity(PCRecord* pPC);
bool CalcCarriedWeight(PCRecord* pPC);
void UpdatePartyStats();
void CalcInitiative(PCRecord* pPC);
UINT32 CalcPhysCombatExperience(const PCRecord* pPC);
void CalcAttacks(PCRecord* pPC);
void CalcArmorClasses(PCRecord* pPC);
void CharStatCategory(PCRecord* pPC);
// The game text of a profession's title at a title index (0..8), 0 for none;
// and the text of a character's current title.
inline constexpr UINT32 TITLE_COUNT = 9;
inline constexpr UINT32 FIRST_TITLE_TEXT = 950;
UINT32 TitleTextNumber(INT32 iProfession, UINT32 uiTitleIndex);
const char16_t* CharTitleText(const PCRecord* pPC);
UINT32 LoadCategoryFor(UINT32 uiTotalLoad, UINT32 uiCapacity);

UINT32 CountActivePartyMembers();
bool AnyPartyMemberActive();
void AddPartyExperience(UINT32 uiAmount, UINT32 uiKind);
void AddCharExperience(PCRecord* pPC, UINT32 uiAmount);
void SetCharacterLevel(PCRecord* pPC, UINT32 uiLevel);
void CalcXPGoal(PCRecord* pPC);
void CheckPartyLevelUps();
bool CharCounterReached(INT32 iSlot);
UINT32 MeanPartyLevel();
float AveragePartyLevel();

INT32 FirstFreePartySlot(INT32 iFirst, INT32 iLimit);
INT32 AddCharacterToParty(const PCRecord* pRecord, INT32 iNPCIndex);
bool RemoveCharacterFromParty(INT32 iSlot, bool fSaveCharData);
// fCharge: the new character's starting items are bought with party gold.
INT32 ReplacePartyCharacter(PCRecord* pMember, const PCRecord* pNew, bool fCharge);
void MakeVoiceDistinct(PCRecord* pPC);
void FallDamage(float flFall);
// The party is lost: the game clock pauses as for a deactivated window, and
// the main game screen ends the game.
void FlagPartyLost();

// The character's possessive word ("his", "her") for messages about it.
const char16_t* CharPossessiveWord(INT32 iSlot);
