/*
 * Keeps track of which cells of the level grid the party has explored, lights the level mesh
 * around those cells in a separate automap frame, and stores the map notes. ReadAutomapCells
 * builds the key list, the hash index and the two bit arrays. AutomapResetForLevel then sets
 * bounds and origin, and LoadAutomapData may bring back explored bits and notes, in that order,
 * since the reset drops notes and loading needs the cells. Exploring turns a position into a key,
 * the key into a cell number and sets its bit; lighting walks these bits back to cell centres.
 * Everything shares the one AutomapState behind State().
 */
#include "screens/AutomapData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/Chunk.h"
#include "game/GameplayInit.h"
#include "game/HashTable.h"
#include "game/LoadSaveGame.h"
#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

// AutomapResetForLevel creates this when it is still null; LoadAutomapData and
// AutomapBackgroundLightStep test for null because they may run without it.
std::unique_ptr<AutomapScreenValues> gpAMSV;

namespace
{
constexpr INT32 WIDE_LEVEL_FIRST = 27;
constexpr INT32 WIDE_LEVEL_LAST = 34;
constexpr INT32 WIDE_LEVEL_SINGLE = 24;
// Half the width of the box assumed without an octree, so such a level counts as 500000 wide on
// each axis.
constexpr float NO_OCTREE_BOUND = 250000.0f;
constexpr float MIN_TOP_HEIGHT = 25000.0f;
constexpr UINT32 NOTE_RECORD_BYTES = 16; // x, z, layer, length
constexpr UINT32 BITS_PER_WORD = 32;
constexpr float NO_EXPLORED_MIN = 1e9f;
constexpr float NO_EXPLORED_MAX = -1e9f;
constexpr float LIT = 1.0f;
constexpr float DARK = 0.0f;
constexpr INT32 AUTOMAP_FRAME = 1;
constexpr INT32 NORMAL_FRAME = 0;
constexpr char DONE_BACKGROUND_LIGHTING[] = "*** DONE BACKGROUND LIGHTING AUTOMAP ***";

// The explored areas of the current level.
struct AutomapState
{
    float flCellSize = AUTOMAP_DEFAULT_CELL_SIZE;
    // The packed key of each cell. A cell's position in this list is also its bit number in
    // pExplored and pLit, so the three must keep the same length and order.
    std::vector<UINT32> keys;
    // Maps a key to its position in keys plus one, which leaves 0 free to mean that there is no
    // such cell.
    HashTable cellIndex;
    std::unique_ptr<BitArray> pExplored;
    // Cells whose light is already in the automap frame. It has to be cleared together with the
    // vertex colours, or dark cells would be passed over as done.
    std::unique_ptr<BitArray> pLit;
    // The world position that cell numbers count from; it is subtracted before a key is made and
    // added back for a cell's centre.
    Vector3 origin{0.0f, 0.0f, 0.0f};
    Vector3 boundsMin{0.0f, 0.0f, 0.0f};
    Vector3 boundsMax{0.0f, 0.0f, 0.0f};
    Vector3 exploredMin{0.0f, 0.0f, 0.0f};
    Vector3 exploredMax{0.0f, 0.0f, 0.0f};
    float flLightRadius = AUTOMAP_LIGHT_RADIUS;
    float flTopHeight = MIN_TOP_HEIGHT;
    // Set when the automap frame no longer matches the explored bits; the next AutomapLightVisible
    // then clears all light before it lights cells again.
    UINT8 fRelight = 1;
    Vector3 lastMarked{0.0f, 0.0f, 0.0f};
    // Each note has its own allocation, so pointers handed out stay valid while the list grows and
    // end only when their note is removed.
    std::vector<std::unique_ptr<AutomapNote>> notes;
};

// Being a function static, the state is built at the first call and does not depend on the order
// in which globals are initialised.
AutomapState& State()
{
    static AutomapState s_state;
    return s_state;
}

// Drops the grid but keeps cell size, origin and notes. With pExplored null, exploring, lighting
// and loading all return early.
void FreeCells()
{
    AutomapState& s = State();
    s.pExplored.reset();
    s.pLit.reset();
    s.keys.clear();
    s.keys.shrink_to_fit();
    s.cellIndex.Reset();
}

// A short read counts as failure and leaves *puiValue as it was.
bool ReadU32(FileHandle hFile, UINT32* puiValue)
{
    UINT8 bytes[4];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, bytes, 4, &uiRead) || uiRead != 4)
        return false;
    *puiValue = GetLE32(bytes);
    return true;
}

bool ReadF32(FileHandle hFile, float* pflValue)
{
    UINT32 uiBits = 0;
    if (!ReadU32(hFile, &uiBits))
        return false;
    // The four bytes are the float's bit pattern, so they are copied; a cast would convert the
    // integer's numeric value instead.
    std::memcpy(pflValue, &uiBits, sizeof(float));
    return true;
}

bool WriteU32(FileHandle hFile, UINT32 uiValue)
{
    UINT8 bytes[4];
    PutLE32(bytes, uiValue);
    UINT32 uiWritten = 0;
    return FileWrite(hFile, bytes, 4, &uiWritten) && uiWritten == 4;
}

bool WriteF32(FileHandle hFile, float flValue)
{
    UINT32 uiBits = 0;
    std::memcpy(&uiBits, &flValue, sizeof(float));
    return WriteU32(hFile, uiBits);
}

// Where the data being read ends; the file's end unless a chunk says less.
UINT32 s_uiReadEnd = 0xFFFFFFFF;

// Returns 0 when the position cannot be told or already lies past the end, so the subtraction
// cannot wrap to a huge count.
UINT32 BytesLeft(FileHandle hFile)
{
    const INT32 iPos = FileGetPos(hFile);
    const UINT32 uiSize = std::min(FileGetSize(hFile), s_uiReadEnd);
    if (iPos < 0 || static_cast<UINT32>(iPos) > uiSize)
        return 0;
    return uiSize - static_cast<UINT32>(iPos);
}

// A level without cells: one bit, one key 0 and an empty index, so that no
// cell can ever be found.
void MakeEmptyGrid()
{
    AutomapState& s = State();
    s.pExplored = std::make_unique<BitArray>(1);
    s.pLit = std::make_unique<BitArray>(1);
    s.keys.assign(1, 0);
    s.cellIndex.Reset();
}

// Returns uiLimit when no terminator lies within the limit, which CreateAutomapNote takes as text
// that is too long.
size_t TextLength(const char16_t* wzText, size_t uiLimit)
{
    size_t n = 0;
    while (n < uiLimit && wzText[n] != 0)
        ++n;
    return n;
}

// Truncated toward zero; a quotient beyond the 32-bit range (a damaged cell
// size) is cut to it.
INT32 CellIndex(float flValue, float flCellSize)
{
    // The division is done in double because it holds both 32-bit limits exactly, which keeps the
    // cast after the clamp in range. With a cell size of 100, 250 gives 2 and -50 gives 0. A zero
    // cell size gives infinity or NaN, and so cell 0.
    const double d = static_cast<double>(flValue) / static_cast<double>(flCellSize);
    if (!std::isfinite(d))
        return 0;
    return static_cast<INT32>(std::clamp(d, -2147483648.0, 2147483647.0));
}
} // namespace

// ---- the cell grid ---------------------------------------------------------------

UINT32 AutomapCellKeyForSize(const Vector3& point, float flCellSize)
{
    const UINT32 x = static_cast<UINT32>(CellIndex(point.x, flCellSize));
    const UINT32 y = static_cast<UINT32>(CellIndex(point.y, flCellSize));
    const UINT32 z = static_cast<UINT32>(CellIndex(point.z, flCellSize));
    return (x << AUTOMAP_KEY_X_SHIFT) | ((z & AUTOMAP_KEY_Z_MASK) << AUTOMAP_KEY_Z_SHIFT) |
           (y & AUTOMAP_KEY_Y_MASK);
}

UINT32 AutomapCellKey(const Vector3& point)
{
    return AutomapCellKeyForSize(point, State().flCellSize);
}

// The keys already stored are not remade, so the size must match the one they were built with, or
// lookups miss or find other cells.
void SetAutomapCellSize(float flSize)
{
    State().flCellSize = flSize;
}

float GetAutomapCellSize()
{
    return State().flCellSize;
}

bool IsWideAutomapLevelId(INT32 iLevelId)
{
    return iLevelId == WIDE_LEVEL_SINGLE ||
           (iLevelId >= WIDE_LEVEL_FIRST && iLevelId <= WIDE_LEVEL_LAST);
}

bool IsWideAutomapLevel()
{
    return IsWideAutomapLevelId(gStatus.iCurrentLevel);
}

// 0 while no grid is held, and 1 for a level without cells, because MakeEmptyGrid stores one key.
UINT32 GetAutomapCellCount()
{
    return static_cast<UINT32>(State().keys.size());
}

const std::vector<UINT32>& GetAutomapCellKeys()
{
    return State().keys;
}

// Returns the cell number plus one, or 0 when no cell has the key. The first cell gives 1, and
// callers subtract one before they touch a bit.
INT32 AutomapCellIndexFind(UINT32 uiKey)
{
    const HashEntry* pEntry = State().cellIndex.Find(uiKey);
    return pEntry ? static_cast<INT32>(pEntry->value) : 0;
}

Vector3 GetAutomapGridOrigin()
{
    return State().origin;
}

void SetAutomapGridOrigin(const Vector3& origin)
{
    State().origin = origin;
}

// The array stays owned by the state. The pointer is null before cells are read and dangles once
// ReadAutomapCells or FreeAutomapData has run.
BitArray* GetAutomapExploredBits()
{
    return State().pExplored.get();
}

BitArray* GetAutomapLitBits()
{
    return State().pLit.get();
}

// Reads the cell size, the count and that many keys, replacing the old grid. A failure can leave
// no grid at all, the one-bit grid when the count cannot be read, or a full-sized grid when the
// keys were cut short, so callers must go by the result and not by the bit arrays.
UINT8 ReadAutomapCells(FileHandle hFile)
{
    AutomapState& s = State();
    FreeCells();
    float flSize = 0.0f;
    // A size that is no positive number leaves the one in force.
    if (ReadF32(hFile, &flSize) && std::isfinite(flSize) && flSize > 0.0f)
        s.flCellSize = flSize;
    UINT32 uiCount = 0;
    const bool fCountRead = ReadU32(hFile, &uiCount);
    if (!fCountRead || uiCount == 0)
    {
        MakeEmptyGrid();
        return fCountRead ? 1 : 0;
    }
    // A count the file cannot hold is damage, not a reason to allocate.
    if (uiCount > BytesLeft(hFile) / 4)
    {
        DEBUG_MSG("ReadAutomapCells: cell count larger than the file");
        return 0;
    }
    s.keys.resize(uiCount);
    std::vector<UINT8> bytes(static_cast<size_t>(uiCount) * 4);
    UINT32 uiRead = 0;
    const bool fKeysRead =
        FileRead(hFile, bytes.data(), static_cast<UINT32>(bytes.size()), &uiRead) &&
        uiRead == bytes.size();
    for (UINT32 i = 0; i < uiCount; ++i)
        s.keys[i] = GetLE32(&bytes[static_cast<size_t>(i) * 4]);
    s.pExplored = std::make_unique<BitArray>(uiCount);
    s.pLit = std::make_unique<BitArray>(uiCount);
    s.cellIndex.Reset();
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        // Values start at 1 because AutomapCellIndexFind reports 0 for an absent key. A failed
        // insert drops the whole grid, so no half-filled index stays in use.
        if (s.cellIndex.Insert(s.keys[i], static_cast<HashValue>(i) + 1) < 0)
        {
            FreeCells();
            return 0;
        }
    }
    return fKeysRead ? 1 : 0;
}

// ---- exploring -------------------------------------------------------------------

UINT8 AutomapSetExplored(const Vector3& point)
{
    AutomapState& s = State();
    if (!s.pExplored)
        return 0;
    Vector3 relative{point.x - s.origin.x, point.y - s.origin.y, point.z - s.origin.z};
    INT32 iValue = AutomapCellIndexFind(AutomapCellKey(relative));
    if (iValue == 0)
    {
        // A point whose own cell is not in the grid gets one more try a cell higher: if row 2 has
        // no key, row 3 of the same column is marked instead.
        relative.y += s.flCellSize;
        iValue = AutomapCellIndexFind(AutomapCellKey(relative));
        if (iValue == 0)
            return 0;
    }
    return s.pExplored->TestAndSet(static_cast<UINT32>(iValue - 1)) ? 0 : 1;
}

bool AutomapMarkPartyPosition(const Vector3& camera)
{
    AutomapState& s = State();
    const float dx = camera.x - s.lastMarked.x;
    const float dy = camera.y - s.lastMarked.y;
    const float dz = camera.z - s.lastMarked.z;
    // Squared distances are compared, which saves the root. A move of exactly the limit still
    // counts as standing still.
    if (dx * dx + dy * dy + dz * dz <= AUTOMAP_MARK_DISTANCE_SQUARED)
        return false;
    // Stored before the marking and whatever it returns, so a spot without a cell is not looked up
    // again until the party has moved on.
    s.lastMarked = camera;
    return AutomapSetExplored({camera.x, camera.y - AUTOMAP_MARK_DROP, camera.z}) != 0;
}

// Call it after the level's cells are read, or the party's first cell cannot be marked, and before
// saved notes are loaded, as it removes all notes. An origin set through SetAutomapGridOrigin is
// replaced by the lower corner of the bounds.
void AutomapResetForLevel()
{
    AutomapState& s = State();
    if (!gpAMSV)
        gpAMSV = std::make_unique<AutomapScreenValues>();
    RemoveAllAutomapNotes();
    s.flLightRadius = IsWideAutomapLevel() ? AUTOMAP_WIDE_LIGHT_RADIUS : AUTOMAP_LIGHT_RADIUS;
    if (gpOctree)
    {
        gpOctree->GetLevelBounds(&s.boundsMin, &s.boundsMax);
    }
    else
    {
        s.boundsMin = {-NO_OCTREE_BOUND, -NO_OCTREE_BOUND, -NO_OCTREE_BOUND};
        s.boundsMax = {NO_OCTREE_BOUND, NO_OCTREE_BOUND, NO_OCTREE_BOUND};
    }
    s.origin = s.boundsMin;
    s.exploredMin = s.boundsMin;
    s.exploredMax = s.boundsMax;
    s.fRelight = 1;
    // The larger ground extent, but at least MIN_TOP_HEIGHT: 40000 by 30000 gives 40000, 8000 by
    // 6000 gives 25000.
    s.flTopHeight =
        std::max({s.boundsMax.x - s.boundsMin.x, s.boundsMax.z - s.boundsMin.z, MIN_TOP_HEIGHT});
    Vector3 party{0.0f, 0.0f, 0.0f};
    GetGDCameraPosition(&party);
    // Must come after the origin is set, because the cell key is made from the position relative
    // to it.
    AutomapSetExplored(party);
}

float GetAutomapLightRadius()
{
    return State().flLightRadius;
}

bool AutomapRelightPending()
{
    return State().fRelight != 0;
}

// ---- lighting -------------------------------------------------------------------------

namespace
{
// Visits every mesh model of the level's mesh nodes: the
// octree's sub-mesh nodes, or the single level mesh without octree.
template <class Visit> void ForEachLevelMeshModel(Visit visit)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return;
    auto visitNode = [&](srNode* pNode)
    {
        // The class test is what makes the cast below valid; null nodes and nodes of other classes
        // are passed over.
        if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
            return;
        for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
             pModel != nullptr; pModel = pModel->GetNext())
            visit(pModel);
    };
    if (pWorld->pOctree == nullptr)
        visitNode(pWorld->pLevelMeshNode);
    else
        for (srNode* pNode : pWorld->psrMeshes)
            visitNode(pNode);
}

bool WithinRadius(const srVector3T<float>& a, const Vector3& centre, float flRadiusSquared)
{
    const float dx = a.x - centre.x, dy = a.y - centre.y, dz = a.z - centre.z;
    return dx * dx + dy * dy + dz * dz <= flRadiusSquared;
}

// Vertices are stored relative to their node, so its location is added before they are compared
// with the world-space centre. Vertices are only ever set to lit here, so the light of several
// cells adds up until AutomapClearLighting.
void LightModelAround(dvMeshModel* pModel, const srVector3T<float>& offset, const Vector3& centre,
                      float flRadius)
{
    srVector3T<float>* pLight = pModel->EnsureFrameBuffer(true, AUTOMAP_FRAME);
    const srVertLoc* pVertices = pModel->getVertexLoc();
    const INT32 iVertices = pModel->getVertexCount();
    if (pLight == nullptr || pVertices == nullptr)
        return;
    const float flRadiusSquared = flRadius * flRadius;
    srVector3T<float> boxMin, boxMax;
    pModel->getBoundingBox(boxMin, boxMax);
    const bool fWhole = WithinRadius(boxMin + offset, centre, flRadiusSquared) &&
                        WithinRadius(boxMax + offset, centre, flRadiusSquared);
    for (INT32 v = 0; v < iVertices; ++v)
        if (fWhole || WithinRadius(pVertices[v] + offset, centre, flRadiusSquared))
            pLight[v].set(LIT, LIT, LIT);
}

// The next explored cell from uiFrom on, or the cell count when none is
// left; a zero word of 32 explored bits is passed at once while more than 32
// cells remain.
UINT32 NextExploredCell(const BitArray& explored, UINT32 uiFrom)
{
    const UINT32 uiCells = explored.NumBits();
    const UINT32* pWords = explored.Words();
    for (UINT32 i = uiFrom; i < uiCells; ++i)
    {
        if (i % BITS_PER_WORD == 0 && uiCells - i > BITS_PER_WORD && pWords[i / BITS_PER_WORD] == 0)
        {
            // Goes to the last bit of the empty word and lets the loop's own step enter the next:
            // from 0 to 31, then 32.
            i += BITS_PER_WORD - 1;
            continue;
        }
        if (explored.Test(i))
            return i;
    }
    return uiCells;
}

// Lights cell i when it is not lit yet; true when it was lit now.
bool LightCellOnce(UINT32 uiCell)
{
    AutomapState& s = State();
    // The bit is set before the light is cast, so each cell is handled once per clearing, even
    // when there is no mesh near it.
    if (s.pLit == nullptr || s.pLit->TestAndSet(uiCell))
        return false;
    AutomapLightAround(GetAutomapCellCentre(uiCell));
    return true;
}
} // namespace

// Undoes the key packing and adds half a cell: with origin 0 and a cell size of 100, x number 2
// gives 250. A cell number out of range is treated as key 0, the cell at the origin.
Vector3 GetAutomapCellCentre(UINT32 uiCell)
{
    const AutomapState& s = State();
    const UINT32 uiKey = uiCell < s.keys.size() ? s.keys[uiCell] : 0;
    const float x = static_cast<float>(uiKey >> AUTOMAP_KEY_X_SHIFT);
    const float z = static_cast<float>((uiKey >> AUTOMAP_KEY_Z_SHIFT) & AUTOMAP_KEY_Z_MASK);
    const float y = static_cast<float>(uiKey & AUTOMAP_KEY_Y_MASK);
    return {s.origin.x + (x + 0.5f) * s.flCellSize, s.origin.y + (y + 0.5f) * s.flCellSize,
            s.origin.z + (z + 0.5f) * s.flCellSize};
}

// Lights the mesh vertices around a world-space point. It needs the octree to find the nodes
// within the light radius and does nothing without one.
void AutomapLightAround(const Vector3& point)
{
    if (gpOctree == nullptr)
        return;
    const float flRadius = State().flLightRadius;
    std::vector<srNode*> nodes;
    gpOctree->CollectMeshesInSphere(nodes, point, flRadius, false, false);
    for (srNode* pNode : nodes)
    {
        if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
            continue;
        srVector3T<float> location;
        pNode->getLocation(location);
        for (dvMeshModel* pModel = static_cast<dvModelInstance*>(pNode)->GetMeshModel();
             pModel != nullptr; pModel = pModel->GetNext())
            LightModelAround(pModel, location, point, flRadius);
    }
}

// Darkens the automap frame of every level mesh model and forgets which cells were lit, so the
// next lighting pass starts from nothing.
void AutomapClearLighting()
{
    ForEachLevelMeshModel(
        [](dvMeshModel* pModel)
        {
            srVector3T<float>* pLight = pModel->EnsureFrameBuffer(true, AUTOMAP_FRAME);
            if (pLight == nullptr)
                return;
            std::fill(pLight, pLight + pModel->getVertexCount(),
                      srVector3T<float>(DARK, DARK, DARK));
            pModel->SetMeshFlags(DV_MESH_COLOURS_STALE);
        });
    if (BitArray* pLit = State().pLit.get())
        pLit->ClearAll();
}

// Starts from the first cell on every call; cells already lit cost a bit test but do not count
// towards uiMax. A result of 0 for a nonzero uiMax means that no explored cell was left to light.
UINT32 AutomapLightCells(UINT32 uiMax)
{
    const AutomapState& s = State();
    if (s.pExplored == nullptr)
        return 0;
    UINT32 uiLit = 0;
    for (UINT32 i = NextExploredCell(*s.pExplored, 0); i < s.pExplored->NumBits() && uiLit < uiMax;
         i = NextExploredCell(*s.pExplored, i + 1))
        uiLit += LightCellOnce(i) ? 1 : 0;
    return uiLit;
}

// Lights all explored cells at once, without the limit of the background step, and fits the
// explored box and top height to them. Only x and z follow the cells; y keeps the level's full
// range.
void AutomapLightVisible()
{
    AutomapState& s = State();
    if (gpOctree == nullptr || s.pExplored == nullptr)
        return;
    if (s.fRelight)
    {
        AutomapClearLighting();
        s.fRelight = 0;
    }
    // The box starts inside out so that the first centre sets both ends; the level's own bounds
    // would never shrink to the explored part.
    Vector3 lo{NO_EXPLORED_MIN, s.boundsMin.y, NO_EXPLORED_MIN};
    Vector3 hi{NO_EXPLORED_MAX, s.boundsMax.y, NO_EXPLORED_MAX};
    bool fAny = false;
    for (UINT32 i = NextExploredCell(*s.pExplored, 0); i < s.pExplored->NumBits();
         i = NextExploredCell(*s.pExplored, i + 1))
    {
        const Vector3 centre = GetAutomapCellCentre(i);
        lo.x = std::min(lo.x, centre.x);
        lo.z = std::min(lo.z, centre.z);
        hi.x = std::max(hi.x, centre.x);
        hi.z = std::max(hi.z, centre.z);
        fAny = true;
        LightCellOnce(i);
    }
    // With nothing explored the bounds would turn inside out: keep the
    // level's and the top height in force.
    if (!fAny)
    {
        s.exploredMin = s.boundsMin;
        s.exploredMax = s.boundsMax;
        return;
    }
    lo.x -= AUTOMAP_EXPLORED_MARGIN;
    lo.z -= AUTOMAP_EXPLORED_MARGIN;
    hi.x += AUTOMAP_EXPLORED_MARGIN;
    hi.z += AUTOMAP_EXPLORED_MARGIN;
    s.exploredMin = lo;
    s.exploredMax = hi;
    // For cell centres spanning 10000 by 6000 the height is the level's top plus 10000 plus twice
    // the margin.
    s.flTopHeight = s.boundsMax.y + std::max(hi.x - lo.x, hi.z - lo.z);
}

// Does a small share of the lighting per call, so that a loaded game's explored cells are lit bit
// by bit. LoadAutomapData raises the pending flag, and the first step that finds nothing to light
// lowers it.
void AutomapBackgroundLightStep()
{
    if (!gpAMSV || !gpAMSV->fBackgroundLightPending)
        return;
    World* pWorld = GetWorld();
    SetLevelMeshFrame(pWorld, AUTOMAP_FRAME);
    if (AutomapLightCells(AUTOMAP_BACKGROUND_CELLS) == 0)
    {
        gpAMSV->fBackgroundLightPending = 0;
        DEBUG_MSG(DONE_BACKGROUND_LIGHTING);
    }
    // Reached whether or not cells were lit; without it the level mesh would stay in its automap
    // frame.
    SetLevelMeshFrame(pWorld, NORMAL_FRAME);
}

void GetAutomapExploredBounds(Vector3* pMin, Vector3* pMax)
{
    *pMin = State().exploredMin;
    *pMax = State().exploredMax;
}

float GetAutomapTopHeight()
{
    return State().flTopHeight;
}

// ---- notes ----------------------------------------------------------------------------

AutomapNote* CreateAutomapNote(const float* pflPoint, INT32 iLayer, const char16_t* wzText)
{
    AutomapState& s = State();
    if (!wzText || s.notes.size() >= AUTOMAP_MAX_NOTES)
        return nullptr;
    const size_t uiLength = TextLength(wzText, AUTOMAP_NOTE_CHARS);
    if (uiLength >= AUTOMAP_NOTE_CHARS)
        return nullptr;
    auto pNote = std::make_unique<AutomapNote>();
    pNote->x = pflPoint[0];
    pNote->z = pflPoint[1];
    pNote->iLayer = iLayer;
    std::copy(wzText, wzText + uiLength, pNote->wzText);
    s.notes.push_back(std::move(pNote));
    return s.notes.back().get();
}

// Only addresses are compared, so a pointer that is not in the list gives false. After true the
// note is gone and pNote must not be used.
bool RemoveAutomapNote(AutomapNote* pNote)
{
    std::vector<std::unique_ptr<AutomapNote>>& notes = State().notes;
    auto it =
        std::find_if(notes.begin(), notes.end(),
                     [pNote](const std::unique_ptr<AutomapNote>& p) { return p.get() == pNote; });
    if (it == notes.end())
        return false;
    notes.erase(it);
    return true;
}

void RemoveAllAutomapNotes()
{
    State().notes.clear();
}

const std::vector<std::unique_ptr<AutomapNote>>& GetAutomapNotes()
{
    return State().notes;
}

// ---- saved games ----------------------------------------------------------------------

UINT8 SaveAutomapData(FileHandle hFile)
{
    AutomapState& s = State();
    // Without a level's cells, a one-bit array: the loader refuses it.
    const BitArray none(1);
    const BitArray& bits = s.pExplored ? *s.pExplored : none;
    if (!bits.Save(hFile) || !WriteU32(hFile, AUTOMAP_CHUNK_MARKER) ||
        !WriteU32(hFile, static_cast<UINT32>(s.notes.size())))
        return 0;
    for (const std::unique_ptr<AutomapNote>& pNote : s.notes)
    {
        // The stored length includes the terminator: a three-letter note has 4 units, hence 8
        // bytes of text after its 16-byte record, 24 in all.
        const UINT32 uiUnits =
            static_cast<UINT32>(TextLength(pNote->wzText, AUTOMAP_NOTE_CHARS)) + 1;
        if (!WriteF32(hFile, pNote->x) || !WriteF32(hFile, pNote->z) ||
            !WriteU32(hFile, static_cast<UINT32>(pNote->iLayer)) || !WriteU32(hFile, uiUnits))
            return 0;
        std::vector<UINT8> text(static_cast<size_t>(uiUnits) * 2, 0);
        // The last unit is left at the zero the buffer was filled with, which is the terminator.
        for (UINT32 i = 0; i + 1 < uiUnits; ++i)
            PutLE16(&text[static_cast<size_t>(i) * 2], pNote->wzText[i]);
        UINT32 uiWritten = 0;
        if (!FileWrite(hFile, text.data(), static_cast<UINT32>(text.size()), &uiWritten) ||
            uiWritten != text.size())
            return 0;
    }
    return WriteU32(hFile, AUTOMAP_CHUNK_MARKER) ? 1 : 0;
}

namespace
{
// One stored note; false when the chunk is damaged. A note whose text is
// too long for a note is passed over.
bool ReadNote(FileHandle hFile)
{
    UINT8 head[NOTE_RECORD_BYTES];
    UINT32 uiRead = 0;
    if (!FileRead(hFile, head, NOTE_RECORD_BYTES, &uiRead) || uiRead != NOTE_RECORD_BYTES)
        return false;
    const UINT32 uiUnits = GetLE32(&head[12]);
    // The length comes from the file: never read or skip past its end.
    if (uiUnits > BytesLeft(hFile) / 2)
        return false;
    // Skipping the text leaves the file at the next record, so one unusable note does not cost
    // those after it.
    if (uiUnits == 0 || uiUnits > AUTOMAP_NOTE_CHARS)
        return FileSeek(hFile, static_cast<INT32>(uiUnits * 2), FILE_SEEK_FROM_CURRENT);
    UINT8 bytes[AUTOMAP_NOTE_CHARS * 2];
    if (!FileRead(hFile, bytes, uiUnits * 2, &uiRead) || uiRead != uiUnits * 2)
        return false;
    char16_t wzText[AUTOMAP_NOTE_CHARS] = {};
    for (UINT32 i = 0; i + 1 < uiUnits; ++i)
        wzText[i] = static_cast<char16_t>(GetLE16(&bytes[i * 2]));
    float afPoint[2];
    UINT32 auiBits[2] = {GetLE32(&head[0]), GetLE32(&head[4])};
    std::memcpy(afPoint, auiBits, sizeof(afPoint));
    // The result is not needed: once the list is full, further notes are dropped while reading
    // goes on.
    CreateAutomapNote(afPoint, static_cast<INT32>(GetLE32(&head[8])), wzText);
    return true;
}
} // namespace

UINT8 LoadAutomapDataWithin(FileHandle hFile, UINT32 uiEnd)
{
    s_uiReadEnd = uiEnd;
    const UINT8 ubResult = LoadAutomapData(hFile);
    // The limit is shared with ReadAutomapCells through BytesLeft, so it must be lifted again, or
    // the next cell file would be measured against this chunk's end.
    s_uiReadEnd = 0xFFFFFFFF;
    return ubResult;
}

// Needs the level's grid, since the saved bits carry no keys. A result of 0 does not undo what was
// read: old notes are gone, and bits and notes loaded up to the failure stay.
UINT8 LoadAutomapData(FileHandle hFile)
{
    AutomapState& s = State();
    RemoveAllAutomapNotes();
    if (!s.pExplored || s.pExplored->NumBits() <= 1)
        return 0;
    const bool fBitsLoaded = s.pExplored->Load(hFile);
    const UINT32 uiCells = GetAutomapCellCount();
    // Bit numbers only mean something against the key list, so the saved array must have exactly
    // one bit per cell; otherwise it is brought back to the level's cell count.
    if (fBitsLoaded && s.pExplored->NumBits() == uiCells)
    {
        if (gpAMSV)
            gpAMSV->fBackgroundLightPending = 1;
    }
    else
    {
        s.pExplored->Resize(uiCells);
        s.pExplored->Recount();
    }
    // Needed even after a failed load, because the explored bits may have changed while the
    // automap frame still shows the old ones.
    s.fRelight = 1;
    if (!fBitsLoaded)
        return 0;
    UINT32 uiMarker = 0;
    if (!ReadU32(hFile, &uiMarker) || uiMarker != AUTOMAP_CHUNK_MARKER)
        return 0;
    UINT32 uiCount = 0;
    if (!ReadU32(hFile, &uiCount))
        return 0;
    // A count larger than the data does no harm to memory, as nothing is reserved for it; the loop
    // ends at the first note that cannot be read.
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        if (!ReadNote(hFile))
            return 0;
    }
    return ReadU32(hFile, &uiMarker) ? 1 : 0;
}

namespace
{
bool WriteAutomapChunk(CChunkFile* pFile)
{
    return SaveAutomapData(pFile->GetFile()) != 0;
}

// The level status reader goes on whatever this chunk held.
bool ReadAutomapChunk(CChunkFile* pFile)
{
    const INT32 iPosition = FileGetPos(pFile->GetFile());
    // Turns the chunk's remaining length into a file position: at 1000 with 200 bytes left the end
    // is 1200, and a note whose text would run past it is refused.
    const UINT32 uiEnd = iPosition < 0 ? 0 : UINT32(iPosition) + pFile->GetChunkBytesLeft();
    LoadAutomapDataWithin(pFile->GetFile(), uiEnd);
    return true;
}
} // namespace

// The two chunk functions are local to this file, so saved games include the automap only after
// this has been called.
void RegisterAutomapSaveChunk()
{
    SaveChunkOwner owner;
    owner.uiChunkID = MakeChunkID("AUTO");
    owner.pfnWrite = WriteAutomapChunk;
    owner.pfnRead = ReadAutomapChunk;
    RegisterSaveChunkOwner(SaveChunkPlace::LevelStatus, owner);
}

// Level bounds, explored box, light radius and top height keep their old values until
// AutomapResetForLevel sets them, and gpAMSV is kept as well.
void FreeAutomapData()
{
    FreeCells();
    RemoveAllAutomapNotes();
    AutomapState& s = State();
    s.flCellSize = AUTOMAP_DEFAULT_CELL_SIZE;
    s.origin = {0.0f, 0.0f, 0.0f};
    s.lastMarked = {0.0f, 0.0f, 0.0f};
    s.fRelight = 1;
}
