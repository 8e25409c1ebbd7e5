// The party's body against the collision world for one movement step: the
// slide loop with its sweep, edge and slide rules, floor contact and slopes,
// moving props, trigger planes and environment boundaries.

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/GameplayCode.h"
#include "game/PCItem.h"
#include "render/Video2.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "world/BitArray.h"
#include "world/GameData.h"
#include "world/Octree.h"
#include "world/PartyMovement.h"

UINT8 gfDeveloperGhost = 0;
// Grip floors give full traction only while this is set and the party also has the grip item.
UINT8 gfLevelGripSwitch = 0;

namespace
{
constexpr float BODY_CENTRE_ABOVE_FEET = 500.0f;
// How much closer the party gets to upright surfaces. With a collide distance of 500, a vertical
// wall stops it at 350 and a surface with normal y of 0.5 at 425.
constexpr float WALL_CLOSER = 150.0f;
constexpr float CONTACT_MARGIN = 10.0f;
constexpr float MIN_MOVE = 0.0001f;
constexpr float MIN_APPROACH = 0.001f;
constexpr float MIN_LEFT_OF_MOVE = 0.001f;
// A share of the move, not a length: a party already too close is set back by at most a tenth of
// the move.
constexpr float EARLIEST_CONTACT = -0.1f;
constexpr float TRIGGER_CROSSING = 0.01f;
constexpr float FLOOR_BEHIND_SHARE = 0.5f;
constexpr float FLOOR_RIM_SHARE = 0.4f;
constexpr float FLOOR_RIM_GROWTH = 6.0f;
constexpr float CEILING_NORMAL_Y = -0.8f;
constexpr float CEILING_RIM_GROWTH = 4.0f;
// A cosine: directions within about 2.6 degrees of exactly opposite count as head-on.
constexpr float AGAINST_DIRECTION = -0.999f;
constexpr float SQUEEZE_FACING = -0.5f;
constexpr float TURNED_BACK = 0.0001f;
constexpr float SAME_PLANE = 0.99999f;
constexpr float CREASE_MIN = 0.01f;
constexpr float CREASE_TURN_MIN = 0.001f;
constexpr float DIRECTION_EPSILON = 1e-7f;
// Together these make the share of the drift's sideways part that a floor takes away: 0.25 for a
// drift that isn't falling, up to 1 for one that falls straight down.
constexpr float SLOPE_BASE = 0.25f;
constexpr float SLOPE_STEEP = 0.75f;
constexpr float MAX_DRIFT = 3000.0f;
constexpr float FAST_SPEED = 5.0f;
constexpr float MOVED_THRESHOLD = 0.1f;
constexpr float NOT_A_FALL = 0.01f;
constexpr float SINK_THRESHOLD = -1.0f;
constexpr float FAR_DISTANCE = 1e8f;
constexpr float SURFACE_RADIUS = 1000.0f;
constexpr float PROP_RADIUS = 504.0f;
constexpr float TREE_QUERY_MARGIN = 2000.0f;
constexpr UINT32 OBJECT_TYPE_SURFACE = 3;
constexpr UINT32 OBJECT_TYPE_PROP = 8;
constexpr INT32 MAX_PASSES = 5;
constexpr INT32 MONSTER_PUSH_PASSES = 2;
constexpr INT32 MAX_COLLISIONS = 100;
constexpr INT32 TRIGGER_KIND_ONE_WAY = 16;
constexpr INT32 TRIGGER_STATE_REARM_A = 1;
constexpr INT32 TRIGGER_STATE_REARM_B = 4;
constexpr float CENTRE_SHARE = 0.333333f;

// A surface the slide has already met in this step, kept so that a second or third contact can be
// judged against it.
struct RememberedPlane
{
    Vector3 vNormal;
    Vector3 vCentre;
    INT32 iSurface;
    float flPenetration;
};

// The slide memory lives from a step's first hit to the next step's.
struct SlideMemory
{
    Vector3 vInitialDirection{0.0f, 0.0f, 1.0f};
    // How many entries of planes are in use, 0 to 2. A crease is worked out from their normals and
    // the new one.
    INT32 iPlanes = 0;
    RememberedPlane planes[2] = {};
    // Set once a later surface has taken the first one's place; the handling of a third surface
    // then drops back to one plane.
    bool fFirstReplaced = false;
    INT32 iContacts = 0;
};

SlideMemory s_memory;
// Shared stop signal of the step: SlideParty raises it at the start, and SweepTest lowers it when
// the move left is too short to sweep, which ends the loops there.
bool s_fContinue = true;
// Plane of the prop contact last taken. The surface points to it through pPropPlane after
// TouchProps has returned, so it can't be a local; a newer contact overwrites it.
float s_afMovedPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};

Vector3 Normalised(const Vector3& v)
{
    Vector3 n = v;
    n.SetLength(1.0);
    return n;
}

Vector3 Scaled(const Vector3& v, float f)
{
    Vector3 out;
    return Vector3Scale(out, v, f);
}

Vector3 Plus(const Vector3& a, const Vector3& b)
{
    Vector3 out;
    return Vector3Add(out, a, b);
}

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    Vector3 out;
    return Vector3Subtract(out, a, b);
}

// Replaces v by its part along the axis. A nearly zero axis has no usable direction, so v is then
// left as it is.
void ProjectIfLong(Vector3& v, const Vector3& axis)
{
    if (axis.LengthSquared() > DIRECTION_EPSILON)
        Vector3ProjectOnto(v, axis);
}

// Trigger and environment planes are crossed, not collided with; SweepTest and the loops treat
// them apart from solid surfaces.
bool IsTrig(const GDSurface& s)
{
    return (s.ulFlags & (GDS_TRIGGER | GDS_ENVIRON)) != 0;
}

float Cross2D(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}
} // namespace

// Segments a-b and c-d in the plane that drops the axis: touching counts.
bool SegmentsCross2D(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                     INT32 iAxis)
{
    // The two axes that remain when iAxis is dropped: for 1 (y) they are 2 (z) and 0 (x).
    const int u = (iAxis + 1) % 3;
    const int w = (iAxis + 2) % 3;
    // Segments whose extents don't meet are apart. This is also what separates two pieces of the
    // same straight line, for which the four products below are all 0.
    for (int k : {u, w})
        if (std::max(a[k], b[k]) < std::min(c[k], d[k]) ||
            std::max(c[k], d[k]) < std::min(a[k], b[k]))
            return false;
    float d1 = Cross2D(b[u] - a[u], b[w] - a[w], c[u] - a[u], c[w] - a[w]);
    float d2 = Cross2D(b[u] - a[u], b[w] - a[w], d[u] - a[u], d[w] - a[w]);
    float d3 = Cross2D(d[u] - c[u], d[w] - c[w], a[u] - c[u], a[w] - c[w]);
    float d4 = Cross2D(d[u] - c[u], d[w] - c[w], b[u] - c[u], b[w] - c[w]);
    // Each segment must have its ends on different sides of the other, or on it; a product of 0 is
    // a touch.
    return d1 * d2 <= 0.0f && d3 * d4 <= 0.0f;
}

Vector3 GDSurface::Centre(const Vector3* pVertices) const
{
    Vector3 c{0.0f, 0.0f, 0.0f};
    for (INT32 i : aiVertices)
        c.AddInPlace(Scaled(pVertices[i], CENTRE_SHARE));
    return c;
}

// Tests the rim of the triangle against a sphere. On entry *pflCollide is the radius J; on success
// it becomes the height above the plane at which the sphere touches the nearest edge, sqrt(J * J -
// e * e). With J = 500 and an edge 300 away in the plane, that is 400.
bool GDSurface::EdgeTest(const Vector3& point, const Vector3* pVertices, float* pflCollide) const
{
    float J = *pflCollide;
    const Vector3* corners[3] = {&pVertices[aiVertices[0]], &pVertices[aiVertices[1]],
                                 &pVertices[aiVertices[2]]};
    auto nearestEdge = [&](const Vector3& p)
    {
        float e = FAR_DISTANCE;
        for (int k = 0; k < 3; ++k)
        {
            Vector3 q = p;
            e = std::min(e, DistancePointToSegment(&q, *corners[k], *corners[(k + 1) % 3], false));
        }
        return e;
    };
    // Quick way out: farther from each edge than the radius, the sphere can't touch the rim.
    if (nearestEdge(point) > J)
        return false;
    float h = Vector3Dot(vNormal, point) + flPlaneD;
    Vector3 projected = Minus(point, Scaled(vNormal, h));
    // Positive when the point lies behind the plane.
    float r = -h;
    float e = nearestEdge(projected);
    bool fFloor = (ulFlags & GDS_FLOOR) != 0;
    // A floor whose plane the point has passed by more than half the radius no longer holds it up.
    if (fFloor && r > J * FLOOR_BEHIND_SHARE)
        return false;
    // Beyond 0.4 of the radius the distance from a floor's edge counts six times. With J = 500,
    // 220 becomes 200 + 20 * 6 = 320 and still touches, while 250 becomes 500 and is refused, so
    // the party doesn't hang on a floor's edge by its full radius.
    if (fFloor && e > FLOOR_RIM_SHARE * J)
        e = FLOOR_RIM_SHARE * J + (e - FLOOR_RIM_SHARE * J) * FLOOR_RIM_GROWTH;
    // Ceilings count the edge distance four times, so only points within a quarter of the radius
    // beside them still touch.
    if (vNormal.y < CEILING_NORMAL_Y)
        e *= CEILING_RIM_GROWTH;
    if (e >= J)
        return false;
    *pflCollide = std::sqrt(J * J - e * e);
    return true;
}

// Sweeps a point along the displacement until it is flCollideDistance off the plane, within the
// triangle or at its rim. On a solid hit *pStart moves to the contact, *pflDistance is the way
// there and may be slightly negative, and flLastHitDistance is the height above the plane. For a
// trigger or environment plane *pStart stays put, and the sign of flLastHitDistance tells from
// which side it was met.
bool GDSurface::SweepTest(Vector3* pStart, const Vector3& displacement, float* pflDistance,
                          const Vector3* pVertices)
{
    // A surface that has been answered in this pass is left out until SlideParty clears its mark;
    // otherwise the party, resting against it, would meet it again at once.
    if (ulFlags & (GDS_HIT | GDS_SWITCHED_OFF))
        return false;
    const bool fTrig = IsTrig(*this);
    const Vector3& n = vNormal;
    const Vector3 P = *pStart;
    float len = displacement.Length();
    // A move this short ends the whole step's slide, not just this test.
    if (len < MIN_MOVE && !fTrig)
    {
        s_fContinue = false;
        return false;
    }
    Vector3 dir = len > 0.0f ? Scaled(displacement, 1.0f / len) : Vector3{0.0f, 0.0f, 0.0f};
    // Solid surfaces are one-sided: a move away from or along the normal passes, and so does a
    // start behind the plane, tested below.
    if (!fTrig && Vector3Dot(n, dir) >= 0.0f)
        return false;
    Vector3 end = Plus(P, displacement);
    float h = Vector3Dot(n, P) + flPlaneD;
    float g = Vector3Dot(n, end) + flPlaneD;
    if (!fTrig && h < 0.0f)
        return false;
    float J = flCollideDistance;
    if (!fTrig && !(ulFlags & GDS_FLOOR))
        J -= (1.0f - std::fabs(n.y)) * WALL_CLOSER;
    // The move must end near enough to the plane and come closer by at least MIN_APPROACH. The
    // second part also keeps h - g above zero for the division in the rim case.
    if (!fTrig && !(g < J + CONTACT_MARGIN && h - g >= MIN_APPROACH))
        return false;
    // Start and end on opposite sides, or practically on the plane, count as a crossing. A plane
    // with a collide distance of 1 or more is also met from the front when the move ends or starts
    // within that reach.
    if (fTrig && !(g * h <= TRIGGER_CROSSING) &&
        !(flCollideDistance >= 1.0f && g >= 0.0f &&
          (g < J + CONTACT_MARGIN || h < J + CONTACT_MARGIN)))
        return false;

    Vector3 startOnPlane = Minus(P, Scaled(n, h));
    Vector3 endOnPlane = Minus(end, Scaled(n, g));
    INT32 iAxis = static_cast<INT32>(ulFlags & GDS_AXIS_MASK);
    Vector3 tri[3] = {pVertices[aiVertices[0]], pVertices[aiVertices[1]], pVertices[aiVertices[2]]};
    bool fCrosses = false;
    // The path's shadow on the plane meets the triangle if it crosses a side or begins inside; a
    // path that ends inside must do one of the two.
    for (int k = 0; k < 3 && !fCrosses; ++k)
        fCrosses = SegmentsCross2D(startOnPlane, endOnPlane, tri[k], tri[(k + 1) % 3], iAxis);
    bool fInside = PointInTriangleProjected(tri, iAxis, startOnPlane);

    float u = 1.0f;
    if (h - g >= 1.0f)
    {
        // The share of the move after which the height is J: from 600 down to 300 with J = 500 it
        // is 100 / 300, a third of the way. Approaches of less than 1 skip this and place the
        // contact at the end of the move.
        u = (h - J) / (h - g);
        // Starting at 450 and ending at 350 with J = 500 would give -0.5; the limit makes it -0.1,
        // so the party isn't thrown back.
        if (!fTrig && u < EARLIEST_CONTACT)
            u = EARLIEST_CONTACT;
        if (u > 1.0f)
            return false;
    }
    if (fCrosses || fInside)
    {
        float t = u * len;
        if (fTrig)
        {
            *pflDistance = std::fabs(t);
            // The side the move starts from goes into the sign, which TouchPlane reads as entering
            // or leaving.
            flLastHitDistance = h >= 0.0f ? std::fabs(t) : -std::fabs(t);
            return true;
        }
        *pflDistance = t;
        flLastHitDistance = J;
        *pStart = Plus(P, Scaled(dir, t));
        return true;
    }
    if (fTrig)
        return false;
    // Only the rim of the triangle can be touched.
    float Jr = J;
    // EdgeTest lowers Jr to the height at which the rim is touched. The end point is used while it
    // is still in front of the plane, the start otherwise.
    if (!EdgeTest(g > 0.0f ? end : P, pVertices, &Jr))
        return false;
    u = (h - Jr) / (h - g);
    if (!(u < 1.0f))
        return false;
    if (u < EARLIEST_CONTACT)
        u = EARLIEST_CONTACT;
    float t = u * len;
    // A rim reached with practically nothing of the move left needs no answer.
    if (len - t < MIN_LEFT_OF_MOVE)
        return false;
    *pflDistance = t;
    flLastHitDistance = Jr;
    *pStart = Plus(P, Scaled(dir, t));
    return true;
}

// Applies a contact to the party's drift and input. A floor takes away the drift into it and, by
// its slope and traction, part of the drift along it; another surface stops the input
// acceleration. SlideResponse calls it after storing the penetration in flLastHitDistance, which
// is read here.
bool GDSurface::FloorContact(Vector3* pRemaining)
{
    PartyMovement& m = *gpMovement;
    GD_Environ& env = *gpEnviron;
    if (!(ulFlags & GDS_FLOOR))
    {
        // The party stops pushing into walls.
        m.vInputAccel.Clear();
        m.vScaledAccel.Clear();
        return false;
    }
    m.ulFlags |= MOVE_ON_FLOOR;
    m.ucAcoustics = ucAcoustics;
    m.ucFloorSound = ucFloorSound;
    Vector3 drift = Scaled(env.vDrift, env.flStepFraction);
    // Drift straight into the floor, as from gravity on level ground, is simply ended, so it can't
    // build up while the party stands.
    if (Vector3Dot(Normalised(drift), vNormal) < AGAINST_DIRECTION)
    {
        env.vDrift.Clear();
        env.ucOnFloor = 1;
        return false;
    }
    // Splits the drift: p is the part along the normal, and tangent below is what remains along
    // the floor.
    Vector3 p = drift;
    ProjectIfLong(p, vNormal);
    // A drift that already leads off the floor is left alone.
    if (Vector3Dot(p, vNormal) > 0.0f)
        return false;
    // No more of the normal part is taken back than the depth to which the move would have entered
    // the floor.
    float A = std::min(p.Length(), flLastHitDistance);
    float flDriftLength = env.vDrift.Length();
    // A drift of (0, -3, 4) has length 5 and gives 0.25 + 0.75 * 3 / 5 = 0.7. The test for zero
    // length avoids a division by zero.
    float f = env.vDrift.y >= 0.0f || flDriftLength == 0.0f
                  ? SLOPE_BASE
                  : SLOPE_BASE + SLOPE_STEEP * std::fabs(env.vDrift.y) / flDriftLength;
    Vector3 tangent = Minus(drift, p);
    Vector3 b = Scaled(tangent, f * env.flTraction);
    drift = Minus(Plus(drift, Scaled(vNormal, A)), b);
    pRemaining->SubtractInPlace(Scaled(b, env.flTraction));
    // The drift was scaled to this step above and is turned back into a rate; with a zero fraction
    // the stored one is kept.
    if (env.flStepFraction != 0.0f)
        Vector3Divide(env.vDrift, drift, env.flStepFraction);
    env.ucOnFloor = 1;
    return true;
}

// Tells whether two surfaces face each other across their corner: moving both centres along their
// normals then doesn't increase the distance. A floor at (0, 0, 0) facing up and a wall at (5, 5,
// 0) facing -x give d = (5, 5, 0) and e = (4, 4, 0), an inner corner.
bool GDSurface::IsInnerCorner(const Vector3& firstCentre, const Vector3& firstNormal,
                              const Vector3* pVertices) const
{
    Vector3 d = Minus(Centre(pVertices), firstCentre);
    Vector3 e = Plus(d, Minus(vNormal, firstNormal));
    return d.LengthSquared() >= e.LengthSquared();
}

namespace
{
// The move along a crease line, turned to go with the move.
Vector3 CreaseLine(const Vector3& a, const Vector3& b, const Vector3& moveDir, float flMin)
{
    // The line lies in both planes. Its length is the sine of the angle between them, so nearly
    // parallel surfaces give a short one that fails the CREASE_MIN tests.
    Vector3 r = a.cross(b);
    if (Vector3Dot(r, moveDir) < flMin)
        r = Scaled(r, -1.0f);
    return r;
}

// Compares directions only, so two parallel surfaces at different heights count as the same plane.
bool SamePlane(const Vector3& a, const Vector3& b)
{
    return Vector3Dot(a, b) > SAME_PLANE;
}

// A plane met again: the deeper contact is kept.
bool Rememberagain(RememberedPlane& plane, const GDSurface& s, float p, const Vector3& K,
                   Vector3* pRemaining)
{
    if (p >= plane.flPenetration)
        return true;
    plane.flPenetration = p;
    plane.iSurface = s.iIndex;
    *pRemaining = K;
    return true;
}
} // namespace

// Answers one contact: moves the party to it and turns the rest of the move along the surface, or
// along the crease between this surface and a remembered one. False tells SlideParty to sweep no
// further in this pass, either because the move is used up or because it is blocked; true lets it
// look for the next contact.
bool GDSurface::SlideResponse(Vector3* pCentre, const Vector3& hit, Vector3* pRemaining, INT32 iHit,
                              const Vector3* pVertices)
{
    PartyMovement& m = *gpMovement;
    GD_Environ& env = *gpEnviron;
    SlideMemory& mem = s_memory;
    if (ulFlags & GDS_FLOOR)
    {
        // The best traction among the floors met in this step counts; SlideParty starts it at the
        // environment's base value.
        env.flTraction = std::max(env.flTraction, flTraction);
        if ((ulFlags & GDS_GRIP) && gfLevelGripSwitch && gfPartyHasGripItem)
            env.flTraction = 1.0f;
        env.ucOnFloor = 1;
        m.ulFlags |= MOVE_ON_FLOOR;
        m.ucAcoustics = ucAcoustics;
        m.ucFloorSound = ucFloorSound;
    }
    Vector3& R = *pRemaining;
    if (R.LengthSquared() == 0.0f)
        return false;
    Vector3 n = vNormal;
    float d = flPlaneD;
    // For a prop contact the plane stored by TouchProps takes the place of the surface's own
    // fields.
    if (pPropPlane != nullptr)
    {
        n = {pPropPlane[0], pPropPlane[1], pPropPlane[2]};
        d = pPropPlane[3];
    }
    // A surface more than 120 degrees turned from the pushing prop's normal holds the party from
    // the other side. SlideParty acts on this once the passes run out.
    if (m.iFirstProp >= 0 && Vector3Dot(n, m.vPropNormal) < SQUEEZE_FACING)
        m.ulFlags |= MOVE_SQUEEZED;
    ulFlags |= GDS_HIT;
    // How far the end of the move would lie beyond the allowed height: with a contact height of
    // 500 and an end at 350 it is 150. A negative value means that the end is clear and the move
    // can stay as it is.
    float p = -(Vector3Dot(n, Plus(*pCentre, R)) + d - flLastHitDistance);
    flLastHitDistance = p;
    if (p < 0.0f)
        return true;
    // Only the step's first hit, number 0, begins a new memory. SlideParty sets its counter so
    // that later passes start at 1 and still know the surfaces met before.
    if (iHit < 1)
    {
        if (iHit == 0)
            mem.vInitialDirection = Normalised(R);
        mem.iPlanes = 0;
        mem.iContacts = 0;
        mem.fFirstReplaced = false;
    }
    ++mem.iContacts;
    // The way to the contact is spent, so it comes off the remaining move; this needs the old
    // centre and must precede the assignment below.
    R.SubtractInPlace(Minus(hit, *pCentre));
    *pCentre = hit;
    const Vector3& initial = mem.vInitialDirection;
    // A head-on hit leaves nothing to slide along, and the drift ends with it.
    if (Vector3Dot(n, initial) < AGAINST_DIRECTION)
    {
        R.Clear();
        env.vDrift.Clear();
        return false;
    }
    // Lifting the end by the penetration puts it back at the contact height, which leaves the part
    // of the move along the surface.
    Vector3 K = Plus(R, Scaled(n, p));
    FloorContact(&K);
    float c = Vector3Dot(Normalised(K), initial);
    // A slide at almost a right angle to the step's first direction brings the party no further
    // and would make it creep along the wall.
    if (std::fabs(c) < CREASE_MIN)
    {
        R.Clear();
        return false;
    }
    Vector3 moveDir = Normalised(R);
    RememberedPlane& first = mem.planes[0];
    RememberedPlane& second = mem.planes[1];
    RememberedPlane here = {n, Centre(pVertices), iIndex, p};
    if (mem.iPlanes == 0)
    {
        first = here;
        mem.iPlanes = 1;
    }
    else
    {
        // The slide would lead back against the first direction, so the party must follow the
        // crease of the two surfaces instead.
        bool fCrease = c < TURNED_BACK;
        if (!fCrease && mem.iPlanes == 1)
        {
            // The first direction slid along the first surface. A move that now runs against it,
            // in an inner corner, is bouncing between the two walls, which also calls for the
            // crease.
            Vector3 along =
                Minus(initial, Scaled(first.vNormal, Vector3Dot(initial, first.vNormal)));
            along = Normalised(along);
            fCrease = Vector3Dot(along, moveDir) < 0.0f &&
                      IsInnerCorner(first.vCentre, first.vNormal, pVertices);
        }
        if (SamePlane(n, first.vNormal))
            return Rememberagain(first, *this, p, K, pRemaining);
        if (mem.iPlanes == 2 && SamePlane(n, second.vNormal))
            return Rememberagain(second, *this, p, K, pRemaining);
        if (mem.iPlanes == 1)
        {
            if (fCrease)
            {
                Vector3 r = CreaseLine(first.vNormal, n, moveDir, 0.0f);
                // The crease must lead onward in the first direction; otherwise the corner is a
                // dead end.
                if (Vector3Dot(r, initial) < CREASE_MIN)
                {
                    R.Clear();
                    return false;
                }
                ProjectIfLong(K, r);
                second = here;
                mem.iPlanes = 2;
            }
            else if (Vector3Dot(first.vNormal, Normalised(K)) > TURNED_BACK)
            {
                // The new slide leads away from the first surface, so that one no longer matters
                // and the new one replaces it.
                first = here;
                mem.fFirstReplaced = true;
            }
        }
        else
        {
            // A third surface that doesn't face the same way as the other two together closes the
            // corner, and the party stops.
            if (Vector3Dot(n, Plus(first.vNormal, second.vNormal)) < CREASE_MIN)
            {
                R.Clear();
                return false;
            }
            if (fCrease)
            {
                Vector3 r = CreaseLine(first.vNormal, n, moveDir, 0.0f);
                Vector3 r2 = CreaseLine(second.vNormal, n, moveDir, CREASE_TURN_MIN);
                float a = Vector3Dot(r, initial);
                float b = Vector3Dot(r2, initial);
                if (a < CREASE_MIN && b < CREASE_MIN)
                {
                    R.Clear();
                    return false;
                }
                // Of the two possible creases the one closer to the first direction is followed,
                // and the surface that isn't part of it is replaced.
                if (a > b)
                {
                    ProjectIfLong(K, r);
                    second = here;
                }
                else
                {
                    ProjectIfLong(K, r2);
                    first = here;
                }
            }
            else if (Vector3Dot(second.vNormal, Normalised(K)) >= 0.0f)
            {
                if (mem.fFirstReplaced)
                    mem.iPlanes = 1;
                else
                    second = here;
            }
        }
    }
    R = K;
    // Too little left to sweep counts as the end of this pass.
    return R.Length() >= MIN_LEFT_OF_MOVE;
}

// ---- the loop --------------------------------------------------------------------

bool KeepPartyInLevel(const Vector3& vMin, const Vector3& vMax)
{
    // Carries a party that has left the level sideways over to the opposite side, and reports one
    // that has fallen below it. With bounds of 0 and 10000, a start at -50 gets a displacement of
    // 10000 and arrives at 9950. True tells SlideParty to skip the collision for this step.
    const Vector3& start = gpMovement->vStart;
    Vector3& displacement = gpMovement->vDisplacement;
    bool fApplied = false;
    bool fFellOut = start.y < vMin.y;
    // Only the developer ghost is lifted back to the top; otherwise FlagPartyLost below is the
    // answer to a fall.
    if (fFellOut && gfDeveloperGhost)
        displacement.y = vMax.y - vMin.y;
    for (int a : {0, 2})
    {
        if (start[a] < vMin[a])
        {
            displacement[a] = vMax[a] - vMin[a];
            fApplied = true;
        }
        else if (start[a] > vMax[a])
        {
            displacement[a] = vMin[a] - vMax[a];
            fApplied = true;
        }
    }
    if (!fApplied && !fFellOut)
        return false;
    if (gpEnviron)
        gpEnviron->vDrift.Clear();
    if (fFellOut)
    {
        if (gfDeveloperGhost)
            gfPartySettled = 0;
        else
            FlagPartyLost();
    }
    return true;
}

// Flags the party as lost and turns round the props squeezing it. Returns true if the first prop
// turned and, where there is a second, that one did as well.
bool ReleaseSqueezingProps()
{
    FlagPartyLost();
    PropCollisionSource* pSource = gpGameData ? gpGameData->pPropSource : nullptr;
    auto reverse = [&](INT32 iProp)
    {
        if (pSource == nullptr || iProp < 0 || !pSource->IsPropClosing(iProp))
            return false;
        pSource->ReversePropDirection(iProp);
        return true;
    };
    // Both calls are made before their results are combined, so the second prop turns even when
    // the first can't.
    bool fFirst = reverse(gpMovement->iFirstProp);
    bool fSecond = reverse(gpMovement->iSecondProp);
    return fFirst && (gpMovement->iSecondProp < 0 || fSecond);
}

GDSurface* GameData::SurfaceAt(INT32 iSurface)
{
    if (iSurface >= 0 && iSurface < static_cast<INT32>(m_pSurfaces.size()))
        return &m_pSurfaces[iSurface];
    return nullptr;
}

// Finds the earliest contact with a moving prop and works the prop's push into the move. On a hit
// *pStart becomes the contact, *pRemaining the adjusted move and *pflBest the distance; otherwise
// all three stay as they were.
bool GameData::TouchProps(Vector3* pRemaining, Vector3* pStart, PropHit* pHit, float* pflBest)
{
    const Vector3 remaining = *pRemaining;
    if (pPropSource == nullptr || pOctree == nullptr)
        return false;
    PartyMovement& m = *gpMovement;
    UINT32* pIds = nullptr;
    UINT32 uiCount =
        pOctree->GetObjectsAlongMove(&pIds, *pStart, remaining, PROP_RADIUS, OBJECT_TYPE_PROP);
    std::vector<UINT32> props(pIds, pIds + uiCount);
    bool fHit = false;
    INT32 iHitProp = -1;
    Vector3 motion{0.0f, 0.0f, 0.0f};
    Vector3 relative{0.0f, 0.0f, 0.0f};
    for (UINT32 uiProp : props)
    {
        PropCollision prop;
        INT32 iProp = static_cast<INT32>(uiProp);
        if (!pPropSource->GetPropCollision(iProp, &prop))
            continue;
        // The surfaces stand where the prop is after its move of this frame:
        // the party is swept in the prop's frame, from where it stood
        // before the prop moved (the start plus the motion) along its move
        // relative to the prop. A prop that moves farther in a frame than
        // the party's body reaches still meets the party, and the contact
        // is where the party ends beside the moved prop.
        Vector3 rel = Minus(remaining, prop.vMotion);
        const Vector3 relStart = Plus(*pStart, prop.vMotion);
        for (INT32 i = 0; i < prop.iNumSurfaces; ++i)
        {
            // The surfaces are swept as copies, so a GDS_HIT mark wouldn't last; prop and surface
            // number are remembered in this list instead.
            if (std::find(m_propHitsThisPass.begin(), m_propHitsThisPass.end(),
                          std::make_pair(iProp, i)) != m_propHitsThisPass.end())
                continue;
            GDSurface s = prop.pSurfaces[i];
            s.pPropPlane = nullptr;
            // With no relative move at all the unit normal is swept instead. SweepTest then
            // refuses a solid surface as moving away, where a zero length would have stopped the
            // whole step through s_fContinue.
            Vector3 direction = rel.LengthSquared() == 0.0f ? s.vNormal : rel;
            Vector3 P = relStart;
            float t = 0.0f;
            if (s.SweepTest(&P, direction, &t, prop.pVertices) && t < *pflBest)
            {
                *pflBest = t;
                pHit->surface = s;
                pHit->pVertices = prop.pVertices;
                pHit->contact = P;
                pHit->flDistance = t;
                pHit->iProp = iProp;
                pHit->iSurface = i;
                motion = prop.vMotion;
                relative = rel;
                iHitProp = iProp;
                fHit = true;
            }
        }
    }
    if (!fHit)
        return false;
    GDSurface& s = pHit->surface;
    // The moved plane is the surface's own: it already stands where the
    // prop has moved to.
    s_afMovedPlane[0] = s.vNormal.x;
    s_afMovedPlane[1] = s.vNormal.y;
    s_afMovedPlane[2] = s.vNormal.z;
    s_afMovedPlane[3] = s.flPlaneD;
    Vector3 v = motion;
    ProjectIfLong(v, s.vNormal);
    // The prop's motion along its surface, weighted by traction, is what carries a party standing
    // on it.
    Vector3 w = Scaled(Minus(motion, v), s.flTraction);
    float flOverlap = w.Length();
    // How squarely the prop itself moves into the party: a door or crusher
    // closing on it. Its normal is what a surface on the party's other
    // side must oppose for the party to be squeezed.
    float flFacing = 0.0f;
    float flMotion = motion.Length();
    if (flMotion > 1.0f)
        flFacing = Vector3Dot(motion, s.vNormal) / flMotion;
    // The party ends where the moved prop leaves it: at the contact, with
    // the rest of its move relative to the prop kept only along the
    // surface. The level's surfaces then take that move as any other, so
    // that a wall behind the party stops it and the squeeze rule can act.
    const Vector3 end = Plus(*pStart, remaining);
    Vector3 rest = Minus(end, pHit->contact);
    const float flInto = Vector3Dot(rest, s.vNormal);
    // Only the part of the rest that goes into the surface is removed; a move away from the prop
    // is kept.
    if (flInto < 0.0f)
        rest.SubtractInPlace(Scaled(s.vNormal, flInto));
    *pRemaining = Minus(Plus(pHit->contact, rest), *pStart);
    // Remembers up to two different props, which ReleaseSqueezingProps may have to turn round.
    if (m.iFirstProp < 0)
        m.iFirstProp = iHitProp;
    else if (m.iFirstProp != iHitProp)
        m.iSecondProp = iHitProp;
    if (!(m.ulFlags & MOVE_CARRIED) || flOverlap > m.flDeepestPropOverlap)
    {
        m.ulFlags |= MOVE_CARRIED;
        m.vPropOffset = relative;
        m.flDeepestPropOverlap = flOverlap;
        // The push already in the move, from the last step or an earlier contact, is taken out as
        // the new one goes in, so the party isn't carried twice.
        pRemaining->AddInPlace(Minus(w, m.vPushDisplacement));
        m.vPushDisplacement = w;
        // Kept as a rate, because SlideParty applies it again at the start of the next step.
        if (m.flFrameFraction != 0.0f)
            Vector3Divide(m.vPushVelocity, w, m.flFrameFraction);
    }
    if (flFacing > m.flBestPropFacing)
    {
        m.flBestPropFacing = flFacing;
        m.vPropNormal = s.vNormal;
    }
    s.pPropPlane = s_afMovedPlane;
    *pStart = pHit->contact;
    return true;
}

// Refreshes the list of level surfaces near the move and the earliest prop contact. Monsters and
// props may change *pRemaining, so the surface query comes last and covers the move as it then
// stands.
void GameData::GatherCandidates(INT32 iPass, const Vector3& start, Vector3* pRemaining,
                                std::vector<INT32>* pSurfaces, PropHit* pProp, bool* pfProp)
{
    pSurfaces->clear();
    *pfProp = false;
    if (pOctree == nullptr)
    {
        // Without an octree the build tree supplies the surfaces, and neither props nor monsters
        // take part.
        if (pBuildTree)
            pBuildTree->Query(start, Plus(start, *pRemaining), TREE_QUERY_MARGIN, pSurfaces);
        return;
    }
    if (iPass <= MONSTER_PUSH_PASSES)
        PushFromMonsters(pRemaining, start);
    float flBest = FAR_DISTANCE;
    // TouchProps moves the start it is given to the contact; with a copy the level surfaces are
    // still sought from where the party stands.
    Vector3 propStart = start;
    *pfProp = TouchProps(pRemaining, &propStart, pProp, &flBest);
    UINT32* pIds = nullptr;
    UINT32 uiCount = pOctree->GetObjectsAlongMove(&pIds, start, *pRemaining, SURFACE_RADIUS,
                                                  OBJECT_TYPE_SURFACE);
    pSurfaces->assign(pIds, pIds + uiCount);
}

// Handles a crossed plane by the sign of its distance. A positive one on an environment plane
// enters the environment in its tag; otherwise leaving that same environment leads back to number
// 0. Triggers fire once when entered.
void GameData::TouchPlane(GDSurface* pSurface, float flDistance)
{
    GDSurface& s = *pSurface;
    if (s.ulFlags & GDS_ENVIRON)
    {
        GD_Environ* pTarget = nullptr;
        if (flDistance > 0.0f && s.iTag >= 0 && s.iTag < static_cast<INT32>(m_ppEnvirons.size()))
            pTarget = m_ppEnvirons[s.iTag].get();
        else if (flDistance <= 0.0f && s.iTag >= 0 &&
                 s.iTag < static_cast<INT32>(m_ppEnvirons.size()) &&
                 m_ppEnvirons[s.iTag].get() == gpEnviron && !m_ppEnvirons.empty())
            pTarget = m_ppEnvirons[0].get();
        if (pTarget == nullptr || pTarget == gpEnviron)
            return;
        // The running state of the step moves along, so drift, traction and floor contact continue
        // without a jump in the new environment.
        pTarget->ucBlocked = gpEnviron->ucBlocked;
        pTarget->ucOnFloor = gpEnviron->ucOnFloor;
        pTarget->ulCarried = gpEnviron->ulCarried;
        pTarget->flStepFraction = gpEnviron->flStepFraction;
        pTarget->flTraction = gpEnviron->flTraction;
        pTarget->vDrift = gpEnviron->vDrift;
        gpEnviron = pTarget;
        return;
    }
    INT32 iTrigger = s.iTag;
    if (m_iNumTriggers <= 0 || iTrigger < 0 || iTrigger >= m_iNumTriggers || !pTriggerBitsA ||
        !pTriggerBitsB)
        return;
    UINT32 uiBit = static_cast<UINT32>(iTrigger);
    // Bit set B marks triggers touched in this step and A those the party is in. Both must be set
    // even when nothing fires, since LeaveUntouchedTriggers takes a bit in A without one in B for
    // a trigger left behind.
    bool fHandled = pTriggerBitsB->TestAndSet(uiBit);
    bool fInside = pTriggerBitsA->TestAndSet(uiBit);
    if (fHandled || fInside)
        return;
    Trigger* pTrigger = m_ppTriggers[iTrigger];
    LevelServices& level = GetLevelServices();
    INT32 iSide = flDistance >= 0.0f ? 1 : -1;
    // Such a trigger loses its reach at the first contact. Met from the front it is unmarked again
    // and doesn't fire yet; with no reach left, SweepTest reports it next when the plane itself is
    // crossed.
    if (level.TriggerKind(pTrigger) == TRIGGER_KIND_ONE_WAY && s.flCollideDistance > 0.0f)
    {
        s.flCollideDistance = 0.0f;
        if (iSide > 0)
        {
            pTriggerBitsA->Clear(uiBit);
            pTriggerBitsB->Clear(uiBit);
            return;
        }
    }
    level.FireTrigger(pTrigger, iSide);
    INT32 iState = level.TriggerState(pTrigger);
    // In these two states the marks are taken back, so the trigger can fire again and no leave
    // call follows.
    if (iState == TRIGGER_STATE_REARM_A || iState == TRIGGER_STATE_REARM_B)
    {
        pTriggerBitsA->Clear(uiBit);
        pTriggerBitsB->Clear(uiBit);
    }
}

// Runs on the final move, so planes behind a wall that stopped the party aren't touched. All are
// swept first and handled afterwards in order of distance.
void GameData::TouchCrossedPlanes(const Vector3& start, const Vector3& move)
{
    if (pOctree == nullptr)
        return;
    UINT32* pIds = nullptr;
    UINT32 uiCount =
        pOctree->GetObjectsAlongMove(&pIds, start, move, SURFACE_RADIUS, OBJECT_TYPE_SURFACE);
    std::vector<UINT32> ids(pIds, pIds + uiCount);
    std::vector<std::pair<float, GDSurface*>> crossed;
    for (UINT32 id : ids)
    {
        GDSurface* pSurface = SurfaceAt(static_cast<INT32>(id));
        if (pSurface == nullptr || !IsTrig(*pSurface))
            continue;
        Vector3 P = start;
        float t = 0.0f;
        if (!pSurface->SweepTest(&P, move, &t, m_pVertices.data()))
            continue;
        float flSigned = pSurface->flLastHitDistance;
        // Inserts before the first entry that lies farther away, which keeps the list sorted: a
        // plane at -3 goes between 2 and 5. Equal distances stay in the order found.
        auto at =
            std::find_if(crossed.begin(), crossed.end(),
                         [&](const auto& e) { return std::fabs(e.first) > std::fabs(flSigned); });
        crossed.insert(at, {flSigned, pSurface});
    }
    for (auto& [flSigned, pSurface] : crossed)
        TouchPlane(pSurface, flSigned);
}

void GameData::LeaveUntouchedTriggers()
{
    if (!pTriggerBitsA || !pTriggerBitsB)
        return;
    for (INT32 i = 0; i < m_iNumTriggers; ++i)
    {
        UINT32 uiBit = static_cast<UINT32>(i);
        // In the trigger before, not touched in this step: the party has left it.
        if (pTriggerBitsA->Test(uiBit) && !pTriggerBitsB->Test(uiBit))
        {
            GetLevelServices().TriggerOnLeave(m_ppTriggers[i]);
            pTriggerBitsA->Clear(uiBit);
        }
    }
}

// Moves the party through one step. Each pass sweeps from the same starting point and bends the
// move at its contacts; the straight line to the result becomes the next pass's move, until one
// sweeps clear or the passes run out. Triggers see the final move alone. Returns whether the party
// really moved.
bool GameData::SlideParty()
{
    PartyMovement& m = *gpMovement;
    GD_Environ& env = *gpEnviron;
    float flFraction = m.flFrameFraction;
    if (KeepPartyInLevel(vMin, vMax))
        return false;
    m.ulFlags &= ~(MOVE_CARRIED | MOVE_SQUEEZED);
    m.vVelocity.AddInPlace(m.vPushVelocity);
    // The push of the last prop contact goes on into this step; TouchProps replaces it when it
    // finds a contact.
    Vector3Scale(m.vPushDisplacement, m.vPushVelocity, flFraction);
    m.vDisplacement.AddInPlace(m.vPushDisplacement);
    m.flDeepestPropOverlap = 0.0f;
    m.flBestPropFacing = 0.0f;
    if (!pBuildTree && !pOctree)
        return m.vDisplacement.Length() > MOVED_THRESHOLD;

    // The old value survives a step in which the party neither moved nor was fast enough to be
    // called blocked.
    UINT8 ucBlocked = env.ucBlocked;
    s_fContinue = true;
    if (m.vVelocity.Length() > FAST_SPEED)
        m.ulFlags |= MOVE_FAST;
    else
        m.ulFlags &= ~MOVE_FAST;
    env.flTraction = env.flBaseTraction;
    env.ucOnFloor = 0;
    env.flStepFraction = flFraction;
    // Gravity changes the drift before the drift enters the move, and the cap keeps a long fall
    // from growing without limit.
    env.vDrift.AddInPlace(Scaled(env.vGravity, flFraction));
    if (env.vDrift.Length() > MAX_DRIFT)
        env.vDrift.SetLength(MAX_DRIFT);
    m.vDisplacement.AddInPlace(Scaled(env.vDrift, env.flStepFraction));
    if (flFraction != 0.0f)
        Vector3Divide(m.vVelocity, m.vDisplacement, flFraction);
    else
        m.vVelocity.Clear();

    Vector3 S0 = m.vStart;
    // The start is at eye height. With eyes 1600 above the feet the swept centre lies 1100 lower,
    // which is 500 above the feet.
    S0.y += BODY_CENTRE_ABOVE_FEET - env.flEyeHeight;
    Vector3 R = m.vDisplacement;
    if (m_iNumTriggers > 0)
    {
        // Only the marks of this step are cleared; those in pTriggerBitsA last from step to step.
        if (!pTriggerBitsB)
            CreateTriggerBits();
        else
            pTriggerBitsB->ClearAll();
    }
    m.iFirstProp = m.iSecondProp = -1;
    m.ulFlags &= ~MOVE_SQUEEZED;
    m.vPropNormal.Clear();
    // The counter is raised before use, so the first hit gets number 0 and SlideResponse starts a
    // new memory.
    INT32 iHitCount = -1;

    std::vector<INT32> candidates;
    std::vector<GDSurface*> hits;
    m_propHitsThisPass.clear();
    PropHit propHit = {};
    bool fProp = false;
    Vector3 corrected = R;
    bool fPassLimit = false;
    for (INT32 iPass = 1;; ++iPass)
    {
        if (iPass > MAX_PASSES)
        {
            s_fContinue = false;
            fPassLimit = true;
            // A squeezed party stays where it is whether or not the prop
            // turns back: the last pass's move would push it into what
            // squeezes it.
            if (m.ulFlags & MOVE_SQUEEZED)
            {
                ReleaseSqueezingProps();
                corrected.Clear();
            }
            break;
        }
        Vector3 S = S0;
        GatherCandidates(iPass, S, &R, &candidates, &propHit, &fProp);
        bool fDone = (candidates.empty() && !fProp) || !s_fContinue;
        bool fFirstList = true;
        while ((!candidates.empty() || fProp) && s_fContinue)
        {
            float flBest = FAR_DISTANCE;
            GDSurface* pBest = nullptr;
            const Vector3* pBestVertices = m_pVertices.data();
            Vector3 hit = S;
            if (fProp)
            {
                pBest = &propHit.surface;
                pBestVertices = propHit.pVertices;
                hit = propHit.contact;
                flBest = propHit.flDistance;
            }
            // Looks for the earliest contact among the surfaces, starting from the prop contact if
            // there is one.
            for (INT32 iSurface : candidates)
            {
                GDSurface* pSurface = SurfaceAt(iSurface);
                if (pSurface == nullptr)
                    continue;
                pSurface->pPropPlane = nullptr;
                // Trigger and environment planes wait for TouchCrossedPlanes, as the move may
                // still change.
                if (IsTrig(*pSurface))
                    continue;
                Vector3 P = S;
                float t = 0.0f;
                // The level's surfaces win a tie with the prop: its push is
                // already in the move, and what stands behind the party
                // must stop it.
                const bool fPropIsBest = fProp && pBest == &propHit.surface;
                if (pSurface->SweepTest(&P, R, &t, m_pVertices.data()) &&
                    (t < flBest || (fPropIsBest && t <= flBest)))
                {
                    flBest = t;
                    pBest = pSurface;
                    pBestVertices = m_pVertices.data();
                    hit = P;
                }
            }
            // Nothing met on the first sweep means that this pass's straight move is clear, so no
            // further pass is needed.
            if (fFirstList && pBest == nullptr)
                fDone = true;
            fFirstList = false;
            if (pBest == nullptr)
                break;
            ++iHitCount;
            bool fGoOn = pBest->SlideResponse(&S, hit, &R, iHitCount, pBestVertices);
            if (static_cast<INT32>(hits.size()) >= MAX_COLLISIONS)
                AssertFailNoText("lCollisions < 100", __FILE__, __LINE__);
            hits.push_back(pBest);
            if (pBest == &propHit.surface)
                m_propHitsThisPass.push_back({propHit.iProp, propHit.iSurface});
            if (!fGoOn)
                break;
            // The party now stands at the contact with a new direction, so other surfaces and
            // props may lie in its way.
            GatherCandidates(iPass, S, &R, &candidates, &propHit, &fProp);
        }
        // Measured from the step's start, so the bends of this pass are joined into one straight
        // move for the next pass to check.
        corrected = Minus(Plus(S, R), S0);
        if (fDone)
            break;
        R = corrected;
        for (GDSurface* pSurface : hits)
            pSurface->ulFlags &= ~GDS_HIT;
        hits.clear();
        m_propHitsThisPass.clear();
        // One more than at the start: the next hit gets number 1, and the slide memory lives on
        // across the passes.
        iHitCount = 0;
    }
    m_propHitsThisPass.clear();
    for (GDSurface* pSurface : hits)
        pSurface->ulFlags &= ~GDS_HIT;

    TouchCrossedPlanes(S0, corrected);

    float flMove = corrected.Length();
    // A short move straight down is settling, not movement: (0, -0.5, 0) gives 0 / 0.5 = 0 and is
    // dropped, while a sink of more than 1 counts.
    bool fMoved = flMove > MOVED_THRESHOLD &&
                  ((corrected.y + flMove) / flMove > NOT_A_FALL || corrected.y < SINK_THRESHOLD);
    if (!fMoved)
        corrected.Clear();
    // The velocity follows the move actually made, not the one asked for.
    if (flFraction != 0.0f)
        Vector3Divide(m.vVelocity, corrected, flFraction);
    m.vDisplacement = corrected;
    // Blocked means a fast party that got nowhere although its passes came to an end; running out
    // of passes isn't counted.
    if (fMoved)
        ucBlocked = 0;
    else if ((m.ulFlags & MOVE_FAST) && !fPassLimit)
        ucBlocked = 1;
    env.ucBlocked = ucBlocked;
    // Must come after TouchCrossedPlanes, which marks the triggers touched in this step; earlier,
    // each one the party is in would seem to be left.
    LeaveUntouchedTriggers();
    return fMoved;
}
