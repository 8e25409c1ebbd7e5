#pragma once
// Missile attacks: the launch of a missile from a member, a monster or a
// point at a target, with the aim point moved aside by the shooter's
// accuracy; the combat missile an attack waits for (its collision only
// reports what it struck, the attack resolves it); and the hit of a free
// missile, resolved here: a magic missile by its amount and special effects,
// alone or over an area, a physical one by a hit location and a penetration
// roll.

#include "combat/SourceTarget.h"
#include "game/AttackResult.h"
#include "platform/Types.h"
#include "world/Vector3.h"

class Missile;
struct PCRecord;
struct CharCombatRecord;

// Accuracy that sends the missile straight at its aim point.
inline constexpr INT32 MISSILE_NO_DEVIATION = 9999;

// fAutoDestroy false makes the missile the combat missile; iRange a range
// category or -1; iAccuracy a percent chance (MISSILE_NO_DEVIATION: none).
Missile* FireMissileSourceToTarget(INT32 iMissileType, const Source* pSource, const Target* pTarget,
                                   const AttackResult* pResult, bool fAutoDestroy, INT32 iRange,
                                   INT32 iAccuracy);
void FireCharMissile(INT32 iSlot, PCRecord* pPC, CharCombatRecord* pRecord, INT32 iRange);

// How far from the aim point a shot over flLength lands for a 1..100 roll:
// *pfHit tells whether the roll hit.
float MissileDeviationDistance(float flLength, INT32 iAccuracy, bool fPoorSight, INT32 iRoll,
                               bool* pfHit);
// Moves *pAim aside in a random direction across the line from the origin.
void MissileAimDeviation(const Vector3& origin, Vector3* pAim, INT32 iAccuracy, bool fPoorSight);

// A collision of the combat missile is reported to the attack waiting for
// it (bMissileCollision, TargetHit): true when the missile was that one.
bool ReportCombatMissileCollision(Missile* pMissile, bool fDeflected);
// A collision of a physical missile: the combat missile reports it, any
// other resolves its own hit.
void ResolveMissileHit(Missile* pMissile, bool fDeflected);
void MissileMagicHit(Missile* pMissile);
// A spell missile's hit: the waiting combat attack's, else a cast's own
// missile's landing, else a free magic hit.
void SpellMissileHit(Missile* pMissile);
void MissileStrike(Missile* pMissile, bool fDeflected);
// The deflection percentage of what the missile's target record names.
INT32 MissileDeflectionChance(const Target* pTarget);

// The combat step waits while the combat missile flies.
bool AnyWaitedMissileInFlight();
// The combat missile is still in the world's missile list and not done.
bool TrackedMissileActive();
