#pragma once
// The 2D overlay: a scene node that shows a colour surface (the 640x480
// frame buffer) over the whole screen as a grid of square tile textures.
// Each tile is a dvTexture2D that takes its pixels from its rectangle of the
// source; changed rectangles re-upload only the parts of the tiles under them.

#include <functional>
#include <vector>

#include "render/dvClassIds.h"
#include "sr/srNode.h"
#include "sr/srTexture.h"

// One tile: a texture over a rectangle of a source surface. The rectangle may
// reach past the source's edge (the last row of tiles over 480 rows does);
// the part outside the source stays as the target was.
class dvTexture2D : public srClassSupport<dvTexture2D, srTexture, DV_CLASS_TEXTURE_2D>
{
  public:
    static const char* sGetClassName() { return "dvTexture2D"; }

    // A tile of 128 x 128 without a source.
    dvTexture2D();
    // A tile over the rectangle (x, y)-(x + size, y + size) of the source.
    dvTexture2D(srColorSurface* source, INT32 x, INT32 y, INT32 iTileSize);
    ~dvTexture2D() override;

    UINT32 getTextureFrameHandle() override { return m_uiFrameHandle; }
    void getMipmapData(srMipmapRequest& request) override;
    void getMipmapLevelPartial(srPartialRequest& request) override;
    void unloadImage() override;
    void prepareImage() override;

    const srRect& GetTileRect() const { return m_rect; }
    srColorSurface* GetSource() const { return m_pSource; }

    void copyFields(const dvTexture2D& source);

  private:
    void SetupTile(INT32 iTileSize);

    srRect m_rect = {0, 0, 0, 0};
    UINT32 m_uiFrameHandle;
    srColorSurface* m_pSource = nullptr; // a reference is held
};

// One part of a tile that UpdateRect re-uploads: the rectangle (x, y) of size
// width x height inside the tile.
struct dvTileUpload
{
    dvTexture2D* pTile;
    INT32 iTile;
    INT32 x, y, iWidth, iHeight;
};

inline constexpr UINT32 DV_SURFACE_RENDER_STATE = 16;
inline constexpr UINT32 DV_SURFACE_SHADER = 0x0100A017;
inline constexpr UINT32 DV_SURFACE_FILTER_BIT = 0x800000;
inline constexpr UINT32 DV_SURFACE_UPDATE_WHOLE_TILES = 0x1;

class dvSurface2D : public srClassSupport<dvSurface2D, srNode, DV_CLASS_SURFACE_2D>
{
  public:
    static const char* sGetClassName() { return "dvSurface2D"; }

    dvSurface2D(srColorSurface* source, INT32 iWidth, INT32 iHeight, srNode* parent,
                INT32 iTileSize);
    ~dvSurface2D() override;

    void traverse(srTraverseInfo& info) override;
    void process(srProcessInfo& info, INT32 type) override;

    void SetFiltering(bool fOn);
    // Re-uploads the tiles under the pixel rectangle [x0, x1) x [y0, y1).
    void UpdateRect(srGERD* device, INT32 x0, INT32 y0, INT32 x1, INT32 y1);
    // The parts UpdateRect uploads, in the order it uploads them.
    void ForEachUpdatePart(INT32 x0, INT32 y0, INT32 x1, INT32 y1,
                           const std::function<void(const dvTileUpload&)>& visit) const;
    void SetTexelOffset(float flOffset);
    void SetUpdateFlags(UINT32 uiBits) { m_uiUpdateFlags |= uiBits; }

    // False when the tile table could not be made.
    bool IsValid() const { return m_ppTiles != nullptr; }
    // True when the tile's rectangle of the source held a pixel that the
    // overlay draws (one that passes its alpha test) when the tile was last
    // uploaded; only such tiles are drawn.
    bool IsTileShown(INT32 iIndex) const;
    INT32 GetTileSize() const { return m_iTileSize; }
    INT32 GetTilesAcross() const { return m_iTilesAcross; }
    INT32 GetTilesDown() const { return m_iTilesDown; }
    INT32 GetTileCount() const { return m_iTileCount; }
    dvTexture2D* GetTile(INT32 iIndex) const;
    UINT32 GetShader() const { return m_uiShader; }
    UINT32 GetUpdateFlags() const { return m_uiUpdateFlags; }
    float GetTexelOffset() const { return m_flTexelOffset; }
    // The eight texture coordinates: (u, v) of the four corners.
    const float* GetTexCoords() const { return m_aflTexCoords; }
    srColorSurface* GetSource() const { return m_pSource; }

  private:
    INT32 FindTile(INT32 x, INT32 y) const;
    // Looks at the source under a tile, or under a part of it, for a pixel
    // the overlay draws.
    bool SourceShows(const srRect& rect) const;
    void NoteUploadedPart(const dvTileUpload& part);

    srColorSurface* m_pSource = nullptr; // a reference is held
    UINT32 m_uiRenderState = DV_SURFACE_RENDER_STATE;
    UINT32 m_uiShader = DV_SURFACE_SHADER;
    INT32 m_iTileSize;
    INT32 m_iTilesAcross = 0;
    INT32 m_iTilesDown = 0;
    INT32 m_iTileCount = 0;
    INT32 m_iWidth;
    INT32 m_iHeight;
    dvTexture2D** m_ppTiles = nullptr;
    float m_flTileWidth = 0.0f;
    float m_flTileHeight = 0.0f;
    [[maybe_unused]] float m_flZero = 0.0f;
    [[maybe_unused]] float m_flOne = 1.0f;
    float m_aflTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    float m_flTexelOffset = 0.0f;
    UINT32 m_uiUpdateFlags = 0;
    // Per tile: the source under it shows a pixel (1) or is all see-through.
    std::vector<UINT8> m_tileShown;
};
