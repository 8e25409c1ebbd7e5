#pragma once
// Textures and their upload protocol.
//
// Upload protocol (what the device does with a texture, srFetchTextureImage):
//   1. getTextureFrameHandle: 0 means "nothing to draw"; a handle the device has
//      uploaded already and that was not invalidated (invalidateFrameHandle)
//      is drawn from the device's copy.
//   2. Otherwise, when flag SR_TEXTURE_NEEDS_PREPARE is set, prepareImage.
//   3. getDimensions gives the size of level 0; with mipmapping the levels
//      halve down to 1 x 1. Reduction (the device's texture reduction level)
//      drops that many top levels unless hint SR_TEXHINT_EXACT is enabled.
//   4. The device makes one target surface per level in the storage type the
//      hints ask for and calls getMipmapData with the request; later changes
//      of a part come through getMipmapLevelPartial.
//
// Texture hints (enableHint / disableHint, numbers 0 to 31):
//   1 SR_TEXHINT_COLOR16   store in 16 bits with at most one alpha bit (ARGB1555)
//   2 SR_TEXHINT_ALPHA8    store in 32 bits with a full alpha channel (ARGB8888)
//   3 SR_TEXHINT_EXACT     never reduced by the device's texture reduction level
//   6 SR_TEXHINT_DYNAMIC   contents change often and come as partial updates
//   With neither 1 nor 2 the storage is ARGB8888; 2 wins over 1.
// Filters (magnification and minification):
//   -1 SR_FILTER_DEFAULT the device's default, 0 SR_FILTER_NEAREST, 3 SR_FILTER_LINEAR
//   (1 and 2 are read as linear)
// Mipmap modes: -1 the device's default, 0 SR_MIPMAP_NONE, 1 SR_MIPMAP_NEAREST
//   (the nearest level), 2 SR_MIPMAP_LINEAR (blended between levels)
// Wrap modes: 0 SR_WRAP_REPEAT, 1 SR_WRAP_CLAMP (the edge texels continue)
// Correction: 0 SR_CORRECTION_NONE (affine), 1 SR_CORRECTION_PERSPECTIVE
// Mipmap bias: added to the level the device would choose; negative values
//   pick sharper levels.

#include "sr/srColorSurface.h"

inline constexpr INT32 SR_TEXHINT_COLOR16 = 1;
inline constexpr INT32 SR_TEXHINT_ALPHA8 = 2;
inline constexpr INT32 SR_TEXHINT_EXACT = 3;
inline constexpr INT32 SR_TEXHINT_DYNAMIC = 6;
inline constexpr INT32 SR_FILTER_DEFAULT = -1;
inline constexpr INT32 SR_FILTER_NEAREST = 0;
inline constexpr INT32 SR_FILTER_LINEAR = 3;
inline constexpr INT32 SR_MIPMAP_DEFAULT = -1;
inline constexpr INT32 SR_MIPMAP_NONE = 0;
inline constexpr INT32 SR_MIPMAP_NEAREST = 1;
inline constexpr INT32 SR_MIPMAP_LINEAR = 2;
inline constexpr INT32 SR_WRAP_REPEAT = 0;
inline constexpr INT32 SR_WRAP_CLAMP = 1;
inline constexpr INT32 SR_CORRECTION_NONE = 0;
inline constexpr INT32 SR_CORRECTION_PERSPECTIVE = 1;

// Texture flag bits (getFlags).
inline constexpr UINT32 SR_TEXTURE_FAILED = 0x1;        // the image could not be had
inline constexpr UINT32 SR_TEXTURE_NEEDS_PREPARE = 0x2; // prepareImage before the next upload

inline constexpr INT32 SR_MAX_MIPMAP_LEVELS = 16;

// The levels the device wants: targets for levels first..last (null: skip).
struct srMipmapRequest
{
    INT32 iFirstLevel = 0;
    INT32 iLastLevel = 0;
    srColorSurface* apTargets[SR_MAX_MIPMAP_LEVELS] = {};
};

// A changed part of one level: the target receives the part at (x, y); the
// part spans x..iRight, y..iBottom (exclusive) of the level.
struct srPartialRequest
{
    srColorSurface* pTarget = nullptr;
    INT32 iLevel = 0;
    INT32 x = 0, y = 0, iRight = 0, iBottom = 0;
};

// Sampling and storage settings the device reads.
struct srTextureParms
{
    INT32 iMagFilter = SR_FILTER_DEFAULT;
    INT32 iMinFilter = SR_FILTER_DEFAULT;
    INT32 iMipmap = SR_MIPMAP_DEFAULT;
    float fMipmapBias = 0.0f;
    INT32 iWrapS = SR_WRAP_REPEAT;
    INT32 iWrapT = SR_WRAP_REPEAT;
    INT32 iCorrection = SR_CORRECTION_PERSPECTIVE;
    UINT32 uiHints = 0;
};

class srTextureIFace : public srClassSupport<srTextureIFace, srClass, 0x2100, true>
{
  public:
    static const char* sGetClassName() { return "srTextureIFace"; }
};

class srTexture : public srClassSupport<srTexture, srTextureIFace, 0x2110>
{
  public:
    static const char* sGetClassName() { return "srTexture"; }

    srTexture();
    ~srTexture() override;

    // A handle no texture has had before (never 0).
    static UINT32 getNewFrameHandle();
    // Tells the device that the image behind the handle changed or went away.
    static void invalidateFrameHandle(UINT32 handle);
    // For the device: true once after the handle was invalidated.
    static bool takeFrameHandleInvalidation(UINT32 handle);
    // A device that installs a listener hears of every invalidation at once,
    // and the handles are then not kept for takeFrameHandleInvalidation.
    static void setFrameHandleListener(void (*listener)(UINT32 handle));

    virtual UINT32 getTextureFrameHandle();
    virtual INT32 getPriority() const { return m_iPriority; }
    virtual void getDimensions(INT32& width, INT32& height) const;
    // Fills the targets of the request from getSourceSurface (level 0 scaled
    // from the image, each later level from the level before it).
    virtual void getMipmapData(srMipmapRequest& request);
    virtual void getMipmapLevelPartial(srPartialRequest& request);
    virtual void getTextureParms(srTextureParms& parms) const;
    virtual const char* getTextureName() const { return getName(); }
    // Drops the image data and flags the texture for preparation.
    virtual void unloadImage() = 0;
    // Makes the image data available again and sets the defaults from it.
    virtual void prepareImage() = 0;
    // The image the default getMipmapData copies from; none here.
    virtual srColorSurface* getSourceSurface() { return nullptr; }

    // Fills the levels of a request from an image: level first from the image,
    // each following one from the level before it; a level without target, and
    // every level after a missing one, is skipped.
    static void fillMipmapChain(srColorSurface* image, srMipmapRequest& request);

    // Size and type from the surface.
    void setupDefaultValuesFromSurface(const srColorSurface& surface);
    const srSurfaceDesc& getSourceDescription() const { return m_sourceDesc; }
    void setSourceDescription(const srSurfaceDesc& desc) { m_sourceDesc = desc; }

    void setDimensions(INT32 width, INT32 height);
    void setPriority(INT32 priority) { m_iPriority = priority; }
    void setMagFilter(INT32 mode) { m_parms.iMagFilter = mode; }
    void setMinFilter(INT32 mode) { m_parms.iMinFilter = mode; }
    void setMipmap(INT32 mode) { m_parms.iMipmap = mode; }
    void setMipmapBias(float bias) { m_parms.fMipmapBias = bias; }
    void setWrapMode(INT32 s, INT32 t);
    void setCorrection(INT32 mode) { m_parms.iCorrection = mode; }
    void enableHint(INT32 hint);
    void disableHint(INT32 hint);
    bool isHintEnabled(INT32 hint) const;
    const srTextureParms& getParms() const { return m_parms; }

    // The filter that scaled copies of the image use (the box filter).
    srFilter* getFilter() const { return m_pFilter; }
    void setFilter(srFilter* filter) { m_pFilter = filter; }

    UINT32 getFlags() const { return m_uiFlags; }
    void setFlags(UINT32 bits) { m_uiFlags |= bits; }
    void clearFlags(UINT32 bits) { m_uiFlags &= ~bits; }
    UINT32 getOwnFrameHandle() const { return m_uiFrameHandle; }

    srTexture& operator=(const srTexture& other);

  protected:
    srTexture(const srTexture& other);

  private:
    UINT32 m_uiFrameHandle;
    UINT32 m_uiFlags = SR_TEXTURE_NEEDS_PREPARE;
    INT32 m_iWidth = 0;
    INT32 m_iHeight = 0;
    INT32 m_iPriority = 0;
    srTextureParms m_parms;
    srSurfaceDesc m_sourceDesc;
    srFilter* m_pFilter;
};

// A texture over a colour surface that it holds a reference on.
class srTextureMap : public srClassSupport<srTextureMap, srTexture, 0x2120>
{
  public:
    static const char* sGetClassName() { return "srTextureMap"; }

    srTextureMap();
    explicit srTextureMap(srColorSurface* surface);
    ~srTextureMap() override;

    void setSurface(srColorSurface* surface);
    srColorSurface* getSurface() const { return m_pSurface; }

    UINT32 getTextureFrameHandle() override;
    void unloadImage() override;
    void prepareImage() override;
    srColorSurface* getSourceSurface() override { return m_pSurface; }

    void copyFields(const srTextureMap& source);

  private:
    srColorSurface* m_pSurface = nullptr;
    UINT32 m_uiSeenChanges = 0;
};

// The device-independent half of an upload: the levels of a texture as
// surfaces in the storage type, made by the protocol above.
struct srTextureImage
{
    INT32 iPixelType = 0;
    INT32 iLevelCount = 0;
    srColorSurface* apLevels[SR_MAX_MIPMAP_LEVELS] = {};

    srTextureImage() = default;
    ~srTextureImage();
    srTextureImage(const srTextureImage&) = delete;
    srTextureImage& operator=(const srTextureImage&) = delete;
    void clear();
};

// The storage type the texture's hints ask for.
INT32 srGetTextureStorageType(const srTexture& texture);
// Runs the upload protocol; false when the texture has nothing to show
// (frame handle 0, no size, or no memory for the levels). A mipmap mode of
// SR_MIPMAP_DEFAULT takes deviceMipmapDefault.
bool srFetchTextureImage(srTexture& texture, INT32 reduction, INT32 deviceMipmapDefault,
                         srTextureImage& image);
