#pragma once
// Monster combat action choice: at the start of every round, and again when a
// monster's turn comes and its action has to be chosen anew, each monster in
// combat gets an action (attack a reachable creature, cast one of its
// species' spells at a target that profits, use its special attack, flee,
// move into range or away, defend or protect a friend).

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
struct MonsterDBRecord;

// One possible action of the list the choice draws from.
struct MonsterCombatActionEntry
{
    INT32 iAction = 0; // 0 attack, 1 defend, 8 protect
    INT32 iValue = 0;  // the attack mode for attacks, -1 for defend
    INT32 iAttack = 0; // the species attack 0..2
    Target target;
};

// The spell number that stands for the group (special) attack.
inline constexpr INT32 SPELL_GROUP_ATTACK = 119;

// Answers of MonsterAttackState and MonsterAttackUsable.
inline constexpr INT32 ATTACK_REACHES = 0;
inline constexpr INT32 ATTACK_UNUSABLE = 1;
inline constexpr INT32 ATTACK_NONE_IN_REACH = 3;

// ---- what the monster's attacks reach now
INT32 MonsterAttackState(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                         bool fSameSide);
INT32 MonsterAttackUsable(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                          UINT32 uiAttack, bool fBerserk);
bool MonsterProtectTargetOK(MonsterInfoEntry* pMonster, const Target& target);

// ---- the choice
void ChooseAllMonsterCombatActions();
// Sets and returns the monster's new action (-1 none).
INT32 ChooseMonsterCombatAction(MonsterInfoEntry* pMonster);
INT32 MonsterFleeChance(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies);
void BuildMonsterCombatActionList(MonsterInfoEntry* pMonster, bool fKeepTarget, bool fContinuing);
void AddMonsterCombatActionToList(MonsterInfoEntry* pMonster, INT32 iAction, INT32 iValue,
                                  INT32 iAttack, INT32 iTargetType, INT32 iSlotOrID);
bool SelectMonsterCombatAction(MonsterInfoEntry* pMonster, bool fKeepTarget, bool fContinuing,
                               bool fSetSwings);
void FreeMonsterCombatActionList(MonsterInfoEntry* pMonster);
// The entries of the monster's list (none outside combat).
INT32 MonsterCombatActionCount(MonsterInfoEntry* pMonster);
const MonsterCombatActionEntry* MonsterCombatActionAt(MonsterInfoEntry* pMonster, INT32 iIndex);

// ---- spells and the special attack
bool MonsterCanCastSpell(MonsterInfoEntry* pMonster, INT32 iSpell, bool fNeedTarget);
INT32 ChooseMonsterSpell(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies);
// The weight of a species spell slot in the choice (5, 10 or 15).
INT32 MonsterSpellSlotWeight(UINT32 uiSlot);
void CollectMonsterSpellTargets(MonsterInfoEntry* pMonster, INT32 iSpell,
                                std::vector<Target>& targets);
bool ChooseMonsterSpellTarget(MonsterInfoEntry* pMonster, INT32 iSpell);
bool RefreshMonsterSpellTarget(MonsterInfoEntry* pMonster, INT32 iSpell);
bool MonsterSpellTargetOK(MonsterInfoEntry* pMonster, INT32 iSpell, const Target& target);
bool SpellWouldHitNeutral(MonsterInfoEntry* pMonster, INT32 iSpell, const Target& target);
bool SpellWouldHitParty(MonsterInfoEntry* pMonster, INT32 iSpell, const Target& target);
bool GroupWorthSpell(MonsterInfoEntry* pMonster, INT32 iSpell, MonsterGroupEntry* pGroup);
bool PartyWorthSpell(MonsterInfoEntry* pMonster, INT32 iSpell);
bool MonsterCanUseSpecialAttack(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                                bool fNoArea);
bool ChooseSpecialAttackTarget(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies);
bool MonsterActionEngagesParty(MonsterInfoEntry* pMonster);
// A hostile species spell the monster could cast now at some target (the
// group AI's test before it enters combat).
bool MonsterHasHostileSpellNow(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies);
// Logs a missing cycle once per run ("SPELL", "SPECIAL ATTACK").
void LogMissingMonsterCycle(const MonsterDBRecord* pSpecies, const char* zCycle);
