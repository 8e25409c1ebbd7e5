/*
 * Stores a rectangle of pixels in one of five formats and reads, writes, copies and scales it.
 * Conversions between formats pass through a 32-bit ARGB value, with srPixelToARGB and
 * srARGBToPixel as the two halves that must agree on byte order. Pixel memory is either allocated
 * by create or supplied by the caller, and only the former is freed here. Operations that change
 * pixels finish with touch.
 */
#include "sr/srColorSurface.h"

#include "sr/srHeap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
// 255, and 16 becomes 128 | 4 = 132. A plain shift would stop at 248.
UINT32 Widen5(UINT32 v)
{
    return (v << 3) | (v >> 2);
}
// The same for six bits: 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
UINT32 Widen6(UINT32 v)
{
    return (v << 2) | (v >> 4);
}

// Assembles the value low byte first from single bytes, so neither the alignment of the pixel nor
// the byte order of the machine matters.
UINT16 Read16(const UINT8* p)
{
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}
void Write16(UINT8* p, UINT32 v)
{
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
}
} // namespace

INT32 srGetPixelSize(INT32 pixelType)
{
    switch (pixelType)
    {
    case SR_PIXEL_RGB888:
        return 3;
    case SR_PIXEL_ARGB8888:
        return 4;
    case SR_PIXEL_RGB565:
    case SR_PIXEL_XRGB1555:
    case SR_PIXEL_ARGB1555:
        return 2;
    default:
        // A size of 0 marks an unknown type; create and the wrapping constructor reject a surface
        // on it.
        return 0;
    }
}

INT32 srGetAlphaBits(INT32 pixelType)
{
    switch (pixelType)
    {
    case SR_PIXEL_ARGB8888:
        return 8;
    case SR_PIXEL_ARGB1555:
        return 1;
    default:
        return 0;
    }
}

UINT32 srPixelToARGB(INT32 pixelType, const UINT8* pixel)
{
    switch (pixelType)
    {
    case SR_PIXEL_RGB888:
        // This format stores red first, whereas ARGB8888 below stores blue first. Formats without
        // alpha read as fully opaque.
        return 0xFF000000u | (UINT32(pixel[0]) << 16) | (UINT32(pixel[1]) << 8) | pixel[2];
    case SR_PIXEL_ARGB8888:
        return UINT32(pixel[0]) | (UINT32(pixel[1]) << 8) | (UINT32(pixel[2]) << 16) |
               (UINT32(pixel[3]) << 24);
    case SR_PIXEL_RGB565:
    {
        UINT32 v = Read16(pixel);
        return 0xFF000000u | (Widen5(v >> 11) << 16) | (Widen6((v >> 5) & 0x3F) << 8) |
               Widen5(v & 0x1F);
    }
    case SR_PIXEL_XRGB1555:
    case SR_PIXEL_ARGB1555:
    {
        UINT32 v = Read16(pixel);
        // The top bit counts only for ARGB1555, where alpha becomes 0 or 255; for XRGB1555 it is
        // ignored.
        UINT32 alpha = pixelType == SR_PIXEL_XRGB1555 || (v & 0x8000) ? 0xFF000000u : 0;
        return alpha | (Widen5((v >> 10) & 0x1F) << 16) | (Widen5((v >> 5) & 0x1F) << 8) |
               Widen5(v & 0x1F);
    }
    default:
        return 0;
    }
}

// Narrowing drops the low bits: red 200 is stored in five bits as 25 and reads back as 206. A
// value that came from widening narrows to the same bits again, so repeated conversion does not
// drift.
void srARGBToPixel(INT32 pixelType, UINT32 argb, UINT8* pixel)
{
    UINT32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (pixelType)
    {
    case SR_PIXEL_RGB888:
        pixel[0] = static_cast<UINT8>(r);
        pixel[1] = static_cast<UINT8>(g);
        pixel[2] = static_cast<UINT8>(b);
        break;
    case SR_PIXEL_ARGB8888:
        pixel[0] = static_cast<UINT8>(b);
        pixel[1] = static_cast<UINT8>(g);
        pixel[2] = static_cast<UINT8>(r);
        pixel[3] = static_cast<UINT8>(a);
        break;
    case SR_PIXEL_RGB565:
        Write16(pixel, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        break;
    case SR_PIXEL_XRGB1555:
        Write16(pixel, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    case SR_PIXEL_ARGB1555:
        // One bit of alpha is left, so 128 and above becomes opaque and 127 and below transparent.
        Write16(pixel, (a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        break;
    default:
        break;
    }
}

srBoxFilter* srBoxFilter::sGet()
{
    static srBoxFilter filter;
    return &filter;
}

srPointFilter* srPointFilter::sGet()
{
    static srPointFilter filter;
    return &filter;
}

// ---------------------------------------------------------------------------

srColorSurface::srColorSurface() = default;

srColorSurface::srColorSurface(INT32 width, INT32 height, INT32 pixelType)
{
    create(width, height, pixelType);
}

srColorSurface::srColorSurface(INT32 width, INT32 height, INT32 pixelType, void* pixels,
                               INT32 pitch)
{
    // Wraps the caller's memory without copying it. The pitch must cover a full row, for example
    // at least 20 bytes for 10 pixels of RGB565; if any condition fails, the pixels are not taken
    // over.
    if (width > 0 && height > 0 && srGetPixelSize(pixelType) > 0 && pixels &&
        pitch >= width * srGetPixelSize(pixelType))
    {
        m_desc = {width, height, pixelType, pitch};
        m_pPixels = pixels;
    }
}

srColorSurface::~srColorSurface()
{
    freeOwnPixels();
}

void srColorSurface::freeOwnPixels()
{
    // Wrapped memory belongs to the caller and is merely forgotten.
    if (m_fOwnsPixels)
        srHeap::free(m_pPixels);
    m_pPixels = nullptr;
    m_fOwnsPixels = false;
}

bool srColorSurface::create(INT32 width, INT32 height, INT32 pixelType)
{
    INT32 size = srGetPixelSize(pixelType);
    // The limits are tested before the multiplication below, so a row takes at most 16384 * 4 =
    // 65536 bytes and cannot overflow.
    if (width <= 0 || height <= 0 || size == 0 || width > 16384 || height > 16384)
        return false;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of RGB888 need 15 bytes and get (15 + 3)
    // & ~3 = 16.
    INT32 pitch = (width * size + 3) & ~3;
    void* pixels = srHeap::allocateZeroed(static_cast<size_t>(pitch) * height);
    if (!pixels)
        return false;
    // The old pixels go only after the new block exists, so a failed create leaves the surface as
    // it was.
    freeOwnPixels();
    m_desc = {width, height, pixelType, pitch};
    m_pPixels = pixels;
    m_fOwnsPixels = true;
    touch();
    return true;
}

bool srColorSurface::resize(INT32 width, INT32 height)
{
    // Keeps the pixel type, or takes ARGB8888 when none is set. The contents are not kept: on
    // success all bytes are zero.
    INT32 type = m_desc.iPixelType ? m_desc.iPixelType : SR_PIXEL_ARGB8888;
    return create(width, height, type);
}

void srColorSurface::copyFields(const srColorSurface& source)
{
    m_pFilter = source.m_pFilter;
    // The copy gets memory of its own through create, even when the source wraps foreign pixels,
    // and its pitch may therefore differ from the source's.
    if (source.isValid() && create(source.getWidth(), source.getHeight(), source.getPixelType()))
        copyRect(source, {0, 0, source.getWidth(), source.getHeight()}, 0, 0);
}

void* srColorSurface::lock()
{
    if (!m_pPixels)
        return nullptr;
    // Locks nest by counting, and each successful lock needs its own unlock.
    ++m_iLockCount;
    return m_pPixels;
}

void srColorSurface::unlock()
{
    // An unlock without a matching lock is ignored and does not touch the surface.
    if (m_iLockCount > 0)
    {
        --m_iLockCount;
        touch();
    }
}

void srColorSurface::clear(UINT32 pixelValue)
{
    if (!m_pPixels)
        return;
    INT32 size = srGetPixelSize(m_desc.iPixelType);
    // The value is in the surface's own format, not ARGB as in setPixel. It is laid out low byte
    // first, so 0xF800 fills an RGB565 surface with red.
    UINT8 pattern[4] = {static_cast<UINT8>(pixelValue), static_cast<UINT8>(pixelValue >> 8),
                        static_cast<UINT8>(pixelValue >> 16), static_cast<UINT8>(pixelValue >> 24)};
    for (INT32 y = 0; y < m_desc.iHeight; ++y)
    {
        // Going through getRow for each line leaves the padding at the row ends unwritten.
        UINT8* row = getRow(y);
        for (INT32 x = 0; x < m_desc.iWidth; ++x)
            std::memcpy(row + x * size, pattern, static_cast<size_t>(size));
    }
    touch();
}

UINT32 srColorSurface::getPixel(INT32 x, INT32 y) const
{
    // Outside the surface the result is 0, which cannot be told apart from a transparent black
    // pixel.
    if (!m_pPixels || x < 0 || y < 0 || x >= m_desc.iWidth || y >= m_desc.iHeight)
        return 0;
    return srPixelToARGB(m_desc.iPixelType, getRow(y) + x * srGetPixelSize(m_desc.iPixelType));
}

void srColorSurface::setPixel(INT32 x, INT32 y, UINT32 argb)
{
    if (!m_pPixels || x < 0 || y < 0 || x >= m_desc.iWidth || y >= m_desc.iHeight)
        return;
    srARGBToPixel(m_desc.iPixelType, argb, getRow(y) + x * srGetPixelSize(m_desc.iPixelType));
    touch();
}

void srColorSurface::copyRect(const srColorSurface& source, const srRect& rect, INT32 x, INT32 y)
{
    if (!m_pPixels || !source.m_pPixels)
        return;
    // Clip the source rectangle to the source, then the destination to this surface.
    INT32 left = std::max(rect.iLeft, 0), top = std::max(rect.iTop, 0);
    INT32 right = std::min(rect.iRight, source.getWidth());
    INT32 bottom = std::min(rect.iBottom, source.getHeight());
    // Whatever was cut from the left or top moves the destination by the same amount: a rectangle
    // starting at -3 and aimed at x = 5 now starts at 0 and goes to x = 8. This must come before
    // the tests for negative positions.
    x += left - rect.iLeft;
    y += top - rect.iTop;
    if (x < 0)
    {
        // Subtracting a negative x skips the source columns that would land left of the surface: x
        // = -2 moves left from 0 to 2.
        left -= x;
        x = 0;
    }
    if (y < 0)
    {
        top -= y;
        y = 0;
    }
    // Limits the width to the room right of x. With a surface 10 wide, x = 8 and left = 0, right
    // becomes at most 2.
    right = std::min(right, left + (getWidth() - x));
    bottom = std::min(bottom, top + (getHeight() - y));
    if (right <= left || bottom <= top)
        return;

    INT32 srcSize = srGetPixelSize(source.getPixelType());
    INT32 dstSize = srGetPixelSize(getPixelType());
    // Equal types are copied as raw bytes, which keeps bits that a trip through ARGB would lose,
    // such as the top bit of XRGB1555.
    bool sameType = source.getPixelType() == getPixelType();
    for (INT32 row = top; row < bottom; ++row)
    {
        const UINT8* src = source.getRow(row) + left * srcSize;
        UINT8* dst = getRow(y + row - top) + x * dstSize;
        if (sameType)
            std::memmove(dst, src, static_cast<size_t>((right - left) * srcSize));
        else
            for (INT32 col = left; col < right; ++col, src += srcSize, dst += dstSize)
                srARGBToPixel(getPixelType(), srPixelToARGB(source.getPixelType(), src), dst);
    }
    touch();
}

void srColorSurface::copyScaled(const srColorSurface& source)
{
    copyScaled(source, {0, 0, source.getWidth(), source.getHeight()});
}

namespace
{
// The source columns (or rows) under each destination column, with the share
// of the destination pixel that each covers.
struct Tap
{
    // Position in the whole source surface, with the start of the rectangle already added.
    INT32 index;
    float weight;
};

void BuildTaps(INT32 srcStart, INT32 srcCount, INT32 dstCount, bool averaging,
               std::vector<std::vector<Tap>>& taps)
{
    taps.assign(static_cast<size_t>(dstCount), {});
    // Source pixels per destination pixel, above 1 when shrinking and below 1 when enlarging.
    double step = static_cast<double>(srcCount) / dstCount;
    for (INT32 d = 0; d < dstCount; ++d)
    {
        if (!averaging)
        {
            // Samples at the centre of the destination pixel: from 4 to 2 pixels the step is 2,
            // and the picks are 1 and 3. The minimum below guards the upper end against rounding.
            INT32 s = static_cast<INT32>((d + 0.5) * step);
            taps[d].push_back({srcStart + std::min(s, srcCount - 1), 1.0f});
            continue;
        }
        // Each destination pixel covers the span from..to. From 3 to 2 pixels the step is 1.5, so
        // the first takes pixel 0 with weight 1 / 1.5 = 0.667 and pixel 1 with 0.5 / 1.5 = 0.333.
        // The weights of one destination pixel add up to 1, apart from rounding.
        double from = d * step, to = (d + 1) * step;
        for (INT32 s = static_cast<INT32>(from); s < srcCount && s < to; ++s)
        {
            double overlap = std::min(to, s + 1.0) - std::max(from, static_cast<double>(s));
            if (overlap > 0.0)
                taps[d].push_back({srcStart + s, static_cast<float>(overlap / step)});
        }
    }
}
} // namespace

void srColorSurface::copyScaled(const srColorSurface& source, const srRect& rect)
{
    if (!m_pPixels || !source.m_pPixels)
        return;
    // Clipping here does not shift the destination as copyRect does: what remains of the rectangle
    // is stretched over the whole surface.
    INT32 left = std::max(rect.iLeft, 0), top = std::max(rect.iTop, 0);
    INT32 right = std::min(rect.iRight, source.getWidth());
    INT32 bottom = std::min(rect.iBottom, source.getHeight());
    if (right <= left || bottom <= top)
        return;
    // At equal size each pixel maps to exactly one other, so a plain copy gives the result without
    // weights.
    if (right - left == getWidth() && bottom - top == getHeight())
    {
        copyRect(source, {left, top, right, bottom}, 0, 0);
        return;
    }
    // With no filter set, scaling picks the nearest pixel.
    bool averaging = m_pFilter && m_pFilter->isAveraging();
    // The two axes are independent, so their taps are built once and combined for each pixel
    // instead of being worked out anew.
    std::vector<std::vector<Tap>> columns, rows;
    BuildTaps(left, right - left, getWidth(), averaging, columns);
    BuildTaps(top, bottom - top, getHeight(), averaging, rows);

    INT32 srcSize = srGetPixelSize(source.getPixelType());
    INT32 dstSize = srGetPixelSize(getPixelType());
    for (INT32 y = 0; y < getHeight(); ++y)
    {
        UINT8* dst = getRow(y);
        for (INT32 x = 0; x < getWidth(); ++x, dst += dstSize)
        {
            float sum[4] = {0, 0, 0, 0};
            for (const Tap& rowTap : rows[y])
            {
                const UINT8* srcRow = source.getRow(rowTap.index);
                for (const Tap& colTap : columns[x])
                {
                    UINT32 argb =
                        srPixelToARGB(source.getPixelType(), srcRow + colTap.index * srcSize);
                    // The share of the area is the product of both shares. Halving both axes with
                    // averaging gives four source pixels of 0.5 * 0.5 = 0.25 each.
                    float w = rowTap.weight * colTap.weight;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * static_cast<float>((argb >> (8 * c)) & 0xFF);
                }
            }
            UINT32 argb = 0;
            for (int c = 0; c < 4; ++c)
            {
                // Adding 0.5 makes the cast below round to nearest. With two of four pixels
                // opaque, alpha sums to 127.5 and becomes 128, just enough to set the alpha bit of
                // ARGB1555.
                float v = sum[c] + 0.5f;
                // Rounding in the weights can push a sum slightly past 255; without the limit it
                // would spill into the next channel.
                UINT32 channel = v >= 255.0f ? 255u : static_cast<UINT32>(v < 0 ? 0 : v);
                argb |= channel << (8 * c);
            }
            srARGBToPixel(getPixelType(), argb, dst);
        }
    }
    touch();
}
