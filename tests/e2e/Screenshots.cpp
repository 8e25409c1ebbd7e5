/*
 * Copies the locked frame buffer pixel by pixel into memory, unlocks it, then writes the copy out
 * as a PNG.
 */
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/PngWriter.h"
#include "render/Video2.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"

namespace e2e
{
void KeepScreenshot(const char* zName)
{
    srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
    ASSERT_NE(pFrame, nullptr) << zName;
    const INT32 w = pFrame->getWidth(), h = pFrame->getHeight();
    std::vector<UINT32> pixels;
    pixels.reserve(size_t(w) * size_t(h));
    // Row by row from y = 0, with the top byte forced to full: 0x00123456 is stored as 0xFF123456.
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x)
            pixels.push_back(pFrame->getPixel(x, y) | 0xFF000000u);
    GetRenderDevice()->unlockBuffer();
    const std::filesystem::path folder(KAR8_TEST_ARTEFACT_DIRECTORY);
    std::error_code error;
    // With the error_code overload a failed creation doesn't throw, so the test still reaches the
    // write check below.
    std::filesystem::create_directories(folder, error);
    const std::string file = std::string("Screen-") + zName + ".png";
    EXPECT_TRUE(fixtures::WritePng(folder / file, UINT32(w), UINT32(h), pixels)) << file;
}
} // namespace e2e
