// The demo garden's sky in the running game: above the garden wall the 3D
// view shows the sky level's clouds (read back from the drawn frame), and
// with the sky pass switched off the view is cleared there instead of
// keeping the frame before.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DemoLevelSteps.h"
#include "GameSession.h"
#include "demo/DemoLevel.h"
#include "game/CharacterRecord.h"
#include "game/Configuration.h"
#include "game/GameplayInit.h"
#include "game/NPCManager.h"
#include "level/Levels.h"
#include "mainscreen/MainGameScreen.h"
#include "render/3dapi.h"
#include "render/Quality.h"
#include "render/Video2.h"
#include "sr/srColorSurface.h"
#include "sr/srGERD.h"
#include "ui/Screens.h"

namespace
{
using e2e::GameSession;
using e2e::GameTest;

constexpr float kSkyHeadingNorth = 0.0f;
constexpr INT32 kSkyLookSteps = 30;

struct SkyRgb
{
    INT32 r = 0, g = 0, b = 0;
};

// The mean colour of a box of the drawn frame (640x480 screen pixels).
SkyRgb SkyMeanColour(INT32 x0, INT32 y0, INT32 x1, INT32 y1)
{
    srColorSurface* pFrame = GetRenderDevice()->lockBuffer();
    if (pFrame == nullptr)
        return {-1, -1, -1};
    const INT32 w = pFrame->getWidth(), h = pFrame->getHeight();
    INT64 r = 0, g = 0, b = 0, n = 0;
    for (INT32 y = y0 * h / 480; y < y1 * h / 480; ++y)
        for (INT32 x = x0 * w / 640; x < x1 * w / 640; ++x)
        {
            const UINT32 uiPixel = pFrame->getPixel(x, y);
            r += (uiPixel >> 16) & 0xFF;
            g += (uiPixel >> 8) & 0xFF;
            b += uiPixel & 0xFF;
            ++n;
        }
    GetRenderDevice()->unlockBuffer();
    if (n == 0)
        return {-1, -1, -1};
    return {INT32(r / n), INT32(g / n), INT32(b / n)};
}

std::string SkyText(const SkyRgb& c)
{
    char z[64];
    std::snprintf(z, sizeof(z), "(%d, %d, %d)", c.r, c.g, c.b);
    return z;
}

class DemoSky : public GameTest
{
  protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The member's arrival remark would stand in a speech box at the top
        // of the view, over the sky this test reads.
        gConfig.fSpeechBoxes = 0;
        e2e::StartOnDemoLevel(m_session, DEMO_SECOND_LEVEL_INDEX, &m_fLevel);
        if (HasFatalFailure())
            return;
        ASSERT_NE(GetSkyWorld(), nullptr) << "the garden lies under its sky";
    }

    void TearDown() override
    {
        QualityOn(QUALITY_SKY_PASS);
        gConfig.fSpeechBoxes = m_ubSavedSpeechBoxes;
        if (m_fLevel && GetWorld() != nullptr)
            e2e::LeaveDemoLevel(m_session);
        m_session.Steps(2);
        m_session.Shutdown();
        m_builtButNotBuilt.clear();
        GameTest::TearDown();
    }

    // The party in the garden's south end, looking north over the shrine:
    // the top of the view lies well above the far wall.
    void LookNorth()
    {
        e2e::PlaceDemoPartyEye(m_session, 7.0f, 1.7f, 1.5f, kSkyHeadingNorth, kSkyLookSteps);
    }

    // The top of the 3D view, above the far wall.
    static SkyRgb ViewTop()
    {
        float fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
        GetViewportFractions(&fx0, &fy0, &fx1, &fy1);
        const INT32 x0 = INT32(fx0 * 640), y0 = INT32(fy0 * 480), x1 = INT32(fx1 * 640);
        return SkyMeanColour(x0 + (x1 - x0) / 3, y0 + 4, x1 - (x1 - x0) / 3, y0 + 30);
    }

    GameSession m_session;
    bool m_fLevel = false;
    UINT8 m_ubSavedSpeechBoxes = gConfig.fSpeechBoxes;
};

TEST_F(DemoSky, TheGardensSkyShowsAboveTheWallAndTheViewIsClearedWithoutIt)
{
    LookNorth();
    const SkyRgb sky = ViewTop();
    // The demo's cloud image is light blue (110, 150, 230 at its base).
    EXPECT_GT(sky.b, 120) << "the top of the view " << SkyText(sky);
    EXPECT_GT(sky.b, sky.r + 40) << "the top of the view " << SkyText(sky);

    // Without the sky pass the view is cleared to the clear colour there
    // rather than keeping the sky of the frame before.
    QualityOff(QUALITY_SKY_PASS);
    m_session.Steps(3);
    const SkyRgb cleared = ViewTop();
    EXPECT_LT(cleared.b, sky.b - 40) << "without the sky " << SkyText(cleared) << ", with it "
                                     << SkyText(sky);
    QualityOn(QUALITY_SKY_PASS);
    m_session.Steps(3);
    const SkyRgb again = ViewTop();
    EXPECT_NEAR(again.b, sky.b, 8) << SkyText(again);
}
} // namespace
