/*
 * Builds complete image files in memory as byte vectors: DVCI, PCX and Targa. Each writer starts
 * from a zero-filled header, patches fields at fixed offsets with the Put helpers, then appends
 * palette, tables and pixels in file order. The Put helpers need the bytes to exist already, while
 * the Append helpers grow the vector, so the header has to be complete in length before anything
 * follows it. The DVCI writers prepare their pixel block first, because the header records its
 * stored size.
 */
#include "platform/ImageWriters.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace
{
// Overwrites two bytes in place, low byte first; the vector must already reach offset + 2. Bits
// above the low 16 are dropped.
void PutLE16(std::vector<UINT8>& out, size_t offset, UINT32 uiValue)
{
    out[offset] = static_cast<UINT8>(uiValue);
    out[offset + 1] = static_cast<UINT8>(uiValue >> 8);
}

void PutLE32(std::vector<UINT8>& out, size_t offset, UINT32 uiValue)
{
    for (int i = 0; i < 4; ++i)
    {
        out[offset + i] = static_cast<UINT8>(uiValue >> (8 * i));
    }
}

void AppendLE16(std::vector<UINT8>& out, UINT32 uiValue)
{
    out.push_back(static_cast<UINT8>(uiValue));
    out.push_back(static_cast<UINT8>(uiValue >> 8));
}

void AppendLE32(std::vector<UINT8>& out, UINT32 uiValue)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<UINT8>(uiValue >> (8 * i)));
    }
}

// Fields not set here stay zero. The callers fill in the bytes from 24 on, whose meaning depends
// on the flags: palette size and frame count for indexed files, colour masks for RGB ones. Height
// comes before width.
std::vector<UINT8> DvciHeader(UINT32 uiDataSize, UINT32 uiFlags, UINT16 usWidth, UINT16 usHeight,
                              UINT8 ubBitsPerPixel)
{
    std::vector<UINT8> header(DVCI_HEADER_SIZE, 0);
    std::memcpy(header.data(), "DVCI", 4);
    PutLE32(header, 8, uiDataSize);
    PutLE32(header, 16, uiFlags);
    PutLE16(header, 20, usHeight);
    PutLE16(header, 22, usWidth);
    header[44] = ubBitsPerPixel;
    return header;
}

void AppendPalette(std::vector<UINT8>& out, const Palette256& palette)
{
    for (const PaletteEntry& entry : palette)
    {
        out.push_back(entry.ubRed);
        out.push_back(entry.ubGreen);
        out.push_back(entry.ubBlue);
    }
}
} // namespace

std::vector<UINT8> CompressBytes(const std::vector<UINT8>& bytes)
{
    // zlib takes the buffer's capacity in size and leaves the real length there, so the vector is
    // sized for the worst case and cut down afterwards.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<UINT8> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
    {
        // Empty stands for failure: a successful zlib stream has at least its header and checksum,
        // even for empty input.
        return {};
    }
    out.resize(size);
    return out;
}

// Cuts each row into alternating stretches of transparent and visible pixels. The row 0 0 5 7 0
// becomes 0x82, 2, 5, 7, 0x81 and the closing 0.
std::vector<UINT8> EncodeFrameRows(const UINT8* pIndexes, UINT16 usWidth, UINT16 usHeight)
{
    std::vector<UINT8> out;
    for (UINT32 uiRow = 0; uiRow < usHeight; ++uiRow)
    {
        const UINT8* pRow = pIndexes + static_cast<size_t>(uiRow) * usWidth;
        UINT32 uiColumn = 0;
        while (uiColumn < usWidth)
        {
            bool fTransparent = pRow[uiColumn] == 0;
            UINT32 uiRun = 0;
            // A run holds at most 127 pixels because the top bit marks transparency; 200
            // transparent pixels become 0xFF and 0xC9 (127 + 73). The first pixel matches itself,
            // so a run is at least 1 long: the loop moves on, and control byte 0 stays free for
            // the row end.
            while (uiColumn + uiRun < usWidth && uiRun < 127 &&
                   (pRow[uiColumn + uiRun] == 0) == fTransparent)
            {
                ++uiRun;
            }
            if (fTransparent)
            {
                out.push_back(static_cast<UINT8>(0x80 | uiRun));
            }
            else
            {
                out.push_back(static_cast<UINT8>(uiRun));
                out.insert(out.end(), pRow + uiColumn, pRow + uiColumn + uiRun);
            }
            uiColumn += uiRun;
        }
        out.push_back(0);
    }
    return out;
}

std::vector<UINT8> WriteDvciFrames(const Palette256& palette,
                                   const std::vector<DvciFrameSource>& frames, bool fCompress)
{
    std::vector<UINT8> table;
    std::vector<UINT8> pixels;
    UINT16 usWidth = 0, usHeight = 0;
    for (const DvciFrameSource& frame : frames)
    {
        std::vector<UINT8> rows =
            EncodeFrameRows(frame.indexes.data(), frame.usWidth, frame.usHeight);
        // A table entry takes 16 bytes. Its offset counts from the start of the pixel block, so it
        // must be taken before this frame's rows are added.
        AppendLE32(table, static_cast<UINT32>(pixels.size()));
        AppendLE32(table, static_cast<UINT32>(rows.size()));
        // Negative offsets are kept as two's complement: -3 is stored as 0xFFFD.
        AppendLE16(table, static_cast<UINT16>(frame.sOffsetX));
        AppendLE16(table, static_cast<UINT16>(frame.sOffsetY));
        AppendLE16(table, frame.usHeight);
        AppendLE16(table, frame.usWidth);
        pixels.insert(pixels.end(), rows.begin(), rows.end());
        // The header gets the largest width and the largest height, which may come from different
        // frames: 10x40 and 30x20 give 30x40.
        usWidth = std::max(usWidth, frame.usWidth);
        usHeight = std::max(usHeight, frame.usHeight);
    }
    if (fCompress)
    {
        // The frames are compressed together as one block, so the table's offsets and sizes refer
        // to the inflated data. The table itself stays uncompressed.
        pixels = CompressBytes(pixels);
    }
    UINT32 uiFlags = DVCI_INDEXED | DVCI_SUBIMAGES | (fCompress ? DVCI_ZLIB : 0);
    // The data size is that of the pixel block as stored, after any compression; palette and table
    // aren't counted.
    std::vector<UINT8> out =
        DvciHeader(static_cast<UINT32>(pixels.size()), uiFlags, usWidth, usHeight, 8);
    PutLE32(out, 24, 256);
    PutLE16(out, 28, static_cast<UINT16>(frames.size()));
    AppendPalette(out, palette);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<UINT8> WriteDvciIndexedPicture(const Palette256& palette, UINT16 usWidth,
                                           UINT16 usHeight, const std::vector<UINT8>& indexes,
                                           bool fCompress)
{
    std::vector<UINT8> pixels = fCompress ? CompressBytes(indexes) : indexes;
    UINT32 uiFlags = DVCI_INDEXED | (fCompress ? DVCI_ZLIB : 0);
    std::vector<UINT8> out =
        DvciHeader(static_cast<UINT32>(pixels.size()), uiFlags, usWidth, usHeight, 8);
    // The palette size goes in as for frames, but the frame count at 28 stays zero and no table
    // follows the palette.
    PutLE32(out, 24, 256);
    AppendPalette(out, palette);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::vector<UINT8> WriteDvciRgbPicture(UINT16 usWidth, UINT16 usHeight,
                                       const std::vector<UINT16>& pixels)
{
    // Two bytes per pixel: 320x200 gives a data size of 128000.
    std::vector<UINT8> out =
        DvciHeader(static_cast<UINT32>(pixels.size() * 2), DVCI_RGB, usWidth, usHeight, 16);
    // The red, green and blue masks of 5-6-5 pixels take the place of the palette fields.
    PutLE32(out, 24, 0xF800);
    PutLE32(out, 28, 0x07E0);
    PutLE32(out, 32, 0x001F);
    for (UINT16 usPixel : pixels)
    {
        AppendLE16(out, usPixel);
    }
    return out;
}

std::vector<UINT8> WritePcx(const Palette256& palette, UINT16 usWidth, UINT16 usHeight,
                            const std::vector<UINT8>& indexes)
{
    std::vector<UINT8> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // PCX stores the last column and row, not the size: a width of 640 is written as 639.
    PutLE16(out, 8, usWidth - 1u);
    PutLE16(out, 10, usHeight - 1u);
    out[65] = 1;
    PutLE16(out, 66, usWidth);
    size_t count = static_cast<size_t>(usWidth) * usHeight;
    for (size_t i = 0; i < count;)
    {
        UINT8 ubValue = indexes[i];
        size_t run = 1;
        // The count has six bits beside the two marker bits, hence the limit of 63. A hundred
        // pixels of value 5 become 0xFF 5 0xE5 5 (63 + 37).
        while (i + run < count && run < 63 && indexes[i + run] == ubValue)
        {
            ++run;
        }
        // Values from 192 up have both marker bits set and would be read as a count, so even a
        // single one needs a prefix: 200 is written as 0xC1 0xC8.
        if (run > 1 || ubValue >= 192)
        {
            out.push_back(static_cast<UINT8>(0xC0 | run));
        }
        out.push_back(ubValue);
        i += run;
    }
    AppendPalette(out, palette);
    return out;
}

namespace
{
// The zeros left in the header mean no ID text, no colour map and a bottom-left origin, which is
// why the writers below emit the last row first.
std::vector<UINT8> TargaHeader(UINT16 usWidth, UINT16 usHeight, UINT8 ubBits)
{
    std::vector<UINT8> out(18, 0);
    out[2] = 2;
    PutLE16(out, 12, usWidth);
    PutLE16(out, 14, usHeight);
    out[16] = ubBits;
    return out;
}
} // namespace

std::vector<UINT8> WriteTarga16(UINT16 usWidth, UINT16 usHeight,
                                const std::vector<UINT16>& pixels16)
{
    std::vector<UINT8> out = TargaHeader(usWidth, usHeight, 16);
    // The test comes before the decrement, so the body sees usHeight - 1 down to 0, and a height
    // of 0 writes no rows without the unsigned counter wrapping into the body.
    for (UINT32 uiRow = usHeight; uiRow-- > 0;)
    {
        for (UINT32 uiColumn = 0; uiColumn < usWidth; ++uiColumn)
        {
            AppendLE16(out, pixels16[static_cast<size_t>(uiRow) * usWidth + uiColumn]);
        }
    }
    return out;
}

std::vector<UINT8> WriteTarga32(UINT16 usWidth, UINT16 usHeight, const std::vector<UINT8>& pixels32)
{
    constexpr UINT8 ALPHA_BITS = 8;
    std::vector<UINT8> out = TargaHeader(usWidth, usHeight, 32);
    // The low bits of the descriptor byte give the number of alpha bits per pixel; the origin bits
    // stay zero.
    out[17] = ALPHA_BITS;
    for (UINT32 uiRow = usHeight; uiRow-- > 0;)
    {
        for (UINT32 uiColumn = 0; uiColumn < usWidth; ++uiColumn)
        {
            const UINT8* p = &pixels32[(static_cast<size_t>(uiRow) * usWidth + uiColumn) * 4];
            // Red and blue trade places and alpha stays last. ReadTargaImage accepts the header of
            // such a file but refuses its pixel data.
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    return out;
}

std::vector<UINT8> WriteTarga24(UINT16 usWidth, UINT16 usHeight, const std::vector<UINT8>& pixels24)
{
    std::vector<UINT8> out = TargaHeader(usWidth, usHeight, 24);
    for (UINT32 uiRow = usHeight; uiRow-- > 0;)
    {
        for (UINT32 uiColumn = 0; uiColumn < usWidth; ++uiColumn)
        {
            const UINT8* p = &pixels24[(static_cast<size_t>(uiRow) * usWidth + uiColumn) * 3];
            // Targa wants blue first; ReadTargaImage swaps the bytes back.
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
    }
    return out;
}
