/*
 * Answers floor and walking questions over a grid of cells whose nodes sit in a hash map, and
 * loads and stores that grid. Init has to run first: the cell size, level height and band it sets
 * turn points into keys and levels, and ReadPathNodes takes its pair count from it. Queries look
 * up a cell's key and pick a node whose level is close enough to the point's. CanWalk and SweepRay
 * share WalkLine, which leaves its findings in m_fCrossedBlocked and m_ulLastOpenMask; SweepRay
 * puts the old values back, so LastWallNormal still speaks of the latest CanWalk. The sweeps
 * gather their costs in m_pSearchMap, with m_ulBestPriority telling the first sweep from the
 * second.
 */
#include "world/Pathing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/LittleEndian.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"

Pathing* gpPathing = nullptr;

namespace
{
constexpr UINT32 PAIR_SIZE = 8;
// Three counts and a fourth word, which is written as 0 and not looked at on reading.
constexpr UINT32 COUNT_BLOCK_SIZE = 16;
// Conditional tables are stored only when both counts are at least this.
constexpr UINT32 MIN_CONDITIONAL_COUNT = 2;
// (max - min) x this is the float nearest to 1/65534 of the box height.
constexpr double LEVEL_HEIGHT_SCALE = 32769.0 / 2147483648.0;
// Height, in cell sides, that two floors may differ by and still count as the same one; Init turns
// it into levels.
constexpr float LEVEL_BAND_CELLS = 1.25f;
// Column and row change for each direction: 0 is +z, 2 is +x, odd numbers are diagonals, and
// opposite directions differ by 4. Exit masks use the same numbers as bit positions, so the order
// cannot change on its own.
constexpr INT32 DIRECTION_STEP[PATH_DIRECTIONS][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                                      {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

// A failed or impossible position counts as nothing left, so that callers refuse to read instead
// of wrapping the subtraction.
UINT32 BytesLeft(FileHandle hFile)
{
    const INT32 iPosition = FileGetPos(hFile);
    const UINT32 ulSize = FileGetSize(hFile);
    if (iPosition < 0 || static_cast<UINT32>(iPosition) > ulSize)
        return 0;
    return ulSize - static_cast<UINT32>(iPosition);
}

// The check against BytesLeft also keeps the size within 32 bits, so the casts below lose nothing.
// Zero bytes succeed without touching the file.
bool ReadExactly(FileHandle hFile, void* pBuffer, UINT64 ullBytes)
{
    if (ullBytes > BytesLeft(hFile))
        return false;
    UINT32 ulRead = 0;
    return ullBytes == 0 ||
           (FileRead(hFile, pBuffer, UINT32(ullBytes), &ulRead) && ulRead == UINT32(ullBytes));
}

// Fills out to the size it already has and moves `at` past the words read. The caller must have
// resized out and made sure the bytes are there.
void ReadU32s(const std::vector<UINT8>& bytes, size_t& at, std::vector<UINT32>& out)
{
    for (UINT32& v : out)
    {
        v = GetLE32(bytes.data() + at);
        at += 4;
    }
}

void PutU32(std::vector<UINT8>& bytes, UINT32 v)
{
    UINT8 b[4];
    PutLE32(b, v);
    bytes.insert(bytes.end(), b, b + 4);
}

void ReportReadFailure(const char* pszMessage)
{
    srAssertFail("fSuccess", __FILE__, __LINE__, pszMessage);
}
} // namespace

Pathing::Pathing()
{
    gpPathing = this;
}

Pathing::~Pathing()
{
    if (m_pPathModelInstance != nullptr)
    {
        // Detach from the parent first, while the reference held here still keeps the instance
        // alive.
        m_pPathModelInstance->setParent(nullptr);
        m_pPathModelInstance->release();
    }
    // A planner constructed later has taken over the global, and must keep it when the older one
    // goes.
    if (gpPathing == this)
        gpPathing = nullptr;
}

// A box 65534 high gives a level height of 1; with cells of 1000 the band is then 1250 + 1 = 1251.
// Most tests against the band exclude it, so floors up to 1250 levels apart match.
void Pathing::Init(UINT32 ulNumPathNodes, float flCellSize, float flHeadRoom, float minX,
                   float minY, float minZ, float maxX, float maxY, float maxZ,
                   const char* pszLevelBase)
{
    m_ulNumPathNodes = ulNumPathNodes;
    m_flCellSize = flCellSize;
    m_flHeadRoom = flHeadRoom;
    m_vMin = {minX, minY, minZ};
    m_vMax = {maxX, maxY, maxZ};
    m_pszLevelBase = pszLevelBase != nullptr ? pszLevelBase : "";
    m_flLevelHeight = static_cast<float>((double(maxY) - double(minY)) * LEVEL_HEIGHT_SCALE);
    // A flat or inverted box has no usable levels; its band stays 1.
    const double dBand =
        m_flLevelHeight > 0 ? double(flCellSize * LEVEL_BAND_CELLS) / m_flLevelHeight : 0;
    // The limit of 32766 leaves room for the + 1 in an INT16. A ratio outside it falls back to a
    // band of 1, which under the exclusive tests accepts only the very same level.
    m_sLevelBand = static_cast<INT16>(
        (std::isfinite(dBand) && dBand < 32766 && dBand > -32766 ? INT32(dBand) : 0) + 1);
}

namespace
{
// Beyond this a cell number has no meaning; such a point lies in no cell.
constexpr float CELL_INDEX_LIMIT = 9.0e18f;
constexpr UINT32 NO_CELL = 0xFFFFFFFF;

// A cell number cut toward zero, in the unsigned arithmetic of the keys.
UINT32 CellIndex(float cells)
{
    // Written as a negated range so that NaN, which fails both comparisons, is caught as well.
    if (!(cells > -CELL_INDEX_LIMIT && cells < CELL_INDEX_LIMIT))
        return NO_CELL; // far outside the grid, or not a number
    // Going through INT64 keeps negative numbers defined: -1.5 becomes 0xFFFFFFFF, while -0.5 is
    // cut to 0 and shares the first cell.
    return static_cast<UINT32>(static_cast<INT64>(cells));
}
} // namespace

UINT32 Pathing::CellColumn(float x) const
{
    return CellIndex((x - m_vMin.x) / m_flCellSize);
}

UINT32 Pathing::CellRow(float z) const
{
    return CellIndex((z - m_vMin.z) / m_flCellSize);
}

// Levels count from 1 at the bottom of the box, which keeps 0 free to mean no node. With a level
// height of 1, a point 3.7 above the bottom is on level 3 + 1 = 4.
INT32 Pathing::LevelOf(float y) const
{
    if (!(m_flLevelHeight > 0))
        return 1;
    const double dLevel = (double(y) - m_vMin.y) / m_flLevelHeight;
    // Clamped before the conversion, since casting a double outside the INT32 range is undefined.
    if (!(dLevel > -2e9 && dLevel < 2e9))
        return dLevel > 0 ? INT32(2e9) : INT32(-2e9);
    return static_cast<INT32>(dLevel) + 1;
}

// Undoes CellColumn, CellRow and LevelOf: column 2 with cells of 1000 and a minimum of -5000 gives
// x = -2500, and level 4 lies three level heights above the bottom.
Vector3 Pathing::NodePosition(UINT32 cx, UINT32 cz, UINT32 level) const
{
    return {(float(cx) + 0.5f) * m_flCellSize + m_vMin.x,
            m_vMin.y + float(INT32(level) - 1) * m_flLevelHeight,
            (float(cz) + 0.5f) * m_flCellSize + m_vMin.z};
}

// Nodes of different floors share one key, so an insert adds to the cell's nodes instead of
// looking for one to replace. A map without buckets is reset before its first insert.
void Pathing::AddNode(UINT32 key, UINT32 value)
{
    if (m_pNodeMap.BucketCount() == 0)
        m_pNodeMap.Reset();
    m_pNodeMap.Insert(key, HashValue(value));
}

// Accepts the first node in chain order, not the nearest, within twice the usual band, and does
// not care whether it is blocked. Without a match the point is left alone.
bool Pathing::FindNode(Vector3& p, bool fSnap) const
{
    const INT32 P = LevelOf(p.y);
    const INT32 band2 = 2 * INT32(m_sLevelBand);
    const UINT32 key = KeyOf(p);
    for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0; i = m_pNodeMap.FindNext(key, i))
    {
        const UINT32 level = PathNodeLevel(UINT32(m_pNodeMap.Entries()[i].value));
        const INT64 d = INT64(P) - INT64(level);
        if (-band2 < d && d < band2)
        {
            if (fSnap)
                p = NodePosition(PathKeyColumn(key), PathKeyRow(key), level);
            return true;
        }
    }
    return false;
}

void Pathing::StepCellInDirection(UINT32& cx, UINT32& cz, INT32 d)
{
    // One turn too far either way is folded back, so callers may add to or subtract from a
    // direction freely. Numbers still outside 0 to 7 leave the cell unchanged.
    if (d >= -8 && d <= -1)
        d += 8;
    else if (d >= 8 && d <= 15)
        d -= 8;
    if (d < 0 || d >= INT32(PATH_DIRECTIONS))
        return;
    // Wraps like the keys do: a step of -1 from column 0 gives 0xFFFFFFFF.
    cx = UINT32(INT64(cx) + DIRECTION_STEP[d][0]);
    cz = UINT32(INT64(cz) + DIRECTION_STEP[d][1]);
}

UINT32 Pathing::FirstNodeInBand(UINT32 key, INT64 level, INT64 band, bool fUnblocked) const
{
    for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0; i = m_pNodeMap.FindNext(key, i))
    {
        const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
        const INT64 d = INT64(PathNodeLevel(v)) - level;
        // A blocked node is passed over and does not end the search, so another floor of the cell
        // within the band can still answer.
        if (-band < d && d < band && !(fUnblocked && (v & PN_BLOCKED)))
            return v;
    }
    return 0;
}

bool Pathing::InsideBox(const Vector3& p) const
{
    return p.x >= m_vMin.x && p.x <= m_vMax.x && p.y >= m_vMin.y && p.y <= m_vMax.y &&
           p.z >= m_vMin.z && p.z <= m_vMax.z;
}

namespace
{
// One axis of the straight walk over cells.
struct WalkAxis
{
    // Signed distance along the axis in whole units.
    INT64 delta;
    INT32 step;
    // Part of a cell, 0 to 1 for a start inside the grid, still to cross before the next cell
    // border in the direction of travel.
    float boundary;
};

// An offset from the grid's corner cut toward zero; offsets beyond any level
// are held at a bound that keeps their differences representable.
INT64 TruncatedOffset(float v)
{
    constexpr float OFFSET_LIMIT = 1e15f;
    if (!(v > -OFFSET_LIMIT && v < OFFSET_LIMIT))
        return v > 0 ? INT64(OFFSET_LIMIT) : -INT64(OFFSET_LIMIT);
    return INT64(v);
}

// A sweep cost cut toward zero; a ray can be no longer than 25000, so the
// bound only meets points far outside the level.
UINT32 CostOf(float f)
{
    constexpr float COST_LIMIT = 4.0e9f;
    // The negated test sends NaN to 0 together with negative values.
    if (!(f > 0))
        return 0;
    return f < COST_LIMIT ? UINT32(f) : UINT32(COST_LIMIT);
}

// With cells of 1000, going from offset 2250 to 5000 gives delta 2750 and frac 0.25, so the border
// ahead is 0.75 of a cell away. Going the other way it is the 0.25 already covered.
WalkAxis MakeWalkAxis(float from, float to, float min, INT64 ci, float cell)
{
    const INT64 a = TruncatedOffset(from - min), b = TruncatedOffset(to - min);
    const float frac = ci != 0 ? float(a % ci) / cell : 0.0f;
    WalkAxis axis{b - a, 1, 1 - frac};
    if (axis.delta < 0)
    {
        axis.step = -1;
        axis.boundary = frac;
    }
    return axis;
}
} // namespace

// The straight walk over consecutive cells of one floor, shared by CanWalk
// and the detour sweeps: visit(key, value) sees each accepted node.
template <class Visit>
Pathing::LineWalk Pathing::WalkLine(const Vector3& from, const Vector3& to, bool fDiagonal,
                                    Visit&& visit)
{
    // Steps from cell to cell with an integer error term, as in line drawing: the longer axis is
    // the major one, and the error says when a minor step is due. w.h follows the floor of each
    // accepted node, so a ramp may climb far beyond the band as long as no single cell does.
    LineWalk w;
    w.h = LevelOf(from.y);
    const INT64 ci = INT64(m_flCellSize);
    // A side that cuts to 0 units would divide by zero below.
    if (ci <= 0)
    {
        w.fBlocked = true;
        return w;
    }
    const UINT32 S = KeyOf(from), E = KeyOf(to);
    const INT64 band = m_sLevelBand;
    const WalkAxis ax = MakeWalkAxis(from.x, to.x, m_vMin.x, ci, m_flCellSize);
    const WalkAxis az = MakeWalkAxis(from.z, to.z, m_vMin.z, ci, m_flCellSize);
    const bool fMajorX = std::llabs(ax.delta) >= std::llabs(az.delta);
    const WalkAxis& major = fMajorX ? ax : az;
    const WalkAxis& minor = fMajorX ? az : ax;
    const INT32 majorDir = fMajorX ? (major.step > 0 ? 2 : 6) : (major.step > 0 ? 0 : 4);
    // Directions as numbered in DIRECTION_STEP: 2 and 6 along x, 0 and 4 along z.
    const INT32 minorDir = fMajorX ? (minor.step > 0 ? 0 : 4) : (minor.step > 0 ? 2 : 6);
    // The mean of the two direction numbers, 7 between 0 and 6.
    const INT32 diagonalDir = (majorDir == 0 && minorDir == 6) || (majorDir == 6 && minorDir == 0)
                                  ? 7
                                  : (majorDir + minorDir) / 2;
    // Minor distance gained for each cell of major travel. With cells of 1000, deltas of 4000 and
    // 1000 give 250.
    const INT64 slope =
        major.delta != 0
            ? INT64(std::fabs(double(minor.delta) / double(major.delta)) * m_flCellSize)
            : 0;
    // Minor distance left to the next border at the moment the major border is met. With borders
    // 0.75 and 0.5 of a cell away and a slope of 250 it is 750 - 125 = 625; three major steps take
    // it to 375, 125 and -125, and then a minor step adds 1000.
    INT64 error = INT64(double(ci) * minor.boundary - double(slope) * major.boundary);
    // Major steps, rounded up; minor steps are not counted. A line with no whole unit of
    // horizontal travel has 0 steps, visits nothing and comes back unblocked.
    const INT64 steps = (std::llabs(major.delta) + ci - 1) / ci;

    UINT32 cx = PathKeyColumn(S), cz = PathKeyRow(S);
    for (INT64 counted = 0; counted < steps && !w.fBlocked;)
    {
        const UINT32 key = PathNodeKey(cx, cz);
        UINT32 accepted = 0, lastRead = 0;
        // Stops at the first unblocked node within the band. A blocked one met before it still
        // raises m_fCrossedBlocked, so that flag can be set by a walk that succeeds.
        for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0 && accepted == 0;
             i = m_pNodeMap.FindNext(key, i))
        {
            const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
            lastRead = v;
            const INT64 d = INT64(PathNodeLevel(v)) - w.h;
            if (!(-band < d && d < band))
                continue;
            if (v & PN_BLOCKED)
                m_fCrossedBlocked = 1;
            else
                accepted = v;
        }
        // 0 stands for no limit on the exits.
        UINT32 mask = 0;
        // Leaves the open directions of the last good cell for LastWallNormal. If the start cell
        // itself had no acceptable node, the last one read there stands in.
        auto block = [&]()
        {
            w.fBlocked = true;
            if (w.fGood)
                m_ulLastOpenMask =
                    OpenDirections(PathKeyColumn(w.goodKey), PathKeyRow(w.goodKey), w.goodValue);
            else if (lastRead != 0 && key == S)
                m_ulLastOpenMask = OpenDirections(cx, cz, PathNodeLevel(lastRead));
        };
        if (accepted != 0)
        {
            w.h = PathNodeLevel(accepted);
            w.fGood = true;
            w.goodKey = key;
            w.goodValue = accepted;
            // The same byte is an exit mask on an edge node and a clearance on others, so it may
            // only be read as directions when PN_EDGE is set.
            if (accepted & PN_EDGE)
                mask = (accepted & PN_CLEARANCE_MASK) >> PN_CLEARANCE_SHIFT;
            if (accepted & PN_TOUCHES_CONDITIONAL)
                m_fCrossedBlocked = 1;
            visit(key, accepted);
        }
        else
            block();

        INT32 direction;
        // A blocked walk also takes this branch, which raises the count; the loop condition then
        // ends it.
        if (error >= 0 || w.fBlocked)
        {
            StepCellInDirection(cx, cz, majorDir);
            error -= slope;
            direction = majorDir;
            ++counted;
        }
        else
        {
            StepCellInDirection(cx, cz, minorDir);
            error += ci;
            direction = minorDir;
            // Joins the minor step and the next major one into a single diagonal, so the corner
            // cell between them is not examined. When the minor step has already landed on the end
            // cell, the extra step would overshoot it.
            if (fDiagonal && PathNodeKey(cx, cz) != E)
            {
                StepCellInDirection(cx, cz, majorDir);
                error -= slope;
                direction = diagonalDir;
                ++counted;
            }
        }
        // key is still the cell just examined, although cx and cz have moved on. The end cell is
        // not left, so its exit mask does not matter.
        if (key == E)
            break;
        // The cell's node was fine, but its mask forbids the direction just taken. fGood is set by
        // now, so the mask recorded is this cell's own.
        if (!w.fBlocked && mask != 0 && !(mask & (1u << direction)))
            block();
    }
    return w;
}

bool Pathing::CanWalk(const Vector3& from, Vector3& to, bool fSnap, bool fDiagonal)
{
    // Without snap both ends must lie in the box. This return comes before the resets, so the
    // findings of the walk before it stay in place.
    if (!fSnap && (!InsideBox(from) || !InsideBox(to)))
        return false;
    m_fCrossedBlocked = 0;
    m_ulLastOpenMask = 0;
    const UINT32 S = KeyOf(from), E = KeyOf(to);
    const INT64 band = m_sLevelBand;
    // Within one cell both heights must lead to the same node; two floors above each other give
    // different values and fail. The end point is not moved here, even with fSnap.
    if (S == E)
    {
        const UINT32 first = FirstNodeInBand(S, LevelOf(from.y), band, true);
        if (first == 0)
            return false;
        m_ulLastOpenMask = OpenDirections(PathKeyColumn(S), PathKeyRow(S), first);
        const UINT32 second = FirstNodeInBand(S, LevelOf(to.y), band, true);
        return second != 0 && second == first;
    }

    const LineWalk w = WalkLine(from, to, fDiagonal, [](UINT32, UINT32) {});
    if (fSnap)
    {
        // The height is taken from the last good node in either case, but x and z only when the
        // walk was cut short. With no good node at all the end falls back to the start.
        if (w.fGood)
        {
            const Vector3 centre = NodePosition(PathKeyColumn(w.goodKey), PathKeyRow(w.goodKey),
                                                PathNodeLevel(w.goodValue));
            to.y = centre.y;
            if (w.fBlocked)
            {
                to.x = centre.x;
                to.z = centre.z;
            }
        }
        else
            to = from;
    }
    else if (!w.fBlocked)
    {
        // The walk may have arrived on another floor than the one asked for. Here a difference of
        // exactly the band still passes.
        const INT64 d = INT64(LevelOf(to.y)) - w.h;
        if (d < -band || d > band)
            return false;
    }
    return !w.fBlocked;
}

// Prices the cells along one ray at a tenth of their distance from its origin. The low half of a
// map entry holds the first sweep's cost, the high half the second's; m_ulBestPriority must be 0
// for the first and hold a starting bound for the second. Rays shorter than two cells count as
// clear and record nothing.
bool Pathing::SweepRay(const Vector3& from, const Vector3& to)
{
    constexpr float COST_SCALE = 0.1f;
    constexpr float SECOND_SWEEP_SCALE = 1.1f;
    Vector3 d;
    if (Vector3Subtract(d, to, from).Length() < 2 * m_flCellSize)
        return true;
    // The sweep keeps the last straight walk's findings for its callers.
    const UINT8 fCrossed = m_fCrossedBlocked;
    const UINT32 ulMask = m_ulLastOpenMask;
    const bool fFirstSweep = m_ulBestPriority == 0;
    const LineWalk w =
        WalkLine(from, to, false,
                 [&](UINT32 key, UINT32 value)
                 {
                     const Vector3 centre =
                         NodePosition(PathKeyColumn(key), PathKeyRow(key), PathNodeLevel(value));
                     Vector3 off;
                     const UINT32 c =
                         CostOf(Vector3Subtract(off, centre, from).Length() * COST_SCALE);
                     HashEntry* e = m_pSearchMap.Find(key);
                     if (fFirstSweep)
                     {
                         // The cost of the first ray to reach a cell stays; later rays do not
                         // replace it.
                         if (e == nullptr)
                             m_pSearchMap.Insert(key, HashValue(c & 0xFFFF));
                         return;
                     }
                     if (e == nullptr)
                         return;
                     const UINT32 code = UINT32(e->value);
                     const UINT32 low = code & 0xFFFF;
                     // Skips cells the first sweep priced at 0 and cells an earlier ray of the
                     // second sweep has priced already.
                     if (low == 0 || (code >> 16) != 0)
                         return;
                     const UINT32 q = CostOf(float(c) * SECOND_SWEEP_SCALE) & 0xFFFF;
                     // The cheapest cell seen from both ends becomes the detour point. A cell 5000
                     // from the first origin and 3000 from the second costs 500 + 330 = 830.
                     if (q + low < m_ulBestPriority)
                     {
                         m_ulBestPriority = q + low;
                         m_vDetourPoint = centre;
                         m_ulBestNode = key;
                     }
                     e->value = HashValue(low | (q << 16));
                 });
    m_fCrossedBlocked = fCrossed;
    m_ulLastOpenMask = ulMask;
    return !w.fBlocked;
}

// Unlike FirstNodeInBand this picks the nearest level, blocked or not, and keeps the earlier node
// on a tie. Key 0 is answered with 0 without a lookup.
UINT32 Pathing::GetNodeValueAt(const Vector3& p) const
{
    const UINT32 key = KeyOf(p);
    if (key == 0)
        return 0;
    const INT64 P = LevelOf(p.y);
    UINT32 best = 0;
    INT64 bestDistance = m_sLevelBand;
    for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0; i = m_pNodeMap.FindNext(key, i))
    {
        const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
        const INT64 d = std::llabs(INT64(PathNodeLevel(v)) - P);
        if (d < bestDistance)
        {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

// The point's own cell wins if it has an unblocked node in the band; only then are the eight
// neighbours compared, by horizontal distance to their centres.
UINT32 Pathing::FindNodeNear(Vector3& p, UINT32* pCell, bool fSnap) const
{
    const INT64 P = LevelOf(p.y);
    UINT32 cx = CellColumn(p.x), cz = CellRow(p.z);
    UINT32 value = FirstNodeInBand(PathNodeKey(cx, cz), P, m_sLevelBand, true);
    bool fChosen = value != 0;
    if (!fChosen)
    {
        // A squared distance: a neighbour whose centre is about 3162 units away or more is not
        // taken.
        float bestSquared = 10000000.0f;
        UINT32 bx = cx, bz = cz;
        for (INT32 d = 0; d < INT32(PATH_DIRECTIONS); ++d)
        {
            UINT32 nx = cx, nz = cz;
            StepCellInDirection(nx, nz, d);
            const UINT32 v = FirstNodeInBand(PathNodeKey(nx, nz), P, m_sLevelBand, true);
            if (v == 0)
                continue;
            const Vector3 centre = NodePosition(nx, nz, PathNodeLevel(v));
            const float dx = centre.x - p.x, dz = centre.z - p.z;
            if (dx * dx + dz * dz < bestSquared)
            {
                bestSquared = dx * dx + dz * dz;
                bx = nx;
                bz = nz;
                value = v;
                fChosen = true;
            }
        }
        cx = bx;
        cz = bz;
    }
    if (fChosen && fSnap)
        p = NodePosition(cx, cz, PathNodeLevel(value));
    // Filled even when nothing was found, with the point's own cell.
    if (pCell != nullptr)
    {
        pCell[0] = cx;
        pCell[1] = cz;
    }
    return fChosen ? PathNodeKey(cx, cz) : 0;
}

// Changes only the height, and accepts blocked nodes. Without a node in the band the point keeps
// its height.
void Pathing::SnapToNodeHeight(Vector3& p) const
{
    const UINT32 key = KeyOf(p);
    if (key == 0)
        return;
    const UINT32 v = FirstNodeInBand(key, LevelOf(p.y), m_sLevelBand, false);
    if (v != 0)
        p.y = m_vMin.y + float(INT32(PathNodeLevel(v)) - 1) * m_flLevelHeight;
}

// Takes the floor height here and one cell further along x and z, and crosses the two edges in the
// order that makes the normal point up. Level ground gives (0, 1, 0); a floor rising one cell side
// per cell along x gives about (-0.707, 0.707, 0).
void Pathing::GetGroundNormal(const Vector3& p, Vector3& normal) const
{
    Vector3 a = p, b(p.x + m_flCellSize, p.y, p.z), c(p.x, p.y, p.z + m_flCellSize);
    SnapToNodeHeight(a);
    SnapToNodeHeight(b);
    SnapToNodeHeight(c);
    Vector3 u, v;
    Vector3Subtract(u, b, a);
    Vector3Subtract(v, c, a);
    normal = {u.z * v.y - u.y * v.z, u.x * v.z - u.z * v.x, u.y * v.x - u.x * v.y};
    const float len = normal.Length();
    if (len > 0)
        Vector3Divide(normal, normal, len);
}

// Half a cell plus 500 for each clearance step must exceed the radius: cells of 1000 with
// clearance 2 give 1500, so 1400 fits and 1500 does not. The snap happens as soon as a node is
// found, whatever the answer.
bool Pathing::HasClearance(Vector3& p, float flRadius, bool fSnap) const
{
    const UINT32 cx = CellColumn(p.x), cz = CellRow(p.z);
    const UINT32 v =
        FirstNodeInBand(PathNodeKey(cx, cz), LevelOf(p.y), 2 * INT64(m_sLevelBand), true);
    if (v == 0)
        return false;
    if (fSnap)
        p = NodePosition(cx, cz, PathNodeLevel(v));
    // On an edge node the byte holds exits, so its clearance counts as 0.
    const UINT32 c = (v & PN_EDGE) ? 0 : (v & PN_CLEARANCE_MASK) >> PN_CLEARANCE_SHIFT;
    return m_flCellSize / 2 + float(c) * 500.0f > flRadius;
}

// Finds the nearest floor at or below the point, however far down, since no band applies. Unless
// fAnyNode is set, only nodes whose clearance byte is 0 are considered.
bool Pathing::FindNodeBelow(Vector3& p, bool fAnyNode) const
{
    const UINT32 cx = CellColumn(p.x), cz = CellRow(p.z), key = PathNodeKey(cx, cz);
    const INT64 P = LevelOf(p.y);
    UINT32 best = 0;
    INT64 bestGap = 0;
    for (INT32 i = m_pNodeMap.FindFirst(key); i >= 0; i = m_pNodeMap.FindNext(key, i))
    {
        const UINT32 v = UINT32(m_pNodeMap.Entries()[i].value);
        if (!fAnyNode && (v & PN_CLEARANCE_MASK) != 0)
            continue;
        const INT64 gap = P - INT64(PathNodeLevel(v));
        if (gap >= 0 && (best == 0 || gap < bestGap))
        {
            best = v;
            bestGap = gap;
        }
    }
    if (best != 0)
        p = NodePosition(cx, cz, PathNodeLevel(best));
    return best != 0;
}

float Pathing::FreeDistance(UINT32 cx, UINT32 cz, INT32 d, INT32 iLevel, float flBudget) const
{
    constexpr float AXIS_SCALE = 1.415f;
    // A diagonal step covers about 1.415 times the ground of a straight one, yet each step below
    // is charged one cell side. Straight directions therefore get a larger allowance: with cells
    // of 1000 and a budget of 3000, four steps against two.
    float remaining = (d % 2 == 0) ? flBudget * AXIS_SCALE : flBudget;
    INT64 level = iLevel;
    while (remaining > m_flCellSize)
    {
        StepCellInDirection(cx, cz, d);
        const UINT32 v = FirstNodeInBand(PathNodeKey(cx, cz), level, m_sLevelBand, true);
        // The mask tested is that of the node just stepped onto, which must be open in the same
        // direction.
        if (v == 0 || ((v & PN_EDGE) && !(v & (1u << (PN_CLEARANCE_SHIFT + UINT32(d & 7))))))
            return flBudget - remaining;
        level = PathNodeLevel(v);
        remaining -= m_flCellSize;
    }
    return flBudget;
}

// Positive when there is more room on the side of the next higher direction number, negative when
// there is more on the other. A heading of (1, 0, 1) falls into direction 1, so direction 2 (+x)
// is weighed against 0 (+z).
float Pathing::ClearanceBalance(const Vector3& p, const Vector3& heading, float flBudget) const
{
    constexpr float COS_22_5 = 0.9239f;
    constexpr float SIN_22_5 = 0.3827f;
    float x = heading.x, z = heading.z;
    const float len = std::sqrt(x * x + z * z);
    if (len > 0)
    {
        x /= len;
        z /= len;
    }
    // The sine and cosine of 22.5 degrees cut the circle into eight sectors centred on the
    // directions. A zero heading ends up in 6.
    INT32 o;
    if (z > COS_22_5)
        o = 0;
    else if (z > SIN_22_5)
        o = x > 0 ? 1 : 7;
    else if (z > -SIN_22_5)
        o = x > 0 ? 2 : 6;
    else if (z > -COS_22_5)
        o = x > 0 ? 3 : 5;
    else
        o = 4;
    const UINT32 cx = CellColumn(p.x), cz = CellRow(p.z);
    const INT32 level = LevelOf(p.y);
    return FreeDistance(cx, cz, (o + 1) & 7, level, flBudget) -
           FreeDistance(cx, cz, (o + 7) & 7, level, flBudget);
}

UINT8 Pathing::OpenDirections(UINT32 cx, UINT32 cz, UINT32 v) const
{
    constexpr UINT8 ALL_OPEN = 0xFF;
    const UINT32 allowed = (v & PN_EDGE) ? (v & PN_CLEARANCE_MASK) >> PN_CLEARANCE_SHIFT : ALL_OPEN;
    UINT8 mask = 0;
    for (UINT32 i = 0; i < PATH_DIRECTIONS; ++i)
    {
        if (!(allowed & (1u << i)))
            continue;
        UINT32 nx = cx, nz = cz;
        StepCellInDirection(nx, nz, INT32(i));
        if (FirstNodeInBand(PathNodeKey(nx, nz), PathNodeLevel(v), m_sLevelBand, true) != 0)
            mask = UINT8(mask | (1u << i));
    }
    // Eight open directions are returned as 0, the same as none open; WallNormalFromMask reads 0
    // as no wall to report.
    return mask == ALL_OPEN ? 0 : mask;
}

// Starts from empty maps, then reads the pairs, the counts and the conditional tables in the order
// PathNodeSectionBytes lays them out.
bool Pathing::ReadPathNodes(FileHandle hFile)
{
    m_pNodeMap.Reset();
    m_pSearchMap.Reset();
    // The pairs: a file too short for them gives the pairs it holds and
    // leaves nothing for the count block after them, which fails the load.
    const UINT64 ullPairBytes =
        std::min<UINT64>(UINT64(m_ulNumPathNodes) * PAIR_SIZE, BytesLeft(hFile));
    std::vector<UINT8> pairs(ullPairBytes);
    if (ReadExactly(hFile, pairs.data(), ullPairBytes))
        for (UINT64 at = 0; at + PAIR_SIZE <= ullPairBytes; at += PAIR_SIZE)
            AddNode(GetLE32(pairs.data() + at), GetLE32(pairs.data() + at + 4));
    UINT8 counts[COUNT_BLOCK_SIZE];
    if (!ReadExactly(hFile, counts, sizeof(counts)))
    {
        ReportReadFailure("ReadPathNodes: Couldn't read Conditional Counts.\n");
        return false;
    }
    m_ulNumCondPaths = GetLE32(counts);
    m_ulNumCondFrames = GetLE32(counts + 4);
    m_ulNumCondNodes = GetLE32(counts + 8);
    // No tables follow in this case. That is a normal file, so the counts are cleared and the load
    // succeeds.
    if (m_ulNumCondFrames < MIN_CONDITIONAL_COUNT || m_ulNumCondNodes < MIN_CONDITIONAL_COUNT)
    {
        m_ulNumCondPaths = m_ulNumCondFrames = m_ulNumCondNodes = 0;
        return true;
    }
    return ReadConditionalTables(hFile);
}

bool Pathing::ReadConditionalTables(FileHandle hFile)
{
    // Summed in 64 bits so that large counts cannot wrap. 3 props, 4 frames and 10 nodes need 204
    // + 24 + 80 = 308 bytes.
    const UINT64 ullBytes = UINT64(m_ulNumCondPaths) * COND_PATH_RECORD_SIZE +
                            UINT64(m_ulNumCondFrames) * (4 + 2) +
                            UINT64(m_ulNumCondNodes) * (4 + 4);
    // Sizes are checked against the file before anything is allocated.
    std::vector<UINT8> bytes;
    if (ullBytes <= BytesLeft(hFile))
        bytes.resize(ullBytes);
    if (bytes.size() != ullBytes || !ReadExactly(hFile, bytes.data(), ullBytes))
    {
        // Cleared so that no count speaks of tables that were not loaded.
        m_ulNumCondPaths = m_ulNumCondFrames = m_ulNumCondNodes = 0;
        ReportReadFailure("ReadPathNodes: Couldn't read Conditional tables.\n");
        return false;
    }
    size_t at = 0;
    m_pCondPaths.resize(m_ulNumCondPaths);
    for (CondPath& c : m_pCondPaths)
    {
        std::memcpy(c.name, bytes.data() + at, COND_PATH_NAME_SIZE);
        // A name may fill all 64 bytes of its field, so the end is forced.
        c.name[COND_PATH_NAME_SIZE - 1] = '\0';
        c.ulFirstLookup = GetLE32(bytes.data() + at + COND_PATH_NAME_SIZE);
        at += COND_PATH_RECORD_SIZE;
    }
    m_pulCondLookup.resize(m_ulNumCondFrames);
    ReadU32s(bytes, at, m_pulCondLookup);
    m_pusCondNodeFrames.resize(m_ulNumCondFrames);
    for (UINT16& f : m_pusCondNodeFrames)
    {
        f = GetLE16(bytes.data() + at);
        at += 2;
    }
    m_pulCondNodeKeys.resize(m_ulNumCondNodes);
    ReadU32s(bytes, at, m_pulCondNodeKeys);
    m_pulCondNodeValues.resize(m_ulNumCondNodes);
    ReadU32s(bytes, at, m_pulCondNodeValues);
    return true;
}

// Takes the pairs from m_pulNodeHashArray, not from the map, so nodes that came in through AddNode
// alone are not included.
std::vector<UINT8> Pathing::PathNodeSectionBytes() const
{
    std::vector<UINT8> bytes;
    for (size_t i = 0; i + 1 < m_pulNodeHashArray.size() && i / 2 < m_ulNumPathNodes; i += 2)
    {
        PutU32(bytes, m_pulNodeHashArray[i]);
        PutU32(bytes, m_pulNodeHashArray[i + 1]);
    }
    // All or nothing: the tables are stored only if each array covers its count, which also keeps
    // the loops below in range.
    const bool fConditional =
        m_ulNumCondFrames >= MIN_CONDITIONAL_COUNT && m_ulNumCondNodes >= MIN_CONDITIONAL_COUNT &&
        m_pCondPaths.size() >= m_ulNumCondPaths && m_pulCondLookup.size() >= m_ulNumCondFrames &&
        m_pusCondNodeFrames.size() >= m_ulNumCondFrames &&
        m_pulCondNodeKeys.size() >= m_ulNumCondNodes &&
        m_pulCondNodeValues.size() >= m_ulNumCondNodes;
    PutU32(bytes, fConditional ? m_ulNumCondPaths : 0);
    PutU32(bytes, fConditional ? m_ulNumCondFrames : 0);
    PutU32(bytes, fConditional ? m_ulNumCondNodes : 0);
    PutU32(bytes, 0);
    if (!fConditional)
        return bytes;
    for (UINT32 i = 0; i < m_ulNumCondPaths; ++i)
    {
        const UINT8* pName = reinterpret_cast<const UINT8*>(m_pCondPaths[i].name);
        bytes.insert(bytes.end(), pName, pName + COND_PATH_NAME_SIZE);
        PutU32(bytes, m_pCondPaths[i].ulFirstLookup);
    }
    for (UINT32 i = 0; i < m_ulNumCondFrames; ++i)
        PutU32(bytes, m_pulCondLookup[i]);
    for (UINT32 i = 0; i < m_ulNumCondFrames; ++i)
    {
        UINT8 b[2];
        PutLE16(b, m_pusCondNodeFrames[i]);
        bytes.insert(bytes.end(), b, b + 2);
    }
    for (UINT32 i = 0; i < m_ulNumCondNodes; ++i)
        PutU32(bytes, m_pulCondNodeKeys[i]);
    for (UINT32 i = 0; i < m_ulNumCondNodes; ++i)
        PutU32(bytes, m_pulCondNodeValues[i]);
    return bytes;
}

bool Pathing::WritePathNodes(FileHandle hFile) const
{
    // The reader finds the count block by skipping m_ulNumPathNodes pairs, so a section with fewer
    // would be misread.
    if (m_pulNodeHashArray.size() / 2 < m_ulNumPathNodes)
        return false;
    const std::vector<UINT8> bytes = PathNodeSectionBytes();
    UINT32 ulWritten = 0;
    return FileWrite(hFile, bytes.data(), UINT32(bytes.size()), &ulWritten) &&
           ulWritten == bytes.size();
}

namespace
{
// Unit vectors pointing away from each direction's neighbour.
constexpr float WALL_AWAY_X[PATH_DIRECTIONS] = {0, -0.707107f, -1, -0.707107f,
                                                0, 0.707107f,  1,  0.707107f};
constexpr float WALL_AWAY_Z[PATH_DIRECTIONS] = {-1, -0.707107f, 0, 0.707107f,
                                                1,  0.707107f,  0, -0.707107f};
} // namespace

// Adds up the vectors away from the closed directions that the heading faces. Heading (1, 0, 0)
// faces 1, 2 and 3; with all three closed the sum is about (-2.414, 0, 0) and the normal (-1, 0,
// 0). A heading without horizontal part faces nothing and gives false.
bool Pathing::WallNormalFromMask(UINT8 mask, const Vector3& heading, Vector3& normal) const
{
    if (mask == 0)
        return false;
    bool faced[PATH_DIRECTIONS] = {};
    const auto face = [&](std::initializer_list<int> dirs)
    {
        for (int d : dirs)
            faced[d] = true;
    };
    if (heading.x > 0)
        face({1, 2, 3});
    else if (heading.x < 0)
        face({5, 6, 7});
    if (heading.z > 0)
        face({7, 0, 1});
    else if (heading.z < 0)
        face({3, 4, 5});
    float x = 0, z = 0;
    bool fClosed = false;
    for (UINT32 i = 0; i < PATH_DIRECTIONS; ++i)
        if (faced[i] && !(mask & (1u << i)))
        {
            fClosed = true;
            x += WALL_AWAY_X[i];
            z += WALL_AWAY_Z[i];
        }
    if (!fClosed)
        return false;
    // Opposite closed directions can cancel, such as 3 and 7 for a heading of (1, 0, 1). The sum
    // is then left undivided, and the result is still true.
    normal = Vector3(x, 0, z);
    const float len = std::sqrt(x * x + z * z);
    if (len > 0)
        normal = Vector3(x / len, 0, z / len);
    return true;
}

// Looks within twice the band and accepts a blocked node, so a mover standing on one still gets an
// answer.
bool Pathing::WallNormalAt(const Vector3& p, const Vector3& heading, Vector3& normal) const
{
    const UINT32 key = KeyOf(p);
    const UINT32 v = FirstNodeInBand(key, LevelOf(p.y), 2 * INT64(m_sLevelBand), false);
    if (v == 0)
        return false;
    return WallNormalFromMask(OpenDirections(PathKeyColumn(key), PathKeyRow(key), v), heading,
                              normal);
}

// Gives false when the latest walk left no mask, for instance because it was not blocked.
bool Pathing::LastWallNormal(const Vector3& heading, Vector3& normal) const
{
    return WallNormalFromMask(UINT8(m_ulLastOpenMask), heading, normal);
}
