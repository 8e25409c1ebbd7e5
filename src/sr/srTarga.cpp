// The Targa importer.

#include "sr/srStream.h"
#include "sr/srSurfaceIO.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr size_t TARGA_HEADER_SIZE = 18;
// Limits that keep a damaged header from asking for gigabytes.
constexpr INT32 TARGA_MAX_SIDE = 8192;
// This cap works together with the side limit: 8192 x 2048 is exactly 16777216 pixels and passes,
// while 8192 x 4096 has legal sides but is refused.
constexpr UINT64 TARGA_MAX_PIXELS = 16u * 1024 * 1024;

struct TargaHeader
{
    UINT8 idLength, colorMapType, imageType;
    UINT16 mapFirst, mapLength;
    UINT8 mapEntryBits;
    UINT16 width, height;
    UINT8 bitsPerPixel, descriptor;
};

// The file is little-endian, so the bytes are combined by hand and the result does not depend on
// the host's byte order or on alignment.
UINT16 Le16(const UINT8* p)
{
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}

// One stored pixel or colour-map entry as 0xAARRGGBB.
UINT32 DecodeColor(const UINT8* p, INT32 bits, bool useAlpha)
{
    switch (bits)
    {
    case 8:
        return 0xFF000000u | (UINT32(p[0]) << 16) | (UINT32(p[0]) << 8) | p[0];
    case 15:
    case 16:
    {
        // Five bits each for red, green and blue, with bit 15 as alpha. Bytes 00 7C give 0x7C00,
        // which is full red and decodes to 0xFFFF0000 when alpha is not used.
        UINT16 v = Le16(p);
        // Repeats the top three bits in the low ones so the full range is reached: 31 becomes 248
        // | 7 = 255 and 16 becomes 128 | 4 = 132. A plain shift would leave white at 248.
        auto widen = [](UINT32 c) { return (c << 3) | (c >> 2); };
        UINT32 alpha = !useAlpha || (v & 0x8000) ? 0xFF000000u : 0;
        return alpha | (widen((v >> 10) & 0x1F) << 16) | (widen((v >> 5) & 0x1F) << 8) |
               widen(v & 0x1F);
    }
    case 24:
        return 0xFF000000u | (UINT32(p[2]) << 16) | (UINT32(p[1]) << 8) | p[0];
    case 32:
        // Without alpha the fourth byte is ignored and the pixel is opaque; files that declare no
        // alpha bits may hold zeros there.
        return (useAlpha ? UINT32(p[3]) << 24 : 0xFF000000u) | (UINT32(p[2]) << 16) |
               (UINT32(p[1]) << 8) | p[0];
    default:
        return 0;
    }
}

class TargaImporter : public srSurfaceImporter
{
  public:
    srColorSurface* importSurface(srBinIStream& stream, UINT32) override
    {
        std::vector<UINT8> data;
        if (!stream.readAll(data) || data.size() < TARGA_HEADER_SIZE)
            return nullptr;
        const UINT8* d = data.data();
        // The fields are picked out by byte offset because the packed file layout has no padding,
        // unlike the struct. Bytes 8 to 11, the image origin, are not used.
        TargaHeader h{d[0], d[1],         d[2],         Le16(d + 3), Le16(d + 5),
                      d[7], Le16(d + 12), Le16(d + 14), d[16],       d[17]};
        return decode(h, data);
    }

  private:
    static srColorSurface* decode(const TargaHeader& h, const std::vector<UINT8>& data)
    {
        // Clearing bit 3 folds each coded type onto its plain one: 10 becomes kind 2 with rle set.
        // Types with other high bits set stay above 3 and are refused below.
        INT32 kind = h.imageType & ~8; // 8: run-length coded
        bool rle = (h.imageType & 8) != 0;
        // The product is taken in 64 bits, and the limits hold the unpacked pixels to 64 MiB at
        // four bytes each, so the size sums further down cannot overflow.
        if (kind < 1 || kind > 3 || h.width == 0 || h.height == 0 || h.width > TARGA_MAX_SIDE ||
            h.height > TARGA_MAX_SIDE || UINT64(h.width) * h.height > TARGA_MAX_PIXELS)
            return nullptr;
        INT32 bits = h.bitsPerPixel;
        if ((kind == 1 && bits != 8) ||
            (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) ||
            (kind == 3 && bits != 8))
            return nullptr;
        INT32 alphaBits = h.descriptor & 0x0F;

        // The optional id text lies between the header and the colour map and is skipped unread.
        size_t offset = TARGA_HEADER_SIZE + h.idLength;
        std::vector<UINT32> palette;
        // A map may be present in a true-colour or grey image too. It is still decoded there,
        // because the pixels start only after it; kind 1 cannot do without one.
        if (h.colorMapType == 1)
        {
            INT32 entryBits = h.mapEntryBits;
            if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
                return nullptr;
            // Rounds up to whole bytes, so a 15-bit entry takes 2.
            size_t entryBytes = static_cast<size_t>((entryBits + 7) / 8);
            size_t mapBytes = entryBytes * h.mapLength;
            if (offset + mapBytes > data.size())
                return nullptr;
            bool mapAlpha = entryBits == 32 || (entryBits == 16 && alphaBits > 0);
            for (UINT32 i = 0; i < h.mapLength; ++i)
                palette.push_back(DecodeColor(&data[offset + i * entryBytes], entryBits, mapAlpha));
            offset += mapBytes;
        }
        else if (h.colorMapType != 0 || kind == 1)
            return nullptr;

        INT32 pixelBytes = (bits + 7) / 8;
        size_t count = static_cast<size_t>(h.width) * h.height;
        std::vector<UINT8> pixels;
        // Done before the surface is made, so truncated data costs no surface and leaves nothing
        // to free.
        if (!unpack(data, offset, rle, static_cast<size_t>(pixelBytes), count, pixels))
            return nullptr;

        // For colour-mapped images the pixel is an 8-bit index, so alpha is decided by the width
        // of the map entries instead.
        bool alpha = (bits == 32 && alphaBits > 0) || (bits == 16 && alphaBits > 0) ||
                     (kind == 1 && h.mapEntryBits == 32);
        INT32 type = alpha ? (bits == 16 ? SR_PIXEL_ARGB1555 : SR_PIXEL_ARGB8888)
                           : (bits == 16 || bits == 15 ? SR_PIXEL_XRGB1555 : SR_PIXEL_RGB888);
        auto* surface = new (std::nothrow) srColorSurface(h.width, h.height, type);
        if (!surface || !surface->isValid())
        {
            delete surface;
            return nullptr;
        }
        bool topDown = (h.descriptor & 0x20) != 0;
        bool rightToLeft = (h.descriptor & 0x10) != 0;
        for (INT32 row = 0; row < h.height; ++row)
        {
            // File rows normally start at the bottom: in an image 4 high, file row 0 goes to
            // surface row 3.
            INT32 y = topDown ? row : h.height - 1 - row;
            for (INT32 col = 0; col < h.width; ++col)
            {
                const UINT8* p = &pixels[(static_cast<size_t>(row) * h.width + col) * pixelBytes];
                UINT32 argb;
                if (kind == 1)
                {
                    // The map may start at an index above 0, so the first index is subtracted.
                    // With mapFirst 16, stored index 18 reads palette[2]; index 10 wraps to a huge
                    // unsigned value and fails the range test, giving opaque black.
                    UINT32 index = static_cast<UINT32>(p[0]) - h.mapFirst;
                    argb = index < palette.size() ? palette[index] : 0xFF000000u;
                }
                else
                    argb = DecodeColor(p, bits, alpha);
                surface->setPixel(rightToLeft ? h.width - 1 - col : col, y, argb);
            }
        }
        return surface;
    }

    // The pixel bytes in file order; false when the data runs out.
    static bool unpack(const std::vector<UINT8>& data, size_t offset, bool rle, size_t pixelBytes,
                       size_t count, std::vector<UINT8>& out)
    {
        size_t total = count * pixelBytes;
        if (!rle)
        {
            if (offset + total > data.size())
                return false;
            out.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                       data.begin() + static_cast<std::ptrdiff_t>(offset + total));
            return true;
        }
        out.clear();
        out.reserve(total);
        // Both out.size() and total are multiples of pixelBytes, and a packet adds at least one
        // pixel, so the loop ends exactly at total. Packets may run across row ends, since the
        // image is treated as one sequence.
        while (out.size() < total)
        {
            if (offset >= data.size())
                return false;
            UINT8 packet = data[offset++];
            // The low seven bits hold the length less one: 0x82 is a repeat of 3 pixels, 0x02 is 3
            // literal pixels.
            size_t run = (packet & 0x7F) + 1u;
            // Trims a last packet that is longer than the image: a run of 128 with 5 pixels left
            // writes 5.
            size_t take = std::min(run, (total - out.size()) / pixelBytes);
            if (packet & 0x80)
            {
                if (offset + pixelBytes > data.size())
                    return false;
                for (size_t i = 0; i < take; ++i)
                    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                               data.begin() + static_cast<std::ptrdiff_t>(offset + pixelBytes));
                offset += pixelBytes;
            }
            else
            {
                // The whole literal packet must be present even when only part of it is taken, and
                // the offset then moves past all of it.
                if (offset + run * pixelBytes > data.size())
                    return false;
                out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                           data.begin() + static_cast<std::ptrdiff_t>(offset + take * pixelBytes));
                offset += run * pixelBytes;
            }
        }
        return true;
    }
};
} // namespace

srSurfaceImporter* srGetTargaImporter()
{
    // The importer has no state, so one instance serves all callers. It lives until program exit,
    // which meets the manager's rule that registered importers stay alive.
    static TargaImporter importer;
    return &importer;
}
