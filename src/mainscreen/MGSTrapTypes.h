#pragma once
// The fifteen trap types a trapped trigger can carry: the devices each is
// built from, the lowest trap level that carries it, the spell it releases
// and its name; the choice of a type for a trigger, and the two ways a trap
// panel ends, the trap disarmed and the trap sprung.

#include "platform/Types.h"

class Trigger;
struct Vector3;

inline constexpr INT32 TRAP_TYPE_COUNT = 15;
inline constexpr INT32 TRAP_DEVICE_COUNT = 8;
inline constexpr INT32 TRAP_NAME_FIRST_TEXT = 1346;
// The highest trap level the difficulty table names; levels above use its
// last row.
inline constexpr INT32 TRAP_TOP_LEVEL = 10;

bool TrapHasDevice(INT32 iType, INT32 iDevice);
// The type's lowest trap level, released spell and name text; 0 for a type
// outside the table.
INT32 TrapLowestLevel(INT32 iType);
INT32 TrapSpell(INT32 iType);
INT32 TrapNameText(INT32 iType);
// The difficulty of a trap level: levels below 0 as 0, above the table as
// its top level.
INT32 TrapDifficulty(INT32 iLevel);
// The sound played while the device is disarmed.
const char* TrapDeviceSound(INT32 iDevice);

// Gives a trigger whose trap type is -1 a type that fits its trap level.
void ChooseTrapType(Trigger* pTrigger);
// The type the draws settle on for a trap level (1 to 15 draws are the
// norm); the level is raised to 1 and brought within the table first.
INT32 ChooseTrapTypeForLevel(INT32 iLevel);

void DisarmTrap(Trigger* pTrigger);
void SpringTrap(Trigger* pTrigger);
// Casts the spell from a 3D point at the party: at up to iNumTargets living
// members (the selected one always among them), or at the party's position
// for a spell of point kind.
void TrapCastSpell(const Vector3& point, INT32 iSpell, INT32 iPower, INT32 iNumTargets);
// The party slots a sprung trap's spell is cast at: up to iNumTargets of the
// living members in slot order, the selected character never dropped.
void TrapTargetSlots(INT32 iNumTargets, INT32* piSlots, INT32* piCount);
// The power and the number of targets a sprung trap's spell takes.
void TrapSpringStrength(INT32 iLevel, INT32 iType, INT32* piPower, INT32* piTargets);
