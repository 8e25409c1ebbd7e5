/*
 * Fills a level with path nodes: a square grid of columns is laid over the tree's box, each column
 * is searched downward floor by floor, and a floor with enough room around it becomes a node in a
 * linked list. Before that, the collideable props are baked into triangle shapes at chosen frames
 * and registered in the octree under their index in m_shapes; the placer then answers shape
 * queries by that index as the game data's prop source. While a floor is tested, m_supports and
 * m_blocks gather the moving shapes that carry or obstruct it, and these become conditional
 * entries keyed by frame and prop. PrePathing receives the finished list, builds the paths and
 * links the props.
 */
#include "compiler/OctPreTreePaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "compiler/LevelFile.h"
#include "compiler/OctBuild.h"
#include "platform/LittleEndian.h"
#include "world/DynamicObjectMap.h"
#include "world/OctNode.h"
#include "world/Octree.h"

namespace
{
constexpr UINT32 SURFACE_BASE_FLAGS = 2048;
constexpr float FLOOR_NORMAL_Y = 0.5f;
constexpr float PROP_SURFACE_VALUE = 500.0f;
// Ten 4-byte floats: three of position, four of angle and axis, three of scale. The 28-byte key is
// the same without the scale.
constexpr size_t KEY_BYTES_SCALED = 40;
constexpr size_t KEY_BYTES = 28;
constexpr UINT8 PATH_KIND_SCALED = 2;
constexpr UINT8 MESH_VERTEX_FRAMES = 0x1;
// Compared against raw key positions, so this distance is in editor units, before
// LEVEL_UNITS_PER_EDITOR_UNIT is applied.
constexpr float KEY_MOVE_DISTANCE = 0.5f;
constexpr float KEY_TURN_AMOUNT = 0.01f;
constexpr float KEY_QUARTER_TURN = 1.570796f;
constexpr float KEY_QUARTER_TOLERANCE = 0.1f;
// The node's box spans these two fractions of the head room above its floor: with a head room of
// 100 it runs from 40 to 140, so anything lower than 40 does not block it.
constexpr float BOX_LOW_HEADROOM = 0.4f;
constexpr float BOX_HIGH_HEADROOM = 1.4f;
constexpr float CORNER_PROBE_RISE = 500.0f;
// How far below a found floor the column search resumes. The short step applies when the node
// leans on a prop, so that a level floor close beneath the prop is still found.
constexpr float STEP_BELOW_SUPPORTED = 50.0f;
constexpr float STEP_BELOW_FLOOR = 500.0f;
constexpr UINT32 SEEN_OBJECT_SPARE = 20;
// Height indices are stored from 1 up to this value; placement gives no node the index 0.
constexpr UINT32 HEIGHT_INDEX_LIMIT = 0xFFFF;
constexpr double PATH_KEY_COLUMNS = 65536.0;
constexpr size_t MAX_PROP_SHAPES = 0xFFFF;
// The fine cells of the placement's floor and box queries. A floor search
// can accept a polygon up to sqrt(3) units off its plane (a segment end
// within a unit of it), which the margin covers with room for rounding.
constexpr float FINE_MARGIN = 4.0f;
constexpr size_t FINE_TARGET_POLYS = 8;
constexpr INT32 FINE_MAX_SPLIT = 32;

// The game-data polygons that are neither environment boxes nor triggers
// block a node's box.
constexpr UINT32 NOT_SOLID = GDS_ENVIRON | GDS_TRIGGER;

// One key of a part: position, rotation angle and axis, scale.
struct PartKey
{
    // Indices 0 to 2 are the position, 3 the angle, 4 to 6 the axis and 7 to 9 the scale. The
    // defaults leave a mesh unmoved, and an unscaled key fills the first seven alone, so its scale
    // stays 1.
    float af[10] = {0, 0, 0, 0, 0, 1, 0, 1, 1, 1};
};

// One mesh of a prop with the path that moves it. Both pointers borrow from the LevelAnimObject,
// which must outlive the part; pPath is null for a morph part.
struct Part
{
    const LevelMesh* pMesh = nullptr;
    const LevelPathAI* pPath = nullptr;
    bool fScaled = false;

    UINT32 KeyCount() const { return pPath ? pPath->uiPointCount : 0; }
    // Decodes one key from the packed bytes. A frame past the end gives the last key, so parts
    // with short paths hold their final pose; a part without points, or with too few bytes for the
    // key, gets the default key.
    PartKey Key(UINT32 ulKey) const
    {
        PartKey key;
        if (!pPath || pPath->uiPointCount == 0)
            return key;
        const size_t size = fScaled ? KEY_BYTES_SCALED : KEY_BYTES;
        ulKey = std::min(ulKey, pPath->uiPointCount - 1);
        const size_t at = static_cast<size_t>(ulKey) * size;
        if (at + size > pPath->points.size())
            return key;
        // The bits are put together from little-endian bytes and then copied into the float, which
        // avoids unaligned reads and works on any host byte order.
        for (size_t v = 0; v < size / 4; ++v)
        {
            UINT32 bits = GetLE32(&pPath->points[at + v * 4]);
            std::memcpy(&key.af[v], &bits, 4);
        }
        return key;
    }
};

// Transforms take precedence: morphs are read when ubTransforms is zero. Either way the mesh is
// that of the first frame of the part, and a part without frames stays in the list with a null
// mesh.
std::vector<Part> PartsOf(const LevelAnimObject& object)
{
    std::vector<Part> parts;
    if (object.ubTransforms != 0)
    {
        for (const LevelTransform& t : object.transforms)
        {
            Part part;
            part.pMesh = t.lod.frames.empty() ? nullptr : &t.lod.frames[0].mesh;
            part.pPath = &t.path;
            part.fScaled = t.path.ubKind == PATH_KIND_SCALED;
            parts.push_back(part);
        }
        return parts;
    }
    for (const LevelLODMesh& m : object.morphs)
    {
        Part part;
        part.pMesh = m.frames.empty() ? nullptr : &m.frames[0].mesh;
        parts.push_back(part);
    }
    return parts;
}

// Builds the rotation from the normalised axis, so key axes need not be unit length. A zero angle
// or an axis without length gives the identity, which also avoids dividing by zero. A quarter turn
// about +y gives about 1 in m[0][2] and -1 in m[2][0].
Matrix3 AxisAngle(float flAngle, Vector3 axis)
{
    Matrix3 m;
    m.SetIdentity();
    const float flLength = axis.Length();
    if (flAngle == 0.0f || !(flLength > 0.0f))
        return m;
    const float x = axis.x / flLength, y = axis.y / flLength, z = axis.z / flLength;
    const float c = std::cos(flAngle), s = std::sin(flAngle), t = 1.0f - c;
    m.m[0][0] = t * x * x + c;
    m.m[0][1] = t * x * y - s * z;
    m.m[0][2] = t * x * z + s * y;
    m.m[1][0] = t * x * y + s * z;
    m.m[1][1] = t * y * y + c;
    m.m[1][2] = t * y * z - s * x;
    m.m[2][0] = t * x * z - s * y;
    m.m[2][1] = t * y * z + s * x;
    m.m[2][2] = t * z * z + c;
    return m;
}

// The axis of the largest component, 0 to 2; ties go to the earlier axis, so (0.6, -0.6, 0.5)
// gives 0. AddTriangle stores the result in the low two bits of the surface flags.
UINT32 AxisOf(const Vector3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    return ax >= ay && ax >= az ? 0u : ay >= az ? 1u : 2u;
}

UINT8 PropOptionByte(const LevelProp& prop)
{
    // The low byte of the 4-byte value that follows the position.
    UINT32 bits = 0;
    std::memcpy(&bits, &prop.fValue6, 4);
    return static_cast<UINT8>(bits & 0xFF);
}

// Components are compared one by one, not as a distance: a move of 0.4 on all three axes is about
// 0.69 long yet does not count as a move. Scale shares the tolerance of the rotation values.
bool KeysDiffer(const PartKey& a, const PartKey& b, bool fScaled)
{
    for (int v = 0; v < 3; ++v)
        if (std::fabs(a.af[v] - b.af[v]) > KEY_MOVE_DISTANCE)
            return true;
    if (fScaled)
        for (int v = 7; v < 10; ++v)
            if (std::fabs(a.af[v] - b.af[v]) > KEY_TURN_AMOUNT)
                return true;
    bool fTurned = false;
    for (int v = 3; v < 7; ++v)
        fTurned = fTurned || std::fabs(a.af[v] - b.af[v]) > KEY_TURN_AMOUNT;
    if (!fTurned)
        return false;
    if (std::fabs(a.af[3] + b.af[3] - KEY_QUARTER_TURN) > KEY_QUARTER_TOLERANCE)
        return true;
    for (int v = 4; v < 7; ++v)
        if (std::fabs(a.af[v] + b.af[v]) > KEY_TURN_AMOUNT)
            return true;
    return false;
}
} // namespace

// ---- prop shapes ---------------------------------------------------------------------

void GDPreProp::AddTriangle(INT32 a, INT32 b, INT32 c)
{
    // The three numbers index vertices, so the corners must have been added before the call;
    // SetupSurface reads them there.
    GDSurface s{};
    s.aiVertices[0] = a;
    s.aiVertices[1] = b;
    s.aiVertices[2] = c;
    s.iIndex = static_cast<INT32>(surfaces.size());
    GameData::SetupSurface(&s, vertices.data());
    // Needs the normal that SetupSurface has just filled in. A normal of (0, 1, 0) gives axis 1
    // and the floor flag; the flag holds up to a slope of 60 degrees, where the normal's y is 0.5.
    s.ulFlags =
        SURFACE_BASE_FLAGS | AxisOf(s.vNormal) | (s.vNormal.y >= FLOOR_NORMAL_Y ? GDS_FLOOR : 0);
    s.flCollideDistance = PROP_SURFACE_VALUE;
    surfaces.push_back(s);
}

// Has to run again after vertices change, since RegisterShapes files the shape in the octree by
// these bounds. A shape without vertices gets a point box at the origin.
void GDPreProp::ComputeBounds()
{
    if (vertices.empty())
    {
        vMin = vMax = {0.0f, 0.0f, 0.0f};
        return;
    }
    vMin = vMax = vertices[0];
    for (const Vector3& v : vertices)
        for (int a = 0; a < 3; ++a)
        {
            vMin[a] = std::min(vMin[a], v[a]);
            vMax[a] = std::max(vMax[a], v[a]);
        }
}

// Tests the triangles themselves, using the stored normals, and stops at the first hit. The octree
// query finds shapes by their bounds alone, so this is the finer test after it.
bool GDPreProp::TouchesBox(const Vector3& boxMin, const Vector3& boxMax) const
{
    const float box[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    for (const GDSurface& s : surfaces)
    {
        const Vector3 tri[3] = {vertices[static_cast<size_t>(s.aiVertices[0])],
                                vertices[static_cast<size_t>(s.aiVertices[1])],
                                vertices[static_cast<size_t>(s.aiVertices[2])]};
        if (TriangleBoxOverlap(box, tri, &s.vNormal))
            return true;
    }
    return false;
}

// Bakes the pose of one frame into a single shape in level units: every vertex is scaled, then
// turned, then moved, and the order matters because the scale applies along the mesh's own axes.
// Parts without a path use the default key, which leaves just the unit conversion.
GDPreProp BuildPreProp(const LevelAnimObject& object, UINT32 ulFrame)
{
    GDPreProp pre;
    for (const Part& part : PartsOf(object))
    {
        if (!part.pMesh)
            continue;
        if (part.pMesh->ubFlags & MESH_VERTEX_FRAMES)
            BuildLog(BUILD_LOG_ERROR, "Transform prop made collideable!!!");
        const PartKey key = part.Key(ulFrame);
        const Matrix3 rotation = AxisAngle(key.af[3], {key.af[4], key.af[5], key.af[6]});
        const Vector3 position{key.af[0] * LEVEL_UNITS_PER_EDITOR_UNIT,
                               key.af[1] * LEVEL_UNITS_PER_EDITOR_UNIT,
                               key.af[2] * LEVEL_UNITS_PER_EDITOR_UNIT};
        // The unit conversion is folded into the scale, so mesh vertices go from editor to level
        // units here and must not be converted again.
        const float afScale[3] = {key.af[7] * LEVEL_UNITS_PER_EDITOR_UNIT,
                                  key.af[8] * LEVEL_UNITS_PER_EDITOR_UNIT,
                                  key.af[9] * LEVEL_UNITS_PER_EDITOR_UNIT};
        // The parts share one vertex list, so a part's face numbers are shifted by the vertices
        // already there. After a part of 8 vertices, the next part's face (0, 1, 2) becomes (8, 9,
        // 10).
        const INT32 iBase = static_cast<INT32>(pre.vertices.size());
        for (const LevelFloat3& v : part.pMesh->vertices)
        {
            const Vector3 scaled{v.x * afScale[0], v.y * afScale[1], v.z * afScale[2]};
            Vector3 turned;
            rotation.Transform(turned, scaled);
            pre.vertices.push_back(
                {turned.x + position.x, turned.y + position.y, turned.z + position.z});
        }
        const UINT32 ulCount = static_cast<UINT32>(part.pMesh->vertices.size());
        for (const LevelFace& f : part.pMesh->faces)
        {
            // A face that names a vertex its mesh lacks is dropped; shifted by the base, it could
            // otherwise pick up a vertex of another part.
            if (f.auiVertex[0] >= ulCount || f.auiVertex[1] >= ulCount || f.auiVertex[2] >= ulCount)
                continue;
            pre.AddTriangle(iBase + static_cast<INT32>(f.auiVertex[0]),
                            iBase + static_cast<INT32>(f.auiVertex[1]),
                            iBase + static_cast<INT32>(f.auiVertex[2]));
        }
    }
    // The recorded frame is capped to 16 bits, while the pose above was taken with the full
    // number.
    pre.usFrame = static_cast<UINT16>(std::min<UINT32>(ulFrame, 0xFFFF));
    pre.ComputeBounds();
    return pre;
}

// The key count that all parts can supply: parts with 10 and 4 keys give 4. A part without keys
// counts as one, and an object without parts gives 1, so callers can subtract one without wrapping
// below zero.
UINT32 PropKeyCount(const LevelAnimObject& object)
{
    UINT32 ulFewest = std::numeric_limits<UINT32>::max();
    for (const Part& part : PartsOf(object))
        ulFewest = std::min(ulFewest, std::max<UINT32>(part.KeyCount(), 1));
    return ulFewest == std::numeric_limits<UINT32>::max() ? 1 : ulFewest;
}

// Compares two poses and looks at nothing in between. Frames are clamped to each part's own last
// key, so passing the largest UINT32 means the end of every part's path, even where the lengths
// differ.
bool PropAnimationMoves(const LevelAnimObject& object, UINT32 ulFrameA, UINT32 ulFrameB)
{
    for (const Part& part : PartsOf(object))
    {
        if (part.KeyCount() == 0)
            continue;
        const UINT32 ulLast = part.KeyCount() - 1;
        if (KeysDiffer(part.Key(std::min(ulFrameA, ulLast)), part.Key(std::min(ulFrameB, ulLast)),
                       part.fScaled))
            return true;
    }
    return false;
}

// ---- placement -----------------------------------------------------------------------

PathNodePlacer::PathNodePlacer(Octree& tree, GameData& gameData, float flSpacing, float flHeadRoom)
    : m_tree(tree), m_gameData(gameData), m_flSpacing(flSpacing), m_flHeadRoom(flHeadRoom),
      m_pPreviousSource(gameData.pPropSource)
{
    // The octree and collision queries reach the baked shapes through this pointer. The destructor
    // puts the earlier source back, so the game data must outlive the placer, and nested placers
    // must end in reverse order.
    m_gameData.pPropSource = this;
}

PathNodePlacer::~PathNodePlacer()
{
    m_gameData.pPropSource = m_pPreviousSource;
}

// A shape's id in the tree is its index in m_shapes, which is how query results lead back to a
// shape. The pointers reach into m_props, so m_props must not change without registering again.
void PathNodePlacer::RegisterShapes()
{
    m_shapes.clear();
    for (const PathProp& prop : m_props)
        for (const GDPreProp& pre : prop.preProps)
        {
            const float box[6] = {pre.vMin.x, pre.vMin.y, pre.vMin.z,
                                  pre.vMax.x, pre.vMax.y, pre.vMax.z};
            m_tree.RegisterPropInBox(static_cast<INT32>(m_shapes.size()), box);
            m_shapes.push_back(&pre);
        }
}

// Gives every prop a consecutive range of shape numbers, in the order RegisterShapes numbers them.
// Props with 2, 0 and 1 shapes start at 0, 2 and 2. InsertConditionalNodes relies on these ranges
// to find a shape's prop.
void PathNodePlacer::SetPathProps(std::vector<PathProp> props)
{
    m_props = std::move(props);
    UINT16 usNext = 0;
    // Summed in size_t first, because the 16-bit counter below would wrap without notice.
    size_t uiShapes = 0;
    for (const PathProp& prop : m_props)
        uiShapes += prop.preProps.size();
    // The shapes are numbered in 16 bits.
    if (uiShapes > MAX_PROP_SHAPES)
        BuildLogF(BUILD_LOG_ERROR, "Too many prop shapes for the path nodes: at most %d.\n",
                  static_cast<INT32>(MAX_PROP_SHAPES));
    for (PathProp& prop : m_props)
    {
        prop.usFirst = usNext;
        prop.usCount = static_cast<UINT16>(prop.preProps.size());
        usNext = static_cast<UINT16>(usNext + prop.usCount);
    }
    RegisterShapes();
}

// Chooses the frames at which each prop becomes a shape. Segment frames come first if the record
// has them; otherwise a moving prop gets its first and last frame, and a still one a single static
// shape.
void PathNodePlacer::CreatePathProps(const LevelRecord& level)
{
    std::vector<PathProp> props;
    for (const LevelProp& record : level.props)
    {
        PathProp prop;
        // A prop that is not collideable still gets an empty entry, so that a prop's index here
        // matches its index in the level; the condition keys are made from that index.
        if ((PropOptionByte(record) & PROP_PATH_COLLIDABLE) == 0)
        {
            props.push_back(std::move(prop));
            continue;
        }
        std::memcpy(prop.zName, record.zName, sizeof(prop.zName) - 1);
        const LevelAnimObject& object = record.animObject;
        const UINT32 ulFrames = PropKeyCount(object);
        if (record.ubSegmentCount > 0)
        {
            // A segment takes four bytes, with its frame in the first two. The second condition
            // stops at a cut-off list: with 6 bytes, segments 0 and 1 are read and 2 is not.
            for (UINT32 j = 0; j < record.ubSegmentCount && j * 4 + 1 < record.segments.size(); ++j)
            {
                const UINT16 usFrame = GetLE16(&record.segments[j * 4]);
                if (usFrame >= ulFrames)
                    BuildLogF(BUILD_LOG_ERROR,
                              "%s Prop Error:Segment frame number %d is out of range", prop.zName,
                              usFrame);
                prop.preProps.push_back(BuildPreProp(object, usFrame));
            }
        }
        else if (PropAnimationMoves(object, 0, std::numeric_limits<UINT32>::max()))
        {
            // Neither shape is marked static, so a node that touches one becomes conditional on
            // that frame instead of being refused.
            prop.preProps.push_back(BuildPreProp(object, 0));
            prop.preProps.push_back(BuildPreProp(object, ulFrames - 1));
        }
        else
        {
            GDPreProp pre = BuildPreProp(object, 0);
            // One shape stands for the whole animation, from frame 0 to usSecondFrame. The static
            // mark makes PathNodeBoxBlocked refuse a node outright.
            pre.ubFlags |= PRE_PROP_STATIC;
            pre.usSecondFrame = static_cast<UINT16>(ulFrames - 1);
            prop.preProps.push_back(std::move(pre));
        }
        props.push_back(std::move(prop));
    }
    SetPathProps(std::move(props));
}

// Hands out pointers into the shape without copying; they last until the props are set again.
// Motion is zero because a shape is a frozen pose. A shape without surfaces fills the output but
// returns false.
bool PathNodePlacer::GetPropCollision(INT32 iProp, PropCollision* pOut)
{
    if (iProp < 0 || static_cast<size_t>(iProp) >= m_shapes.size())
        return false;
    const GDPreProp& pre = *m_shapes[static_cast<size_t>(iProp)];
    pOut->pSurfaces = pre.surfaces.data();
    pOut->iNumSurfaces = static_cast<INT32>(pre.surfaces.size());
    pOut->pVertices = pre.vertices.data();
    pOut->iNumVertices = static_cast<INT32>(pre.vertices.size());
    pOut->ucFlags = 0;
    pOut->vMotion = {0.0f, 0.0f, 0.0f};
    return !pre.surfaces.empty();
}

bool PathNodePlacer::GetShownPropCollision(INT32 iProp, PropCollision* pOut)
{
    return GetPropCollision(iProp, pOut);
}

// Moves the point onto the floor found. The prop number is taken from the tree only after a hit
// with props included; otherwise it is -1, which callers read as a floor of the level itself.
bool PathNodePlacer::Snap(Vector3& point, bool fWithProps, INT32* piProp)
{
    const bool fFound = m_tree.SnapPointToFloor(point, fWithProps);
    *piProp = fWithProps && fFound ? m_tree.iLastHit : -1;
    return fFound;
}

void PathNodePlacer::AddOnce(std::vector<INT32>& list, INT32 iProp)
{
    if (std::find(list.begin(), list.end(), iProp) == list.end())
        list.push_back(iProp);
}

// Level polygons are tested first, then prop shapes. A level polygon or a static prop ends the
// test as blocked; a moving shape is noted in m_blocks and the search goes on, because the node
// may be free at other frames. The caller must clear m_blocks beforehand.
INT32 PathNodePlacer::PathNodeBoxBlocked(const Vector3& boxMin, const Vector3& boxMax)
{
    const float box[6] = {boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z};
    UINT32* pIds = nullptr;
    const UINT32 ulPolys = m_tree.GetObjectsInBox(&pIds, boxMin, boxMax, OCT_OBJECT_GD_POLYGON, -1);
    for (UINT32 k = 0; k < ulPolys; ++k)
    {
        const UINT32 id = pIds[k];
        if (id >= static_cast<UINT32>(m_gameData.iNumSurfaces) ||
            id >= m_gameData.m_pSurfaces.size())
            continue;
        const GDSurface& s = m_gameData.m_pSurfaces[id];
        if (s.ulFlags & NOT_SOLID)
            continue;
        Vector3 tri[3];
        if (!m_gameData.GetTriangleVertices(s.aiVertices[0], s.aiVertices[1], s.aiVertices[2],
                                            &tri[0], &tri[1], &tri[2]))
            continue;
        if (TriangleBoxOverlap(box, tri, &s.vNormal))
            return PATH_NODE_BLOCKED;
    }
    pIds = nullptr;
    const UINT32 ulProps = m_tree.GetObjectsInBox(&pIds, boxMin, boxMax, OCT_OBJECT_PROP, -1);
    const std::vector<UINT32> props(pIds, pIds + ulProps);
    bool fJoined = false;
    for (UINT32 ulProp : props)
    {
        if (ulProp >= m_shapes.size() || !m_shapes[ulProp]->TouchesBox(boxMin, boxMax))
            continue;
        if (m_shapes[ulProp]->ubFlags & PRE_PROP_STATIC)
            return PATH_NODE_BLOCKED;
        AddOnce(m_blocks, static_cast<INT32>(ulProp));
        fJoined = true;
    }
    return fJoined ? PATH_NODE_MOVING_PROPS : PATH_NODE_FREE;
}

// Tests the box above the floor, then the floor under its four corners. With spacing and head room
// both 100 and a floor at height 0, the box is 100 wide from 40 to 140, corner searches start at
// 540, and a corner floor must lie within 50 of the node's height.
INT32 PathNodePlacer::PathNodeObstructed(const Vector3& point)
{
    const float flHalf = m_flSpacing * 0.5f;
    const Vector3 lo{point.x - flHalf, point.y + BOX_LOW_HEADROOM * m_flHeadRoom, point.z - flHalf};
    const Vector3 hi{point.x + flHalf, point.y + BOX_HIGH_HEADROOM * m_flHeadRoom,
                     point.z + flHalf};
    INT32 r = PathNodeBoxBlocked(lo, hi);
    const float flReach = m_flHeadRoom * 0.5f;
    const float corners[4][2] = {{lo.x, lo.z}, {hi.x, lo.z}, {lo.x, hi.z}, {hi.x, hi.z}};
    for (const auto& corner : corners)
    {
        if (r == PATH_NODE_BLOCKED)
            break;
        Vector3 q{corner[0], lo.y + CORNER_PROBE_RISE, corner[1]};
        INT32 iProp = -1;
        if (!Snap(q, true, &iProp))
        {
            r = PATH_NODE_BLOCKED;
        }
        else if (iProp < 0)
        {
            if (std::fabs(q.y - point.y) > flReach)
                r = PATH_NODE_BLOCKED;
        }
        else
        {
            // The corner landed on a prop, so the search is repeated without props. If the level's
            // own floor is within reach there, the node does not need the prop and no support is
            // recorded.
            Vector3 level{corner[0], lo.y + CORNER_PROBE_RISE, corner[1]};
            INT32 iNone = -1;
            if (!Snap(level, false, &iNone) || std::fabs(level.y - point.y) > flReach)
            {
                // The same shape would have to be present to hold the corner and absent to leave
                // the box free, so no frame suits this node.
                if (std::find(m_blocks.begin(), m_blocks.end(), iProp) != m_blocks.end())
                    r = PATH_NODE_BLOCKED;
                else
                {
                    AddOnce(m_supports, iProp);
                    r = PATH_NODE_ON_PROP;
                }
            }
        }
    }
    if (m_supports.size() >= PATH_NODE_MAX_PROPS || m_blocks.size() >= PATH_NODE_MAX_PROPS)
        BuildLog(BUILD_LOG_ERROR, "PathNodeObstructed: Too many props affecting one pathnode.");
    return r;
}

// Files the node under each shape it depends on. The map key joins the shape's frame with the
// prop's number counted from 1, and the entry holds height index and cell key. Returns false when
// no moving shape is involved, which leaves the node unconditional.
bool PathNodePlacer::InsertConditionalNodes(CondNodeMap& map, UINT32 ulKey, UINT32 ulHeightIndex)
{
    if (m_supports.empty() && m_blocks.empty())
        return false;
    auto insert = [&](INT32 iShape, UINT32 ulValue)
    {
        for (size_t p = 0; p < m_props.size(); ++p)
        {
            const PathProp& prop = m_props[p];
            // A prop without shapes has an empty range and is passed over: with first numbers 0,
            // 2, 2 and counts 2, 0, 1, shape 2 belongs to the third prop.
            if (iShape < prop.usFirst || iShape >= prop.usFirst + prop.usCount)
                continue;
            const GDPreProp& pre = prop.preProps[static_cast<size_t>(iShape - prop.usFirst)];
            map[CondNodeMapKey(pre.usFrame, static_cast<UINT32>(p + 1))].push_back(
                {ulValue, ulKey});
            return;
        }
        BuildLog(BUILD_LOG_ERROR, "Could not find prop and frame for conditional node.");
    };
    for (INT32 iShape : m_supports)
        insert(iShape, ulHeightIndex);
    // The blocked mark shares a word with the height index, so its bit must stay clear of the
    // index's 16 bits.
    for (INT32 iShape : m_blocks)
        insert(iShape, ulHeightIndex | COND_NODE_BLOCKED);
    return true;
}

// Searches one column from the top of the tree to its lowest floor, at the middle of the cell:
// with spacing 100 and origin 0, column 3 lies at 350. The loop ends when no floor is found below.
// m_pLastNode must already point at a node.
void PathNodePlacer::PlaceColumn(UINT32 i, UINT32 j, float flQuantum, CondNodeMap& conditions,
                                 HashTable& cellMap)
{
    Vector3 p{(static_cast<float>(i) + 0.5f) * m_flSpacing + m_tree.vOrigin.x, m_tree.vTreeMax.y,
              (static_cast<float>(j) + 0.5f) * m_flSpacing + m_tree.vOrigin.z};
    const UINT32 ulKey = PathNodeKey(i, j);
    // Snap overwrites the height in p, so the start is kept apart for repeating the same search
    // without props.
    float flStart = p.y;
    INT32 iProp = -1;
    while (Snap(p, true, &iProp))
    {
        m_supports.clear();
        m_blocks.clear();
        if (iProp >= 0)
        {
            // The floor found belongs to a prop. It counts as a support unless the level has its
            // own floor within PROP_FLOOR_TOLERANCE of that height, in which case the node stands
            // without the prop.
            Vector3 level{p.x, flStart, p.z};
            INT32 iNone = -1;
            if (!Snap(level, false, &iNone) || std::fabs(level.y - p.y) > PROP_FLOOR_TOLERANCE)
                AddOnce(m_supports, iProp);
        }
        if (PathNodeObstructed(p) != PATH_NODE_BLOCKED)
        {
            PrePathNode* pNode = m_pGenerator->GetPathNode();
            m_pLastNode->pNext = pNode;
            m_pLastNode = pNode;
            pNode->ulKey = ulKey;
            pNode->flHeight = p.y;
            // The height in quanta above the origin, cut to a whole number and counted from 1: a
            // height of 250 with a quantum of 100 gives 2.5 and so index 3. Clamping before the
            // cast keeps negative and huge values in range.
            const double dIndex = (double(p.y) - m_tree.vOrigin.y) / flQuantum;
            const UINT32 ulIndex =
                static_cast<UINT32>(std::clamp(dIndex, 0.0, double(HEIGHT_INDEX_LIMIT - 1))) + 1;
            pNode->ulFlags = ulIndex;
            if (InsertConditionalNodes(conditions, ulKey, ulIndex))
                pNode->ulFlags |= PRE_NODE_CONDITIONAL;
            // The map keeps the number of the column's topmost node; later nodes of the column
            // take the numbers straight after it. A value of 0 means none, which works because
            // number 0 belongs to the list's starting node.
            const HashEntry* pEntry = cellMap.Find(ulKey);
            if (!pEntry || pEntry->value == 0)
            {
                cellMap.Insert(ulKey, static_cast<HashValue>(m_ulNodeCount));
                pNode->ulFlags |= PRE_NODE_FIRST_OF_CELL;
            }
            ++m_ulNodeCount;
        }
        // Runs for refused floors too. The point has to drop below the floor just found, or the
        // next search would meet it again.
        p.y -= m_supports.empty() ? STEP_BELOW_FLOOR : STEP_BELOW_SUPPORTED;
        flStart = p.y;
    }
}

// Sorts the game-data polygons into smaller cells by their bounds. The callback returns false for
// an id or corner it cannot resolve, so no bounds are taken from it.
void PathNodePlacer::BuildFineCells()
{
    const auto box = [&](UINT32 ulId, Vector3* pLow, Vector3* pHigh)
    {
        if (ulId >= static_cast<UINT32>(m_gameData.iNumSurfaces) ||
            ulId >= m_gameData.m_pSurfaces.size())
            return false;
        const GDSurface& s = m_gameData.m_pSurfaces[ulId];
        Vector3 tri[3];
        if (!m_gameData.GetTriangleVertices(s.aiVertices[0], s.aiVertices[1], s.aiVertices[2],
                                            &tri[0], &tri[1], &tri[2]))
            return false;
        for (int a = 0; a < 3; ++a)
        {
            (*pLow)[a] = std::min({tri[0][a], tri[1][a], tri[2][a]});
            (*pHigh)[a] = std::max({tri[0][a], tri[1][a], tri[2][a]});
        }
        return true;
    };
    m_fineCells.Build(m_tree, OCT_LEAF_SLOT_GAME_DATA, m_tree.pulGDPolys, box,
                      {FINE_MARGIN, FINE_TARGET_POLYS, FINE_MAX_SPLIT, false});
}

void PathNodePlacer::PlaceColumns(UINT32 nx, UINT32 nz, float flQuantum, CondNodeMap& conditions,
                                  HashTable& cellMap)
{
    // Taken off the tree however the placement ends (a fatal build error
    // throws in the tools).
    struct FineCellsInUse
    {
        Octree& tree;
        // The tree is given a plain pointer to m_fineCells, which the placer owns, so it must be
        // cleared before the placer goes away.
        ~FineCellsInUse() { tree.SetGameDataFineCells(nullptr); }
    } inUse{m_tree};
    if (m_fUseFineCells)
    {
        BuildFineCells();
        m_tree.SetGameDataFineCells(&m_fineCells);
    }
    INT32 iShown = 0;
    for (UINT32 i = 0; i < nx; ++i)
    {
        // The percentage is printed when it rises, not for every column: with 250 columns, i = 5
        // is the first to show 2%.
        const INT32 iPercent = static_cast<INT32>(UINT64(i) * 100 / nx);
        if (iPercent > iShown)
        {
            iShown = iPercent;
            char text[BUILD_STATUS_LINE_SIZE];
            std::snprintf(text, sizeof(text), "  %d%% Complete:  %d Path Nodes Created \r",
                          iPercent, static_cast<INT32>(m_ulNodeCount));
            BuildScreenPrint(text);
        }
        for (UINT32 j = 0; j < nz; ++j)
            PlaceColumn(i, j, flQuantum, conditions, cellMap);
    }
}

// Runs the whole placement: checks the grid, prepares the generator and the props, places the
// columns, then builds the paths. Returns whether the path list could be built; props and automap
// nodes are handled only after that succeeds.
bool PathNodePlacer::CreatePathNodes(LevelRecord& level, INT32 iDeletePercent)
{
    // A node's cell key holds 16 bits of column and of row; a spacing that
    // is no positive number or leaves more columns than that ends the build
    // before a key could wrap onto another cell.
    const double dColumnsX = (double(m_tree.vTreeMax.x) - m_tree.vOrigin.x) / m_flSpacing + 1.0;
    const double dColumnsZ = (double(m_tree.vTreeMax.z) - m_tree.vOrigin.z) / m_flSpacing + 1.0;
    // The tests are negated so that a NaN fails them as well. A width of 1000 with spacing 100
    // gives 11 columns; the limit admits 65536, whose last index, 65535, still fits the key's 16
    // bits.
    if (!(m_flSpacing > 0.0f) || !(dColumnsX < PATH_KEY_COLUMNS + 1.0) ||
        !(dColumnsZ < PATH_KEY_COLUMNS + 1.0))
        BuildLogF(BUILD_LOG_ERROR,
                  "Path node spacing %f does not fit this level: at most %d path node columns "
                  "a side.\n",
                  static_cast<double>(m_flSpacing), static_cast<INT32>(PATH_KEY_COLUMNS));
    const UINT32 nx = static_cast<UINT32>(dColumnsX);
    const UINT32 nz = static_cast<UINT32>(dColumnsZ);
    HashTable cellMap;
    cellMap.Reset();
    CondNodeMap conditions;
    // Remembered so that the caller's current game data is back in place on return.
    GameData* pPreviousGameData = gpGameData;
    SetCurrentGameData(&m_gameData);
    const UINT32 ulSeen =
        std::max<UINT32>(static_cast<UINT32>(m_gameData.iNumSurfaces) + SEEN_OBJECT_SPARE,
                         static_cast<UINT32>(m_shapes.size()) + SEEN_OBJECT_SPARE);
    if (!m_tree.pSeenObjects || m_tree.pSeenObjects->NumBits() < ulSeen)
        m_tree.pSeenObjects = std::make_unique<BitArray>(ulSeen);

    m_pGenerator = std::make_unique<PrePathing>();
    const std::string name(m_tree.pszLevelName.begin(),
                           std::find(m_tree.pszLevelName.begin(), m_tree.pszLevelName.end(), '\0'));
    m_pGenerator->Init(0, m_flSpacing, m_flHeadRoom, m_tree.vOrigin.x, m_tree.vOrigin.y,
                       m_tree.vOrigin.z, m_tree.vTreeMax.x, m_tree.vTreeMax.y, m_tree.vTreeMax.z,
                       name.c_str());
    m_pGenerator->SetAnchors(level.namedPositions, &m_tree);
    m_pGenerator->SetDeletePercent(iDeletePercent);
    BuildLog(BUILD_LOG_PRINT, "\nBuilding Path Lists:\n=======================\n");

    // The quantum is the one the planner reads the heights with.
    const float flQuantum =
        m_pGenerator->m_flLevelHeight > 0.0f ? m_pGenerator->m_flLevelHeight : 1.0f;
    // Props that were already set through SetPathProps are kept; the level's own records are used
    // when there are none.
    if (m_props.empty() && !level.props.empty())
        CreatePathProps(level);
    // The floor queries keep their seen set of props by the prop count;
    // the tree's own count is the level's, which the octree file stores.
    const UINT32 ulLevelProps = m_tree.m_ulNumProps;
    m_tree.m_ulNumProps = static_cast<UINT32>(m_shapes.size());
    PrePathNode* pFirst = m_pGenerator->GetPathNode();
    m_pLastNode = pFirst;
    // The list begins with a node that stands for no floor and takes number 0, so placed nodes
    // count from 1. The total handed to the generator includes it.
    m_ulNodeCount = 1;
    PlaceColumns(nx, nz, flQuantum, conditions, cellMap);
    BuildLogF(BUILD_LOG_PRINT, "%d Path Nodes Created               \n",
              static_cast<INT32>(m_ulNodeCount));
    m_tree.m_ulNumProps = ulLevelProps;
    m_pGenerator->m_ulNumPathNodes = m_ulNodeCount;
    const bool fBuilt = m_pGenerator->BuildPathList(pFirst, cellMap);
    if (fBuilt)
    {
        m_pGenerator->LinkCollideableProps(m_props, conditions);
        m_pGenerator->CreateAutomapNodes(level);
    }
    SetCurrentGameData(pPreviousGameData);
    return fBuilt;
}
