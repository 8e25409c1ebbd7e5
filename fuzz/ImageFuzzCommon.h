#pragma once
// One image reader under the fuzzer: the file loaded from memory by the
// extension of its name, every part asked for, and the picture copied out;
// then what the game does next with an interface picture: a surface made
// from the file, blitted into a small surface of its depth and shaded.

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ImageFile.h"
#include "platform/VideoSurface.h"

namespace fuzz
{
inline void LoadAndCopyImage(const char* zName, const uint8_t* pData, size_t uiSize)
{
    QuietFailures();
    constexpr UINT16 ALL_PARTS = IMAGE_PALETTE | IMAGE_BITMAPDATA | IMAGE_APPDATA;
    Image* pImage = LoadImageFromMemory(zName, pData, static_cast<UINT32>(uiSize), ALL_PARTS);
    if (pImage == nullptr)
        return;
    if (pImage->pPixelData != nullptr && pImage->usWidth > 0 && pImage->usHeight > 0)
    {
        constexpr UINT16 COPY_SIZE = 64;
        const bool f8 = pImage->ubDepth == 8;
        std::vector<UINT8> buffer(COPY_SIZE * COPY_SIZE * (f8 ? 1 : 2));
        ImageRect source{0, 0, std::min<INT32>(pImage->usWidth, COPY_SIZE) - 1,
                         std::min<INT32>(pImage->usHeight, COPY_SIZE) - 1};
        CopyImageToBuffer(pImage, f8 ? IMAGE_COPY_8_TO_8 : IMAGE_COPY_16_TO_16, buffer.data(),
                          COPY_SIZE, COPY_SIZE, 0, 0, &source);
    }
    if (pImage->pFrames != nullptr)
    {
        ImageFrame* pFrames = nullptr;
        UINT16 usFrames = 0;
        UINT8* pPixels = nullptr;
        UINT32 uiPixels = 0;
        if (CopyImageFrames(pImage, &pFrames, &usFrames, &pPixels, &uiPixels))
        {
            delete[] pFrames;
            delete[] pPixels;
        }
    }
    FreeImage(pImage);
}

// The file in the game directory as a surface, blitted part off and whole
// into a small one, its corner shaded; every surface deleted again.
inline void MakeSurfaceFromImage(const char* zGamePath, const uint8_t* pData, size_t uiSize)
{
    QuietFailures();
    GameDirectory();
    WriteGameFile(zGamePath, pData, uiSize);
    VideoSurfaceDesc desc{};
    desc.fCreateFlags = VSURFACE_CREATE_FROMFILE;
    std::strncpy(desc.zFileName, zGamePath, sizeof(desc.zFileName) - 1);
    INT32 iPicture = 0;
    if (AddVideoSurface(&desc, &iPicture))
    {
        VideoSurface* pPicture = nullptr;
        GetVideoSurface(&pPicture, iPicture);
        constexpr UINT16 TARGET_SIZE = 32;
        VideoSurfaceDesc target{};
        target.usWidth = target.usHeight = TARGET_SIZE;
        target.ubBitDepth = pPicture != nullptr ? pPicture->ubBitDepth : 16;
        INT32 iTarget = 0;
        if (AddVideoSurface(&target, &iTarget))
        {
            BltParams params{};
            params.srcRect = {0, 0, TARGET_SIZE, TARGET_SIZE};
            BltVideoSurface(iTarget, iPicture, 0, -3, -5, VS_BLT_SRCSUBRECT, &params);
            BltVideoSurface(iTarget, iPicture, 0, 0, 0, 0, nullptr);
            ShadowVideoSurfaceRect(iPicture, 0, 0, 7, 7);
            DeleteVideoSurface(iTarget);
        }
        DeleteVideoSurface(iPicture);
    }
    RemoveGameFile(zGamePath);
}
} // namespace fuzz
