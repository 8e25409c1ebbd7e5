// Video objects: a DVCI file with sub-images loaded from the game directory
// as a video object, then every frame drawn by each blitter into a small
// buffer at the corner and part off it, and its pixels and shades read;
// then what the game does next with one: surfaces made from its first
// frames (interface pictures), and the file loaded as a font and printed.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Blitters.h"
#include "platform/Font.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

namespace
{
constexpr const char* OBJECT_PATH = "Data\\Fuzz.dvg";
constexpr INT32 BUFFER_SIZE = 48;
constexpr UINT16 MAX_FRAMES_DRAWN = 64;
constexpr UINT16 MAX_FRAME_SURFACES = 4;
constexpr UINT16 TEXT_SURFACE_SIZE = 64;
constexpr UINT32 BLIT_FLAGS[] = {0, VOBJ_BLT_TRANSPARENT, VOBJ_BLT_MIRROR, VOBJ_BLT_SHADOW};
constexpr INT32 POSITIONS[][2] = {{0, 0}, {-5, -7}, {BUFFER_SIZE - 3, BUFFER_SIZE - 2}};

void DrawFrames(VideoObject* pObject)
{
    std::vector<UINT16> buffer(BUFFER_SIZE * BUFFER_SIZE);
    UINT8* pBuffer = reinterpret_cast<UINT8*>(buffer.data());
    const ClipRect bounds{0, 0, BUFFER_SIZE, BUFFER_SIZE};
    const UINT16 usFrames = std::min<UINT16>(pObject->usNumberOfFrames, MAX_FRAMES_DRAWN);
    for (UINT16 usFrame = 0; usFrame < usFrames; ++usFrame)
    {
        for (UINT32 fFlags : BLIT_FLAGS)
            for (const auto& position : POSITIONS)
                BltVideoObjectToBufferIn(pBuffer, BUFFER_SIZE * 2, pObject, usFrame, position[0],
                                         position[1], fFlags, bounds);
        ImageFrame frame;
        GetVideoObjectFrameInfo(pObject, &frame, usFrame);
        UINT8 ubIndex = 0;
        GetVideoObjectPixel(&ubIndex, pObject, usFrame, 0, 0);
        GetVideoObjectPixel(&ubIndex, pObject, usFrame, 3, 1);
    }
    BltVideoObjectToBufferIn(pBuffer, BUFFER_SIZE * 2, pObject, pObject->usNumberOfFrames, 0, 0,
                             VOBJ_BLT_TRANSPARENT, bounds);
}
// Each of the first frames as a surface of its own, as an interface
// picture is made from a frame.
void MakeFrameSurfaces(const VideoObjectDesc& desc)
{
    UINT32 uiObject = 0;
    if (!AddVideoObject(&desc, &uiObject))
        return;
    for (UINT16 usFrame = 0; usFrame < MAX_FRAME_SURFACES; ++usFrame)
    {
        INT32 iSurface = 0;
        if (CreateVideoSurfaceFromFrame(uiObject, usFrame, &iSurface))
            DeleteVideoSurface(iSurface);
    }
    DeleteVideoObject(uiObject);
}

// The file as a font, printed plainly and in colour into a small surface.
void PrintWithFont()
{
    static GlyphTable* s_pTable = BuildGlyphTable();
    if (s_pTable == nullptr || !InitializeFonts(s_pTable))
        return;
    const INT32 iFont = LoadFont(OBJECT_PATH);
    VideoSurfaceDesc desc{};
    desc.usWidth = desc.usHeight = TEXT_SURFACE_SIZE;
    desc.ubBitDepth = 16;
    INT32 iSurface = 0;
    if (iFont >= 0 && AddVideoSurface(&desc, &iSurface))
    {
        SetFont(iFont);
        SetFontDestination(iSurface, 0, 0, TEXT_SURFACE_SIZE, TEXT_SURFACE_SIZE, true);
        PrintText(2, 3, u"Aa 0,!");
        SetFontForeground(7);
        PrintTextColored(-4, 50, u"Wrap around the edge");
        SetFontDestination(NO_SURFACE, 0, 0, 640, 480, false);
        DeleteVideoSurface(iSurface);
    }
    FreeFonts();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    fuzz::QuietFailures();
    fuzz::GameDirectory();
    fuzz::WriteGameFile(OBJECT_PATH, pData, uiSize);
    VideoObjectDesc desc{};
    desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
    std::strncpy(desc.zFileName, OBJECT_PATH, sizeof(desc.zFileName) - 1);
    VideoObject* pObject = CreateVideoObject(&desc);
    if (pObject == nullptr)
        return 0;
    DrawFrames(pObject);
    if (BuildVideoObjectShades(pObject, 0))
    {
        SetVideoObjectShade(pObject, 1);
        DrawFrames(pObject);
    }
    FreeVideoObject(pObject);
    InitializeVideoObjects();
    MakeFrameSurfaces(desc);
    PrintWithFont();
    return 0;
}
