#pragma once
// The two rolls every hostile effect meets - the saving roll that keeps a
// condition off, and the random cut of an amount by the target's resistance
// in the effect's kind (kinds 0..5 are the spell realms) - with the
// durations and amounts of an AttackResult and the giving of a condition.

#include "combat/SourceTarget.h"
#include "game/AttackResult.h"
#include "platform/Types.h"

struct PCRecord;

inline constexpr UINT32 RESISTANCE_KIND_COUNT = 6;
inline constexpr UINT32 DURATION_PERMANENT = 9999;

// The target's resistance in a kind and its level.
INT32 TargetResistance(const Target* pTarget, UINT32 uiKind);
INT32 TargetLevel(const Target* pTarget);

// True when the target resists (or cannot be affected at all).
bool SpellSavingRoll(const Target* pTarget, UINT32 uiKind, INT32 iPower, UINT32 uiCondition);
// Cuts *puiAmount by h..r+h-1 percent for a resistance r (9999 stays).
void ReduceByResistance(UINT32* puiAmount, const Target* pTarget, UINT32 uiKind, INT32 iPower);

// A character's six resistances from its realm skills, class, race,
// attributes and modifiers.
void RecalcCharResistances(PCRecord* pPC);
// ReduceByResistance, and the resisted line when nothing is left.
void ReduceByResistanceAndReport(UINT32* puiAmount, const Target* pTarget, UINT32 uiKind,
                                 INT32 iPower);
// True when a monster resists the lure.
bool LureSavingRoll(const Target* pTarget, INT32 iPower);

// The monster-type immunity table's row for a type, as its 82 bytes: u8
// type, u8 flag (shown by the monster information, read by no roll), then
// 20 little-endian s32 condition numbers with 0 after the last. Null for a
// type without a row.
inline constexpr UINT32 IMMUNITY_ROW_SIZE = 82;
inline constexpr UINT32 IMMUNITY_ROW_SLOTS = 20;
const UINT8* MonsterTypeImmunityRow(UINT32 uiMonsterType);

UINT32 CalcSpellDuration(const AttackResult* pAmount);
UINT32 RollSpellAmount(const AttackResult* pAmount);

// Tries to give a condition: true when the target resisted or cannot get it,
// false when it took hold.
bool InflictCondition(const Source* pSource, const Target* pTarget, UINT32 uiCondition,
                      UINT32 uiKind, INT32 iPower, UINT32 uiStrength, UINT32 uiDuration,
                      bool fPrint, bool fPrintAdd, bool fFlag);
// Gives a condition without a saving roll: false when it was not given.
bool ApplyCondition(const Target* pTarget, UINT32 uiCondition, UINT32 uiKind, INT32 iPower,
                    UINT32 uiStrength, UINT32 uiDuration, INT32 iSourceChar, bool fFlag,
                    bool fPrintAdd);
