#pragma once
// A 640x480 plain frame buffer as surface -14, the surface and video-object
// tables up, the default clip rectangle, the 0.66 shade table and a temp
// game directory; all torn down after each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "fixtures/ImageWriters.h"
#include "fixtures/PlainVideoHost.h"
#include "platform/Blitters.h"
#include "platform/FileManager.h"
#include "platform/ImageFile.h"
#include "platform/VideoObject.h"
#include "platform/VideoSurface.h"

class GraphicsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        SetGameDirectory(m_dir.Path().c_str());
        ResetClip();
        InitializeVideoObjects();
        ASSERT_TRUE(InitializeVideoSurfaces());
        SetShadeTableFactor(0.66f);
    }
    void TearDown() override
    {
        for (VideoObject* pObject : m_objects)
        {
            FreeVideoObject(pObject);
        }
        ShutdownVideoSurfaces();
        ShutdownVideoObjects();
        ResetClip();
        SetGameDirectory(nullptr);
        EXPECT_EQ(m_host.OpenLocks(), 0);
    }

    static void ResetClip()
    {
        ClipRect clip{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        SetClipRect(&clip);
    }
    static void SetClip(INT32 iLeft, INT32 iTop, INT32 iRight, INT32 iBottom)
    {
        ClipRect clip{iLeft, iTop, iRight, iBottom};
        SetClipRect(&clip);
    }

    // An unlisted video object made from frames in memory, freed at the end.
    VideoObject* MakeObject(const std::vector<DvciFrameSource>& frames, bool fCompress = false)
    {
        std::vector<UINT8> bytes = WriteDvciFrames(fixtures::TestPalette(), frames, fCompress);
        Image* pImage =
            LoadImageFromMemory("x.dvg", bytes.data(), static_cast<UINT32>(bytes.size()),
                                IMAGE_PALETTE | IMAGE_BITMAPDATA);
        if (!pImage)
        {
            return nullptr;
        }
        VideoObjectDesc desc{};
        desc.fCreateFlags = VOBJ_CREATE_FROMIMAGE;
        desc.pImage = pImage;
        VideoObject* pObject = CreateVideoObject(&desc);
        FreeImage(pImage);
        if (pObject)
        {
            m_objects.push_back(pObject);
        }
        return pObject;
    }

    // A listed video object loaded from a file written for the test.
    UINT32 AddObjectFile(const std::string& name, const std::vector<UINT8>& bytes)
    {
        VideoObjectDesc desc{};
        desc.fCreateFlags = VOBJ_CREATE_FROMFILE;
        std::string path = fixtures::WriteImageFile(m_dir, name, bytes);
        path.copy(desc.zFileName, sizeof(desc.zFileName) - 1);
        UINT32 uiId = 0;
        return AddVideoObject(&desc, &uiId) ? uiId : 0;
    }

    static INT32 AddEmptySurface(UINT16 usWidth, UINT16 usHeight, UINT8 ubDepth)
    {
        VideoSurfaceDesc desc{};
        desc.usWidth = usWidth;
        desc.usHeight = usHeight;
        desc.ubBitDepth = ubDepth;
        INT32 iId = 0;
        return AddVideoSurface(&desc, &iId) ? iId : 0;
    }

    // The 16-bit pixel (x, y) of a listed surface.
    static UINT16 SurfacePixel(INT32 iId, int iX, int iY)
    {
        UINT32 uiPitch = 0;
        UINT8* pPixels = LockVideoSurface(iId, &uiPitch);
        UINT16 usValue = reinterpret_cast<UINT16*>(pPixels + iY * uiPitch)[iX];
        UnlockVideoSurface(iId);
        return usValue;
    }
    static UINT8 SurfaceByte(INT32 iId, int iX, int iY)
    {
        UINT32 uiPitch = 0;
        UINT8* pPixels = LockVideoSurface(iId, &uiPitch);
        UINT8 ubValue = pPixels[iY * uiPitch + iX];
        UnlockVideoSurface(iId);
        return ubValue;
    }

    // The frame buffer locked for a blitter, unlocked at the end of the call.
    template <typename Draw> void DrawIntoFrameBuffer(Draw draw)
    {
        UINT32 uiPitch = 0;
        UINT8* pPixels = LockVideoSurface(FRAME_BUFFER, &uiPitch);
        ASSERT_NE(pPixels, nullptr);
        draw(pPixels, uiPitch);
        UnlockVideoSurface(FRAME_BUFFER);
    }

    static UINT16 PaletteColour(UINT8 ubIndex)
    {
        PaletteEntry entry = fixtures::TestPalette()[ubIndex];
        return RGBToPixel(MakeRGB(entry.ubRed, entry.ubGreen, entry.ubBlue));
    }

    fixtures::TempDir m_dir;
    fixtures::PlainVideoHost m_host;
    std::vector<VideoObject*> m_objects;
};
