#pragma once
// The summary lines of an attack: with detailed combat messages off, an
// attack's wounds, drains, conditions and kills are counted in an
// AttackReport and printed as a few lines when it ends. Also the name of a
// target as attack messages show it.

#include "combat/SourceTarget.h"
#include "game/HealthStaminaMana.h"
#include "platform/WideString.h"

struct MonsterInfoEntry;

// The report is about this target from now on.
void SetReportTarget(AttackReport* pReport, const Target& target);
Target ReportTarget(const AttackReport& report);

// Print the summary of a member's (a monster's) attack and clear the report.
// A report without hits and without an instant death says the attack missed
// and stays as it was.
void PrintCharAttackReport(INT32 iSlot, AttackReport* pReport);
void PrintMonsterAttackReport(const MonsterInfoEntry* pMonster, AttackReport* pReport);

// A target's name in an attack message: the reflexive pronoun when the
// source strikes itself (not by a backfire).
WideString SpellTargetString(const Source* pSource, const Target* pTarget);
// The reflexive pronoun of a gender 0..2 (game texts 730..732).
WideString ReflexivePronoun(INT32 iGender);
