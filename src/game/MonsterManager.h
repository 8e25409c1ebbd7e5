#pragma once
// The monster species record: one entry of Monsters.DBS. Species are read
// from the file one at a time when needed (GameplayDatabase.h).

#include <cstddef>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

inline constexpr UINT32 MONSTER_NAME_LENGTH = 24;
inline constexpr UINT32 MONSTER_NAME_COUNT = 4;
inline constexpr UINT32 MAX_MONSTER_ATTACKS = 3;
inline constexpr UINT32 MONSTER_ATTR_COUNT = 5;
inline constexpr UINT32 MONSTER_DROP_COUNT = 8;

#pragma pack(push, 1)
struct MonsterChum
{
    INT16 sSpecies;
    UINT8 ubChance;
};

struct MonsterAttack
{
    UINT8 fHasAttack;          // 0
    UINT8 ubWeaponName;        // 1
    UINT8 ubType;              // 2
    UINT8 ubExtraRange;        // 3
    UINT8 ubBaseToHit;         // 4
    UINT8 ubSpecialAttack[16]; // 5
    UINT16 usAttackModes;      // 21
    Dice Damage;               // 23
    UINT8 ubSpecialStrength;   // 27
    INT8 bHitSound;            // 28
    INT8 bMissile;             // 29: -1 none
    UINT8 ubReserved30[4];     // 30
};

struct MonsterDrop
{
    UINT8 fTable; // the entry names an item table rather than an item
    INT16 fPresent;
    UINT16 usItem; // item or table number
    UINT8 ubChance;
    Dice Count;
};

struct MonsterDBRecord
{
    WCHAR16 zName[MONSTER_NAME_LENGTH];              // 0
    WCHAR16 zNamePlural[MONSTER_NAME_LENGTH];        // 48
    WCHAR16 zGenericName[MONSTER_NAME_LENGTH];       // 96
    WCHAR16 zGenericNamePlural[MONSTER_NAME_LENGTH]; // 144
    UINT8 fCanOpenDoors;                             // 192
    Dice NumberAppearing;                            // 193
    MonsterChum Chums[2];                            // 197
    UINT8 ubType;                                    // 203
    UINT8 ubSex;                                     // 204
    UINT8 ubNPCIndex;                                // 205: 250 none
    INT8 bStaminaRegen;                              // 206
    UINT8 ubDamageAbsorption;                        // 207
    UINT8 ubFlags;                                   // 208
    UINT8 ubAttributes[MONSTER_ATTR_COUNT];          // 209
    Dice HitPoints;                                  // 214
    Dice Stamina;                                    // 218
    UINT8 ubActionChance[5];                         // 222
    UINT8 ubGroupAttack;                             // 227
    UINT8 ubInitiative;                              // 228
    UINT8 ubSwingsPerAttack;                         // 229
    UINT8 ubAttacksPerRound;                         // 230
    MonsterAttack Attack[MAX_MONSTER_ATTACKS];       // 231
    UINT8 ubSpells[10];                              // 333
    UINT8 ubStrikeChance[5];                         // 343
    UINT8 ubGroupAttackRecycle;                      // 348
    INT8 bNaturalAC;                                 // 349
    UINT8 ubBodyType;                                // 350
    UINT8 ubLocationChance[7];                       // 351
    INT8 bLocationAC[7];                             // 358
    INT8 bDamageModifier[9];                         // 365
    UINT8 ubResistance[6];                           // 374
    INT8 bHPRegen;                                   // 380
    UINT8 ubReserved381[4];                          // 381
    UINT32 uiComputedXP;                             // 385
    UINT8 ubReserved389[2];                          // 389
    UINT16 usDBIndex;                                // 391
    char zGraphicsFile[48];                          // 393
    UINT8 fRanged;                                   // 441
    float flCombatMoveRate;                          // 442
    UINT8 fImmuneToInstantDeath;                     // 446
    UINT8 ubBehaviour;                               // 447
    UINT8 ubMorale;                                  // 448
    INT16 sPreviousDBIndex;                          // 449
    UINT8 ubReserved451[48];                         // 451
    MonsterDrop Drop[MONSTER_DROP_COUNT];            // 499
    Dice Gold;                                       // 579
    UINT8 fCanChangeTargets;                         // 583
    UINT8 ubCamouflage;                              // 584
    UINT8 fNeutralNoRetreat;                         // 585
    UINT8 fNotAttackable;                            // 586
    UINT8 ubReserved587[4];                          // 587
    UINT8 ubLevel;                                   // 591
    UINT8 ubEncounterLevel[3];                       // 592
    INT32 iLoadCost;                                 // 595
    INT32 iLoadCostQuality;                          // 599
    INT32 iHostileRange;                             // 603
    INT32 iAlliedFaction;                            // 607
    INT32 iBodyMaterial;                             // 611
    UINT8 fDeleted;                                  // 615
    UINT8 fSignificantKill;                          // 616
    UINT8 ubReserved617;                             // 617
    UINT8 fStartsUnborn;                             // 618
    UINT32 uiFixedXP;                                // 619
    INT32 iSpellPower;                               // 623
    UINT8 ubReserved627[36];                         // 627
};
#pragma pack(pop)

static_assert(sizeof(MonsterAttack) == 34);
static_assert(offsetof(MonsterAttack, usAttackModes) == 21);
static_assert(offsetof(MonsterAttack, bMissile) == 29);
static_assert(sizeof(MonsterDrop) == 10);
static_assert(sizeof(MonsterDBRecord) == 663);
static_assert(offsetof(MonsterDBRecord, zNamePlural) == 48);
static_assert(offsetof(MonsterDBRecord, zGenericName) == 96);
static_assert(offsetof(MonsterDBRecord, zGenericNamePlural) == 144);
static_assert(offsetof(MonsterDBRecord, NumberAppearing) == 193);
static_assert(offsetof(MonsterDBRecord, ubType) == 203);
static_assert(offsetof(MonsterDBRecord, Attack) == 231);
static_assert(offsetof(MonsterDBRecord, ubSpells) == 333);
static_assert(offsetof(MonsterDBRecord, bHPRegen) == 380);
static_assert(offsetof(MonsterDBRecord, usDBIndex) == 391);
static_assert(offsetof(MonsterDBRecord, zGraphicsFile) == 393);
static_assert(offsetof(MonsterDBRecord, flCombatMoveRate) == 442);
static_assert(offsetof(MonsterDBRecord, sPreviousDBIndex) == 449);
static_assert(offsetof(MonsterDBRecord, Drop) == 499);
static_assert(offsetof(MonsterDBRecord, Gold) == 579);
static_assert(offsetof(MonsterDBRecord, ubLevel) == 591);
static_assert(offsetof(MonsterDBRecord, iBodyMaterial) == 611);
static_assert(offsetof(MonsterDBRecord, fDeleted) == 615);
static_assert(offsetof(MonsterDBRecord, uiFixedXP) == 619);
static_assert(offsetof(MonsterDBRecord, ubReserved627) == 627);

inline constexpr UINT32 MONSTER_DB_RECORD_SIZE = sizeof(MonsterDBRecord);

// ---- monster lists
// The monster carries the dependency bit of the link (link 1 also tells its
// group).
void MarkMonsterDependency(INT32 iMonsterID, UINT32 uiLink);
