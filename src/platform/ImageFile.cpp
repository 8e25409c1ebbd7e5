/*
 * Builds Image records from a byte source and copies their pixels out again, inflating compressed
 * data on the way. A load settles name and type first, then makes a zeroed record, hands it to the
 * reader for that type and frees it if the reader fails. Copying checks the rectangle against both
 * image and buffer before the row helpers run, and those helpers do no checking of their own.
 * Compressed pixels stay compressed in the record, so each such copy starts a new inflater at the
 * first row. Colour conversion depends on the screen's pixel format at the time of the call.
 */
#include "platform/ImageFile.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <zlib.h>

#include "platform/ImageReaders.h"
#include "platform/VideoHost.h"

namespace
{
// A negative shift means right, since C++ leaves shifts by a negative count undefined. With sShift
// -3, 0xFF becomes 0x1F; with 8, it becomes 0xFF00. The caller masks off the surplus bits.
inline UINT32 ShiftChannel(UINT32 uiValue, INT16 sShift)
{
    return sShift >= 0 ? uiValue << sShift : uiValue >> -sShift;
}

bool EqualsNoCase(const char* zA, const char* zB)
{
    return strcasecmp(zA, zB) == 0;
}

// Fills pRow with exactly uiCount inflated bytes; false when the stream ends first.
bool InflateExactly(Inflater* pInflater, UINT8* pRow, UINT32 uiCount)
{
    UINT32 uiDone = 0;
    while (uiDone < uiCount)
    {
        // One call may give fewer bytes than asked for, so the rest is requested again behind what
        // has arrived. Zero is the only sign of an ended or broken stream; without the test below,
        // the loop would never finish on short data.
        UINT32 uiGot = InflateBytes(pInflater, pRow + uiDone, uiCount - uiDone);
        if (uiGot == 0)
        {
            return false;
        }
        uiDone += uiGot;
    }
    return true;
}

// Rows go through zlib in batches of about this many bytes. zlib's fast
// decoder only runs while the output has room for a whole match, so one call
// per 640-byte row kept it on its slow path near every row's end.
constexpr UINT32 INFLATE_BATCH_BYTES = 64 * 1024;

// Inflates uiRows whole rows through the scratch batch; when pDestination is
// given, copies each row's columns from uiLeft to it (pitch uiPitch).
bool InflateRowsThroughScratch(Inflater* pInflater, UINT8* pScratch, UINT32 uiBatchRows,
                               UINT32 uiWidth, UINT32 uiRows, UINT8* pDestination,
                               UINT32 uiPitch, UINT32 uiLeft, UINT32 uiColumns)
{
    for (UINT32 uiDone = 0; uiDone < uiRows;)
    {
        // The last batch may be smaller: 250 rows in batches of 102 go as 102, 102 and 46. Asking
        // for a full batch there would read past the wanted rows and fail at the end of the
        // picture.
        const UINT32 uiCount = std::min(uiBatchRows, uiRows - uiDone);
        if (!InflateExactly(pInflater, pScratch, uiCount * uiWidth))
        {
            return false;
        }
        // With a null pDestination the rows are inflated and dropped, which is how the caller
        // moves the stream past rows it does not want.
        for (UINT32 uiRow = 0; pDestination && uiRow < uiCount; ++uiRow)
        {
            std::memcpy(pDestination + static_cast<size_t>(uiDone + uiRow) * uiPitch,
                        pScratch + static_cast<size_t>(uiRow) * uiWidth + uiLeft, uiColumns);
        }
        uiDone += uiCount;
    }
    return true;
}

bool CopyCompressed8(Image* pImage, UINT8* pDestination, UINT32 uiPitch, UINT32 uiX, UINT32 uiY,
                     const ImageRect& rect, UINT32 uiColumns, UINT32 uiRows)
{
    // The inflater borrows pPixelData, so the image must keep its pixels until FreeInflater below.
    Inflater* pInflater = CreateInflater(pImage->pPixelData, pImage->uiPixelDataSize);
    if (!pInflater)
    {
        return false;
    }
    const UINT32 uiWidth = pImage->usWidth;
    // A 640-pixel row gives 102 rows, or 65280 bytes, per batch. The division needs a width above
    // zero; CopyImageToBuffer ensures it by demanding 0 <= iLeft <= iRight < usWidth.
    const UINT32 uiBatchRows = std::max<UINT32>(1, INFLATE_BATCH_BYTES / uiWidth);
    UINT8* pOut = pDestination + (static_cast<size_t>(uiY) * uiPitch + uiX);
    // Whole rows landing back to back in the destination inflate in one call.
    const bool fContiguous = rect.iLeft == 0 && uiColumns == uiWidth && uiPitch == uiWidth;
    UINT8* pScratch = nullptr;
    // Scratch is needed to drop rows above the rectangle or to cut columns out of rows. A
    // full-width copy from row 0 into a buffer of the same pitch does without it.
    if (rect.iTop > 0 || !fContiguous)
    {
        pScratch = new (std::nothrow) UINT8[static_cast<size_t>(uiBatchRows) * uiWidth];
    }
    // A zlib stream can only be decoded from its start, so the iTop rows above the rectangle are
    // inflated first and thrown away. When iTop is 0 this call does nothing, which is why a null
    // scratch is acceptable in the contiguous case.
    bool fOk = (pScratch != nullptr || (rect.iTop == 0 && fContiguous)) &&
               InflateRowsThroughScratch(pInflater, pScratch, uiBatchRows, uiWidth,
                                         static_cast<UINT32>(rect.iTop), nullptr, 0, 0, 0);
    if (fOk && fContiguous)
    {
        // The product fits 32 bits because both factors are at most 65535. uiX is 0 here, as a
        // full pitch of columns leaves no room for an offset.
        fOk = InflateExactly(pInflater, pOut, uiRows * uiWidth);
    }
    else if (fOk)
    {
        fOk = InflateRowsThroughScratch(pInflater, pScratch, uiBatchRows, uiWidth, uiRows, pOut,
                                        uiPitch, static_cast<UINT32>(rect.iLeft), uiColumns);
    }
    delete[] pScratch;
    FreeInflater(pInflater);
    return fOk;
}

void CopyRows(const Image* pImage, UINT32 uiBytesPerPixel, UINT8* pDestination, UINT32 uiPitch,
              UINT32 uiX, UINT32 uiY, const ImageRect& rect, UINT32 uiColumns, UINT32 uiRows)
{
    // Pitches and uiX count pixels, so every offset is scaled by uiBytesPerPixel. The caller has
    // already made sure that the source holds these rows and that the destination has room for
    // them.
    size_t sourcePitch = static_cast<size_t>(pImage->usWidth) * uiBytesPerPixel;
    for (UINT32 uiRow = 0; uiRow < uiRows; ++uiRow)
    {
        const UINT8* pIn =
            pImage->pPixelData + (rect.iTop + uiRow) * sourcePitch + rect.iLeft * uiBytesPerPixel;
        UINT8* pOut =
            pDestination + (static_cast<size_t>(uiY + uiRow) * uiPitch + uiX) * uiBytesPerPixel;
        std::memcpy(pOut, pIn, static_cast<size_t>(uiColumns) * uiBytesPerPixel);
    }
}
} // namespace

// Completes the type that the header only declares, which keeps zlib out of the header. Callers
// hold it by pointer, and it stays at one address because zlib's internal state is tied to its
// z_stream.
struct Inflater
{
    z_stream stream;
};

UINT16 RGBToPixel(UINT32 uiColour)
{
    // Each 8-bit channel is shifted into place and masked. With shifts 8, 3, -3 and masks 0xF800,
    // 0x07E0, 0x001F, colour 0x00FF8040 gives 0x4000 | 0x0400 | 0x001F = 0x441F.
    const PixelFormat& format = GetScreenPixelFormat();
    UINT32 uiRed = uiColour & 0xFF;
    UINT32 uiGreen = (uiColour >> 8) & 0xFF;
    UINT32 uiBlue = (uiColour >> 16) & 0xFF;
    UINT32 uiPixel = (ShiftChannel(uiRed, format.sRedShift) & format.usRedMask) |
                     (ShiftChannel(uiGreen, format.sGreenShift) & format.usGreenMask) |
                     (ShiftChannel(uiBlue, format.sBlueShift) & format.usBlueMask);
    // The alpha bits are added only after this test; added earlier, they would hide that the
    // colour bits came out as zero.
    if (uiPixel != 0)
    {
        return static_cast<UINT16>(uiPixel | format.usAlphaMask);
    }
    // Only the low 24 bits decide what is black, so a set top byte does not matter. With the masks
    // above, red 7 alone is masked to 0 but is not black, and so gets the lowest pixel bit.
    if ((uiColour & 0x00FFFFFF) == 0)
    {
        return 0;
    }
    // Too dark for the format but not black: keep 0 for black alone.
    return static_cast<UINT16>(format.usAlphaMask + 1);
}

// pPalette must hold 256 entries. The result is fixed to the screen format in force now and does
// not follow a later change.
UINT16* Create16BPPPalette(const PaletteEntry* pPalette)
{
    UINT16* pPalette16 = new (std::nothrow) UINT16[256];
    if (!pPalette16)
    {
        return nullptr;
    }
    for (int i = 0; i < 256; ++i)
    {
        pPalette16[i] =
            RGBToPixel(MakeRGB(pPalette[i].ubRed, pPalette[i].ubGreen, pPalette[i].ubBlue));
    }
    return pPalette16;
}

Inflater* CreateInflater(const UINT8* pCompressed, UINT32 uiCount)
{
    // The braces zero the z_stream. inflateInit reads its allocator fields, and null there selects
    // zlib's own allocation functions.
    Inflater* pInflater = new (std::nothrow) Inflater{};
    if (!pInflater)
    {
        return nullptr;
    }
    // The compressed bytes are not copied and must outlive the inflater. The cast only satisfies
    // zlib's field type; inflate does not write to its input.
    pInflater->stream.next_in = const_cast<Bytef*>(pCompressed);
    pInflater->stream.avail_in = uiCount;
    if (inflateInit(&pInflater->stream) != Z_OK)
    {
        delete pInflater;
        return nullptr;
    }
    return pInflater;
}

UINT32 InflateBytes(Inflater* pInflater, UINT8* pBuffer, UINT32 uiCount)
{
    // A zero count returns early, so a caller that loops on the result must not ask for zero bytes
    // and take the answer for the end of the stream.
    if (!pInflater || uiCount == 0)
    {
        return 0;
    }
    z_stream& stream = pInflater->stream;
    stream.next_out = pBuffer;
    stream.avail_out = uiCount;
    // Z_STREAM_END can arrive together with the last bytes, so it counts as success and the next
    // call returns 0. Input that runs out early ends in Z_BUF_ERROR, which takes the failure
    // branch.
    int iResult = inflate(&stream, Z_PARTIAL_FLUSH);
    if (iResult != Z_OK && iResult != Z_STREAM_END)
    {
        // Corrupt data: nothing more comes out of this stream.
        stream.avail_in = 0;
        return 0;
    }
    return uiCount - stream.avail_out;
}

void FreeInflater(Inflater* pInflater)
{
    if (pInflater)
    {
        // zlib's own state must be released before the struct that points to it.
        inflateEnd(&pInflater->stream);
        delete pInflater;
    }
}

// All or nothing: a request beyond Remaining() copies nothing and leaves the position alone.
// Comparing with what is left, rather than adding to the position first, avoids overflow for huge
// counts.
bool MemoryImageSource::Read(void* pBuffer, UINT32 uiCount)
{
    if (uiCount > Remaining())
    {
        return false;
    }
    if (uiCount > 0)
    {
        std::memcpy(pBuffer, m_pBytes + m_uiPosition, uiCount);
    }
    m_uiPosition += uiCount;
    return true;
}

bool MemoryImageSource::Skip(UINT32 uiCount)
{
    if (uiCount > Remaining())
    {
        return false;
    }
    m_uiPosition += uiCount;
    return true;
}

// Returns true for an unrecognised extension too, leaving the type as IMAGE_TYPE_UNKNOWN, so
// callers must test both. zOpenName must have room for IMAGE_FILE_NAME_SIZE characters and is
// written only on success.
bool ImageNameAndType(const char* zName, char* zOpenName, UINT32* puiType)
{
    *puiType = IMAGE_TYPE_UNKNOWN;
    if (!zName)
    {
        return false;
    }
    size_t length = std::strlen(zName);
    const char* pDot = std::strchr(zName, '.');
    // The count leaves out the terminator, hence >= below. Without a dot, 95 characters need 99
    // and fit with the zero byte; 96 need 100 and are refused.
    size_t needed = length + (pDot ? 0 : 4);
    if (needed >= IMAGE_FILE_NAME_SIZE)
    {
        return false;
    }
    std::memcpy(zOpenName, zName, length + 1);
    if (!pDot)
    {
        std::memcpy(zOpenName + length, ".PCX", 5);
        *puiType = IMAGE_TYPE_PCX;
        return true;
    }
    // Everything after the first dot is compared, so "a.b.pcx" has the extension "b.pcx" and stays
    // unknown.
    const char* zExtension = pDot + 1;
    if (EqualsNoCase(zExtension, "PCX"))
    {
        *puiType = IMAGE_TYPE_PCX;
    }
    else if (EqualsNoCase(zExtension, "TGA"))
    {
        *puiType = IMAGE_TYPE_TGA;
    }
    else if (EqualsNoCase(zExtension, "DVG"))
    {
        *puiType = IMAGE_TYPE_DVCI;
    }
    return true;
}

Image* CreateImageRecord(const char* zName, UINT32 uiType)
{
    // The braces null the pointers and clear the flags, so FreeImage works on a record that a
    // reader has filled only in part.
    Image* pImage = new (std::nothrow) Image{};
    if (pImage)
    {
        // strncpy adds no terminator to a name that fills the count; the last byte is already zero
        // from the initialisation above.
        std::strncpy(pImage->zFileName, zName, IMAGE_FILE_NAME_SIZE - 1);
        pImage->uiImageType = uiType;
    }
    return pImage;
}

Image* ReadImage(const char* zName, UINT32 uiType, ImageSource& source, UINT16 fLoadFlags)
{
    Image* pImage = CreateImageRecord(zName, uiType);
    if (!pImage)
    {
        return nullptr;
    }
    bool fOk = false;
    switch (uiType)
    {
    case IMAGE_TYPE_PCX:
        fOk = ReadPcxImage(pImage, source, fLoadFlags);
        break;
    case IMAGE_TYPE_TGA:
        fOk = ReadTargaImage(pImage, source, fLoadFlags);
        break;
    case IMAGE_TYPE_DVCI:
        fOk = ReadDvciImage(pImage, source, fLoadFlags);
        break;
    default:
        break;
    }
    // Readers may return false with arrays already attached to the record. They are freed here, so
    // a reader must not free them itself and leave the pointers behind.
    if (!fOk)
    {
        FreeImage(pImage);
        return nullptr;
    }
    return pImage;
}

Image* LoadImageFromMemory(const char* zFileName, const UINT8* pBytes, UINT32 uiSize,
                           UINT16 fLoadFlags)
{
    char zName[IMAGE_FILE_NAME_SIZE];
    UINT32 uiType = IMAGE_TYPE_UNKNOWN;
    if (!pBytes || !ImageNameAndType(zFileName, zName, &uiType) || uiType == IMAGE_TYPE_UNKNOWN)
    {
        return nullptr;
    }
    MemoryImageSource source(pBytes, uiSize);
    return ReadImage(zName, uiType, source, fLoadFlags);
}

bool FreeImage(Image* pImage)
{
    if (!pImage)
    {
        return false;
    }
    // Parts are chosen by this mask and not by the image's flags, so arrays attached before their
    // flag was set are freed as well.
    ReleaseImageData(pImage, IMAGE_PALETTE | IMAGE_BITMAPDATA | IMAGE_APPDATA);
    delete pImage;
    return true;
}

bool ReleaseImageData(Image* pImage, UINT16 fParts)
{
    if (!pImage)
    {
        return false;
    }
    // Pointers are nulled and flags cleared along with each part, so releasing a part twice does
    // no harm. The arrays must come from new[].
    if (fParts & IMAGE_PALETTE)
    {
        delete[] pImage->pPalette;
        delete[] pImage->pPalette16;
        pImage->pPalette = nullptr;
        pImage->pPalette16 = nullptr;
        pImage->fFlags &= ~IMAGE_PALETTE;
    }
    // Frames describe places in the pixel data, so they go with it, and both flags are cleared.
    if (fParts & IMAGE_BITMAPDATA)
    {
        delete[] pImage->pPixelData;
        delete[] pImage->pFrames;
        pImage->pPixelData = nullptr;
        pImage->uiPixelDataSize = 0;
        pImage->pFrames = nullptr;
        pImage->usNumberOfFrames = 0;
        pImage->fFlags &= ~(IMAGE_BITMAPDATA | IMAGE_SUBIMAGES);
    }
    if (fParts & IMAGE_APPDATA)
    {
        delete[] pImage->pAppData;
        pImage->pAppData = nullptr;
        pImage->uiAppDataSize = 0;
        pImage->fFlags &= ~IMAGE_APPDATA;
    }
    return true;
}

bool CopyImageToBuffer(Image* pImage, UINT16 usMode, UINT8* pDestination, UINT16 usDestPitch,
                       UINT16 usDestHeight, UINT16 usX, UINT16 usY, const ImageRect* pSource)
{
    if (!pImage || !pDestination || !pSource || !(pImage->fFlags & IMAGE_BITMAPDATA) ||
        !pImage->pPixelData)
    {
        return false;
    }
    const ImageRect& rect = *pSource;
    // The rectangle is inclusive: a single column or row is a whole copy.
    if (usX >= usDestPitch || usY >= usDestHeight || rect.iRight < rect.iLeft ||
        rect.iBottom < rect.iTop)
    {
        return false;
    }
    // The image must hold the whole rectangle, whatever its header claimed.
    if (rect.iLeft < 0 || rect.iTop < 0 || rect.iRight >= pImage->usWidth ||
        rect.iBottom >= pImage->usHeight)
    {
        return false;
    }
    // Cut to the destination buffer.
    UINT32 uiColumns = static_cast<UINT32>(rect.iRight - rect.iLeft + 1);
    UINT32 uiRows = static_cast<UINT32>(rect.iBottom - rect.iTop + 1);
    // Offsets are unsigned, so only the right and bottom can overhang. usX is below usDestPitch
    // here, so the difference is at least 1: pitch 100 and usX 70 cut 50 columns to 30.
    if (uiColumns > static_cast<UINT32>(usDestPitch - usX))
    {
        uiColumns = usDestPitch - usX;
    }
    if (uiRows > static_cast<UINT32>(usDestHeight - usY))
    {
        uiRows = usDestHeight - usY;
    }
    // Counts pixels from the image's first row to the rectangle's last, before cutting. Width 640
    // and iBottom 99 need 64000, which is doubled for 16-bit data.
    UINT64 ullRowsNeeded = static_cast<UINT64>(rect.iBottom + 1) * pImage->usWidth;

    if (usMode == IMAGE_COPY_8_TO_8 && pImage->ubDepth == 8)
    {
        // uiPixelDataSize is the compressed size here and says nothing about rows, so the size
        // test is left out; data that is too short makes inflation fail. Some rows may already
        // have been written by then.
        if (pImage->fFlags & IMAGE_COMPRESSED)
        {
            return CopyCompressed8(pImage, pDestination, usDestPitch, usX, usY, rect, uiColumns,
                                   uiRows);
        }
        if (pImage->uiPixelDataSize < ullRowsNeeded)
        {
            return false;
        }
        CopyRows(pImage, 1, pDestination, usDestPitch, usX, usY, rect, uiColumns, uiRows);
        return true;
    }
    if (usMode == IMAGE_COPY_16_TO_16 && pImage->ubDepth == 16 &&
        !(pImage->fFlags & IMAGE_COMPRESSED))
    {
        // Stricter than the 8-bit copy: a rectangle larger than the whole buffer is refused, not
        // cut. One that fits but overhangs because of its offset is still cut, as 80 columns at
        // usX 50 in a pitch of 100 become 50.
        if (usX >= pImage->usWidth || usY >= pImage->usHeight ||
            static_cast<UINT32>(rect.iRight - rect.iLeft + 1) > usDestPitch ||
            static_cast<UINT32>(rect.iBottom - rect.iTop + 1) > usDestHeight)
        {
            return false;
        }
        if (pImage->uiPixelDataSize < ullRowsNeeded * 2)
        {
            return false;
        }
        CopyRows(pImage, 2, pDestination, usDestPitch, usX, usY, rect, uiColumns, uiRows);
        return true;
    }
    return false;
}

bool PixelDataCanFill(UINT32 uiDataSize, bool fCompressed, UINT32 uiWidth, UINT32 uiHeight,
                      UINT32 uiBytesPerPixel)
{
    // For 640 x 480 at one byte, 307200 are needed. Compressed data of 297 bytes can give at most
    // 297 * 1032 + 64 = 306568 and is refused; 298 bytes pass. This is only an upper bound, so
    // inflation can still come up short.
    const UINT64 ullNeeded = static_cast<UINT64>(uiWidth) * uiHeight * uiBytesPerPixel;
    const UINT64 ullHeld = fCompressed ? uiDataSize * ZLIB_MAX_EXPANSION + ZLIB_EXPANSION_SLACK
                                       : static_cast<UINT64>(uiDataSize);
    return ullNeeded <= ullHeld;
}

bool CopyImageFrames(const Image* pImage, ImageFrame** ppFrames, UINT16* pusFrameCount,
                     UINT8** ppPixelData, UINT32* puiPixelDataSize)
{
    if (!pImage || !pImage->pFrames || !pImage->pPixelData)
    {
        return false;
    }
    // A count of zero still allocates one element, so success always hands out real arrays. The
    // caller owns both and releases them with delete[].
    ImageFrame* pFrames =
        new (std::nothrow) ImageFrame[pImage->usNumberOfFrames ? pImage->usNumberOfFrames : 1];
    UINT8* pPixels =
        new (std::nothrow) UINT8[pImage->uiPixelDataSize ? pImage->uiPixelDataSize : 1];
    // Either allocation may have failed alone; delete[] accepts null. The output parameters stay
    // untouched on every failure.
    if (!pFrames || !pPixels)
    {
        delete[] pFrames;
        delete[] pPixels;
        return false;
    }
    std::memcpy(pFrames, pImage->pFrames, sizeof(ImageFrame) * pImage->usNumberOfFrames);
    std::memcpy(pPixels, pImage->pPixelData, pImage->uiPixelDataSize);
    *ppFrames = pFrames;
    *pusFrameCount = pImage->usNumberOfFrames;
    *ppPixelData = pPixels;
    *puiPixelDataSize = pImage->uiPixelDataSize;
    return true;
}
