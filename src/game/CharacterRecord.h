#pragma once
// The character record (PCRecord), its per-slot companion (XCharRecord) and
// the small records they are built of: the item instance (PCItem) and the
// modifier record. Saved games, character files and "CHAR" chunks store
// these byte for byte, so every offset below is a file format. Fields at
// odd offsets are unaligned: copy them out (memcpy or by value), never take
// a pointer or reference to one.

#include <cstddef>

#include "game/UtilityFunctions.h"
#include "platform/Types.h"

// ---- counts and vocabularies -------------------------------------------
inline constexpr UINT32 MAX_CHARS = 8;
inline constexpr UINT32 PROF_COUNT = 15;
inline constexpr UINT32 PC_RACE_COUNT = 11;
inline constexpr UINT32 RACE_COUNT = 16;
inline constexpr UINT32 NUM_RPC_RACES = 5;
inline constexpr UINT32 ATTR_COUNT = 7;
inline constexpr UINT32 SKILL_COUNT = 41;
inline constexpr UINT32 REALM_COUNT = 6;
inline constexpr UINT32 CONDITION_COUNT = 20;
inline constexpr UINT32 ENCHANTMENT_COUNT = 8;
inline constexpr UINT32 DEPEND_COND_COUNT = 2;
inline constexpr UINT32 SLOT_COUNT = 12;
inline constexpr UINT32 MAX_CARRY_ITEM_SLOTS = 8;
inline constexpr UINT32 HAND_COUNT = 2;
inline constexpr UINT32 SPELL_COUNT = 114;
inline constexpr UINT32 MONSTER_SPECIES_SLOTS = 1000;

// A condition or enchantment duration that never runs out.
inline constexpr UINT32 DURATION_LASTING = 9999;

inline constexpr UINT32 HOLDS_NOTHING = 0;
inline constexpr UINT32 HOLDS_WEAPON = 1;
inline constexpr UINT32 HOLDS_SHIELD = 2;
inline constexpr UINT32 HOLDS_AMMO = 3;

inline constexpr INT32 GENDER_MALE = 0;
inline constexpr INT32 GENDER_FEMALE = 1;

#pragma pack(push, 1)

// ---- item instance -------------------------------------------------------
// An empty record is all zero with iItemNo BAD_INDEX.
struct PCItem
{
    INT32 iItemNo;
    UINT8 ubCount;
    UINT8 ubCharges;
    UINT8 fIdentified;
    UINT8 fSpellKnown;
    UINT8 fExamined;
    UINT8 ubReactionFlags;
    UINT8 fCurseLifted;
    UINT8 fCurseKnown;
};

// ---- modifier record -----------------------------------------------------
// 103 bytes of additive modifiers; bytes 0..99 are single-byte values whose
// meaning belongs to the stat-modifier rules.
inline constexpr UINT32 MOD_BYTE_COUNT = 100;
struct ModifierRecord
{
    UINT8 ubMod[MOD_BYTE_COUNT];
    UINT16 usMod100;
    UINT8 ubMod102;
};

// ---- character sub-records -----------------------------------------------
struct AttributeRecord
{
    UINT32 uiBase;
    UINT32 uiCurrent;
    UINT32 uiLost;
    UINT8 ubReserved[8];
};

struct SkillRecord
{
    UINT8 fUsable;
    UINT8 fEnabledNow;
    UINT32 uiBase;
    UINT32 uiCurrent;
    UINT32 uiAttributeAverage;
    UINT32 uiSuccesses;
    UINT8 fRaised;
    UINT8 fUsed;
    UINT8 ubReserved[18];
};

// The same shape as a monster's enchantment record.
struct EnchantmentRecord
{
    UINT32 uiStrength;
    UINT16 usBonusPercent;
    UINT16 usPool;
    UINT32 uiDuration;
};

struct ResistanceRecord
{
    INT32 iBase;
    INT32 iCurrent;
    UINT8 ubReserved[8];
};

struct HandRecord
{
    UINT32 uiHolds;
    UINT8 fCanAttack;
    INT32 iWeaponSkill;
    INT32 iCombatSkill;
    UINT32 uiSkillRating;
    INT32 iToHitBase;
    UINT32 uiAttacks;
    UINT32 uiSwings;
    INT32 iInitiativeBonus;
    INT32 iToHitBonus;
    INT32 iToHitBonus2;
    INT32 iDamageBonus;
    Dice UnarmedDamage;
    UINT16 usAttackModes;
    UINT8 ubSpecialChance[16];
    UINT8 ubReserved[24];
};

struct DependencyRecord
{
    INT32 iLevel;
    INT32 iMonsterID;
    UINT8 fActive;
    UINT8 ubReserved[8];
};

// The position and view of a remembered place (as the party camera stores
// it: 15 floats).
struct PlaceView
{
    float flValue[15];
};

// ---- the character record --------------------------------------------------
struct PCRecord
{
    UINT32 uiVersion;
    UINT8 fInParty;
    char16_t wszName[10];
    char16_t wszFullName[40];
    INT32 iProfession;
    INT32 iFirstProfession;
    INT32 iRace;
    INT32 iGender;
    INT32 iPortrait;
    INT32 iAppearanceState;
    INT32 iPersonality;
    INT32 iVoice;
    UINT32 uiExpLevel;
    UINT32 uiProfessionLevel[20];
    UINT32 uiTitleIndex;
    UINT32 uiDebtLevel;
    AttributeRecord Attribute[9];
    INT32 iAttributeDebt;
    SkillRecord Skill[56];
    UINT32 uiExperience;
    UINT32 uiExpGoal;
    UINT32 uiExpLevelStart;
    UINT32 uiMonstersKilled;
    UINT32 uiTimesDied;
    UINT32 uiCondition[25];
    EnchantmentRecord Enchantment[13];
    UINT32 uiWorstCondition;
    UINT32 uiTopEnchantment;
    UINT32 uiPoisonStrength;
    UINT32 uiHPMax;
    UINT32 uiHP;
    INT32 iHPMaxAdjust;
    UINT32 uiStaminaMax;
    UINT32 uiStamina;
    UINT32 uiStaminaDrain;
    INT32 iSPMax[8];
    INT32 iSPLeft[8];
    UINT32 uiItemCreationTimer;
    float flHPRegenRate;
    float flHPRegenAccum;
    float flStaminaRegenRate;
    float flStaminaRegenAccum;
    float SPRegen[8][2]; // per realm: rate, accumulator
    UINT32 uiCarriedWeight;
    UINT32 uiPartyLoadShare;
    UINT32 uiTotalLoad;
    UINT32 uiCarryCapacity;
    UINT32 uiLoadCategory;
    INT32 iSpellStatus[SPELL_COUNT];
    UINT8 ubReserved3477[200];
    UINT32 uiRealmSpellCount[8];
    INT32 iSPMaxHighest;
    INT32 iInitiative;
    INT32 iArmorClassBase;
    INT32 iArmorClass;
    INT32 iACComponent[13];
    INT32 iLocationAC[6];
    UINT32 uiDamageAbsorption;
    ResistanceRecord Resistance[8];
    PCItem EquippedItem[17];
    PCItem CarriedItem[24];
    HandRecord Hand[4];
    UINT8 fDualWield;
    UINT8 ubMonstersMet[MONSTER_SPECIES_SLOTS];
    UINT32 uiFatigueLevel;
    ModifierRecord ConditionMods;
    ModifierRecord EquipmentMods;
    ModifierRecord TotalMods;
    PlaceView RememberedPlace;
    INT32 iRememberedPlaceLevel;
    DependencyRecord Dependency[4];
    UINT8 fHeavyLoadWarned;
    UINT8 ubSpellPicks[4];
    UINT8 ubSpellPicksAny;
    UINT8 fPlaceRemembered;
};

// ---- the per-slot companion record ---------------------------------------
// The three item links are 4-byte placeholders (null / not null); the live
// pointers are kept in gXStatus.XCharLink (GameplayInit.h). The combat rules
// own the meaning of the action and target blocks; this record fixes only
// their places and widths.
inline constexpr UINT32 TARGET_RECORD_SIZE = 32;

struct XCharRecord
{
    UINT8 fOccupied;
    INT32 iAction;
    INT32 iActionParam;
    INT32 iActionParam2;
    UINT8 ubReserved13[8];
    INT32 iActionItemKind;
    UINT32 pActionItem;
    UINT8 ActionTarget[TARGET_RECORD_SIZE];
    INT32 iActionState[3];
    UINT32 pActionItem2;
    UINT8 PreviousTarget[TARGET_RECORD_SIZE];
    UINT8 CombatActionBlock[52];
    INT32 iItemUseRecord;
    UINT32 pItemUse;
    UINT8 ItemUseTarget[TARGET_RECORD_SIZE];
    INT32 iItemUseNumber;
    UINT8 ubItemSlotType;
    INT16 sItemSlotIndex;
    UINT8 ubCombatActionKind;
    UINT8 ubReserved209[32];
    INT32 iColour;
    UINT8 ubItemFlag;
    float flMoveFatigue;
    INT32 iNPCIndex;
    UINT8 ubNPCFlag;
    INT32 iQuoteState;
    UINT8 fLevelUpQuiet;
    UINT8 fMeleeAction;
    UINT8 ubTargetFlag;
};

#pragma pack(pop)

static_assert(sizeof(PCItem) == 12);
static_assert(sizeof(ModifierRecord) == 103);
static_assert(sizeof(AttributeRecord) == 20);
static_assert(sizeof(SkillRecord) == 38);
static_assert(sizeof(EnchantmentRecord) == 12);
static_assert(sizeof(ResistanceRecord) == 16);
static_assert(sizeof(HandRecord) == 91);
static_assert(offsetof(HandRecord, ubSpecialChance) == 51);
static_assert(sizeof(DependencyRecord) == 17);
static_assert(sizeof(PlaceView) == 60);

static_assert(sizeof(PCRecord) == 6242);
static_assert(offsetof(PCRecord, fInParty) == 4);
static_assert(offsetof(PCRecord, wszFullName) == 25);
static_assert(offsetof(PCRecord, iProfession) == 105);
static_assert(offsetof(PCRecord, iGender) == 117);
static_assert(offsetof(PCRecord, uiExpLevel) == 137);
static_assert(offsetof(PCRecord, Attribute) == 229);
static_assert(offsetof(PCRecord, Skill) == 413);
static_assert(offsetof(PCRecord, uiExperience) == 2541);
static_assert(offsetof(PCRecord, uiCondition) == 2561);
static_assert(offsetof(PCRecord, Enchantment) == 2661);
static_assert(offsetof(PCRecord, uiWorstCondition) == 2817);
static_assert(offsetof(PCRecord, uiHPMax) == 2829);
static_assert(offsetof(PCRecord, uiHP) == 2833);
static_assert(offsetof(PCRecord, iSPLeft) == 2885);
static_assert(offsetof(PCRecord, SPRegen) == 2937);
static_assert(offsetof(PCRecord, iSpellStatus) == 3021);
static_assert(offsetof(PCRecord, uiRealmSpellCount) == 3677);
static_assert(offsetof(PCRecord, Resistance) == 3805);
static_assert(offsetof(PCRecord, EquippedItem) == 3933);
static_assert(offsetof(PCRecord, CarriedItem) == 4137);
static_assert(offsetof(PCRecord, Hand) == 4425);
static_assert(offsetof(PCRecord, ubMonstersMet) == 4790);
static_assert(offsetof(PCRecord, ConditionMods) == 5794);
static_assert(offsetof(PCRecord, TotalMods) == 6000);
static_assert(offsetof(PCRecord, RememberedPlace) == 6103);
static_assert(offsetof(PCRecord, Dependency) == 6167);
static_assert(offsetof(PCRecord, fPlaceRemembered) == 6241);

static_assert(sizeof(XCharRecord) == 262);
static_assert(offsetof(XCharRecord, pActionItem) == 25);
static_assert(offsetof(XCharRecord, pActionItem2) == 73);
static_assert(offsetof(XCharRecord, CombatActionBlock) == 109);
static_assert(offsetof(XCharRecord, pItemUse) == 165);
static_assert(offsetof(XCharRecord, ubItemSlotType) == 205);
static_assert(offsetof(XCharRecord, ubCombatActionKind) == 208);
static_assert(offsetof(XCharRecord, iColour) == 241);
static_assert(offsetof(XCharRecord, iNPCIndex) == 250);
static_assert(offsetof(XCharRecord, fLevelUpQuiet) == 259);
static_assert(offsetof(XCharRecord, ubTargetFlag) == 261);

// An empty item instance (item BAD_INDEX, every other byte 0).
void ClearPCItemRecord(PCItem* pItem);
inline bool PCItemIsEmpty(const PCItem& item)
{
    return item.iItemNo == BAD_INDEX;
}

// Slot tests on the live gStatus (GameplayInit.h): fCHAR_OCCUPIED, fCHAR_NPC
// and VALID_CHAR, and the record access every rule module uses.
bool CharOccupied(INT32 iSlot); // fCHAR_OCCUPIED
bool CharIsNPC(INT32 iSlot);    // fCHAR_NPC
bool ValidChar(INT32 iSlot);    // VALID_CHAR
PCRecord* PartyPC(INT32 iSlot); // null for a slot outside 0..7 or no block
XCharRecord* PartyXChar(INT32 iSlot);

// A record ready for creation: all zero, the choices not made (-1) and
// level 1.
void InitBlankCharacter(PCRecord* pPC);
