/*
 * Turns the automap's icon files and the items' cursor pictures into 16-bit pixel arrays and draws
 * them, scaled and clipped, into the frame buffer. AutomapLoadIcons fills a fixed array with one
 * picture for each icon kind, while item pictures are made on first use and cached by item number.
 * Both caches stay until AutomapFreeIcons. The two draw calls turn a scale factor into a pixel
 * size and pass it to AutomapDrawPicture, which locks the frame buffer itself, so the caller must
 * not hold that lock.
 */
#include "screens/AutomapIcons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/ImageFile.h"
#include "platform/VideoSurface.h"
#include "render/dvTextureFile.h"
#include "screens/AutomapScreen.h"
#include "sr/srColorSurface.h"
#include "ui/VideoObjectManager.h"

namespace
{
// Indexed by AutomapIconKind, so the order must follow the enum: party, friendly, neutral,
// hostile, text.
constexpr const char* kAutomapIconFiles[AUTOMAP_ICON_KINDS] = {
    "Data\\Automap\\map_partymarker_a.tga",    "Data\\Automap\\map_monsterfriendly_a.tga",
    "Data\\Automap\\map_monsterneutral_a.tga", "Data\\Automap\\map_monsterhostile_a.tga",
    "Data\\Automap\\map_textmarker_a.tga",
};
// A 2D icon's size is its picture's size over the 640 x 480 virtual screen;
// the party marker's over 640 both ways.
constexpr float kAutomapVirtualWidth = 640.0f;
constexpr float kAutomapVirtualHeight = 480.0f;
// The scale is 0.44 / (span * 0.00004): a span of 11000 units gives 1.0, and 22000 gives 0.5.
constexpr float kAutomapScaleNumerator = 0.44f;
constexpr float kAutomapScalePerUnit = 0.00004f;
constexpr UINT32 kAutomapOpaqueAlpha = 0x80;
constexpr INT32 kAutomapItemSide = 64;
constexpr UINT16 kAutomapSquareColour = 0xFFFF;

// A picture in the frame buffer's pixel layout, with the pixels that show.
struct AutomapIconPicture
{
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    std::vector<UINT16> pixels;
    // Parallel to pixels, one entry for each pixel; 0 leaves the frame buffer untouched there.
    std::vector<UINT8> shows;
    bool Made() const { return iWidth > 0 && iHeight > 0; }
};

std::array<AutomapIconPicture, AUTOMAP_ICON_KINDS> s_automapIcons;
bool s_fAutomapIconsLoaded = false;
// Holds unmade pictures too, so an item whose picture failed is not tried again until
// AutomapFreeIcons.
std::map<INT32, AutomapIconPicture> s_automapItemIcons;

// Returns an unmade picture (0 x 0) when the texture or its image cannot be had; callers test
// Made().
AutomapIconPicture AutomapPictureFromTexture(const char* zFile)
{
    AutomapIconPicture picture;
    dvTextureFile* pTexture = ConstructFileTexture(zFile, false);
    if (pTexture == nullptr)
        return picture;
    // This reference keeps the texture alive while its pixels are copied and is given back by the
    // release below. The result holds its own copy.
    pTexture->addReference();
    pTexture->LoadTextureSurface();
    if (const srColorSurface* pImage = pTexture->GetImage();
        pImage != nullptr && pImage->isValid() && pImage->getWidth() > 0 && pImage->getHeight() > 0)
    {
        picture.iWidth = pImage->getWidth();
        picture.iHeight = pImage->getHeight();
        const size_t uiCount = static_cast<size_t>(picture.iWidth) * picture.iHeight;
        picture.pixels.resize(uiCount);
        picture.shows.resize(uiCount);
        for (INT32 y = 0; y < picture.iHeight; ++y)
            for (INT32 x = 0; x < picture.iWidth; ++x)
            {
                const UINT32 argb = pImage->getPixel(x, y);
                const size_t i = static_cast<size_t>(y) * picture.iWidth + x;
                picture.pixels[i] =
                    RGBToPixel(MakeRGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
                // Alpha is reduced to show or not show: 0x80 and above draws the pixel solid, 0x7F
                // and below drops it. There is no blending.
                picture.shows[i] = (argb >> 24) >= kAutomapOpaqueAlpha ? 1 : 0;
            }
    }
    pTexture->release();
    return picture;
}

// The item's cursor picture drawn centred into a square cleared to 0; the
// pixels left at 0 do not show.
AutomapIconPicture AutomapPictureOfItem(INT32 iItemNo)
{
    AutomapIconPicture picture;
    const INT32 iImage = GetItemCursorImage(iItemNo);
    INT32 iWidth = 0, iHeight = 0;
    if (iImage <= 0 || !GetVideoObjectSize(iImage, 0, 0, &iWidth, &iHeight))
        return picture;
    VideoSurfaceDesc desc{};
    desc.usWidth = kAutomapItemSide;
    desc.usHeight = kAutomapItemSide;
    desc.ubBitDepth = 16;
    INT32 iSurface = -1;
    if (!AddVideoSurface(&desc, &iSurface))
        return picture;
    ColorFillVideoSurface(iSurface, 0, 0, kAutomapItemSide, kAutomapItemSide, 0);
    // A 32 x 48 cursor picture lands at (16, 8) in the 64 x 64 square.
    BltVideoObject(iSurface, iImage, 0, 0, (kAutomapItemSide - iWidth) / 2,
                   (kAutomapItemSide - iHeight) / 2, BLT_TRANSPARENT, 0);
    UINT32 uiPitch = 0;
    // If the lock fails the picture stays unmade, but the surface is still deleted below.
    if (const UINT8* pBytes = LockVideoSurface(iSurface, &uiPitch))
    {
        picture.iWidth = picture.iHeight = kAutomapItemSide;
        picture.pixels.resize(static_cast<size_t>(kAutomapItemSide) * kAutomapItemSide);
        picture.shows.resize(picture.pixels.size());
        for (INT32 y = 0; y < kAutomapItemSide; ++y)
        {
            // The pitch counts bytes, so the row offset is added before the cast to 16-bit pixels.
            const auto* pRow = reinterpret_cast<const UINT16*>(pBytes + y * uiPitch);
            for (INT32 x = 0; x < kAutomapItemSide; ++x)
            {
                const size_t i = static_cast<size_t>(y) * kAutomapItemSide + x;
                picture.pixels[i] = pRow[x];
                picture.shows[i] = pRow[x] != 0 ? 1 : 0;
            }
        }
        UnlockVideoSurface(iSurface);
    }
    DeleteVideoSurface(iSurface);
    return picture;
}

// The picture scaled (nearest pixel) to w x h, centred at (x, y), cut to
// the map's view.
void AutomapDrawPicture(const AutomapIconPicture& picture, INT32 x, INT32 y, INT32 w, INT32 h,
                        INT32* pBox)
{
    const INT32 iLeft = x - w / 2, iTop = y - h / 2;
    // The box is the full, unclipped one, and it is filled in even when nothing of the picture
    // falls inside the view.
    if (pBox != nullptr)
    {
        pBox[0] = iLeft;
        pBox[1] = iTop;
        pBox[2] = iLeft + w;
        pBox[3] = iTop + h;
    }
    const INT32 x0 = std::max(iLeft, AUTOMAP_VIEW_LEFT),
                x1 = std::min(iLeft + w, AUTOMAP_VIEW_RIGHT);
    const INT32 y0 = std::max(iTop, AUTOMAP_VIEW_TOP), y1 = std::min(iTop + h, AUTOMAP_VIEW_BOTTOM);
    if (x0 >= x1 || y0 >= y1)
        return;
    UINT32 uiPitch = 0;
    UINT8* pBytes = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    if (pBytes == nullptr)
        return;
    for (INT32 py = y0; py < y1; ++py)
    {
        auto* pRow = reinterpret_cast<UINT16*>(pBytes + py * uiPitch);
        // py - iTop runs from 0 to h - 1, so the source row stays below iHeight: with 32 rows
        // drawn 16 high, row 5 reads source row 10. h must not be 0, which AutomapScaledSide
        // ensures.
        const INT32 sy = picture.Made() ? (py - iTop) * picture.iHeight / h : 0;
        for (INT32 px = x0; px < x1; ++px)
        {
            if (!picture.Made())
            {
                pRow[px] = kAutomapSquareColour;
                continue;
            }
            const INT32 sx = (px - iLeft) * picture.iWidth / w;
            const size_t i = static_cast<size_t>(sy) * picture.iWidth + sx;
            if (picture.shows[i])
                pRow[px] = picture.pixels[i];
        }
    }
    UnlockVideoSurface(FRAME_BUFFER);
}

// Rounds to the nearest pixel and returns at least 1, so a far zoomed-out icon stays visible and
// AutomapDrawPicture does not divide by 0. For example, 32 at scale 0.22 gives 7.
INT32 AutomapScaledSide(INT32 iPixels, float flScale)
{
    return std::max(1, static_cast<INT32>(std::lround(static_cast<float>(iPixels) * flScale)));
}
} // namespace

void AutomapLoadIcons()
{
    if (s_fAutomapIconsLoaded)
        return;
    for (INT32 k = 0; k < AUTOMAP_ICON_KINDS; ++k)
        s_automapIcons[static_cast<size_t>(k)] = AutomapPictureFromTexture(kAutomapIconFiles[k]);
    // Set even when some pictures failed, so they are not retried until AutomapFreeIcons clears
    // the flag.
    s_fAutomapIconsLoaded = true;
}

void AutomapFreeIcons()
{
    for (AutomapIconPicture& picture : s_automapIcons)
        picture = AutomapIconPicture{};
    s_automapItemIcons.clear();
    s_fAutomapIconsLoaded = false;
}

bool AutomapIconLoaded(AutomapIconKind kind)
{
    return kind >= 0 && kind < AUTOMAP_ICON_KINDS &&
           s_automapIcons[static_cast<size_t>(kind)].Made();
}

float AutomapIconScale(float flViewSpan)
{
    return flViewSpan > 0.0f ? kAutomapScaleNumerator / (flViewSpan * kAutomapScalePerUnit) : 1.0f;
}

// Attitude 0 is neutral, 1 hostile and 2 friendly; for a larger value *pKind is left as it was.
bool AutomapMonsterIconKind(UINT8 ubAttitude, AutomapIconKind* pKind)
{
    constexpr AutomapIconKind kByAttitude[] = {AUTOMAP_ICON_NEUTRAL, AUTOMAP_ICON_HOSTILE,
                                               AUTOMAP_ICON_FRIENDLY};
    if (ubAttitude >= std::size(kByAttitude))
        return false;
    *pKind = kByAttitude[ubAttitude];
    return true;
}

void AutomapDrawIcon(AutomapIconKind kind, INT32 x, INT32 y, float flScale, INT32* pBox)
{
    if (kind < 0 || kind >= AUTOMAP_ICON_KINDS)
        return;
    const AutomapIconPicture& picture = s_automapIcons[static_cast<size_t>(kind)];
    // Without its picture an icon is a small square of the picture's size.
    const INT32 iWidth = picture.Made() ? picture.iWidth : 8;
    const INT32 iHeight = picture.Made() ? picture.iHeight : 8;
    // The party marker's height is multiplied by 480 / 640 = 0.75: a 64 x 64 picture is drawn as
    // 64 x 48 at scale 1. Without a picture it becomes 8 x 6.
    const float flHeightOver =
        kind == AUTOMAP_ICON_PARTY ? kAutomapVirtualHeight / kAutomapVirtualWidth : 1.0f;
    AutomapDrawPicture(
        picture, x, y, AutomapScaledSide(iWidth, flScale),
        AutomapScaledSide(static_cast<INT32>(std::lround(iHeight * flHeightOver)), flScale), pBox);
}

void AutomapDrawItemIcon(INT32 iItemNo, INT32 x, INT32 y, float flScale)
{
    auto it = s_automapItemIcons.find(iItemNo);
    if (it == s_automapItemIcons.end())
        it = s_automapItemIcons.emplace(iItemNo, AutomapPictureOfItem(iItemNo)).first;
    // Unlike the other icons, an item without a picture draws nothing rather than a plain square.
    if (!it->second.Made())
        return;
    AutomapDrawPicture(it->second, x, y, AutomapScaledSide(kAutomapItemSide, flScale),
                       AutomapScaledSide(kAutomapItemSide, flScale), nullptr);
}
