#pragma once
// The 3D cursor: a small model that the player steers through the 3D view
// with the mouse to pick a place on the ground for actions and spells that
// target a point. While it is enabled the mouse pointer is hidden and held
// at the centre of the 640 x 480 screen; each frame the mouse's displacement
// moves the cursor, the party camera turns toward it, a left click confirms
// the point for the selected character and the right button lifts it. A
// point light travels with it. At most one cursor exists (gp3DCursor).
//
// Two modes: ground-anchored (the position is held in world coordinates
// around the party and walked over the level with collision) and
// view-relative (held as an offset in the camera's frame).

#include "platform/Types.h"
#include "services/Vector3.h"

class Monster;
class srLight;
struct MonsterInfoEntry;

inline constexpr float CURSOR3D_DEFAULT_DISTANCE = 4000.0f;
inline constexpr float CURSOR3D_MAX_DISTANCE = 50000.0f;
inline constexpr float CURSOR3D_MIN_DISTANCE = 1000.0f;
inline constexpr INT32 CURSOR3D_CENTRE_X = 320;
inline constexpr INT32 CURSOR3D_CENTRE_Y = 240;
inline constexpr INT32 CURSOR3D_POINT_TARGETING = 3;

struct World;

struct Cursor3D
{
    Monster* pModel = nullptr;
    bool fLifting = false;
    INT32 iCountX = 0, iCountY = 0, iCountZ = 0;
    Vector3 vOffset{0, 0, 0};
    srLight* pLight = nullptr;
    Vector3 vPosition{0, 0, 0};
    Vector3 vLastPosition{-1e8f, -1e8f, -1e8f};
    bool fEnabled = true;
    bool fFollowGround = true;
    float flMaxDistance = CURSOR3D_MAX_DISTANCE;
    bool fClickPending = false;
    INT32 iGroupID = -1;
    bool fGroundAnchored = false;
    bool fCollide = true;
    Vector3 vBoxCentre{0, 0, 0};
    // Relative to the position; the last four are the bottom corners.
    Vector3 avBoxCorners[8] = {};
    bool fHasFootprint = false;
    Vector3 vFootprintMin{0, 0, 0};
    Vector3 vFootprintMax{0, 0, 0};
    MonsterInfoEntry* pPickedMonster = nullptr;
};

extern Cursor3D* gp3DCursor;
extern INT32 giLast3DCursorGroupID;
extern bool gf3DCursorPickSuppressed;
extern float gfl3DCursorDistance;

void Create3DCursor();
void Destroy3DCursor();
void Toggle3DCursor();
void Show3DCursor();
void Hide3DCursor();
// A world that is torn down frees the lights in it: a cursor whose light is
// one of them forgets it (its lift then does nothing).
void Forget3DCursorLightOf(World* pWorld);
bool Is3DCursorEnabled();
void Get3DCursorPosition(Vector3* pPosition);
Vector3 Get3DCursorLocation(Vector3* pPosition);
void Handle3DCursorFrame();
void Update3DCursor();
void End3DCursorLift();
void Set3DCursorMaxDistance(float flRange);
void Set3DCursorFootprint(const Vector3& vMin, const Vector3& vMax);
void Set3DCursorGroup(INT32 iGroupID);
void Set3DCursorGroundMode(bool fOn);
void Toggle3DCursorFollowGround();
void Place3DCursorInFront();
// Creates the cursor when there is none; an existing one is placed in
// front of the party again, with no lift or click under way.
void Ensure3DCursor();
// True when the walk was blocked; the target is where the cursor may go.
bool Move3DCursorWithCollision(Vector3* pTarget);
bool Compute3DCursorGroundPoint(Vector3* pPoint);
bool Get3DCursorGroundPoint(Vector3* pPoint);
void Reset3DCursorDistance();
MonsterInfoEntry* Get3DCursorPickedMonster();
void Set3DCursorPickedMonster(MonsterInfoEntry* pMonster);
// Where the frame step reads the mouse (null: GetMousePosition, the
// virtual screen's pointer).
void Set3DCursorMouseSource(void (*pfnRead)(INT32* px, INT32* py));
// The eight box corners of a model's bounds, in the cursor's order.
void Make3DCursorBox(const Vector3& vMin, const Vector3& vMax, Vector3* pCentre, Vector3* pCorners);
