#pragma once
// The monster records: the species record (one entry of Monsters.DBS, read
// one at a time when needed, GameplayDatabase.h) and the record of a monster
// in play, with the monster lists, the monster life cycle and the lookups.
//
// MonsterInfoRecord is the 1061-byte image that saved games store and level
// scripts read by offset; its three pointer fields are 4-byte placeholders
// (0 or 1). The live links sit beside the image in MonsterInfoEntry, which
// the lists hold.

#include <cstddef>
#include <cstring>

#include "game/CharacterRecord.h"
#include "game/GameplayInit.h"
#include "game/UtilityFunctions.h"
#include "platform/Lists.h"
#include "platform/Types.h"
#include "platform/WideString.h"
#include "services/MonsterCycles.h"
#include "services/Vector3.h"
#include "sr/srAssert.h"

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

// ---- species values the combat rules read from the reserved block at 451
// (a database without them reads zeros). One byte each.
inline constexpr UINT32 SPECIES_OFFSET_MOVEMENT_KIND = 451; // 4 sight bonus by level, 12 sees blind
inline constexpr UINT32 SPECIES_OFFSET_HEARING = 452;       // percent added to the hearing roll
inline constexpr UINT32 SPECIES_OFFSET_SIGHT = 453; // sight value, as a member's attribute 6
inline constexpr UINT32 SPECIES_OFFSET_NO_MONSTER_ATTACKS = 454;

inline UINT8 SpeciesReservedByte(const MonsterDBRecord* pSpecies, UINT32 uiOffset)
{
    return pSpecies->ubReserved451[uiOffset - offsetof(MonsterDBRecord, ubReserved451)];
}
inline UINT8 SpeciesMovementKind(const MonsterDBRecord* pSpecies)
{
    return SpeciesReservedByte(pSpecies, SPECIES_OFFSET_MOVEMENT_KIND);
}
inline UINT8 SpeciesHearing(const MonsterDBRecord* pSpecies)
{
    return SpeciesReservedByte(pSpecies, SPECIES_OFFSET_HEARING);
}
inline UINT8 SpeciesSight(const MonsterDBRecord* pSpecies)
{
    return SpeciesReservedByte(pSpecies, SPECIES_OFFSET_SIGHT);
}
inline bool SpeciesAttacksMonsters(const MonsterDBRecord* pSpecies)
{
    return SpeciesReservedByte(pSpecies, SPECIES_OFFSET_NO_MONSTER_ATTACKS) == 0;
}
// The attack's range category (0 melee .. 3 extreme).
inline INT32 SpeciesAttackRange(const MonsterDBRecord* pSpecies, UINT32 uiAttack)
{
    return pSpecies->Attack[uiAttack].ubExtraRange;
}

// ---- monster lists
// The monster carries the dependency bit of the link (link 1 also tells its
// group).
void MarkMonsterDependency(INT32 iMonsterID, UINT32 uiLink);
// ---- the monster in play ----------------------------------------------------
inline constexpr UINT32 MONSTER_SPELL_EFFECTS = 12;
inline constexpr UINT32 SOURCE_RECORD_SIZE = 52;
inline constexpr UINT32 MONSTER_TARGET_RECORD_SIZE = 32;
inline constexpr UINT32 MONSTER_COMBAT_RECORD_SIZE = 339;
// Active-effect entries of the combat record: nine, then six.
inline constexpr UINT32 MONSTER_COMBAT_EFFECT_ENTRIES = 15;

inline constexpr UINT8 DISP_NEUTRAL = 0;
inline constexpr UINT8 DISP_HOSTILE = 1;
inline constexpr UINT8 DISP_FRIENDLY = 2;

inline constexpr UINT32 AWARE_NONE = 0;
inline constexpr UINT32 AWARE_NOTICED = 1;
inline constexpr UINT32 AWARE_IN_COMBAT = 2;

inline constexpr INT32 SUMMONED_NONE = 0;
inline constexpr INT32 SUMMONED_FOR_PARTY = 1;
inline constexpr INT32 SUMMONED_BY_MONSTER = 2;

#pragma pack(push, 1)
// The monster's sight of the party (48 bytes); the sight rules own it. The
// bytes are those of a visibility record about another monster.
struct MonsterPartySight
{
    UINT8 ubReserved0[4];
    UINT8 fSeesParty;    // 4: the record's byte 650; seen state 0..2
    UINT8 fTraceClear;   // 5
    UINT8 fMissileLine;  // 6
    UINT8 fTraceNoWall;  // 7
    INT32 iTimeSeen;     // 8: game seconds
    float vTargetEye[3]; // 12: the camera when sighted
    float vOwnEye[3];    // 24
    UINT8 fSpellLine;    // 36
    UINT8 fSighted;      // 37
    UINT8 fLineOfSight;  // 38
    UINT8 ubReserved39[9];
};

// The party's view of the monster (48 bytes; its seen state is fSeenByParty,
// byte 589). The sight rules own it.
struct MonsterPartyView
{
    UINT8 fWithinViewingDistance; // 0
    UINT8 fTraceClear;            // 1
    UINT8 fTraceNoWall;           // 2
    UINT8 fSighted;               // 3
    UINT32 uiTimeSighted;         // 4: game seconds
    float vMonsterEye[3];         // 8
    float vCameraAt[3];           // 20
    UINT8 fBoxMode;               // 32
    UINT8 fLineClear;             // 33
    UINT8 ubReserved34[14];
};

// The monster's awareness of the party (49 bytes).
struct MonsterAwareness
{
    UINT8 ubReserved0[4];
    UINT8 ubState; // 4: AWARE_*
    UINT8 ubReserved5[7];
    INT32 iTimeChanged; // 12
    float vFirst[3];    // 16
    float vSecond[3];   // 28
    UINT8 ubFlag;       // 40
    UINT8 ubReserved41[8];
};

struct MonsterInfoRecord
{
    UINT32 uiMonsterID;                                  // 0: never 0
    UINT32 uiGroupID;                                    // 4: 0 none
    UINT32 uiSpecies;                                    // 8
    UINT32 p3DSlot;                                      // 12: placeholder of p3D
    UINT32 pCombatSlot;                                  // 16: placeholder of pCombat
    UINT8 fActive;                                       // 20
    UINT8 fInCombat;                                     // 21
    UINT8 ubDisposition;                                 // 22
    float vPosition[3];                                  // 23
    float flHeading;                                     // 35
    UINT32 uiHPMax;                                      // 39
    UINT32 uiHP;                                         // 43
    UINT32 uiStaminaMax;                                 // 47
    UINT32 uiStamina;                                    // 51
    float vNoisePosition[3];                             // 55
    INT32 iNoiseKind;                                    // 67
    float flRegen[4];                                    // 71
    UINT32 uiCondition[CONDITION_COUNT];                 // 87
    EnchantmentRecord Enchantment[ENCHANTMENT_COUNT];    // 167
    UINT32 uiWorstCondition;                             // 263
    UINT32 uiConditionStrength;                          // 267
    SpellEffectEntry SpellEffect[MONSTER_SPELL_EFFECTS]; // 271
    ModifierRecord bMods;                                // 475
    UINT32 uiFatigueLevel;                               // 578
    UINT8 ubAITimer;                                     // 582
    UINT8 ubAttribute[MONSTER_ATTR_COUNT];               // 583
    UINT8 ubDependencyBits;                              // 588
    UINT8 fSeenByParty;                                  // 589
    UINT8 fMotionless;                                   // 590
    float flSize;                                        // 591: -1 until computed
    UINT8 fDiedAtCombatEnd;                              // 595
    UINT8 ubAIState;                                     // 596
    UINT8 ubMoveFlags;                                   // 597
    MonsterPartyView PartyView;                          // 598
    MonsterPartySight PartySight;                        // 646
    UINT32 plsVisMonToMonSlot;                           // 694: placeholder
    UINT8 Target[MONSTER_TARGET_RECORD_SIZE];            // 698
    INT32 iSummoned;                                     // 730
    UINT8 ubSpellFlag;                                   // 734
    UINT8 fMissileReleased;                              // 735
    UINT8 fSpellReleased;                                // 736
    INT32 iCombatAction;                                 // 737: -1 none
    INT32 iActionParam;                                  // 741
    UINT8 ActionData[8];                                 // 745
    INT32 iNPCNode;                                      // 753
    INT32 iNoiseLoudness;                                // 757
    INT32 iSpellPowerBonus;                              // 761
    INT32 iMoveMode;                                     // 765
    UINT8 ubSkin;                                        // 769
    UINT8 ubTimeCounter[2];                              // 770
    UINT8 Killer[SOURCE_RECORD_SIZE];                    // 772
    float vPrevPosition[3];                              // 824
    INT32 iMasterID;                                     // 836: -1 none
    MonsterAwareness Awareness;                          // 840
    UINT8 ubPlacementFlags[4];                           // 889
    UINT8 fShootsMissiles;                               // 893: set by the combat rules
    UINT8 fCastsSpells;                                  // 894: set by the combat rules
    INT32 iNoiseMargin;                                  // 895: of the noise it holds
    UINT8 fDeaf;                                         // 899: its script made it deaf
    UINT8 ubReserved900[161];                            // 900
};
#pragma pack(pop)

static_assert(sizeof(MonsterPartySight) == 48);
static_assert(offsetof(MonsterPartySight, iTimeSeen) == 8);
static_assert(offsetof(MonsterPartySight, vOwnEye) == 24);
static_assert(offsetof(MonsterPartySight, fSpellLine) == 36);
static_assert(offsetof(MonsterPartySight, fLineOfSight) == 38);
static_assert(sizeof(MonsterPartyView) == 48);
static_assert(offsetof(MonsterPartyView, uiTimeSighted) == 4);
static_assert(offsetof(MonsterPartyView, vCameraAt) == 20);
static_assert(offsetof(MonsterPartyView, fLineClear) == 33);
static_assert(sizeof(MonsterAwareness) == 49);
static_assert(offsetof(MonsterAwareness, iTimeChanged) == 12);
static_assert(offsetof(MonsterAwareness, vSecond) == 28);
static_assert(offsetof(MonsterAwareness, ubFlag) == 40);

static_assert(sizeof(MonsterInfoRecord) == 1061);
static_assert(offsetof(MonsterInfoRecord, p3DSlot) == 12);
static_assert(offsetof(MonsterInfoRecord, pCombatSlot) == 16);
static_assert(offsetof(MonsterInfoRecord, fActive) == 20);
static_assert(offsetof(MonsterInfoRecord, ubDisposition) == 22);
static_assert(offsetof(MonsterInfoRecord, vPosition) == 23);
static_assert(offsetof(MonsterInfoRecord, flHeading) == 35);
static_assert(offsetof(MonsterInfoRecord, uiHPMax) == 39);
static_assert(offsetof(MonsterInfoRecord, uiStamina) == 51);
static_assert(offsetof(MonsterInfoRecord, vNoisePosition) == 55);
static_assert(offsetof(MonsterInfoRecord, flRegen) == 71);
static_assert(offsetof(MonsterInfoRecord, uiCondition) == 87);
static_assert(offsetof(MonsterInfoRecord, Enchantment) == 167);
static_assert(offsetof(MonsterInfoRecord, uiWorstCondition) == 263);
static_assert(offsetof(MonsterInfoRecord, uiConditionStrength) == 267);
static_assert(offsetof(MonsterInfoRecord, SpellEffect) == 271);
static_assert(offsetof(MonsterInfoRecord, bMods) == 475);
static_assert(offsetof(MonsterInfoRecord, uiFatigueLevel) == 578);
static_assert(offsetof(MonsterInfoRecord, ubAttribute) == 583);
static_assert(offsetof(MonsterInfoRecord, ubDependencyBits) == 588);
static_assert(offsetof(MonsterInfoRecord, flSize) == 591);
static_assert(offsetof(MonsterInfoRecord, ubMoveFlags) == 597);
static_assert(offsetof(MonsterInfoRecord, PartyView) == 598);
static_assert(offsetof(MonsterInfoRecord, PartySight) == 646);
static_assert(offsetof(MonsterInfoRecord, PartySight) + offsetof(MonsterPartySight, fSeesParty) ==
              650);
static_assert(offsetof(MonsterInfoRecord, plsVisMonToMonSlot) == 694);
static_assert(offsetof(MonsterInfoRecord, Target) == 698);
static_assert(offsetof(MonsterInfoRecord, iSummoned) == 730);
static_assert(offsetof(MonsterInfoRecord, iCombatAction) == 737);
static_assert(offsetof(MonsterInfoRecord, iNPCNode) == 753);
static_assert(offsetof(MonsterInfoRecord, iMoveMode) == 765);
static_assert(offsetof(MonsterInfoRecord, ubSkin) == 769);
static_assert(offsetof(MonsterInfoRecord, Killer) == 772);
static_assert(offsetof(MonsterInfoRecord, vPrevPosition) == 824);
static_assert(offsetof(MonsterInfoRecord, iMasterID) == 836);
static_assert(offsetof(MonsterInfoRecord, Awareness) == 840);
static_assert(offsetof(MonsterInfoRecord, ubPlacementFlags) == 889);
static_assert(offsetof(MonsterInfoRecord, fShootsMissiles) == 893);
static_assert(offsetof(MonsterInfoRecord, iNoiseMargin) == 895);
static_assert(offsetof(MonsterInfoRecord, ubReserved900) == 900);

inline constexpr UINT32 MONSTER_INFO_RECORD_SIZE = sizeof(MonsterInfoRecord);

// The look-about byte of the monster AI: the first byte of the reserved tail
// (a script's LOOKABOUT frequency; nonzero: the monster looks about when idle).
inline constexpr UINT32 MONSTER_OFFSET_LOOK_ABOUT = 900;
inline UINT8& MonsterLookAbout(MonsterInfoRecord* pMonster)
{
    return pMonster
        ->ubReserved900[MONSTER_OFFSET_LOOK_ABOUT - offsetof(MonsterInfoRecord, ubReserved900)];
}

// The magic's bytes of the reserved tail: the charm strength (signed byte,
// 0 not charmed) and the id of the creature the monster summoned (0 none;
// ids are never 0, so a tail saved before these existed reads as none).
inline constexpr UINT32 MONSTER_OFFSET_CHARM = 901;
inline constexpr UINT32 MONSTER_OFFSET_SUMMONED_ID = 902;
inline INT8 MonsterCharmStrength(const MonsterInfoRecord* pMonster)
{
    return INT8(
        pMonster->ubReserved900[MONSTER_OFFSET_CHARM - offsetof(MonsterInfoRecord, ubReserved900)]);
}
inline void SetMonsterCharmStrength(MonsterInfoRecord* pMonster, INT8 bStrength)
{
    pMonster->ubReserved900[MONSTER_OFFSET_CHARM - offsetof(MonsterInfoRecord, ubReserved900)] =
        UINT8(bStrength);
}
inline UINT32 MonsterSummonedID(const MonsterInfoRecord* pMonster)
{
    UINT32 uiID = 0;
    std::memcpy(&uiID,
                pMonster->ubReserved900 +
                    (MONSTER_OFFSET_SUMMONED_ID - offsetof(MonsterInfoRecord, ubReserved900)),
                sizeof(uiID));
    return uiID;
}
inline void SetMonsterSummonedID(MonsterInfoRecord* pMonster, UINT32 uiID)
{
    std::memcpy(pMonster->ubReserved900 +
                    (MONSTER_OFFSET_SUMMONED_ID - offsetof(MonsterInfoRecord, ubReserved900)),
                &uiID, sizeof(uiID));
}

class Monster; // the 3D monster object of the animated world objects

// The combat code's record of a monster in combat; this module only
// allocates and frees it.
struct MonsterCombatRecord
{
    UINT8 ubData[MONSTER_COMBAT_RECORD_SIZE];
};

// A monster in play: the stored image and, beside it, the links its
// placeholders stand for.
struct MonsterInfoEntry : MonsterInfoRecord
{
    Monster* p3D = nullptr;
    MonsterCombatRecord* pCombat = nullptr;
    PList* plsVisMonToMon = nullptr;
};

// ---- stored forms and derived values -----------------------------------------
// The stored image of a monster (MONSTER_INFO_RECORD_SIZE bytes); each
// placeholder says whether its link exists.
void StoreMonsterInfoRecord(const MonsterInfoEntry* pMonster, UINT8* pImage);
// Reads a stored image of uiSize bytes into pMonster, which is cleared first,
// so a shorter image leaves zeros in the tail. The run-time links (3D object,
// combat record, active and in-combat bytes, sight list) are cleared. Refused
// with a debug line: an image longer than the record, a monster id of 0, a
// species outside the database, a worst condition outside the conditions.
bool LoadMonsterInfoRecord(const UINT8* pImage, UINT32 uiSize, MonsterInfoEntry* pMonster);

UINT32 MonsterXPValue(const MonsterDBRecord* pSpecies);
float MonsterMoveSpeed(const MonsterInfoEntry* pMonster);
void ConvertMonsterAttribute(MonsterInfoEntry* pMonster);
// One effective attribute (0..4) from the species value and the modifiers.
UINT8 MonsterAttributeValue(const MonsterDBRecord* pSpecies, const MonsterInfoRecord* pMonster,
                            UINT32 uiMonsterAttribute);
// The size of a monster's 3D object from its hit points within the species'
// range and the object's scale range (min or max 0: the object's own scale).
float ComputeMonsterSize(const MonsterDBRecord* pSpecies, UINT32 uiHPMax, float flMinScale,
                         float flMaxScale, float flOwnScale);

// ---- the monster lists ----------------------------------------------------------
// A list index: 0..9999 a position in the live list, 10000 + position in the
// unborn list. Indexes change when an earlier monster leaves; ids never do.
inline constexpr UINT32 UNBORN_INDEX_BASE = 10000;
inline constexpr UINT32 UNBORN_INDEX_END = 20000;

// Cycles of the 3D monster object (services/MonsterCycles.h); -1 none.
inline constexpr INT32 CYCLE_NONE = -1;
const char* MonsterCycleName(INT32 iCycle); // "" for -1

// Flag bits of the 3D monster object.
inline constexpr UINT32 MONSTER3D_SCRIPT_CONTROLLED = 0x20;
inline constexpr UINT32 MONSTER3D_REMOVE_NOW = 0x40;
inline constexpr UINT32 MONSTER3D_SPICE_CHECKED = 0x80;
inline constexpr UINT32 MONSTER3D_FADING = 0x100;
inline constexpr UINT32 MONSTER3D_REMOVE = 0x200;
inline constexpr UINT32 MONSTER3D_CAN_OPEN_DOORS = 0x10000000;
inline constexpr UINT32 MONSTER3D_HAS_TARGET = 0x20000000;
inline constexpr INT32 MONSTER3D_DEAD_FLAGS = 0x200000;

inline constexpr float MONSTER_DEATH_FADE_SECONDS = 5.0f;
inline constexpr UINT16 SPECIES_NAMED_AFTER_MEMBER = 397;
inline constexpr UINT8 MONSTER_FLAG_IS_NPC = 0x01;
inline constexpr UINT8 MONSTER_FLAG_AUTO_IDENTIFIED = 0x10;
inline constexpr UINT8 NPC_INDEX_NONE = 250;
inline constexpr INT32 MOVE_MODE_HELD = 1;

struct MonsterGroupEntry;

// A broken invariant reported with the expression text the rules name.
#define MONSTER_ASSERT(condition, text)                                                            \
    ((condition) ? (void)0 : srAssertFail(text, __FILE__, __LINE__, nullptr))

bool InitMonsterLists();
bool ReleaseMonsterLists();
UINT32 MonsterIndex(INT32 iLine, const char* zFile, UINT32 uiMonsterID, bool fAssert);
MonsterInfoEntry* MonsterInfo(UINT32 uiMonsterListIndex);
MonsterInfoEntry* MonsterInfoFromID(INT32 iLine, const char* zFile, UINT32 uiMonsterID,
                                    bool fAssert);
MonsterInfoEntry* NextMonsterInfo(bool fRestart);
MonsterDBRecord* MonsterDBFromSpecies(UINT32 uiMonsterSpecies);
MonsterDBRecord* MonsterDBFromInfo(const MonsterInfoRecord* pMonster);
MonsterDBRecord* MonsterDBFromID(UINT32 uiMonsterID);
Monster* Monster3DFromID(INT32 iMonsterID);
MonsterInfoEntry* FindMonsterOfSpecies(UINT32 uiSpecies);
MonsterInfoEntry* NearestMonster(const Vector3& point, float flMaxDistance);
INT32 MonsterPositionIndex(const MonsterInfoEntry* pMonster);
INT32 SpeciesLoadCost(UINT32 uiSpecies);
// True when the monster is in the unborn list.
bool MonsterIsUnborn(const MonsterInfoEntry* pMonster);

MonsterInfoEntry* CreateMonster(MonsterGroupEntry* pGroup, MonsterDBRecord* pSpecies,
                                const Vector3& position);
bool RemoveMonster(UINT32 uiMonsterListIndex, bool fDestroy);
void DestroyUngroupedMonsters();

void PlaceMonster(MonsterInfoEntry* pMonster);
void ActivateMonster(MonsterInfoEntry* pMonster, INT32 iMode);
void DeactivateMonster(MonsterInfoEntry* pMonster);
void MonsterBirth(MonsterInfoEntry* pMonster);

void MonsterEntersCombat(MonsterInfoEntry* pMonster);
void MonsterLeavesCombat(MonsterInfoEntry* pMonster);
void StopMonsterAction(MonsterInfoEntry* pMonster);
void SetMonsterMoveMode(MonsterInfoEntry* pMonster, INT32 iMode);
void MonsterInfoSetMotionless(MonsterInfoEntry* pMonster, bool fMotionless);

void MonsterStartsDying(MonsterInfoEntry* pMonster, bool fMessage);
void AwardMonsterKill(MonsterInfoEntry* pMonster, bool fMessage);
void MonstersStartDying();
// The species-knowledge states of gStatus.iSpeciesKilled: a species killed
// becomes known (its experience value shown) once a fight ends with
// experience earned.
inline constexpr INT32 SPECIES_KILLED = 1;
inline constexpr INT32 SPECIES_KILLED_AND_AWARDED = 2;
void MarkKilledSpeciesKnown();
void MonsterDies();

bool StartMonsterCycle(MonsterInfoEntry* pMonster, INT32 iCycle, INT32 iBehaviour);
void ShowMonsterWounds(MonsterInfoEntry* pMonster);

WideString MonsterName(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                       bool fPlural);
WideString MonsterHPText(const MonsterInfoEntry* pMonster);
void IdentifyMonsterGroups();
void RerollMonsterStats();
void ResetMonsterMovesAfterCombat();
