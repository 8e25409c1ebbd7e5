/*
 * Keeps a level's collision triangles and answers segment tests against them. SetupSurface derives
 * normal, plane, floor flags and traction for a triangle, and the segment tests rely on those
 * values. Trigger planes and environment boxes first collect in pending arrays, with corner
 * numbers that already count past the level's own vertices. IntegrateTriggers or
 * MergeTriggerSurfaces then appends those vertices, and whichever runs first leaves none for the
 * other. Switch interfaces turn surfaces on and off through a flag that the cast checks. The file
 * ends with a coloured mesh that makes the surfaces visible.
 */
#include "world/GameData.h"
#include "world/PartyMovement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "render/ModelInstances.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "world/BitArray.h"
#include "world/OctNode.h"

namespace
{
constexpr float INITIAL_BOUND = 1e8f;
constexpr float THIRD = 0.33333334f;
// Compared with the y of a unit normal: 0.5 is a slope of 60 degrees, 0.996 about 5 degrees, and
// 0.75 about 41 degrees.
constexpr float FLOOR_SLOPE_Y = 0.5f;
constexpr float FLAT_FLOOR_Y = 0.996f;
constexpr float FULL_TRACTION_Y = 0.75f;
constexpr float MIN_TRACTION = 1e-7f;
// The two bounds form a window around 1.0, so that a distance read as a float need not be exactly
// 1.
constexpr float WALL_FLOOR_DISTANCE_LOW = 0.99f;
constexpr float WALL_FLOOR_DISTANCE_HIGH = 1.01f;
constexpr float WALL_FLOOR_DISTANCE = 0.1f;
constexpr float TRIGGER_COLLIDE_DISTANCE = 1.1f;
constexpr UINT32 ENVIRON_FLAGS = GDS_TRIGGER | GDS_ENVIRON;
constexpr INT32 ENVIRON_TABLE_STEP = 10;
constexpr INT32 BOX_TRIANGLES = 12;
constexpr INT32 BOX_CORNERS = 36;
constexpr INT32 PLANE_CORNERS = 4;
// Pass modes: -1 passes every surface with a nonzero value, 0 none, 1 draws a random number, and
// anything above 1 is a threshold for the surface's value.
constexpr INT32 PASS_ALWAYS = -1;
constexpr INT32 PASS_NEVER = 0;
constexpr INT32 PASS_RANDOM = 1;
constexpr INT32 PASS_CERTAIN = 100;
constexpr float GRIP_PER_SPEED_INPUT = 2.0f;

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The largest absolute component's axis; a later axis only when strictly
// larger.
UINT32 LargestAxis(const Vector3& n)
{
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Axis 0 is x, 1 is y and 2 is z. A zero normal gives 0.
    UINT32 axis = 0;
    float best = ax;
    if (ay > best)
    {
        axis = 1;
        best = ay;
    }
    if (az > best)
        axis = 2;
    return axis;
}

// Whether a surface with a pass-through value lets a segment through.
bool Passes(INT32 iPassValue, INT32 iPassMode)
{
    // A surface value of 0 blocks in every mode, so ordinary walls stay solid even under
    // PASS_ALWAYS.
    if (iPassValue == 0 || iPassMode == PASS_NEVER)
        return false;
    if (iPassMode == PASS_ALWAYS)
        return true;
    // A value of 100 or more passes without drawing a random number.
    if (iPassMode == PASS_RANDOM)
        return iPassValue >= PASS_CERTAIN || iPassValue >= static_cast<INT32>(Random(100));
    // With mode 50, a surface of value 60 lets the segment through and one of value 40 stops it.
    if (iPassMode > PASS_RANDOM)
        return iPassValue >= iPassMode;
    return false;
}
} // namespace

GameData::GameData(FileHandle hStream, bool fNoFrameTimer)
{
    (void)fNoFrameTimer; // the frame-step timer starts with party movement
    // The bounds start inside out, so the first point given to GrowBounds sets both the minimum
    // and the maximum.
    vMin = {INITIAL_BOUND, INITIAL_BOUND, INITIAL_BOUND};
    vMax = {-INITIAL_BOUND, -INITIAL_BOUND, -INITIAL_BOUND};
    // A zero handle builds an empty level. A failed read is only recorded in m_fLoadFailed, and
    // construction goes on, so the owner has to look at that flag.
    if (hStream != 0 && !ReadProcessedGameData(hStream))
        m_fLoadFailed = true;
    // Slot 0 must exist because gpEnviron is pointed at it below. With the count at 1, the first
    // environment box of such a level takes number 1.
    if (m_ppEnvirons.empty())
    {
        m_ppEnvirons.push_back(std::make_unique<GD_Environ>(MakeDefaultEnviron()));
        m_iNumEnvirons = 1;
    }
    gpEnviron = m_ppEnvirons[0].get();
    gpGameData = this;
}

GameData::~GameData()
{
    // Party movement is freed only while this object is the current one. If a newer GameData has
    // taken over gpGameData, destroying the old one leaves the newer one's movement alone.
    if (gpGameData == this)
    {
        FreePartyMovement();
        gpGameData = nullptr;
    }
    // The environments die with this object, so a global pointer to one of them is cleared first.
    // A pointer to an environment owned elsewhere is kept.
    for (const auto& pEnviron : m_ppEnvirons)
        if (gpEnviron == pEnviron.get())
            gpEnviron = nullptr;
}

void GameData::GrowBounds(const Vector3& v)
{
    vMin.x = std::min(vMin.x, v.x);
    vMin.y = std::min(vMin.y, v.y);
    vMin.z = std::min(vMin.z, v.z);
    vMax.x = std::max(vMax.x, v.x);
    vMax.y = std::max(vMax.y, v.y);
    vMax.z = std::max(vMax.z, v.z);
}

// Both arrays are sized by the trigger count at the moment of the call and replace any earlier
// ones, so triggers have to be counted before this runs.
void GameData::CreateTriggerBits()
{
    pTriggerBitsA = std::make_unique<BitArray>(static_cast<UINT32>(std::max(m_iNumTriggers, 0)));
    pTriggerBitsB = std::make_unique<BitArray>(static_cast<UINT32>(std::max(m_iNumTriggers, 0)));
}

// The corner numbers must index pVertices directly, as they are not checked here. Run it once per
// surface: the collide distance comes in as metres and leaves in game units, so a second run would
// scale it again.
void GameData::SetupSurface(GDSurface* pSurface, const Vector3* pVertices)
{
    GDSurface& s = *pSurface;
    const Vector3& c0 = pVertices[s.aiVertices[0]];
    const Vector3& c1 = pVertices[s.aiVertices[1]];
    const Vector3& c2 = pVertices[s.aiVertices[2]];
    Vector3 e1, e2;
    Vector3 n = Cross(Vector3Subtract(e1, c1, c0), Vector3Subtract(e2, c2, c0));
    float flLength = n.Length();
    // A triangle without area gets a zero normal and plane: no test hits it.
    if (flLength > 0.0f && std::isfinite(flLength))
        Vector3Scale(n, n, 1.0 / flLength);
    else
        n.Clear();
    s.vNormal = n;
    // Averaging over the three corners spreads the rounding error. The plane gives signed height
    // as dot(n, p) + D: for a floor at y = 2 facing up, D is -2 and a point at y = 5 has height 3.
    s.flPlaneD = -(Vector3Dot(n, c0) + Vector3Dot(n, c1) + Vector3Dot(n, c2)) * THIRD;

    // The axis bits tell the triangle test which projection to use. They are computed here for
    // triggers, environment boxes included; other surfaces keep the bits they arrived with.
    if (s.ulFlags & GDS_TRIGGER)
        s.ulFlags = (s.ulFlags & ~GDS_AXIS_MASK) | LargestAxis(n);
    // Remembers which floors were flagged on entry. This has to come before the slope test, which
    // sets GDS_FLOOR on further surfaces.
    if (s.ulFlags & GDS_FLOOR)
        s.ulFlags |= GDS_FILE_FLOOR;
    // Slope alone makes a floor here, whatever the incoming flags say. Only a newly made floor
    // that is almost level gets full traction at once.
    if (n.y > FLOOR_SLOPE_Y)
    {
        if (!(s.ulFlags & GDS_FLOOR))
        {
            s.ulFlags |= GDS_FLOOR;
            if (n.y > FLAT_FLOOR_Y)
                s.flTraction = 1.0f;
        }
        // Negative traction is a marker, not an amount. It becomes GDS_GRIP with traction 0, and
        // the flag keeps the default below from replacing that zero.
        if (s.flTraction < 0.0f)
        {
            s.flTraction = 0.0f;
            s.ulFlags |= GDS_GRIP;
        }
    }
    else if ((s.ulFlags & GDS_FLOOR) && s.flCollideDistance > WALL_FLOOR_DISTANCE_LOW &&
             s.flCollideDistance < WALL_FLOOR_DISTANCE_HIGH)
    {
        // A surface flagged as floor but too steep to be one by slope swaps a distance of about 1
        // metre for 0.1. The comparison is in metres, so it must precede the scaling.
        s.flCollideDistance = WALL_FLOOR_DISTANCE;
    }

    s.flCollideDistance *= GD_UNITS_PER_METRE;
    if (s.ulFlags & GDS_FLOOR)
    {
        // Fills in missing traction from the slope: a normal y of 0.8 gives 1, while 0.6 gives
        // 0.6.
        if (s.flTraction < MIN_TRACTION && !(s.ulFlags & GDS_GRIP))
            s.flTraction = n.y > FULL_TRACTION_Y ? 1.0f : n.y;
    }
    else
    {
        s.flTraction = 0.0f;
    }
    s.ulFlags &= ~GDS_HIT;
}

// ---- switch interfaces ----------------------------------------------------

namespace
{
constexpr size_t MAX_VALUES_PER_INTERFACE = 100;
constexpr size_t MAX_FACES_PER_VALUE = 100;
constexpr size_t MAX_STATES = 1000;
constexpr size_t MAX_COND_ENTRIES = 5000;
} // namespace

// Each face is {interface, surface, value}. The faces are grouped by value into states, and each
// state points at a run of surface numbers closed by a 0. Faces {1,7,0}, {1,8,2}, {1,9,0} give the
// entries 0,7,9,0,8,0 and the states value 0 (two surfaces from entry 1) and value 2 (one surface
// from entry 4). Interface numbers run from 1 to m_iNumInterfaces - 1.
bool GameData::CompileGDInterfaces(const std::vector<std::array<INT32, 3>>& condFaces)
{
    m_pInterfaces.assign(static_cast<size_t>(m_iNumInterfaces) + 2, GDInterface{});
    std::vector<GDState> states;
    // Entry 0 is a filler, so no state's run starts at index 0.
    std::vector<INT32> entries = {0};
    for (INT32 iID = 1; iID < m_iNumInterfaces; ++iID)
    {
        GDInterface& gi = m_pInterfaces[iID];
        gi.iID = iID;
        gi.iFirstState = static_cast<INT32>(states.size());
        std::vector<INT32> values;
        std::vector<std::vector<INT32>> faces;
        for (const auto& face : condFaces)
        {
            if (face[0] != iID)
                continue;
            // Values keep the order in which they first appear, and position k in values matches
            // position k in faces.
            auto it = std::find(values.begin(), values.end(), face[2]);
            size_t k = static_cast<size_t>(it - values.begin());
            if (it == values.end())
            {
                values.push_back(face[2]);
                faces.emplace_back();
            }
            faces[k].push_back(face[1]);
            if (values.size() > MAX_VALUES_PER_INTERFACE || faces[k].size() > MAX_FACES_PER_VALUE)
            {
                SetGameDataError("CompileGDInterfaces: interface %d has more than %zu values or "
                                 "more than %zu faces of one value.",
                                 iID, MAX_VALUES_PER_INTERFACE, MAX_FACES_PER_VALUE);
                return false;
            }
        }
        for (size_t k = 0; k < values.size(); ++k)
        {
            states.push_back({values[k], static_cast<INT32>(faces[k].size()),
                              static_cast<INT32>(entries.size())});
            entries.insert(entries.end(), faces[k].begin(), faces[k].end());
            entries.push_back(0);
        }
        gi.iStateCount = static_cast<INT32>(values.size());
        if (states.size() > MAX_STATES || entries.size() > MAX_COND_ENTRIES)
        {
            SetGameDataError("CompileGDInterfaces: more than %zu states or %zu conditional "
                             "entries.",
                             MAX_STATES, MAX_COND_ENTRIES);
            return false;
        }
    }
    // The finished lists are stored only after all interfaces have stayed within the limits.
    m_pStates = std::move(states);
    m_iNumStates = static_cast<INT32>(m_pStates.size());
    m_piCondPolys = std::move(entries);
    m_iNumCondPolys = static_cast<INT32>(m_piCondPolys.size());
    // Every interface starts at value 0. This has to follow the moves above, since
    // SetInterfaceState reads the stored tables.
    for (INT32 iID = 1; iID < m_iNumInterfaces; ++iID)
        SetInterfaceState(iID, 0);
    return true;
}

// Walks all states of the interface, clearing the off flag for the matching value and setting it
// for the others. A value that no state carries switches all of the interface's surfaces off.
// States are applied in order, so for a surface listed under two values the later state decides.
bool GameData::SetInterfaceState(INT32 iID, INT32 iValue)
{
    if (iID <= 0 || iID >= m_iNumInterfaces || static_cast<size_t>(iID) >= m_pInterfaces.size())
    {
        SetGameDataError("SetInterfaceState: interface %d of %d.", iID, m_iNumInterfaces);
        return false;
    }
    const GDInterface& gi = m_pInterfaces[iID];
    // The state range is checked once here, which lets the loop index m_pStates without further
    // tests.
    if (gi.iFirstState < 0 || gi.iStateCount < 0 || gi.iFirstState + gi.iStateCount > m_iNumStates)
    {
        SetGameDataError("SetInterfaceState: interface %d names states past %d.", iID,
                         m_iNumStates);
        return false;
    }
    for (INT32 k = 0; k < gi.iStateCount; ++k)
    {
        const GDState& st = m_pStates[gi.iFirstState + k];
        for (INT32 e = 0; e < st.iPolyCount; ++e)
        {
            INT32 iSurface = m_piCondPolys[st.iFirstEntry + e];
            if (iSurface < 0 || iSurface >= iNumSurfaces)
                continue; // a polygon the compile dropped
            if (st.iValue == iValue)
                m_pSurfaces[iSurface].ulFlags &= ~GDS_SWITCHED_OFF;
            else
                m_pSurfaces[iSurface].ulFlags |= GDS_SWITCHED_OFF;
        }
    }
    return true;
}

// Interface numbers start at 1, so the name at position 0 returns 1 and an unknown name returns
// -1. Of equal names the first wins.
INT32 GameData::FindInterfaceByName(const char* zName) const
{
    for (size_t j = 0; j < m_ppNames.size(); ++j)
        if (m_ppNames[j] == zName)
            return static_cast<INT32>(j) + 1;
    return -1;
}

// ---- trigger planes and environment boxes ---------------------------------

bool GameData::EnsurePendingArrays()
{
    if (!m_fTriggersAllocated)
    {
        // The reserved sizes are the limits RoomFor enforces, so appends within them do not move
        // the arrays. AddTriggerPlane uses the same flag for its trigger table once an octree
        // exists.
        m_pTrigSurfaces.reserve(MAX_TRIG_SURFACES);
        m_pTrigVertices.reserve(MAX_TRIG_VERTICES);
        m_fTriggersAllocated = true;
    }
    return true;
}

bool GameData::AppendPendingSurface(UINT32 ulFlags, INT32 iTag, const INT32* piCorners,
                                    float flCollideDistance)
{
    GDSurface s = {};
    s.ulFlags = ulFlags;
    // This is the position the surface takes when MergeTriggerSurfaces appends it: with 500 level
    // surfaces, the third pending one gets index 502.
    s.iIndex = iNumSurfaces + m_iNumTrigSurfaces;
    s.iTag = iTag;
    for (int c = 0; c < 3; ++c)
    {
        s.aiVertices[c] = piCorners[c];
        s.aiNeighbours[c] = -1;
    }
    s.flCollideDistance = flCollideDistance;
    // SetupSurface reads the pending vertices, so the corner numbers must still be local to that
    // array here.
    SetupSurface(&s, m_pTrigVertices.data());
    // Now the corners are shifted to where the vertices will stand after merging: with 1000 level
    // vertices, pending corner 4 becomes 1004. The level's vertex count must therefore not change
    // before the merge.
    for (int c = 0; c < 3; ++c)
        s.aiVertices[c] += iNumVertices;
    m_pTrigSurfaces.push_back(s);
    ++m_iNumTrigSurfaces;
    return true;
}

namespace
{
bool RoomFor(INT32 iSurfaces, INT32 iVertices, INT32 iMoreSurfaces, INT32 iMoreVertices)
{
    // Callers ask for the whole shape before adding anything, so a refused quad or box leaves
    // nothing half added.
    if (iSurfaces + iMoreSurfaces > MAX_TRIG_SURFACES ||
        iVertices + iMoreVertices > MAX_TRIG_VERTICES)
    {
        SetGameDataError("AddTriggerPlane: more than %d trigger surfaces or %d trigger vertices.",
                         MAX_TRIG_SURFACES, MAX_TRIG_VERTICES);
        return false;
    }
    return true;
}
} // namespace

bool GameData::AddTriggerPlane(const Vector3* pCorners, Trigger* pTrigger)
{
    // With an octree no geometry is added. The call only binds the trigger to the next free slot,
    // so the order of calls decides each trigger's number, and calls beyond m_iNumTriggers are
    // refused.
    if (pOctree)
    {
        if (!m_fTriggersAllocated)
        {
            m_ppTriggers.assign(static_cast<size_t>(std::max(m_iNumTriggers, 0)) + 1, nullptr);
            m_iTriggerCount = 0;
            m_fTriggersAllocated = true;
        }
        if (m_iTriggerCount >= m_iNumTriggers)
        {
            SetGameDataError("AddTriggerPlane: Too many triggers for trigger array.");
            return false;
        }
        m_ppTriggers[m_iTriggerCount++] = pTrigger;
        return true;
    }
    EnsurePendingArrays();
    if (!RoomFor(m_iNumTrigSurfaces, iNumTrigVertices, 2, PLANE_CORNERS))
        return false;
    // A trigger that is already known keeps its number, so several planes can belong to one
    // trigger through the same tag.
    INT32 iTrigger = -1;
    for (INT32 i = 0; i < m_iNumTriggers; ++i)
        if (m_ppTriggers[i] == pTrigger)
            iTrigger = i;
    if (iTrigger < 0)
    {
        m_ppTriggers.push_back(pTrigger);
        iTrigger = m_iNumTriggers++;
    }
    INT32 iBase = iNumTrigVertices;
    for (INT32 c = 0; c < PLANE_CORNERS; ++c)
        m_pTrigVertices.push_back(pCorners[c]);
    iNumTrigVertices += PLANE_CORNERS;
    // The quad is split along the diagonal from corner 2 to corner 0, and both triangles keep the
    // same winding and so the same facing. The corners must be given in order around the edge.
    const INT32 aiFirst[3] = {iBase, iBase + 1, iBase + 2};
    const INT32 aiSecond[3] = {iBase + 2, iBase + 3, iBase};
    AppendPendingSurface(GDS_TRIGGER, iTrigger, aiFirst, TRIGGER_COLLIDE_DISTANCE);
    AppendPendingSurface(GDS_TRIGGER, iTrigger, aiSecond, TRIGGER_COLLIDE_DISTANCE);
    return true;
}

// Unlike AddTriggerPlane, this takes corners in metres and gives every quad its own trigger
// number.
bool GameData::AddTriggerPlaneFromQuad(const Vector3* pCornersMetres)
{
    EnsurePendingArrays();
    if (!RoomFor(m_iNumTrigSurfaces, iNumTrigVertices, 2, PLANE_CORNERS))
        return false;
    INT32 iTrigger = m_iNumTriggers++;
    // The empty slot keeps m_ppTriggers in step with the trigger count, as the number just taken
    // is also its index.
    m_ppTriggers.push_back(nullptr);
    INT32 iBase = iNumTrigVertices;
    for (INT32 c = 0; c < PLANE_CORNERS; ++c)
    {
        Vector3 v;
        m_pTrigVertices.push_back(Vector3Scale(v, pCornersMetres[c], GD_UNITS_PER_METRE));
    }
    iNumTrigVertices += PLANE_CORNERS;
    const INT32 aiFirst[3] = {iBase, iBase + 1, iBase + 2};
    const INT32 aiSecond[3] = {iBase + 2, iBase + 3, iBase};
    AppendPendingSurface(GDS_TRIGGER, iTrigger, aiFirst, TRIGGER_COLLIDE_DISTANCE);
    AppendPendingSurface(GDS_TRIGGER, iTrigger, aiSecond, TRIGGER_COLLIDE_DISTANCE);
    return true;
}

// The 36 corners are twelve separate triangles of three corners each. The normal of the chosen
// triangle sets the direction in which the box's environment pushes against gravity.
bool GameData::AddEnvironBox(const Vector3* pCornersMetres, float flStrength, float flSpeedFactor,
                             const INT32* piDirectionTriangle)
{
    EnsurePendingArrays();
    if (!RoomFor(m_iNumTrigSurfaces, iNumTrigVertices, BOX_TRIANGLES, BOX_CORNERS))
        return false;
    // A null pointer becomes -1 and is refused below, before anything is appended.
    INT32 iDirection = piDirectionTriangle ? *piDirectionTriangle : -1;
    if (iDirection < 0 || iDirection >= BOX_TRIANGLES)
    {
        // Every box makes its environment, so that no slot stays empty.
        SetGameDataError("AddEnvironBox: direction triangle %d is not 0..11.", iDirection);
        return false;
    }
    INT32 iBase = iNumTrigVertices;
    for (INT32 c = 0; c < BOX_CORNERS; ++c)
    {
        Vector3 v;
        m_pTrigVertices.push_back(Vector3Scale(v, pCornersMetres[c], GD_UNITS_PER_METRE));
    }
    iNumTrigVertices += BOX_CORNERS;
    for (INT32 t = 0; t < BOX_TRIANGLES; ++t)
    {
        const INT32 aiCorners[3] = {iBase + 3 * t, iBase + 3 * t + 1, iBase + 3 * t + 2};
        // All twelve triangles carry the environment's number as tag, so m_iNumEnvirons may only
        // advance after the loop.
        AppendPendingSurface(ENVIRON_FLAGS, m_iNumEnvirons, aiCorners, 0.0f);
        if (t == iDirection)
        {
            // Runs right after the append because it needs the normal that SetupSurface has just
            // put into the last pending surface.
            CreateGDEnviron(m_pTrigSurfaces.back(), flStrength);
            GD_Environ& e = *m_ppEnvirons[m_iNumEnvirons];
            e.flSpeed *= flSpeedFactor;
            // Grip follows the speed after scaling: speed 4 with factor 0.5 becomes 2, and an
            // input factor of 3 then gives a grip of 12.
            e.flGrip = GRIP_PER_SPEED_INPUT * e.flSpeed * e.flInputFactor;
        }
    }
    ++m_iNumEnvirons;
    return true;
}

bool GameData::CreateGDEnviron(const GDSurface& surface, float flStrength)
{
    // The table grows to the next multiple of ten: number 7 makes it 10 long, number 10 makes it
    // 20. The slots in between stay null until filled. The count itself is left to the caller.
    if (m_ppEnvirons.size() <= static_cast<size_t>(m_iNumEnvirons))
        m_ppEnvirons.resize(static_cast<size_t>(m_iNumEnvirons) + ENVIRON_TABLE_STEP -
                            m_iNumEnvirons % ENVIRON_TABLE_STEP);
    auto pEnviron = std::make_unique<GD_Environ>(MakeDefaultEnviron());
    const Vector3& n = surface.vNormal;
    float g = gflGravitySetting;
    // This is a push of g times strength along the normal, plus normal gravity downwards. Strength
    // 0 leaves (0, -g, 0), while strength 1 with a normal straight up cancels gravity altogether.
    pEnviron->vGravity = {g * flStrength * n.x, g * (flStrength * n.y - 1.0f),
                          g * flStrength * n.z};
    m_ppEnvirons[m_iNumEnvirons] = std::move(pEnviron);
    if (gpEnviron == nullptr && !m_ppEnvirons.empty())
        gpEnviron = m_ppEnvirons[0].get();
    return true;
}

bool GameData::IntegrateTriggers()
{
    if (iNumTrigVertices == 0)
        return true;
    // The vertices go in before the boxes are built, because the pending surfaces already use the
    // merged corner numbers. The surfaces themselves stay in m_pTrigSurfaces.
    m_pVertices.insert(m_pVertices.end(), m_pTrigVertices.begin(), m_pTrigVertices.end());
    iNumVertices += iNumTrigVertices;
    m_pTrigVertices.clear();
    iNumTrigVertices = 0;
    iNumMergedTrigSurfaces = m_iNumTrigSurfaces;
    if (pBuildTree)
    {
        for (const GDSurface& s : m_pTrigSurfaces)
        {
            Vector3 lo = m_pVertices[s.aiVertices[0]], hi = lo;
            GrowBox(m_pVertices[s.aiVertices[1]], &lo, &hi);
            GrowBox(m_pVertices[s.aiVertices[2]], &lo, &hi);
            pBuildTree->Insert(s.iIndex, lo, hi);
        }
    }
    // Returning early with no pending vertices also skips this, so the bits are then left as they
    // were.
    CreateTriggerBits();
    return true;
}

bool GameData::MergeTriggerSurfaces()
{
    if (iNumTrigVertices == 0)
        return true;
    m_pVertices.insert(m_pVertices.end(), m_pTrigVertices.begin(), m_pTrigVertices.end());
    iNumVertices += iNumTrigVertices;
    m_pTrigVertices.clear();
    iNumTrigVertices = 0;
    iNumMergedTrigSurfaces = m_iNumTrigSurfaces;
    // Appending in order puts each surface at the place its iIndex already names, as long as
    // m_pSurfaces holds exactly iNumSurfaces entries.
    m_pSurfaces.insert(m_pSurfaces.end(), m_pTrigSurfaces.begin(), m_pTrigSurfaces.end());
    iNumSurfaces += m_iNumTrigSurfaces;
    m_pTrigSurfaces.clear();
    m_iNumTrigSurfaces = 0;
    return true;
}

// ---- the search tree of a level without octree file -----------------------

void GameDataSearchTree::Insert(INT32 iSurface, const Vector3& lo, const Vector3& hi)
{
    m_entries.push_back({iSurface, lo, hi});
}

// A plain scan over all stored boxes, returning candidates rather than hits. Results are appended
// to pOut without clearing it, and the return value counts only those added. For a segment
// reaching x = 10 with margin 2, a box starting at x = 12 is still kept.
size_t GameDataSearchTree::Query(const Vector3& start, const Vector3& end, float flMargin,
                                 std::vector<INT32>* pOut) const
{
    Vector3 lo = start, hi = start;
    GrowBox(end, &lo, &hi);
    size_t count = 0;
    for (const Entry& e : m_entries)
    {
        if (e.vMin.x > hi.x + flMargin || e.vMax.x < lo.x - flMargin ||
            e.vMin.y > hi.y + flMargin || e.vMax.y < lo.y - flMargin ||
            e.vMin.z > hi.z + flMargin || e.vMax.z < lo.z - flMargin)
            continue;
        pOut->push_back(e.iSurface);
        ++count;
    }
    return count;
}

bool BuildGameDataTree(GameData* pGameData)
{
    if (!pGameData)
        return false;
    // An existing tree is extended, not emptied, so a second call would enter every surface twice
    // and Query would report it twice.
    if (!pGameData->pBuildTree)
        pGameData->pBuildTree = std::make_unique<GameDataSearchTree>();
    for (const GDSurface& s : pGameData->m_pSurfaces)
    {
        Vector3 lo = pGameData->m_pVertices[s.aiVertices[0]], hi = lo;
        GrowBox(pGameData->m_pVertices[s.aiVertices[1]], &lo, &hi);
        GrowBox(pGameData->m_pVertices[s.aiVertices[2]], &lo, &hi);
        pGameData->pBuildTree->Insert(s.iIndex, lo, hi);
    }
    return true;
}

// ---- segment tests --------------------------------------------------------

namespace
{
struct SurfaceSet
{
    const GDSurface* pSurfaces;
    INT32 iNumSurfaces;
    const Vector3* pVertices;
    INT32 iNumVertices;
};

// On a corner number out of range it returns false, and the corners may then be partly filled.
bool CornersOf(const SurfaceSet& set, const GDSurface& s, Vector3* pCorners)
{
    for (int c = 0; c < 3; ++c)
    {
        INT32 v = s.aiVertices[c];
        if (v < 0 || v >= set.iNumVertices)
            return false;
        pCorners[c] = set.pVertices[v];
    }
    return true;
}
} // namespace

// Casts the segment against surfaces of a set (the listed ones, or the first
// iCount): the nearest hit facing the segment wins, and the segment's end
// and length become the hit point and its distance.
static bool CastSurfaces(const SurfaceSet& set, INT32 iCount, const INT32* piSurfaces, Segment& seg,
                         bool fSkip8000, INT32 iPassMode, bool fFloorOnly, INT32* piLastHit)
{
    *piLastHit = 0;
    bool fHit = false;
    Vector3 hitPoint = seg.vEnd;
    for (INT32 i = 0; i < iCount; ++i)
    {
        INT32 iSurface = piSurfaces ? piSurfaces[i] : i;
        // Numbers past the set are skipped quietly. The search tree can hold such numbers for
        // trigger surfaces that are still pending.
        if (iSurface < 0 || iSurface >= set.iNumSurfaces)
            continue;
        const GDSurface& s = set.pSurfaces[iSurface];
        if (fFloorOnly && !(s.ulFlags & GDS_FLOOR))
            continue;
        if (s.ulFlags & (GDS_TRIGGER | GDS_ENVIRON | GDS_SWITCHED_OFF))
            continue;
        if (fSkip8000 && (s.ulFlags & GDS_SKIPPABLE))
            continue;
        if (Passes(s.iPassValue, iPassMode))
            continue;
        // Only faces turned towards the segment count, so one can leave through the back of a
        // surface.
        if (Vector3Dot(seg.vDir, s.vNormal) > 0.0f)
            continue;
        float h = Vector3Dot(s.vNormal, seg.vStart) + s.flPlaneD;
        // The height above the plane is the shortest way to it, so a plane higher than the nearest
        // hit cannot be nearer. This also drops starts on or behind the plane, and triangles
        // without area, whose height is 0.
        if (h > seg.flNearest || h <= 0.0f)
            continue;
        Vector3 candidate;
        float t;
        // An end just behind the plane is the hit point itself; it lies at
        // the nearest distance, which it may equal. An end still in front of
        // the plane, however close, does not reach it.
        bool fAtEnd = false;
        // A start less than one unit in front already touches: the start becomes the hit point and
        // the height serves as its distance, wherever the segment ends.
        if (h < 1.0f)
        {
            candidate = seg.vStart;
            t = h;
        }
        else
        {
            float g = Vector3Dot(s.vNormal, seg.vEnd) + s.flPlaneD;
            if (g > 0.0f)
                continue;
            if (g > -1.0f && !(seg.flNearest < seg.flLength))
            {
                candidate = seg.vEnd;
                t = seg.flLength;
                fAtEnd = true;
            }
            else
            {
                // Splits the length by the two heights: with h = 30, g = -10 and length 80, the
                // plane is met at 80 * 30 / 40 = 60.
                t = seg.flLength * h / (h - g);
                Vector3 step;
                Vector3Add(candidate, seg.vStart, Vector3Scale(step, seg.vDir, t));
            }
        }
        Vector3 corners[3];
        if ((t < seg.flNearest || (fAtEnd && t <= seg.flNearest)) && CornersOf(set, s, corners) &&
            PointInTriangleProjected(corners, static_cast<INT32>(s.ulFlags & GDS_AXIS_MASK),
                                     candidate))
        {
            *piLastHit = s.iIndex;
            seg.flNearest = t;
            // Held apart until the loop ends, because the following surfaces still need the
            // segment's original end and length for g and t.
            hitPoint = candidate;
            fHit = true;
        }
    }
    if (fHit)
    {
        seg.vEnd = hitPoint;
        seg.flLength = seg.flNearest;
    }
    return fHit;
}

bool GameData::TestSurfaces(INT32 iCount, const INT32* piSurfaces, Segment* pSeg, bool fSkip8000,
                            INT32 iPassMode)
{
    // Only merged surfaces are in the set. A miss sets iLastHitSurface to 0, so the return value,
    // not that index, tells whether something was hit.
    SurfaceSet set = {m_pSurfaces.data(), iNumSurfaces, m_pVertices.data(), iNumVertices};
    return CastSurfaces(set, iCount, piSurfaces, *pSeg, fSkip8000, iPassMode, fFloorOnly != 0,
                        &iLastHitSurface);
}

bool GameData::TestProp(INT32 iProp, Segment* pSeg, bool fSkip8000, bool fSkipFlagged)
{
    PropCollision prop;
    if (!pPropSource || !pPropSource->GetPropCollision(iProp, &prop) || !prop.pSurfaces ||
        !prop.pVertices)
        return false;
    SurfaceSet set = {prop.pSurfaces, prop.iNumSurfaces, prop.pVertices, prop.iNumVertices};
    // While compiling, the segment is cast as it stands, without the prop's motion, and flagged
    // props are tested too.
    if (pPropSource->Compiling())
        return CastSurfaces(set, set.iNumSurfaces, nullptr, *pSeg, fSkip8000, PASS_NEVER,
                            fFloorOnly != 0, &iLastHitSurface);
    if (fSkipFlagged && (prop.ucFlags & PROP_COLLISION_FLAGGED))
        return false;
    // The surfaces stand where the prop is after its move of this frame:
    // the segment is cast in the prop's frame, from where its start was
    // before the prop moved, and the hit lies on the prop where it is now.
    Segment local;
    Vector3 localStart;
    // Take a point resting at y = 10 while a platform top rises by 4 from 8 to 12. The shifted
    // start is 14 and the end 10, so the cast meets the top at 12. Unshifted, both ends would lie
    // below the top and miss.
    local.Set(Vector3Add(localStart, pSeg->vStart, prop.vMotion), pSeg->vEnd);
    if (!CastSurfaces(set, set.iNumSurfaces, nullptr, local, fSkip8000, PASS_NEVER, fFloorOnly != 0,
                      &iLastHitSurface))
        return false;
    // Built again from the caller's own start, because the length in local is measured from the
    // shifted one.
    pSeg->Set(pSeg->vStart, local.vEnd);
    return true;
}

// Each hit pulls the segment's end back, so later props are tested against what is left. The last
// prop hit is returned, or -1 if none was.
INT32 GameData::TestProps(INT32 iCount, const UINT32* piProps, Segment* pSeg, bool fSkip8000,
                          bool fSkipFlagged)
{
    INT32 iLast = -1;
    for (INT32 i = 0; i < iCount; ++i)
        if (TestProp(static_cast<INT32>(piProps[i]), pSeg, fSkip8000, fSkipFlagged))
            iLast = static_cast<INT32>(piProps[i]);
    return iLast;
}

// The outputs are complete only when this returns true; a bad second or third index leaves the
// earlier ones already written.
bool GameData::GetTriangleVertices(INT32 i0, INT32 i1, INT32 i2, Vector3* p0, Vector3* p1,
                                   Vector3* p2) const
{
    const INT32 aiIndex[3] = {i0, i1, i2};
    Vector3* const apOut[3] = {p0, p1, p2};
    for (int c = 0; c < 3; ++c)
    {
        if (aiIndex[c] < 0 || aiIndex[c] >= iNumVertices)
            return false;
        *apOut[c] = m_pVertices[aiIndex[c]];
    }
    return true;
}

namespace
{
constexpr UINT32 DEBUG_MESH_SPARE_BITS = 10;
constexpr float STEEP_FLOOR_Y = 0.5f;
constexpr float WALL_SHADE = 0.15f;
constexpr float WALL_SHADE_MIN_LENGTH = 0.0001f;
constexpr float WALL_SHADE_LENGTH = 0.3f;
const char* const DEBUG_MESH_NAME = "GameData Mesh";

srVector3T<float> Normalised(srVector3T<float> v)
{
    const float l = v.length();
    // A zero vector comes back unchanged instead of being divided by zero.
    return l > 0 ? v * (1.0f / l) : v;
}

// Floors show their slope: a steep floor is flattened and lifted so that it
// still reads as a floor. Walls show dark, tinted by their facing.
srVector3T<float> DebugColour(const srVector3T<float>& n, bool fFloor)
{
    if (fFloor)
    {
        if (n.y >= STEEP_FLOOR_Y)
            return n;
        // Keeps only the compass direction of the slope and adds an equal upward part: a normal
        // facing mostly along x ends near (0.71, 0.71, 0). A normal straight down has no direction
        // left and gives (0, 1, 0).
        srVector3T<float> c = Normalised({n.x, 0, n.z});
        c.y = 1;
        return Normalised(c);
    }
    // The offset keeps both components between 0 and 0.3 for a unit normal. Facing +x gives (0.3,
    // 0, 0.15); facing -x gives (0, 0, 0.15), which is then stretched to length 0.3.
    srVector3T<float> c{WALL_SHADE * n.x + WALL_SHADE, 0, WALL_SHADE * n.z + WALL_SHADE};
    const float l = c.length();
    // Guards the division below against a length near zero.
    if (l < WALL_SHADE_MIN_LENGTH)
        return {WALL_SHADE, 0, WALL_SHADE};
    if (l < WALL_SHADE_LENGTH)
        return c * (WALL_SHADE_LENGTH / l);
    return c;
}
} // namespace

// Every triangle gets three vertices of its own, so a corner shared by a floor and a wall can
// carry a different colour for each. Returns null if the model or its instance cannot be made.
srNode* GameData::BuildDebugMesh()
{
    const INT32 n = std::max(iNumSurfaces, 0);
    BitArray floorVertices(UINT32(3 * n) + DEBUG_MESH_SPARE_BITS);
    dvMeshModel* pModel = ConstructMeshObject(n, 3 * n);
    if (pModel == nullptr)
    {
        srAssertFail("pstMeshModel", __FILE__, __LINE__,
                     "ModelGameData::Read -- Could not create pstMeshModel.\n");
        return nullptr;
    }
    pModel->ClearMeshFlags(DV_MESH_SEE_THROUGH);
    srVertLoc* pLoc = pModel->getVertexLoc();
    srPolyVertex* pPolys = pModel->getPolyVertex();
    for (INT32 i = 0; i < n && size_t(i) < m_pSurfaces.size(); ++i)
    {
        const GDSurface& s = m_pSurfaces[size_t(i)];
        for (INT32 c = 0; c < 3; ++c)
        {
            const INT32 v = s.aiVertices[c];
            // A bad corner number is drawn at the origin, which keeps the vertex numbering intact.
            const Vector3 at =
                v >= 0 && v < iNumVertices ? m_pVertices[size_t(v)] : Vector3(0, 0, 0);
            // Vertex 3 * i + c is corner c of surface i, so vertex 7 is corner 1 of surface 2. The
            // floor bits use the same numbering.
            pLoc[3 * i + c] = srVertLoc(at.x, at.y, at.z);
            pPolys[i].v[c] = 3 * i + c;
            if (s.ulFlags & GDS_FLOOR)
                floorVertices.TestAndSet(UINT32(3 * i + c));
        }
    }
    UINT32 uiShader = 0;
    InitRenderFlags(&uiShader);
    pModel->setShader(uiShader);
    pModel->calculatePolygonNormals();
    pModel->calculateVertexNormals();
    const srVertLoc* pNormals = pModel->getVertexNormals();
    srVector3T<float>* pColours = pModel->getVertexColors(0);
    // The colours are made from the vertex normals, so this has to wait until those are
    // calculated.
    for (INT32 v = 0; v < 3 * n; ++v)
        pColours[v] = DebugColour(pNormals[v], floorVertices.Test(UINT32(v)));
    pModel->setName(DEBUG_MESH_NAME);
    pModel->ClearMeshFlags(DV_MESH_COLOURS_STALE);
    pModel->setChanged(SR_MODEL_COLORS_CHANGED | SR_MODEL_GEOMETRY_CHANGED | SR_MODEL_BOUNDS_DIRTY);
    dvModelInstance* pNode = DV_CreateInstance(pModel);
    if (pNode == nullptr)
    {
        // Without an instance nothing else holds the model, so it is deleted here.
        delete pModel;
        return nullptr;
    }
    pNode->setName(DEBUG_MESH_NAME);
    return pNode;
}
