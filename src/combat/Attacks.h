#pragma once
// Weapon attacks of party members: which hand attacks and in which mode, the
// to-hit, penetration and damage of a swing, the defender's armour class and
// shield block, difficulty scaling of every chance, and the swing-by-swing
// resolution of a hand attack. Chances are integer percentages against a
// d100 roll (1..100, success at or below); divisions truncate toward zero.

#include <vector>

#include "combat/Formation.h"
#include "combat/SourceTarget.h"
#include "game/AttackResult.h"
#include "game/HealthStaminaMana.h"
#include "game/UtilityFunctions.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct MonsterDBRecord;
struct PCRecord;
struct CharCombatRecord;

inline constexpr INT32 ATTACK_MODE_COUNT = 9;
inline constexpr INT32 ATTACK_MODE_MELEE = 3;
inline constexpr UINT32 CHAR_HIT_LOCATIONS = 5;
inline constexpr UINT32 MONSTER_HIT_LOCATIONS = 7;
inline constexpr UINT32 MONSTER_BODY_TYPES = 6;
// The outcome of a swing, also its per-hand best result.
inline constexpr UINT32 SWING_TRIED = 1;
inline constexpr UINT32 SWING_HIT = 2;
inline constexpr UINT32 SWING_PENETRATED = 3;
inline constexpr UINT32 SWING_DAMAGED = 4;
inline constexpr UINT32 SWING_EXTRA_DICE = 5;

// ---- hands and attack modes -----------------------------------------------------------
bool CharHandCanAttack(INT32 iSlot, UINT32 uiHand);
bool CharHasAttackHand(INT32 iSlot);
// The hand with the most attacks (ties: the faster weapon), -1 none.
INT32 BestAttackHand(INT32 iSlot);
INT32 FirstAttackHand(INT32 iSlot);
void PrepareCharAttackHands(INT32 iSlot);
void PrepareCharAttacks(INT32 iSlot);
UINT32 HandAttackCount(INT32 iSlot, UINT32 uiHand);
// Set bit (Random(9) mod k) of the k set bits among bits 0..8.
INT32 ChooseAttackMode(UINT16 fsAttackModes);
INT32 CharChooseHandAttackMode(const PCRecord* pPC, UINT32 uiHand);
INT32 AttackModeMod(bool fPenetration, INT32 iMode);
INT32 AttackCycleFallback(INT32 iCycle);
INT32 ReduceAttackCycle(INT32 iCycle);
bool CharWillTurnToFace(INT32 iSlot);
// A defending monster attacked from the side turns to face its attacker:
// always at its first try in the round, then less likely at each.
bool MonsterWillTurnToFace(MonsterInfoEntry* pMonster);
bool CharCanGroupAttack(INT32 iSlot);
bool CanSpecialAttack(INT32 iSlot);
void GetHandDamageDice(const PCRecord* pPC, UINT32 uiHand, Dice* pDice);
INT32 GetHandDamageBonus(const PCRecord* pPC, UINT32 uiHand);
// The range category of a hand's weapon (0, 1 close; 2 and up ranged; -1 the
// hand cannot attack).
INT32 CharHandRange(const PCRecord* pPC, UINT32 uiHand);

// ---- difficulty -----------------------------------------------------------------------------
void DifficultyScale(INT32 iChar, INT32* piValue);
void MonsterDifficultyScale(const MonsterInfoEntry* pMonster, INT32* piValue);

// ---- the defender ---------------------------------------------------------------------------
INT32 CalcTargetArmourClass(const Target* pTarget, INT32 iMode);
INT32 CalcLocationArmourClass(const Target* pTarget, INT32 iMode, UINT32 uiLocation);
INT32 ArmourModifiers(const Target* pTarget, INT32 iMode);
bool BlockedForSpecialReason(INT32 iSoundRow, const Target* pTarget, INT32 iRoll, INT32 iChance,
                             UINT8 ubPalette);
INT32 ReduceCharPhysicalDamage(PCRecord* pPC, INT32 iDamage);
INT32 ReduceMonsterPhysicalDamage(const MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                  INT32 iDamage);
// The four attack attributes of a member or monster target, 0 otherwise.
INT32 GetTargetAttackAttributes(const Target* pTarget);

// ---- a member's swing -----------------------------------------------------------------------
INT32 CalcCharToHit(INT32 iSlot, UINT32 uiHand, INT32 iMode, bool fIgnoreTarget);
INT32 CalcCharPenetration(INT32 iSlot, UINT32 uiHand, INT32 iMode, UINT32 uiLocation);
INT32 CalcCharDamage(INT32 iSlot, UINT32 uiHand, INT32 iMode, UINT32* puiHits, bool* pfCritical);
// The fumble chance from the to-hit chance without target terms and the
// number of things a fumble may strike.
INT32 FumbleChance(INT32 iToHitWithoutTarget, UINT32 uiFumbleTargets);
INT32 CapFumbleDamage(INT32 iDamage);
// The hit location a 0..99 roll gives against the running sum of the chances,
// or the fallback when they sum to no more than the roll.
UINT32 HitLocation(const UINT8* pubChances, UINT32 uiCount, UINT32 uiRoll, UINT32 uiFallback);
// The game text naming a monster's hit location by its body type (0: none).
UINT32 MonsterLocationText(UINT32 uiBodyType, UINT32 uiLocation);

// ---- shared by the attacks of members and monsters ----------------------------------------
// A blow at a member notes the defensive skills it exercises.
void NoteDefendersSkills(const Target& target);
// The location a blow strikes (a 0..99 roll against the target's chances)
// and the game text naming it (0 none).
UINT32 StruckHitLocation(const Target* pHit, UINT32* puiText);
// The target wears the enchantment that strikes a close attacker back.
bool StrikesBackOnClose(const Target& target);

// ---- fumbles ---------------------------------------------------------------------------------
// Everything a fumble of the member's hand may strike: the member itself,
// members and monsters in reach that are not the chosen target.
void BuildCharFumbleTargets(INT32 iSlot, UINT32 uiHand, std::vector<Target>* pTargets);
void AnnounceFumbleStrike(const Source* pSource, const Target* pTarget);

// ---- interception ----------------------------------------------------------------------------
// Members and monsters protecting the struck target may step in: true when
// one did, *pTargetHit then names it.
bool TryInterceptAttack(const Source* pAttacker, Target* pTargetHit);
bool CanInterceptFor(INT32 iSlot, const Target* pTarget);
bool MonsterCanInterceptFor(MonsterInfoEntry* pMonster, const Target* pTarget);
bool CharCanProtect(INT32 iSlot);
// Whom a member may protect: a living member it is not kept apart from, or a
// monster in the fight that it reaches.
bool CharProtectTargetOK(INT32 iSlot, const Target& target);
bool MonsterCanProtect(MonsterInfoEntry* pMonster);
bool CharCanTakeProtectAction(INT32 iSlot);
bool MonsterCanTakeProtectAction(const MonsterInfoEntry* pMonster);

// ---- special hit effects ---------------------------------------------------------------------
// Rolls the 16 special effects of a wounding blow against a member or
// monster target, counting into pReport (null: none).
void ApplyAttackSpecialEffects(const Source* pSource, const Target* pTarget,
                               const AttackResult* pResult, bool fPrintAdd, bool fPrint,
                               AttackReport* pReport);
// What a wounding blow of a member's hand carries: the special chances of
// the weapon plus its ammunition's (each byte wraps) or of the empty hand,
// the weapon's poison strength and the member's power.
void FillCharAttackResult(const PCRecord* pPC, UINT32 uiHand, const CharCombatRecord& record,
                          AttackResult* pResult);
// The stamina a blow (or a near miss) costs its target: 1, 2 or 3.
void ApplyAttackFatigue(const Target* pTarget, UINT32 uiAmount);
// A monster struck without harm plays its hit cycle.
void MonsterReactToAttack(MonsterInfoEntry* pMonster, const Source* pSource);

// ---- what the orders of party members and monsters call -------------------------------------
bool CanProtect(INT32 iSlot);
bool StartCharHandAttack(INT32 iSlot, INT32 iMode);
// Starts the member's weapon attack in a mode (-1 chosen, 3 special).
bool BeginCharWeaponAttack(INT32 iSlot, INT32 iMode);
// The attack's status: 2 in progress, 3 completed.
UINT32 ResolveCharWeaponAttack(INT32 iSlot);
// One close swing at the member's checked target, after its sound: to hit,
// fumble, location, penetration, damage, training and stamina. 2 when
// another swing follows, 3 when the hand attack is done.
UINT32 ResolveCharSwing(INT32 iSlot);
bool StartCharProtect(INT32 iSlot);
bool BeginMonsterAttack(MonsterInfoEntry* pMonster);
UINT32 ContinueMonsterAttack(MonsterInfoEntry* pMonster);
bool StartMonsterProtect(MonsterInfoEntry* pMonster);
