#pragma once
// Rating a monster species from its database record: defence, offence,
// experience value and the levels of the species alone and of an encounter
// with it.

#include "game/MonsterManager.h"
#include "platform/Types.h"

class DevReportFile;

inline constexpr UINT32 MONSTER_LEVEL_LIMIT = 50;

// The parts of one rating (what the experience report lists).
struct MonsterRating
{
    INT32 iHP = 0;
    INT32 iAC = 0;
    INT32 iRES = 0;
    INT32 iCloseDamage = 0;
    INT32 iRangedDamage = 0;
    INT32 iCloseSpecial = 0;
    INT32 iRangedSpecial = 0;
    INT32 iSpellPower = 0;
    INT32 iGroupAttackPower = 0;
    INT32 iBonusPercent = 0;
    INT64 llDEF = 0;
    INT64 llAttack = 0;
    INT64 llOFF = 0;
    UINT32 uiBaseXP = 0;
    UINT32 uiXP = 0;
    bool fClose = false;
};

// Rates the species (also sets its combat strategy byte) and, with a report
// file, writes its line for species without a previous database index.
UINT32 CalculateMonsterXP(MonsterDBRecord* pRecord, DevReportFile* pReport);
MonsterRating RateMonster(const MonsterDBRecord& record);
// For every record that is not deleted: keeps the old experience value and
// stores the new one.
void RecalculateMonsterXP(MonsterDBRecord* pRecords, UINT32 uiCount, DevReportFile* pReport);
// Kind 0 the species alone, 1 to 3 the minimum, average and maximum
// encounter; chums are looked up in the records.
INT32 MonsterEncounterLevel(const MonsterDBRecord& record, INT32 iKind,
                            const MonsterDBRecord* pRecords, UINT32 uiCount);
void CalculateMonsterLevels(MonsterDBRecord* pRecords, UINT32 uiCount);
INT32 LevelFromExperience(double dExperience);
bool GroupAttackKindInSet(UINT8 ubKind);

// The experience value the record held before the last rating.
UINT32 MonsterPreviousXP(const MonsterDBRecord& record);
// The record's casting and group-attack switches (action chances 2 and 3).
bool MonsterCastsSpells(const MonsterDBRecord& record);
bool MonsterHasGroupAttack(const MonsterDBRecord& record);
