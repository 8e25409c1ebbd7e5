// Uncompressed true-colour Targa (image type 2), rows stored bottom up.

#include <new>

#include "platform/ImageReaders.h"

namespace
{
constexpr UINT32 TGA_HEADER_SIZE = 18;
}

bool ReadTargaImage(Image* pImage, ImageSource& source, UINT16 fLoadFlags)
{
    UINT8 header[TGA_HEADER_SIZE];
    // Three bytes are enough to tell an image type other than 2, so a mismatch fails before the
    // rest of the header is asked for.
    if (!source.Read(header, 3) || header[2] != 2)
    {
        return false;
    }
    if (!source.Read(header + 3, TGA_HEADER_SIZE - 3))
    {
        return false;
    }
    UINT8 ubIdLength = header[0];
    UINT8 ubColourMapType = header[1];
    // Entry count times bits per entry: 256 entries of 24 bits give 768 bytes. The map is skipped
    // because true-colour pixels don't index it.
    UINT32 uiColourMapBytes =
        ubColourMapType != 0 ? static_cast<UINT32>(ReadLE16(header + 5)) * header[7] / 8 : 0;
    if (!source.Skip(ubIdLength) || !source.Skip(uiColourMapBytes))
    {
        return false;
    }
    pImage->usWidth = ReadLE16(header + 12);
    pImage->usHeight = ReadLE16(header + 14);
    pImage->ubDepth = header[16];
    if (!(fLoadFlags & IMAGE_BITMAPDATA))
    {
        return true;
    }
    UINT32 uiBytesPerPixel = pImage->ubDepth == 16 ? 2 : pImage->ubDepth == 24 ? 3 : 0;
    if (uiBytesPerPixel == 0)
    {
        // Pixel data of another depth cannot be read: taking the image
        // without it would give a surface of the header's size and nothing
        // to fill it.
        return false;
    }
    UINT32 uiRowBytes = pImage->usWidth * uiBytesPerPixel;
    // The 64-bit product can't wrap, and comparing it with the bytes left before allocating keeps
    // a false header from claiming a huge block.
    UINT64 ullSize = static_cast<UINT64>(uiRowBytes) * pImage->usHeight;
    if (ullSize > source.Remaining())
    {
        return false;
    }
    UINT32 uiSize = static_cast<UINT32>(ullSize);
    pImage->pPixelData = new (std::nothrow) UINT8[uiSize ? uiSize : 1];
    if (!pImage->pPixelData)
    {
        return false;
    }
    for (UINT32 uiRow = 0; uiRow < pImage->usHeight; ++uiRow)
    {
        // The file's first row is the bottom one: at height 480, row 0 lands in row 479 of the
        // buffer.
        UINT8* pRow =
            pImage->pPixelData + static_cast<size_t>(pImage->usHeight - 1 - uiRow) * uiRowBytes;
        if (!source.Read(pRow, uiRowBytes))
        {
            return false;
        }
        // 24-bit pixels come as blue, green, red; swapping the outer bytes gives red first.
        if (uiBytesPerPixel == 3)
        {
            for (UINT32 i = 0; i < uiRowBytes; i += 3)
            {
                UINT8 ubBlue = pRow[i];
                pRow[i] = pRow[i + 2];
                pRow[i + 2] = ubBlue;
            }
        }
    }
    // Size and flag are set last, so a failed read doesn't announce pixel data.
    pImage->uiPixelDataSize = uiSize;
    pImage->fFlags |= IMAGE_BITMAPDATA;
    return true;
}
