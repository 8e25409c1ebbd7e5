#pragma once
// The main game screen's modules on the interface controls' test platform:
// the screen's record as its Load leaves it (made directly, the Load itself
// needs the whole game), the screen current, the test font as the message
// box font, one palette per font colour (palette p shows the font's ink as
// PALETTE_INK + p), and every call of a module that is not built yet
// recorded in order.

#include "../ui/UiTestSupport.h"

#include <string>
#include <vector>

#include "fixtures/NotBuiltFixtures.h"
#include "game/Gameloop.h"
#include "mainscreen/MainGameScreen.h"

namespace mstest
{
inline constexpr UINT16 PALETTE_INK = 0x0100;
inline constexpr UINT32 PALETTES = 16; // 0-14 and the box's own (15)

// Writes the images at their table paths, each frame solid in colour index
// 100 + frame (16 pixels square), with uiFrames frames past the first.
void WriteSolidImages(const fixtures::TempDir& dir, const std::vector<INT32>& images,
                      UINT32 uiFrames);

// Every image a portrait, its pop-ups and its animations draw, and the
// frames to write of each (the death splat has 30).
std::vector<INT32> PortraitImages();
inline constexpr UINT32 PORTRAIT_IMAGE_FRAMES = 31;

class MainScreenTest : public uitest::UiTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The colour a pixel of the frame buffer shows.
    UINT16 Pixel(INT32 x, INT32 y) const;
    // The palette of the first ink pixel in a row of the frame buffer
    // between x0 and x1, -1 when the row shows no text.
    INT32 InkPaletteInRow(INT32 y, INT32 x0, INT32 x1) const;
    // Not-built calls seen so far, and forgetting them.
    const std::vector<std::string>& NotBuiltSeen() const { return m_notBuilt.Seen(); }

    fixtures::ExpectNotBuilt m_notBuilt{[](const std::string&) { return true; }};
    ScreenRecord m_savedScreen{};
    UINT16* m_savedPalettes[TEXT_PALETTE_COUNT] = {};
    UINT16 m_palettes[PALETTES][TEXT_PALETTE_ENTRIES] = {};
};
} // namespace mstest
