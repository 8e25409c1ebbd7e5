/*
 * Loads a texture's image from its file on demand and hands it to the renderer as a mipmap chain.
 * An upload or prepareImage triggers LoadTextureSurface, and the image is dropped after the upload
 * unless the keep bit is set. SR_TEXTURE_NEEDS_PREPARE and SR_TEXTURE_FAILED steer this cycle, so
 * the order in which they are set and cleared matters.
 */
#include "render/dvTextureFile.h"

#include <new>

#include "sr/srCore.h"
#include "sr/srSurfaceIO.h"

namespace
{
dvTextureFileDestroyHook s_pfnDestroyHook = nullptr;

// A std::string must not be built from a null pointer, so null becomes the empty name, which
// LoadTextureSurface treats as nothing to load.
std::string NameOrNone(const char* zName)
{
    return zName ? std::string(zName) : std::string();
}
} // namespace

void SetTextureFileDestroyHook(dvTextureFileDestroyHook hook)
{
    s_pfnDestroyHook = hook;
}

dvTextureFile* ConstructFileTexture(const char* zFileName, bool fKeep)
{
    return new (std::nothrow) dvTextureFile(zFileName, fKeep);
}

dvTextureFile::dvTextureFile() : dvTextureFile(nullptr, false) {}

dvTextureFile::dvTextureFile(const char* zFileName, bool fKeep)
    : m_uiFrameHandle(getNewFrameHandle())
{
    if (fKeep)
        m_uiKeep |= DV_TEXTURE_KEEP;
    unloadImage();
    m_strFileName = NameOrNone(zFileName);
    clearFlags(SR_TEXTURE_FAILED);
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
    if (!m_strFileName.empty())
    {
        setName(m_strFileName.c_str());
        if (fKeep)
            prepareImage();
    }
}

dvTextureFile::~dvTextureFile()
{
    if (s_pfnDestroyHook)
        s_pfnDestroyHook(this);
    srReleaseRef(m_pImage);
    invalidateFrameHandle(m_uiFrameHandle);
}

// The image itself isn't shared; this texture loads the file again when it needs it.
void dvTextureFile::copyFields(const dvTextureFile& source)
{
    unloadImage();
    setName(nullptr);
    SetFileName(source.m_strFileName.c_str());
    m_uiKeep = source.m_uiKeep;
}

void dvTextureFile::SetFileName(const char* zFileName)
{
    unloadImage();
    m_strFileName = NameOrNone(zFileName);
    clearFlags(SR_TEXTURE_FAILED);
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
}

// Unlike unloadImage, this leaves the frame handle and the failed flag alone.
void dvTextureFile::ReleaseSurface()
{
    srReleaseRef(m_pImage);
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
}

void dvTextureFile::LoadTextureSurface()
{
    if (m_pImage)
        unloadImage();
    if (m_strFileName.empty())
        return;
    srColorSurface* image = nullptr;
    srSurfaceIOManager* manager = srCore::getSurfaceIOManager();
    if (manager)
    {
        try
        {
            image = manager->importSurface(m_strFileName.c_str(), 0);
        }
        catch (...)
        {
            // An importer that gives up on a bad file counts as no image.
            image = nullptr;
        }
    }
    if (!image)
    {
        setFlags(SR_TEXTURE_FAILED);
        return;
    }
    // The image must be stored before prepareImage runs, or that method would start another load.
    // If prepareImage began this load, the flag is already clear, so the nested call returns at
    // once and the outer one sets up the defaults.
    srAssignRef(m_pImage, image);
    prepareImage();
    m_pImage->setFilter(getFilter());
    m_ubAlpha = m_pImage->getAlphaBits() > 0 ? 1 : 0;
}

UINT32 dvTextureFile::getTextureFrameHandle()
{
    return (getFlags() & SR_TEXTURE_FAILED) ? 0 : m_uiFrameHandle;
}

void dvTextureFile::getMipmapData(srMipmapRequest& request)
{
    if (!m_pImage)
        LoadTextureSurface();
    if (!m_pImage)
        return;
    // The range test must come first, as the level indexes the target array.
    INT32 first = request.iFirstLevel;
    if (first < 0 || first >= SR_MAX_MIPMAP_LEVELS || !request.apTargets[first])
        return;
    fillMipmapChain(m_pImage, request);
    if (!(m_uiKeep & DV_TEXTURE_KEEP))
    {
        srReleaseRef(m_pImage);
        setFlags(SR_TEXTURE_NEEDS_PREPARE);
    }
}

void dvTextureFile::unloadImage()
{
    srReleaseRef(m_pImage);
    setFlags(SR_TEXTURE_NEEDS_PREPARE);
    invalidateFrameHandle(m_uiFrameHandle);
    clearFlags(SR_TEXTURE_FAILED);
}

void dvTextureFile::prepareImage()
{
    if (!(getFlags() & SR_TEXTURE_NEEDS_PREPARE))
        return;
    // Clearing the flag before loading stops the nested call from LoadTextureSurface from doing
    // the setup twice.
    clearFlags(SR_TEXTURE_NEEDS_PREPARE);
    if (!m_pImage)
        LoadTextureSurface();
    if (m_pImage)
        setupDefaultValuesFromSurface(*m_pImage);
}
