#pragma once
// The level's collision world: a soup of triangles with surface attributes,
// the switch interfaces (doors, levers) whose triangles are solid in one
// state only, the trigger planes and the environment volumes. Read from the
// modelling tool's .kgd file and compiled by the level compiler, or read
// from the processed section of the level's octree file.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileManager.h"
#include "platform/Types.h"
#include "world/Environ.h"
#include "world/Segment.h"
#include "world/Vector3.h"

class BitArray;
class srNode;
class Octree;
class Trigger;

// GDSurface flag bits.
inline constexpr UINT32 GDS_AXIS_MASK = 0x3;
inline constexpr UINT32 GDS_FLOOR = 0x4;
inline constexpr UINT32 GDS_HIT = 0x8;
inline constexpr UINT32 GDS_SWITCHED_OFF = 0x10;
inline constexpr UINT32 GDS_GRIP = 0x20;
inline constexpr UINT32 GDS_FILE_FLOOR = 0x40;
inline constexpr UINT32 GDS_TRIGGER = 0x80;
inline constexpr UINT32 GDS_ENVIRON = 0x1000;
inline constexpr UINT32 GDS_SKIPPABLE = 0x8000;

struct GDSurface
{
    UINT32 ulFlags;
    INT32 iIndex;
    INT32 iTag;
    INT32 aiNeighbours[3];
    INT32 aiVertices[3];
    Vector3 vNormal;
    float flPlaneD;
    float flLastHitDistance;
    // A moving prop's transformed plane (four floats); never stored.
    const float* pPropPlane;
    UINT8 ucAcoustics;
    UINT8 ucFloorSound;
    UINT8 aucReserved[2];
    float flCollideDistance;
    INT32 iPassValue;
    float flTraction;

    // The party body's contact with the surface (party collision).
    bool SweepTest(Vector3* pStart, const Vector3& displacement, float* pflDistance,
                   const Vector3* pVertices);
    bool EdgeTest(const Vector3& point, const Vector3* pVertices, float* pflCollide) const;
    bool SlideResponse(Vector3* pCentre, const Vector3& hit, Vector3* pRemaining, INT32 iHit,
                       const Vector3* pVertices);
    bool FloorContact(Vector3* pRemaining);
    // The first remembered plane is given by its surface's centre and normal.
    bool IsInnerCorner(const Vector3& firstCentre, const Vector3& firstNormal,
                       const Vector3* pVertices) const;
    Vector3 Centre(const Vector3* pVertices) const;
};

struct GDInterface
{
    INT32 iID;
    INT32 iStateCount;
    INT32 iFirstState;
};

struct GDState
{
    INT32 iValue;
    INT32 iPolyCount;
    INT32 iFirstEntry;
};

inline constexpr size_t GD_SURFACE_SIZE = 76;
inline constexpr size_t GD_INTERFACE_SIZE = 12;
inline constexpr size_t GD_STATE_SIZE = 12;
inline constexpr size_t GD_HEADER_SIZE = 104;
inline constexpr size_t GD_NAME_SIZE = 64;
inline constexpr INT32 GAMEDATA_VERSION = 1;
inline constexpr INT32 MAX_TRIG_SURFACES = 500;
inline constexpr INT32 MAX_TRIG_VERTICES = 1000;
inline constexpr float GD_UNITS_PER_METRE = 500.0f;

void StoreSurface(const GDSurface& surface, UINT8* pOut);
void LoadSurface(const UINT8* pIn, GDSurface* pSurface);

// A prop's collision data as the segment tests see it: surfaces in the
// game-data form over the prop's own vertices, its flag byte, and its motion
// of this frame. The surfaces stand where the prop is after that motion;
// the casts and the party's sweep work in the prop's frame.
struct PropCollision
{
    const GDSurface* pSurfaces = nullptr;
    INT32 iNumSurfaces = 0;
    const Vector3* pVertices = nullptr;
    INT32 iNumVertices = 0;
    UINT8 ucFlags = 0;
    Vector3 vMotion = {0.0f, 0.0f, 0.0f};
};

// Prop collision flag: skipped when the caller asks to skip flagged props.
inline constexpr UINT8 PROP_COLLISION_FLAGGED = 0x4;

// Where the segment tests find a prop's collision data: the level compiler's
// prop list while it builds a level, else the world's props. The provider
// marks the prop touched and builds missing data as the level runtime says.
class PropCollisionSource
{
  public:
    virtual ~PropCollisionSource() = default;
    // False when the prop has no collision data.
    virtual bool GetPropCollision(INT32 iProp, PropCollision* pOut) = 0;
    // True while the level compiler builds a level: props are tested as they
    // stand, with no motion and no flag test.
    virtual bool Compiling() = 0;
    // The prop is closing (state 2); reversing turns state 1 into 3 and any
    // other into 1.
    virtual bool IsPropClosing(INT32 iProp)
    {
        (void)iProp;
        return false;
    }
    virtual void ReversePropDirection(INT32 iProp) { (void)iProp; }
    // A shown prop's collision data as it stands (none is built for it);
    // false for a hidden prop or one without data.
    virtual bool GetShownPropCollision(INT32 iProp, PropCollision* pOut) = 0;
};

// The search tree of a level that runs without an octree file: the
// candidates of a segment are the surfaces whose boxes meet the segment's
// box.
class GameDataSearchTree
{
  public:
    void Insert(INT32 iSurface, const Vector3& vMin, const Vector3& vMax);
    // Appends the candidate surfaces of the segment start..end, grown by
    // flMargin on every side; returns their count.
    size_t Query(const Vector3& start, const Vector3& end, float flMargin,
                 std::vector<INT32>* pOut) const;
    size_t Size() const { return m_entries.size(); }

  private:
    struct Entry
    {
        INT32 iSurface;
        Vector3 vMin;
        Vector3 vMax;
    };
    std::vector<Entry> m_entries;
};

class GameData
{
  public:
    // hStream 0: an empty game data; otherwise the stream stands at a
    // processed game-data section, which is read (LoadFailed tells).
    GameData(FileHandle hStream, bool fNoFrameTimer);
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    bool LoadFailed() const { return m_fLoadFailed; }

    // .kgd reading (the level compiler's, and a level without octree file).
    bool ReadKGDList(FileHandle hFile, INT32 iPolyType);
    bool CompileGDInterfaces(const std::vector<std::array<INT32, 3>>& condFaces);
    bool SetInterfaceState(INT32 iID, INT32 iValue);
    INT32 FindInterfaceByName(const char* zName) const;

    bool AddTriggerPlane(const Vector3* pCorners, Trigger* pTrigger);
    bool AddTriggerPlaneFromQuad(const Vector3* pCornersMetres);
    bool AddEnvironBox(const Vector3* pCornersMetres, float flStrength, float flSpeedFactor,
                       const INT32* piDirectionTriangle);
    bool CreateGDEnviron(const GDSurface& surface, float flStrength);
    bool IntegrateTriggers();
    bool MergeTriggerSurfaces();
    bool CompileGameData();

    bool ReadProcessedGameData(FileHandle hStream);
    bool WriteGameData(FileHandle hStream) const;

    // Segment tests.
    bool TestSurfaces(INT32 iCount, const INT32* piSurfaces, Segment* pSeg, bool fSkip8000,
                      INT32 iPassMode);
    bool TestProp(INT32 iProp, Segment* pSeg, bool fSkip8000, bool fSkipFlagged);
    INT32 TestProps(INT32 iCount, const UINT32* piProps, Segment* pSeg, bool fSkip8000,
                    bool fSkipFlagged);
    bool GetTriangleVertices(INT32 i0, INT32 i1, INT32 i2, Vector3* p0, Vector3* p1,
                             Vector3* p2) const;
    // The collision triangles as a renderable model instance, "GameData
    // Mesh", for the octree's developer view.
    srNode* BuildDebugMesh();

    // Party collision: one movement step of the party through the level.
    bool SlideParty();
    // The nearest prop surface that the move meets, as a copy whose plane
    // moves with the prop.
    struct PropHit
    {
        GDSurface surface;
        const Vector3* pVertices;
        Vector3 contact;
        float flDistance;
        INT32 iProp;
        INT32 iSurface;
    };
    bool TouchProps(Vector3* pRemaining, Vector3* pStart, PropHit* pHit, float* pflBest);
    // Deflects the party's remaining move around the monsters it walks into;
    // true when any monster pushed.
    bool PushFromMonsters(Vector3* pRemaining, const Vector3& start);
    void TouchPlane(GDSurface* pSurface, float flDistance);

    // Surface set-up against a vertex array.
    static void SetupSurface(GDSurface* pSurface, const Vector3* pVertices);

    // Fields of the collision world.
    std::unique_ptr<GameDataSearchTree> pBuildTree;
    Octree* pOctree = nullptr;
    Vector3 vMin;
    Vector3 vMax;
    INT32 iNumVertices = 0;
    std::vector<Vector3> m_pVertices;
    INT32 iNumSurfaces = 0;
    INT32 iNumFloorSurfaces = 0;
    INT32 iNumOtherSurfaces = 0;
    INT32 iNumMergedTrigSurfaces = 0;
    std::vector<GDSurface> m_pSurfaces;
    INT32 m_iNumTrigSurfaces = 0;
    INT32 iNumTrigVertices = 0;
    INT32 m_iNumTriggers = 0;
    std::vector<GDSurface> m_pTrigSurfaces;
    std::vector<Vector3> m_pTrigVertices;
    std::vector<Trigger*> m_ppTriggers;
    INT32 iLastHitSurface = 0;
    std::unique_ptr<BitArray> pTriggerBitsA;
    std::unique_ptr<BitArray> pTriggerBitsB;
    INT32 m_iNumInterfaces = 0;
    std::vector<GDInterface> m_pInterfaces;
    INT32 m_iNumStates = 0;
    std::vector<GDState> m_pStates;
    INT32 m_iNumCondPolys = 0;
    std::vector<INT32> m_piCondPolys;
    INT32 iNumNames = 0;
    std::vector<std::string> m_ppNames;
    INT32 m_iNumEnvirons = 0;
    std::vector<std::unique_ptr<GD_Environ>> m_ppEnvirons;
    UINT8 fFloorOnly = 0;

    // Where props' collision data comes from; null: no props.
    PropCollisionSource* pPropSource = nullptr;

    // The compiler's polygon table and output vertex records, kept after
    // CompileGameData for the octree build.
    struct CompiledPoly
    {
        INT32 iSurface;
        Vector3 vNormal;
        float flPlaneD;
        INT32 aiVertexRecords[3];
    };
    std::vector<CompiledPoly> gpGDPolys;
    std::vector<Vector3> m_newGDVerts;

  private:
    void GatherCandidates(INT32 iPass, const Vector3& start, Vector3* pRemaining,
                          std::vector<INT32>* pSurfaces, PropHit* pProp, bool* pfProp);
    GDSurface* SurfaceAt(INT32 iSurface);
    void TouchCrossedPlanes(const Vector3& start, const Vector3& move);
    void LeaveUntouchedTriggers();

    // Prop surfaces hit in the current pass (prop, surface): their copies
    // cannot carry the hit flag.
    std::vector<std::pair<INT32, INT32>> m_propHitsThisPass;

    bool m_fLoadFailed = false;
    INT32 m_iTriggerCount = 0; // triggers stored since the octree exists
    bool m_fTriggersAllocated = false;

    bool EnsurePendingArrays();
    bool AppendPendingSurface(UINT32 ulFlags, INT32 iTag, const INT32* piCorners,
                              float flCollideDistance);
    void CreateTriggerBits();
    void GrowBounds(const Vector3& v);
};

// The developer ghost switch: falling out of the level lifts the party back.
extern UINT8 gfDeveloperGhost;
// The level's grip switch: grip floors hold fast while it is set and a party
// member wears the grip item (gfPartyHasGripItem of the item rules).
extern UINT8 gfLevelGripSwitch;

// The level-bounds rule; true when it moved or lost the party.
bool KeepPartyInLevel(const Vector3& vMin, const Vector3& vMax);
// The squeeze rule; true when the squeezing props were released.
bool ReleaseSqueezingProps();

// The current level's game data, null when there is none.
extern GameData* gpGameData;

// Reads a .kgd file into a new game data; null (with the reason in
// GameDataLastError) when the file cannot be opened or is damaged.
std::unique_ptr<GameData> ReadGameData(const char* zPath, bool fNoFrameTimer);
// Builds the game data's own search tree for a level without octree file.
bool BuildGameDataTree(GameData* pGameData);

// The line that explains the last refused game-data file or section.
const char* GameDataLastError();
void SetGameDataError(const char* zFormat, ...);
