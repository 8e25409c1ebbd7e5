#pragma once
// Spell casting, the casts in flight and lures, spell books and the spell
// targets. Parts not built yet report so and answer none, false or 0.

#include <vector>

#include "combat/SourceTarget.h"
#include "game/HealthStaminaMana.h"
#include "platform/Types.h"
#include "platform/WideString.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct PCRecord;
struct PList;
class CChunkFile;
class Missile;
class Spell;

inline constexpr INT32 SPELL_LURE = 38;

// The amount block a cast fills and its missiles and effects carry (48 bytes,
// little-endian words): word 0, the dice record (bonus i16, count, sides),
// 16 cast bytes, the power score, the cast value, the power level, the
// bonus, the base duration and the duration per level.
inline constexpr UINT32 AMOUNT_BLOCK_SIZE = 48;
inline constexpr UINT32 AMOUNT_OFFSET_WORD0 = 0;
inline constexpr UINT32 AMOUNT_OFFSET_DICE = 4;
inline constexpr UINT32 AMOUNT_OFFSET_CAST_BYTES = 8;
inline constexpr UINT32 AMOUNT_CAST_BYTES = 16;
inline constexpr UINT32 AMOUNT_OFFSET_POWER_SCORE = 24;
inline constexpr UINT32 AMOUNT_OFFSET_CAST_VALUE = 28;
inline constexpr UINT32 AMOUNT_OFFSET_POWER = 32;
inline constexpr UINT32 AMOUNT_OFFSET_BONUS = 36;
inline constexpr UINT32 AMOUNT_OFFSET_DURATION_BASE = 40;
inline constexpr UINT32 AMOUNT_OFFSET_DURATION_PER_LEVEL = 44;

inline constexpr UINT32 SPELL_RESULT_COUNTERS = 20;

// A per-target line the effect code leaves for the cast's report.
struct SpellTargetMessage
{
    INT32 iKind = 0; // 1 a party member, 3 a monster
    INT32 iSlot = BAD_INDEX;
    WideString name;
};

struct SpellCastResults
{
    UINT8 fReported = 0;
    UINT8 fAffected = 0;
    UINT32 uiDamage = 0;
    UINT32 uiHits = 0;
    UINT32 auiCounters[SPELL_RESULT_COUNTERS] = {};
    std::vector<SpellTargetMessage> messages;
};

// One cast in flight.
struct SpellCast
{
    INT32 iSpell = 0;
    INT32 iTurnsLeft = 0;
    Source firstSource;
    Target firstTarget;
    Source source;
    Target target;
    UINT8 amount[AMOUNT_BLOCK_SIZE] = {};
    std::vector<INT32> monsters;
    std::vector<INT32> party;
    std::vector<Spell*> effects;
    std::vector<Missile*> missiles;
    UINT8 fRepeat = 0;
    UINT8 fLure = 0;
    UINT8 fPointMissilePending = 0;
    UINT8 fApplied = 0;
    SpellCastResults results;
    // What the effect step's wounds did, for its summary line.
    AttackReport report;
};

// ---- the casts in flight
inline constexpr UINT32 HYPN_CHUNK_SIZE = 228;
void AddSpellCastInFlight(SpellCast* pCast);
// The casts in arrival order.
const std::vector<SpellCast*>& SpellCastsInFlight();
// The per-frame step: casts apply, report and end.
void SpellCastingDone();
void SpellCastCollectMissile(Missile* pMissile);
// Some cast in flight owns the missile.
bool SpellCastHoldsMissile(const Missile* pMissile);
void RemoveMissileFromSpellCasts(Missile* pMissile);
// The report of a cast's results; the messages are used up.
WideString SpellCastResultText(SpellCast* pCast);
void SpellCastResultMessage(SpellCast* pCast);
void SpellCastsTurnPassed();
// Every cast deleted, the last first (before a load).
void DeletePendingSpellCasts();
// The lure's explosions at its target point lowered by 1000.
void LureVisuals(SpellCast* pCast, INT32 iPower, Target* pTarget);
// A loaded lure's visuals back at its saved point; a showing lure keeps its own.
void RestartLureVisuals(SpellCast* pLure);
// The HYPN chunk: the active lure's record (HYPN_CHUNK_SIZE bytes).
void StoreLureRecord(const SpellCast& cast, UINT8* pImage);
// Refuses an image of another size or with a source or target it cannot read.
bool LoadLureRecord(const UINT8* pImage, UINT32 uiSize, SpellCast* pCast);
bool SaveLureChunk(CChunkFile* pFile);
bool LoadLureChunk(CChunkFile* pFile);
bool CheckLureChunk(CChunkFile* pFile);
bool LureChunkWanted();
void RegisterLureChunk();

// ---- the failure roll
inline constexpr INT32 CASTER_KIND_ANY = 0;
inline constexpr INT32 CASTER_KIND_SURE_ITEM = 4;
inline constexpr INT32 CAST_NOTHING = 0;
inline constexpr INT32 CAST_DONE = 1;
inline constexpr INT32 CAST_FIZZLED = 2;
inline constexpr INT32 CAST_BACKFIRED = 3;
// power x the requirement of the spell's level and cost / 7.
UINT32 SpellFailureRequirement(INT32 iSpell, INT32 iPower);
// 0..100: 0 once the skill value reaches the requirement.
INT32 SpellFailureChance(UINT32 uiSkillValue, INT32 iSpell, INT32 iPower);
// The chance raised late in a combat round: the stamped phase against the
// difficulty's threshold (80, 60, 40; -1 for another difficulty).
INT32 CombatFailureAdjusted(INT32 iFailure, UINT32 uiStamp, UINT32 uiDifficulty);
INT32 PowerScore(INT32 iCasterLevel, INT32 iSpell, INT32 iPower);
// The failure chance as the caster kind uses it (a sure item halves it).
INT32 CasterKindFailure(INT32 iFailure, INT32 iCasterKind);
// The share of failed rolls that backfire: 0 below 6, a third above; a sure
// item or a forced failure backfires on every failed roll.
INT32 SpellBackfireChance(INT32 iFailure, INT32 iCasterKind, bool fForced, bool fCanBackfire);
// Cast, fizzled or backfired for a roll of Random(100).
INT32 SpellRollOutcome(INT32 iFailure, INT32 iBackfire, INT32 iRoll);

bool NoSpellCastPending();
bool SpellCastableNow(INT32 iSlot, INT32 iSpell);
// Starts a member's cast at its queued target: the result of the cast (0
// when it did not start); *puiValue takes the spell's adjusted level at the
// power used (the stamina the cast costs).
INT32 StartCharSpell(INT32 iSlot, INT32 iSpell, INT32 iPower, UINT32* puiValue,
                     bool fFromItem = false);
// A monster's spell action begins: its spell cycle starts, the cast leaves
// at the cycle's release frame.
bool StartMonsterSpell(MonsterInfoEntry* pMonster);
// The action lasts until the spell has left and its cast has landed.
UINT32 ContinueMonsterSpell(MonsterInfoEntry* pMonster);
// The spell and power of the monster's spell action (false for none).
bool MonsterPendingSpell(MonsterInfoEntry* pMonster, INT32* piSpell, INT32* piPower);
// A cast applied at once is freed after its effects are handed to the world.
void DeleteAppliedCast(SpellCast* pCast);
// A backfired or reflected source.
bool IsRedirectedSource(const Source& source);

// The spell's name from the spell table ("" for a number outside it).
WideString SpellNameText(INT32 iSpell);
// Condition 8 blocks every spell but list-3 spells of monster types 4, 5, 13.
bool MonsterSilencedForSpell(const MonsterInfoEntry* pMonster, INT32 iSpell);

// ---- the targets a cast reaches
// Appends the monster ids and party slots the spell reaches from the source
// at the target (written back where the kind moves its point). Applies
// nothing; fPreview marks a collection for a question or a preview.
void ApplySpellEffect(INT32 iSpell, INT32 iPower, const Source& source, Target& target,
                      std::vector<INT32>& monsters, std::vector<INT32>& party, bool fPreview);

// ---- lures
// The first lure in the in-flight list, null when none.
SpellCast* FindActiveLureEffect();
// The creature a lure draws monsters to (a navigator), null when none.
void* LureCreature(SpellCast* pLure);
