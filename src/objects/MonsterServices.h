#pragma once
// The services the rest of the game asks of a 3D monster: facing, distances,
// talking, queued cycles, movement toward and away from the party, activity,
// order points and the launch point of its missile. Every function takes a
// null monster and then does nothing and answers 0, false or null.

#include "platform/Types.h"
#include "world/Vector3.h"

class Monster;
class srNode;

// Turns the monster toward the camera unless its record's movement mode is 1.
void Monster3DGetInfo(Monster* pMonster, bool fAtOnce);
void Monster3DFaceMonster(Monster* pMonster, Monster* pOther, bool fAtOnce);
// The same rule toward a point.
void Monster3DFacePoint(Monster* pMonster, const Vector3& point, bool fAtOnce);

// Distances less the fight radii, never below 0; the party point is the
// camera lowered by the party's eye height.
float Monster3DDistanceToParty(Monster* pMonster);
float Monster3DPointDistanceToParty(Monster* pMonster, const Vector3& point);
float Monster3DDistanceTo(Monster* pMonster, Monster* pOther);
float Monster3DDistanceToPoint(Monster* pMonster, Monster* pOther, const Vector3& point);

void Monster3DStartTalking(Monster* pMonster, UINT8 ubArgument);
void Monster3DStopTalking(Monster* pMonster);

// Stores the pending cycle, refused while the script waits for its cycle.
void Monster3DQueueCycle(Monster* pMonster, INT32 iCycle);
// Switches the animation on or off, the frame clock starting now; the
// previous flag.
bool MonsterSetAnimating(Monster* pMonster, bool fOn);
bool Monster3DIsDying(Monster* pMonster);
// A cycle waits to start.
bool Monster3DHasQueuedCycle(Monster* pMonster);
bool Monster3DIsShrinking(Monster* pMonster);
// The cycle playing; -1 without a monster.
INT32 Monster3DCurrentCycle(Monster* pMonster);
// The current cycle has reached the middle of its frames.
bool Monster3DCycleHalfPlayed(Monster* pMonster);
// The navigator has not yet reached the heading it was turned toward.
bool Monster3DStillTurning(Monster* pMonster);
// Off during a fight: every navigator plans its moves as combat moves.
void Monster3DSetCombatMode(bool fFreeMovement);

// Movement through the monster's navigator.
UINT32 Monster3DFollowParty(Monster* pMonster, double dDistance);
UINT32 Monster3DFleeParty(Monster* pMonster);
UINT32 Monster3DApproach(Monster* pMonster, Monster* pOther, float flDistance, float flRange,
                         const Vector3& aim, INT32 iRangeCategory, float flHeadingOffset,
                         bool* pfBlocked);

// Whether the monster takes part in the scene.
bool MonsterIsActive(Monster* pMonster, bool fVisibleToParty);
bool MonsterIsVisible(Monster* pMonster);
// The point the monster AI walks to under the script's orders.
bool Monster3DGetOrderPoint(Monster* pMonster, Vector3* pPoint);

// The cycle a ranged attack plays: ATTACK_THROW, else ATTACK_SHOOT, else
// ATTACK_RANGED; -1 when the monster has none.
INT32 MonsterRangedCycle(Monster* pMonster);
// The launch point of the monster's missile (spell: its spell point);
// false when the monster has no such cycle or no release frame.
bool MonsterStartRangedAttack(Monster* pMonster, Vector3* pPoint);
// The world point of the marker (5 missile, 6 spell) in the release frame of
// the cycle (-1: the current cycle and sub-cycle); a rigid-parts model gives
// its top. False without the marker or the release frame.
bool Monster3DGetMarkerPosition(Monster* pMonster, INT32 iCycle, INT32 iMarker, Vector3* pPoint);
bool MonsterStartSpellCycle(Monster* pMonster, Vector3* pPoint);

// ---- appearance and combat presentation
// A camera-facing 500 x 500 poster of the texture file, standing on its
// origin (the sign layout raises it by half its height); null when the
// texture or the poster cannot be made. The caller holds one reference.
srNode* CreateBillboardNode(const char* zTextureFile);
// The highlight colour (red, green, blue, alpha); refused while the monster dies.
void Monster3DSetHighlight(Monster* pMonster, const float* pColour);
void Monster3DGetHighlight(Monster* pMonster, float* pColour);
bool Monster3DIsUnderMouse(Monster* pMonster);
// The width of a damage number at that distance from the camera.
float DamageNumberSize(float flDistance);
// The number rises over the monster with a burst of blood.
void MonsterShowDamageNumber(Monster* pMonster, UINT32 uiDamage);
