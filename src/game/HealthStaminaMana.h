#pragma once
// The three pools of a party character - hit points, stamina and spell
// points per realm: their maximums, damage, fatigue, healing, draining,
// death and fainting, the stamina cost of combat actions and the searches
// for the weakest party member.

#include <vector>

#include "game/CharacterRecord.h"
#include "platform/Types.h"

struct Dice;

inline constexpr UINT32 LOAD_CATEGORY_COUNT = 5;
inline constexpr UINT32 KILL_ENTRY_CHARACTER = 1;
inline constexpr UINT32 KILL_ENTRY_MONSTER = 3;
inline constexpr UINT32 QUOTE_HEAVY_LOAD = 4;
inline constexpr UINT32 QUOTE_VOLUME_FULL = 127;
inline constexpr UINT32 ABILITY_DAMAGE_ABSORPTION = 29;
inline constexpr const char* CHARACTER_DEAD_SOUND = "Data\\Sound\\Misc\\CharacterDead.wav";

#pragma pack(push, 1)
// One creature an attack killed.
struct KillEntry
{
    INT32 iKind; // KILL_ENTRY_CHARACTER or KILL_ENTRY_MONSTER
    INT32 iSlot; // party slot of a character
    UINT8 ubReserved[8];
    char16_t wzName[46]; // monster name
};
#pragma pack(pop)
static_assert(sizeof(KillEntry) == 108);

inline constexpr UINT32 REPORT_CONDITION_COUNT = 21;
// The condition entry of a report that notes a drain happened.
inline constexpr UINT32 REPORT_DRAIN_NOTE = 1;

// What one attack did, counted for its summary line: the wound routines and
// the special hit effects add to it, combat prints it.
struct AttackReport
{
    UINT32 uiDamage = 0;
    UINT32 uiHits = 0; // every wound, and every blow that did no harm
    UINT32 uiConditionCount[REPORT_CONDITION_COUNT] = {};
    std::vector<KillEntry> kills;
    UINT32 uiHitPointsDrained = 0;
    UINT32 uiStaminaDrained = 0;
    UINT32 uiSpellPointsDrained = 0;
    UINT32 uiHealed = 0; // what the attacker's life-draining weapon gave back
    UINT8 fActive = 0;
    UINT8 fMissileDeflected = 0;
    // The target the report is about: the kind, party slot and monster id
    // of a combat target.
    INT32 iTargetType = 0;
    INT32 iTargetChar = BAD_INDEX;
    INT32 iTargetMonsterID = BAD_INDEX;

    void AddCharacterKill(INT32 iSlot);
    void AddMonsterKill(const char16_t* wzName);
    void Clear() { *this = AttackReport{}; }
};

void RecalcCharMaxHP(PCRecord* pPC);
void RecalcCharStamina(PCRecord* pPC);
void RecalcCharSpellPoints(PCRecord* pPC);
INT32 ComputeSpellPoints(PCRecord* pPC);
INT32 GetCharSPLeft(const PCRecord* pPC, UINT32 uiRealm);
INT32 TotalCharSPLeft(const PCRecord* pPC);
INT32 TotalCharSPMax(const PCRecord* pPC);
UINT32 FatigueLevelFor(UINT32 uiStamina, UINT32 uiStaminaMax);
UINT32 LoadCategoryPenalty(UINT32 uiCategory);

void WoundParty(const Dice* pDice, AttackReport* pResult, bool fMessage);
UINT32 WoundCharacter(INT32 iSlot, UINT32 uiDamage, bool fPoison, bool fMessage, bool fAltMessage,
                      AttackReport* pResult, bool fAltMessage2);
void CharacterDies(INT32 iSlot);
void HealParty(const Dice* pDice);
UINT32 HealCharacter(INT32 iSlot, UINT32 uiAmount, bool fMessage);
void RestorePartyFully();
void RestoreCharFully(INT32 iSlot);
void FatigueCharacter(INT32 iSlot, UINT32 uiAmount, bool fScale, AttackReport* pResult);
void RestorePartyStamina(const Dice* pDice);
void RestoreCharStamina(INT32 iSlot, UINT32 uiAmount, bool fMessage);
UINT32 CharActionFatigueCost(INT32 iSlot, INT32 iAction);
void SpendCharSP(INT32 iSlot, UINT32 uiRealm, UINT32 uiAmount);
void RestoreCharRealmSP(INT32 iSlot, UINT32 uiRealm, UINT32 uiAmount);
void DrainPartySP(UINT32 uiAmount, bool fMessage);
void DrainCharSP(INT32 iSlot, UINT32 uiAmount, bool fMessage);
void DrainCharRealmSP(INT32 iSlot, UINT32 uiRealm, UINT32 uiAmount, bool fMessage);
void DrainCharHitPoints(INT32 iSlot, UINT32 uiAmount, bool fMessage);
void RestoreCharSPSpread(INT32 iSlot, UINT32 uiAmount);
void RestorePartySP(INT32 iAmount);
INT32 SpellAdjustedLevel(UINT32 uiSpell, INT32 iValue);
INT32 WeakestHPMember();
INT32 WeakestSPMember();
PCRecord* LowestResistance4Member();

// ---- the pools of monsters
struct MonsterInfoEntry;
struct Vector3;
void WoundMonstersInRadius(const Vector3& centre, float flRadius, const Dice* pDice,
                           const UINT8* pSource, AttackReport* pResult);
UINT32 WoundMonster(MonsterInfoEntry* pMonster, UINT32 uiDamage, const UINT8* pSource, bool fPoison,
                    bool fMessage, bool fAltMessage, AttackReport* pResult, bool fAltMessage2);
void MonsterHitReaction(MonsterInfoEntry* pMonster, const UINT8* pSource, bool fPoison);
void HealMonster(MonsterInfoEntry* pMonster, UINT32 uiAmount, bool fMessage);
void FatigueMonster(MonsterInfoEntry* pMonster, UINT32 uiAmount, AttackReport* pResult);
void RestoreMonsterStamina(MonsterInfoEntry* pMonster, UINT32 uiAmount, bool fMessage);
UINT32 MonsterActionFatigueCost(const MonsterInfoEntry* pMonster);
