#pragma once
// What targeting makes of the 3D view: the monster under the pointer, the
// green and red highlights of valid and invalid targets, cycling through
// targets and groups in order of bearing from the camera, the per-group
// counts of visible and reachable members, and the cone and area queries
// through which spells find their victims, with their live previews.

#include <vector>

#include "combat/SourceTarget.h"
#include "platform/Types.h"
#include "world/Vector3.h"

struct MonsterInfoEntry;
struct MonsterGroupEntry;
class Monster;

// Highlight colours.
inline constexpr INT32 HIGHLIGHT_NONE = 0;
inline constexpr INT32 HIGHLIGHT_GREEN = 1;
inline constexpr INT32 HIGHLIGHT_RED = 2;

// Sides of the collecting queries: the dispositions, or any.
inline constexpr INT32 SIDE_HOSTILE = 1;
inline constexpr INT32 SIDE_FRIENDLY = 2;
inline constexpr INT32 SIDE_ANY = 3;

inline constexpr float CONE_DEPTH = 12500.0f;
inline constexpr float CONE_HALF_ANGLE = 0.7853981f;

INT32 GetNearestVisibleMonsterID();
bool HoverMonster(INT32 iMonsterID, INT32 iSlot, bool fOn);
void UpdateHoverHighlights(INT32 iSelected, INT32 iHoveredID);
void RefreshTargetHighlights(INT32 iSlot, bool fShow);
void ModifyGroupColor(INT32 iGroupID, INT32 iColour);
void ModifyMonsterColor(Monster* pMonster, INT32 iColour);
void HighlightNextInGroup(INT32 iSlot, MonsterGroupEntry* pGroup, INT32 iColour);

void TargetClickedMonster(INT32 iSlot, INT32 iMonsterID, bool fAllowChar);
// Aims the member's current action at its default target: the member itself
// for a friendly spell or item, else the nearest hostile monster (its group
// for an action on groups). False when there is none.
bool AimAtDefaultTarget(INT32 iSlot);
INT32 TargetNextInGroup(INT32 iSlot, MonsterGroupEntry* pGroup);
INT32 TargetNextTarget(INT32 iSlot);
INT32 NextTargetGroup(INT32 iSlot);
INT32 NextTargetMonster(INT32 iSlot);
INT32 NextTargetInGroup(INT32 iSlot, const MonsterGroupEntry* pGroup);
INT32 NextByBearing(const std::vector<INT32>& ids, INT32 iPrevious);
// The last monster and group chosen by cycling (-1 none), and the member
// last chosen inside a group.
INT32 LastCycledMonster();
INT32 LastCycledGroup();
INT32 LastCycledMember(const MonsterGroupEntry* pGroup);

bool MonsterAttachPointVisible(MonsterInfoEntry* pMonster);
void UpdateGroupSightCounts();
// The counts of a group's visible members and of those the selected
// member reaches, as last stored.
void GroupSightCounts(const MonsterGroupEntry* pGroup, INT32* piVisible, INT32* piReachable);

bool SourceSeesMonster(const Source* pSource, MonsterInfoEntry* pMonster, INT32 iSightIndex,
                       INT32 iVisibilityIndex);
bool InTargetingCone(const Vector3& monster, float flMonsterRadius, const Vector3& origin,
                     float flSourceRadius, float flHeading, float flElevation);
INT32 CollectMonstersInCone(const Source* pSource, const Vector3& origin, float flHeading,
                            float flElevation, std::vector<INT32>* pList, INT32 iSide,
                            INT32 iVisibilityIndex);
void CollectMonstersNearPoint(const Vector3& centre, const Vector3& point,
                              std::vector<INT32>* pList, float flRadius, INT32 iSide,
                              bool fPreview);
bool MonsterNearOnScreen(MonsterInfoEntry* pMonster, float flLimit);
bool AnyMonsterPickable();

void Preview3DCursorArea();
void HighlightNextPreviewed();
void UpdateConePreview();
void HighlightConeVictims();
void CollectSpellVictimsAtPoint(const Vector3& point, std::vector<INT32>* pList, bool fPreview);
// Runs the spell in collect-only mode with the source and target: its
// victims go to the list.
void CollectSpellVictims(INT32 iSpell, const Source* pSource, const Target* pTarget,
                         std::vector<INT32>* pList, bool fPreview);
void ResetPointerTargets();
