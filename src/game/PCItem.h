#pragma once
// The item database record: one entry of Items.DBS, held in gpItemDB and
// indexed by item number. The item instance (PCItem) is in CharacterRecord.h.

#include <cstddef>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

inline constexpr UINT32 ITEM_NAME_LENGTH = 30;
inline constexpr UINT32 ITEM_SPECIAL_ATTACK_COUNT = 16;
inline constexpr UINT32 ITEM_RESISTANCE_COUNT = 6;

#pragma pack(push, 1)
struct ItemRequirement
{
    INT8 bIndex; // -1 none
    UINT8 ubMinimum;
};

struct ItemBonus
{
    INT8 bIndex; // -1 none
    INT8 bAmount;
};

struct ItemDBRecord
{
    WCHAR16 zName[ITEM_NAME_LENGTH];                  // 0
    INT16 sEarlierNumber;                             // 60
    UINT8 ubType;                                     // 62: 0 to 25
    UINT16 usSubtype;                                 // 63
    UINT8 ubFlags;                                    // 65
    UINT8 ubUseType;                                  // 66
    UINT8 ubReserved67[3];                            // 67
    INT8 bSkill;                                      // 70: -1 none
    UINT8 ubExtraRange;                               // 71
    INT8 bInitiativeModifier;                         // 72
    INT8 bToHitModifier;                              // 73
    Dice Damage;                                      // 74
    UINT16 usAttackModes;                             // 78
    UINT8 ubSpecialAttack[ITEM_SPECIAL_ATTACK_COUNT]; // 80
    UINT8 ubSpecialStrength;                          // 96
    INT8 bDoubleDamageAgainst;                        // 97: -1 none
    INT8 bArmorModifier;                              // 98
    UINT8 ubSpellNumber;                              // 99
    UINT8 ubPower;                                    // 100
    UINT8 ubReserved101;                              // 101
    UINT8 ubMultiKind;                                // 102: 0 to 4
    Dice CountDice;                                   // 103
    UINT8 ubMaxPerSlot;                               // 107
    INT8 bHPRegen;                                    // 108
    INT8 bStaminaRegen;                               // 109
    INT8 bSPRegen;                                    // 110
    UINT8 ubResistance[ITEM_RESISTANCE_COUNT];        // 111
    UINT8 ubArmorWeightClass;                         // 117
    UINT16 usProfessionMask;                          // 118
    UINT32 uiRaceMask;                                // 120
    UINT8 ubGender;                                   // 124: 3 anyone
    ItemRequirement AttributeRequirement[2];          // 125
    ItemRequirement SkillRequirement[2];              // 129
    UINT8 ubComplexity;                               // 133
    INT32 iValue;                                     // 134
    UINT16 usWeight;                                  // 138: tenths
    UINT8 fCursed;                                    // 140
    char zModelName[32];                              // 141
    INT32 iExtraSwings;                               // 173
    ItemBonus SkillBonus;                             // 177
    ItemBonus AttributeBonus;                         // 179
    INT32 iReserved181;                               // 181
    INT32 iMergeSourceA;                              // 185
    INT32 iMergeSourceB;                              // 189
    INT32 iHitSound;                                  // 193
    INT32 iImpactSound;                               // 197
    INT8 bMergeSkill;                                 // 201
    UINT8 ubMergeSkillMinimum;                        // 202
    UINT8 fDeleted;                                   // 203
    INT8 bMissileType;                                // 204
    char zCursorImage[24];                            // 205
    char zUseSound[40];                               // 229
};
#pragma pack(pop)

static_assert(sizeof(ItemDBRecord) == 269);
static_assert(offsetof(ItemDBRecord, ubType) == 62);
static_assert(offsetof(ItemDBRecord, usSubtype) == 63);
static_assert(offsetof(ItemDBRecord, Damage) == 74);
static_assert(offsetof(ItemDBRecord, ubSpecialAttack) == 80);
static_assert(offsetof(ItemDBRecord, ubMultiKind) == 102);
static_assert(offsetof(ItemDBRecord, CountDice) == 103);
static_assert(offsetof(ItemDBRecord, ubMaxPerSlot) == 107);
static_assert(offsetof(ItemDBRecord, usProfessionMask) == 118);
static_assert(offsetof(ItemDBRecord, uiRaceMask) == 120);
static_assert(offsetof(ItemDBRecord, AttributeRequirement) == 125);
static_assert(offsetof(ItemDBRecord, iValue) == 134);
static_assert(offsetof(ItemDBRecord, usWeight) == 138);
static_assert(offsetof(ItemDBRecord, zModelName) == 141);
static_assert(offsetof(ItemDBRecord, iExtraSwings) == 173);
static_assert(offsetof(ItemDBRecord, SkillBonus) == 177);
static_assert(offsetof(ItemDBRecord, iMergeSourceA) == 185);
static_assert(offsetof(ItemDBRecord, iHitSound) == 193);
static_assert(offsetof(ItemDBRecord, iImpactSound) == 197);
static_assert(offsetof(ItemDBRecord, fDeleted) == 203);
static_assert(offsetof(ItemDBRecord, zCursorImage) == 205);
static_assert(offsetof(ItemDBRecord, zUseSound) == 229);

inline constexpr UINT32 ITEM_DB_RECORD_SIZE = sizeof(ItemDBRecord);
