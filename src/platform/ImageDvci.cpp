// The platform's own image format: a 64-byte header, then either 16-bit
// 5-6-5 pixels, or a palette, a sub-image table, the pixel data and an
// application block.

#include <cstring>
#include <new>

#include "platform/ImageReaders.h"
#include "platform/VideoHost.h"

namespace
{
// Decoded header, filled field by field and not laid over the file bytes. The colour count and
// sub-image count share file offsets with the masks, so uiFlags decides which set has a meaning.
struct DvciHeader
{
    UINT32 uiDataSize;
    UINT32 uiFlags;
    UINT16 usHeight;
    UINT16 usWidth;
    UINT32 uiColours;   // indexed files
    UINT16 usSubImages; // indexed files
    UINT32 uiRedMask;   // RGB files
    UINT32 uiGreenMask;
    UINT32 uiBlueMask;
    UINT8 ubBitsPerPixel;
    UINT32 uiAppDataSize;
};

// Reads little-endian fields at fixed offsets and checks nothing; p must hold at least 52 bytes.
// Offsets 24 and 28 are decoded both ways, and the caller uses the reading that fits the flags.
DvciHeader ParseHeader(const UINT8* p)
{
    DvciHeader header{};
    header.uiDataSize = ReadLE32(p + 8);
    header.uiFlags = ReadLE32(p + 16);
    header.usHeight = ReadLE16(p + 20);
    header.usWidth = ReadLE16(p + 22);
    header.uiColours = ReadLE32(p + 24);
    header.usSubImages = ReadLE16(p + 28);
    header.uiRedMask = ReadLE32(p + 24);
    header.uiGreenMask = ReadLE32(p + 28);
    header.uiBlueMask = ReadLE32(p + 32);
    header.ubBitsPerPixel = p[44];
    header.uiAppDataSize = ReadLE32(p + 48);
    return header;
}

// Reads uiSize bytes into a new block; refuses sizes past the end of the data
// before allocating anything.
bool ReadBlock(ImageSource& source, UINT32 uiSize, UINT8** ppBlock)
{
    if (uiSize > source.Remaining())
    {
        return false;
    }
    // A size of 0 still allocates one byte, so success always yields a block. The caller then owns
    // it and frees it with delete[]; on failure *ppBlock is untouched.
    UINT8* pBlock = new (std::nothrow) UINT8[uiSize ? uiSize : 1];
    if (!pBlock)
    {
        return false;
    }
    if (!source.Read(pBlock, uiSize))
    {
        delete[] pBlock;
        return false;
    }
    *ppBlock = pBlock;
    return true;
}

// Repacks one 5-6-5 pixel into the screen's format, with shifts for three known layouts and a
// general route for the others.
UINT16 Convert565(UINT16 usPixel, const PixelFormat& format)
{
    // Zero must stay zero: the 5-5-5 branch would otherwise add the alpha mask to it.
    if (usPixel == 0)
    {
        return 0;
    }
    UINT32 uiRed = usPixel & 0xF800;
    // This mask drops the lowest of the six green bits because the three layouts below keep five.
    // In 5-5-5, 0xFFFF becomes 0x7C00 | 0x03E0 | 0x001F = 0x7FFF, plus the alpha mask.
    UINT32 uiGreen = usPixel & 0x07C0;
    UINT32 uiBlue = usPixel & 0x001F;
    if (format.usRedMask == 0x7C00 && format.usGreenMask == 0x03E0 && format.usBlueMask == 0x001F)
    {
        return static_cast<UINT16>((uiRed >> 1) | (uiGreen >> 1) | uiBlue | format.usAlphaMask);
    }
    if (format.usRedMask == 0xFC00 && format.usGreenMask == 0x03E0 && format.usBlueMask == 0x001F)
    {
        return static_cast<UINT16>(uiRed | (uiGreen >> 1) | uiBlue);
    }
    if (format.usRedMask == 0xF800 && format.usGreenMask == 0x07C0 && format.usBlueMask == 0x003F)
    {
        return static_cast<UINT16>(uiRed | uiGreen | (uiBlue << 1));
    }
    // Widens each channel to 8 bits by shifting, leaving the low bits zero: 0xFFFF gives 248, 252,
    // 248. All six green bits are used here.
    UINT32 uiRed8 = (usPixel >> 11) << 3;
    UINT32 uiGreen8 = ((usPixel >> 5) & 0x3F) << 2;
    UINT32 uiBlue8 = (usPixel & 0x1F) << 3;
    return RGBToPixel(MakeRGB(uiRed8, uiGreen8, uiBlue8));
}

// The header's size must be one the pixel data can fill: a few bytes that
// claim 65535 x 65535 pixels would otherwise become a surface of gigabytes.
bool DataFillsPicture(const DvciHeader& header, UINT32 uiBytesPerPixel)
{
    // The compression flag goes along because a compressed size does not give the number of pixels
    // directly.
    return PixelDataCanFill(header.uiDataSize, (header.uiFlags & DVCI_ZLIB) != 0, header.usWidth,
                            header.usHeight, uiBytesPerPixel);
}

// Loads 16-bit pixels and converts them in place when the file's masks differ from the screen's.
// This kind holds nothing but pixels for the loader, so a request without IMAGE_BITMAPDATA fails.
bool ReadRgbData(Image* pImage, ImageSource& source, UINT16 fLoadFlags, const DvciHeader& header)
{
    if (!(fLoadFlags & IMAGE_BITMAPDATA) || !DataFillsPicture(header, 2))
    {
        return false;
    }
    if (!ReadBlock(source, header.uiDataSize, &pImage->pPixelData))
    {
        return false;
    }
    pImage->uiPixelDataSize = header.uiDataSize;
    pImage->fFlags |= IMAGE_BITMAPDATA;
    if (header.ubBitsPerPixel != 16)
    {
        return false;
    }
    const PixelFormat& format = GetScreenPixelFormat();
    bool fSameMasks = (header.uiRedMask & 0xFFFF) == format.usRedMask &&
                      (header.uiGreenMask & 0xFFFF) == format.usGreenMask &&
                      (header.uiBlueMask & 0xFFFF) == format.usBlueMask;
    // Compressed bytes are not pixels: they are left for the copy to refuse.
    if (fSameMasks || (header.uiFlags & DVCI_ZLIB))
    {
        return true;
    }
    // Whole pixels only: a data size of 5 gives 2 pixels and leaves the last byte unconverted.
    UINT32 uiPixels = header.uiDataSize / 2;
    for (UINT32 i = 0; i < uiPixels; ++i)
    {
        UINT8* p = pImage->pPixelData + i * 2;
        UINT16 usPixel = Convert565(ReadLE16(p), format);
        // Stored low byte first, the same order ReadLE16 reads, whatever the byte order of the
        // machine.
        p[0] = static_cast<UINT8>(usPixel);
        p[1] = static_cast<UINT8>(usPixel >> 8);
    }
    return true;
}

// Accepts exactly 256 colours, stored as 768 bytes with three per entry; the fourth member of each
// entry is set to 0.
bool ReadPalette(Image* pImage, ImageSource& source, const DvciHeader& header)
{
    if (header.uiColours != 256)
    {
        return false;
    }
    UINT8 bytes[768];
    if (!source.Read(bytes, sizeof(bytes)))
    {
        return false;
    }
    pImage->pPalette = new (std::nothrow) PaletteEntry[256];
    if (!pImage->pPalette)
    {
        return false;
    }
    for (int i = 0; i < 256; ++i)
    {
        pImage->pPalette[i] = PaletteEntry{bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2], 0};
    }
    pImage->fFlags |= IMAGE_PALETTE;
    return true;
}

// Turns 16-byte records into ImageFrame entries, with height stored before width. A count of 0
// succeeds with no frames. The raw bytes are freed on each path once they are loaded, and the
// count and flag are set only after the table is complete.
bool ReadFrameTable(Image* pImage, ImageSource& source, UINT16 usCount)
{
    UINT8* pBytes = nullptr;
    if (!ReadBlock(source, static_cast<UINT32>(usCount) * 16, &pBytes))
    {
        return false;
    }
    pImage->pFrames = new (std::nothrow) ImageFrame[usCount ? usCount : 1];
    if (!pImage->pFrames)
    {
        delete[] pBytes;
        return false;
    }
    for (UINT32 i = 0; i < usCount; ++i)
    {
        const UINT8* p = pBytes + i * 16;
        ImageFrame& frame = pImage->pFrames[i];
        frame.uiDataOffset = ReadLE32(p);
        frame.uiDataLength = ReadLE32(p + 4);
        // The offsets are signed in the file, so 0xFFFF means -1.
        frame.sOffsetX = static_cast<INT16>(ReadLE16(p + 8));
        frame.sOffsetY = static_cast<INT16>(ReadLE16(p + 10));
        frame.usHeight = ReadLE16(p + 12);
        frame.usWidth = ReadLE16(p + 14);
    }
    delete[] pBytes;
    pImage->usNumberOfFrames = usCount;
    pImage->fFlags |= IMAGE_SUBIMAGES;
    return true;
}

// Reads the sections in file order: palette, frame table, pixels, application data. The source is
// read forward, so a section that was not asked for must be skipped when a later one is wanted.
bool ReadIndexedData(Image* pImage, ImageSource& source, UINT16 fLoadFlags,
                     const DvciHeader& header)
{
    bool fWantsLater = (fLoadFlags & (IMAGE_BITMAPDATA | IMAGE_APPDATA)) != 0;
    if (fLoadFlags & IMAGE_PALETTE)
    {
        if (!ReadPalette(pImage, source, header))
        {
            return false;
        }
    }
    else if (fWantsLater)
    {
        // Computed in 64 bits because a large count would wrap in 32: 0x55555556 colours times 3
        // would come out as 2 and pass the size check.
        UINT64 ullPaletteBytes = static_cast<UINT64>(header.uiColours) * 3;
        if (ullPaletteBytes > source.Remaining() ||
            !source.Skip(static_cast<UINT32>(ullPaletteBytes)))
        {
            return false;
        }
    }

    bool fHasTable = (header.uiFlags & DVCI_SUBIMAGES) != 0;
    // A picture without sub-images is width x height indexes; the frames of
    // a table are checked by the video objects that draw them.
    if ((fLoadFlags & IMAGE_BITMAPDATA) && !fHasTable && !DataFillsPicture(header, 1))
    {
        return false;
    }
    if (fLoadFlags & IMAGE_BITMAPDATA)
    {
        // The table comes before the pixels and is loaded only together with them.
        if (fHasTable && !ReadFrameTable(pImage, source, header.usSubImages))
        {
            return false;
        }
        if (!ReadBlock(source, header.uiDataSize, &pImage->pPixelData))
        {
            return false;
        }
        pImage->uiPixelDataSize = header.uiDataSize;
        pImage->fFlags |= IMAGE_BITMAPDATA;
    }
    else if (fLoadFlags & IMAGE_APPDATA)
    {
        // Table and pixels are skipped in one step. The sum is 64-bit for the same reason as the
        // palette size.
        UINT64 ullSkip =
            (fHasTable ? static_cast<UINT64>(header.usSubImages) * 16 : 0) + header.uiDataSize;
        if (ullSkip > source.Remaining() || !source.Skip(static_cast<UINT32>(ullSkip)))
        {
            return false;
        }
    }

    // A file without application data still succeeds; IMAGE_APPDATA in fFlags then stays unset,
    // which is how a caller can tell.
    if ((fLoadFlags & IMAGE_APPDATA) && header.uiAppDataSize > 0)
    {
        if (!ReadBlock(source, header.uiAppDataSize, &pImage->pAppData))
        {
            return false;
        }
        pImage->uiAppDataSize = header.uiAppDataSize;
        pImage->fFlags |= IMAGE_APPDATA;
    }
    return true;
}
} // namespace

// Checks the signature, then dispatches on the flags; RGB wins if both kinds are set, and neither
// kind fails. Width, height and depth are stored only on success. A false return can leave blocks
// already attached to pImage, since nothing here frees them.
bool ReadDvciImage(Image* pImage, ImageSource& source, UINT16 fLoadFlags)
{
    UINT8 bytes[DVCI_HEADER_SIZE];
    if (!source.Read(bytes, sizeof(bytes)) || std::memcmp(bytes, "DVCI", 4) != 0)
    {
        return false;
    }
    DvciHeader header = ParseHeader(bytes);
    bool fOk = false;
    if (header.uiFlags & DVCI_RGB)
    {
        fOk = ReadRgbData(pImage, source, fLoadFlags, header);
    }
    else if (header.uiFlags & DVCI_INDEXED)
    {
        fOk = ReadIndexedData(pImage, source, fLoadFlags, header);
    }
    if (!fOk)
    {
        return false;
    }
    // The pixel data is kept as it was read, and this flag tells users of the image that it is
    // still compressed.
    if (header.uiFlags & DVCI_ZLIB)
    {
        pImage->fFlags |= IMAGE_COMPRESSED;
    }
    pImage->usWidth = header.usWidth;
    pImage->usHeight = header.usHeight;
    pImage->ubDepth = header.ubBitsPerPixel;
    return true;
}
