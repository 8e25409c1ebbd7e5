#pragma once
// The sounds of combat: one attack sound per weapon sound class and one
// impact sound per weapon sound class and struck material, named by the
// text table "Data\Databases\HitSounds.txt" and played from
// "Data\Sound\Combat". A sound started with the wait flag holds the combat
// step until it has ended.

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct CharCombatRecord;
struct HandRecord;
struct MonsterAttack;
struct PCRecord;

inline constexpr UINT32 WPNSND_NUM_WEAPONS = 38;
inline constexpr UINT32 WPNSND_NUM_IMPACTS = 28;
inline constexpr UINT32 MATSND_NUM_SOUNDS = 12;
// The weapon sound class of an empty hand, and the material of a bare spot.
inline constexpr INT32 WPNSND_EMPTY_HAND = 9;
inline constexpr INT32 MATSND_NONE = 0;
// The impact of an out-of-range row or column.
inline constexpr const char* PLAIN_HIT_SOUND = "HIT";
inline constexpr const char* HIT_SOUNDS_PATH = "Data\\Databases\\HitSounds.txt";

// Plays "Data\Sound\Combat\<name>.wav" (uiVariants above 1: a random one
// of <name>1 .. <name>N); iVolume 0 or below plays at the default volume,
// else scaled by the player's sound volume. The sound id or -1. A missing
// file is logged and plays nothing.
INT32 CombatSound(const char* zName, UINT32 uiVariants, bool fWait, INT32 iVolume);

// Reads both tables from HIT_SOUNDS_PATH; false when it cannot be opened.
// Format errors go to the assertion routine and the line is skipped.
bool LoadHitSounds();
void FreeHitSounds();

// The impact sound of a row and column: the cell, else row 0's cell of the
// column; PLAIN_HIT_SOUND outside the table.
const char* HitSoundName(INT32 iRow, INT32 iColumn);
// The attack sound of a weapon sound class, null outside 0..37 or empty.
const char* AttackSoundName(INT32 iClass);

// The item that covers a member's hit location 0..4 (-1 none).
INT32 PCItemInACSlot(const PCRecord* pPC, UINT32 uiLocation);
// The material column of what a blow struck at a location.
INT32 TargetMaterial(const Target* pTarget, UINT32 uiLocation);

// The swing or release of one hand of a member; iMode is not used.
void PlayHandAttackSound(const CharCombatRecord* pCombatChar, const HandRecord* pHand, INT32 iMode,
                         bool fWait, INT32 iVolume);
// The impact of a member's blow, of a missile of a weapon sound class and of
// a monster attack; each waits for its sound.
void MakePCHitSound(INT32 iSlot, const HandRecord* pHand, const Target* pTarget,
                    UINT32 uiLocation, INT32 iVolume);
void PlayMissileHitSound(INT32 iSoundRow, const Target* pTarget, UINT32 uiLocation,
                         INT32 iVolume);
void PlayMonsterHitSound(const MonsterAttack* pAttack, const Target* pTarget, UINT32 uiLocation,
                         INT32 iVolume);
// The impact of a row on a target (the block's sound).
void PlayImpactSound(INT32 iRow, INT32 iColumn, INT32 iVolume);
