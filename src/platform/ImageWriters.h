#pragma once
// Writers of the image formats the platform reads: DVCI (indexed with
// sub-images, indexed pictures and 16-bit pictures, optionally
// zlib-compressed), 8-bit PCX and uncompressed Targa. Used by the tools that
// make data and by the tests; each returns the file's bytes.

#include <array>
#include <vector>

#include "platform/ImageFile.h"

using Palette256 = std::array<PaletteEntry, 256>;

// One sub-image: width x height palette indexes, row after row; index 0 is
// transparent.
struct DvciFrameSource
{
    INT16 sOffsetX = 0;
    INT16 sOffsetY = 0;
    UINT16 usWidth = 0;
    UINT16 usHeight = 0;
    std::vector<UINT8> indexes;
};

// Run-length rows as video objects draw them: a control byte 0 ends a row,
// 0x80 | n stands for n transparent pixels, 1 to 127 is followed by that
// many indexes.
std::vector<UINT8> EncodeFrameRows(const UINT8* pIndexes, UINT16 usWidth, UINT16 usHeight);

// An indexed DVCI file with a sub-image table (a video object). With
// fCompress the pixel data is zlib-compressed.
std::vector<UINT8> WriteDvciFrames(const Palette256& palette,
                                   const std::vector<DvciFrameSource>& frames,
                                   bool fCompress = false);

// An indexed DVCI picture without sub-images (an 8-bit surface image).
std::vector<UINT8> WriteDvciIndexedPicture(const Palette256& palette, UINT16 usWidth,
                                           UINT16 usHeight, const std::vector<UINT8>& indexes,
                                           bool fCompress = false);

// A 16-bit DVCI picture of 5-6-5 pixels, row after row from the top.
std::vector<UINT8> WriteDvciRgbPicture(UINT16 usWidth, UINT16 usHeight,
                                       const std::vector<UINT16>& pixels);

// An 8-bit run-length PCX file.
std::vector<UINT8> WritePcx(const Palette256& palette, UINT16 usWidth, UINT16 usHeight,
                            const std::vector<UINT8>& indexes);

// An uncompressed true-colour Targa file. 16 bits: one UINT16 value per
// pixel in `pixels16`; 24 bits: red, green, blue bytes per pixel in
// `pixels24`; both row after row from the top.
std::vector<UINT8> WriteTarga16(UINT16 usWidth, UINT16 usHeight,
                                const std::vector<UINT16>& pixels16);
std::vector<UINT8> WriteTarga24(UINT16 usWidth, UINT16 usHeight,
                                const std::vector<UINT8>& pixels24);
// 32 bits: red, green, blue and alpha bytes per pixel, 8 alpha bits.
std::vector<UINT8> WriteTarga32(UINT16 usWidth, UINT16 usHeight,
                                const std::vector<UINT8>& pixels32);

// zlib compression of a block (the form the DVCI reader inflates).
std::vector<UINT8> CompressBytes(const std::vector<UINT8>& bytes);
