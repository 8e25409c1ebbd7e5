#pragma once
// Colour surfaces: rectangles of pixels in one of the pixel types below, with
// their own memory or over memory that someone else owns (the 2D frame buffer).
//
// Pixel types (number, layout, alpha bits):
//   3 SR_PIXEL_RGB888    3 bytes a pixel: red, green, blue                  0
//   4 SR_PIXEL_ARGB8888  32-bit little-endian word 0xAARRGGBB               8
//   7 SR_PIXEL_RGB565    16-bit word rrrrrggggggbbbbb                        0
//   8 SR_PIXEL_XRGB1555  16-bit word xrrrrrgggggbbbbb (top bit ignored)      0
//   9 SR_PIXEL_ARGB1555  16-bit word arrrrrgggggbbbbb (top bit = opaque)     1
// 7, 8 and 9 are the frame buffer's pixel formats of the same numbers.
//
// Colours pass between types as 0xAARRGGBB: a 5- or 6-bit channel widens to
// 8 bits by repeating its top bits (so converting back gives the same value),
// a type without alpha reads as opaque (255), one alpha bit widens to 0 or 255
// and is set from an alpha of 128 or more.
//
// Filters decide how scaled copies sample: the box filter averages every
// source pixel under a destination pixel weighted by the area it covers; the
// point filter takes the source pixel under the destination pixel's centre.

#include "sr/srClass.h"

inline constexpr INT32 SR_PIXEL_RGB888 = 3;
inline constexpr INT32 SR_PIXEL_ARGB8888 = 4;
inline constexpr INT32 SR_PIXEL_RGB565 = 7;
inline constexpr INT32 SR_PIXEL_XRGB1555 = 8;
inline constexpr INT32 SR_PIXEL_ARGB1555 = 9;

// Bytes a pixel of the type takes, 0 for an unknown type.
INT32 srGetPixelSize(INT32 pixelType);
// Alpha bits of the type.
INT32 srGetAlphaBits(INT32 pixelType);
// Conversions of one pixel value from and to 0xAARRGGBB.
UINT32 srPixelToARGB(INT32 pixelType, const UINT8* pixel);
void srARGBToPixel(INT32 pixelType, UINT32 argb, UINT8* pixel);

class srFilter
{
  public:
    virtual ~srFilter() = default;
    virtual bool isAveraging() const = 0;
};

class srBoxFilter : public srFilter
{
  public:
    static srBoxFilter* sGet();
    bool isAveraging() const override { return true; }
};

class srPointFilter : public srFilter
{
  public:
    static srPointFilter* sGet();
    bool isAveraging() const override { return false; }
};

struct srRect
{
    INT32 iLeft, iTop, iRight, iBottom; // right and bottom exclusive
};

// Size, type and pitch of a surface.
struct srSurfaceDesc
{
    INT32 iWidth = 0;
    INT32 iHeight = 0;
    INT32 iPixelType = 0;
    INT32 iPitch = 0;
};

class srSurface : public srClassSupport<srSurface, srClass, 0x2300, true>
{
  public:
    static const char* sGetClassName() { return "srSurface"; }
};

class srColorSurface : public srClassSupport<srColorSurface, srSurface, 0x2310>
{
  public:
    static const char* sGetClassName() { return "srColorSurface"; }

    // An empty surface (0 x 0); create or resize gives it pixels.
    srColorSurface();
    // A surface with its own zeroed pixels; isValid tells whether they could be had.
    srColorSurface(INT32 width, INT32 height, INT32 pixelType);
    // A surface over memory that the caller owns and keeps alive.
    srColorSurface(INT32 width, INT32 height, INT32 pixelType, void* pixels, INT32 pitch);
    ~srColorSurface() override;

    bool isValid() const { return m_pPixels != nullptr; }
    // New own pixels of the size (zeroed); false and the old pixels kept on failure.
    bool resize(INT32 width, INT32 height);
    bool create(INT32 width, INT32 height, INT32 pixelType);

    INT32 getWidth() const { return m_desc.iWidth; }
    INT32 getHeight() const { return m_desc.iHeight; }
    INT32 getPixelType() const { return m_desc.iPixelType; }
    INT32 getPitch() const { return m_desc.iPitch; }
    INT32 getAlphaBits() const { return srGetAlphaBits(m_desc.iPixelType); }
    const srSurfaceDesc& getDescription() const { return m_desc; }

    // Pixel access. Nesting is counted; the pointer stays valid while locked.
    void* lock();
    void unlock();
    bool isLocked() const { return m_iLockCount > 0; }
    // Marks the contents changed (every change through this class does so too).
    void touch() { ++m_uiChangeCount; }
    UINT32 getChangeCount() const { return m_uiChangeCount; }

    void setFilter(srFilter* filter) { m_pFilter = filter; }
    srFilter* getFilter() const { return m_pFilter; }

    // Fills every pixel with a raw pixel value of the surface's type.
    void clear(UINT32 pixelValue = 0);
    UINT32 getPixel(INT32 x, INT32 y) const; // 0xAARRGGBB; 0 outside
    void setPixel(INT32 x, INT32 y, UINT32 argb);

    // Copies a rectangle of the source to (x, y) of this surface, converting
    // the pixel type; clipped to both surfaces.
    void copyRect(const srColorSurface& source, const srRect& rect, INT32 x, INT32 y);
    // Fills this whole surface from the source (or a rectangle of it) scaled
    // to this surface's size with this surface's filter.
    void copyScaled(const srColorSurface& source);
    void copyScaled(const srColorSurface& source, const srRect& rect);

    // vCopy: the copy gets its own pixels with the same contents.
    void copyFields(const srColorSurface& source);

    UINT8* getRow(INT32 y) { return static_cast<UINT8*>(m_pPixels) + y * m_desc.iPitch; }
    const UINT8* getRow(INT32 y) const
    {
        return static_cast<const UINT8*>(m_pPixels) + y * m_desc.iPitch;
    }

  private:
    void freeOwnPixels();

    srSurfaceDesc m_desc;
    void* m_pPixels = nullptr;
    bool m_fOwnsPixels = false;
    INT32 m_iLockCount = 0;
    UINT32 m_uiChangeCount = 0;
    srFilter* m_pFilter = nullptr; // null: the point filter
};
