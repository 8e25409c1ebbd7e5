// 2D overlay drawing: image and coloured quads in the overlay scenes,
// posters, the help text box beside the mouse and animated textures made
// from the frames of a video object.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/Blitters.h"
#include "platform/DebugOutput.h"
#include "platform/Font.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "services/InterfaceServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "sr/srMaterial.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"

namespace
{
// Builds flat quads for the overlay from screen pixels, surfaces, textures or a plain colour.
// Pixels are copied by ImageQuad into a square surface with a border, wrapped in a texture and
// given to MakeQuadMesh, which shapes the mesh with a shared quad builder; the mesh then goes into
// a node that SetNodeScreenPosition places by its pixel position in 640 x 480. The help box takes
// this same path and is kept in s_help, which must be emptied before another box can be made. The
// quad makers answer null on failure.
constexpr float SCREEN_W = 640.0f;
constexpr float SCREEN_H = 480.0f;
// Height of the screen in the square scene, where a unit is 640 pixels on both axes: 480 / 640.
constexpr float SQUARE_TOP = 0.75f;
constexpr float OVERLAY_Z = -0.0001f;
constexpr INT32 PIXEL_TYPE_ARGB1555 = 9;
constexpr INT32 PIXEL_TYPE_XRGB1555 = 8;
constexpr UINT32 SHADER_TEXTURED = 0x8000;
// Untextured, unlit, in the material colour (no vertex colours: the quad
// has none); blended so that fades show what lies below.
constexpr UINT32 COLOURED_QUAD_SHADER = (0x2417 & ~0x2u) | 0x20 | 0x80 | 0x4000;
constexpr float POSTER_MIPMAP_BIAS = -8.0f;
constexpr double DEGREES_TO_RADIANS = 0.01745329294;
// The border of ImageQuad adds 2, which makes 256; the label's 250 leaves 4 for the frame and
// margins.
constexpr INT32 HELP_SURFACE_SIDE = 254;
constexpr INT32 HELP_LABEL_SIDE = 250;
constexpr UINT32 HELP_FRAME_ARGB = 0xFFED9954;
constexpr UINT32 OPAQUE_BLACK = 0xFF000000;

// Boxes laid out side by side, with x and y the top left of the first. These are bare pointers, so
// they are valid only as long as the scene that holds the nodes.
struct HelpBoxList
{
    std::vector<dvModelInstance2D*> nodes; // each held by its scene
    INT32 x = 0, y = 0;
};

HelpBoxList s_help;

// Returned without a reference added, so the caller has to add one before handing it on. Clamping
// keeps linear filtering at one edge from taking colour from the opposite edge.
srTextureMap* MakeQuadTexture(srColorSurface* pSurface, const char* zName, bool fBlend)
{
    srTextureMap* pTexture = new (std::nothrow) srTextureMap(pSurface);
    if (!pTexture)
        return nullptr;
    pTexture->setName(zName);
    pTexture->setCorrection(SR_CORRECTION_NONE);
    pTexture->setMagFilter(SR_FILTER_LINEAR);
    pTexture->setMinFilter(SR_FILTER_LINEAR);
    pTexture->setMipmap(SR_MIPMAP_NONE);
    pTexture->setWrapMode(SR_WRAP_CLAMP, SR_WRAP_CLAMP);
    pTexture->enableHint(fBlend ? SR_TEXHINT_ALPHA8 : SR_TEXHINT_COLOR16);
    pTexture->enableHint(SR_TEXHINT_EXACT);
    return pTexture;
}

// One quad mesh from the quad builder: a 1 x 1 grid planar-mapped and scaled.
dvMeshModel* MakeQuadMesh(float flScaleX, float flScaleY, float u0, float v0, float du, float dv,
                          UINT32 uiShader, srMaterial* pMaterial, srTexture* pTexture,
                          const char* zName)
{
    srModeler* pBuilder = GetQuadBuilder();
    if (!pBuilder)
        return nullptr;
    // The builder is shared between quads, so leftovers of an earlier one are thrown away first;
    // it is emptied again after the conversion, successful or not.
    pBuilder->discard();
    if (!pBuilder->createGrid(1, 1))
        return nullptr;
    // Mapped while the grid is still of unit size; the scale then changes the shape and not the
    // texture coordinates.
    pBuilder->planarMap(u0, v0, du, dv);
    pBuilder->scale(flScaleX, flScaleY, 1.0f);
    pBuilder->setShader(uiShader);
    pBuilder->setMaterial(pMaterial);
    pBuilder->setTexture(pTexture);
    dvMeshModel* pMesh = new (std::nothrow) dvMeshModel();
    if (!pMesh)
    {
        pBuilder->discard();
        return nullptr;
    }
    bool fMade = pBuilder->convert(pMesh, 1);
    pBuilder->discard();
    if (!fMade)
    {
        delete pMesh;
        return nullptr;
    }
    pMesh->setName(zName);
    return pMesh;
}

// A square surface of side S with the image at (1, 1) and a one-pixel border
// repeating its outermost rows and columns.
srColorSurface* MakeBorderedImage(const VideoRect& rect, const UINT16* pPixels, UINT32 uiPitch,
                                  INT32 iSide)
{
    // Bounds the rectangle to 640 x 480, so pPixels is not read beyond a frame buffer of that
    // size.
    VideoRect clipped = {std::clamp(rect.x0, 0, 640), std::clamp(rect.y0, 0, 480),
                         std::clamp(rect.x1, 0, 640), std::clamp(rect.y1, 0, 480)};
    INT32 w = clipped.x1 - clipped.x0, h = clipped.y1 - clipped.y0;
    srColorSurface* pSurface = new (std::nothrow) srColorSurface(iSide, iSide, PIXEL_TYPE_ARGB1555);
    if (!pSurface || !pSurface->isValid())
    {
        delete pSurface;
        return nullptr;
    }
    pSurface->setFilter(srBoxFilter::sGet());
    if (w <= 0 || h <= 0 || !pPixels)
        return pSurface;
    // The source rows as a surface of the frame buffer's format, only as large
    // as the rectangle reaches: the rows of a surface narrower than the frame
    // buffer have a shorter pitch, which a 640-pixel surface would refuse
    // (the copy then left the image empty and the quad never showed).
    srColorSurface source(clipped.x1, clipped.y1, GetPixelFormatCode(),
                          const_cast<UINT16*>(pPixels), static_cast<INT32>(uiPitch));
    srRect area = {clipped.x0, clipped.y0, clipped.x1, clipped.y1};
    pSurface->copyRect(source, area, 1, 1);
    for (INT32 x = 0; x < w + 2; ++x)
    {
        // Repeats the nearest image pixel: with w = 4, x runs from 0 to 5 and reads columns 1, 1,
        // 2, 3, 4, 4. Linear filtering at the quad's edge then mixes in the same colour and not an
        // unset pixel.
        INT32 sx = std::clamp(x, 1, w);
        pSurface->setPixel(x, 0, pSurface->getPixel(sx, 1));
        pSurface->setPixel(x, h + 1, pSurface->getPixel(sx, h));
    }
    for (INT32 y = 0; y < h + 2; ++y)
    {
        INT32 sy = std::clamp(y, 1, h);
        pSurface->setPixel(0, y, pSurface->getPixel(1, sy));
        pSurface->setPixel(w + 1, y, pSurface->getPixel(w, sy));
    }
    return pSurface;
}

dvModelInstance2D* ImageQuad(const VideoRect& rect, const UINT16* pPixels, UINT32 uiPitch,
                             srNode* pParent, bool fBlend, bool fSquare)
{
    INT32 w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    // Two more for the border on both sides, which MakeBorderedImage relies on when it writes
    // column w + 1.
    INT32 iSide = OverlayTextureSide(std::max(w, h) + 2);
    if (w <= 0 || h <= 0 || iSide == 0)
        return nullptr;
    srColorSurface* pSurface = MakeBorderedImage(rect, pPixels, uiPitch, iSide);
    if (!pSurface)
        return nullptr;
    // Held across the call, so that the surface outlasts a failed brush and is freed by the
    // release below; after success the texture keeps it.
    pSurface->addReference();
    float S = float(iSide);
    // Starts inside the border: for a 100 x 60 image in a side of 128 the mapping begins at (1 +
    // bias) / 128 and spans 100 / 128 by 60 / 128.
    float flOrigin = (1.0f + GetTexelBias()) / S;
    float flScaleX = fSquare ? float(w) / SCREEN_W : float(w) / SCREEN_W;
    // A square quad takes its width for both axes, so a 100 x 60 image is stretched to 100 x 100.
    float flScaleY = fSquare ? float(w) / SCREEN_W : float(h) / SCREEN_H;
    dvModelInstance2D* pNode =
        Video2DMakePolygonBrush(pParent, pSurface, flScaleX, flScaleY, flOrigin, flOrigin,
                                float(w) / S, float(h) / S, fBlend);
    pSurface->release();
    if (!pNode)
        return nullptr;
    if (fSquare)
    {
        pNode->setName("Video2DRectToSquarePolygon");
        pNode->m_iSquare = 1;
        pNode->m_usWidth = pNode->m_usHeight = static_cast<UINT16>(iSide);
        SetNodeScreenPosition(pNode, rect.x0, rect.y0, true);
    }
    else
    {
        pNode->setName("Video2DRectToPolygon");
        // Marks the quad with the current frame buffer; MakePolyBrushFromVSurface and
        // CreateOverlayImage overwrite this with OVERLAY_KIND_KEEP.
        pNode->m_ubKind = static_cast<UINT8>(GetFrameBufferIndex());
        PositionOverlayNode(pNode, rect.x0, rect.y0);
    }
    return pNode;
}

// Sets the boxes in a row from left to right: widths of 40 and 60 from x = 100 put them at 100 and
// 140. The start is stored before x is advanced.
void PlaceHelpBoxes(INT32 x, INT32 y)
{
    s_help.x = x;
    s_help.y = y;
    for (dvModelInstance2D* pNode : s_help.nodes)
    {
        SetNodeScreenPosition(pNode, x, y, true);
        x += GetOverlayNodeWidth(pNode);
    }
}
} // namespace

// The smallest side that holds n pixels, doubling from the minimum. 0 means that n is beyond the
// largest texture, and callers treat that as failure or leave the image out.
INT32 OverlayTextureSide(INT32 n)
{
    for (INT32 side = OVERLAY_MIN_TEXTURE; side <= OVERLAY_MAX_TEXTURE; side *= 2)
        if (side >= n)
            return side;
    return 0;
}

// ---- quads -------------------------------------------------------------------------------

dvModelInstance2D* Video2DMakePolygonBrush(srNode* pParent, srColorSurface* pSurface,
                                           float flScaleX, float flScaleY, float u0, float v0,
                                           float du, float dv, bool fBlend)
{
    UINT32 uiShader = fBlend ? QUAD_SHADER_BLENDED : QUAD_SHADER_OPAQUE;
    srTextureMap* pTexture = nullptr;
    if (pSurface)
    {
        pTexture = MakeQuadTexture(pSurface, "Video2DMakePolygonBrush", fBlend);
        if (!pTexture)
            return nullptr;
    }
    else
        uiShader &= ~SHADER_TEXTURED;
    // This reference keeps the texture alive while the mesh is built. Releasing it afterwards
    // leaves the mesh as the holder, or frees the texture if no mesh was made.
    if (pTexture)
        pTexture->addReference();
    dvMeshModel* pMesh = MakeQuadMesh(flScaleX, flScaleY, u0, v0, du, dv, uiShader,
                                      GetBlitRectMaterial(), pTexture, "Video2DMakePolygonBrush");
    if (pTexture)
        pTexture->release();
    if (!pMesh)
        return nullptr;
    dvModelInstance2D* pNode = new (std::nothrow) dvModelInstance2D(pParent);
    if (!pNode)
    {
        delete pMesh;
        return nullptr;
    }
    pNode->SetModel2D(pMesh);
    pNode->setName("Video2DMakePolygonBrush");
    pNode->m_usWidth = static_cast<UINT16>(flScaleX * SCREEN_W);
    pNode->m_usHeight = static_cast<UINT16>(flScaleY * SCREEN_H);
    return pNode;
}

dvModelInstance2D* Video2DRectToPolygon(const VideoRect& rect, const UINT16* pPixels,
                                        UINT32 uiPitch, srNode* pParent, bool fBlend)
{
    return ImageQuad(rect, pPixels, uiPitch, pParent, fBlend, false);
}

dvModelInstance2D* Video2DRectToSquarePolygon(const VideoRect& rect, const UINT16* pPixels,
                                              UINT32 uiPitch, srNode* pParent, bool fBlend)
{
    return ImageQuad(rect, pPixels, uiPitch, pParent, fBlend, true);
}

dvModelInstance2D* MakePolyBrushFromVSurface(INT32 iSurfaceId, const VideoRect* pRect, bool fSquare,
                                             INT32, bool fBlend)
{
    constexpr const char* FAILED = "Failed creation of poly brush from VSurface!";
    VideoSurface* pSurface = nullptr;
    if (!GetVideoSurface(&pSurface, iSurfaceId) || !pSurface)
    {
        DEBUG_MSG(FAILED);
        return nullptr;
    }
    VideoRect rect = pRect ? *pRect : VideoRect{0, 0, pSurface->usWidth, pSurface->usHeight};
    INT32 w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    // A size check first, for its own message; the position is checked below. In a 640-pixel
    // surface x from 600 to 700 passes here, being 100 wide, and is refused there.
    if (w > pSurface->usWidth || h > pSurface->usHeight)
    {
        DEBUG_MSG("Specified rect is larger than surface size!");
        DEBUG_MSG(FAILED);
        return nullptr;
    }
    if (w > OVERLAY_MAX_TEXTURE || h > OVERLAY_MAX_TEXTURE || rect.x0 < 0 || rect.y0 < 0 ||
        rect.x1 > pSurface->usWidth || rect.y1 > pSurface->usHeight)
    {
        DEBUG_MSG(FAILED);
        return nullptr;
    }
    UINT32 uiPitch = 0;
    // From a successful lock to UnlockVideoSurface there must be no return, or the surface would
    // stay locked.
    UINT8* pPixels = LockVideoSurface(iSurfaceId, &uiPitch);
    if (!pPixels)
    {
        DEBUG_MSG(FAILED);
        return nullptr;
    }
    // The surface's own rows, shifted so that the rectangle keeps its place.
    srNode* pParent = fSquare ? static_cast<srNode*>(GetSquareOverlayScene())
                              : static_cast<srNode*>(GetUserOverlayScene());
    // Moved to the origin because MakeBorderedImage clips to 640 x 480 and would cut a rectangle
    // that lies further out in a larger surface.
    VideoRect local = {0, 0, w, h};
    // uiPitch counts bytes and is applied before the cast, x0 counts 16-bit pixels and is applied
    // after it. For (10, 20) and a pitch of 1280 that is 25600 + 20 bytes.
    const UINT16* pOrigin =
        reinterpret_cast<const UINT16*>(pPixels + size_t(rect.y0) * uiPitch) + rect.x0;
    dvModelInstance2D* pNode = ImageQuad(local, pOrigin, uiPitch, pParent, fBlend, fSquare);
    UnlockVideoSurface(iSurfaceId);
    if (!pNode)
    {
        DEBUG_MSG(FAILED);
        return nullptr;
    }
    pNode->m_ubKind = OVERLAY_KIND_KEEP;
    INT32 iSize = fSquare ? std::max(w, h) : 0;
    pNode->m_usWidth = static_cast<UINT16>(fSquare ? iSize : w);
    pNode->m_usHeight = static_cast<UINT16>(fSquare ? iSize : h);
    return pNode;
}

// Shows the whole of an existing texture, or a plain quad when pTexture is null. The node is made
// without a parent, so the caller puts it into a scene, and no reference on pTexture is taken here
// while the mesh is built: that is the caller's to hold.
dvModelInstance2D* MakePolyBrushFromTexture(srTexture* pTexture, float flScaleX, float flScaleY,
                                            bool fBlend, bool fSquare)
{
    INT32 w = 1, h = 1;
    if (pTexture)
        pTexture->getDimensions(w, h);
    float b = GetTexelBias();
    float u0 = w > 0 ? b / float(w) : 0.0f, v0 = h > 0 ? b / float(h) : 0.0f;
    UINT32 uiShader = fBlend ? QUAD_SHADER_BLENDED : QUAD_SHADER_OPAQUE;
    if (!pTexture)
        uiShader &= ~SHADER_TEXTURED;
    dvMeshModel* pMesh = MakeQuadMesh(flScaleX, flScaleY, u0, v0, 1.0f, 1.0f, uiShader,
                                      GetBlitRectMaterial(), pTexture, "MakePolyBrushFromTexture");
    if (!pMesh)
        return nullptr;
    dvModelInstance2D* pNode = new (std::nothrow) dvModelInstance2D();
    if (!pNode)
    {
        delete pMesh;
        return nullptr;
    }
    pNode->SetModel2D(pMesh);
    pNode->setName("MakePolyBrushFromTexture");
    pNode->m_iSquare = fSquare ? 1 : 0;
    pNode->m_usWidth = static_cast<UINT16>(flScaleX * SCREEN_W);
    pNode->m_usHeight = static_cast<UINT16>(flScaleY * SCREEN_H);
    return pNode;
}

// pColour points to four floats, the last being alpha. The node is put into its scene but not
// given a position; that is left to the caller.
dvModelInstance2D* Video2DPolyColored(INT32 iWidth, INT32 iHeight, const float* pColour,
                                      bool fFullScreen)
{
    srScene* pParent = fFullScreen ? GetFullScreenOverlayScene() : GetUserOverlayScene();
    if (!pColour || !pParent)
        return nullptr;
    srMaterial* pMaterial = new (std::nothrow) srMaterial();
    if (!pMaterial)
        return nullptr;
    pMaterial->addReference();
    pMaterial->setName("Video2DPolyColored");
    pMaterial->setDiffuse(pColour[0], pColour[1], pColour[2], pColour[3]);
    pMaterial->setAmbient(0, 0, 0, 0);
    pMaterial->setSpecular(0, 0, 0, 0);
    pMaterial->setShininess(1.0f);
    pMaterial->setMode(1);
    dvMeshModel* pMesh =
        MakeQuadMesh(float(iWidth) / SCREEN_W, float(iHeight) / SCREEN_H, 0, 0, 1, 1,
                     COLOURED_QUAD_SHADER, pMaterial, nullptr, "Video2DPolyColored");
    pMaterial->release();
    if (!pMesh)
        return nullptr;
    dvModelInstance2D* pNode = new (std::nothrow) dvModelInstance2D(pParent);
    if (!pNode)
    {
        delete pMesh;
        return nullptr;
    }
    pNode->SetModel2D(pMesh);
    pNode->setName("Video2DPolyColored");
    pNode->setRotation(0.0, 0.0, 0.0);
    // Bounded before the cast, which would otherwise wrap: 70000 would become 4464 and -1 would
    // become 65535.
    pNode->m_usWidth = static_cast<UINT16>(std::clamp(iWidth, 0, 0xFFFF));
    pNode->m_usHeight = static_cast<UINT16>(std::clamp(iHeight, 0, 0xFFFF));
    pNode->m_ubKind = OVERLAY_KIND_KEEP;
    return pNode;
}

// Makes a dvModelInstance without a parent or a pixel size; the caller adds it to a scene and
// places it.
dvModelInstance* VideoMakePoster(srColorSurface* pSurface, float flScaleX, float flScaleY,
                                 bool fAlpha)
{
    if (!pSurface)
        return nullptr;
    srTextureMap* pTexture = new (std::nothrow) srTextureMap(pSurface);
    if (!pTexture)
        return nullptr;
    pTexture->addReference();
    pTexture->setName("VideoMakePoster");
    pTexture->setMipmapBias(POSTER_MIPMAP_BIAS);
    pTexture->setWrapMode(SR_WRAP_CLAMP, SR_WRAP_CLAMP);
    pTexture->enableHint(fAlpha ? SR_TEXHINT_ALPHA8 : SR_TEXHINT_COLOR16);
    float b = GetTexelBias();
    float u0 = b / float(std::max(pSurface->getWidth(), 1));
    float v0 = b / float(std::max(pSurface->getHeight(), 1));
    // Insets the mapping equally on both sides. With a bias of 0.5 and a width of 128, u0 is
    // 0.0039 and u runs from 0.0039 to 0.9961.
    dvMeshModel* pMesh =
        MakeQuadMesh(flScaleX, flScaleY, u0, v0, 1.0f - 2.0f * u0, 1.0f - 2.0f * v0,
                     fAlpha ? QUAD_SHADER_BLENDED : QUAD_SHADER_OPAQUE, GetBlitRectMaterial(),
                     pTexture, "VideoMakePoster");
    pTexture->release();
    if (!pMesh)
        return nullptr;
    if (fAlpha)
        pMesh->setCullFlags(SR_CULL_SEE_THROUGH);
    dvModelInstance* pNode = new (std::nothrow) dvModelInstance();
    if (!pNode)
    {
        delete pMesh;
        return nullptr;
    }
    pNode->setModel(pMesh);
    pNode->setName("VideoMakePoster");
    pNode->setFlag(4);
    return pNode;
}

// ---- placing nodes ------------------------------------------------------------------------

void SetNodeScreenPosition(dvModelInstance2D* pNode, INT32 x, INT32 y, bool fSnap)
{
    if (!pNode)
        return;
    double fx = double(x) / SCREEN_W, fy = double(y) / SCREEN_H;
    if (fSnap)
    {
        // Snapping rounds down to a whole device pixel: on a device 1024 wide x = 101 is 161.6 and
        // becomes 161. Without a device 640 x 480 stands in.
        srGERD* pDevice = GetRenderDevice();
        double dw = pDevice ? pDevice->getWidth() : SCREEN_W;
        double dh = pDevice ? pDevice->getHeight() : SCREEN_H;
        fx = std::floor(fx * dw) / dw;
        fy = std::floor(fy * dh) / dh;
    }
    double w = double(GetOverlayNodeWidth(pNode)) / SCREEN_W;
    double h = double(GetOverlayNodeHeight(pNode)) / SCREEN_H;
    // The location is the centre, with y upwards. A 64 x 48 node at (320, 240) goes to X = 0.55
    // and Y = 0.45, or Y = 0.3375 in the square scene, whose top is at 0.75.
    double X = fx + w / 2.0;
    double Y = pNode->m_iSquare ? SQUARE_TOP - (fy + h / 2.0) * SQUARE_TOP : 1.0 - (fy + h / 2.0);
    pNode->setLocation(X, Y, OVERLAY_Z);
    // The position asked for is kept, not the snapped one.
    pNode->m_usX = static_cast<UINT16>(x);
    pNode->m_usY = static_cast<UINT16>(y);
}

void PositionOverlayNode(dvModelInstance2D* pNode, INT32 x, INT32 y)
{
    SetNodeScreenPosition(pNode, x, y, false);
}

void ReleaseOverlayNode(srNode* pNode)
{
    if (pNode)
        pNode->release();
}

void HideNode(srNode* pNode)
{
    if (pNode)
        pNode->setFlag(SR_NODE_HIDDEN);
}

// Both flags change together, so showing a node also clears a SR_NODE_NO_CHILDREN that was set
// elsewhere.
void SetNodeTreeHidden(srNode* pNode, bool fHidden)
{
    if (pNode == nullptr)
        return;
    if (fHidden)
    {
        pNode->setFlag(SR_NODE_HIDDEN);
        pNode->setFlag(SR_NODE_NO_CHILDREN);
    }
    else
    {
        pNode->clearFlag(SR_NODE_HIDDEN);
        pNode->clearFlag(SR_NODE_NO_CHILDREN);
    }
}

// Turns about z alone and sets the other two angles to 0; 90 degrees are 1.5708 radians.
void SetNodeRotationDegrees(srNode* pNode, INT32 iDegrees)
{
    if (pNode)
        pNode->setRotation(0.0, 0.0, double(iDegrees) * DEGREES_TO_RADIANS);
}

void SetOverlayNodeKind(dvModelInstance2D* pNode, UINT8 ubKind)
{
    if (pNode)
        pNode->m_ubKind = ubKind;
}

void SetOverlayNodeOverInterface(dvModelInstance2D* pNode, bool fOver)
{
    // The frame buffer's quads are held back to the end of their scene and
    // drawn over what is there; a quad of a later scene drawn the same way
    // lies over them.
    constexpr float kOverInterfaceDepth = -1.0f;
    if (pNode == nullptr)
        return;
    // A node without a model, or with one that is no srMeshModel, is left as it is.
    if (auto* pMesh = dynamic_cast<srMeshModel*>(pNode->getModel()))
        pMesh->setDepthValue(fOver ? kOverInterfaceDepth : 0.0f);
}

// ---- the help box -------------------------------------------------------------------------

void CreateOverlayImage(const char16_t* wzText)
{
    // One box at a time: a second call does nothing until FlushOverlayNodeList has run.
    if (!s_help.nodes.empty() || !wzText)
        return;
    srColorSurface surface(HELP_SURFACE_SIDE, HELP_SURFACE_SIDE, PIXEL_TYPE_ARGB1555);
    if (!surface.isValid())
        return;
    INT32 iFont = GetCurrentFont();
    INT32 iLabelWidth = 0, iLines = 0;
    InterfaceServices& interface = GetInterfaceServices();
    if (!interface.LabelMeasure(wzText, HELP_LABEL_SIDE, HELP_LABEL_SIDE, iFont, &iLabelWidth,
                                &iLines))
        return;
    // Room for the text and the frame: a label 60 wide with 2 lines of height 10 gives 64 x 22.
    // The lower bound of 2 keeps opposite frame lines on different pixels, the upper one keeps
    // them on the surface.
    INT32 w = std::clamp(iLabelWidth + 4, 2, HELP_SURFACE_SIDE);
    INT32 h = std::clamp(iLines * INT32(GetFontHeight(iFont)) + 2, 2, HELP_SURFACE_SIDE);
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x)
            surface.setPixel(x, y, OPAQUE_BLACK);
    interface.LabelRenderText(wzText, HELP_LABEL_SIDE, HELP_LABEL_SIDE, iFont,
                              static_cast<UINT8*>(surface.lock()),
                              static_cast<UINT32>(surface.getPitch()), 1, 1);
    surface.unlock();
    // Drawn after the text, so that nothing of it covers the frame.
    for (INT32 x = 0; x < w; ++x)
    {
        surface.setPixel(x, 0, HELP_FRAME_ARGB);
        surface.setPixel(x, h - 1, HELP_FRAME_ARGB);
    }
    for (INT32 y = 0; y < h; ++y)
    {
        surface.setPixel(0, y, HELP_FRAME_ARGB);
        surface.setPixel(w - 1, y, HELP_FRAME_ARGB);
    }
    // The box as an image quad of the surface's pixels in the frame buffer's format.
    std::vector<UINT16> pixels(size_t(HELP_SURFACE_SIDE) * HELP_SURFACE_SIDE);
    // A surface over the memory of pixels, so the copy below converts the format and fills the
    // vector; pixels must outlive it. The pitch is 254 * 2 = 508 bytes.
    srColorSurface converted(HELP_SURFACE_SIDE, HELP_SURFACE_SIDE, GetPixelFormatCode(),
                             pixels.data(), HELP_SURFACE_SIDE * 2);
    srRect whole = {0, 0, w, h};
    converted.copyRect(surface, whole, 0, 0);
    VideoRect rect = {0, 0, w, h};
    dvModelInstance2D* pNode =
        ImageQuad(rect, pixels.data(), HELP_SURFACE_SIDE * 2, GetMouseCursorScene(), true, false);
    if (!pNode)
        return;
    pNode->m_ubKind = OVERLAY_KIND_KEEP;
    s_help.nodes.push_back(pNode);
    INT32 cx = 0, cy = 0, hx = 0, hy = 0;
    GetCursorState(&cx, &cy, &hx, &hy);
    // The bottom of the box is level with the top of the cursor image: cy = 200 and h = 22 put it
    // at 178.
    PlaceHelpBoxes(cx, cy - h);
}

void SetNodeListOffset(INT32 x, INT32 y)
{
    PlaceHelpBoxes(x, y);
}

// Has to run before ReleaseMouseCursorNode, because the nodes go with the cursor scene and the
// pointers here would then be stale. Clearing the list lets CreateOverlayImage make a new box.
void FlushOverlayNodeList()
{
    for (dvModelInstance2D* pNode : s_help.nodes)
        pNode->release();
    s_help.nodes.clear();
}

bool HasOverlayImage()
{
    return !s_help.nodes.empty();
}

void GetOverlayImageSize(INT32* piWidth, INT32* piHeight)
{
    INT32 w = 0, h = 0;
    for (dvModelInstance2D* pNode : s_help.nodes)
    {
        w += GetOverlayNodeWidth(pNode);
        h = std::max(h, GetOverlayNodeHeight(pNode));
    }
    if (piWidth)
        *piWidth = w;
    if (piHeight)
        *piHeight = h;
}

INT32 GetOverlayNodeCount()
{
    return static_cast<INT32>(s_help.nodes.size());
}

dvModelInstance2D* GetOverlayListNode(INT32 iIndex)
{
    return iIndex >= 0 && iIndex < GetOverlayNodeCount() ? s_help.nodes[size_t(iIndex)] : nullptr;
}

// ---- video objects ---------------------------------------------------------------------------

bool BlitVideoObjectFrame(VideoObject* pObject, UINT16 usFrame, srColorSurface* pSurface, INT32 x,
                          INT32 y)
{
    // The blitter is given 16-bit surfaces only, so other pixel sizes are refused before locking.
    if (!pObject || !pSurface || !pSurface->isValid() ||
        srGetPixelSize(pSurface->getPixelType()) != 2)
        return false;
    UINT8* pPixels = static_cast<UINT8*>(pSurface->lock());
    if (!pPixels)
        return false;
    ClipRect bounds = {0, 0, pSurface->getWidth(), pSurface->getHeight()};
    bool fDrawn = BltVideoObjectToBufferIn(pPixels, static_cast<UINT32>(pSurface->getPitch()),
                                           pObject, usFrame, x, y, VOBJ_BLT_TRANSPARENT, bounds);
    pSurface->unlock();
    pSurface->touch();
    return fDrawn;
}

// Frames that cannot be read, drawn or fitted are skipped, and the later ones move up: of frames 3
// to 7 with 5 too large, frame 6 ends at index 2. The result may therefore be empty, while null
// means that no animation could be started.
dvTextureAnim* VideoVObjecttoTextureAnim(VideoObject* pObject, INT32 iFirstFrame, INT32 iFrameCount,
                                         bool fAlpha)
{
    if (!VideoObjectsInitialized() || !pObject)
        return nullptr;
    dvTextureAnim* pAnim = new (std::nothrow) dvTextureAnim();
    if (!pAnim)
        return nullptr;
    pAnim->setName("VideoVObjecttoTextureAnim");
    pAnim->setMipmapBias(POSTER_MIPMAP_BIAS);
    for (INT32 i = iFirstFrame; i < iFirstFrame + iFrameCount; ++i)
    {
        ImageFrame frame{};
        // The range is checked before i is cut down to 16 bits, where 65536 would come out as
        // frame 0.
        if (i < 0 || i > 0xFFFF || !GetVideoObjectFrameInfo(pObject, &frame, UINT16(i)))
            continue;
        // Frames larger than the largest texture have no side: left out.
        INT32 iSide = OverlayTextureSide(std::max<INT32>(frame.usWidth, frame.usHeight));
        if (iSide == 0)
            continue;
        srColorSurface* pSurface = new (std::nothrow)
            srColorSurface(iSide, iSide, fAlpha ? PIXEL_TYPE_ARGB1555 : PIXEL_TYPE_XRGB1555);
        if (!pSurface || !pSurface->isValid())
        {
            delete pSurface;
            continue;
        }
        pSurface->addReference();
        pSurface->setName("VideoVObjecttoTextureAnim:srColorSurface");
        pSurface->clear(0);
        if (BlitVideoObjectFrame(pObject, UINT16(i), pSurface, 0, 0))
        {
            srTextureMap* pTexture = new (std::nothrow) srTextureMap(pSurface);
            if (pTexture)
            {
                pTexture->setName("VideoVObjecttoTextureAnim");
                pTexture->setMipmapBias(POSTER_MIPMAP_BIAS);
                pTexture->setCorrection(SR_CORRECTION_NONE);
                pTexture->setWrapMode(SR_WRAP_CLAMP, SR_WRAP_CLAMP);
                pTexture->setMagFilter(SR_FILTER_NEAREST);
                pTexture->setMinFilter(SR_FILTER_NEAREST);
                pTexture->enableHint(SR_TEXHINT_EXACT);
                pTexture->setMipmap(SR_MIPMAP_NONE);
                pTexture->enableHint(fAlpha ? SR_TEXHINT_ALPHA8 : SR_TEXHINT_COLOR16);
                pAnim->AddFrame(pTexture);
            }
        }
        // The texture, if one was made, keeps the surface; otherwise this frees it.
        pSurface->release();
    }
    return pAnim;
}
