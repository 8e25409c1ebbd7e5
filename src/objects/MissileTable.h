#pragma once
// The missile table: one fixed record per missile type, read once at game
// start from "Data\Databases\MissileTables.dbs" and read in place by the
// missile launchers, the hit resolution and the spell casts.

#include <cstddef>

#include "platform/Types.h"

inline constexpr size_t MISSILE_NAME_SIZE = 64;
inline constexpr size_t MISSILE_CAST_BYTES = 16;
inline constexpr UINT32 MISSILE_RECORD_SIZE = 485;
// Row of the rocket, which explodes as a spell when it ends.
inline constexpr INT32 MISSILE_TYPE_ROCKET = 35;

#pragma pack(push, 1)
struct MissileTableRecord
{
    UINT8 ubReserved0[256];                         // 0: not read
    char acMissileName[MISSILE_NAME_SIZE];          // 256: the definition's name
    INT32 iAmountWord;                              // 320
    INT32 iHitValue;                                // 324
    UINT8 ubReserved328[8];                         // 328
    INT32 iCastValue;                               // 336
    UINT8 fSpellMissile;                            // 340
    UINT8 abCastBytes[MISSILE_CAST_BYTES];          // 341
    INT32 iSoundValue;                              // 357
    UINT8 ubReserved361[MISSILE_RECORD_SIZE - 361]; // 361
};
#pragma pack(pop)

static_assert(sizeof(MissileTableRecord) == MISSILE_RECORD_SIZE);
static_assert(offsetof(MissileTableRecord, acMissileName) == 256);
static_assert(offsetof(MissileTableRecord, iAmountWord) == 320);
static_assert(offsetof(MissileTableRecord, iHitValue) == 324);
static_assert(offsetof(MissileTableRecord, iCastValue) == 336);
static_assert(offsetof(MissileTableRecord, fSpellMissile) == 340);
static_assert(offsetof(MissileTableRecord, abCastBytes) == 341);
static_assert(offsetof(MissileTableRecord, iSoundValue) == 357);

extern MissileTableRecord* s_pMissileTable;
extern UINT32 s_uiMissileCount;

bool LoadMissileTables();
void FreeMissileTables();
// The record of a missile type, null for a type outside the table.
const MissileTableRecord* MissileTableEntry(INT32 iType);
