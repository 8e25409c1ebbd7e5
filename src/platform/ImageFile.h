#pragma once
// Image files read into one in-memory record: the platform's own DVCI
// format (.dvg: an 8-bit picture with a 256-colour palette and sub-images,
// or a 16-bit picture), 8-bit run-length PCX and uncompressed true-colour
// Targa; and the conversions into the screen's 16-bit pixel format.

#include "platform/Types.h"

// Image flags (Image::fFlags) and load flags (LoadImageFile).
inline constexpr UINT16 IMAGE_COMPRESSED = 0x01;
inline constexpr UINT16 IMAGE_SUBIMAGES = 0x02;
inline constexpr UINT16 IMAGE_PALETTE = 0x04;
inline constexpr UINT16 IMAGE_BITMAPDATA = 0x08;
inline constexpr UINT16 IMAGE_APPDATA = 0x10;

inline constexpr UINT32 IMAGE_TYPE_PCX = 1;
inline constexpr UINT32 IMAGE_TYPE_TGA = 2;
inline constexpr UINT32 IMAGE_TYPE_DVCI = 4;
inline constexpr UINT32 IMAGE_TYPE_UNKNOWN = 512;

inline constexpr int IMAGE_FILE_NAME_SIZE = 100;

// DVCI header flags.
inline constexpr UINT32 DVCI_RGB = 0x04;
inline constexpr UINT32 DVCI_INDEXED = 0x08;
inline constexpr UINT32 DVCI_ZLIB = 0x10;
inline constexpr UINT32 DVCI_SUBIMAGES = 0x20;
inline constexpr UINT32 DVCI_HEADER_SIZE = 64;

struct PaletteEntry
{
    UINT8 ubRed;
    UINT8 ubGreen;
    UINT8 ubBlue;
    UINT8 ubUnused;
};
static_assert(sizeof(PaletteEntry) == 4);

#pragma pack(push, 1)
// One sub-image: the same 16 bytes in files and in memory.
struct ImageFrame
{
    UINT32 uiDataOffset;
    UINT32 uiDataLength;
    INT16 sOffsetX;
    INT16 sOffsetY;
    UINT16 usHeight;
    UINT16 usWidth;
};
#pragma pack(pop)
static_assert(sizeof(ImageFrame) == 16);
static_assert(offsetof(ImageFrame, sOffsetX) == 8 && offsetof(ImageFrame, usWidth) == 14);

struct Image
{
    UINT16 usWidth;
    UINT16 usHeight;
    UINT8 ubDepth;
    UINT16 fFlags;
    char zFileName[IMAGE_FILE_NAME_SIZE];
    UINT32 uiImageType;
    PaletteEntry* pPalette; // 256 entries
    UINT16* pPalette16;     // 256 entries in the screen's format
    UINT8* pAppData;
    UINT32 uiAppDataSize;
    UINT8* pPixelData;
    UINT32 uiPixelDataSize; // bytes held by pPixelData
    ImageFrame* pFrames;
    UINT16 usNumberOfFrames;
};

// An inclusive rectangle: right and bottom are the last column and row.
struct ImageRect
{
    INT32 iLeft;
    INT32 iTop;
    INT32 iRight;
    INT32 iBottom;
};

inline constexpr UINT16 IMAGE_COPY_8_TO_8 = 1;
inline constexpr UINT16 IMAGE_COPY_16_TO_16 = 2;

// Loads by extension (after the first '.'; none means ".PCX"); NULL when the
// file is missing, unreadable, of an unknown type or corrupt.
Image* LoadImageFile(const char* zFileName, UINT16 fLoadFlags);
// The same from bytes in memory; zFileName only gives the type.
Image* LoadImageFromMemory(const char* zFileName, const UINT8* pBytes, UINT32 uiSize,
                           UINT16 fLoadFlags);
bool FreeImage(Image* pImage);
bool ReleaseImageData(Image* pImage, UINT16 fParts);

// Copies an image rectangle into a locked buffer (pitch in pixels), cut to
// the buffer and refused when the image does not hold the rectangle.
bool CopyImageToBuffer(Image* pImage, UINT16 usMode, UINT8* pDestination, UINT16 usDestPitch,
                       UINT16 usDestHeight, UINT16 usX, UINT16 usY, const ImageRect* pSource);
bool CopyImageFrames(const Image* pImage, ImageFrame** ppFrames, UINT16* pusFrameCount,
                     UINT8** ppPixelData, UINT32* puiPixelDataSize);

// zlib cannot expand its input more than about 1032 to 1.
inline constexpr UINT64 ZLIB_MAX_EXPANSION = 1032;
inline constexpr UINT64 ZLIB_EXPANSION_SLACK = 64;
// True when uiDataSize bytes of pixel data (zlib-compressed or not) can hold
// a picture of width x height pixels of uiBytesPerPixel each: a size field
// must not make anything larger than its data can fill.
bool PixelDataCanFill(UINT32 uiDataSize, bool fCompressed, UINT32 uiWidth, UINT32 uiHeight,
                      UINT32 uiBytesPerPixel);

// colour is 0x00BBGGRR. Only black gives 0, the blitters' transparent value.
UINT16 RGBToPixel(UINT32 uiColour);
inline UINT32 MakeRGB(UINT32 uiRed, UINT32 uiGreen, UINT32 uiBlue)
{
    return (uiRed & 0xFF) | ((uiGreen & 0xFF) << 8) | ((uiBlue & 0xFF) << 16);
}
// A new array of 256 pixels (delete[]), NULL when out of memory.
UINT16* Create16BPPPalette(const PaletteEntry* pPalette);

// zlib inflation of compressed pixel data.
struct Inflater;
Inflater* CreateInflater(const UINT8* pCompressed, UINT32 uiCount);
// At most uiCount bytes into pBuffer; the number produced, 0 once used up.
UINT32 InflateBytes(Inflater* pInflater, UINT8* pBuffer, UINT32 uiCount);
void FreeInflater(Inflater* pInflater);
