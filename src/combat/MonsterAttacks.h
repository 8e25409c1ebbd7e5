#pragma once
// The physical attacks of monsters in combat, against a party member or
// another monster: data checks, announcement, the attack cycle, and each
// swing's to-hit, fumble, location, penetration, damage and effects. They
// mirror the members' attacks; the differences are the monster's own
// numbers, its attack-location chances against members and its cycles.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"

struct MonsterAttack;
struct MonsterDBRecord;
struct MonsterInfoEntry;

// CheckMonsterAttack's answers.
inline constexpr INT32 MONSTER_ATTACK_USABLE = 0;
inline constexpr INT32 MONSTER_ATTACK_DATA_ERROR = 1;
inline constexpr INT32 MONSTER_ATTACK_OUT_OF_REACH = 3;

INT32 CheckMonsterAttack(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                         UINT32 uiAttack, bool fSameSide);
// 0 when any of the three attacks is usable.
INT32 MonsterAttackBlocked(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                           bool fSameSide);
bool StartMonsterAttack(MonsterInfoEntry* pMonster, INT32 iMode);
void AnnounceMonsterAttack(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                           bool fRepeat);
INT32 CalcMonsterToHit(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack, INT32 iMode,
                       bool fIgnoreTarget);
INT32 CalcMonsterPenetration(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack,
                             INT32 iMode, UINT32 uiLocation);
INT32 CalcMonsterDamage(const MonsterInfoEntry* pMonster, const MonsterAttack* pAttack,
                        UINT32* puiHits);
void BuildMonsterFumbleTargets(MonsterInfoEntry* pMonster, const MonsterDBRecord* pSpecies,
                               UINT32 uiAttack, std::vector<Target>* pTargets);
// The target the monster's attack is aimed at.
Target MonsterChosenTarget(const MonsterInfoEntry* pMonster);
// Whether an attack's weapon name takes the fatigue penalty differently.
bool IsLightWeaponName(UINT8 ubWeaponName);
