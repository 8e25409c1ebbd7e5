// The statistics display that screens show over the interface.

#include <algorithm>
#include <cstring>

#include "game/Gameloop.h"
#include "platform/Font.h"
#include "render/3dapi.h"
#include "render/DirtyCells.h"
#include "render/Video2.h"
#include "render/VideoInternal.h"
#include "render/dvMeshModel.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"
#include "sr/srGERD.h"

namespace
{
constexpr INT32 STATISTICS_WIDTH = 275;
constexpr INT32 LINE_SPACING = 10;
INT32 s_iStatisticsMode = 0;

// Blackens the part of the statistics rectangle that lies on the screen; a position partly or
// wholly outside is clipped, not refused.
void ClearStatisticsArea(INT32 x, INT32 y, INT32 iRows)
{
    UINT16* pPixels = GetFrameBufferPixels();
    if (!pPixels)
        return;
    // Both edges are clamped separately: x = 600 gives columns 600 to 640, and x = 700 gives 640
    // for both, an empty span that the loop skips.
    INT32 x0 = std::clamp(x, 0, VIRTUAL_SCREEN_WIDTH);
    INT32 x1 = std::clamp(x + STATISTICS_WIDTH, 0, VIRTUAL_SCREEN_WIDTH);
    for (INT32 row = std::max(y, 0); row < std::min(y + iRows, VIRTUAL_SCREEN_HEIGHT); ++row)
    {
        if (x1 > x0)
            std::memset(pPixels + static_cast<size_t>(row) * VIRTUAL_SCREEN_WIDTH + x0, 0,
                        static_cast<size_t>(x1 - x0) * sizeof(UINT16));
    }
}
} // namespace

void SetStatisticsMode(INT32 iMode)
{
    // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
    // again: -1 becomes 3, and 4 becomes 0. The stored mode is thus always 0 to 3.
    s_iStatisticsMode = ((iMode % 4) + 4) % 4;
}

INT32 GetStatisticsMode()
{
    return s_iStatisticsMode;
}

INT32 StatisticsRows(INT32 iMode)
{
    // The heights are 11 pixel rows per text line: 14 lines in mode 2 and 4 in mode 3, the
    // frame-rate line included. They must grow with the lines that DrawVideoStatistics prints, or
    // the added text falls outside the cleared and invalidated area.
    switch (iMode)
    {
    case 2:
        return 154;
    case 3:
        return 44;
    default:
        return 11; // the frame-rate line alone
    }
}

// The small fixed-width game font in the white text palette.
void SelectStatisticsFont()
{
    constexpr UINT32 WHITE_TEXT_PALETTE = 8;
    const INT32 iFont = giGameFonts[FONT_TINY_MONO];
    SetFont(iFont);
    // Without a white palette the font keeps the one it has.
    if (TextPalettes[WHITE_TEXT_PALETTE] != nullptr)
        SetFontPalette(iFont, TextPalettes[WHITE_TEXT_PALETTE]);
}

void DrawVideoStatistics(INT32 x, INT32 y)
{
    INT32 iRows = StatisticsRows(s_iStatisticsMode);
    // Clearing and invalidating come before the device check, so old text is erased even when
    // there is no device to report on.
    ClearStatisticsArea(x, y, iRows);
    InvalidateScreenRect(x, y, x + STATISTICS_WIDTH, y + iRows, 0);
    srGERD* pDevice = GetRenderDevice();
    if (!pDevice)
        return;
    const srDeviceStatistics& stats = pDevice->getStatistics();
    SelectStatisticsFont();
    // Modes 0 and 1 print nothing beyond this line.
    PrintText(x, y, u"FR: %4.1f", double(GetFrameRate()));
    INT32 line = y;
    if (s_iStatisticsMode == 2)
    {
        // Each call advances line before printing, so the first entry stands at y + 10 and the
        // thirteenth at y + 130, inside the 154 rows.
        PrintText(x, line += LINE_SPACING, u"OC: %d", GetLevelObjectCount());
        PrintText(x, line += LINE_SPACING, u"PI: %d", stats.iTrianglesSubmitted);
        PrintText(x, line += LINE_SPACING, u"PO: %d", stats.iTrianglesDrawn);
        PrintText(x, line += LINE_SPACING, u"VI: %d", stats.iVerticesDrawn);
        PrintText(x, line += LINE_SPACING, u"VO: %d", stats.iMeshes);
        PrintText(x, line += LINE_SPACING, u"DD: %d", stats.iDrawCalls);
        PrintText(x, line += LINE_SPACING, u"TC: %d", stats.iTextureUploads);
        PrintText(x, line += LINE_SPACING, u"TT: %d", stats.iResidentTextures);
        PrintText(x, line += LINE_SPACING, u"RM: %dK", stats.iResidentTextureBytes / 1024);
        PrintText(x, line += LINE_SPACING, u"TM: %dK",
                  static_cast<INT32>(pDevice->getTextureCacheUsed() / 1024));
        PrintText(x, line += LINE_SPACING, u"DR: %3d", GetWorldServices().StatisticsDR());
        PrintText(x, line += LINE_SPACING, u"MU: %dK",
                  static_cast<INT32>(GetUsedPageFile() / 1024));
        PrintText(x, line += LINE_SPACING, u"MM: %dK",
                  static_cast<INT32>(GetDecodedFrameBytes() / 1024));
    }
    else if (s_iStatisticsMode == 3)
    {
        float at[3] = {0, 0, 0};
        GetWorldServices().GetGDCameraPosition(at);
        // A camera coordinate of 500 shows as 1.00.
        double px = at[0] * 0.002, py = at[1] * 0.002, pz = at[2] * 0.002;
        // The metric display exchanges the second and third values while the labels keep their
        // order, so the line marked Y then shows the third coordinate.
        if (GetWorldServices().IsMetricDisplay())
            std::swap(py, pz);
        PrintText(x, line += LINE_SPACING, u" X: %.2f", px);
        PrintText(x, line += LINE_SPACING, u" Y: %.2f", py);
        PrintText(x, line += LINE_SPACING, u" Z: %.2f", pz);
    }
}
