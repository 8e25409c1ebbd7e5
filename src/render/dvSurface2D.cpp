/*
 * Draws a pixel surface as a grid of textured tiles, leaving out tiles in which no pixel would
 * pass the alpha test. Each tile is a texture that keeps a rectangle of the shared source and
 * copies its pixels from there on request. The surface holds a reference to every tile and a shown
 * flag for each, first set by scanning the source. After the source's pixels change, UpdateRect
 * has to be called for the changed area: it uploads the parts tile by tile and refreshes the flags
 * that process reads when drawing.
 */
#include "render/dvSurface2D.h"

#include <algorithm>

#include "render/DeviceCalls.h"
#include "sr/srHeap.h"

namespace
{
constexpr INT32 DEFAULT_TILE_SIZE = 128;
constexpr float QUAD_DEPTH = -0.1f;

// Rounds up for a of 0 or more and b above 0: 800 over 128 is 927 / 128 = 7.
INT32 CeilDiv(INT32 a, INT32 b)
{
    return (a + b - 1) / b;
}

// The next multiple of step above value.
INT32 NextMultiple(INT32 value, INT32 step)
{
    // A value already on a multiple still moves on, 128 to 256 for a step of 128, so the walk in
    // ForEachUpdatePart cannot stand still.
    return (value / step + 1) * step;
}

// The overlay's alpha test keeps texels of alpha one half and above.
constexpr UINT32 SHOWN_ALPHA = 0x80000000u;
constexpr UINT16 ARGB1555_OPAQUE_BIT = 0x8000;

// True when a row of ARGB1555 pixels holds one with its opaque bit: the
// frame buffer's own format, read directly, as this runs for every upload.
bool RowShows1555(const UINT8* pRow, INT32 iCount)
{
    // The bytes are joined low byte first, so the opaque bit is the top bit of the second byte. A
    // count of 0 or less shows nothing.
    for (INT32 i = 0; i < iCount; ++i)
        if ((pRow[2 * i] | (pRow[2 * i + 1] << 8)) & ARGB1555_OPAQUE_BIT)
            return true;
    return false;
}
} // namespace

// ---- dvTexture2D --------------------------------------------------------

dvTexture2D::dvTexture2D() : m_uiFrameHandle(getNewFrameHandle())
{
    SetupTile(DEFAULT_TILE_SIZE);
}

// The rectangle has the full tile size even at the right and bottom edges, where it may reach past
// the source.
dvTexture2D::dvTexture2D(srColorSurface* source, INT32 x, INT32 y, INT32 iTileSize)
    : m_rect{x, y, x + iTileSize, y + iTileSize}, m_uiFrameHandle(getNewFrameHandle())
{
    srAssignRef(m_pSource, source);
    SetupTile(iTileSize);
    // Clamping keeps filtering at a tile's border from blending in texels of its opposite edge,
    // which would show as seams between tiles.
    setWrapMode(SR_WRAP_CLAMP, SR_WRAP_CLAMP);
}

void dvTexture2D::SetupTile(INT32 iTileSize)
{
    setMipmap(SR_MIPMAP_NONE);
    enableHint(SR_TEXHINT_EXACT);
    enableHint(SR_TEXHINT_DYNAMIC);
    enableHint(SR_TEXHINT_COLOR16);
    setDimensions(iTileSize, iTileSize);
}

dvTexture2D::~dvTexture2D()
{
    invalidateFrameHandle(m_uiFrameHandle);
    srReleaseRef(m_pSource);
}

void dvTexture2D::copyFields(const dvTexture2D& source)
{
    m_rect = source.m_rect;
    m_uiFrameHandle = source.m_uiFrameHandle;
    srAssignRef(m_pSource, source.m_pSource);
}

// Fills just the first requested level, with the tile's rectangle placed at the target's origin. A
// negative first level counts as 0.
void dvTexture2D::getMipmapData(srMipmapRequest& request)
{
    INT32 first = std::max(request.iFirstLevel, 0);
    if (first >= SR_MAX_MIPMAP_LEVELS || !request.apTargets[first] || !m_pSource)
        return;
    request.apTargets[first]->copyRect(*m_pSource, m_rect, 0, 0);
}

void dvTexture2D::getMipmapLevelPartial(srPartialRequest& request)
{
    if (!request.pTarget || !m_pSource)
        return;
    // The request is relative to the tile, the source rectangle to the whole surface. For a tile
    // at (256, 128), a request from (10, 20) to (42, 52) reads (266, 148) to (298, 180) and writes
    // it at (10, 20).
    srRect part = {m_rect.iLeft + request.x, m_rect.iTop + request.y, m_rect.iLeft + request.iRight,
                   m_rect.iTop + request.iBottom};
    request.pTarget->copyRect(*m_pSource, part, request.x, request.y);
}

void dvTexture2D::unloadImage()
{
    invalidateFrameHandle(m_uiFrameHandle);
}

// Without a source the needs-prepare flag stays set.
void dvTexture2D::prepareImage()
{
    if (!m_pSource)
        return;
    setSourceDescription(m_pSource->getDescription());
    clearFlags(SR_TEXTURE_NEEDS_PREPARE);
}

// ---- dvSurface2D --------------------------------------------------------

dvSurface2D::dvSurface2D(srColorSurface* source, INT32 iWidth, INT32 iHeight, srNode* parent,
                         INT32 iTileSize)
    : m_iTileSize(iTileSize > 0 ? iTileSize : DEFAULT_TILE_SIZE), m_iWidth(iWidth),
      m_iHeight(iHeight)
{
    srAssignRef(m_pSource, source);
    if (parent)
        setParent(parent, 1);
    // An empty surface gets no tile array; the methods that reach for tiles test for that.
    if (m_iWidth <= 0 || m_iHeight <= 0)
        return;
    // A surface of 800 by 600 with tiles of 128 gets 7 across and 5 down, 35 in all. Tile sizes
    // are fractions of the surface, here 0.16 wide, so the last column runs from 0.96 to 1.12,
    // past the right edge.
    m_iTilesAcross = CeilDiv(m_iWidth, m_iTileSize);
    m_iTilesDown = CeilDiv(m_iHeight, m_iTileSize);
    m_iTileCount = m_iTilesAcross * m_iTilesDown;
    m_flTileWidth = float(m_iTileSize) / float(m_iWidth);
    m_flTileHeight = float(m_iTileSize) / float(m_iHeight);

    m_ppTiles = static_cast<dvTexture2D**>(
        srHeap::allocateZeroed(sizeof(dvTexture2D*) * static_cast<size_t>(m_iTileCount)));
    // The tile count is already set here, which is why loops over the tiles also test m_ppTiles.
    if (!m_ppTiles)
        return;
    for (INT32 row = 0; row < m_iTilesDown; ++row)
    {
        for (INT32 column = 0; column < m_iTilesAcross; ++column)
        {
            dvTexture2D* tile = new (std::nothrow)
                dvTexture2D(m_pSource, column * m_iTileSize, row * m_iTileSize, m_iTileSize);
            // The grid's own reference, given back in the destructor. A tile that could not be
            // created stays null in its slot.
            if (tile)
                tile->addReference();
            m_ppTiles[row * m_iTilesAcross + column] = tile;
        }
    }
    // A null tile keeps the flag 0, and that alone keeps process from handing a null texture to
    // the device.
    m_tileShown.assign(static_cast<size_t>(m_iTileCount), 0);
    for (INT32 i = 0; i < m_iTileCount; ++i)
        if (m_ppTiles[i])
            m_tileShown[static_cast<size_t>(i)] = SourceShows(m_ppTiles[i]->GetTileRect()) ? 1 : 0;
}

dvSurface2D::~dvSurface2D()
{
    if (m_ppTiles)
    {
        for (INT32 i = 0; i < m_iTileCount; ++i)
            srReleaseRef(m_ppTiles[i]);
        srHeap::free(m_ppTiles);
        m_ppTiles = nullptr;
    }
    srReleaseRef(m_pSource);
}

bool dvSurface2D::IsTileShown(INT32 iIndex) const
{
    return iIndex >= 0 && iIndex < static_cast<INT32>(m_tileShown.size()) &&
           m_tileShown[static_cast<size_t>(iIndex)] != 0;
}

// The rectangle is clipped to the source first, so the part of an edge tile beyond it counts as
// see-through, and a rectangle wholly outside shows nothing.
bool dvSurface2D::SourceShows(const srRect& rect) const
{
    if (!m_pSource || !m_pSource->isValid())
        return false;
    const INT32 left = std::max(rect.iLeft, 0), top = std::max(rect.iTop, 0);
    const INT32 right = std::min(rect.iRight, m_pSource->getWidth());
    const INT32 bottom = std::min(rect.iBottom, m_pSource->getHeight());
    const INT32 type = m_pSource->getPixelType();
    const INT32 size = srGetPixelSize(type);
    for (INT32 y = top; y < bottom; ++y)
    {
        const UINT8* pRow = m_pSource->getRow(y) + left * size;
        if (type == SR_PIXEL_ARGB1555)
        {
            if (RowShows1555(pRow, right - left))
                return true;
            continue;
        }
        // Alpha is the top byte, so comparing the whole word tests alpha alone: 0x7FFFFFFF fails
        // and 0x80000000 passes, whatever the colour.
        for (INT32 x = left; x < right; ++x)
            if (srPixelToARGB(type, pRow + (x - left) * size) >= SHOWN_ALPHA)
                return true;
    }
    return false;
}

// A part that shows a pixel shows its tile; a part cleared to see-through
// leaves the tile shown only when the rest of it still shows one.
void dvSurface2D::NoteUploadedPart(const dvTileUpload& part)
{
    const srRect& tile = part.pTile->GetTileRect();
    const srRect uploaded = {tile.iLeft + part.x, tile.iTop + part.y,
                             tile.iLeft + part.x + part.iWidth, tile.iTop + part.y + part.iHeight};
    UINT8& shown = m_tileShown[static_cast<size_t>(part.iTile)];
    // The small uploaded part is read first. The whole tile is scanned only if the part shows
    // nothing and the tile was shown until now; a hidden tile then simply stays hidden.
    if (SourceShows(uploaded))
        shown = 1;
    else if (shown)
        shown = SourceShows(tile) ? 1 : 0;
}

dvTexture2D* dvSurface2D::GetTile(INT32 iIndex) const
{
    if (!m_ppTiles || iIndex < 0 || iIndex >= m_iTileCount)
        return nullptr;
    return m_ppTiles[iIndex];
}

// The hidden flag holds back only this node's own drawing; its children are still traversed unless
// the no-children flag is set.
void dvSurface2D::traverse(srTraverseInfo& info)
{
    runPreTraverseHook(info);
    if (!isFlagSet(SR_NODE_HIDDEN))
        info.append(this, 0);
    if (!isFlagSet(SR_NODE_NO_CHILDREN))
        traverseChildren(info);
}

void dvSurface2D::process(srProcessInfo& info, INT32 type)
{
    (void)type;
    if (!info.pDevice || !m_ppTiles)
        return;
    // The texel offset lines texel centres up with pixel centres on devices
    // that sample at pixel corners. This device samples at pixel centres
    // already, so the quads are drawn with the offset taken back out; with it
    // every 2D pixel would be read half a texel off (on the texel edge).
    float shift = m_flTexelOffset / float(m_iTileSize);
    // A local copy, so the stored coordinates keep the offset that SetTexelOffset measures its
    // next change from. The batch points into this array, which therefore has to last until the
    // quads are ended.
    float coords[8];
    for (int i = 0; i < 8; ++i)
        coords[i] = m_aflTexCoords[i] - shift;
    dvQuadBatch batch;
    batch.uiRenderState = m_uiRenderState;
    batch.uiShader = m_uiShader;
    batch.pflTexCoords = coords;
    DeviceBeginOverlayQuads(info.pDevice, batch);
    for (INT32 row = 0; row < m_iTilesDown; ++row)
    {
        for (INT32 column = 0; column < m_iTilesAcross; ++column)
        {
            // Each edge is computed from its index instead of being summed up, so the right edge
            // of one column and the left edge of the next are the same float and no gap opens
            // between them.
            float left = float(column) * m_flTileWidth;
            float top = float(row) * m_flTileHeight;
            float right = float(column + 1) * m_flTileWidth;
            float bottom = float(row + 1) * m_flTileHeight;
            float corners[12] = {left, top,    QUAD_DEPTH, right, top,    QUAD_DEPTH,
                                 left, bottom, QUAD_DEPTH, right, bottom, QUAD_DEPTH};
            // A tile with nothing to show is not drawn: its every texel
            // would fail the alpha test.
            const INT32 index = row * m_iTilesAcross + column;
            if (IsTileShown(index))
                DeviceDrawOverlayQuad(info.pDevice, m_ppTiles[index], corners);
        }
    }
    DeviceEndOverlayQuads(info.pDevice);
}

// The hints swap as a pair, so a tile asks for either 16-bit colour or 8-bit alpha. The image is
// unloaded after the swap, so that one made under the earlier hints is not kept in use.
void dvSurface2D::SetFiltering(bool fOn)
{
    if (fOn)
        m_uiShader |= DV_SURFACE_FILTER_BIT;
    else
        m_uiShader &= ~DV_SURFACE_FILTER_BIT;
    for (INT32 i = 0; i < m_iTileCount && m_ppTiles; ++i)
    {
        dvTexture2D* tile = m_ppTiles[i];
        if (!tile)
            continue;
        if (fOn)
        {
            tile->disableHint(SR_TEXHINT_COLOR16);
            tile->enableHint(SR_TEXHINT_ALPHA8);
        }
        else
        {
            tile->disableHint(SR_TEXHINT_ALPHA8);
            tile->enableHint(SR_TEXHINT_COLOR16);
        }
        tile->unloadImage();
    }
}

// Right and bottom edges are exclusive, so x = 128 belongs to the second column alone. Points past
// the surface but inside an edge tile's full rectangle are still found.
INT32 dvSurface2D::FindTile(INT32 x, INT32 y) const
{
    for (INT32 i = 0; i < m_iTileCount && m_ppTiles; ++i)
    {
        const dvTexture2D* tile = m_ppTiles[i];
        if (!tile)
            continue;
        const srRect& r = tile->GetTileRect();
        if (r.iLeft <= x && x < r.iRight && r.iTop <= y && y < r.iBottom)
            return i;
    }
    return -1;
}

// Splits the rectangle along tile borders, row by row. With tiles of 128, (100, 50) to (300, 200)
// gives widths 28, 128 and 44 in a first row of height 78, then the same widths in a second row of
// height 72: six parts.
void dvSurface2D::ForEachUpdatePart(INT32 x0, INT32 y0, INT32 x1, INT32 y1,
                                    const std::function<void(const dvTileUpload&)>& visit) const
{
    if (x1 <= x0)
        return;
    INT32 x = x0;
    INT32 y = y0;
    while (y < y1)
    {
        INT32 index = FindTile(x, y);
        // The first point without a tile ends the whole walk, not just the row, so callers must
        // keep the rectangle within the grid. A negative x0 or y0 visits nothing.
        if (index < 0)
            return;
        dvTexture2D* tile = m_ppTiles[index];
        const srRect& r = tile->GetTileRect();
        dvTileUpload part = {tile, index, 0, 0, m_iTileSize, m_iTileSize};
        // With the whole-tiles flag the part keeps its preset full size at the tile's origin; the
        // walk itself is the same.
        if (!(m_uiUpdateFlags & DV_SURFACE_UPDATE_WHOLE_TILES))
        {
            part.x = x - r.iLeft;
            part.y = y - r.iTop;
            part.iWidth = std::min(x1 - x, r.iRight - x);
            part.iHeight = std::min(y1 - y, r.iBottom - y);
        }
        visit(part);
        x = NextMultiple(x, m_iTileSize);
        if (x >= x1)
        {
            y = NextMultiple(y, m_iTileSize);
            x = x0;
        }
    }
}

// Both the upload and the flag refresh work from the source as it stands, so the new pixels must
// be written before this call.
void dvSurface2D::UpdateRect(srGERD* device, INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    ForEachUpdatePart(x0, y0, x1, y1,
                      [this, device](const dvTileUpload& part)
                      {
                          DeviceSetTextureSubImage(device, part.pTile, 0, part.x, part.y,
                                                   part.iWidth, part.iHeight);
                          NoteUploadedPart(part);
                      });
}

void dvSurface2D::SetTexelOffset(float flOffset)
{
    // Only the difference from the current offset is added, so repeated calls do not pile up:
    // going from 0 to 0.5 with tiles of 128 adds 0.00390625, and setting 0.5 again adds 0. The old
    // offset must therefore be replaced last.
    float shift = (flOffset - m_flTexelOffset) / float(m_iTileSize);
    for (float& coordinate : m_aflTexCoords)
        coordinate += shift;
    m_flTexelOffset = flOffset;
}
