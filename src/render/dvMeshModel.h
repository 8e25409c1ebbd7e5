#pragma once
// The engine's mesh: a chain of sub-meshes that together form one model,
// vertex animation stored compressed per frame and decoded on demand under a
// shared budget with least-recently-used eviction, a blend buffer between two
// frames, bounds over every frame and sub-mesh, baked per-vertex lighting,
// the engine's own back-face selection, named skins, polygon blanking by
// texture name and marker vertices.
//
// Copies (vCopy) share the frame storage of their source through shared
// ownership and hold a reference on the same next sub-mesh; everything else
// (colour buffers, skins, active-polygon tables, blend buffer) is their own.

#include <memory>
#include <string>
#include <vector>

#include "render/dvClassIds.h"
#include "sr/srModel.h"

class srTexture;
class srGERD;

inline constexpr UINT32 DV_MESH_SEE_THROUGH = 0x1;
inline constexpr UINT32 DV_MESH_COLOURS_STALE = 0x2;
inline constexpr UINT32 DV_MESH_ANIMATED = 0x4;

inline constexpr UINT32 DV_MESH_DECODE_BUDGET = 8388608;
inline constexpr UINT32 DV_MESH_DEFAULT_SHADER = 0x0100241B;

// The compressed and decoded arrays of every frame of one animated mesh.
// Shared by a mesh and its copies; listed in the animated-model list while it
// exists.
struct dvFrameStorage
{
    INT32 iFrames = 0;
    INT32 iVertices = 0;
    INT32 iPolygons = 0;
    UINT32 uiLastUse = 0;
    std::vector<srVertLoc*> decodedPositions;
    std::vector<srVertLoc*> decodedVertexNormals;
    std::vector<srVertLoc*> decodedPolyNormals;
    std::vector<INT16*> compressedPositions;    // 3 x i16 a vertex
    std::vector<INT8*> compressedVertexNormals; // 3 x i8 a vertex
    std::vector<INT8*> compressedPolyNormals;   // 3 x i8 a polygon
    // Frames an ongoing request reads; eviction leaves them alone.
    INT32 aiPinned[2] = {-1, -1};

    ~dvFrameStorage();
    // Frees every decoded array that is not pinned; the bytes freed.
    UINT32 FreeDecoded();
    UINT32 DecodedBytes() const;
    UINT32 FreeableBytes() const;
};

class dvMeshModel : public srClassSupport<dvMeshModel, srMeshModel, DV_CLASS_MESH_MODEL>
{
  public:
    static const char* sGetClassName() { return "dvMeshModel"; }

    dvMeshModel() : dvMeshModel(0, 0) {}
    dvMeshModel(INT32 iVertices, INT32 iPolygons);
    ~dvMeshModel() override;

    void copyFields(const dvMeshModel& source);

    // ---- the chain of sub-meshes
    // Links the model after this one (a reference is held on it).
    void SetNext(dvMeshModel* pNext);
    dvMeshModel* GetNext() const { return m_pNext; }
    dvMeshModel* GetPrevious() const { return m_pPrevious; }
    dvMeshModel* GetHead();

    UINT32 GetMeshFlags() const { return m_uiMeshFlags; }
    void SetMeshFlags(UINT32 uiBits) { m_uiMeshFlags |= uiBits; }
    void ClearMeshFlags(UINT32 uiBits) { m_uiMeshFlags &= ~uiBits; }
    bool IsAnimated() const { return (m_uiMeshFlags & DV_MESH_ANIMATED) != 0; }
    bool IsShareable() const { return m_ubShareable != 0; }
    void SetShareable(bool fOn) { m_ubShareable = fOn ? 1 : 0; }
    bool HasOwnLighting() const { return m_ubOwnLighting != 0; }

    // ---- animation frames
    bool SetFrameCount(UINT32 uiFrames);
    INT32 GetFrameCount() const { return m_iFrameCount; }
    // The compressed positions of frame i (3 x i16 a vertex), or null.
    INT16* GetCompressedFrame(INT32 i);
    void SetPositionScale(float flScale) { m_flPositionScale = flScale; }
    float GetPositionScale() const { return m_flPositionScale; }
    // Computes the compressed vertex and polygon normals of frame i; false
    // when a polygon names a vertex the mesh does not have.
    bool EncodeNormals(INT32 i);
    // Frame i blended toward frame i + 1 by t (see the class comment), or null.
    const srVertLoc* GetLerpFrame(INT32 i, bool fDecode, float t);
    const srVertLoc* GetFrameNormals(INT32 i, bool fDecode);
    const srVertLoc* GetFramePolyNormals(INT32 i, bool fDecode);
    const dvFrameStorage* GetFrameStorage() const { return m_pFrames.get(); }
    UINT32 GetLastUse() const { return m_pFrames ? m_pFrames->uiLastUse : m_uiLastUse; }
    void StampLastUse();

    // ---- lighting
    void SetLightColour(const srVector3T<float>& colour);
    const srVector3T<float>& GetLightColour() const { return m_vLightColour; }
    // The colour buffer of a set (-1: the active set), made when asked.
    srVector3T<float>* EnsureFrameBuffer(bool fCreate, INT32 iSet);
    float* EnsureVertexValueBuffer(bool fCreate);
    void SetActiveColourSet(INT32 iSet);
    INT32 GetActiveColourSet() const { return m_iActiveSet; }

    // ---- markers
    void AddMarker(INT16 sVertex, INT16 sId);
    INT32 GetMarkerVertex(INT16 sId) const;

    // ---- skins and blanking
    INT32 AddSkin(const char* zName, INT32 iSourceId);
    INT32 FindSkin(const char* zName) const;
    srTexture* const* GetSkinTextures(INT32 iId) const;
    void RemoveSkinsNamed(const char* zName);
    void RemoveSkin(INT32 iIndex);
    INT32 GetSkinCount() const { return static_cast<INT32>(m_skins.size()); }
    INT32 GetSkinId(INT32 iIndex) const;
    const char* GetSkinName(INT32 iIndex) const;
    // Replaces one polygon's texture in a skin's table (a reference is taken).
    bool SetSkinPolygonTexture(INT32 iId, INT32 iPolygon, srTexture* pTexture);
    // The polygons to draw with a skin (-1: none), or null with a count of 0
    // when every polygon is drawn.
    const INT32* GetActivePolygons(INT32 iId, INT32* piCount, bool fBuild);
    void HideTextures(const std::vector<std::string>& names);
    void ClearHiddenTextures();
    // The map's view of the model: while set, the polygons drawn without a
    // skin leave out those whose texture bears one of the names (compared
    // without regard to case). A filter that leaves nothing out is no filter.
    void SetAutomapFilter(const std::vector<std::string>& names);
    void ClearAutomapFilter();
    bool HasAutomapFilter() const { return m_fAutomapFilter; }

    // True when every polygon names vertices (and texture coordinates) the
    // mesh has; checked once, again after the counts change.
    bool IndexesFit();

    // ---- the library's hooks
    void calculateBounds() override;
    const srTriMesh* getTriMesh() override;
    void getTriMesh(srTriMesh& record) override;
    void renderTriMesh(srGERD* device, srTriMesh& record) override;
    // The render procedure with the polygon normals of the frame drawn (null:
    // no engine back-face selection).
    void RenderRecord(srGERD* pDevice, srTriMesh& record, const srVertLoc* pPolyNormals);

    // The decoded positions of frame i, allocating (and decoding) when missing.
    bool DecodeFramePositions(INT32 i, bool fDecode);

  private:
    struct Skin
    {
        INT32 iId = 0;
        std::vector<srTexture*> textures; // one reference each
        std::string name;
        std::vector<INT32> active;
        bool fActive = false; // a table is made
        bool fChecked = false;
    };

    void UpdateVertexColours();
    bool AllocateFrameStorage(INT32 iFrames);
    bool DecodeFrameNormals(INT32 i, bool fPolygons, bool fDecode);
    srVertLoc* AllocateDecoded(srVertLoc*& pSlot, INT32 iEntries, const char* zName);
    srTexture* PolygonTexture(INT32 iPolygon, const Skin* pSkin) const;
    void ReleaseSkin(Skin& skin);
    INT32 SkinIndexOfId(INT32 iId) const;

    dvMeshModel* m_pNext = nullptr; // a reference is held
    dvMeshModel* m_pPrevious = nullptr;
    UINT32 m_uiMeshFlags = DV_MESH_COLOURS_STALE;
    srVector3T<float> m_vLightColour{-1.0f, -1.0f, -1.0f};
    INT32 m_iActiveSet = 0;
    std::vector<srVector3T<float>> m_aColourSets[2];
    std::vector<float> m_factors;
    UINT8 m_ubShareable = 1;
    UINT8 m_ubOwnLighting = 0;
    INT32 m_iFrameCount = 1;
    std::shared_ptr<dvFrameStorage> m_pFrames;
    std::vector<Skin> m_skins;
    std::vector<INT16> m_markerVertices;
    std::vector<INT16> m_markerIds;
    UINT32 m_uiLastUse = 0;
    float m_flPositionScale = 1.0f;
    std::vector<srVertLoc> m_blend;
    std::vector<INT32> m_defaultActive;
    bool m_fDefaultActive = false;
    bool m_fDefaultChecked = false;
    std::vector<INT32> m_automapActive;
    bool m_fAutomapFilter = false;
};

// ---- state shared by every mesh model ----------------------------------------------
// The bytes of all decoded per-frame arrays.
UINT32 GetDecodedFrameBytes();
// Frees decoded frames, least recently used first, until n bytes are free.
bool FreeDecodedFramesLRU(UINT32 n);
// Frees every decoded frame of the model's storage; the bytes freed.
UINT32 FreeDecodedFrames(dvMeshModel* pModel);
INT32 GetAnimatedModelCount();
// Entry b: the signed byte value of b over 127, limited to -1..1.
float DecodeNormalByte(UINT8 b);

void SetLevelAmbient(const srVector3T<float>& ambient);
const srVector3T<float>& GetLevelAmbient();
void SetWorldLightFactor(float flFactor);
float GetWorldLightFactor();
// The level preprocess's switches.
void SetMeshNoLighting(bool fOn);
bool IsMeshNoLighting();
void SetMeshNoCulling(bool fOn);
bool IsMeshNoCulling();
void SetPlainInstances(bool fOn);
bool IsPlainInstances();

// The depth flag of the mesh models: pictures of the world taken while it is
// set clear to depth 0. Off unless a caller sets it.
void SetMeshDepthFlag(bool fOn);
bool IsMeshDepthFlagSet();
