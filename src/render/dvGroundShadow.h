#pragma once
// Ground shadows: the soft dark blot under a creature. The node draws no
// geometry of its own; each frame it asks the level's octree for the
// upward-facing level polygons under it and draws those again with the
// shadow texture, its coordinates projected straight down, so that the
// shadow follows slopes and steps. The texture covers 2 x half-length along
// the heading and 2 x half-width across it, centred under the node.

#include <vector>

#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srNode.h"

class srMaterial;
class srTexture;

inline constexpr float GROUND_SHADOW_DEFAULT_HALF_SIZE = 500.0f;
// At most this many polygons of one level mesh are drawn under one shadow.
inline constexpr UINT32 GROUND_SHADOW_MAX_POLYS = 30;
inline constexpr UINT32 GROUND_SHADOW_RENDER_FLAGS = 0x808273;
inline constexpr float GROUND_SHADOW_RAISE = 500.0f;
inline constexpr float GROUND_SHADOW_POLYGON_OFFSET = 2.0f;

// A run of the floor-polygon list: one level mesh and its polygons, at most
// GROUND_SHADOW_MAX_POLYS of them.
struct GroundShadowRun
{
    UINT32 uiMesh = 0;
    std::vector<INT32> polygons;
};

class dvGroundShadow : public srClassSupport<dvGroundShadow, srNode, DV_CLASS_GROUND_SHADOW>
{
  public:
    static const char* sGetClassName() { return "dvGroundShadow"; }

    dvGroundShadow() : dvGroundShadow(nullptr) {}
    explicit dvGroundShadow(srNode* pParent);
    // The last shadow releases the texture and material they share.
    ~dvGroundShadow() override;
    dvGroundShadow(const dvGroundShadow&) = delete;
    dvGroundShadow& operator=(const dvGroundShadow&) = delete;
    void copyFields(const dvGroundShadow& source);

    void traverse(srTraverseInfo& info) override;
    void process(srProcessInfo& info, INT32 type) override;
    // The floor polygons a frame draws the shadow on, by level mesh; none
    // while the option is off or a size is 0.
    std::vector<GroundShadowRun> FloorRuns() const;

    float flHeading = 0.0f; // radians, the direction of the length
    float flHalfWidth = GROUND_SHADOW_DEFAULT_HALF_SIZE;
    float flHalfLength = GROUND_SHADOW_DEFAULT_HALF_SIZE;
};

// A new shadow under the source's parent with its name, heading and sizes.
dvGroundShadow* CopyGroundShadow(const dvGroundShadow* pSource);

// The texture coordinates of a point (dx, dz) from the shadow's centre.
// A size of 0 or less puts every point at the centre of that axis.
void GroundShadowTexCoords(float flHeading, float flHalfLength, float flHalfWidth, float dx,
                           float dz, float* pflU, float* pflV);

// The runs of a 0-ended list of (mesh << 16) | polygon ids.
std::vector<GroundShadowRun> GroundShadowRuns(const UINT32* pulIds);

// The player's ground-shadow option (on at start).
void SetGroundShadowsEnabled(bool fOn);
bool AreGroundShadowsEnabled();
// The shared texture and material (made by the first shadow); null until then.
srTexture* GetGroundShadowTexture();
srMaterial* GetGroundShadowMaterial();
