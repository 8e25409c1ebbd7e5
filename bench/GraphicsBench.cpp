// The 2D drawing hot paths against their plain-library baselines: an opaque
// 640x480 surface blit against memcpy of the same bytes, transparent and
// clipped run-length frames, a screen of text, and the inflation of a
// compressed DVCI picture against zlib's own uncompress.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <zlib.h>

#include "BenchDirectory.h"
#include "platform/Blitters.h"
#include "platform/FileManager.h"
#include "platform/Font.h"
#include "platform/ImageFile.h"
#include "platform/ImageWriters.h"
#include "platform/VideoHost.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

namespace
{
// Measures full-screen, sprite and text drawing into a 640x480 frame buffer held in plain memory,
// with memcpy and zlib runs for comparison. A benchmark that draws first creates a Graphics
// object, which installs the in-memory video host and starts the object and surface modules; its
// destructor undoes this when the function returns. Test pictures are computed from pixel
// coordinates, encoded in memory and loaded through the image code, and only the font goes by way
// of a file on disk. Encoding and loading are done before the timed loops.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// Locking hands out the same memory every time, and unlocking or invalidating does nothing, so the
// timings hold no cost of a real display.
class BenchVideoHost : public VideoHost
{
  public:
    bool GetFrameBufferDesc(UINT16* pusWidth, UINT16* pusHeight, UINT8* pubDepth) override
    {
        *pusWidth = WIDTH;
        *pusHeight = HEIGHT;
        *pubDepth = 16;
        return true;
    }
    // The pitch is in bytes: 640 pixels of two bytes make 1280, with no padding between rows.
    UINT8* LockFrameBuffer(UINT32* puiPitch) override
    {
        *puiPitch = WIDTH * 2;
        return reinterpret_cast<UINT8*>(m_frame.data());
    }
    void UnlockFrameBuffer() override {}
    bool GetMouseBufferDesc(UINT16*, UINT16*) override { return false; }
    UINT8* LockMouseBuffer(UINT32*) override { return nullptr; }
    void UnlockMouseBuffer() override {}
    PixelFormat GetPixelFormat() override { return PixelFormat565(); }
    void InvalidateScreenRect(INT32, INT32, INT32, INT32, UINT32) override {}

  private:
    // 307,200 pixels, zero at the start. The vector is never resized, so the pointer from
    // LockFrameBuffer stays valid as long as the host lives.
    std::vector<UINT16> m_frame = std::vector<UINT16>(WIDTH * HEIGHT);
};

// Gives every index its own colour: index 100 becomes 100, 50, 155 in the first three fields.
Palette256 RampPalette()
{
    Palette256 palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = PaletteEntry{static_cast<UINT8>(i), static_cast<UINT8>(i / 2),
                                  static_cast<UINT8>(255 - i), 0};
    return palette;
}

// A picture of irregular spans: runs of transparency between literal runs,
// as interface art has them.
DvciFrameSource SpanFrame(UINT16 usWidth, UINT16 usHeight)
{
    // Index 0 is the transparent one, and the literal pixels avoid it by using 1 to 200. In row 0,
    // columns 0 to 23 are transparent, 24 to 71 literal and 72 to 95 transparent again; every 16
    // rows the pattern moves 24 columns to the left.
    DvciFrameSource frame{0, 0, usWidth, usHeight, {}};
    for (int y = 0; y < usHeight; ++y)
        for (int x = 0; x < usWidth; ++x)
            frame.indexes.push_back(
                ((x / 24 + y / 16) % 3 == 0) ? 0 : static_cast<UINT8>(1 + (x ^ y) % 200));
    return frame;
}

// Sends the frames through the encoder and the loader, so the object is made from an image as a
// loaded picture would be. The image is freed once the object exists; the object belongs to the
// caller, who passes it to FreeVideoObject.
VideoObject* ObjectFrom(const std::vector<DvciFrameSource>& frames)
{
    std::vector<UINT8> bytes = WriteDvciFrames(RampPalette(), frames);
    Image* pImage = LoadImageFromMemory("b.dvg", bytes.data(), static_cast<UINT32>(bytes.size()),
                                        IMAGE_PALETTE | IMAGE_BITMAPDATA);
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMIMAGE;
    desc.pImage = pImage;
    VideoObject* pObject = CreateVideoObject(&desc);
    FreeImage(pImage);
    return pObject;
}

struct Graphics
{
    Graphics()
    {
        SetVideoHost(&host);
        InitializeVideoObjects();
        InitializeVideoSurfaces();
        ClipRect clip{0, 0, WIDTH, HEIGHT};
        SetClipRect(&clip);
    }
    // Shuts down in the reverse order of the constructor. host is a member and is destroyed only
    // after this body, so it is taken out of use here while it still exists.
    ~Graphics()
    {
        ShutdownVideoSurfaces();
        ShutdownVideoObjects();
        SetVideoHost(nullptr);
    }
    BenchVideoHost host;
};

void BM_MemcpyScreen(benchmark::State& state)
{
    // Both buffers are written on construction, dest with zeros, so the loop does not touch a page
    // for the first time.
    std::vector<UINT16> source(WIDTH * HEIGHT, 0x1234), dest(WIDTH * HEIGHT);
    for (auto _ : state)
    {
        std::memcpy(dest.data(), source.data(), WIDTH * HEIGHT * 2);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    // 614,400 bytes per pass, the same count as in the row-copy and blit benchmarks, so the three
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT * 2);
}
BENCHMARK(BM_MemcpyScreen);

// The same bytes as 480 row copies: what a blit between surfaces must do.
void BM_MemcpyScreenByRows(benchmark::State& state)
{
    std::vector<UINT16> source(WIDTH * HEIGHT, 0x1234), dest(WIDTH * HEIGHT);
    // A size the compiler cannot see, so each row goes through the C
    // library's copy as the blit's rows do, not an inlined fixed-size one.
    size_t rowBytes = WIDTH * 2;
    benchmark::DoNotOptimize(rowBytes);
    for (auto _ : state)
    {
        for (int y = 0; y < HEIGHT; ++y)
            std::memcpy(dest.data() + y * WIDTH, source.data() + y * WIDTH, rowBytes);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT * 2);
}
BENCHMARK(BM_MemcpyScreenByRows);

void BM_OpaqueSurfaceBlit(benchmark::State& state)
{
    Graphics graphics;
    VideoSurfaceDesc desc{};
    desc.usWidth = WIDTH;
    desc.usHeight = HEIGHT;
    desc.ubBitDepth = 16;
    INT32 iSource = 0;
    AddVideoSurface(&desc, &iSource);
    // Written like the memcpy baseline's source: an untouched surface reads
    // the kernel's shared zero page, which always hits the cache and made the
    // blit look faster than memcpy.
    UINT32 uiPitch = 0;
    UINT8* pSource = LockVideoSurface(iSource, &uiPitch);
    // The pitch is in bytes and set by the surface, so the row address is worked out on the byte
    // pointer before the cast.
    for (int y = 0; y < HEIGHT; ++y)
        std::fill_n(reinterpret_cast<UINT16*>(pSource + y * uiPitch), WIDTH, UINT16(0x1234));
    UnlockVideoSurface(iSource);
    for (auto _ : state)
    {
        BltVideoSurface(FRAME_BUFFER, iSource, 0, 0, 0, 0, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT * 2);
}
BENCHMARK(BM_OpaqueSurfaceBlit);

void BM_TransparentFrameScreen(benchmark::State& state)
{
    Graphics graphics;
    VideoObject* pObject = ObjectFrom({SpanFrame(WIDTH, HEIGHT)});
    UINT32 uiPitch = 0;
    // Locked once for the whole run, so the loop times the drawing alone.
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    for (auto _ : state)
    {
        BltVideoObjectToBuffer(pPixels, uiPitch, pObject, 0, 0, 0, VOBJ_BLT_TRANSPARENT);
        benchmark::ClobberMemory();
    }
    UnlockVideoSurface(FRAME_BUFFER);
    FreeVideoObject(pObject);
    // Counts every pixel of the frame, including the transparent third or so that is skipped.
    state.SetItemsProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_TransparentFrameScreen);

// A 128x128 sprite half over the screen's left edge: the clipped member.
void BM_ClippedRunLengthFrame(benchmark::State& state)
{
    Graphics graphics;
    VideoObject* pObject = ObjectFrom({SpanFrame(128, 128)});
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    for (auto _ : state)
    {
        // At x = -64 the sprite spans columns -64 to 63, so drawing has to begin part-way through
        // each row's runs.
        BltVideoObjectToBuffer(pPixels, uiPitch, pObject, 0, -64, 100, VOBJ_BLT_TRANSPARENT);
        benchmark::ClobberMemory();
    }
    UnlockVideoSurface(FRAME_BUFFER);
    FreeVideoObject(pObject);
    // Only the visible 64 x 128 = 8,192 pixels are counted.
    state.SetItemsProcessed(state.iterations() * 64 * 128);
}
BENCHMARK(BM_ClippedRunLengthFrame);

// Draws the sprite of the clipped case wholly on screen, at columns 200 to 327 and rows 100 to
// 227. The per-pixel rates of the two benchmarks then show what clipping costs.
void BM_RunLengthSprite(benchmark::State& state)
{
    Graphics graphics;
    VideoObject* pObject = ObjectFrom({SpanFrame(128, 128)});
    UINT32 uiPitch = 0;
    UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
    for (auto _ : state)
    {
        BltVideoObjectToBuffer(pPixels, uiPitch, pObject, 0, 200, 100, VOBJ_BLT_TRANSPARENT);
        benchmark::ClobberMemory();
    }
    UnlockVideoSurface(FRAME_BUFFER);
    FreeVideoObject(pObject);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_RunLengthSprite);

// 40 lines of 80 characters in an 8x12 font.
void BM_ScreenOfText(benchmark::State& state)
{
    Graphics graphics;
    const std::filesystem::path dir = MakeBenchDirectory("kar8-graphics-bench");
    std::vector<DvciFrameSource> glyphs;
    for (int g = 0; g < GLYPH_TABLE_SIZE; ++g)
    {
        DvciFrameSource glyph{0, 0, 8, 12, {}};
        // Two pixels in five are transparent and the others use indexes 2 to 4. Adding g shifts
        // the pattern, so neighbouring glyphs differ.
        for (int i = 0; i < 8 * 12; ++i)
            glyph.indexes.push_back(((i + g) % 5 < 2) ? 0 : static_cast<UINT8>(2 + (i % 3)));
        glyphs.push_back(glyph);
    }
    std::vector<UINT8> bytes = WriteDvciFrames(RampPalette(), glyphs);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadFont reads it.
    std::ofstream(dir / "font.dvg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // LoadFont gets a bare file name, so the game directory has to point at dir first.
    SetGameDirectory(dir.c_str());
    GlyphTable* pTable = BuildGlyphTable();
    InitializeFonts(pTable);
    delete pTable;
    INT32 iFont = LoadFont("font.dvg");
    SetFont(iFont);
    SetFontDestination(FRAME_BUFFER, 0, 0, WIDTH, HEIGHT, false);
    const char16_t* zLine =
        u"The quick brown fox jumps over the lazy dog, 0123456789 times; THE END of line %d";
    for (auto _ : state)
    {
        for (int iLine = 0; iLine < 40; ++iLine)
            PrintText(0, iLine * 12, zLine, iLine);
        benchmark::ClobberMemory();
    }
    // The fonts are released while graphics is still alive, as its destructor shuts the video
    // modules down on return. The game directory is unset before the folder is deleted.
    FreeGlyphTable();
    FreeFonts();
    SetGameDirectory(nullptr);
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * 40 * 80);
}
BENCHMARK(BM_ScreenOfText);

std::vector<UINT8> PictureIndexes()
{
    std::vector<UINT8> indexes(WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            indexes[y * WIDTH + x] = static_cast<UINT8>((x / 7 + y / 5 + ((x * y) >> 9)) & 0xFF);
    return indexes;
}

void BM_ZlibUncompressPicture(benchmark::State& state)
{
    std::vector<UINT8> compressed = CompressBytes(PictureIndexes());
    std::vector<UINT8> out(WIDTH * HEIGHT);
    for (auto _ : state)
    {
        // uncompress reads size as the capacity of out and overwrites it with the length produced,
        // so it is set again on each pass.
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_ZlibUncompressPicture);

// Loads the picture once and times CopyImageToBuffer, which has to deliver the same 307,200 index
// bytes as the zlib benchmark. The difference between the two is what the image code adds.
void BM_DvciInflatePicture(benchmark::State& state)
{
    std::vector<UINT8> bytes =
        WriteDvciIndexedPicture(RampPalette(), WIDTH, HEIGHT, PictureIndexes(), true);
    Image* pImage = LoadImageFromMemory("p.dvg", bytes.data(), static_cast<UINT32>(bytes.size()),
                                        IMAGE_PALETTE | IMAGE_BITMAPDATA);
    std::vector<UINT8> out(WIDTH * HEIGHT);
    // The right and bottom edges are inclusive: 639 and 479 name the last column and row.
    ImageRect rect{0, 0, WIDTH - 1, HEIGHT - 1};
    for (auto _ : state)
    {
        CopyImageToBuffer(pImage, IMAGE_COPY_8_TO_8, out.data(), WIDTH, HEIGHT, 0, 0, &rect);
        benchmark::DoNotOptimize(out.data());
    }
    FreeImage(pImage);
    state.SetBytesProcessed(state.iterations() * WIDTH * HEIGHT);
}
BENCHMARK(BM_DvciInflatePicture);
} // namespace
