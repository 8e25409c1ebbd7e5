// 8-bit run-length PCX: a 128-byte header, the coded pixels, and a 768-byte
// palette at the end of the file.

#include <new>

#include "platform/ImageReaders.h"

namespace
{
constexpr UINT32 PCX_HEADER_SIZE = 128;
constexpr UINT32 PCX_PALETTE_SIZE = 768;

// Decodes exactly uiPixels pixels; false when the data ends first or a run
// reaches past the picture.
bool DecodePcx(const UINT8* pCoded, UINT32 uiCodedSize, UINT8* pPixels, UINT32 uiPixels)
{
    // Rows are not treated apart, so a run may continue from one row into the next.
    UINT32 uiIn = 0;
    UINT32 uiOut = 0;
    while (uiOut < uiPixels)
    {
        if (uiIn >= uiCodedSize)
        {
            return false;
        }
        UINT8 ubByte = pCoded[uiIn++];
        // Bytes below 192 are pixels themselves. From 192 up, the low six bits are a run length
        // and the next byte is the colour: 0xC5 0x07 gives five pixels of 7. Colours of 192 and
        // above therefore need a run, even for one pixel.
        if (ubByte < 192)
        {
            pPixels[uiOut++] = ubByte;
            continue;
        }
        UINT32 uiCount = ubByte & 0x3F;
        // Checks both that the colour byte exists and that the run fits, before anything is
        // written. uiOut is below uiPixels here, so the subtraction cannot wrap. A run of 0 writes
        // nothing but still uses two bytes, so the loop ends.
        if (uiIn >= uiCodedSize || uiCount > uiPixels - uiOut)
        {
            return false;
        }
        UINT8 ubValue = pCoded[uiIn++];
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            pPixels[uiOut++] = ubValue;
        }
    }
    return true;
}
} // namespace

bool ReadPcxImage(Image* pImage, ImageSource& source, UINT16 fLoadFlags)
{
    UINT32 uiSize = source.Remaining();
    if (uiSize < PCX_HEADER_SIZE + PCX_PALETTE_SIZE)
    {
        return false;
    }
    // The coded part is whatever lies between header and palette; the test above keeps this from
    // wrapping. A file of exactly 896 bytes leaves 0.
    UINT32 uiCodedSize = uiSize - PCX_HEADER_SIZE - PCX_PALETTE_SIZE;
    UINT8 header[PCX_HEADER_SIZE];
    if (!source.Read(header, sizeof(header)) || header[0] != 10 || header[2] != 1)
    {
        return false;
    }
    UINT16 usXMin = ReadLE16(header + 4);
    UINT16 usYMin = ReadLE16(header + 6);
    UINT16 usXMax = ReadLE16(header + 8);
    UINT16 usYMax = ReadLE16(header + 10);
    // Both corners are inclusive, so 0 to 639 is 640 wide. A span of 65536 would become 0 in the
    // 16-bit size fields and is refused.
    if (usXMax < usXMin || usYMax < usYMin || usXMax - usXMin + 1 > 0xFFFF ||
        usYMax - usYMin + 1 > 0xFFFF)
    {
        return false;
    }
    pImage->usWidth = static_cast<UINT16>(usXMax - usXMin + 1);
    pImage->usHeight = static_cast<UINT16>(usYMax - usYMin + 1);
    pImage->ubDepth = 8;

    UINT8* pCoded = new (std::nothrow) UINT8[uiCodedSize ? uiCodedSize : 1];
    if (!pCoded)
    {
        return false;
    }
    UINT8 palette[PCX_PALETTE_SIZE];
    // The source only moves forward, so the coded bytes are read even when just the palette is
    // wanted.
    bool fOk = source.Read(pCoded, uiCodedSize) && source.Read(palette, sizeof(palette));

    if (fOk && (fLoadFlags & IMAGE_BITMAPDATA))
    {
        UINT64 ullPixels = static_cast<UINT64>(pImage->usWidth) * pImage->usHeight;
        // A coded byte pair gives at most 63 pixels: refuse sizes the data
        // cannot hold before allocating for them.
        fOk = ullPixels <= static_cast<UINT64>(uiCodedSize) * 32;
        // The limit of 32 pixels per coded byte rounds 63 / 2 up. A 640 x 480 picture has 307200
        // pixels and so needs at least 9600 coded bytes.
        if (fOk)
        {
            UINT32 uiPixels = static_cast<UINT32>(ullPixels);
            // Attached to the record before decoding, so ReadImage frees it if decoding fails.
            pImage->pPixelData = new (std::nothrow) UINT8[uiPixels];
            fOk =
                pImage->pPixelData && DecodePcx(pCoded, uiCodedSize, pImage->pPixelData, uiPixels);
            if (fOk)
            {
                pImage->uiPixelDataSize = uiPixels;
                pImage->fFlags |= IMAGE_BITMAPDATA;
            }
        }
    }
    delete[] pCoded;

    if (fOk && (fLoadFlags & IMAGE_PALETTE))
    {
        pImage->pPalette = new (std::nothrow) PaletteEntry[256];
        fOk = pImage->pPalette != nullptr;
        if (fOk)
        {
            for (int i = 0; i < 256; ++i)
            {
                pImage->pPalette[i] =
                    PaletteEntry{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
            }
            pImage->pPalette16 = Create16BPPPalette(pImage->pPalette);
            fOk = pImage->pPalette16 != nullptr;
            pImage->fFlags |= IMAGE_PALETTE;
        }
    }
    return fOk;
}
