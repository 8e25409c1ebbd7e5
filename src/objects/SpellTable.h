#pragma once
// The spell table: one fixed record per spell number, read once at game start
// from "Data\Databases\SpellTables.dbs" and read in place by everything that
// needs a spell's cost, level, realm, target kind, range, effect or sound;
// with the few accessors that interpret single fields.

#include <cstddef>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

// The spell numbers the game addresses (the character book holds fewer).
inline constexpr UINT32 SPELL_TABLE_COUNT = 150;
inline constexpr UINT32 SPELL_RECORD_SIZE = 447;
inline constexpr size_t SPELL_EFFECT_NAME_SIZE = 64;
inline constexpr size_t SPELL_NAME_LENGTH = 66;
inline constexpr size_t SPELL_SOUND_NAME_SIZE = 116;

#pragma pack(push, 1)
struct SpellTableRecord
{
    UINT8 ubReserved0[68];                     // 0: not read
    INT32 iDurationPerLevel;                   // 68
    UINT8 fList3;                              // 72
    INT32 iSPCost;                             // 73
    INT32 iDurationBase;                       // 77
    Dice AmountDice;                           // 81
    UINT8 fLearnable;                          // 85
    INT32 iLevel;                              // 86
    UINT8 fList1;                              // 90
    char acEffectName[SPELL_EFFECT_NAME_SIZE]; // 91
    WCHAR16 awcName[SPELL_NAME_LENGTH];        // 155
    UINT8 fList2;                              // 287
    UINT8 fList4;                              // 288
    float flAreaBase;                          // 289
    UINT8 ubReserved293;                       // 293
    UINT8 fMonsterCastable;                    // 294
    float flAreaPerLevel;                      // 295
    INT32 iPowerMode;                          // 299
    INT32 iRangeCategory;                      // 303
    INT32 iRealm;                              // 307
    INT32 iTargetKind;                         // 311
    INT32 uiSpellUsableWhen;                   // 315
    UINT8 fMissile;                            // 319
    INT32 iMissileType;                        // 320
    UINT8 fWaitForVisuals;                     // 324
    UINT8 ubReserved325[6];                    // 325
    char acSoundName[SPELL_SOUND_NAME_SIZE];   // 331
};
#pragma pack(pop)

static_assert(sizeof(Dice) == 4);
static_assert(sizeof(SpellTableRecord) == SPELL_RECORD_SIZE);
static_assert(offsetof(SpellTableRecord, iDurationPerLevel) == 68);
static_assert(offsetof(SpellTableRecord, iSPCost) == 73);
static_assert(offsetof(SpellTableRecord, AmountDice) == 81);
static_assert(offsetof(SpellTableRecord, iLevel) == 86);
static_assert(offsetof(SpellTableRecord, acEffectName) == 91);
static_assert(offsetof(SpellTableRecord, awcName) == 155);
static_assert(offsetof(SpellTableRecord, flAreaBase) == 289);
static_assert(offsetof(SpellTableRecord, flAreaPerLevel) == 295);
static_assert(offsetof(SpellTableRecord, iRangeCategory) == 303);
static_assert(offsetof(SpellTableRecord, iTargetKind) == 311);
static_assert(offsetof(SpellTableRecord, fMissile) == 319);
static_assert(offsetof(SpellTableRecord, iMissileType) == 320);
static_assert(offsetof(SpellTableRecord, fWaitForVisuals) == 324);
static_assert(offsetof(SpellTableRecord, acSoundName) == 331);

extern SpellTableRecord* s_pSpellTable;
extern UINT32 s_uiSpellCount;

bool LoadSpellTables();
void FreeSpellTables();
// The record of a spell number, null for a number outside the table.
const SpellTableRecord* SpellTableEntry(INT32 iSpell);

INT32 GetSpellTableKind(INT32 iSpell, bool fFriendly);
INT32 GetSpellTableTier(INT32 iSpell);
INT32 SpellLevelToTier(INT32 iLevel);
bool IsSpellWithoutPowerDice(INT32 iSpell);
bool SpellCanBackfire(INT32 iSpell);
