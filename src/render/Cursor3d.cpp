/*
 * Steers a cursor model, its light and a picked-up monster through the level by mouse. Each frame
 * Handle3DCursorFrame turns the pointer's distance from the screen centre into counts,
 * Update3DCursor turns the counts into a move, and PassPositionOn hands a changed position to
 * model, light and monster. In ground-anchored mode the move is walked in small steps by
 * Move3DCursorWithCollision. Everything shares the one gp3DCursor, null while no cursor exists;
 * two globals carry its group and distance over to the next cursor. Creation has to measure the
 * model's box before placing the cursor, because the walk tests that box.
 */
#include "render/Cursor3d.h"

#include <algorithm>
#include <cmath>

#include "game/GameplayInit.h"
#include "game/MonsterManager.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/CameraPaths.h"
#include "render/Video2.h"
#include "services/CombatServices.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srAssert.h"
#include "sr/srLight.h"
#include "sr/srScene.h"

Cursor3D* gp3DCursor = nullptr;
INT32 giLast3DCursorGroupID = -1;
bool gf3DCursorPickSuppressed = false;
// Distance ahead of the party at which Place3DCursorInFront aims the cursor. Destroy3DCursor
// overwrites it, so a new cursor comes back about as far away as the old one was.
float gfl3DCursorDistance = CURSOR3D_DEFAULT_DISTANCE;

namespace
{
// World units moved per mouse count.
constexpr float COUNT_UNITS = 10.0f;
constexpr float LOOK_ABOVE = 750.0f;
constexpr float HEIGHT_PROBE = 1000.0f;
constexpr float STEP = 15.625f;
// Floor probes use 97% of each bottom corner's offset, so they fall just inside the box: a corner
// at x = 100 is probed at x = 97.
constexpr float CORNER_SHARE = 0.97f;
constexpr float FLOOR_RANGE = 500.0f;
constexpr float STAND_ABOVE = 25.0f;
// A walk that ends less than this far above the floor switches ground following back on.
constexpr float SETTLE_HEIGHT = 83.333336f;
// So low that a walk which found no floor beneath it can never pass the settle test.
constexpr float NO_FLOOR_BELOW = -1e10f;
constexpr float NO_GROUND = -10000000.0f;
constexpr float LIGHT_RANGE = 2500.0f;
constexpr float LIGHT_START_X = 1000.0f;
constexpr float FAR_AWAY = -1e8f;
constexpr float RANGE_CUT = 2000.0f;
constexpr float RANGE_CUT_SCALE = 500.0f;
constexpr INT32 TRACE_OBJECT_MODE = -3;
constexpr INT32 TRACE_MOVER = -3;
constexpr const char* MODEL_FOLDER = "Data\\Monsters";
constexpr const char* MODEL_NAME = "3DCursor";
constexpr const char* LIGHT_NAME = "3D Cursor Light";
constexpr const char* REFUSED_SOUND = "Data\\Sound\\Misc\\ErrorBeep.wav";

// Never null: Set3DCursorMouseSource replaces a null reader with GetMousePosition, so the frame
// step calls it unchecked.
void (*s_pfnReadMouse)(INT32*, INT32*) = GetMousePosition;

Vector3 Add(const Vector3& a, const Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Scale(const Vector3& a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
float Length(const Vector3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
bool Same(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// From the origin toward the point, at the given length (the point itself
// when it is the origin).
Vector3 AtLength(const Vector3& origin, const Vector3& point, float flLength)
{
    const Vector3 d = Sub(point, origin);
    const float flHave = Length(d);
    // From the origin, the point (3, 0, 4) at length 10 becomes (6, 0, 8). The test for a zero
    // length avoids dividing by it.
    return flHave > 0.0f ? Add(origin, Scale(d, flLength / flHave)) : point;
}

Vector3 CameraPosition()
{
    float p[3] = {0, 0, 0};
    GetWorldServices().GetGDCameraPosition(p);
    return {p[0], p[1], p[2]};
}

Vector3 FeetPoint()
{
    Vector3 p = CameraPosition();
    p.y -= GetWorldServices().PartyEyeHeight();
    return p;
}

float Heading()
{
    return GetWorldServices().GetGDCameraHeading();
}

// The heading turn of a vector (none for a heading of exactly 0).
Vector3 TurnByHeading(float h, const Vector3& q)
{
    if (h == 0.0f)
        return q;
    const float c = std::cos(h), s = std::sin(h);
    // A forward move (0, 0, 10) becomes (10 sin h, 0, 10 cos h), the same forward direction that
    // Place3DCursorInFront uses. Height is unaffected.
    return {c * q.x + s * q.z, q.y, -s * q.x + c * q.z};
}

float FloorUnder(const Vector3& point)
{
    Vector3 probe = point;
    return GetWorldServices().OctreeGetFloorHeight(&probe, true, FLOOR_RANGE, nullptr);
}

bool SegmentHits(const Vector3& from, const Vector3& to)
{
    // The trace takes its end point by pointer, so it gets a copy and the caller's point stays as
    // it was.
    Vector3 end = to;
    return GetWorldServices().OctreeTraceSegment(from, &end, true, TRACE_OBJECT_MODE, TRACE_MOVER,
                                                 true, false) != 0;
}

void TurnCameraToward(const Vector3& point)
{
    TurnCameraToPoint(Vector3{point.x, point.y + LOOK_ABOVE, point.z}, true, false);
}

// The world position of the view-relative offset.
Vector3 FromCameraFrame(const Vector3& offset)
{
    World* pWorld = GetWorld();
    srCamera* pCamera = WorldCamera(pWorld);
    if (pCamera == nullptr)
        return offset;
    const srMatrix3T<double>& r = pCamera->getRotation();
    const srVector3T<double>& l = pCamera->getLocation();
    const srVector3T<double> o{offset.x, offset.y, offset.z};
    // Rotate first, then add the camera's location; the sum is done in double and narrowed to
    // float only at the end.
    const srVector3T<double> w = r * o;
    return {float(w.x + l.x), float(w.y + l.y), float(w.z + l.z)};
}

// Sends the position on only when it differs from the last one sent. Code that needs a resend sets
// vLastPosition to FAR_AWAY. A picked monster also gets its octree cell updated, so that the
// spatial lookup follows the move.
void PassPositionOn(Cursor3D& c)
{
    if (Same(c.vPosition, c.vLastPosition))
        return;
    if (c.pModel != nullptr)
        GetObjectServices().Monster3DSetPosition(c.pModel, c.vPosition);
    if (c.pLight != nullptr)
        c.pLight->setLocation(srVector3T<float>(c.vPosition));
    if (MonsterInfoEntry* pPicked = c.pPickedMonster; pPicked != nullptr && pPicked->p3D)
    {
        GetObjectServices().Monster3DSetPosition(pPicked->p3D, c.vPosition);
        GetWorldServices().OctreeUpdateMonsterCell(pPicked->uiMonsterID, c.vPosition);
    }
    c.vLastPosition = c.vPosition;
}

// Developer mode: with Shift or Ctrl held the cursor picks up the monster
// nearest to it, which then goes where the cursor goes.
constexpr float kCursorPickReach = 2500.0f;

void DeveloperPick(Cursor3D& c)
{
    if (!GetMainScreenServices().MGSDeveloperMode())
        return;
    if (!fShiftDown && !fCtrlDown)
    {
        // Releasing both keys drops the monster where it is and allows the next pick.
        gf3DCursorPickSuppressed = false;
        c.pPickedMonster = nullptr;
        return;
    }
    // A monster already held is kept until the keys are released, even if another one comes
    // nearer.
    if (!gf3DCursorPickSuppressed && c.pPickedMonster == nullptr)
        c.pPickedMonster = NearestMonster(c.vPosition, kCursorPickReach);
}

void UpdateGroundAnchored(Cursor3D& c, const Vector3& q)
{
    const Vector3 f = FeetPoint();
    Vector3 n = Add(c.vPosition, TurnByHeading(Heading(), q));
    if (c.flMaxDistance > 0.0f &&
        Length(Sub(Vector3{n.x, n.y + HEIGHT_PROBE, n.z}, f)) > c.flMaxDistance)
        n = AtLength(f, n, c.flMaxDistance);
    // Applied after the maximum, so the minimum wins when they conflict: with a limit of 750 a far
    // point is first pulled in to 750 from the feet, then pushed out to 1000.
    if (Length(Sub(n, f)) < CURSOR3D_MIN_DISTANCE)
        n = AtLength(f, n, CURSOR3D_MIN_DISTANCE);
    if (c.fCollide)
        Move3DCursorWithCollision(&n);
    // In this mode the offset is itself a world position and must stay equal to vPosition, because
    // Set3DCursorGroundMode converts it from there.
    c.vPosition = c.vOffset = n;
}

void UpdateViewRelative(Cursor3D& c, Vector3 q)
{
    if (c.flMaxDistance > 0.0f && Length(Vector3{q.x, q.y + HEIGHT_PROBE, q.z}) > c.flMaxDistance &&
        Length(q) > 0.0f)
        q = Scale(q, c.flMaxDistance / Length(q));
    const float flBefore = c.vPosition.y;
    c.vOffset = Add(c.vOffset, q);
    c.vPosition = FromCameraFrame(c.vOffset);
    if (c.fFollowGround)
    {
        // The floor probe starts no lower than the previous height, so a camera that tilts down
        // cannot carry the probe beneath the floor the cursor was on. If no floor is found, this
        // height stays.
        c.vPosition.y = std::max(c.vPosition.y, flBefore);
        Vector3 probe = c.vPosition;
        bool fFound = false;
        const float flFloor =
            GetWorldServices().OctreeGetFloorHeight(&probe, true, FLOOR_RANGE, &fFound);
        if (fFound)
            c.vPosition.y = flFloor;
    }
}

// The click's point is refused when there is no ground under it, when the
// line from the camera to it is blocked, or when its footprint is occupied.
bool TryClick(Cursor3D& c)
{
    Vector3 g;
    // The ground point is computed first, since the line test on the right reads g; the short
    // circuit skips that test when the point was refused.
    bool fRefused = !Compute3DCursorGroundPoint(&g) || SegmentHits(CameraPosition(), g);
    if (!fRefused && c.fHasFootprint)
        fRefused = GetWorldServices().OctreeIsBoxOccupied(Add(g, c.vFootprintMin),
                                                          Add(g, c.vFootprintMax));
    if (fRefused)
    {
        PlaySoundFile(REFUSED_SOUND);
        return false;
    }
    // The target is passed on while the cursor still exists; the toggle after it destroys the
    // cursor, so the caller's reference is dead once this returns true.
    GetCombatServices().TargetCursorPoint(gStatus.iSelectedCharacter);
    Toggle3DCursor();
    return true;
}
} // namespace

void Set3DCursorMouseSource(void (*pfnRead)(INT32*, INT32*))
{
    s_pfnReadMouse = pfnRead != nullptr ? pfnRead : GetMousePosition;
}

void Make3DCursorBox(const Vector3& lo, const Vector3& hi, Vector3* pCentre, Vector3* pCorners)
{
    *pCentre = Scale(Add(lo, hi), 0.5f);
    // The order matters: entries 0 to 3 are the top and 4 to 7 the bottom, and the floor probes
    // loop over 4 to 7 only. pCorners needs room for eight.
    const Vector3 corners[8] = {{hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z},
                                {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                                {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}};
    std::copy(std::begin(corners), std::end(corners), pCorners);
}

// Builds the cursor in view-relative mode, updates it once, then converts it to ground-anchored
// and walks it out in front of the party. If a cursor already exists, only the mouse pointer is
// hidden and moved.
void Create3DCursor()
{
    HideMouseCursorFlag();
    MoveMouseCursor(0, 0);
    if (gp3DCursor != nullptr)
        return;
    auto* pCursor = new (std::nothrow) Cursor3D();
    if (pCursor == nullptr)
        return;
    // Published before the rest of the setup, because Update3DCursor and Place3DCursorInFront work
    // on the global.
    gp3DCursor = pCursor;
    Cursor3D& c = *pCursor;
    c.iGroupID = giLast3DCursorGroupID;
    World* pWorld = GetWorld();
    ObjectServices& objects = GetObjectServices();
    c.pModel = objects.Monster3DCreateFromFile(pWorld, MODEL_FOLDER, MODEL_NAME);
    objects.Monster3DSetCycle(c.pModel, 0, 0);
    objects.Monster3DSetAlwaysActive(c.pModel);
    SetCursorPosition(CURSOR3D_CENTRE_X, CURSOR3D_CENTRE_Y);
    objects.Monster3DSetPosition(c.pModel, c.vPosition);
    if (pWorld != nullptr && c.pModel != nullptr)
        pWorld->plsMonsters.push_back(c.pModel);
    objects.Monster3DAddToWorld(c.pModel);
    if (pWorld != nullptr)
        c.pLight = CreatePointLight(pWorld, LIGHT_NAME);
    if (c.pLight != nullptr)
    {
        c.pLight->setIntensity(1.0f);
        SetLightRange(c.pLight, LIGHT_RANGE);
        c.pLight->setAmbientColor(0.0f, 0.0f, 0.0f);
        c.pLight->setDiffuseColor(1.0f, 1.0f, 1.0f);
        c.pLight->setSpecularColor(0.0f, 0.0f, 0.0f);
        c.pLight->setLocation(LIGHT_START_X, 0.0, 0.0);
    }
    Update3DCursor();
    // The offset was relative to the camera until now; adding the camera position makes it a world
    // position before the mode flag changes.
    if (!c.fGroundAnchored)
        c.vOffset = Add(c.vOffset, CameraPosition());
    c.fGroundAnchored = true;
    GetMainScreenServices().MGSClearHoverTargets();
    Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    objects.Monster3DGetBounds(c.pModel, &lo, &hi);
    // Has to come before the placement, whose collision walk uses these corners; until then they
    // are all zero.
    Make3DCursorBox(lo, hi, &c.vBoxCentre, c.avBoxCorners);
    Place3DCursorInFront();
    // With a key already down, this blocks new picks in later frames until DeveloperPick has seen
    // both keys up.
    if (GetMainScreenServices().MGSDeveloperMode() && (fShiftDown || fCtrlDown))
        gf3DCursorPickSuppressed = true;
}

void Destroy3DCursor()
{
    if (gp3DCursor == nullptr)
        return;
    Cursor3D& c = *gp3DCursor;
    const Vector3 camera = CameraPosition();
    // Height is left out, so a lifted cursor does not come back farther away: an offset of (3000,
    // 900, 4000) is stored as 5000.
    gfl3DCursorDistance = Length(Vector3{c.vPosition.x - camera.x, 0.0f, c.vPosition.z - camera.z});
    World* pWorld = GetWorld();
    ObjectServices& objects = GetObjectServices();
    // The world's list holds a plain pointer to the model, so the entry must go before the model
    // is deleted.
    if (pWorld != nullptr)
        std::erase(pWorld->plsMonsters, c.pModel);
    objects.Monster3DRemoveFromWorld(c.pModel);
    objects.Monster3DDelete(c.pModel);
    if (c.pLight != nullptr && pWorld != nullptr)
        RemoveWorldLight(pWorld, c.pLight);
    giLast3DCursorGroupID = c.iGroupID;
    ShowMouseCursorFlag();
    GetMainScreenServices().MGSRequestTargetUpdate();
    GetCombatServices().ClearCursorTargetPreview();
    delete gp3DCursor;
    gp3DCursor = nullptr;
}

void Toggle3DCursor()
{
    if (gp3DCursor != nullptr)
        Destroy3DCursor();
    else
        Create3DCursor();
}

// Undoes Hide3DCursor. The early return for an enabled cursor keeps the model from being listed
// twice in the world.
void Show3DCursor()
{
    if (gp3DCursor == nullptr || gp3DCursor->fEnabled)
        return;
    ObjectServices& objects = GetObjectServices();
    objects.Monster3DAddToWorld(gp3DCursor->pModel);
    if (World* pWorld = GetWorld(); pWorld != nullptr && gp3DCursor->pModel != nullptr)
        pWorld->plsMonsters.push_back(gp3DCursor->pModel);
    gp3DCursor->fEnabled = true;
    MoveMouseCursor(0, 0);
    HideMouseCursorFlag();
    GetMainScreenServices().MGSClearHoverTargets();
}

// Takes the model out of the world but keeps the cursor object, its position and its light, so
// Show3DCursor can resume from there.
void Hide3DCursor()
{
    if (gp3DCursor == nullptr || !gp3DCursor->fEnabled)
        return;
    if (World* pWorld = GetWorld())
        std::erase(pWorld->plsMonsters, gp3DCursor->pModel);
    GetObjectServices().Monster3DRemoveFromWorld(gp3DCursor->pModel);
    gp3DCursor->fEnabled = false;
    ShowMouseCursorFlag();
    GetMainScreenServices().MGSRequestTargetUpdate();
}

void Forget3DCursorLightOf(World* pWorld)
{
    if (gp3DCursor == nullptr || gp3DCursor->pLight == nullptr || pWorld == nullptr)
        return;
    // Only pointers are compared. Once forgotten, the light is not handed to RemoveWorldLight by
    // Destroy3DCursor. The call has to come while the world's light list is still filled.
    for (srLight* pLight : pWorld->lights)
        if (pLight == gp3DCursor->pLight)
        {
            gp3DCursor->pLight = nullptr;
            return;
        }
}

bool Is3DCursorEnabled()
{
    return gp3DCursor != nullptr && gp3DCursor->fEnabled;
}

void Get3DCursorPosition(Vector3* pPosition)
{
    *pPosition = gp3DCursor != nullptr ? gp3DCursor->vPosition : Vector3{0, 0, 0};
}

Vector3 Get3DCursorLocation(Vector3* pPosition)
{
    Get3DCursorPosition(pPosition);
    return *pPosition;
}

void Update3DCursor()
{
    if (gp3DCursor == nullptr)
        return srAssertFail("gp3DCursor", __FILE__, __LINE__, nullptr);
    if (!gp3DCursor->fEnabled)
        return srAssertFail("gp3DCursor->fEnabled", __FILE__, __LINE__, nullptr);
    Cursor3D& c = *gp3DCursor;
    const Vector3 q{COUNT_UNITS * float(c.iCountX), COUNT_UNITS * float(c.iCountY),
                    COUNT_UNITS * float(c.iCountZ)};
    // Cleared as soon as they are read, so each mouse displacement moves the cursor once.
    c.iCountX = c.iCountY = c.iCountZ = 0;
    DeveloperPick(c);
    if (c.fGroundAnchored)
        UpdateGroundAnchored(c, q);
    else
        UpdateViewRelative(c, q);
    PassPositionOn(c);
}

// Walks from vPosition toward the target, testing floor and walls at each step. It writes only the
// target and, on settling, fFollowGround; the caller stores the new position.
bool Move3DCursorWithCollision(Vector3* pTarget)
{
    if (gp3DCursor == nullptr)
        return false;
    Cursor3D& c = *gp3DCursor;
    const Vector3 s0 = c.vPosition;
    Vector3& t = *pTarget;
    const float d = Length(Sub(t, s0));
    if (d == 0.0f)
        return false;
    Vector3 last = s0, at = s0;
    // s is the height the walk line starts from. It is raised or lowered with the floor, so the
    // rest of the walk runs level from the new height.
    float s = s0.y, b = 0.0f, flBelow = NO_FLOOR_BELOW;
    for (;;)
    {
        // The last step is shortened to end on the full length: for d = 40, b runs 15.625, 31.25,
        // 40.
        b = d < b + STEP ? d : b + STEP;
        const Vector3 start{s0.x, s, s0.z};
        const float flToGo = Length(Sub(t, start));
        at = flToGo > 0.0f ? Add(start, Scale(Sub(t, start), b / flToGo)) : t;
        bool fAbove = false;
        float flAbove = 0.0f;
        INT32 iBelow = 0;
        flBelow = NO_FLOOR_BELOW;
        for (INT32 k = 4; k < 8; ++k)
        {
            const float f = FloorUnder(Add(at, Scale(c.avBoxCorners[k], CORNER_SHARE)));
            // Among floors above the point, only those less than 1000 higher count as a step up,
            // and the highest wins. A floor farther up counts as neither above nor below.
            if (at.y < f && f - at.y < HEIGHT_PROBE && (!fAbove || f > flAbove))
            {
                fAbove = true;
                flAbove = f;
            }
            // A floor level with the point counts as below it: else a cursor
            // that starts at the party's feet on flat ground stands in the
            // floor and its box test stops every step.
            if (at.y >= f)
            {
                ++iBelow;
                flBelow = std::max(flBelow, f);
            }
        }
        // A step up under any corner lifts the cursor; it is set down only when all four corners
        // have floor below. At corner floors of 100, 100, 120 and 110 it stands at 145. The
        // target's height changes too, or the next step would slope back toward the old one.
        if (c.fFollowGround && fAbove)
            at.y = t.y = s = flAbove + STAND_ABOVE;
        else if (c.fFollowGround && iBelow == 4)
            at.y = t.y = s = flBelow + STAND_ABOVE;
        // The box is tested by tracing from its centre to each of the eight corners.
        for (const Vector3& k : c.avBoxCorners)
        {
            if (SegmentHits(Add(at, c.vBoxCentre), Add(at, k)))
            {
                // Back to the last step that passed, or to the start if the first step already
                // hits.
                t = last;
                return true;
            }
        }
        if (b >= d)
            break;
        last = at;
    }
    t = at;
    // A lifted cursor brought down near the floor thus sticks to the ground again without a
    // separate command.
    if (at.y - flBelow < SETTLE_HEIGHT)
        c.fFollowGround = true;
    return false;
}

void Place3DCursorInFront()
{
    if (gp3DCursor == nullptr)
        return;
    Cursor3D& c = *gp3DCursor;
    const Vector3 f = FeetPoint();
    const float h = Heading();
    // Matches no real position, so the next Update3DCursor passes the new place on to model and
    // light.
    c.vLastPosition = {FAR_AWAY, FAR_AWAY, FAR_AWAY};
    Vector3 t = Add(f, Scale(Vector3{std::sin(h), 0.0f, std::cos(h)}, gfl3DCursorDistance));
    // The walk starts at the party's feet, so the cursor cannot end up behind a wall that stands
    // between them.
    c.vPosition = f;
    c.fFollowGround = true;
    const bool fBlocked = Move3DCursorWithCollision(&t);
    c.vPosition = t;
    // When blocked, the cursor stays where the walk stopped, and the offset and the camera's
    // direction are left alone.
    if (fBlocked)
        return;
    c.vOffset = c.vPosition;
    if (!c.fGroundAnchored)
        c.vOffset = Sub(c.vOffset, f);
    TurnCameraToward(c.vPosition);
}

void Ensure3DCursor()
{
    if (gp3DCursor == nullptr)
    {
        Create3DCursor();
        return;
    }
    gp3DCursor->fLifting = false;
    gp3DCursor->fClickPending = false;
    gp3DCursor->iCountX = gp3DCursor->iCountY = gp3DCursor->iCountZ = 0;
    Place3DCursorInFront();
}

// Gives the cursor's x and z with a height 1000 above the highest floor probed. Only a cursor with
// a footprint can return false; without one, or with no cursor at all, the result is true.
bool Compute3DCursorGroundPoint(Vector3* pPoint)
{
    if (gp3DCursor == nullptr)
    {
        *pPoint = {0, 0, 0};
        return true;
    }
    const Cursor3D& c = *gp3DCursor;
    Vector3 g = c.vPosition;
    float a = NO_GROUND;
    if (c.fHasFootprint)
    {
        const Vector3& lo = c.vFootprintMin;
        const Vector3& hi = c.vFootprintMax;
        const Vector3 probes[4] = {
            Add(g, lo), Add(g, hi), {g.x + lo.x, g.y, g.z + hi.z}, {g.x + hi.x, g.y, g.z + lo.z}};
        for (const Vector3& p : probes)
            a = std::max(a, FloorUnder(p));
        // With the cursor at height 225 and a highest floor of 210 the gap is 15, so the point is
        // accepted at height 1210. A gap of 1000 or more is refused, though the point is still
        // written.
        if (std::fabs(a - g.y) >= HEIGHT_PROBE)
        {
            g.y = a + HEIGHT_PROBE;
            *pPoint = g;
            return false;
        }
    }
    else
    {
        for (INT32 k = 4; k < 8; ++k)
            a = std::max(a, FloorUnder(Add(g, c.avBoxCorners[k])));
    }
    g.y = a + HEIGHT_PROBE;
    *pPoint = g;
    return true;
}

bool Get3DCursorGroundPoint(Vector3* pPoint)
{
    Vector3 g;
    const bool fResult = Compute3DCursorGroundPoint(&g);
    *pPoint = g;
    return fResult;
}

void Handle3DCursorFrame()
{
    if (!Is3DCursorEnabled())
        return;
    Cursor3D& c = *gp3DCursor;
    const Vector3 o = c.vPosition;
    INT32 x = CURSOR3D_CENTRE_X, y = CURSOR3D_CENTRE_Y;
    s_pfnReadMouse(&x, &y);
    if (fRightButtonDown)
    {
        // A lift starts once per press and adds one forward count, 10 units; End3DCursorLift adds
        // another on release. Without a light neither happens.
        if (!c.fLifting && c.pLight != nullptr)
        {
            c.fLifting = true;
            ++c.iCountZ;
        }
        // Otherwise the walk would set the cursor back on the floor and undo the lift.
        if (c.fGroundAnchored)
            c.fFollowGround = false;
        c.iCountY += CURSOR3D_CENTRE_Y - y;
    }
    else
    {
        End3DCursorLift();
        // A pointer at (323, 236) gives 3 counts sideways and 4 forward, a move of 30 and 40 units
        // before the heading turn.
        c.iCountX += x - CURSOR3D_CENTRE_X;
        c.iCountZ += CURSOR3D_CENTRE_Y - y;
    }
    // Recentring makes the next reading a fresh displacement; without it the same offset would be
    // counted again every frame.
    SetCursorPosition(CURSOR3D_CENTRE_X, CURSOR3D_CENTRE_Y);
    Update3DCursor();
    const Vector3 n = c.vPosition;
    // The click acts on release: the press only marks it, and a later frame with the button up
    // tries the point.
    if (fLeftButtonDown)
        c.fClickPending = true;
    else if (c.fClickPending && GetCombatServices().GetTargetingMode() == CURSOR3D_POINT_TARGETING)
    {
        if (TryClick(c))
            return; // the cursor is gone
        c.fClickPending = false;
    }
    // The camera and the target preview are left alone while the cursor stands still.
    if (Same(n, o))
        return;
    if (c.fGroundAnchored)
        TurnCameraToward(n);
    if (GetCombatServices().GetTargetingMode() == CURSOR3D_POINT_TARGETING)
        GetCombatServices().UpdateCursorTargetPreview();
}

void End3DCursorLift()
{
    if (gp3DCursor == nullptr || !gp3DCursor->fLifting || gp3DCursor->pLight == nullptr)
        return;
    gp3DCursor->fLifting = false;
    ++gp3DCursor->iCountZ;
}

void Set3DCursorMaxDistance(float flRange)
{
    if (gp3DCursor == nullptr)
        return;
    // A range of 0 or less would divide by it: the limit is off instead.
    const float flMax = flRange > 0.0f ? flRange - (RANGE_CUT / flRange) * RANGE_CUT_SCALE : 0.0f;
    // A range of 4000 gives 4000 - 0.5 * 500 = 3750. A range of 1000 gives 0, and the move code
    // takes 0 or less as no limit.
    gp3DCursor->flMaxDistance = std::min(flMax, CURSOR3D_MAX_DISTANCE);
    gp3DCursor->vLastPosition = {FAR_AWAY, FAR_AWAY, FAR_AWAY};
}

void Set3DCursorFootprint(const Vector3& vMin, const Vector3& vMax)
{
    if (gp3DCursor == nullptr)
        return;
    gp3DCursor->fHasFootprint = true;
    gp3DCursor->vFootprintMin = vMin;
    gp3DCursor->vFootprintMax = vMax;
}

void Set3DCursorGroup(INT32 iGroupID)
{
    if (gp3DCursor != nullptr)
        gp3DCursor->iGroupID = iGroupID;
}

void Set3DCursorGroundMode(bool fOn)
{
    if (gp3DCursor == nullptr)
        return;
    Cursor3D& c = *gp3DCursor;
    // Rebases the offset between world and camera-relative coordinates. Both branches need an
    // actual change of mode, so repeating a call does not shift the offset twice.
    if (fOn && !c.fGroundAnchored)
        c.vOffset = Add(c.vOffset, CameraPosition());
    else if (!fOn && c.fGroundAnchored)
        c.vOffset = Sub(c.vOffset, CameraPosition());
    c.fGroundAnchored = fOn;
}

void Toggle3DCursorFollowGround()
{
    if (gp3DCursor != nullptr)
        gp3DCursor->fFollowGround = !gp3DCursor->fFollowGround;
}

void Reset3DCursorDistance()
{
    gfl3DCursorDistance = CURSOR3D_DEFAULT_DISTANCE;
}

MonsterInfoEntry* Get3DCursorPickedMonster()
{
    return gp3DCursor != nullptr ? gp3DCursor->pPickedMonster : nullptr;
}

void Set3DCursorPickedMonster(MonsterInfoEntry* pMonster)
{
    if (gp3DCursor != nullptr)
        gp3DCursor->pPickedMonster = pMonster;
}
