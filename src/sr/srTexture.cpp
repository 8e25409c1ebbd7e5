/*
 * Implements what textures have in common, the surface-backed srTextureMap, and the fetch that
 * turns a texture into mipmap surfaces for a device. A texture has its own frame handle; changing
 * the image invalidates it, and the news goes to a listener or waits in a set until taken.
 * srFetchTextureImage checks the handle, prepares the image if flagged, reads size and parameters,
 * then makes the targets that getMipmapData fills. The handle counter, listener and set are shared
 * by all textures and have no lock, so callers must not use them from several threads at once.
 */
#include "sr/srTexture.h"

#include <algorithm>
#include <unordered_set>

namespace
{
UINT32 s_uiLastFrameHandle = 0;
void (*s_pfnHandleListener)(UINT32) = nullptr;

std::unordered_set<UINT32>& InvalidatedHandles()
{
    static std::unordered_set<UINT32> handles;
    return handles;
}
} // namespace

UINT32 srTexture::getNewFrameHandle()
{
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped because 0 means there is nothing
    // to draw.
    if (++s_uiLastFrameHandle == 0)
        ++s_uiLastFrameHandle;
    return s_uiLastFrameHandle;
}

void srTexture::invalidateFrameHandle(UINT32 handle)
{
    if (handle == 0)
        return;
    // Without a listener the handle waits in the set, where repeated invalidations of one handle
    // collapse into a single entry.
    if (s_pfnHandleListener)
        s_pfnHandleListener(handle);
    else
        InvalidatedHandles().insert(handle);
}

void srTexture::setFrameHandleListener(void (*listener)(UINT32 handle))
{
    s_pfnHandleListener = listener;
    // Waiting handles are dropped, not replayed to the new listener. Passing null keeps the set
    // and returns to collecting.
    if (listener)
        InvalidatedHandles().clear();
}

bool srTexture::takeFrameHandleInvalidation(UINT32 handle)
{
    // The erase returns 1 the first time and 0 afterwards, so asking also clears the mark.
    return InvalidatedHandles().erase(handle) != 0;
}

srTexture::srTexture() : m_uiFrameHandle(getNewFrameHandle()), m_pFilter(srBoxFilter::sGet()) {}

// The copy gets a handle of its own; the assignment then fills the rest, including m_pFilter,
// which has no value until that point.
srTexture::srTexture(const srTexture& other)
    : srClassSupport(other), m_uiFrameHandle(getNewFrameHandle())
{
    *this = other;
}

srTexture& srTexture::operator=(const srTexture& other)
{
    if (this == &other)
        return *this;
    srClassSupport::operator=(other);
    // The frame handle stays: it names this texture's own image on the device.
    m_uiFlags = other.m_uiFlags;
    m_iWidth = other.m_iWidth;
    m_iHeight = other.m_iHeight;
    m_iPriority = other.m_iPriority;
    m_parms = other.m_parms;
    m_sourceDesc = other.m_sourceDesc;
    m_pFilter = other.m_pFilter;
    return *this;
}

srTexture::~srTexture()
{
    invalidateFrameHandle(m_uiFrameHandle);
}

UINT32 srTexture::getTextureFrameHandle()
{
    return (m_uiFlags & SR_TEXTURE_FAILED) ? 0 : m_uiFrameHandle;
}

void srTexture::getDimensions(INT32& width, INT32& height) const
{
    width = m_iWidth;
    height = m_iHeight;
}

void srTexture::setDimensions(INT32 width, INT32 height)
{
    m_iWidth = width;
    m_iHeight = height;
}

void srTexture::setWrapMode(INT32 s, INT32 t)
{
    m_parms.iWrapS = s;
    m_parms.iWrapT = t;
}

void srTexture::enableHint(INT32 hint)
{
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such hints
    // are ignored.
    if (hint >= 0 && hint < 32)
        m_parms.uiHints |= 1u << hint;
}

void srTexture::disableHint(INT32 hint)
{
    if (hint >= 0 && hint < 32)
        m_parms.uiHints &= ~(1u << hint);
}

bool srTexture::isHintEnabled(INT32 hint) const
{
    return hint >= 0 && hint < 32 && (m_parms.uiHints & (1u << hint));
}

void srTexture::getTextureParms(srTextureParms& parms) const
{
    parms = m_parms;
}

void srTexture::setupDefaultValuesFromSurface(const srColorSurface& surface)
{
    m_sourceDesc = surface.getDescription();
    setDimensions(surface.getWidth(), surface.getHeight());
}

void srTexture::fillMipmapChain(srColorSurface* image, srMipmapRequest& request)
{
    if (!image || !image->isValid())
        return;
    INT32 first = std::max(request.iFirstLevel, 0);
    // Keeps the index inside apTargets, whose last slot is 15.
    INT32 last = std::min(request.iLastLevel, SR_MAX_MIPMAP_LEVELS - 1);
    if (first > last || !request.apTargets[first])
        return;
    // With targets of 64, 32 and 16 pixels, the 16-pixel level is scaled from the 32-pixel one,
    // not from the image, so each step stays a small reduction.
    srColorSurface* previous = image;
    for (INT32 level = first; level <= last; ++level)
    {
        srColorSurface* target = request.apTargets[level];
        if (!target || !previous)
        {
            previous = nullptr; // a level after a missing one has nothing to come from
            continue;
        }
        target->setFilter(srBoxFilter::sGet());
        target->copyScaled(*previous);
        previous = target;
    }
}

void srTexture::getMipmapData(srMipmapRequest& request)
{
    fillMipmapChain(getSourceSurface(), request);
}

void srTexture::getMipmapLevelPartial(srPartialRequest& request)
{
    srColorSurface* image = getSourceSurface();
    // The source image holds level 0 only; a request for another level leaves its target
    // untouched.
    if (!image || !request.pTarget || request.iLevel != 0)
        return;
    // The part lands at the same coordinates it has in the source, so the target is addressed as a
    // whole level, not as a tile of the part's size.
    request.pTarget->copyRect(*image, {request.x, request.y, request.iRight, request.iBottom},
                              request.x, request.y);
}

// ---------------------------------------------------------------------------

srTextureMap::srTextureMap() = default;

srTextureMap::srTextureMap(srColorSurface* surface)
{
    setSurface(surface);
}

srTextureMap::~srTextureMap()
{
    srReleaseRef(m_pSurface);
}

void srTextureMap::setSurface(srColorSurface* surface)
{
    srAssignRef(m_pSurface, surface);
    // Uses the own handle because getTextureFrameHandle gives 0 for a missing or invalid surface,
    // and invalidating 0 does nothing.
    invalidateFrameHandle(getOwnFrameHandle());
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
    clearFlags(SR_TEXTURE_FAILED);
    if (m_pSurface)
    {
        setupDefaultValuesFromSurface(*m_pSurface);
        // Without this, the next getTextureFrameHandle could take the new surface's count for a
        // change and invalidate again.
        m_uiSeenChanges = m_pSurface->getChangeCount();
    }
}

void srTextureMap::copyFields(const srTextureMap& source)
{
    // Shares the surface instead of copying pixels. This texture keeps its own handle, so the
    // device holds a separate image for it.
    setSurface(source.m_pSurface);
}

UINT32 srTextureMap::getTextureFrameHandle()
{
    if (!m_pSurface || !m_pSurface->isValid())
        return 0;
    // A surface drawn into since the last upload must reach the device again.
    if (m_pSurface->getChangeCount() != m_uiSeenChanges)
    {
        // Remembering the count reports a change once, however often the handle is asked for.
        m_uiSeenChanges = m_pSurface->getChangeCount();
        invalidateFrameHandle(getOwnFrameHandle());
    }
    return srTexture::getTextureFrameHandle();
}

void srTextureMap::unloadImage()
{
    invalidateFrameHandle(getOwnFrameHandle());
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
}

void srTextureMap::prepareImage()
{
    if (!(getFlags() & SR_TEXTURE_NEEDS_PREPARE))
        return;
    clearFlags(SR_TEXTURE_NEEDS_PREPARE);
    // The surface stays referenced through unloadImage, so only the size and description need
    // refreshing.
    if (m_pSurface)
        setupDefaultValuesFromSurface(*m_pSurface);
}

// ---------------------------------------------------------------------------
// Upload protocol

srTextureImage::~srTextureImage()
{
    clear();
}

void srTextureImage::clear()
{
    // Walks all slots, not just iLevelCount, because a fetch that fails midway has filled some
    // while the count is still 0.
    for (srColorSurface*& level : apLevels)
        srReleaseRef(level);
    iLevelCount = 0;
    iPixelType = 0;
}

INT32 srGetTextureStorageType(const srTexture& texture)
{
    if (texture.isHintEnabled(SR_TEXHINT_ALPHA8))
        return SR_PIXEL_ARGB8888;
    if (texture.isHintEnabled(SR_TEXHINT_COLOR16))
        return SR_PIXEL_ARGB1555;
    return SR_PIXEL_ARGB8888;
}

bool srFetchTextureImage(srTexture& texture, INT32 reduction, INT32 deviceMipmapDefault,
                         srTextureImage& image)
{
    image.clear();
    if (texture.getTextureFrameHandle() == 0)
        return false;
    if (texture.getFlags() & SR_TEXTURE_NEEDS_PREPARE)
        texture.prepareImage();
    // Asked again because prepareImage can change the answer, for instance by setting
    // SR_TEXTURE_FAILED.
    if (texture.getTextureFrameHandle() == 0)
        return false;

    INT32 width = 0, height = 0;
    texture.getDimensions(width, height);
    if (width <= 0 || height <= 0)
        return false;
    if (texture.isHintEnabled(SR_TEXHINT_EXACT))
        reduction = 0;
    // Each step drops one top level: 256 x 64 with reduction 2 becomes 64 x 16. It stops early at
    // 1 x 1.
    for (; reduction > 0 && (width > 1 || height > 1); --reduction)
    {
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    srTextureParms parms;
    texture.getTextureParms(parms);
    INT32 mipmap = parms.iMipmap == SR_MIPMAP_DEFAULT ? deviceMipmapDefault : parms.iMipmap;
    INT32 levels = 1;
    // Counts halvings until both sides are 1: 64 x 16 gives 7 levels, the last ones 4 x 1, 2 x 1
    // and 1 x 1.
    if (mipmap != SR_MIPMAP_NONE)
        for (INT32 w = width, h = height; (w > 1 || h > 1) && levels < SR_MAX_MIPMAP_LEVELS;
             ++levels)
        {
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }

    image.iPixelType = srGetTextureStorageType(texture);
    srMipmapRequest request;
    request.iFirstLevel = 0;
    request.iLastLevel = levels - 1;
    for (INT32 level = 0; level < levels; ++level)
    {
        auto* target = new (std::nothrow) srColorSurface(width, height, image.iPixelType);
        if (!target || !target->isValid())
        {
            // This surface has no reference yet and is deleted directly; clear then releases the
            // levels made before it.
            delete target;
            image.clear();
            return false;
        }
        // The image holds this reference until clear; the request only borrows the pointer for the
        // call to getMipmapData.
        target->addReference();
        image.apLevels[level] = target;
        request.apTargets[level] = target;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    image.iLevelCount = levels;
    texture.getMipmapData(request);
    return true;
}
