#pragma once
// Sight, line of fire and noise. Every monster keeps what it knows of the
// party and of the other monsters in combat, and the party's view of it;
// the passes below renew those records at events (combat start, round end,
// movement, level load), not every frame. Noise draws groups to a point.

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;

// Seen states of the visibility records.
inline constexpr UINT8 SEEN_NOT = 0;
inline constexpr UINT8 SEEN_NOW = 1;
inline constexpr UINT8 SEEN_RECENTLY = 2;

// How long a lost sighting still counts as recent, in game seconds.
inline constexpr UINT32 MONSTER_MEMORY_SECONDS = 240;
inline constexpr UINT32 PARTY_MEMORY_SECONDS = 120;

// Kinds of VisibilityFlag.
inline constexpr INT32 VIS_SEEN = 0;
inline constexpr INT32 VIS_SIGHTED = 1;
inline constexpr INT32 VIS_TRACE_CLEAR = 2;
inline constexpr INT32 VIS_TRACE_NO_WALL = 3;
inline constexpr INT32 VIS_MISSILE_LINE = 4;
inline constexpr INT32 VIS_SPELL_LINE = 5;
inline constexpr INT32 VIS_LINE_OF_SIGHT = 6;

// Noise kinds.
inline constexpr INT32 NOISE_PARTY = 0;
inline constexpr INT32 NOISE_FIGHT = 1;

// What one monster knows of another in combat (the list plsVisMonToMon).
struct MonsterVisibility
{
    INT32 iMonsterID = 0;
    UINT8 ubSeen = SEEN_NOT;
    UINT8 fTraceClear = 0;
    UINT8 fMissileLine = 0;
    UINT8 fTraceNoWall = 0;
    UINT8 fSpellLine = 0;
    UINT8 fSighted = 0;
    UINT32 uiTimeSighted = 0;
    Vector3 vTargetEye{0, 0, 0};
    Vector3 vOwnEye{0, 0, 0};
    UINT8 fLineOfSight = 0;
};

// The viewing distance: the world camera's far clip (0 without a camera).
float ViewingDistance();

// The distance within which the viewer sees the target.
struct SightTest
{
    Vector3 viewer{0, 0, 0};
    Vector3 target{0, 0, 0};
    float flHeading = 0.0f;
    INT32 iSight = 0;
    INT32 iBonusPercent = 0;
    bool fBlind = false;
    bool fSeesBlind = false;
    INT32 iTargetLevel = 0;
    INT32 iConcealment = 0;
    INT32 iAlert = 0;
    bool fAllRound = false;
    float flDistance = 0.0f;
};
float SightRange(const SightTest& test, float flViewingDistance);

void UpdateAllMonstersLOSAndLOF(MonsterInfoEntry* pMonster, bool fPartyPass, bool fBoxMode);
void UpdateMonsterSight(MonsterInfoEntry* pMonster);
void RefreshMonsterSight();
void RefreshMonsterSightMonsters();
void RefreshMonsterSightBoth();
void ResetAllMonsterSight();

bool MonsterSeesMonster(MonsterInfoEntry* pViewer, MonsterInfoEntry* pTarget,
                        const MonsterVisibility* pRecord);
MonsterVisibility* FindMonToMonVisibility(MonsterInfoEntry* pSource, MonsterInfoEntry* pTarget);
// A byte of one of the monster's visibility records (null: its view of the
// party) by VIS_* kind.
UINT8 VisibilityFlag(const MonsterInfoEntry* pMonster, const MonsterVisibility* pRecord,
                     INT32 iKind);
UINT8 PartyVisibilityFlag(const MonsterInfoEntry* pMonster, INT32 iKind);
// The party's line bytes of its view of a monster: 0 trace clear, 1 no wall.
UINT8 PartyLineByte(const MonsterInfoEntry* pMonster, INT32 iIndex);

bool MonsterHasMissileStart(const MonsterInfoEntry* pMonster);
bool MonsterCastsSpells(const MonsterInfoEntry* pMonster);
// The lines a monster's attacks use: whether it shoots missiles and casts
// spells (set when it is created).
void SetMonsterFireLines(MonsterInfoEntry* pMonster, bool fMissiles, bool fSpells);
INT32 MonsterFireKind(const MonsterInfoEntry* pMonster);

bool GroupSeenByParty(const MonsterGroupEntry* pGroup);
bool GroupSeesGroup(MonsterGroupEntry* pGroup, MonsterGroupEntry* pOther);

void ReleaseMonToMonVisibilityInfoAbout(INT32 iMonsterID);
void ReleaseMonToMonVisibilityList(MonsterInfoEntry* pMonster);

void MakeNoise(const Vector3& position, INT32 iLoudness, INT32 iKind);
void MakeCombatNoise();
void MakePartyNoise(bool fLoud);
